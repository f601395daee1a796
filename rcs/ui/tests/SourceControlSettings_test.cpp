// The source-control settings pages and dialogs: their controls one by one, their layout, the
// values they move, and the server list's buttons answered through the modal hooks.
#include "rcs/ui/SourceControlDialogs.h"

#include "app/actions/ui/ObjectTreeViewer.h"
#include "rcs/RcsClasses.h"
#include "rcs/tests/ArchiveStoreSupport.h"

#include "platform/ui/Font.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace olv::rcs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Kind = ui::JFormContainer::Kind;

struct Control {
    int index;
    Kind kind;
    const char* text;
};

// A dialog's title, font, focus and every control after OK and Cancel, in order.
void expectControls(ui::DialogLayout& dialog, const char* title, int focus,
                    const std::vector<Control>& controls)
{
    SCOPED_TRACE(title);
    ui::JFormContainer* form = dialog.getContainer();
    EXPECT_EQ(dialog.getTitle(), title);
    EXPECT_EQ(form->getItemWidget(0)->font(), ui::Font("MS Sans Serif", ui::Font::PLAIN, 9).toQFont());
    ASSERT_EQ(form->getItemCount(), static_cast<int>(controls.size()) + 2);
    EXPECT_EQ(form->getText(0), "OK");
    EXPECT_EQ(form->getText(1), "Cancel");
    for (const Control& c : controls) {
        EXPECT_EQ(form->getItemKind(c.index), c.kind) << c.index;
        if (c.kind != Kind::TextField && c.kind != Kind::Choice && c.kind != Kind::Component) {
            EXPECT_EQ(form->getText(c.index), c.text) << c.index;
        }
    }
    EXPECT_EQ(form->getFocusItem(), focus);
}

// The list's servers as "name = location" lines.
std::vector<std::string> lines(VectorObject* servers)
{
    std::vector<std::string> out;
    for (const Ref<Object>& entry : *servers)
        out.push_back(entry->toString().str());
    return out;
}

class SourceControlSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerRcsClasses();
        registerSourceControlDialogs();
        m_registry = getProtocolRegistry()->getServerRegistry();
        ASSERT_TRUE(m_registry);
        for (const Ref<Object>& entry : *m_registry->getServers())
            m_saved.push_back(ref_cast<ServerInfo>(entry));
        // A known list: the two defaults.
        while (!m_registry->getServers()->isEmpty())
            m_registry->removeServer(static_cast<ServerInfo*>(m_registry->getServers()->get(0)));
        m_registry->addServer("local", "/srv/archives");
        m_registry->addServer("remote", "sftp://archives.example/src");
        hooks->messageBox = [this](const String& text, const String&, int) {
            m_messages.push_back(text.str());
            return m_answers.empty() ? ui::IDOK : next(m_answers);
        };
        hooks->dialog = [this](ui::DialogLayout& d) {
            if (m_steps.empty()) {
                ADD_FAILURE() << "a dialog nobody expected: " << d.getTitle().str();
                return;
            }
            next(m_steps)(d);
        };
    }
    void TearDown() override
    {
        while (!m_registry->getServers()->isEmpty())
            m_registry->removeServer(static_cast<ServerInfo*>(m_registry->getServers()->get(0)));
        for (const Ref<ServerInfo>& server : m_saved)
            m_registry->addServer(server->m_name, server->m_url);
    }
    template <class T>
    static T next(std::deque<T>& queue)
    {
        T front = queue.front();
        queue.pop_front();
        return front;
    }
    // The entry dialog's answer: its two fields, then OK (true) or Cancel.
    void answerEntry(const char* name, const char* url, bool ok, const char* shownName = nullptr)
    {
        m_steps.push_back([=](ui::DialogLayout& d) {
            auto* entry = dynamic_cast<DlgServerEntry*>(&d);
            ASSERT_TRUE(entry);
            if (shownName) {
                EXPECT_EQ(d.getText(DlgServerEntry::ITEM_NAME), shownName);
            }
            d.setText(DlgServerEntry::ITEM_NAME, name);
            d.setText(DlgServerEntry::ITEM_URL, url);
            d.pressButton(ok ? 0 : 1);
        });
    }

    ui::ScopedModalHooks hooks;
    testing::ScopedSettings m_settings;
    ServerRegistry* m_registry = nullptr;
    std::vector<Ref<ServerInfo>> m_saved;
    std::deque<std::function<void(ui::DialogLayout&)>> m_steps;
    std::deque<int> m_answers;
    std::vector<std::string> m_messages;
};

