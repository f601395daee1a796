// The build commands on the offscreen platform, with stand-in tools as the current preset's:
// the popups and command states of projects and targets, Stop Build while a build runs, Add
// Target, Save and Save As read back, Delete, Run and Start Debug, and the log of a build.
#include "build/tests/BuildTestSupport.h"
#include "build/tests/ToolTestSupport.h"
#include "build/ui/BuildCommands.h"
#include "build/ui/BuildDialogs.h"
#include "build/ui/BuildObjectUI.h"

#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "workspace/FileSet.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMainWindow>

#include <chrono>
#include <thread>

namespace olv::build {
namespace {

using app::ActionContext;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

const char* const kProject = "CFG=App - GNU Win32 Debug\n"
                             "!IF  \"$(CFG)\" == \"App - GNU Win32 Debug\"\n"
                             "# PROP Output_Dir \"Debug\"\n"
                             "# PROP Intermediate_Dir \"Debug\"\n"
                             "# PROP CompilerType 1\n"
                             "# ADD CPP /g\n"
                             "LINK32=gcc.exe\n"
                             "# ADD LINK32 /o \".\\Debug\\App.exe\"\n"
                             "!ENDIF\n"
                             "# Begin Target\n"
                             "# Name \"App - GNU Win32 Debug\"\n"
                             "# Begin Group \"Source Files\"\n"
                             "# Begin Source File\n"
                             "SOURCE=.\\App.c\n"
                             "# End Source File\n"
                             "# End Group\n"
                             "# End Target\n";

const Lines kObjectItems = {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached", "1103 Delete",
                            "1100 Properties..."};

Lines join(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class BuildCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        testing::registerClasses();
        app::registerObjectTreeViewer(nullptr);
        registerBuildItemUIs(actions.get());
        app::registerLogViewer(actions.get());
        // The current preset runs the stand-ins.
        SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
        const std::lock_guard guard(settings->lock());
        settings->createDefaults();
        CppCompilerObject* preset = settings->getCurrentCompiler();
        preset->m_strPath = tools.dir().path();
        preset->m_strCppTool = "stand-gcc";
        preset->m_strLinkTool = "stand-g++";
        preset->m_strLibTool = "stand-ar";
        preset->m_strRcTool = "stand-windres";
        for (const char* tool : {"stand-gcc", "stand-g++", "stand-ar", "stand-windres"})
            tools.add(tool);
        dir.write("App/App.c", "int main(void) { return 0; }\n");
        file = dir.write("App/App.dsp", testing::crlf(kProject));
        project = testing::readProject(testing::crlf(kProject), "App");
        project->setFileName(file);
    }
    void TearDown() override
    {
        waitForBuild();
        ui::testing::closeFrames();
    }

