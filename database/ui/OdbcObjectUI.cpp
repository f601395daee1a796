/*
 * Supplies the tree nodes of data sources, drivers and tables with their icons, children and menu
 * commands. One static handler serves every node of its class, so handlers keep no state and take
 * the node from context.object, checking its type by a cast. Opening a data source connects it;
 * its menu command and its tables then work on that connection. ODBC failures met while filling a
 * node become a text line in the tree instead of leaving the handler.
 */
#include "database/ui/OdbcObjectUI.h"

#include "database/OdbcDataSource.h"
#include "database/OdbcException.h"
#include "database/OdbcQueryResult.h"
#include "database/OdbcSchemaBuilder.h"
#include "database/ui/DlgOdbcLogin.h"
#include "database/ui/OdbcResultViewer.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectUI.h"

#include "platform/runtime/ObjectProps.h"

namespace olv::database {

namespace {

constexpr int kOdbcIcon = 61;

String yesNo(bool value)
{
    return value ? "Yes" : "No";
}

// Builds the child list of a connected data source: first the named properties, then the tables. A
// failure while the properties are read leaves this method and is dealt with by openDataSource().
Ref<VectorObject> connectionLines(OdbcDatabase& database)
{
    auto lines = make<VectorObject>();
    auto add = [&](const char* name, const String& value) {
        lines->add(make<ObjectPropString>(name, value));
    };
    add("DBMS", database.getInfoText(17));
    add("Version", database.getInfoText(18));
    add("Driver", database.getInfoText(6));
    // ODBC drivers report a blank when they do not support quoted identifiers, so a blank is shown
    // as "(none)" rather than as an invisible character.
    add("Identifier Quote", database.getIdentifierQuote() == ' '
                                ? String("(none)")
                                : String::valueOf(database.getIdentifierQuote()));
    add("Updatable", yesNo(database.isUpdatable()));
    add("Transactions", yesNo(database.hasTransactions()));
    const unsigned bits = database.getCapabilities();
    // The masked bits turn into a bool, so a set flag gives "Yes" whatever its position.
    add("Positioned Row Operations", yesNo(bits & OdbcDatabase::kPositionedRowOperations));
    add("Positioned Update And Delete", yesNo(bits & OdbcDatabase::kPositionedStatements));
    add("Bound Columns Read Again", yesNo(bits & OdbcDatabase::kGetDataBoundColumns));
    add("Bookmark Persistence", String::format("0x%x", database.getBookmarkPersistence()));
    // The tables follow; a driver that cannot list them leaves the lines alone.
    try {
        // Caught here and not in openDataSource(), where the same failure would replace the
        // property lines already collected. The message then stands where the tables would.
        const Ref<VectorObject> tables = OdbcTable::list(database);
        for (const Ref<Object>& table : *tables)
            lines->add(table);
    } catch (const OdbcException& failure) {
        lines->add(make<ObjectString>(failure.getMessage()));
    }
    return lines;
}

Ref<VectorObject> failureLine(const OdbcException& failure)
{
    auto lines = make<VectorObject>();
    lines->add(make<ObjectString>(failure.getMessage()));
    return lines;
}

// Connects, asking once for a user and password when the driver refuses the login.
Ref<VectorObject> openDataSource(OdbcDataSource& source)
{
    // The first try uses no typed login. A null database means no children at all, while a failure
    // gives a line with its message.
    try {
        if (Ref<OdbcDatabase> database = source.getDatabase())
            return connectionLines(*database);
        return nullptr;
    } catch (const OdbcException& failure) {
        // Only a refused login is worth asking about; a missing driver, for instance, would fail
        // again with any password.
        if (!failure.isLoginFailure())
            return failureLine(failure);
        const Ref<DlgOdbcLogin> dialog = make<DlgOdbcLogin>(source.getName());
        // Any end of the dialog other than OK (1) shows the first failure, as that is still the
        // reason why the node is empty.
        if (dialog->doModal() != 1)
            return failureLine(failure);
        // A second refusal is shown and not asked about again, so one opening of the node brings
        // up at most one dialog. The user can try again by opening the node anew.
        try {
            Ref<OdbcDatabase> database = source.getDatabase(dialog->m_user, dialog->m_password);
            return database ? connectionLines(*database) : nullptr;
        } catch (const OdbcException& second) {
            return failureLine(second);
        }
    }
}

// The handler of the single "Data Sources" node. It ignores context.object, because the list comes
// from a static read and does not depend on the node.
class OdbcDataSourcesUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext&) override { return "Data Sources"; }
    int getIconIndex(app::ActionContext&, int) override { return kOdbcIcon; }
    bool hasChildren(app::ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(app::ActionContext&) override
    {
        auto children = make<VectorObject>();
        // Asked for on each call; the handler itself keeps no list between two openings of the
        // node.
        for (const Ref<OdbcDataSource>& source : OdbcDataSources::read())
            children->add(source);
        return children;
    }
    Ref<ui::Menu> getPopupMenu(app::ActionContext&) override
    {
        Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        ui::MenuHelper::addItem(menu.get(), kCmdOdbcLoginSettings, "Login Settings...");
        return menu;
    }
    int getCommandState(app::ActionContext&, const String& command) override
    {
        // The command comes as text here but as a number in doCommand(), so the id is compared in
        // its decimal form: 1 becomes "1". A 0 answers for commands that are not this handler's.
        return command == String::valueOf(kCmdOdbcLoginSettings) ? 1 : 0;
    }
    void doCommand(app::ActionContext& context, int command) override
    {
        if (command != kCmdOdbcLoginSettings)
            return;
        make<DlgOdbcSettings>()->doModal();
        // Set only for the handler's own command; others return above and stay unhandled.
        // Cancelling the dialog still counts as handled.
        context.setHandled();
    }
};

class OdbcDriversUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext&) override { return "Drivers"; }
    int getIconIndex(app::ActionContext&, int) override { return kOdbcIcon; }
    bool hasChildren(app::ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(app::ActionContext&) override
    {
        auto children = make<VectorObject>();
        for (const Ref<OdbcDriver>& driver : OdbcDrivers::read())
            children->add(driver);
        return children;
    }
};

