// The workspace pane's "ODBC" tab on the test's own ODBC configuration: the data sources and
// drivers listed, a data source opened to what its driver reports, and a refused login asked
// for once through the tab's own dialog.
#include "app/tests/WorkspacePaneSupport.h"

#include "database/tests/OdbcTestSupport.h"
#include "database/ui/DlgOdbcLogin.h"
#include "database/ui/OdbcDataSourceBrowser.h"

#include "platform/ui/DialogLayout.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>

namespace olv::app::panetest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using OdbcTab = WorkspacePaneTest;

// Reads the browser's tree by caption so the tests can walk it by name. It keeps only a reference,
// so the browser must outlive it. Call `captions` on a parent before `child`: the first expands
// the item, the second searches only the children already there.
class TabTree {
public:
    explicit TabTree(database::OdbcDataSourceBrowser& browser) : m_browser(browser) {}

    // The children's captions of an item (none: the top items), opened first.
    std::vector<std::string> captions(ui::TreeItem item)
    {
        // A null item stands for the top level, which has no item to expand.
        if (item)
            m_browser.getTreeControl()->expandItem(item);
        std::vector<std::string> out;
        ui::ITree* tree = m_browser.getTree();
        for (int i = 0; i < tree->getChildCount(item); ++i) {
            const ui::TreeItem child = tree->getChild(item, i);
            out.push_back(m_browser.getItemText(child, tree->getItemObject(child)).str());
        }
        return out;
    }
    // The first child with this caption wins. A miss records a failure without ending the test and
    // returns null, which `captions` then takes as the top level, so later expectations compare
    // against "Data Sources" and "Drivers".
    ui::TreeItem child(ui::TreeItem item, const std::string& caption)
    {
        ui::ITree* tree = m_browser.getTree();
        for (int i = 0; i < tree->getChildCount(item); ++i) {
            const ui::TreeItem c = tree->getChild(item, i);
            if (m_browser.getItemText(c, tree->getItemObject(c)) == caption)
                return c;
        }
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }

private:
    database::OdbcDataSourceBrowser& m_browser;
};

TEST_F(OdbcTab, ListsDataSourcesAndDriversAndOpensOne)
{
    database::testing::OdbcTestConfig::get();
    auto* sheet = objectAs<JTabSheet>(pane->getTabSheet());
    ASSERT_TRUE(sheet);
    // Checks the title first, because the lines below address the tab by its bare index 2.
    ASSERT_EQ(sheet->getTabTitle(2), "ODBC");
    sheet->setSelectedIndex(2);
    auto* browser = dynamic_cast<database::OdbcDataSourceBrowser*>(holderOf(sheet->getTabComponent(2)).get());
    ASSERT_TRUE(browser);
    TabTree tree(*browser);
    ASSERT_EQ(tree.captions(nullptr), (std::vector<std::string>{"Data Sources", "Drivers"}));

    const ui::TreeItem sources = tree.child(nullptr, "Data Sources");
    // This call also expands "Data Sources", which the lookup of "TestDatabase" further down
    // relies on. `Contains` leaves room for other entries in the list.
    EXPECT_THAT(tree.captions(sources), Contains("TestDatabase"));
    const ui::TreeItem drivers = tree.child(nullptr, "Drivers");
    const std::vector<std::string> names = tree.captions(drivers);
    EXPECT_THAT(names, Contains("SQLite3"));
    EXPECT_THAT(names, Contains("PostgreSQL Unicode"));
    EXPECT_THAT(tree.captions(tree.child(drivers, "SQLite3")), Contains(HasSubstr("libsqlite3odbc.so")));

    const ui::TreeItem test = tree.child(sources, "TestDatabase");
    const std::vector<std::string> lines = tree.captions(test);
    EXPECT_THAT(lines, Contains("DBMS = SQLite"));
    EXPECT_THAT(lines, Contains("Identifier Quote = \""));
    EXPECT_THAT(lines, Contains("Updatable = Yes"));
    // The events are processed before the screenshot so that the selection has taken effect in the
    // saved picture.
    browser->getTreeControl()->selectItem(test);
    processEvents();
    ui::testing::screenshot(app->getMainFrame()->window(), "odbc-tab");
}

TEST_F(OdbcTab, ARefusedLoginIsAskedForOnce)
{
    database::testing::OdbcTestConfig::get();
    auto* sheet = objectAs<JTabSheet>(pane->getTabSheet());
    auto* browser = dynamic_cast<database::OdbcDataSourceBrowser*>(holderOf(sheet->getTabComponent(2)).get());
    ASSERT_TRUE(browser);
    TabTree tree(*browser);
    const ui::TreeItem sources = tree.child(nullptr, "Data Sources");
    // Called only to expand the folder; without it `child` would not find "FakeLogin" below.
    tree.captions(sources);

    // Counts across both halves of the test: 1 after the accepted login, 2 after the refused one.
    // It is declared before the hooks because their lambdas hold a reference to it.
    int asked = 0;
    ScopedModalHooks hooks;
    hooks->dialog = [&](DialogLayout& dialog) {
        ++asked;
        EXPECT_TRUE(dynamic_cast<database::DlgOdbcLogin*>(&dialog));
        dialog.setText(database::DlgOdbcLogin::ITEM_USER, "alice");
        // The semicolon matters: it separates the attributes of an ODBC connection string, so a
        // password holding one tests how the value is passed on.
        dialog.setText(database::DlgOdbcLogin::ITEM_PASSWORD, "s3cret;x");
        dialog.pressButton(DialogLayout::IDOK_ITEM);
    };
    // Expanding the item is what opens the data source, so the dialog hook runs inside this
    // `captions` call.
    EXPECT_THAT(tree.captions(tree.child(sources, "FakeLogin")), Contains("DBMS = Fake"));
    EXPECT_EQ(asked, 1);

    // A wrong answer leaves the failure as one item, its state line with it.
    hooks->dialog = [&](DialogLayout& dialog) {
        ++asked;
        dialog.setText(database::DlgOdbcLogin::ITEM_USER, "mallory");
        dialog.pressButton(DialogLayout::IDOK_ITEM);
    };
    // After the reload the items are looked up afresh, and the folder is expanded again before its
    // child is sought.
    browser->reloadObject();
    const ui::TreeItem again = tree.child(nullptr, "Data Sources");
    tree.captions(again);
    const std::vector<std::string> failure = tree.captions(tree.child(again, "FakeLogin"));
    // Must stop the test on a mismatch, since `failure[0]` is read next.
    ASSERT_EQ(failure.size(), 1u);
    EXPECT_THAT(failure[0],
                HasSubstr("Login failed for user 'mallory'\nState:28000,Native:18456,Origin:[Fake][Driver]"));
    // One more than before: the refused answer did not bring the dialog up a second time.
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace olv::app::panetest
