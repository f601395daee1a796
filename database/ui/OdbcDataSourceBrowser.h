// "OdbcDataSourceBrowser": the workspace pane's "ODBC" tab. A tree with two top items,
// "Data Sources" and "Drivers", whose nodes the handlers of OdbcObjectUI.h fill as they open.
#pragma once

#include "app/actions/ui/ObjectTreeViewer.h"

namespace olv::database {

class OdbcDataSourceBrowser : public Extends<OdbcDataSourceBrowser, app::ObjectTreeViewer> {
public:
    static constexpr const char* s_className = "OdbcDataSourceBrowser";
    OdbcDataSourceBrowser();

    // Registers the class, so that the workspace pane makes it by name.
    static void registerClass();
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcDataSourceBrowser>;