// Shows a driver's attributes as plain text lines below it. It has no caption or menu of its own
// and leaves those to the base class.
class OdbcDriverUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override
    {
        auto* driver = dynamic_cast<OdbcDriver*>(context.object);
        // Checks the attributes first, so that a driver without any is not offered as a node to
        // expand.
        return driver && !driver->getAttributes().isEmpty();
    }
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto* driver = dynamic_cast<OdbcDriver*>(context.object);
        if (!driver)
            return nullptr;
        auto children = make<VectorObject>();
        for (const String& attribute : driver->getAttributes())
            children->add(make<ObjectString>(attribute));
        return children;
    }
};

// Ties a data source's node to its connection: getChildren() makes it, and the "Query..." command
// only uses one that is already open.
class OdbcDataSourceUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext&, int) override { return kOdbcIcon; }
    bool hasChildren(app::ActionContext& context) override
    {
        // Answers by type alone. Connecting just to find out would open every listed data source,
        // perhaps with a login dialog for each, as soon as the list is shown.
        return dynamic_cast<OdbcDataSource*>(context.object) != nullptr;
    }
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto* source = dynamic_cast<OdbcDataSource*>(context.object);
        return source ? openDataSource(*source) : nullptr;
    }
    Ref<ui::Menu> getPopupMenu(app::ActionContext&) override
    {
        Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        ui::MenuHelper::addItem(menu.get(), kCmdOdbcQuery, "Query...");
        return menu;
    }
    // "Query..." needs the connection the node's opening made.
    int getCommandState(app::ActionContext& context, const String& command) override
    {
        if (command != String::valueOf(kCmdOdbcQuery))
            return 0;
        auto* source = dynamic_cast<OdbcDataSource*>(context.object);
        // Looks for an open connection without making one: 1 when there is one, 3 when there is
        // none, so that showing the menu never connects.
        return source && source->getOpenDatabase() ? 1 : 3;
    }
    void doCommand(app::ActionContext& context, int command) override
    {
        auto* source = dynamic_cast<OdbcDataSource*>(context.object);
        // The condition of getCommandState() is tested again, since the statement needs a database
        // to run on. Without one the command is left unhandled.
        OdbcDatabase* database = source ? source->getOpenDatabase() : nullptr;
        if (command != kCmdOdbcQuery || !database)
            return;
        // Marked before the dialog opens, so that a cancelled or empty query also counts as
        // handled and is not offered to anyone else.
        context.setHandled();
        const Ref<DlgOdbcQuery> dialog = make<DlgOdbcQuery>(source->getName());
        if (dialog->doModal() != 1 || dialog->m_statement.isEmpty())
            return;
        OdbcResultViewer::openQuery(context.objectActions, *database, source->getName(), dialog->m_statement);
    }
};

