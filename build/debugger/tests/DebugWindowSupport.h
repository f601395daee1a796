// Shared by the debug window's tests: a debugger of the test's own whose answers the test sets
// and which records what it is asked, and a workspace browser on a folder shown in a frame
// with a docking layout, as the program shows it.
#pragma once

#include "build/debugger/tests/FakeDebugger.h"
#include "build/debugger/ui/DebugState.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/ui/Registration.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/FileSetBrowser.h"
#include "workspace/ui/FileSetTreeViewer.h"
#include "workspace/ui/TabDataFileViewer.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olv::build::testing {

// The program's classes registered once, a browser on a temporary folder in a frame with a
// docking layout, and the debugger's model in a settings folder of the test's own.
class DebugWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        app::registerPlatformClasses();
        app::registerActionProviders();
        m_savedFolder = globalModuleRegistry().getSettingsFolder();
        globalModuleRegistry().setSettingsFolder(dir.mkdir("config"));
        ObjectDebugger* model = ObjectDebugger::getGlobal();
        model->m_files->clear();
        model->m_filesIndex = nullptr;
        model->m_modules = nullptr;
        actions = make<app::ObjectActions>();
        actions->copyFromGlobal();
        browser = ref_cast<workspace::FileSetBrowser>(globalRuntime().createObject("FileSetBrowser"));
        browser->setObjectActions(actions.get());
        dir.write("w/p/Hello.java", "package p;\n\npublic class Hello {\n    static int f(int x) {\n"
                                    "        return x;\n    }\n}\n\nclass Other {\n}\n");
        root = make<workspace::RootFileSet>(dir.path("w"), make<workspace::DirFileSetType>());
        // Files in the tree too, as the program's workspace shows them.
        browser->getTreeViewer()->setShowFiles(true);
        browser->setObject(root.get());
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JDockingLayout>().get());
        frame->add(ui::componentOf(browser.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 1000, 700});
        frame->show();
        ui::testing::processEvents();
    }
    void TearDown() override
    {
        ObjectDebugger::getGlobal()->clearDebugger(debugger.get());
        if (frame)
            frame->close();
        ui::testing::closeFrames();
        globalModuleRegistry().setSettingsFolder(m_savedFolder);
    }

    workspace::DataFile* hello() { return root->findDataFileByFullPath(dir.path("w/p/Hello.java"), true); }
    // A window on the fake debugger for the file, laid out in the browser.
    Ref<DebugState> startWindow(Object* target = nullptr)
    {
        auto state = make<DebugState>();
        state->attach(*browser, debugger.get(), target ? target : hello());
        runPosted();
        return state;
    }
    // Runs the commands the window posted to itself.
    static void runPosted()
    {
        for (int i = 0; i < 5; ++i)
            ui::testing::processEvents();
    }
    // The fake reports a stop, as the debugger's thread does, and the window shows it.
    void suspend()
    {
        debugger->suspended = true;
        if (debugger->listener)
            debugger->listener->debugSuspended(nullptr);
        runPosted();
    }
    // The source view beside the tree, when a text file is shown there.
    workspace::TabDataFileViewer* sourceView() const
    {
        return dynamic_cast<workspace::TabDataFileViewer*>(browser->getCurrentView());
    }
    // The markers on a row of the source view.
    std::vector<ui::RowMarker*> sourceMarks(int row) const
    {
        workspace::TabDataFileViewer* view = sourceView();
        return view ? view->getEditor()->getTextData()->getRowMarkers(row) : std::vector<ui::RowMarker*>{};
    }
    // Sends the command to the listener (the window, the browser) and runs what it posted.
    static void command(Object* target, int id)
    {
        ui::ActionEvent event(nullptr, ui::ActionEvent::ACTION_PERFORMED, String::valueOf(id));
        findInterface<ui::ActionListener>(target)->actionPerformed(event);
        runPosted();
    }
    // A shown top-level window with that title, or none.
    static QWidget* windowTitled(const char* title)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title)
                return w;
        return nullptr;
    }
    // Whether some view in the widget shows a cell with the text.
    static bool showsText(QWidget* widget, const QString& text)
    {
        for (QAbstractItemView* view : widget->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            for (int r = 0; model && r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    if (model->index(r, c).data().toString() == text)
                        return true;
        }
        return false;
    }
    // A marker's colour as RGB.
    static std::uint32_t colourOf(ui::RowMarker* marker) { return marker->getColor().getRGB() & 0xFFFFFF; }
    // The docking layout of the test's frame.
    ui::JDockingLayout* docking() const { return dynamic_cast<ui::JDockingLayout*>(frame->getLayout()); }
    // Selects the stack's row as a click does.
    static void clickFrame(DebugState& state, int row)
    {
        ui::ITree* tree = state.getStackView()->getTree();
        state.getStackView()->getTreeControl()->selectItem(tree->getChild(nullptr, row));
        runPosted();
    }

    olv::testing::TempDir dir;
    Ref<app::ObjectActions> actions;
    Ref<workspace::FileSetBrowser> browser;
    Ref<workspace::RootFileSet> root;
    Ref<ui::JFrame> frame;
    Ref<FakeDebugger> debugger = make<FakeDebugger>();
    ui::ScopedModalHooks hooks;

private:
    String m_savedFolder;
};

} // namespace olv::build::testing
