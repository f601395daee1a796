// The build commands on the offscreen platform, with stand-in tools as the current preset's:
// the popups and command states of projects and targets, Stop Build while a build runs, Add
// Target, Save and Save As read back, Delete, Run (the program's output in the log) and Start
// Debug, the log of a build, Build on a workspace's and a project's file, and folder builds.
#include "build/tests/BuildTestSupport.h"
#include "build/tests/ToolTestSupport.h"
#include "build/ui/BuildCommands.h"
#include "build/ui/BuildDialogs.h"
#include "build/ui/BuildObjectUI.h"

#include "build/java/JavaSettings.h"

#include "app/actions/FileActions.h"
#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "workspace/FileSet.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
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

// A project with one configuration and one C++ source, written with plain \n; SetUp passes it
// through testing::crlf before use. The tests depend on its parts: the group turns the name dialog
// off, the CFG line is what Save must write first again, and /o ".\Debug\App.exe", taken from the
// folder of App/App.dsp, gives the App/Debug/App.exe that the link and Run tests look for.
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
                             "SOURCE=.\\App.cpp\n"
                             "# End Source File\n"
                             "# End Group\n"
                             "# End Target\n";

// The popup items that projects and targets both end with, each as command id, then caption. A
// target of a project without groups shows these and nothing else.
const Lines kObjectItems = {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached", "1103 Delete",
                            "1100 Properties..."};

// Concatenates the parts in order and keeps duplicates, so that an expected popup reads as its own
// items followed by kObjectItems.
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
        // The handlers go into this test's own ObjectActions, so they have to be entered again for
        // each test.
        registerBuildItemUIs(actions.get());
        app::registerLogViewer(actions.get());
        // The current preset runs the stand-ins.
        SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
        const std::lock_guard guard(settings->lock());
        // Drops what an earlier test left in the shared settings. The preset is fetched after
        // this, so that the pointer is to the one that is current now.
        settings->createDefaults();
        CppCompilerObject* preset = settings->getCurrentCompiler();
        preset->m_strPath = tools.dir().path();
        preset->m_strCppTool = "stand-gcc";
        preset->m_strLinkTool = "stand-g++";
        preset->m_strLibTool = "stand-ar";
        preset->m_strRcTool = "stand-windres";
        // Added without any output here. A test that needs a tool to print something adds it again
        // with the text.
        for (const char* tool : {"stand-gcc", "stand-g++", "stand-ar", "stand-windres"})
            tools.add(tool);
        dir.write("App/App.cpp", "int main(void) { return 0; }\n");
        // The same text goes to disk and, on the next line, through the parser, so the project in
        // memory and its file start out equal.
        file = dir.write("App/App.dsp", testing::crlf(kProject));
        project = testing::readProject(testing::crlf(kProject), "App");
        // The project was read from a string and needs a file name for its relative paths:
        // SOURCE=.\App.cpp is then App/App.cpp in the test's folder.
        project->setFileName(file);
    }
    void TearDown() override
    {
        // A build runs on after the command that started it. It has to end before the frames close
        // and before the members, with the folders it works in, are destroyed.
        waitForBuild();
        ui::testing::closeFrames();
    }

    // A target's context has its project as parent, as in the tree.
    ActionContext context(Object* object, Object* extra = nullptr)
    {
        ActionContext c = actions->makeContext(object);
        c.extra = extra;
        // asKindOf gives null for other objects, whose parent stays as makeContext set it. Delete
        // on a target needs the parent, because the project answers for it.
        if (auto* target = asKindOf<BuildTarget>(object))
            c.parent = target->getParent();
        return c;
    }
    // The popup as text lines, one for each item, so that a whole menu compares with one
    // EXPECT_EQ. The states are left out unless asked for.
    Lines menuOf(Object* object, bool states = false)
    {
        ActionContext c = context(object);
        const Ref<ui::Menu> menu = actions->getPopupMenu(c);
        return workspace::testing::menuLines(menu.get(), states);
    }
    // Asks with the id as text, where run() passes the number. The tests expect 1 for a command
    // that can be used, 0 for one that is disabled, and 3 for cases such as Build on a target
    // whose popup does not have it. The extra object is what the command acts on, such as the
    // target a project is to delete.
    int state(Object* object, int id, Object* extra = nullptr)
    {
        ActionContext c = context(object, extra);
        return c.getCommandState(String::valueOf(id));
    }
    // Returns the flags that tell the caller what to refresh, such as CHILDREN_CHANGED after Add
    // Target or REMOVED after Delete.
    std::uint8_t run(Object* object, int id, Object* extra = nullptr)
    {
        ActionContext c = context(object, extra);
        return actions->doCommand(c, id);
    }
    // Waits at most 2000 rounds of 5 ms, about 10 seconds, and then returns without a failure; a
    // test that depends on the end of the build has to check buildRunning() or the log itself.
    static void waitForBuild()
    {
        // Events are handled in each round, since the test blocks the thread that would otherwise
        // run the event loop.
        for (int i = 0; i < 2000 && buildRunning(); ++i) {
            ui::testing::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Handles what was posted between the last round and the end of the build, and runs even
        // when no build was going.
        ui::testing::processEvents();
    }
    // A copy of the log at this moment; lines that come later need another call.
    Lines logLines() const { return testing::logLines(*actions->getLog()); }
    // The project's first target, here its single configuration. The project owns it, so the
    // pointer must not outlive it.
    BuildTarget* target() const { return project->getTargetAt(0); }

    Ref<app::ObjectActions> actions = make<app::ObjectActions>();
    ::olv::testing::TempDir dir;
    testing::StandIns tools;
    // The path of App.dsp. The save test gives the project other names and compares against this
    // one.
    String file;
    Ref<BuildProject> project;
};