    // A target's context has its project as parent, as in the tree.
    ActionContext context(Object* object, Object* extra = nullptr)
    {
        ActionContext c = actions->makeContext(object);
        c.extra = extra;
        if (auto* target = asKindOf<BuildTarget>(object))
            c.parent = target->getParent();
        return c;
    }
    Lines menuOf(Object* object, bool states = false)
    {
        ActionContext c = context(object);
        const Ref<ui::Menu> menu = actions->getPopupMenu(c);
        return workspace::testing::menuLines(menu.get(), states);
    }
    int state(Object* object, int id, Object* extra = nullptr)
    {
        ActionContext c = context(object, extra);
        return c.getCommandState(String::valueOf(id));
    }
    std::uint8_t run(Object* object, int id, Object* extra = nullptr)
    {
        ActionContext c = context(object, extra);
        return actions->doCommand(c, id);
    }
    static void waitForBuild()
    {
        for (int i = 0; i < 2000 && buildRunning(); ++i) {
            ui::testing::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ui::testing::processEvents();
    }
    Lines logLines() const { return testing::logLines(*actions->getLog()); }
    BuildTarget* target() const { return project->getTargetAt(0); }

    Ref<app::ObjectActions> actions = make<app::ObjectActions>();
    ::olv::testing::TempDir dir;
    testing::StandIns tools;
    String file;
    Ref<BuildProject> project;
};

TEST_F(BuildCommandsTest, PopupsAndStatesOfProjectsAndTargets)
{
    EXPECT_EQ(menuOf(target()), join({{"1002 Build", "1015 Build (selection only)",
                                       "1006 Clean (selection only)", "1005 Run", "-"},
                                      kObjectItems}));
    EXPECT_EQ(menuOf(project.get()),
              join({{"1 Add Dependency...", "2 Add Target...", "1107 Save As Olvani Project...", "1116 Save",
                     "-", "1002 Build", "1015 Build (selection only)", "1050 Start Debug (F5)",
                     "1005 Run (Ctrl+F5)", "-"},
                    kObjectItems}));
    EXPECT_EQ(state(project.get(), kCmdSave), 0) << "nothing to save yet";
    EXPECT_EQ(state(project.get(), kCmdProperties), 0) << "a project with groups has no name dialog";
    EXPECT_EQ(state(project.get(), kCmdCopyProject), 0);
    EXPECT_EQ(state(project.get(), kCmdDelete, target()), 1) << "the project deletes its targets";
    EXPECT_EQ(state(target(), kCmdDelete), 1) << "asked of the project above it";
    EXPECT_EQ(state(project->getGroups()->items()[0].get(), 1110), 3) << "no formatting of build objects";

    // A project alone without groups (a template) copies, and its targets do not build.
    const Ref<BuildProject> bare = testing::readProject(
        testing::crlf("!IF  \"$(CFG)\" == \"T - Win32 Debug\"\n# ADD CPP /c\n!ENDIF\n"), "T");
    EXPECT_EQ(menuOf(bare.get()), join({{"1 Add Dependency...", "2 Add Target...",
                                         "1107 Save As Olvani Project...", "1117 Copy Project", "-"},
                                        kObjectItems}));
    EXPECT_EQ(state(bare.get(), kCmdProperties), 1);
    EXPECT_EQ(menuOf(bare->getTargetAt(0)), kObjectItems);
    EXPECT_EQ(state(bare->getTargetAt(0), kCmdBuild), 3);
}

TEST_F(BuildCommandsTest, StopBuildIsEnabledOnlyWhileABuildRuns)
{
    Action_StopBuild stop;
    EXPECT_EQ(stop.getActionState("1003"), ui::STATE_DISABLED);
    EXPECT_FALSE(stop.stop());
    dir.write("App/App.c", "int main(void) { return 0; }\n");
    tools.dir().write("stand-gcc.sleep", "20000");
    run(target(), kCmdBuild);
    EXPECT_EQ(stop.getActionState("1003"), ui::STATE_ENABLED);
    EXPECT_EQ(state(target(), kCmdBuild), 3);
    EXPECT_EQ(state(target(), kCmdClean), 3);
    EXPECT_EQ(state(project.get(), kCmdBuild), 0);
    EXPECT_EQ(actions->getCommandState("1003"), ui::STATE_ENABLED) << "the listener of 1003";
    // Stopped once the compiler runs: the tool ends, and the build with it.
    for (int i = 0; i < 400 && tools.calls("stand-gcc").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(stop.stop());
    waitForBuild();
    EXPECT_FALSE(buildRunning()) << "the compiler sleeps longer than the wait";
    EXPECT_EQ(stop.getActionState("1003"), ui::STATE_DISABLED);
    EXPECT_EQ(state(target(), kCmdBuild), 1);
    const Lines lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], HasSubstr("build App (")) << testing::joined(lines);
    EXPECT_EQ(lines.back(), "  Build Stopped") << testing::joined(lines);
}

TEST_F(BuildCommandsTest, AFinishedBuildInTheLog)
{
    tools.add("stand-gcc", "App.c:3:5: warning: unused variable 'x' [-Wunused-variable]\n");
    run(target(), kCmdBuild);
    waitForBuild();
    const Lines lines = logLines();
    EXPECT_THAT(lines,
                Contains("  --------------------Configuration: App - GNU Win32 Debug--------------------"))
        << testing::joined(lines);
    EXPECT_THAT(lines, Contains("  Linking...")) << testing::joined(lines);
    EXPECT_THAT(lines, Contains("  App.exe - 0 error(s), 1 warning(s)")) << testing::joined(lines);
    ASSERT_EQ(tools.calls("stand-g++").size(), 1u);
    EXPECT_THAT(tools.calls("stand-g++")[0].args, Contains(dir.path("App/Debug/App.exe").str()));

    // The log as the user sees it, its build item opened.
    auto viewer = ref_cast<app::LogViewer>(globalRuntime().createObject("LogViewer"));
    viewer->setObjectActions(actions.get());
    viewer->setLog(actions->getLog(), nullptr);
    auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    frame->setLayout(make<ui::JBorderLayout>().get());
    frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
    frame->setBounds({100, 50, 640, 240});
    frame->show();
    ui::testing::processEvents();
    auto* control = dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl());
    ASSERT_NE(control, nullptr);
    control->expandItem(viewer->getTree()->getChild(nullptr, 0));
    ui::testing::processEvents();
    EXPECT_FALSE(ui::testing::screenshot(frame->window(), "build-log").isEmpty());
}

