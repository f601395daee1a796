// The rows of a query as a grid: one column per result column, the cells as text.
#pragma once

#include "app/actions/ui/ObjectTableViewer.h"

namespace olv::database {

class OdbcDatabase;
class OdbcQueryResult;
class OdbcTable;

class OdbcResultViewer : public Extends<OdbcResultViewer, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "OdbcResultViewer";
    OdbcResultViewer();
    void showObject() override;
    // The result's rows.
    Ref<Object> getTableObject() override;

    // Runs the statement and opens its rows in a viewer frame titled after the data source;
    // the failure of any step shows its message and State lines.
    static void openQuery(app::ObjectActions* actions, OdbcDatabase& database, const String& dataSource,
                          const String& statement);
    // The rows of the table, the same way.
    static void openTable(app::ObjectActions* actions, const OdbcTable& table);
    // The rows in a viewer frame titled `title` (with a note when reading stopped early).
    static void show(app::ObjectActions* actions, OdbcQueryResult& result, String title);
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcResultViewer>;