// Looks at popups and states without running a command: first the project with a group and a file
// name, then one that has neither.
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
    // Delete is asked in both ways: of the project with the target as the extra object, and of the
    // target itself, where context() supplies the project as parent.
    EXPECT_EQ(state(project.get(), kCmdDelete, target()), 1) << "the project deletes its targets";
    EXPECT_EQ(state(target(), kCmdDelete), 1) << "asked of the project above it";
    EXPECT_EQ(state(project->getGroups()->items()[0].get(), 1110), 3) << "no formatting of build objects";

    // A project alone without groups (a template) copies, and its targets do not build.
    const Ref<BuildProject> bare = testing::readProject(
        testing::crlf("!IF  \"$(CFG)\" == \"T - Win32 Debug\"\n# ADD CPP /c\n!ENDIF\n"), "T");
    // Without groups, Save, Build, Start Debug and Run are gone from the popup and Copy Project
    // comes in.
    EXPECT_EQ(menuOf(bare.get()), join({{"1 Add Dependency...", "2 Add Target...",
                                         "1107 Save As Olvani Project...", "1117 Copy Project", "-"},
                                        kObjectItems}));
    // The opposite of the project above, where the group disables Properties.
    EXPECT_EQ(state(bare.get(), kCmdProperties), 1);
    EXPECT_EQ(menuOf(bare->getTargetAt(0)), kObjectItems);
    EXPECT_EQ(state(bare->getTargetAt(0), kCmdBuild), 3);
}

// Checks the stop action before, during and after a build that cannot finish by itself within the
// wait.
TEST_F(BuildCommandsTest, StopBuildIsEnabledOnlyWhileABuildRuns)
{
    Action_StopBuild stop;
    EXPECT_EQ(stop.getActionState("1003"), ui::STATE_DISABLED);
    // With no build going there is nothing to stop, and stop() says so by returning false.
    EXPECT_FALSE(stop.stop());
    dir.write("App/App.cpp", "int main(void) { return 0; }\n");
    tools.dir().write("stand-gcc.sleep", "20000");
    run(target(), kCmdBuild);
    EXPECT_EQ(stop.getActionState("1003"), ui::STATE_ENABLED);
    EXPECT_EQ(state(target(), kCmdBuild), 3);
    EXPECT_EQ(state(target(), kCmdClean), 3);
    // While the build runs the target answers 3 for Build and the project 0, so code that tests
    // for "not available" has to accept both.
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
    // Stops the test here if the log is empty, because lines[0] and back() below need at least one
    // line.
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], HasSubstr("build App (")) << testing::joined(lines);
    EXPECT_EQ(lines.back(), "  Build Stopped") << testing::joined(lines);
}

