// Builds, runs and debugging in a session: the sample workspace of C projects as a tree, built, and
// its target's options; Java compiled, run and debugged with jdb and in the debug window; a
// workspace of Visual C++ 6 projects built from its file and its program run.
#include "app/tests/OlvaniSession.h"

#include "build/debugger/DebuggerModel.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The sample workspace of C and C++ projects: its tree on the "Objects" tab, a project opened
// to its configurations and one configuration to its setting lines.
TEST_F(OlvaniSession, ShowsAWorkspaceOfCProjectsAsATree)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > Samples.dsw; tab Objects; key Right; key Down; key Right; key Down; "
                                    "key Down; key Down; key Right; key Down; pause; 57665",
                                {"session-dsw-tree.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("App")) << session.transcript();
    EXPECT_THAT(items, Contains("Greet")) << session.transcript();
    EXPECT_THAT(items, Contains("Greet - Win32 Debug")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "BASE Use_MFC = 0") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("parse Samples.dsw")))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-dsw-tree.png"));
}

// A configuration of the sample workspace built with the Build command (1002) and the current
// MinGW preset, its Microsoft switches translated: its dependencies first, then the program,
// with a summary line for each; the build's log item opened with F4.
TEST_F(OlvaniSession, BuildsACProjectOfTheWorkspace)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > Samples.dsw; tab Objects; key Right; key Right; key Down; key Down; "
                "key Down; 1002; wait App.exe - 120; 58128; 58128; 58128; 58128; pause; 57665",
            {"session-build.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "App - Win32 Debug") << session.transcript();
    const std::vector<std::string> logs = session.chunks[0].values("log");
    EXPECT_THAT(logs, Contains("Greet.dll - 0 error(s), 0 warning(s)")) << session.transcript();
    EXPECT_THAT(logs, Contains("App.exe - 0 error(s), 2 warning(s)")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(m_data.path("Samples/App/Debug/App.exe").str()));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-build.png"));
}