TEST_F(BuildCommandsTest, AddTargetFromAConfigurationOfTheSettings)
{
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    int release = -1;
    for (int i = 0; i < settings->getTargetCount(); ++i)
        if (settings->getTargetAt(i)->m_strName == "GNU Win32 Release")
            release = i;
    ASSERT_GE(release, 0);
    const int current = settings->m_nCurrentTarget;
    {
        ui::ScopedModalHooks hooks;
        hooks->dialog = [&](ui::DialogLayout& dialog) {
            ASSERT_NE(dynamic_cast<Dlg_SelectTarget*>(&dialog), nullptr);
            EXPECT_EQ(dialog.getSel(Dlg_SelectTarget::ITEM_TARGETS), current);
            dialog.setSel(Dlg_SelectTarget::ITEM_TARGETS, release);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        const std::uint8_t flags = run(project.get(), kCmdAddTarget);
        EXPECT_TRUE(flags & ActionContext::CHILDREN_CHANGED);
    }
    ASSERT_EQ(project->getTargetCount(), 2);
    EXPECT_EQ(project->getTargetAt(1)->getConfigName(), "GNU Win32 Release");
    EXPECT_TRUE(project->isModified());
    EXPECT_EQ(settings->m_nCurrentTarget, current) << "the settings' choice stays";
    {
        // Cancelled: nothing added.
        ui::ScopedModalHooks hooks;
        hooks->dialog = [](ui::DialogLayout& dialog) {
            dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
        };
        run(project.get(), kCmdAddTarget);
    }
    EXPECT_EQ(project->getTargetCount(), 2);
}

TEST_F(BuildCommandsTest, SaveAndSaveAsReadBackAndDeleteAsksFirst)
{
    // Delete asks; No keeps the target, Yes removes it and marks the project.
    std::vector<std::string> boxes;
    int answer = kIdNo;
    ui::ScopedModalHooks hooks;
    hooks->messageBox = [&](const String& text, const String&, int) {
        boxes.push_back(text.str());
        return answer;
    };
    auto second = make<BuildTarget>();
    SettingsCppCompiler::getGlobal()->initBuildTarget(second.get(), 0);
    project->addChild(second.get());
    run(project.get(), kCmdDelete, second.get());
    EXPECT_EQ(project->getTargetCount(), 2);
    answer = kIdYes;
    EXPECT_TRUE(run(project.get(), kCmdDelete, second.get()) & ActionContext::REMOVED);
    EXPECT_THAT(boxes, ElementsAre("Are you sure you want to delete the selected target?",
                                   "Are you sure you want to delete the selected target?"));
    EXPECT_EQ(project->getTargetCount(), 1);
    EXPECT_TRUE(project->isModified());

    // Save As writes an Olvani project that reads back as the same tree.
    const String saved = dir.path("App/App.olvproj");
    hooks->fileDialog = [&](ui::FileDialog&) {
        return saved;
    };
    run(project.get(), kCmdSaveAs);
    const Ref<DataObject> back = DataObject::loadObject(saved, "BuildProject");
    auto* reread = asKindOf<BuildProject>(back.get());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->getFileName(), saved) << "the name it was read from";
    EXPECT_EQ(project->getFileName(), file) << "Save As keeps the project's own file";
    reread->setFileName(project->getFileName());
    EXPECT_EQ(reread->getName(), "App");
    ASSERT_EQ(reread->getTargetCount(), 1);
    EXPECT_EQ(reread->getTargetAt(0)->getConfigName(), "GNU Win32 Debug");
    EXPECT_EQ(testing::dump(reread), testing::dump(project.get()));

    // Save writes over its own file and clears the marks; a failed save says why and keeps them.
    EXPECT_EQ(state(project.get(), kCmdSave), 1);
    run(project.get(), kCmdSave);
    EXPECT_FALSE(project->isModified());
    EXPECT_EQ(state(project.get(), kCmdSave), 0);
    const Ref<DataObject> own = DataObject::loadObject(file, "BuildProject");
    ASSERT_NE(asKindOf<BuildProject>(own.get()), nullptr);
    EXPECT_EQ(testing::dump(own.get()), testing::dump(project.get()));
    project->setModified();
    project->setFileName(dir.path("no such folder/App.olvproj"));
    boxes.clear();
    run(project.get(), kCmdSave);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("Cannot save"));
    EXPECT_TRUE(project->isModified());
}

