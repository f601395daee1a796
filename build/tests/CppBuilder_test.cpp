// The build engine with stand-in tools that say what they were given and print recorded lines:
// the command lines of both kinds of preset, folders, precompiled headers, excluded files,
// failing and stopped steps, counts and summaries, folder builds, and dependencies with a cycle.
#include "build/tests/BuildTestSupport.h"
#include "build/tests/ToolTestSupport.h"

#include "platform/runtime/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A project written by the test in a folder of its own, built with stand-in tools.
class StandInBuild {
public:
    explicit StandInBuild(int kind)
    {
        testing::registerClasses();
        m_preset = make<CppCompilerObject>();
        m_preset->m_strName = "Stand-ins";
        m_preset->m_nCompilerType = kind;
        m_preset->m_strPath = m_tools.dir().path();
        m_preset->m_bWindowsTarget = true;
        m_preset->m_strMachine = kMachineX86;
        if (kind == kToolchainMicrosoft) {
            m_preset->m_strCppTool = "cl.exe";
            m_preset->m_strLinkTool = "link.exe";
            m_preset->m_strLibTool = "link.exe -lib";
            m_preset->m_strRcTool = "rc.exe";
        } else {
            m_preset->m_strCppTool = "stand-gcc";
            m_preset->m_strLinkTool = "stand-g++";
            m_preset->m_strLibTool = "stand-ar";
            m_preset->m_strRcTool = "stand-windres";
        }
        for (const String* tool : {&m_preset->m_strCppTool, &m_preset->m_strLinkTool, &m_preset->m_strRcTool})
            m_tools.add(tool->str());
        m_tools.add(splitCommandLine(m_preset->m_strLibTool)[0].str());
    }

    // Reads the project text (written with "\n") as <name>.dsp in the project folder; every
    // source it names is made there.
    BuildProject* project(const std::string& text, const char* name = "App")
    {
        const String path = m_dir.write(String(name) + "/" + name + ".dsp", testing::crlf(text));
        m_project = testing::readProject(testing::crlf(text), name);
        m_project->setFileName(path);
        return m_project.get();
    }
    String folder(const char* project = "App") const { return m_dir.path(project); }
    void source(const std::string& name, const char* project = "App")
    {
        m_dir.write(String(project) + "/" + name, "int x;\n");
    }
    testing::StandIns& tools() { return m_tools; }
    const ::olv::testing::TempDir& dir() const { return m_dir; }
    const Ref<CppCompilerObject>& preset() const { return m_preset; }

    testing::BuildRun build(const char* config, bool dependencies = false, int jobs = 4)
    {
        const auto log = make<app::ProjectLog>();
        app::LogWriter writer(log.get());
        CppBuilder engine(m_preset);
        engine.setContext(m_project.get(), &writer);
        engine.setBuildDependencies(dependencies);
        engine.setParallelJobs(jobs);
        testing::BuildRun run;
        buildStopRequested() = false;
        run.ok = engine.build(m_project->findTarget(config), nullptr);
        run.errors = engine.getErrors();
        run.warnings = engine.getWarnings();
        run.lines = testing::logLines(*log);
        return run;
    }
    std::vector<std::string> args(const std::string& tool, std::size_t call = 0) const
    {
        const std::vector<testing::StandInCall> calls = m_tools.calls(tool);
        return call < calls.size() ? calls[call].args : std::vector<std::string>{};
    }

private:
    ::olv::testing::TempDir m_dir;
    testing::StandIns m_tools;
    Ref<CppCompilerObject> m_preset;
    Ref<BuildProject> m_project;
};

// A project of two configurations; `cpp` and `link` are the lines of the "Win32 Debug" one.
std::string projectText(const std::string& debugLines, const std::string& files,
                        const std::string& releaseLines = "")
{
    return "CFG=App - Win32 Debug\n"
           "!IF  \"$(CFG)\" == \"App - Win32 Debug\"\n" +
           debugLines + "!ELSEIF  \"$(CFG)\" == \"App - Win32 Release\"\n" + releaseLines +
           "!ENDIF\n# Begin Target\n# Begin Group \"Source Files\"\n" + files + "# End Group\n# End Target\n";
}

std::string file(const std::string& path, const std::string& blocks = "")
{
    return "# Begin Source File\nSOURCE=" + path + "\n" + blocks + "# End Source File\n";
}

