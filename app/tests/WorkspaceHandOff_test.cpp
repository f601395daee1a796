// The application's hand-off to the workspace pane, with a stand-in pane in the pane's place: the workspace
// file commands, the recent workspace, and every other command and state question passed on, without
// re-entering the application.
#include "app/CommandIds.h"
#include "app/ui/HarboApp.h"
#include "app/ui/Registration.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include <algorithm>

namespace olv::app {
namespace {

using namespace olv::ui;

class StandInPane : public Extends<StandInPane, JContainer, ISaveFile, ActionListenerEx, ActionEventSource> {
public:
    static constexpr const char* s_className = "StandInPane";
    bool load(const String& fileName) override
    {
        calls.push_back("load " + fileName.str());
        return true;
    }
    bool save(const String& fileName) override
    {
        calls.push_back("save " + fileName.str());
        return savesSucceed;
    }
    void actionPerformed(ActionEvent& event) override
    {
        calls.push_back("command " + event.getActionCommand().str());
        // The pane's default listener is the application: a command handed back is ignored.
        if (ActionListenerEx* app = m_app.get())
            app->actionPerformed(*ActionEvent::command(nullptr, ID_NEW_WORKSPACE));
    }
    int getActionState(const String& command) override
    {
        ActionListenerEx* app = m_app.get();
        const int back = app ? app->getActionState(String::valueOf(ID_NEW_WORKSPACE)) : -1;
        calls.push_back("state " + command.str() + " back " + std::to_string(back));
        return command == "57634" ? STATE_ENABLED : STATE_NONE;
    }
    void addActionListener(ActionListener* listener) override
    {
        m_app = findInterface<ActionListenerEx>(listener);
    }
    void removeActionListener(ActionListener*) override { m_app = nullptr; }
    String getActionCommand() override { return {}; }
    void setActionCommand(const String&) override {}

    std::vector<std::string> calls;
    bool savesSucceed = true;

private:
    WeakInterface<ActionListenerEx> m_app;
};

// The application with the stand-in in the centre.
class HandOffApp : public HarboApp {
protected:
    Ref<Object> createWorkspacePane() override { return make<StandInPane>(); }
};

class WorkspaceHandOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPlatformClasses();
        registerActionProviders();
        globalModuleRegistry().setSettingsFolder(m_config.path());
        auto settings = make<HarboSettings>();
        settings->setDefaults();
        settings->setWorkspaceFile("/w/a.src");
        globalModuleRegistry().addRecord(settings);

        app = make<HandOffApp>();
        app->buildMainWindow();
        pane = dynamic_cast<StandInPane*>(app->getWorkspacePane());
        ASSERT_TRUE(pane);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->getMainFrame()->window()));
    }
    void TearDown() override { app->closeMainWindow(); }

    void send(int id) { app->getMainFrame()->dispatchCommand(String::valueOf(id)); }
    std::vector<std::string> recent() const
    {
        std::vector<std::string> out;
        for (const String& name : *app->getSettings()->m_recentFiles)
            out.push_back(name.str());
        return out;
    }

    olv::testing::TempDir m_config;
    Ref<HarboApp> app;
    StandInPane* pane = nullptr;
};

TEST_F(WorkspaceHandOff, StartOpensTheWorkspaceOfTheSettingsInThePane)
{
    EXPECT_EQ(app->getMainFrame()->getConstraint(componentOf(pane).get()), "Center");
    // Loaded once, before the toolbar first asks the pane for its command states.
    ASSERT_FALSE(pane->calls.empty());
    EXPECT_EQ(pane->calls[0], "load /w/a.src");
    EXPECT_EQ(std::count_if(pane->calls.begin(), pane->calls.end(),
                            [](const std::string& c) { return c.rfind("load", 0) == 0; }),
              1);
    EXPECT_EQ(recent(), std::vector<std::string>{"/w/a.src"});
}

