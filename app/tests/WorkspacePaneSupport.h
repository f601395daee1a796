// The workspace pane as the program builds it: the main window on the offscreen platform with
// settings of its own, and what the pane's tests read back (its log, workspace trees, files).
#pragma once

#include "app/CommandIds.h"
#include "app/ui/Harbo.h"
#include "app/ui/HarboApp.h"
#include "app/ui/Registration.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace olv::app::panetest {

using namespace olv::ui;
using olv::testing::TempDir;

class WorkspacePaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPlatformClasses();
        globalModuleRegistry().setSettingsFolder(m_config.path());
        auto settings = make<HarboSettings>();
        settings->setDefaults();
        globalModuleRegistry().addRecord(settings);
        start();
    }
    void TearDown() override { stop(); }

    void start()
    {
        app = make<HarboApp>();
        app->buildMainWindow();
        pane = dynamic_cast<Harbo*>(app->getWorkspacePane());
        ASSERT_TRUE(pane);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->getMainFrame()->window()));
        processEvents();
    }
    void stop()
    {
        if (!app)
            return;
        app->closeMainWindow();
        pane = nullptr;
        app = nullptr;
    }
    static void processEvents()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void send(int id) { app->getMainFrame()->dispatchCommand(String::valueOf(id)); }
    int state(int id) { return app->getCommandState(String::valueOf(id)); }
    const String& fileName() const { return app->getSettings()->m_fileName; }

    // The command sent with every file dialog answered by `answer`; the names the dialogs
    // offered are collected in `asked`.
    void withFileDialog(int id, const String& answer, std::vector<std::string>* asked = nullptr)
    {
        ScopedModalHooks hooks;
        hooks->fileDialog = [&](FileDialog& dialog) {
            if (asked)
                asked->push_back(dialog.getFile().str());
            return answer;
        };
        send(id);
    }

    std::string lastLogLine() const
    {
        const auto items = pane->getPaneActions()->getLog()->getItems();
        return items.empty() ? std::string() : items.back()->toString().str();
    }

    // The object the "Workspace" browser shows, when the browser is there to ask.
    std::optional<Object*> browsed() const
    {
        auto* viewer = findInterface<IObjectViewer>(pane->getWorkspaceBrowser());
        return viewer ? std::optional<Object*>(viewer->getObject()) : std::nullopt;
    }

    TempDir m_config;
    TempDir m_dir;
    Ref<HarboApp> app;
    Harbo* pane = nullptr;
};

// Both trees alike: classes, display and directory names, paths and children, in order.
inline void expectSameTree(workspace::FileSet* expected, workspace::FileSet* actual)
{
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->getClass()->getClassName(), expected->getClass()->getClassName());
    EXPECT_EQ(actual->toString(), expected->toString());
    EXPECT_EQ(actual->getPath(), expected->getPath());
    ASSERT_EQ(actual->getFileCount(), expected->getFileCount()) << expected->getPath().str();
    ASSERT_EQ(actual->getFileSetCount(), expected->getFileSetCount()) << expected->getPath().str();
    for (int i = 0; i < expected->getFileCount(); ++i) {
        EXPECT_EQ(actual->getFile(i)->getClass()->getClassName(),
                  expected->getFile(i)->getClass()->getClassName());
        EXPECT_EQ(actual->getFile(i)->toString(), expected->getFile(i)->toString());
        EXPECT_EQ(actual->getFile(i)->getPath(), expected->getFile(i)->getPath());
    }
    for (int i = 0; i < expected->getFileSetCount(); ++i)
        expectSameTree(expected->getFileSet(i), actual->getFileSet(i));
}

} // namespace olv::app::panetest
