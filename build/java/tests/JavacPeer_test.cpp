// Real javac and java 17. "build" on sources with the common errors, a deprecation warning, a
// package and a folder with a blank: the file, line and kind of every error and warning item
// equal what javac itself reports in its raw form (-XDrawDiagnostics) for the same files, and
// the result follows javac's exit status. "run" logs every line of a long and of a mixed
// output in order; an applet page runs in the program's host on a display of its own.
#include "build/java/JavaCompileAction.h"
#include "build/java/JavaLaunchers.h"
#include "build/java/JavaLogItems.h"
#include "build/java/tests/JavaTestSupport.h"
#include "build/java/ui/JavaRunAction.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/Values.h"
#include "testing/JdkToolRuns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <tuple>

namespace olv::build {
namespace {

using ::testing::ElementsAre;
using testing::logLines;

// One diagnostic: the file's name (without folder), its line and "error" or "warning".
using Diagnostic = std::tuple<std::string, int, std::string>;

struct Fixture {
    const char* path; // under ws/
    const char* text;
    int flags;
};

const Fixture kFixtures[] = {
    {"Errors.java",
     "public class Errors {\n    int f() {\n        int y = zz;\n        String s = 42;\n        return y;\n"
     "    }\n}\n",
     0},
    {"Parse.java", "public class Parse {\n    int x = 1\n    int y = 2;\n}\n", 0},
    {"Old.java", "public class Old {\n    java.util.Date d = new java.util.Date(100, 1, 1);\n}\n", 0x01},
    {"with blank/p/Hello.java",
     "package p;\n\npublic class Hello {\n    void f() {\n        undefined();\n    }\n}\n", 0},
    {"Good.java",
     "public class Good {\n    public static void main(String[] a) {\n"
     "        System.out.println(\"good \" + a.length);\n    }\n}\n",
     0},
};

// javac's raw diagnostics: "Errors.java:3:17: compiler.err.cant.resolve.location: ...".
std::vector<Diagnostic> rawDiagnostics(const std::string& output)
{
    static const std::regex line(R"(^(.*):(\d+):(\d+): compiler\.(err|warn)\.)");
    std::vector<Diagnostic> out;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string text = output.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (std::regex_search(text, m, line)) {
            const std::string file = m[1].str();
            out.emplace_back(file.substr(file.rfind('/') + 1), std::stoi(m[2].str()),
                             m[4].str() == "err" ? "error" : "warning");
        }
    }
    return out;
}

class JavacPeer : public testing::JavaActionsFixture {
protected:
    JavacPeer()
    {
        compile->m_strRootDir = run->m_strRootDir = defaultJavaToolFolder(EnvironmentBlock::current());
    }

