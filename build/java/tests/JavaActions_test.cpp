// The tools' command lines (argument vectors, working folders, environments) for every tool,
// switch and class path; "build" and "run" through the action registry against stand-in tools,
// hostile ones among them.
#include "build/java/JavaCompileAction.h"
#include "build/java/JavaLaunchers.h"
#include "build/java/JavaLogItems.h"
#include "build/java/tests/JavaTestSupport.h"
#include "build/java/ui/JavaRunAction.h"

#include "platform/runtime/Values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace olv::build {
namespace {

using testing::logLines;

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Copies the arguments into std::string, the type the expected lists in these tests are written
// in.
std::vector<std::string> strings(const std::vector<String>& argv)
{
    std::vector<std::string> out;
    for (const String& a : argv)
        out.push_back(a.str());
    return out;
}

// One row of the javac table: the settings that go in and the command line that must come out.
struct JavacCase {
    const char* name;
    // Held as SettingsJavaCompile::m_flags has them: 0x35 is 0x30 + 0x04 + 0x01, so debug level 3
    // (source), verbose and deprecation. 0x1F sets the four switch bits and level 1 (lines).
    int flags;
    // Entries may be parted by ";" or ":" and may have blanks around them. Relative ones are
    // resolved against the source's folder, so "../bin" from "/src/my dir" becomes "/src/bin".
    const char* classPath;
    std::vector<std::string> middle; // between the program and the source
    // The first class path entry, which is also the -d argument; empty when there is no class
    // path, and then neither -d nor -classpath is passed.
    const char* outputFolder;
};

// Sources in /src/my dir; the tools folder /jdk/bin does not exist here, so the bare names stand.
const JavacCase kJavacCases[] = {
    {"NoFlags", 0, "", {"-g"}, ""},
    {"DeprecationVerboseSource", 0x35, "", {"-deprecation", "-verbose", "-g:source"}, ""},
    {"OptimizeSource", 0x38, "", {"-O", "-g:source"}, ""},
    {"AllSwitchesInOrder", 0x1F, "", {"-deprecation", "-nowarn", "-O", "-verbose", "-g:lines"}, ""},
    {"Vars", 0x20, "", {"-g:vars"}, ""},
    {"AbsoluteClassPath",
     0,
     "/out/classes",
     {"-g", "-d", "/out/classes", "-classpath", "/out/classes"},
     "/out/classes"},
    {"RelativeClassPath",
     0,
     "classes",
     {"-g", "-d", "/src/my dir/classes", "-classpath", "/src/my dir/classes"},
     "/src/my dir/classes"},
    {"SeveralEntries",
     0,
     "out; lib/a b.jar:/abs/c.jar",
     {"-g", "-d", "/src/my dir/out", "-classpath", "/src/my dir/out:/src/my dir/lib/a b.jar:/abs/c.jar"},
     "/src/my dir/out"},
    {"ParentEntry", 0, "../bin", {"-g", "-d", "/src/bin", "-classpath", "/src/bin"}, "/src/bin"},
};

class JavacLaunch : public ::testing::TestWithParam<JavacCase> {};

TEST_P(JavacLaunch, HasItsSwitchesAndClassPathAsArguments)
{
    const JavacCase& c = GetParam();
    SettingsJavaCompile s;
    s.m_strRootDir = "/jdk/bin";
    s.m_flags = static_cast<std::uint8_t>(c.flags);
    s.m_strClassPath = c.classPath;
    // The blank, quotes and semicolon in the name must arrive unchanged in a single argument, with
    // no quoting added.
    const JavaLaunch launch = javacLaunch(s, "/src/my dir/Hello \"x\";y.java");
    std::vector<std::string> expected{"javac"};
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.push_back("/src/my dir/Hello \"x\";y.java");
    EXPECT_EQ(strings(launch.argv), expected);
    EXPECT_EQ(launch.directory, "/src/my dir");
    EXPECT_EQ(launch.outputFolder, c.outputFolder);
    EXPECT_TRUE(launch.environment.empty()) << "javac gets its class path as arguments only";
    EXPECT_EQ(launch.notice, "Java tools folder /jdk/bin not found; using javac from PATH");
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(JavaActions, JavacLaunch, ::testing::ValuesIn(kJavacCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two settings objects are changed as the test goes on and each launch sees what was set
// before it, so the order of the blocks matters.
TEST(JavaActions, RunAppletAndDebuggerLaunches)
{
    olv::testing::TempDir jdk;
    // Only the viewer is written. The java and jdb paths are still expected in this folder
    // although no such files exist there: for them it is enough that the folder exists.
    jdk.write("appletviewer", "");
    ::chmod(jdk.path("appletviewer").c_str(), 0755);
    SettingsJavaRun run;
    run.m_strRootDir = jdk.path();
    SettingsJavaCompile compile;
    compile.m_strRootDir = jdk.path();

    JavaLaunch java = javaLaunch(run, "p.Hello", "/src/a b");
    // With no class path set, -cp names the folder the class is run from.
    EXPECT_THAT(strings(java.argv), ElementsAre(jdk.path("java").str(), "-cp", "/src/a b", "p.Hello"));
    EXPECT_EQ(java.directory, "/src/a b");
    EXPECT_TRUE(java.environment.empty());
    EXPECT_EQ(java.notice, "");
    run.m_strClassPath = "bin;/lib/x.jar";
    java = javaLaunch(run, "Hello", "/src");
    EXPECT_THAT(strings(java.argv),
                ElementsAre(jdk.path("java").str(), "-cp", "/src/bin:/lib/x.jar", "Hello"));

    // The class path set for the java launch above is still in force, but here it travels in
    // CLASSPATH, with "bin" now resolved against /src/web. The host folder goes unused while a
    // viewer is found.
    JavaLaunch applet = appletViewerLaunch(run, "page one.html", "/src/web", "/tmp/host");
    EXPECT_THAT(strings(applet.argv), ElementsAre(jdk.path("appletviewer").str(), "page one.html"))
        << "a viewer in the tools folder is used";
    EXPECT_EQ(applet.directory, "/src/web");
    EXPECT_EQ(applet.environment,
              (std::vector<std::pair<String, String>>{{"CLASSPATH", "/src/web/bin:/lib/x.jar"}}));
    // Now neither the class path nor the tools folder is usable, so java is named bare and the
    // environment stays empty.
    run.m_strClassPath = "";
    run.m_strRootDir = jdk.path("nothing-here");
    applet = appletViewerLaunch(run, "page.html", "/src/web", "/tmp/host");
    EXPECT_THAT(strings(applet.argv), ElementsAre("java", "-cp", "/tmp/host", "AppletHost", "page.html"))
        << "no applet viewer: the program's host";
    EXPECT_TRUE(applet.environment.empty());
    // A name other than the default is taken as it stands, though no such program was written;
    // only the default name gives way to the host.
    run.m_strAppletViewer = "myviewer";
    applet = appletViewerLaunch(run, "page.html", "/src/web", "/tmp/host");
    EXPECT_THAT(strings(applet.argv), ElementsAre("myviewer", "page.html")) << "a viewer of the user's own";

    // An empty class path still sets CLASSPATH for jdb, to the source folder; it does not stay
    // unset as it does for java.
    JavaLaunch jdb = jdbLaunch(compile, "p.Hello", "/src/a b");
    EXPECT_THAT(strings(jdb.argv), ElementsAre(jdk.path("jdb").str(), "-sourcepath", "/src/a b", "p.Hello"));
    EXPECT_EQ(jdb.directory, "/src/a b");
    EXPECT_EQ(jdb.environment, (std::vector<std::pair<String, String>>{{"CLASSPATH", "/src/a b"}}));
    compile.m_strClassPath = "classes";
    jdb = jdbLaunch(compile, "Hello", "/src");
    EXPECT_EQ(jdb.environment, (std::vector<std::pair<String, String>>{{"CLASSPATH", "/src/classes"}}));
}

TEST(JavaActions, APackageMovesTheClassToItsRoot)
{
    olv::testing::TempDir dir;
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* package;
        const char* className;
        const char* root;
    };
    // The class root is found by climbing one folder for each part of the package:
    // a/p/q/Hello.java in p.q climbs two, to "a". Where the folders do not match the package, as
    // for c/Hello.java in p, the bare class name and the file's own folder are kept. The ClassFile
    // row expects the same for a .class file, even though readJavaPackage finds "p" in its text.
    const Case cases[] = {
        {"NoPackage", "a/Hello.java", "public class Hello {}", "", "Hello", "a"},
        {"Package", "a/p/q/Hello.java", "/* x */ // y\npackage p . q ;", "p.q", "p.q.Hello", "a"},
        {"BomFirst", "b/p/Hello.java", "\xEF\xBB\xBF/** doc */\npackage p;\nclass Hello {}", "p", "p.Hello",
         "b"},
        {"FolderNotThePackagesPath", "c/Hello.java", "package p;", "p", "Hello", "c"},
        {"WordStartingWithPackage", "d/Hello.java", "packages x;", "", "Hello", "d"},
        {"UnendedComment", "e/Hello.java", "/* package p;", "", "Hello", "e"},
        {"NoSemicolon", "f/p/Hello.java", "package p", "", "Hello", "f/p"},
        {"ClassFile", "g/p/Hello.class", "package p;", "p", "Hello", "g/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String path = dir.write(c.file, c.text);
        EXPECT_EQ(readJavaPackage(path), c.package);
        const JavaClassLocation where = locateJavaClass(path);
        EXPECT_EQ(where.className, c.className);
        EXPECT_EQ(where.classRoot, dir.path(c.root));
    }
    // A file that cannot be read has no package; no exception comes out.
    EXPECT_EQ(readJavaPackage(dir.path("missing.java")), "");
}

// "build" and "run" through the registry, on stand-in tools.
class JavaActionsRun : public testing::JavaActionsFixture {
protected:
    int build(Object* file)
    {
        // -1 stands for an action that gave no Integer, which keeps it apart from the compiler
        // results 0 and 1.
        const Ref<Integer> result = ref_cast<Integer>(perform("build", file));
        return result ? result->intValue() : -1;
    }
};

TEST_F(JavaActionsRun, BuildIsOfferedOnSourcesAndGivesJavacsStatus)
{
    // The script prints each argument in brackets, so that one split at a blank would show up as
    // two lines. `last` ends up as the source's path, which the error line on the error stream
    // then names.
    tool("javac",
         "for a in \"$@\"; do echo \"arg[$a]\"; last=$a; done; echo \"cwd[$(pwd)]\"\n"
         "echo \"$last:2: error: cannot find symbol\" >&2; echo '  symbol:   variable zz' >&2; exit 1");
    workspace::DataFile* source = add("my dir/A b.java", "class A {}");
    workspace::DataFile* page = add("page.html", "<html/>");
    app::ActionContext onSource(source, nullptr), onPage(page, nullptr);
    EXPECT_EQ(registry->canPerform("build", onSource), 1);
    EXPECT_EQ(registry->canPerform("build", onPage), 0);

    compile->m_flags = 0x01;
    compile->m_strClassPath = "out dir";
    EXPECT_EQ(build(source), 1);
    const String folder = path("ws/my dir");
    // Standard output comes first, then the error stream. The two blanks before "symbol" come from
    // its place under the error, since the item's own text is trimmed.
    EXPECT_THAT(underStep("build A b.java"),
                ElementsAre("arg[-deprecation]", "arg[-g]", "arg[-d]", "arg[" + folder.str() + "/out dir]",
                            "arg[-classpath]", "arg[" + folder.str() + "/out dir]",
                            "arg[" + folder.str() + "/A b.java]", "cwd[" + folder.str() + "]",
                            "Error in " + folder.str() + "/A b.java line 2 : error: cannot find symbol",
                            "  symbol = variable zz"));
    EXPECT_TRUE(globalFileSystem().exists(folder + "/out dir")) << "the -d folder is made first";
    // Seven argument lines and the cwd line come before the error, which puts it at index 8.
    const auto items = log->getItems().front()->getChildren();
    auto* error = dynamic_cast<app::FileLocationLogItem*>(items[8].get());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->m_fileName, folder + "/A b.java");
    EXPECT_EQ(error->m_lineNumber, 2);

    log->clear();
    tool("javac", "echo 'Note: Some input files use unchecked or unsafe operations.' >&2; exit 0");
    EXPECT_EQ(build(source), 0) << "notes alone are a success";
    EXPECT_THAT(underStep("build A b.java"),
                ElementsAre("Note = Some input files use unchecked or unsafe operations."));
}

TEST_F(JavaActionsRun, ACompilerThatCannotStartLogsFailedAndWhy)
{
    workspace::DataFile* source = add("A.java", "class A {}");
    compile->m_strCompiler = "no-such-javac";
    EXPECT_EQ(build(source), 1);
    const auto lines = underStep("build A.java");
    // The first line is the text readCompilerOutput logs when it gets no process; the second must
    // name the program that could not be started.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\tFailed");
    EXPECT_THAT(lines[1], HasSubstr("no-such-javac"));

    // A tools folder that is gone is said once; javac is then looked up on PATH.
    log->clear();
    compile->m_strRootDir = path("gone");
    compile->m_strCompiler = "no-such-javac-either";
    // Built twice on purpose: the log is not cleared in between, so the count below covers both
    // builds and must still be 1.
    build(source);
    build(source);
    const auto again = logLines(*log);
    EXPECT_EQ(std::count(again.begin(), again.end(),
                         "  Java tools folder " + path("gone").str() +
                             " not found; using no-such-javac-either from PATH"),
              1);
}

TEST_F(JavaActionsRun, RunReadsBothStreamsInOrderIntoTheLog)
{
    // ${CLASSPATH-unset} prints "unset" only when the variable does not exist; one set to an empty
    // value would print nothing after the "=".
    tool("java",
         "echo \"args $*\"; echo to-err >&2; echo \"cwd $(pwd)\"; echo \"CLASSPATH=${CLASSPATH-unset}\"");
    // The file lies in p and declares package p, so the class is p.Hello and the program runs in
    // ws, one folder up.
    workspace::DataFile* source = add("p/Hello.java", "package p;\npublic class Hello {}");
    workspace::DataFile* plain = add("Plain.class", "\xCA\xFE\xBA\xBE");
    const String ws = path("ws");
    // The second argument is the last line the script prints. "to-err" must keep its place between
    // two lines of standard output.
    EXPECT_THAT(
        runToEnd(source, "CLASSPATH=unset"),
        ElementsAre("args -cp " + ws.str() + " p.Hello", "to-err", "cwd " + ws.str(), "CLASSPATH=unset"));
    log->clear();
    run->m_strClassPath = "lib";
    EXPECT_THAT(
        runToEnd(plain, "CLASSPATH=unset"),
        ElementsAre("args -cp " + ws.str() + "/lib Plain", "to-err", "cwd " + ws.str(), "CLASSPATH=unset"));
    EXPECT_FALSE(std::getenv("CLASSPATH")) << "this process's environment is left alone";
}

TEST_F(JavaActionsRun, AnAppletPageGetsTheViewerWithTheClassPathInItsEnvironment)
{
    // The script prints arguments, folder and CLASSPATH on one line. The page is given by its bare
    // name, which works because the viewer runs in the page's folder.
    tool("appletviewer", "echo \"viewer $* in $(pwd) with $CLASSPATH\"");
    workspace::DataFile* page = add("web/page.html", "<applet code=A width=1 height=1></applet>");
    run->m_strClassPath = "classes";
    const String web = path("ws/web");
    EXPECT_THAT(runToEnd(page, "viewer page.html in " + web.str() + " with " + web.str() + "/classes"),
                ElementsAre("viewer page.html in " + web.str() + " with " + web.str() + "/classes"));
}

// Output no compiler or program should print: every line arrives, nothing breaks.
TEST_F(JavaActionsRun, HostileOutputIsReadToItsEnd)
{
    // One MiB of noise from a fixed seed, so each run of the test reads the same bytes. The top
    // byte of each state is used because the low bits of such a generator repeat after short
    // periods.
    std::vector<std::uint8_t> noise(1 << 20);
    std::uint32_t seed = 99;
    for (std::uint8_t& b : noise) {
        seed = seed * 1664525 + 1013904223;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    dir().writeBytes("noise.bin", noise);
    // The first \n ends whatever line the noise left open. Then come a line with a NUL byte, one
    // that is not valid UTF-8, one of 10485760 x's, and "end".
    tool("java",
         "cat '" + path("noise.bin").str() +
             "'; printf '\\na\\0b\\n\\377\\376 bad utf-8 \\303\\n'; head -c 10485760 /dev/zero | tr '\\0' x; "
             "printf '\\nend\\n'");
    workspace::DataFile* source = add("Noise.java", "class Noise {}");
    const auto lines = runToEnd(source, "end");
    // The noise breaks into a number of lines not known here, so the known ones are counted from
    // the end; with fewer than four the indexes below would wrap around.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 2].size(), 10485760u) << "the 10 MB line arrives whole";
    EXPECT_EQ(lines[lines.size() - 3], "\xff\xfe bad utf-8 \xc3");
    // The length is given because a plain literal would stop at the NUL and compare as "a".
    EXPECT_EQ(lines[lines.size() - 4], std::string("a\0b", 3));

    log->clear();
    tool("javac", "cat '" + path("noise.bin").str() + "'; exit 3");
    // The script's exit status of 3 comes back as 1.
    EXPECT_EQ(build(source), 1);
    EXPECT_GT(log->getItemCount(), 0);
}

TEST_F(JavaActionsRun, AProgramThatNeverEndsEndsWhenTheRunsAreStopped)
{
    // exec puts sleep in the shell's place, so the process being stopped is the sleeping one
    // itself and not a shell with a child left behind.
    tool("java", "echo started; exec sleep 600");
    workspace::DataFile* source = add("Forever.java", "class Forever {}");
    perform("run", source);
    // "started" in the log proves that output arrives while the program is still running; stopping
    // before that could hit a run that had not begun.
    ASSERT_TRUE(
        waitUntil([&] { return underStep("run Forever.java") == std::vector<std::string>{"started"}; }));
    ASSERT_TRUE(waitUntil([] { return getJavaRunAction()->getRunCount() == 1; }));
    getJavaRunAction()->stopRuns();
    EXPECT_TRUE(waitUntil([] { return getJavaRunAction()->getRunCount() == 0; }, 10));
}

} // namespace
} // namespace olv::build