TEST_F(BuildCommandsTest, AFinishedBuildInTheLog)
{
    // Replaces the silent compiler with one that prints a warning in GCC's file:line:column form.
    // It has to be recognised in the output to give the "1 warning(s)" of the summary.
    tools.add("stand-gcc", "App.cpp:3:5: warning: unused variable 'x' [-Wunused-variable]\n");
    run(target(), kCmdBuild);
    waitForBuild();
    const Lines lines = logLines();
    EXPECT_THAT(lines,
                Contains("  --------------------Configuration: App - GNU Win32 Debug--------------------"))
        << testing::joined(lines);
    EXPECT_THAT(lines, Contains("  Linking...")) << testing::joined(lines);
    EXPECT_THAT(lines, Contains("  App.exe - 0 error(s), 1 warning(s)")) << testing::joined(lines);
    // App.cpp is C++, so the link goes through the preset's link tool, once, although the project
    // text names gcc.exe. The assertion also guards the [0] below.
    ASSERT_EQ(tools.calls("stand-g++").size(), 1u);
    // The relative /o ".\Debug\App.exe" arrives as a full path below the project's folder.
    EXPECT_THAT(tools.calls("stand-g++")[0].args, Contains(dir.path("App/Debug/App.exe").str()));

    // The log as the user sees it, its build item opened.
    auto viewer = ref_cast<app::LogViewer>(globalRuntime().createObject("LogViewer"));
    // The viewer gets the actions before the log, so that they are there when the log's items are
    // shown.
    viewer->setObjectActions(actions.get());
    viewer->setLog(actions->getLog(), nullptr);
    auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    frame->setLayout(make<ui::JBorderLayout>().get());
    frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
    frame->setBounds({100, 50, 640, 240});
    frame->show();
    // Lets the shown frame lay itself out before its inner tree control is used.
    ui::testing::processEvents();
    auto* control = dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl());
    ASSERT_NE(control, nullptr);
    // The first child of the root is the build; its messages are not visible until it is expanded.
    control->expandItem(viewer->getTree()->getChild(nullptr, 0));
    ui::testing::processEvents();
    // Checks that an image came out, not what it shows.
    EXPECT_FALSE(ui::testing::screenshot(frame->window(), "build-log").isEmpty());
}

