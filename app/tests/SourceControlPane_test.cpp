// The source-control switch in the workspace pane: off, no "Archives" tab and no "User" or
// "Servers" page; on, both pages, and OK on "User" binds the workspace root to the chosen
// server and shows its archive tree, remembering the password only when asked to.
#include "app/tests/WorkspacePaneSupport.h"

#include "rcs/ArchiveCredentials.h"
#include "rcs/ArchiveServers.h"
#include "rcs/SourceControlSwitch.h"
#include "rcs/ui/SourceControlDialogs.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <algorithm>
#include <sys/stat.h>

namespace olv::app::panetest {
namespace {

constexpr const char* kSecret = "Pa55-Word-93";

// The switch belongs to the whole program and the pane to one test, so restart() sets it between
// stop() and start(): no pane lives through a change.
class SourceControlSettings : public WorkspacePaneTest {
protected:
    // The base teardown runs while the switch still has the test's value. Then it goes back to
    // off, so a test that turned it on does not pass that state on.
    void TearDown() override
    {
        WorkspacePaneTest::TearDown();
        rcs::setSourceControlEnabled(false);
    }
    // The pane built again with the switch in that state.
    void restart(bool on)
    {
        stop();
        rcs::setSourceControlEnabled(on);
        start();
    }
    std::vector<std::string> tabCaptions()
    {
        std::vector<std::string> captions;
        ITabSheet* sheet = pane->getTabSheet();
        for (int i = 0; i < sheet->getTabCount(); ++i)
            captions.push_back(sheet->getTabTitle(i).str());
        return captions;
    }
    // The settings dialog's page captions; `act` works on the dialog before it is closed.
    std::vector<std::string> settingsPages(const std::function<void(JTabDialog&)>& act = {})
    {
        std::vector<std::string> pages;
        ScopedModalHooks hooks;
        // The hook must be in place before the command is sent: it runs while the dialog is up and
        // fills pages, which is returned after send(). A failed ASSERT_TRUE leaves just the
        // lambda, so the helper still returns, with an empty list.
        hooks->dialog = [&](DialogLayout& dialog) {
            auto* tabs = dynamic_cast<JTabDialog*>(&dialog);
            ASSERT_TRUE(tabs);
            for (int i = 0; i < tabs->getPageCount(); ++i)
                pages.push_back(tabs->getTabSheet()->getTabTitle(i).str());
            // Captions are collected first, since act may press a button that closes the dialog.
            if (act)
                act(*tabs);
        };
        send(Harbo::kSettings);
        return pages;
    }
    // Finds the page by its type, whatever its caption or position; null when the dialog has none.
    static rcs::DlgSettings* userPage(JTabDialog& dialog)
    {
        for (int i = 0; i < dialog.getPageCount(); ++i)
            if (auto* page = dynamic_cast<rcs::DlgSettings*>(dialog.getPage(i)))
                return page;
        return nullptr;
    }
    // Null has two meanings: the browser offers no object viewer, or its viewer shows nothing.
    Object* archivesShown()
    {
        auto* viewer = findInterface<IObjectViewer>(pane->getArchivesBrowser());
        return viewer ? viewer->getObject() : nullptr;
    }
};

TEST_F(SourceControlSettings, SwitchOffLeavesNoArchiveSideAndOnShowsIt)
{
    restart(false);
    std::vector<std::string> tabs = tabCaptions();
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "Archives"), 0);
    EXPECT_EQ(pane->getArchivesBrowser(), nullptr);
    std::vector<std::string> pages = settingsPages();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "User"), 0);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "Servers"), 0);

    restart(true);
    tabs = tabCaptions();
    // Ends the test before tabs[1] is read from a list that is too short.
    ASSERT_GE(tabs.size(), 2u);
    EXPECT_EQ(tabs[1], "Archives");
    pages = settingsPages();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "User"), 1);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "Servers"), 1);
    EXPECT_EQ(pages.back(), "Servers");
}

TEST_F(SourceControlSettings, OkOnUserBindsTheRootAndRemembersOnlyWhenTicked)
{
    TempDir archives;
    // A minimal RCS file, so that the server has an archive to show: one revision, 1.1 by jim,
    // whose text is the single line "x".
    archives.write(
        "w/RCS/a.c,v",
        "head\t1.1;\naccess;\nsymbols;\nlocks; strict;\n\n\n1.1\ndate\t99.12.31.23.59.59;"
        "\tauthor jim;\tstate Exp;\nbranches;\nnext\t;\n\n\ndesc\n@@\n\n\n1.1\nlog\n@@\ntext\n@x\n@\n");
    restart(true);
    rcs::ServerRegistry* servers = rcs::getProtocolRegistry()->getServerRegistry();
    ASSERT_TRUE(servers);
    // The registry comes from a global accessor and may already know this name, so the server is
    // added when the lookup finds none.
    if (!servers->findServer("pane-test"))
        servers->addServer("pane-test", archives.path());
    ASSERT_TRUE(pane->load(String()));
    EXPECT_EQ(archivesShown(), nullptr);

    // The order matters. The first pass opens with the system user name, as nothing is bound yet;
    // its OK puts jim in the root, so the second pass finds jim on the page. The password is kept
    // after the second pass alone.
    for (bool remember : {false, true}) {
        settingsPages([&](JTabDialog& dialog) {
            rcs::DlgSettings* user = userPage(dialog);
            ASSERT_TRUE(user);
            EXPECT_EQ(user->getText(rcs::DlgSettings::ITEM_USER),
                      remember ? String("jim") : rcs::systemUserName());
            user->setText(rcs::DlgSettings::ITEM_USER, "jim");
            user->setText(rcs::DlgSettings::ITEM_PASSWORD, kSecret);
            user->setText(rcs::DlgSettings::ITEM_SERVER, "pane-test");
            user->setBoolean(rcs::DlgSettings::ITEM_REMEMBER, remember);
            dialog.pressButton(0);
        });
        rcs::RootProject* root = pane->getWorkspace();
        EXPECT_EQ(root->getServer(), "pane-test");
        EXPECT_EQ(root->getUserName(), "jim");
        ASSERT_TRUE(root->getRootArchive());
        EXPECT_EQ(archivesShown(), root->getRootArchive());
        EXPECT_EQ(rcs::ArchiveCredentials::global().contains("pane-test", "jim"), remember);
    }
    struct stat st {};
    ASSERT_EQ(::stat(rcs::ArchiveCredentials::getFile().c_str(), &st), 0);
    // The mask drops the file-type bits; 0600 leaves read and write to the owner and nothing to
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The page shows the remembered password again; the saved workspace holds none.
    settingsPages([&](JTabDialog& dialog) {
        EXPECT_EQ(userPage(dialog)->getText(rcs::DlgSettings::ITEM_PASSWORD), kSecret);
        EXPECT_TRUE(userPage(dialog)->getBoolean(rcs::DlgSettings::ITEM_REMEMBER));
        dialog.pressButton(1);
    });
    const String file = m_config.path("bound.src");
    ASSERT_TRUE(pane->save(file));
    const std::vector<std::uint8_t> bytes = readFileBytes(file);
    const std::string secret = kSecret;
    // std::search returns the end of the range when nothing matches, so equality means the
    // password's bytes are nowhere in the file.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret.begin(), secret.end()), bytes.end());
    // The credentials store is global, so the entry kept by the second pass is withdrawn here.
    rcs::ArchiveCredentials::global().update("pane-test", "jim", String(), false);
}

} // namespace
} // namespace olv::app::panetest