TEST(CppBuilder, MicrosoftCommandLines)
{
    StandInBuild b(kToolchainMicrosoft);
    b.source("a.cpp");
    b.source("b.c");
    b.source("res.rc");
    b.project(projectText("# PROP Intermediate_Dir \"Debug\"\n# PROP Output_Dir \"Debug\"\n"
                          "# ADD CPP /nologo /W3 /D \"_DEBUG\" /c\n# ADD RSC /l 0x409\n"
                          "# ADD LINK32 kernel32.lib /nologo /subsystem:windows\n",
                          file(".\\a.cpp") + file(".\\B.C") + file(".\\res.rc")));
    // One compile at a time: the stand-in's record keeps the order of the files.
    const testing::BuildRun run = b.build("Win32 Debug", false, 1);
    ASSERT_TRUE(run.ok) << testing::joined(run.lines);
    const std::string dir = b.folder().str();
    EXPECT_EQ(run.lines.front(), "--------------------Configuration: App - Win32 Debug--------------------");
    EXPECT_EQ(run.lines.back(), "App.exe - 0 error(s), 0 warning(s)");
    EXPECT_THAT(run.lines, Contains("Linking..."));
    EXPECT_THAT(b.args("rc.exe"),
                ElementsAre("rc.exe", "-l0x409", "-Fo" + dir + "/Debug/res.res", dir + "/res.rc"));
    EXPECT_THAT(b.args("cl.exe", 0),
                ElementsAre("cl.exe", "-nologo", "-W3", "-D_DEBUG", "-c", "-FpDebug/App.pch",
                            "-FdDebug/vc60.pdb", "-Fo" + dir + "/Debug/a.obj", dir + "/a.cpp"));
    // Written "B.C", found as "b.c".
    EXPECT_EQ(b.args("cl.exe", 1).back(), dir + "/b.c");
    EXPECT_THAT(b.args("link.exe"), ElementsAre("link.exe", "kernel32.lib", "-nologo", "-subsystem:windows",
                                                "-pdb:" + dir + "/Debug/App.pdb", dir + "/Debug/a.obj",
                                                dir + "/Debug/B.obj", dir + "/Debug/res.res"));
}

TEST(CppBuilder, GnuPresetTranslatesAndNamesItsOwnSwitches)
{
    StandInBuild b(kToolchainGnu);
    b.source("a.cpp");
    b.project(
        projectText("# PROP Intermediate_Dir \"Debug\"\n# ADD CPP /nologo /W3 /Yu\"stdafx.h\" /D X /O2\n"
                    "# ADD LINK32 user32.lib /nologo /subsystem:console\n",
                    file(".\\a.cpp")));
    const testing::BuildRun run = b.build("Win32 Debug");
    ASSERT_TRUE(run.ok) << testing::joined(run.lines);
    const std::string dir = b.folder().str();
    // A Microsoft-style target built by a GNU preset gets "-o", never "-Fo"; each file compiles alone.
    EXPECT_THAT(b.args("stand-gcc"),
                ElementsAre("stand-gcc", "-Wall", "-D", "X", "-O2", "-c", "-fdiagnostics-color=never", "-o",
                            dir + "/Debug/a.o", dir + "/a.cpp"));
    // The link names its output where Run looks for it; a Windows program gets the MinGW run-time
    // libraries linked in.
    EXPECT_THAT(b.args("stand-g++"),
                ElementsAre("stand-g++", "-static-libgcc", "-static-libstdc++", dir + "/Debug/a.o",
                            "-luser32", "-mconsole", "-o", dir + "/Debug/App.exe"));
    EXPECT_EQ(run.warnings, 1);
    EXPECT_THAT(run.lines, Contains(HasSubstr("Switch /Yu dropped")));
    EXPECT_THAT(run.lines, Contains("a.cpp"));
}

TEST(CppBuilder, FoldersOfATargetWithoutSettings)
{
    StandInBuild b(kToolchainMicrosoft);
    b.source("a.cpp");
    b.project(projectText("# ADD CPP /c\n# ADD LINK32 /nologo\n", file("a.cpp")));
    const testing::BuildRun run = b.build("Win32 Debug");
    ASSERT_TRUE(run.ok) << testing::joined(run.lines);
    const std::string intermediate = b.folder().str() + "/Debug/App";
    EXPECT_TRUE(std::filesystem::is_directory(intermediate));
    // Without "Intermediate_Dir" the precompiled header and the debug database go there, not to the root.
    const std::vector<std::string> cl = b.args("cl.exe");
    EXPECT_THAT(cl, Contains("-Fp" + intermediate + "/App.pch"));
    EXPECT_THAT(cl, Contains("-Fd" + intermediate + "/vc60.pdb"));
    EXPECT_THAT(cl, Contains("-Fo" + intermediate + "/a.obj"));
    EXPECT_THAT(b.args("link.exe"), Contains("-pdb:" + intermediate + "/App.pdb"));
}