TEST_F(SourceControlSettings, FourDialogsAreBuiltControlByControl)
{
    auto user = make<DlgSettings>();
    expectControls(*user, "Settings", 3,
                   {{2, Kind::Label, "User Name:"},
                    {3, Kind::TextField, ""},
                    {4, Kind::Label, "Password:"},
                    {5, Kind::TextField, ""},
                    {6, Kind::Label, "Server:"},
                    {7, Kind::Choice, ""},
                    {8, Kind::Checkbox, "Remember password"}});
    auto* password = qobject_cast<QLineEdit*>(user->getContainer()->getItemWidget(5));
    ASSERT_TRUE(password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(user->getBoolean(DlgSettings::ITEM_REMEMBER)) << "not remembered unless ticked";

    auto servers = make<DlgServers>();
    expectControls(*servers, "Settings", 2,
                   {{2, Kind::Component, ""},
                    {3, Kind::Button, "Add..."},
                    {4, Kind::Button, "Edit..."},
                    {5, Kind::Button, "Remove..."}});
    for (int id : {3, 4, 5})
        EXPECT_EQ(servers->getContainer()->getActionId(id), id);
    EXPECT_TRUE(servers->getTreeViewer());

    auto entry = make<DlgServerEntry>();
    expectControls(*entry, "Settings", 3,
                   {{2, Kind::Label, "Name:"},
                    {3, Kind::TextField, ""},
                    {4, Kind::Label, "URL:"},
                    {5, Kind::TextField, ""}});
    auto revision = make<DlgGetRevision>();
    expectControls(*revision, "Get Revision", 3, {{2, Kind::Label, "Revision:"}, {3, Kind::TextField, ""}});
}

TEST_F(SourceControlSettings, LayoutsFollowTheirRules)
{
    struct Rule {
        int item, reference;
        bool right; // right of the reference, else below it
        int gap;
    };
    auto user = make<DlgSettings>();
    auto entry = make<DlgServerEntry>();
    auto revision = make<DlgGetRevision>();
    auto servers = make<DlgServers>();
    const std::vector<std::pair<ui::DialogLayout*, std::vector<Rule>>> dialogs = {
        {user.get(),
         {{3, 2, true, 20},
          {4, 2, false, 8},
          {5, 3, false, 6},
          {6, 4, false, 8},
          {7, 5, false, 6},
          {1, 0, false, 4}}},
        {entry.get(), {{3, 2, true, 20}, {4, 2, false, 8}, {5, 3, false, 6}, {1, 0, false, 4}}},
        {revision.get(), {{3, 2, true, 20}, {1, 0, false, 4}}},
        {servers.get(), {{1, 0, false, 4}, {3, 1, false, 4}, {4, 3, false, 4}, {5, 4, false, 4}}},
    };
    for (const auto& [dialog, rules] : dialogs) {
        dialog->layout();
        ui::JFormContainer* form = dialog->getContainer();
        EXPECT_LT(form->getItemBounds(0).x, 0) << "OK at the right edge";
        for (const Rule& r : rules) {
            const ui::Rectangle item = form->getItemBounds(r.item), ref = form->getItemBounds(r.reference);
            if (r.right) {
                EXPECT_EQ(item.x, ref.x + ref.width + r.gap) << dialog->getTitle().str() << " " << r.item;
                EXPECT_EQ(item.y, ref.y);
            } else {
                EXPECT_EQ(item.y, ref.y + ref.height + r.gap) << dialog->getTitle().str() << " " << r.item;
                EXPECT_EQ(item.x, ref.x);
            }
        }
    }
    const ui::Rectangle tree = servers->getContainer()->getItemBounds(DlgServers::ITEM_TREE);
    EXPECT_EQ(tree, (ui::Rectangle{ui::JFormContainer::kMargin, ui::JFormContainer::kMargin, 160, 64}));
}

TEST_F(SourceControlSettings, UserPageMovesItsValuesAndKeepsAnUnlistedServer)
{
    auto user = make<DlgSettings>();
    ui::JFormContainer* form = user->getContainer();
    auto* choice = qobject_cast<QComboBox*>(form->getItemWidget(DlgSettings::ITEM_SERVER));
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), "local");
    EXPECT_EQ(choice->itemText(1), "remote");

    struct Case {
        const char* server;
        const char* shown;
    };
    for (const Case& c : {Case{"remote", "remote"}, Case{"gone", "gone"}, Case{"", ""}}) {
        user->m_userName = "jim";
        user->m_password = "secret";
        user->m_server = c.server;
        user->m_rememberPassword = true;
        user->updateData(false);
        EXPECT_EQ(user->getText(DlgSettings::ITEM_USER), "jim");
        EXPECT_EQ(user->getText(DlgSettings::ITEM_PASSWORD), "secret");
        EXPECT_EQ(user->getSel(DlgSettings::ITEM_SERVER) >= 0 ? user->getText(DlgSettings::ITEM_SERVER)
                                                              : String(),
                  c.shown);
        user->m_server = "changed";
        user->updateData(true);
        EXPECT_EQ(user->m_server, c.server);
        EXPECT_TRUE(user->m_rememberPassword);
    }
}

