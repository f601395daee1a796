/*
 * Runs a statement or reads a table and shows the rows in a grid. openQuery() and openTable() get
 * a result and pass it to show(), which makes a viewer around it and hands that to the actions as
 * a frame. The viewer draws its column titles from the result and its rows from getTableObject(),
 * while its own table class turns each row into cells. ODBC failures end in a message box, and no
 * viewer is opened.
 */
#include "database/ui/OdbcResultViewer.h"

#include "database/OdbcDatabase.h"
#include "database/OdbcException.h"
#include "database/OdbcQueryResult.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/MessageBox.h"

namespace olv::database {

namespace {

// A row's values are its cells, not the handlers' values of the row object.
class OdbcResultTable : public Extends<OdbcResultTable, app::VectorObjectTable> {
public:
    static constexpr const char* s_className = "OdbcResultTable";
    // An object that is not a result row, or a row without cells, gives an empty list, not null.
    Ref<VectorObject> getRowValues(Object* object) override
    {
        auto values = make<VectorObject>();
        if (auto* row = dynamic_cast<OdbcResultRow*>(object))
            for (int i = 0; row->getCells() && i < row->getCells()->size(); ++i)
                values->add(make<ObjectString>(row->getCells()->get(i)));
        return values;
    }
};

} // namespace

OdbcResultViewer::OdbcResultViewer()
{
    // Replaces the table with the one that shows cells, before any object is set.
    setTable(make<OdbcResultTable>());
}

Ref<Object> OdbcResultViewer::getTableObject()
{
    auto* result = dynamic_cast<OdbcQueryResult*>(getObject());
    return result ? Ref<Object>(result->getRows()) : nullptr;
}

void OdbcResultViewer::showObject()
{
    // The titles come from the result and must be set before the base class shows the rows. Any
    // other object keeps the titles as they are.
    if (auto* result = dynamic_cast<OdbcQueryResult*>(getObject())) {
        auto titles = make<VectorString>();
        for (int i = 0; i < result->getColumnNames()->size(); ++i)
            titles->add(result->getColumnNames()->get(i));
        setColumnTitles(titles);
    }
    ObjectTableViewer::showObject();
}

void OdbcResultViewer::show(app::ObjectActions* actions, OdbcQueryResult& result, String title)
{
    // `title` is taken by value, so the note is added to a copy and the caller's text stays
    // unchanged.
    if (result.isCut())
        title += " (first " + String::valueOf(OdbcQueryResult::kMaxRows) + " rows)";
    auto viewer = make<OdbcResultViewer>();
    viewer->setObject(&result);
    // Without actions there is no frame to show the viewer in, and the call has no visible effect.
    if (actions)
        actions->showViewer(ui::componentOf(viewer.get()).get(), title);
}

namespace {

void showFailure(const OdbcException& failure)
{
    ui::messageBox(failure.getMessage(), "ODBC", ui::MB_OK | ui::MB_ICONWARNING);
}

} // namespace

void OdbcResultViewer::openQuery(app::ObjectActions* actions, OdbcDatabase& database,
                                 const String& dataSource, const String& statement)
{
    try {
        // The statement runs before show() is entered, so a failing one leaves no empty frame
        // behind. The returned result stays alive until the whole call is over.
        show(actions, *OdbcQueryResult::run(database, statement), dataSource + ": " + statement);
    } catch (const OdbcException& failure) {
        showFailure(failure);
    }
}

void OdbcResultViewer::openTable(app::ObjectActions* actions, const OdbcTable& table)
{
    try {
        show(actions, *table.readRows(), table.getName());
    } catch (const OdbcException& failure) {
        showFailure(failure);
    }
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcResultViewer>;