TEST_F(WorkspaceHandOff, NewOpenAndRecentWorkspace)
{
    ScopedModalHooks hooks;
    String chosen = "/w/a.src";
    hooks->fileDialog = [&](FileDialog&) {
        return chosen;
    };
    pane->calls.clear();

    send(ID_OPEN_WORKSPACE); // the file already open: nothing
    EXPECT_TRUE(pane->calls.empty());

    send(ID_NEW_WORKSPACE); // empties the pane and the name
    EXPECT_EQ(pane->calls, std::vector<std::string>{"load "});
    EXPECT_TRUE(app->getSettings()->m_fileName.isEmpty());
    send(ID_NEW_WORKSPACE); // no name either: nothing
    EXPECT_EQ(pane->calls.size(), 1u);

    chosen = "/w/b.src";
    send(ID_OPEN_WORKSPACE);
    EXPECT_EQ(pane->calls.back(), "load /w/b.src");
    EXPECT_EQ(recent(), (std::vector<std::string>{"/w/a.src", "/w/b.src"}));

    // The recent item carries the name the window was built with.
    send(ID_RECENT_WORKSPACE);
    EXPECT_EQ(pane->calls.back(), "load /w/a.src");
    EXPECT_EQ(recent(), (std::vector<std::string>{"/w/b.src", "/w/a.src"}));
}

TEST_F(WorkspaceHandOff, SaveUsesTheNameOrAsksForOne)
{
    ScopedModalHooks hooks;
    std::vector<std::string> asked;
    hooks->fileDialog = [&](FileDialog& dialog) {
        asked.push_back(dialog.getFile().str());
        return String("/w/c.src");
    };
    pane->calls.clear();
    send(ID_SAVE_WORKSPACE);
    EXPECT_EQ(pane->calls, std::vector<std::string>{"save /w/a.src"});
    EXPECT_TRUE(asked.empty());

    send(ID_SAVE_WORKSPACE_AS); // the current name is offered
    EXPECT_EQ(asked, std::vector<std::string>{"/w/a.src"});
    EXPECT_EQ(pane->calls.back(), "save /w/c.src");
    EXPECT_EQ(app->getSettings()->m_fileName, "/w/c.src");
    EXPECT_EQ(recent(), (std::vector<std::string>{"/w/a.src", "/w/c.src"}));

    // A save that fails leaves the current name and the recent list as they were.
    pane->savesSucceed = false;
    hooks->fileDialog = [&](FileDialog&) {
        return String("/unwritable/d.src");
    };
    send(ID_SAVE_WORKSPACE_AS);
    EXPECT_EQ(pane->calls.back(), "save /unwritable/d.src");
    EXPECT_EQ(app->getSettings()->m_fileName, "/w/c.src");
    EXPECT_EQ(recent(), (std::vector<std::string>{"/w/a.src", "/w/c.src"}));
}

TEST_F(WorkspaceHandOff, OtherCommandsAndStatesGoToThePaneWithoutComingBack)
{
    pane->calls.clear();
    send(ID_COPY);
    // The New Workspace the pane sent back while handling Copy was dropped.
    EXPECT_EQ(pane->calls, std::vector<std::string>{"command 57634"});
    EXPECT_EQ(app->getSettings()->m_fileName, "/w/a.src");

    EXPECT_EQ(app->getCommandState("57634"), STATE_ENABLED);
    EXPECT_EQ(app->getCommandState("57635"), STATE_NONE);
    EXPECT_EQ(pane->calls.back(), "state 57635 back 0");
    EXPECT_EQ(app->getCommandState(String::valueOf(ID_EXIT)), STATE_ENABLED);
    EXPECT_EQ(pane->calls.back(), "state 57635 back 0"); // the application's own: not asked

    // The toolbar follows the pane's answers on the next idle moment after a command.
    send(ID_VIEW_STATUS_BAR);
    app->OnIdle(0);
    EXPECT_TRUE(app->getToolBar()->isItemEnabled(ID_COPY));
    EXPECT_FALSE(app->getToolBar()->isItemEnabled(ID_CUT));
}

} // namespace
} // namespace olv::app