TEST_F(BuildCommandsTest, RunAndStartDebugSayWhatTheyCannotDo)
{
    run(target(), kCmdRun);
    run(project.get(), kCmdStartDebug);
    const Lines lines = logLines();
    EXPECT_THAT(lines,
                Contains("Cannot run " + dir.path("App/Debug/App.exe").str() + ": it has not been built"))
        << testing::joined(lines);
    EXPECT_THAT(lines, Contains("No native debugger: debugging C and C++ programs is not available"))
        << testing::joined(lines);

    // A native program the build made runs as it is.
    dir.write("App/Debug/App.exe", "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
    std::filesystem::permissions(dir.path("App/Debug/App.exe").str(), std::filesystem::perms::owner_all);
    run(target(), kCmdRun);
    for (int i = 0; i < 400 && !std::filesystem::exists(dir.path("App/Debug/ran.txt").str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(std::filesystem::exists(dir.path("App/Debug/ran.txt").str()));
}

TEST_F(BuildCommandsTest, AFolderOfCFilesBuildsWithTheCurrentTemplate)
{
    dir.write("src/one.c", "int one(void) { return 1; }\n");
    dir.write("src/main.c", "int main(void) { return 0; }\n");
    dir.write("docs/read.txt", "no sources here\n");
    auto sources = make<workspace::FileSet>(dir.path("src"));
    auto docs = make<workspace::FileSet>(dir.path("docs"));
    ActionContext onSources = context(sources.get());
    ActionContext onDocs = context(docs.get());
    EXPECT_EQ(actions->getActionState(onSources, "build"), 1);
    EXPECT_EQ(actions->getActionState(onSources, "run"), 1);
    EXPECT_EQ(actions->getActionState(onDocs, "build"), 0);
    EXPECT_EQ(actions->getActionState(onDocs, "run"), 0);

    actions->performAction("build", sources.get(), false, nullptr);
    EXPECT_EQ(actions->getActionState(onSources, "build"), 0) << "one build at a time";
    waitForBuild();
    const Lines lines = logLines();
    EXPECT_EQ(lines[0].rfind("build " + dir.path("src").str(), 0), 0u) << testing::joined(lines);
    EXPECT_EQ(lines.back(), "  src.exe - 0 error(s), 0 warning(s)") << testing::joined(lines);
    // One compile of every file of the folder, then the link.
    ASSERT_EQ(tools.calls("stand-gcc").size(), 1u);
    EXPECT_THAT(tools.calls("stand-gcc")[0].args, Contains(dir.path("src/one.c").str()));
    EXPECT_THAT(tools.calls("stand-gcc")[0].args, Contains(dir.path("src/main.c").str()));
    EXPECT_EQ(tools.calls("stand-g++").size(), 1u) << testing::joined(lines);
}

} // namespace
} // namespace olv::build