TEST(CppBuilder, PrecompiledHeaderFirstAndExcludedFiles)
{
    StandInBuild b(kToolchainMicrosoft);
    for (const char* name : {"a.cpp", "StdAfx.cpp", "skip.cpp", "notes.txt"})
        b.source(name);
    b.project(projectText(
        "# PROP Intermediate_Dir \"Obj\"\n# ADD CPP /Yu\"stdafx.h\" /c\n# ADD LINK32 /nologo\n",
        file(".\\a.cpp") +
            file(".\\StdAfx.cpp", "!IF  \"$(CFG)\" == \"App - Win32 Debug\"\n# ADD CPP /Yc\n!ENDIF\n") +
            file(".\\skip.cpp",
                 "!IF  \"$(CFG)\" == \"App - Win32 Debug\"\n# PROP Exclude_From_Build 1\n!ENDIF\n") +
            file(".\\notes.txt")));
    const testing::BuildRun run = b.build("Win32 Debug");
    ASSERT_TRUE(run.ok) << testing::joined(run.lines);
    const std::string dir = b.folder().str();
    EXPECT_EQ(b.tools().calls("cl.exe").size(), 2u);
    const std::vector<std::string> first = b.args("cl.exe", 0);
    EXPECT_EQ(first.back(), dir + "/StdAfx.cpp");
    EXPECT_THAT(first, Contains("-Ycstdafx.h")); // the "Yu" file's name
    EXPECT_EQ(b.args("cl.exe", 1).back(), dir + "/a.cpp");
    const std::vector<std::string> link = b.args("link.exe");
    EXPECT_THAT(link, Contains(dir + "/Obj/StdAfx.obj"));
    EXPECT_THAT(link, Not(Contains(dir + "/Obj/skip.obj")));

    // A creator that fails stops the build before any other file.
    b.tools().add("cl.exe", "StdAfx.cpp(1) : fatal error C1083: Cannot open include file: 'stdafx.h'\n");
    const testing::BuildRun failed = b.build("Win32 Debug");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(b.tools().calls("cl.exe").size(), 3u);
    EXPECT_THAT(failed.lines, Not(Contains("Linking...")));
    EXPECT_EQ(failed.lines.back(), "App.exe - 1 error(s), 0 warning(s)");
}

TEST(CppBuilder, CountsWarningsAndErrorsOfEveryStep)
{
    StandInBuild b(kToolchainMicrosoft);
    b.source("a.cpp");
    b.source("b.cpp");
    b.tools().add("cl.exe", "{last}\n{last}(3) : warning C4101: 'i' : unreferenced local variable\n");
    b.tools().add("link.exe", "LINK : fatal error LNK1104: cannot open file \"x.lib\"\n");
    b.project(projectText("# PROP Intermediate_Dir \"Debug\"\n# ADD CPP /c\n# ADD LINK32 x.lib\n",
                          file("a.cpp") + file("b.cpp")));
    const testing::BuildRun run = b.build("Win32 Debug");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.lines.back(), "App.exe - 1 error(s), 2 warning(s)");
    EXPECT_THAT(run.lines, Contains("Link Error LNK1104 in () : cannot open file \"x.lib\""));

    // A compile error skips the other files and the link.
    b.tools().add("cl.exe", "{last}(1) : error C2065: 'y' : undeclared identifier\n");
    const testing::BuildRun failed = b.build("Win32 Debug", false, 1);
    EXPECT_EQ(failed.lines.back(), "App.exe - 1 error(s), 0 warning(s)");
    EXPECT_EQ(b.tools().calls("cl.exe").size(), 3u);
    EXPECT_EQ(b.tools().calls("link.exe").size(), 1u);
}