// A table expands into its columns; "Open" shows its rows.
class OdbcTableUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext&, int) override { return kOdbcIcon; }
    bool hasChildren(app::ActionContext& context) override
    {
        return dynamic_cast<OdbcTable*>(context.object);
    }
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto* table = dynamic_cast<OdbcTable*>(context.object);
        if (!table)
            return nullptr;
        // The columns are asked for when the node opens, so the driver can still fail here; the
        // message then takes the place of the column lines.
        try {
            auto children = make<VectorObject>();
            const Ref<VectorString> lines = table->describeColumns();
            for (int i = 0; i < lines->size(); ++i)
                children->add(make<ObjectString>(lines->get(i)));
            return children;
        } catch (const OdbcException& failure) {
            return failureLine(failure);
        }
    }
    Ref<ui::Menu> getPopupMenu(app::ActionContext&) override
    {
        Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        ui::MenuHelper::addItem(menu.get(), kCmdOdbcOpenTable, "Open");
        return menu;
    }
    int getCommandState(app::ActionContext&, const String& command) override
    {
        return command == String::valueOf(kCmdOdbcOpenTable) ? 1 : 0;
    }
    void doCommand(app::ActionContext& context, int command) override
    {
        auto* table = dynamic_cast<OdbcTable*>(context.object);
        if (command != kCmdOdbcOpenTable || !table)
            return;
        context.setHandled();
        OdbcResultViewer::openTable(context.objectActions, *table);
    }
};

} // namespace

// Connects the handlers to their classes. The handlers are static because only their addresses are
// passed on: locals would be gone by the time a node is shown.
void registerOdbcObjectUI(app::ObjectActions* actions)
{
    static OdbcDataSourcesUI sources;
    static OdbcDriversUI drivers;
    static OdbcDriverUI driver;
    static OdbcDataSourceUI source;
    static OdbcTableUI table;
    // "Convert To Table" on objects and parsed classes creates their tables on TestDatabase.
    app::setCreateTablesHandler([](Object* object) {
        // Only ODBC failures are caught and shown; any other exception passes on to whoever ran
        // the command.
        try {
            OdbcSchemaBuilder().createTables(object);
        } catch (const OdbcException& failure) {
            failure.showErrorMessage();
        }
    });
    // The "Convert To Table" handler above is set even without actions; only the tree handlers
    // need the registry.
    if (!actions)
        return;
    // Each handler is registered under the class object of its nodes, so a new kind of node needs
    // both a static handler above and a line here.
    actions->registerObjectUI(&OdbcDataSources::staticClass(), &sources);
    actions->registerObjectUI(&OdbcDrivers::staticClass(), &drivers);
    actions->registerObjectUI(&OdbcDriver::staticClass(), &driver);
    actions->registerObjectUI(&OdbcDataSource::staticClass(), &source);
    actions->registerObjectUI(&OdbcTable::staticClass(), &table);
}

} // namespace olv::database