TEST_F(BuildCommandsTest, AddTargetFromAConfigurationOfTheSettings)
{
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    // Found by name, so the test does not depend on the order of the default configurations. The
    // -1 stays if there is none, and the assertion after the loop then ends the test before the
    // index is used.
    int release = -1;
    for (int i = 0; i < settings->getTargetCount(); ++i)
        if (settings->getTargetAt(i)->m_strName == "GNU Win32 Release")
            release = i;
    ASSERT_GE(release, 0);
    // Needed twice: the dialog must open with this choice, and adding another configuration must
    // not change it.
    const int current = settings->m_nCurrentTarget;
    {
        ui::ScopedModalHooks hooks;
        // Stands for the user while the dialog is up: checks which dialog it is, picks the release
        // configuration and presses OK. A failed ASSERT in here leaves the lambda, not the test.
        hooks->dialog = [&](ui::DialogLayout& dialog) {
            ASSERT_NE(dynamic_cast<Dlg_SelectTarget*>(&dialog), nullptr);
            EXPECT_EQ(dialog.getSel(Dlg_SelectTarget::ITEM_TARGETS), current);
            dialog.setSel(Dlg_SelectTarget::ITEM_TARGETS, release);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        const std::uint8_t flags = run(project.get(), kCmdAddTarget);
        EXPECT_TRUE(flags & ActionContext::CHILDREN_CHANGED);
    }
    // The target read from the project text stays at 0 and the added one follows at 1.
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
    // The hook below captures this by reference, so changing it later changes the user's answer
    // without a new hook.
    int answer = kIdNo;
    ui::ScopedModalHooks hooks;
    hooks->messageBox = [&](const String& text, const String&, int) {
        // Every text is kept, so the tests can tell how often the user was asked as well as what.
        boxes.push_back(text.str());
        return answer;
    };
    auto second = make<BuildTarget>();
    // Fills the new target from the settings' first configuration, so that the project has a
    // second one to delete.
    SettingsCppCompiler::getGlobal()->initBuildTarget(second.get(), 0);
    project->addChild(second.get());
    run(project.get(), kCmdDelete, second.get());
    EXPECT_EQ(project->getTargetCount(), 2);
    answer = kIdYes;
    EXPECT_TRUE(run(project.get(), kCmdDelete, second.get()) & ActionContext::REMOVED);
    // Two entries: one question for the refused delete and one for the confirmed one.
    EXPECT_THAT(boxes, ElementsAre("Are you sure you want to delete the selected target?",
                                   "Are you sure you want to delete the selected target?"));
    EXPECT_EQ(project->getTargetCount(), 1);
    EXPECT_TRUE(project->isModified());

    // Save As writes an Olvani project that reads back as the same tree.
    const String saved = dir.path("App/App.olvproj");
    // Answers the file dialog with a fixed path, and stays in place to the end of the test.
    hooks->fileDialog = [&](ui::FileDialog&) {
        return saved;
    };
    run(project.get(), kCmdSaveAs);
    const Ref<DataObject> back = DataObject::loadObject(saved, "BuildProject");
    auto* reread = asKindOf<BuildProject>(back.get());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->getFileName(), saved) << "the name it was read from";
    EXPECT_EQ(project->getFileName(), file) << "Save As keeps the project's own file";
    // Up to here the two have different file names, App.olvproj and App.dsp. They get the same one
    // so that the dumps compare the trees and not where each was read from.
    reread->setFileName(project->getFileName());
    EXPECT_EQ(reread->getName(), "App");
    ASSERT_EQ(reread->getTargetCount(), 1);
    EXPECT_EQ(reread->getTargetAt(0)->getConfigName(), "GNU Win32 Debug");
    EXPECT_EQ(testing::dump(reread), testing::dump(project.get()));

    // Save writes a project read from a project file back as project-file text, which reads back
    // as the same tree, and clears the marks; a failed save says why and keeps them.
    EXPECT_EQ(state(project.get(), kCmdSave), 1);
    // Save As has left the project marked as modified, which is why Save is still enabled here.
    run(project.get(), kCmdSave);
    EXPECT_FALSE(project->isModified());
    EXPECT_EQ(state(project.get(), kCmdSave), 0);
    // Read as raw bytes, so that the \r\n line ends checked below come through unchanged.
    const std::vector<std::uint8_t> bytes = readFileBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_THAT(text, ::testing::StartsWith("CFG=App - GNU Win32 Debug\r\n"));
    // Parsed with the same name and file name as the project, so that a difference in the dumps
    // can come only from the saved text.
    const Ref<BuildProject> own = testing::readProject(text, "App");
    own->setFileName(file);
    EXPECT_EQ(testing::dump(own.get()), testing::dump(project.get()));
    // An Olvani project is saved as one.
    const String olvproj = dir.path("App/Own.olvproj");
    project->setFileName(olvproj);
    // The save above cleared the mark, and an unmarked project has Save disabled.
    project->setModified();
    run(project.get(), kCmdSave);
    ASSERT_NE(asKindOf<BuildProject>(DataObject::loadObject(olvproj, "BuildProject").get()), nullptr);
    project->setFileName(file);
    project->setModified();
    // The folder does not exist, so the file cannot be created and the save has to fail.
    project->setFileName(dir.path("no such folder/App.olvproj"));
    // Still holds the two delete questions; emptied so that the count below is that of the failed
    // save.
    boxes.clear();
    run(project.get(), kCmdSave);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("Cannot save"));
    EXPECT_TRUE(project->isModified());
}