TEST_F(SourceControlSettings, ServerButtonsAskAndRefuseWithMessages)
{
    auto page = make<DlgServers>();
    // Add: an empty location, an empty name, a name in use, a location with a password, a
    // cancelled entry, then a sound one.
    answerEntry("new", "", true);
    answerEntry("", "/srv/x", true);
    answerEntry("local", "/srv/x", true);
    answerEntry("pw", "sftp://jim:Pa55@host/x", true);
    answerEntry("cancelled", "/srv/c", false);
    answerEntry("new", "/srv/new", true);
    for (int i = 0; i < 6; ++i)
        page->pressButton(DlgServers::ITEM_ADD);
    EXPECT_EQ(m_messages.size(), 4u);
    EXPECT_THAT(m_messages[0], HasSubstr("location"));
    EXPECT_THAT(m_messages[1], HasSubstr("name"));
    EXPECT_THAT(m_messages[2], HasSubstr("local"));
    EXPECT_THAT(m_messages[3], HasSubstr("password"));
    EXPECT_THAT(m_messages[3], ::testing::Not(HasSubstr("Pa55")));
    EXPECT_THAT(
        lines(page->getServers()),
        ElementsAre("local = /srv/archives", "remote = sftp://archives.example/src", "new = /srv/new"));

    // Edit and Remove need a selection; editing may empty the location, not the name.
    m_messages.clear();
    page->pressButton(DlgServers::ITEM_EDIT);
    page->pressButton(DlgServers::ITEM_REMOVE);
    EXPECT_TRUE(m_messages.empty());
    page->selectRow(2);
    answerEntry("", "/srv/y", true, "new");
    answerEntry("newer", "", true, "new");
    page->pressButton(DlgServers::ITEM_EDIT);
    page->pressButton(DlgServers::ITEM_EDIT);
    EXPECT_EQ(m_messages.size(), 1u);
    page->selectRow(2);
    EXPECT_EQ(page->getSelectedServer()->toString(), "newer = ");

    // Remove asks once each time; No and Cancel keep the entry.
    m_messages.clear();
    page->selectRow(0);
    m_answers = {ui::IDNO, ui::IDCANCEL, ui::IDYES};
    for (int i = 0; i < 3; ++i)
        page->pressButton(DlgServers::ITEM_REMOVE);
    ASSERT_EQ(m_messages.size(), 2u + 1u);
    EXPECT_EQ(m_messages[0], "Are you sure you want to delete local server?");
    EXPECT_THAT(lines(page->getServers()), ElementsAre("remote = sftp://archives.example/src", "newer = "));

    // Nothing reached the list yet; confirming the page puts the copy in its place.
    EXPECT_THAT(lines(m_registry->getServers()),
                ElementsAre("local = /srv/archives", "remote = sftp://archives.example/src"));
    page->updateData(true);
    EXPECT_THAT(lines(m_registry->getServers()),
                ElementsAre("remote = sftp://archives.example/src", "newer = "));
    EXPECT_EQ(m_registry->findServer("local"), nullptr);
    EXPECT_NE(m_registry->findServer("newer"), nullptr);
}

TEST_F(SourceControlSettings, CancelLeavesTheServerListAsItWas)
{
    auto page = make<DlgServers>();
    for (bool ok : {false, true}) {
        m_steps.push_back([this, ok](ui::DialogLayout& d) {
            auto& servers = dynamic_cast<DlgServers&>(d);
            answerEntry(ok ? "kept" : "dropped", "/srv/a", true);
            servers.pressButton(DlgServers::ITEM_ADD);
            servers.selectRow(0);
            m_answers = {ui::IDYES};
            servers.pressButton(DlgServers::ITEM_REMOVE);
            d.pressButton(ok ? 0 : 1);
        });
        EXPECT_EQ(page->doModal(), ok ? 1 : 2);
    }
    EXPECT_THAT(lines(m_registry->getServers()),
                ElementsAre("remote = sftp://archives.example/src", "kept = /srv/a"));
}

TEST_F(SourceControlSettings, RevisionDialogGivesTheRevisionOnOk)
{
    auto dialog = make<DlgGetRevision>();
    m_steps.push_back([](ui::DialogLayout& d) {
        d.setText(DlgGetRevision::ITEM_REVISION, "1.2.1.3");
        d.pressButton(0);
    });
    EXPECT_EQ(dialog->doModal(), 1);
    EXPECT_EQ(dialog->m_revision, "1.2.1.3");
}

} // namespace
} // namespace olv::rcs