    // The error and warning items under the last step, each checked to name an existing file
    // by its full path.
    std::vector<Diagnostic> itemsOfLastStep()
    {
        std::vector<Diagnostic> out;
        const auto steps = log->getItems();
        if (steps.empty())
            return out;
        for (const Ref<app::LogItem>& item : steps.back()->getChildren())
            if (auto* error = dynamic_cast<JavaErrorLogItem*>(item.get())) {
                EXPECT_TRUE(Path::isAbsolute(error->m_fileName)) << error->m_fileName.str();
                EXPECT_TRUE(globalFileSystem().exists(error->m_fileName)) << error->m_fileName.str();
                out.emplace_back(Path::getFileName(error->m_fileName).str(), error->m_lineNumber,
                                 dynamic_cast<JavaWarningLogItem*>(error) ? "warning" : "error");
            }
        return out;
    }
};

TEST_F(JavacPeer, ItemsMatchJavacsOwnDiagnosticsAndTheResultItsStatus)
{
    std::vector<std::vector<std::string>> raw;
    std::vector<workspace::DataFile*> files;
    for (const Fixture& f : kFixtures) {
        files.push_back(add(f.path, f.text));
        std::vector<std::string> command{"javac", "-XDrawDiagnostics", "-d", path("raw").str()};
        if (f.flags & SettingsJavaCompile::kDeprecation)
            command.push_back("-deprecation");
        command.push_back(path("ws/" + String(f.path)).str());
        raw.push_back(command);
    }
    const std::vector<olv::testing::PeerResult> reference = olv::testing::runJdkTools(raw);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kFixtures[i].path);
        const std::vector<Diagnostic> expected = rawDiagnostics(reference[i].out + reference[i].err);
        compile->m_flags = static_cast<std::uint8_t>(kFixtures[i].flags);
        log->clear();
        const Ref<Integer> result = ref_cast<Integer>(perform("build", files[i]));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->intValue(), reference[i].exitCode == 0 ? 0 : 1);
        EXPECT_EQ(itemsOfLastStep(), expected) << ::testing::PrintToString(logLines(*log));
    }
    // What the fixtures are there for.
    const std::vector<Diagnostic> errors = rawDiagnostics(reference[0].err + reference[0].out);
    EXPECT_THAT(errors,
                ElementsAre(Diagnostic{"Errors.java", 3, "error"}, Diagnostic{"Errors.java", 4, "error"}));
    EXPECT_THAT(rawDiagnostics(reference[2].err + reference[2].out),
                ElementsAre(Diagnostic{"Old.java", 2, "warning"}));
    EXPECT_EQ(reference[4].exitCode, 0);
    EXPECT_TRUE(globalFileSystem().exists(path("ws/Good.class")));
}

// A folder of 55 sources (one in a package's folder, one with an error) in a folder whose path is
// long enough for an argument file: one javac run, the error on its file and line; without the
// error, one more run that makes every class.
TEST_F(JavacPeer, AFolderBuildsInOneJavacRun)
{
    const std::string folder = "ws/" + std::string(120, 'f') + "/" + std::string(120, 'g');
    for (int i = 0; i < 53; ++i) {
        const std::string name = "Gen" + std::to_string(i);
        dir().write(String(folder + "/" + name + ".java"),
                    String("public class " + name + " {\n    static int value() { return " +
                           std::to_string(i) + " + p.Shared.base(); }\n}\n"));
    }
    dir().write(String(folder + "/p/Shared.java"),
                "package p;\npublic class Shared {\n    public static int base() { return 7; }\n}\n");
    dir().write(String(folder + "/Bad.java"),
                "public class Bad {\n    int f() {\n        return zz;\n    }\n}\n");
    // javac through a script that counts its runs and their arguments.
    const String javac = Path::merge(defaultJavaToolFolder(EnvironmentBlock::current()), "javac");
    tool("javac", "echo \"run $#\" >> \"" + path("runs").str() + "\"\nexec \"" + javac.str() + "\" \"$@\"");
    compile->m_strRootDir = path("tools");
    const String base = path(String(folder));
    std::vector<String> sources = javaSourcesOf(base);
    ASSERT_EQ(sources.size(), 55u);
    EXPECT_EQ(sources.back(), base + "/p/Shared.java") << "a folder's files, then its folders'";

    app::LogWriter writer(log.get());
    EXPECT_EQ(compileJavaSources(base, sources, writer), 1);
    const std::vector<std::string> errors = [&] {
        std::vector<std::string> out;
        for (const Ref<app::LogItem>& item : log->getItems())
            if (auto* error = dynamic_cast<JavaErrorLogItem*>(item.get()))
                out.push_back(error->m_fileName.str() + ":" + std::to_string(error->m_lineNumber));
        return out;
    }();
    EXPECT_EQ(errors, (std::vector<std::string>{base.str() + "/Bad.java:3"}))
        << ::testing::PrintToString(logLines(*log));
    const auto runs = [&] {
        const std::vector<std::uint8_t> bytes = readFileBytes(path("runs"));
        return std::string(bytes.begin(), bytes.end());
    };
    // The switch and the argument file: the sources' paths are too long for one command line.
    EXPECT_EQ(runs(), "run 2\n");

    globalFileSystem().deleteFile(base + "/Bad.java");
    log->clear();
    EXPECT_EQ(compileJavaSources(base, javaSourcesOf(base), writer), 0)
        << ::testing::PrintToString(logLines(*log));
    EXPECT_EQ(runs(), "run 2\nrun 2\n");
    EXPECT_TRUE(globalFileSystem().exists(base + "/Gen52.class"));
    EXPECT_TRUE(globalFileSystem().exists(base + "/p/Shared.class"));
}