TEST_F(BuildCommandsTest, RunAndStartDebugSayWhatTheyCannotDo)
{
    // Nothing has been built yet, so there is no App.exe to start. The refusals are lines in the
    // log and no message boxes.
    run(target(), kCmdRun);
    run(project.get(), kCmdStartDebug);
    const Lines lines = logLines();
    EXPECT_THAT(lines,
                Contains("Cannot run " + dir.path("App/Debug/App.exe").str() + ": it has not been built"))
        << testing::joined(lines);
    EXPECT_THAT(lines, Contains("No native debugger: debugging C and C++ programs is not available"))
        << testing::joined(lines);

    // A native program the build made runs as it is, in its folder, with an empty input; what it
    // writes on both streams comes into the log in order, then its exit status.
    dir.write("App/Debug/App.exe", "#!/bin/sh\necho ran > ran.txt\necho out one\necho err two >&2\n"
                                   "read line || echo no input\necho out three\nexit 3\n");
    // The file is written as plain text and needs the execute permission before the system starts
    // it through its #!/bin/sh line.
    std::filesystem::permissions(dir.path("App/Debug/App.exe").str(), std::filesystem::perms::owner_all);
    // The wait below counts lines and the comparison is of the whole log, so the two refusals have
    // to go first.
    actions->getLog()->clear();
    run(target(), kCmdRun);
    // One line for each thing the script does: "no input" comes from read failing at the end of an
    // empty input, and the last line carries the script's exit 3.
    const Lines expected = {"out one", "err two", "no input", "out three",
                            "App.exe ended with exit status 3"};
    // A running program is not a build, so waitForBuild would return at once. This waits for the
    // number of lines instead, at most about 10 seconds.
    for (int i = 0; i < 2000 && logLines().size() < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(logLines(), expected);
    // The script writes ran.txt by a relative name, so finding it beside App.exe shows which
    // folder the program ran in.
    EXPECT_TRUE(std::filesystem::exists(dir.path("App/Debug/ran.txt").str()));
}

// Build on the file of a workspace of Visual C++ 6 projects, whose configurations the settings do
// not have: each project's default one, the library before the program that depends on it, each
// with its summary.
TEST_F(BuildCommandsTest, BuildOnAWorkspaceFileBuildsEveryProject)
{
    // Makes the text of a project with a Release and a Debug configuration. Release comes first,
    // but the CFG line names Debug, so building the default one differs from building the first.
    // For "Num", CFG is "Num - Win32 Debug" and the source Num.c. The tool line makes it a program
    // (LINK32) or a library (LIB32).
    const auto projectText = [](const std::string& name, const std::string& tool, const std::string& line) {
        return testing::crlf(
            "CFG=" + name + " - Win32 Debug\n!IF  \"$(CFG)\" == \"" + name +
            " - Win32 Release\"\n# PROP Intermediate_Dir \"Release\"\n" + tool + "\n" + line +
            "\n!ELSEIF  \"$(CFG)\" == \"" + name +
            " - Win32 Debug\"\n# PROP Intermediate_Dir \"Debug\"\n# ADD CPP /nologo /D NAME= "
            "/GX- /c\n" +
            tool + "\n" + line + "\n!ENDIF\n# Begin Target\n# Begin Group \"Source Files\"\n" +
            "# Begin Source File\nSOURCE=.\\" + name + ".c\n# End Source File\n# End Group\n" +
            "# End Target\n");
    };
    dir.write("W/Calc/Calc.c", "int main(void) { return 0; }\n");
    dir.write("W/Calc/Calc.dsp",
              projectText("Calc", "LINK32=link.exe", "# ADD LINK32 kernel32.lib /nologo /machine:I386"));
    dir.write("W/Num/Num.c", "int num(void) { return 1; }\n");
    dir.write("W/Num/Num.dsp", projectText("Num", "LIB32=link.exe -lib", "# ADD LIB32 /nologo"));
    // Calc is listed before Num and depends on it, so the expected order of the builds can come
    // only from the dependency.
    dir.write("W/Calc.dsw", testing::crlf("Microsoft Developer Studio Workspace File, Format Version 6.00\n"
                                          "Project: \"Calc\"=.\\Calc\\Calc.dsp - Package Owner=<4>\n"
                                          "Package=<4>\n{{{\n    Begin Project Dependency\n"
                                          "    Project_Dep_Name Num\n    End Project Dependency\n}}}\n"
                                          "#####\n"
                                          "Project: \"Num\"=.\\Num\\Num.dsp - Package Owner=<4>\n"
                                          "Package=<4>\n{{{\n}}}\n#####\n"));
    app::IActionRegistry* registry = actions->getRegistry();
    registry->registerAction(make<app::TokenizeAction>(registry).get());
    registry->registerAction(make<app::TextParseAction>(registry).get());
    workspace::registerWorkspaceClasses();
    auto root = make<workspace::RootFileSet>(dir.path("W"), make<workspace::DirFileSetType>());
    // The path is relative to the root folder W.
    const Ref<workspace::DataFile> dsw = root->getOrCreateDataFileByPath("Calc.dsw");
    ActionContext onFile = context(dsw.get());
    EXPECT_EQ(actions->getActionState(onFile, "build"), 1);

    actions->performAction("build", dsw.get(), false, nullptr);
    waitForBuild();
    const Lines lines = logLines();
    // Gives the index of a line, or lines.size() when it is missing, so a result has to be checked
    // against the size before it counts as found.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto numHeader = at("  --------------------Configuration: Num - Win32 Debug--------------------");
    const auto calcHeader = at("  --------------------Configuration: Calc - Win32 Debug--------------------");
    // Shows that Calc's header is there. Num's needs no check of its own: a missing one would have
    // the index lines.size() and fail the next comparison.
    ASSERT_LT(calcHeader, static_cast<long>(lines.size())) << testing::joined(lines);
    EXPECT_LT(numHeader, calcHeader) << "the library first" << testing::joined(lines);
    EXPECT_THAT(lines, Contains("  Num.lib - 0 error(s), 0 warning(s)")) << testing::joined(lines);
    EXPECT_THAT(lines, Contains(::testing::StartsWith("  Calc.exe - 0 error(s), ")))
        << testing::joined(lines);
    // Two compiles, then the program of C linked through the C driver, with the library.
    const std::vector<testing::StandInCall> gcc = tools.calls("stand-gcc");
    // Num.c, Calc.c and the link, in this order; the indexes 0 and 2 below rely on it.
    ASSERT_EQ(gcc.size(), 3u) << testing::joined(lines);
    // /D NAME= defines a macro with an empty value; the "=" has to stay, because GCC would define
    // a bare NAME as 1.
    EXPECT_THAT(gcc[0].args, Contains("NAME="));
    // /GX- turns exceptions off, so the option that turns them on must not appear.
    EXPECT_THAT(gcc[0].args, ::testing::Not(Contains("-fexceptions")));
    // The dependency's library is handed to the linker by its full path, out of Num's own Debug
    // folder.
    EXPECT_THAT(gcc[2].args, Contains(dir.path("W/Num/Debug/Num.lib").str()));
    EXPECT_THAT(gcc[2].args, Contains("-static-libgcc"));
    EXPECT_TRUE(tools.calls("stand-g++").empty());

    // Build on the project's own file: its default configuration, not the folder that holds it.
    actions->getLog()->clear();
    const Ref<workspace::DataFile> dsp = root->getOrCreateDataFileByPath("Num/Num.dsp");
    actions->performAction("build", dsp.get(), false, nullptr);
    waitForBuild();
    EXPECT_THAT(logLines(), Contains("  Num.lib - 0 error(s), 0 warning(s)")) << testing::joined(logLines());
}

// A folder of Java sources builds in one javac run of them all, its packages' folders included.
TEST_F(BuildCommandsTest, AFolderOfJavaSourcesBuildsInOneJavacRun)
{
    dir.write("java/A.java", "class A {}\n");
    dir.write("java/p/B.java", "package p;\nclass B {}\n");
    dir.write("java/notes.txt", "not a source\n");
    tools.add("javac");
    // These settings are shared by the whole process and SetUp does not reset them, so the three
    // values changed here are saved first.
    const Ref<SettingsJavaCompile> settings = getJavaCompileSettings();
    const String savedRoot = settings->m_strRootDir, savedCompiler = settings->m_strCompiler,
                 savedClassPath = settings->m_strClassPath;
    settings->m_strRootDir = tools.dir().path();
    settings->m_strCompiler = "javac";
    settings->m_strClassPath = String();
    auto folder = make<workspace::FileSet>(dir.path("java"));
    ActionContext onFolder = context(folder.get());
    EXPECT_EQ(actions->getActionState(onFolder, "build"), 1);
    // The folder can be built but not run, unlike the folder of C files in the next test.
    EXPECT_EQ(actions->getActionState(onFolder, "run"), 0);

    actions->performAction("build", folder.get(), false, nullptr);
    waitForBuild();
    settings->m_strRootDir = savedRoot;
    settings->m_strCompiler = savedCompiler;
    settings->m_strClassPath = savedClassPath;
    ASSERT_EQ(tools.calls("javac").size(), 1u) << testing::joined(logLines());
    const std::vector<std::string> args = tools.calls("javac")[0].args;
    // The sources are the last arguments, the folder's own file before the one of package p. The
    // options before them are not checked.
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()),
              (std::vector<std::string>{dir.path("java/A.java").str(), dir.path("java/p/B.java").str()}));
    // A.java and p/B.java make two; notes.txt is not counted.
    EXPECT_THAT(logLines(), Contains("  javac: 2 source(s)")) << testing::joined(logLines());
}