// A configuration's "Properties..." in the sample workspace's tree: the target's options sheet,
// turned to "Customize", "Warnings as errors" ticked, and confirmed; then the toolchains' page of
// the settings.
TEST_F(OlvaniSession, EditsTheOptionsOfACTarget)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > Samples.dsw; tab Objects; key Right; key Right; key Down; key Down; key Down; "
                "form page Customize, 4=1, pause; popup Properties...; form page C/C++ Toolchains, pause; "
                "2202; 57665",
            {"session-target-options.png", "session-toolchain-settings.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "App - Win32 Debug") << session.transcript();
    EXPECT_THAT(session.chunks[1].lines, Contains("olvani: form C++ Target Compiler Options -> ok"))
        << session.transcript();
    EXPECT_THAT(session.chunks[2].lines, Contains("olvani: form Settings -> ok")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-target-options.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-toolchain-settings.png"));
}

// A configuration's options changed ("Warnings as errors"), then the project's "Save": the
// project file stays a project file, its lines as they were but the tool lines of the
// configuration, the compiler's now with the switch.
TEST_F(OlvaniSession, SavesACProjectAsItsProjectFile)
{
    std::filesystem::copy(OLV_BUILD_SAMPLES, m_data.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const std::string data = m_data.path("Samples").str();
    const std::string root = "select $/ > Samples";
    const std::vector<std::uint8_t> before = readFileBytes(m_data.path("Samples/App/App.dsp"));
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > Samples.dsw; tab Objects; key Right; key Right; key Down; key Down; key Down; "
                "form page Customize, 4=1; popup Properties...; key Left; key Left; popup Save; pause; 57665",
            {"session-project-saved.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::uint8_t> after = readFileBytes(m_data.path("Samples/App/App.dsp"));
    const auto lines = [](const std::vector<std::uint8_t>& bytes) {
        std::vector<std::string> out;
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty())
                out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> was = lines(before), is = lines(after);
    ASSERT_EQ(is.size(), was.size()) << std::string(after.begin(), after.end());
    std::vector<std::string> changed;
    std::string differences;
    for (std::size_t i = 0; i < is.size(); ++i)
        if (is[i] != was[i]) {
            changed.push_back(is[i]);
            differences += "- " + was[i] + "\n+ " + is[i] + "\n";
        }
    // The options sheet writes the configuration's tool lines anew; every other line stays.
    ASSERT_FALSE(changed.empty());
    for (const std::string& line : changed)
        EXPECT_THAT(line, StartsWith("# ADD ")) << differences;
    EXPECT_THAT(changed[0], StartsWith("# ADD CPP ")) << differences;
    EXPECT_THAT(changed[0], HasSubstr(" /WX ")) << differences;
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-project-saved.png"));
}

// Java from the workspace: Build (1002) of a source with an error puts javac's diagnostics in
// the log, F4 (58128) steps past the file's tokenize and parse items and the build's own to the
// error item and opens the file at its line; Build and Run
// (1005) of a good source put its output in the log.
TEST_F(OlvaniSession, CompilesAndRunsJavaWithErrorsThatOpenTheirLine)
{
    m_data.write("Bad.java",
                 "public class Bad {\n    int f() {\n        int y = 1;\n\n        return zz;\n    }\n}\n");
    m_data.write("Good.java", "public class Good {\n    public static void main(String[] args) {\n"
                              "        System.out.println(\"hello from Good\");\n    }\n}\n");
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root + " > Bad.java; 1002; " +
            "wait cannot find symbol; 58128; 58128; 58128; 58128; tab View; pause; " + root +
            " > Good.java; 1002; 1005; " + "wait hello from Good; pause; 57665",
        {"session-javac-error.png", "session-java-run.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    const std::string bad = data + "/Bad.java";
    EXPECT_THAT(session.chunks[0].values("log"), Contains(StartsWith("build Bad.java (")));
    EXPECT_THAT(session.chunks[0].values("log"),
                Contains("Error in " + bad + " line 5 : error: cannot find symbol"));
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + bad);
    EXPECT_THAT(session.chunks[0].last("text"), StartsWith("row 5 of ")) << session.transcript();
    EXPECT_THAT(session.chunks[1].values("log"), Contains("hello from Good")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(data + "/Good.class"));
}

// Go (1050, F5) on a Java file of the workspace debugs it with jdb: the session, from jdb's
// start to the program's end, in the log.
TEST_F(OlvaniSession, DebugsAJavaProgramWithJdb)
{
    m_data.write("Hello.java",
                 "public class Hello {\n    static int square(int x) {\n        int r = x * x;\n"
                 "        return r;\n    }\n    public static void main(String[] args) {\n"
                 "        int a = 7;\n        String s = \"hi\";\n        int b = square(a);\n"
                 "        System.out.println(\"result \" + b + \" \" + s);\n    }\n}\n");
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > Hello.java; 1002; 1050; wait The application exited; " +
                                    // F4 steps into the session's item, which opens it.
                                    "58128; 58128; 58128; 58128; 58128; pause; 57665",
                                {"session-jdb-log.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> log = session.chunks[0].values("log");
    EXPECT_THAT(log, Contains(StartsWith("debug Hello.java (")));
    EXPECT_THAT(log, Contains("init"));
    EXPECT_THAT(log, Contains("Initializing jdb ..."));
    EXPECT_THAT(log, Contains(HasSubstr("result 49 hi"))); // the program's own output
    EXPECT_THAT(log, Contains("The application exited"));
}

// The debug window on a real jdb session: a breakpoint set with F9 (1052) at line 4 of Hello,
// Go (1050) stops there with the yellow line, the stack, the locals and the watch row a
// previous session kept ("x * 2" = 14); the caller's frame selected gets the green line; Step
// (1053) and Go run the program to its end, and the window goes with the session.
TEST_F(OlvaniSession, DebugsInTheDebugWindow)
{
    const String hello = m_data.write(
        "Hello.java", "public class Hello {\n    static int square(int x) {\n        int r = x * x;\n"
                      "        return r;\n    }\n    public static void main(String[] args) {\n"
                      "        int a = 7;\n        String s = \"hi\";\n        int b = square(a);\n"
                      "        System.out.println(\"result \" + b + \" \" + s);\n    }\n}\n");
    {
        // The watch row a previous session kept for the file.
        registerRuntimeClasses();
        build::registerDebuggerModelClasses();
        ModuleRegistry previous;
        previous.setSettingsFolder(m_config.path());
        auto model = make<build::ObjectDebugger>();
        auto watch = make<VectorString>();
        watch->add("x * 2");
        model->setValue(hello, watch);
        previous.addRecord(model);
        previous.saveRecords();
    }
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > Hello.java; 1002; tab View; line 4; 1052; 1050; wait Breakpoint hit:; wait x * 2 = 14; "
                "pause; "
                "frame 2; wait a = 7; pause; 1053; wait Step completed:; 1050; wait The application exited; "
                "pause; 57665",
            {"session-debug-stopped.png", "session-debug-frame.png", "session-debug-ended.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    const std::vector<std::string> stopped = session.chunks[0].values("log");
    EXPECT_THAT(stopped, Contains("set breakpoint"));
    EXPECT_THAT(stopped, Contains("Breakpoint hit:"));
    EXPECT_THAT(stopped, Contains("r = 49")) << "the locals of the stop";
    EXPECT_THAT(stopped, Contains(" x * 2 = 14")) << "the watch row's value";
    EXPECT_THAT(session.chunks[0].last("text"), StartsWith("row 4 of ")) << "the stop's line is shown";
    EXPECT_THAT(session.chunks[1].values("log"), Contains("a = 7")) << "the caller's locals";
    EXPECT_THAT(session.chunks[1].values("log"), Contains("move stack frame")) << "jdb follows the frame";
    EXPECT_THAT(session.chunks[2].values("log"), Contains("The application exited"));
    ModuleRegistry next;
    next.setSettingsFolder(m_config.path());
    const Ref<build::ObjectDebugger> kept = next.findRecord<build::ObjectDebugger>();
    ASSERT_TRUE(kept);
    const auto* rows = dynamic_cast<VectorString*>(kept->getValue(hello).get());
    ASSERT_TRUE(rows) << "the watch row comes back on the next start";
    EXPECT_EQ(rows->get(0), "x * 2");
    ASSERT_TRUE(kept->getFileBreakpoints(hello));
    EXPECT_EQ(kept->getFileBreakpoints(hello)->getBreakpoints().size(), 1u);
}

// A workspace of two Visual C++ 6 projects made here (a console program that depends on a
// library; "/D TALLY_API=", "/GX-" and Windows libraries on its lines, only Microsoft
// configurations) built with the system's gcc from the workspace file's node (1002), then the
// program run from its project file's node (1005): its output lines in the log.
TEST_F(OlvaniSession, BuildsAWorkspaceFromItsFileAndRunsTheProgram)
{
    const auto project = [](const std::string& name, const std::string& cpp, const std::string& tool,
                            const std::string& line) {
        return "# Microsoft Developer Studio Project File - Name=\"" + name +
               "\" - Package Owner=<4>\r\nCFG=" + name + " - Win32 Debug\r\n!IF  \"$(CFG)\" == \"" + name +
               " - Win32 Debug\"\r\n# PROP Output_Dir \"Debug\"\r\n# PROP Intermediate_Dir \"Debug\"\r\n" +
               "# ADD CPP " + cpp + "\r\n" + tool + "\r\n" + line + "\r\n!ENDIF\r\n# Begin Target\r\n" +
               "# Name \"" + name + " - Win32 Debug\"\r\n# Begin Group \"Source Files\"\r\n" +
               "# Begin Source File\r\nSOURCE=.\\" + name + ".c\r\n# End Source File\r\n# End Group\r\n" +
               "# End Target\r\n# End Project\r\n";
    };
    m_data.write("Calc/Num/Num.c", "int num_add(int a, int b) { return a + b; }\n");
    m_data.write("Calc/Num/Num.dsp", project("Num", "/nologo /W3 /GX- /Od /D \"WIN32\" /FD /c",
                                             "LIB32=link.exe -lib", "# ADD LIB32 /nologo"));
    m_data.write(
        "Calc/Tally/Tally.c",
        "#include <stdio.h>\nint num_add(int, int);\nTALLY_API int tally(void) { return num_add(1, 2); }\n"
        "int main(void)\n{\n    printf(\"tally: 1 + 2 = %d\\n\", tally());\n    fflush(stdout);\n"
        "    fprintf(stderr, \"tally: on the error stream\\n\");\n    return 0;\n}\n");
    m_data.write("Calc/Tally/Tally.dsp",
                 project("Tally", "/nologo /W3 /GX- /Od /D \"WIN32\" /D TALLY_API= /FD /c", "LINK32=link.exe",
                         "# ADD LINK32 kernel32.lib /nologo /subsystem:console /out:\"Debug/Tally.exe\""));
    m_data.write("Calc/Calc.dsw",
                 "Microsoft Developer Studio Workspace File, Format Version 6.00\r\n"
                 "###############################################################################\r\n"
                 "Project: \"Tally\"=.\\Tally\\Tally.dsp - Package Owner=<4>\r\nPackage=<4>\r\n{{{\r\n"
                 "    Begin Project Dependency\r\n    Project_Dep_Name Num\r\n    End Project Dependency\r\n"
                 "}}}\r\n"
                 "###############################################################################\r\n"
                 "Project: \"Num\"=.\\Num\\Num.dsp - Package Owner=<4>\r\nPackage=<4>\r\n{{{\r\n}}}\r\n"
                 "###############################################################################\r\n");
    const std::string data = m_data.path("Calc").str();
    const std::string root = "select $/ > Calc";
    const Session session = run(
        "form page C/C++ Toolchains, 3=GNU gcc (this system); 2202; select $/; folder " + data +
            "; 1410; 2201; " + root + "; 1412; " + root + " > Calc.dsw; 1002; " + "wait Tally.exe - 120; " +
            root + " > Tally > Tally.dsp; 1005; " + "wait tally: on the error stream; pause; 57665",
        {"session-build-workspace-file.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> logs = session.chunks[0].values("log");
    EXPECT_THAT(logs, Contains("--------------------Configuration: Num - Win32 Debug--------------------"))
        << session.transcript();
    EXPECT_THAT(logs, Contains("Num.lib - 0 error(s), 0 warning(s)")) << session.transcript();
    EXPECT_THAT(logs, Contains(StartsWith("Tally.exe - 0 error(s), "))) << session.transcript();
    EXPECT_THAT(logs, Contains("tally: 1 + 2 = 3")) << session.transcript();
    EXPECT_THAT(logs, Contains("tally: on the error stream")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(m_data.path("Calc/Tally/Debug/Tally.exe").str()));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-build-workspace-file.png"));
}

} // namespace
} // namespace olv::app::sessiontest