TEST(CppBuilder, ExitStatusAndToolsThatCannotStart)
{
    StandInBuild b(kToolchainGnu);
    b.source("a.c");
    b.tools().add("stand-gcc", "", "", 3);
    b.project(projectText("# ADD CPP /c\n# ADD LINK32 /nologo\n", file("a.c")));
    const testing::BuildRun silent = b.build("Win32 Debug");
    EXPECT_FALSE(silent.ok);
    EXPECT_THAT(silent.lines, Contains("Error : stand-gcc failed with exit status 3"));
    EXPECT_EQ(silent.lines.back(), "App.exe - 1 error(s), 0 warning(s)");

    b.preset()->m_strCppTool = "no-such-compiler-anywhere";
    const testing::BuildRun missing = b.build("Win32 Debug");
    EXPECT_THAT(missing.lines, Contains(HasSubstr("no-such-compiler-anywhere cannot be started")));

    StandInBuild ms(kToolchainMicrosoft);
    ms.source("a.c");
    ms.preset()->m_strPath = "c:/Program Files/VC98/bin";
    ms.project(projectText("# ADD CPP /c\n", file("a.c")));
    const testing::BuildRun windows = ms.build("Win32 Debug");
    EXPECT_THAT(windows.lines,
                Contains("Error : cl.exe cannot run on this system; choose a MinGW or GNU preset"));
}

TEST(CppBuilder, ItemsOfParallelCompilesStayInFileOrder)
{
    StandInBuild b(kToolchainGnu);
    std::string files;
    for (char c = 'a'; c <= 'h'; ++c) {
        b.source(std::string(1, c) + ".c");
        files += file(std::string(1, c) + ".c");
    }
    b.tools().add("stand-gcc", "{last}:1: warning: one\n{last}:2: warning: two\n");
    b.project(projectText("# ADD CPP /c\n", files));
    const testing::BuildRun run = b.build("Win32 Debug", false, 4);
    ASSERT_TRUE(run.ok) << testing::joined(run.lines);
    std::vector<std::string> order;
    for (const std::string& line : run.lines)
        if (line.find("warning") == std::string::npos && line.find(".c") != std::string::npos &&
            line.size() <= 4)
            order.push_back(line);
    EXPECT_THAT(order, ElementsAre("a.c", "b.c", "c.c", "d.c", "e.c", "f.c", "g.c", "h.c"));
    for (std::size_t i = 1; i + 2 < run.lines.size(); ++i)
        if (run.lines[i] == "d.c") {
            EXPECT_THAT(run.lines[i + 1], HasSubstr("/d.c(1) : one"));
            EXPECT_THAT(run.lines[i + 2], HasSubstr("/d.c(2) : two"));
        }
    // Two of each compile, and two of the link, which a program of C runs through the C driver.
    EXPECT_EQ(run.warnings, 18);
}

TEST(CppBuilder, StopEndsTheRunningToolAndTheBuild)
{
    StandInBuild b(kToolchainGnu);
    b.source("a.c");
    b.source("b.c");
    // The compile would print this only after its long sleep: a build that waited for it
    // rather than ending it shows the line.
    b.tools().dir().write("stand-gcc.sleep", "60000");
    b.tools().dir().write("stand-gcc.out", "finished {last}\n");
    b.project(projectText("# ADD CPP /c\n", file("a.c") + file("b.c")));
    // The stop comes once the first compile has started, however long the machine takes to get
    // there; it is not asked for when the build ended before that.
    std::atomic<bool> built = false;
    std::thread stopper([&b, &built] {
        while (!built && b.tools().calls("stand-gcc").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!built)
            buildStopRequested() = true;
    });
    const testing::BuildRun run = b.build("Win32 Debug", false, 1);
    built = true;
    stopper.join();
    buildStopRequested() = false;
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.lines.back(), "Build Stopped");
    EXPECT_EQ(b.tools().calls("stand-gcc").size(), 1u); // the second file never started
    EXPECT_THAT(run.lines, Not(Contains(HasSubstr("finished")))) << "the running compile was not ended";
}