// A folder without a project file builds as a program named after the folder: src gives src.exe.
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
    // No source in the folder, so neither Build nor Run is enabled for it.
    EXPECT_EQ(actions->getActionState(onDocs, "build"), 0);
    EXPECT_EQ(actions->getActionState(onDocs, "run"), 0);

    actions->performAction("build", sources.get(), false, nullptr);
    // Asked right after the start, with no events handled in between, so the build counts as
    // running as soon as the action returns.
    EXPECT_EQ(actions->getActionState(onSources, "build"), 0) << "one build at a time";
    waitForBuild();
    const Lines lines = logLines();
    // rfind with position 0 matches at the start of the line or not at all, so this tests for a
    // prefix.
    EXPECT_EQ(lines[0].rfind("build " + dir.path("src").str(), 0), 0u) << testing::joined(lines);
    EXPECT_EQ(lines.back(), "  src.exe - 0 error(s), 0 warning(s)") << testing::joined(lines);
    // One compile of every file of the folder, then the link, through the C driver for C.
    ASSERT_EQ(tools.calls("stand-gcc").size(), 2u);
    // Both files are in the arguments of the first call, which makes the second call the link.
    EXPECT_THAT(tools.calls("stand-gcc")[0].args, Contains(dir.path("src/one.c").str()));
    EXPECT_THAT(tools.calls("stand-gcc")[0].args, Contains(dir.path("src/main.c").str()));
    EXPECT_THAT(tools.calls("stand-gcc")[1].args, Contains("-o")) << testing::joined(lines);
    EXPECT_TRUE(tools.calls("stand-g++").empty()) << testing::joined(lines);
}

} // namespace
} // namespace olv::build
