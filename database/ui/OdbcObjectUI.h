// The per-class handlers of the "ODBC" tab's nodes: "Data Sources" lists the user and system
// data sources, "Drivers" the installed drivers with their attributes below them. Opening a
// data source connects and lists what the driver reports (DBMS, version, quote character,
// updatability, transactions, capabilities); a refused login asks for a user and password
// once, and any failure shows as one item with the message and its State lines. A connected
// data source's "Query..." runs a statement and shows its rows in a grid; its tables follow
// its lines, each expanding into its columns, with "Open" for its rows.
#pragma once

namespace olv::app {
class ObjectActions;
}

namespace olv::database {

// Local command ids of the handlers' popup menus.
inline constexpr int kCmdOdbcLoginSettings = 1;
inline constexpr int kCmdOdbcQuery = 2;
inline constexpr int kCmdOdbcOpenTable = 3;

void registerOdbcObjectUI(app::ObjectActions* actions);

} // namespace olv::database