TEST_F(JavacPeer, RunLogsEveryLineInOrder)
{
    add("Many.java",
        "public class Many {\n    public static void main(String[] a) {\n"
        "        for (int i = 1; i <= 10000; i++)\n            System.out.println(\"line \" + i);\n"
        "    }\n}\n");
    add("p/Mixed.java", "package p;\npublic class Mixed {\n    public static void main(String[] a) {\n"
                        "        System.out.println(\"out 1\");\n        System.err.println(\"err 2\");\n"
                        "        System.out.println(\"out 3\");\n        System.err.println(\"err 4\");\n"
                        "        System.exit(3);\n    }\n}\n");
    const auto compiled = olv::testing::runJdkTools(
        {{"javac", "-d", path("ws").str(), path("ws/Many.java").str(), path("ws/p/Mixed.java").str()}});
    ASSERT_EQ(compiled[0].exitCode, 0) << compiled[0].err;

    workspace::DataFile* many = node("Many.class");
    const std::vector<std::string> lines = runToEnd(many, "line 10000");
    ASSERT_EQ(lines.size(), 10000u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(lines[static_cast<std::size_t>(i)], "line " + std::to_string(i + 1));

    workspace::DataFile* mixed = node("p/Mixed.java");
    EXPECT_THAT(runToEnd(mixed, "err 4"), ElementsAre("out 1", "err 2", "out 3", "err 4"));
}

// A display of the test's own: Xvfb picks a free number and tells it.
class OwnDisplay {
public:
    OwnDisplay()
    {
        m_server = Runtime::getRuntime().exec(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        std::string number;
        for (int c = m_server->getInputStream()->read(); c != -1 && c != '\n';
             c = m_server->getInputStream()->read())
            number += static_cast<char>(c);
        m_saved = std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnDisplay()
    {
        if (m_saved)
            ::setenv("DISPLAY", m_saved->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        m_server->destroy();
        m_server->waitFor();
    }

private:
    Ref<Process> m_server;
    std::optional<std::string> m_saved;
};

TEST_F(JavacPeer, AnAppletPageRunsInTheProgramsHost)
{
    add("web/Hi.java", "public class Hi extends java.applet.Applet {\n    public void init() {\n"
                       "        System.out.println(\"init \" + getParameter(\"who\") + \" \" + getWidth());\n"
                       "    }\n}\n");
    const auto compiled = olv::testing::runJdkTools(
        {{"javac", "-nowarn", "-d", path("ws/web").str(), path("ws/web/Hi.java").str()}});
    ASSERT_EQ(compiled[0].exitCode, 0) << compiled[0].err;
    workspace::DataFile* page =
        add("web/page.html", "<html><body>\n<APPLET code=\"Hi.class\" WIDTH=120 height='80'>\n"
                             "<param name=who value=\"the host\">\n</applet></body></html>\n");
    workspace::DataFile* empty = add("web/empty.html", "<html><body>no applet</body></html>\n");
    ASSERT_TRUE(usesAppletHost(*run)) << "the JDK has an applet viewer";

    EXPECT_THAT(runToEnd(empty, "No applet in page"), ElementsAre("No applet in page"));
    const OwnDisplay display;
    // The frame stays until it is closed, or the run stopped.
    EXPECT_THAT(runToEnd(page, "init the host 120", false), ElementsAre("init the host 120"));
    EXPECT_EQ(getJavaRunAction()->getRunCount(), 1);
}

} // namespace
} // namespace olv::build