TEST(CppBuilder, FolderBuildOfADll)
{
    StandInBuild b(kToolchainMicrosoft);
    b.source("one.c", "Lib");
    b.source("two.cpp", "Lib");
    b.dir().write("Lib/exports.def", "EXPORTS\n");
    b.dir().write("Lib/readme.txt", "x\n");
    BuildProject* project = b.project(projectText("# ADD CPP /I \"inc\"\n# ADD LINK32 /dll\n", ""), "Folder");
    // A folder builds with the current configuration's target.
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    const int current = settings->m_nCurrentTarget;
    settings->m_nCurrentTarget = 0;
    const auto root = make<workspace::RootFileSet>(b.folder("Lib"), make<workspace::DirFileSetType>());
    const testing::BuildRun run = testing::buildWith(b.preset(), project, nullptr, false, root.get());
    settings->m_nCurrentTarget = current;
    ASSERT_TRUE(run.ok) << testing::joined(run.lines);
    const std::string lib = b.folder("Lib").str();
    // One compile of every file, in the intermediate folder, include folders taken against the folder.
    EXPECT_THAT(b.args("cl.exe"),
                ElementsAre("cl.exe", "-I" + lib + "/inc", "-c", lib + "/one.c", lib + "/two.cpp"));
    const std::vector<std::string> link = b.args("link.exe");
    EXPECT_THAT(link, Contains("-out:" + lib + "/Debug/Lib.dll"));
    EXPECT_THAT(link, Contains("-implib:" + lib + "/Debug/Lib.lib"));
    EXPECT_THAT(link, Contains("-def:" + lib + "/exports.def"));
    EXPECT_EQ(run.lines.back(), "Lib.dll - 0 error(s), 0 warning(s)");
}

TEST(CppBuilder, DependenciesBuildOnceAndCyclesAreSaid)
{
    StandInBuild b(kToolchainMicrosoft);
    for (const char* project : {"A", "B", "C"}) {
        b.source("x.c", project);
        b.dir().write(String(project) + "/" + project + ".dsp",
                      testing::crlf("!IF  \"$(CFG)\" == \"" + std::string(project) +
                                    " - Win32 Debug\"\n# ADD CPP /c\n# ADD LIB32 /out:\".\\" + project +
                                    ".lib\"\n!ENDIF\n# Begin Group \"g\"\n" + file("x.c") + "# End Group\n"));
    }
    const String workspacePath = b.dir().write(
        "w.dsw",
        testing::crlf("Project: \"A\"=A\\A.dsp - x\nPackage=<4>\n{{{\n    Begin Project Dependency\n"
                      "    Project_Dep_Name B\n    End Project Dependency\n    Begin Project Dependency\n"
                      "    Project_Dep_Name C\n    End Project Dependency\n}}}\n###\n"
                      "Project: \"B\"=B\\B.dsp - x\nPackage=<4>\n{{{\n    Begin Project Dependency\n"
                      "    Project_Dep_Name A\n    End Project Dependency\n    Begin Project Dependency\n"
                      "    Project_Dep_Name C\n    End Project Dependency\n}}}\n###\n"
                      "Project: \"C\"=C\\C.dsp - x\n###\n"));
    const Ref<BuildWorkspace> workspace = testing::readWorkspace(workspacePath);
    BuildProject* a = workspace->findProject("A");
    const testing::BuildRun run = testing::buildWith(b.preset(), a, a->getTargetAt(0), true);
    std::vector<std::string> headers;
    for (const std::string& line : run.lines)
        if (line.rfind("--------------------", 0) == 0)
            headers.push_back(line);
    EXPECT_THAT(headers,
                ElementsAre("--------------------Configuration: C - Win32 Debug--------------------",
                            "--------------------Configuration: B - Win32 Debug--------------------",
                            "--------------------Configuration: A - Win32 Debug--------------------"))
        << testing::joined(run.lines);
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "Dependency cycle: A -> B -> A"), 1);
    // A's librarian gets its own objects; dependencies' libraries go to links only.
    EXPECT_EQ(b.tools().calls("link.exe").size(), 3u);

    // The workspace's Build: each project once, in the current configuration.
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    const int current = settings->m_nCurrentTarget;
    {
        const std::lock_guard guard(settings->lock());
        for (int i = 0; i < settings->getTargetCount(); ++i)
            if (settings->getTargetAt(i)->m_strName == "Win32 Debug")
                settings->m_nCurrentTarget = i;
    }
    const auto log = make<app::ProjectLog>();
    app::LogWriter writer(log.get());
    CppBuilder engine(b.preset());
    engine.setContext(nullptr, &writer);
    EXPECT_TRUE(engine.buildWorkspace(workspace.get()));
    const std::vector<std::string> lines = testing::logLines(*log);
    for (const char* project : {"A", "B", "C"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "--------------------Configuration: " + std::string(project) +
                                 " - Win32 Debug--------------------"),
                  1)
            << testing::joined(lines);
    EXPECT_EQ(b.tools().calls("link.exe").size(), 6u);
    settings->m_nCurrentTarget = current;
}

} // namespace
} // namespace olv::build
