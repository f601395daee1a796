/*
 * Starts real programs through Runtime and checks what the child receives, what comes back through
 * its streams and how its end is reported. Many tests go through run(), which collects both
 * outputs and the exit value; those that care about timing, stream lifetime or early ends hold the
 * Process themselves. The programs come from the system, such as echo, diff, printf and sh, so the
 * expectations also rest on how those behave. Temporary folders keep the files of one test apart
 * from another's.
 */
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/TextReaders.h"
#include "testing/StreamText.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace olv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::readText;
using testing::TempDir;

Runtime& runtime()
{
    return Runtime::getRuntime();
}

struct Result {
    int exitValue;
    std::string out, err;
};

// Reads standard output to its end, then standard error, and waits last, so the wait does not hang
// on a child whose output nobody has read. This makes it unfit for a child that waits for input,
// as nothing here writes to it or closes its input.
Result run(const String& commandLine, const String& directory = String(),
           const EnvironmentBlock* env = nullptr)
{
    Ref<Process> p = runtime().exec(commandLine, directory, false, env);
    Result r;
    r.out = readText(*p->getInputStream());
    r.err = readText(*p->getErrorStream());
    r.exitValue = p->waitFor();
    return r;
}

struct EchoCase {
    const char* name;
    const char* commandLine; // run in a fresh folder
    const char* argument;    // what echo must receive as its one argument
};

// Text that a shell would act on reaches the program as plain characters. Each row would
// leave a file named CANARY behind if a shell ran the line.
TEST(RuntimeExec, ArgumentsReachTheChildUnchanged)
{
    const EchoCase cases[] = {
        {"Spaces", R"x(/bin/echo "hello    world")x", "hello    world"},
        {"Semicolon", R"x(/bin/echo "x; touch CANARY")x", "x; touch CANARY"},
        {"CommandSubstitution", R"x(/bin/echo "$(touch CANARY)")x", "$(touch CANARY)"},
        {"Pipe", R"x(/bin/echo "x | tee CANARY")x", "x | tee CANARY"},
        {"Redirection", R"x(/bin/echo ">CANARY")x", ">CANARY"},
        {"Backquotes", R"x(/bin/echo "`touch CANARY`")x", "`touch CANARY`"},
        {"Ampersand", R"x(/bin/echo "x && touch CANARY")x", "x && touch CANARY"},
        {"Variable", "/bin/echo $HOME", "$HOME"},
        {"Glob", "/bin/echo *", "*"},
        {"EscapedQuotes", R"x(/bin/echo "say \"hi\" 'there'")x", "say \"hi\" 'there'"},
        {"TrailingBackslash", R"x(/bin/echo "C:\dir\\")x", R"x(C:\dir\)x"},
        {"NewlineInside", "/bin/echo \"one\ntwo\"", "one\ntwo"},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so a CANARY left by one row cannot be blamed on the next.
        TempDir dir;
        const Result r = run(c.commandLine, dir.path());
        EXPECT_EQ(r.exitValue, 0) << r.err;
        // The newline is added by echo itself.
        EXPECT_EQ(r.out, std::string(c.argument) + "\n");
        EXPECT_FALSE(globalFileSystem().exists(dir.path("CANARY")));
    }
}

// Both streams in one pipe keep the order in which the child wrote them.
TEST(RuntimeExec, MergedErrorStreamKeepsTheChildsOrder)
{
    // The last argument asks for the merged stream. The shell writes in turn to both outputs, so
    // separate pipes would lose the order 1, 2, 3, 4. The error stream still exists but is empty.
    Ref<Process> p = runtime().exec({"/bin/sh", "-c", "echo 1; echo 2 >&2; echo 3; echo 4 >&2"}, String(),
                                    false, nullptr, true);
    EXPECT_EQ(readText(*p->getInputStream()), "1\n2\n3\n4\n");
    EXPECT_EQ(readText(*p->getErrorStream()), "");
    EXPECT_EQ(p->waitFor(), 0);
}

// A reader that must not block waits for a child's output and learns of its end.
TEST(RuntimeExec, AWaitForOutputReturnsWhenBytesOrTheEndCome)
{
    // The shell blocks in "read line" until it gets a line, so the first wait below finds nothing
    // however slowly or quickly the child starts.
    Ref<Process> p = runtime().exec({"/bin/sh", "-c", "read line; echo \"$line\""});
    // A plain pointer that holds no reference of its own, so p has to stay in scope while it is
    // used.
    auto* out = findInterface<IWaitableInput>(p->getInputStream().get());
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->waitForInput(0)) << "nothing written yet";
    p->getOutputStream()->write("go\n", 3);
    p->getOutputStream()->flush();
    // The large number is just an upper limit for a slow machine; the child answers as soon as it
    // has its line.
    EXPECT_TRUE(out->waitForInput(60000));
    EXPECT_EQ(readText(*p->getInputStream()), "go\n");
    EXPECT_TRUE(out->waitForInput(0)) << "an ended stream has nothing to wait for";
    EXPECT_EQ(p->waitFor(), 0);
}

TEST(RuntimeExec, ArgumentBoundariesSurvive)
{
    // printf repeats its format for each argument, so the brackets show where each one begins and
    // ends. An empty pair of quotes still makes an argument. A backslash escapes only ahead of a
    // quote or its own pair there: d\"e gives d"e, the closing "h\\" gives h\, and \\server\share
    // keeps its three backslashes.
    const Result r = run(R"x(printf "[%s]\n" a "b  c" "" d\"e "f;g" \\server\share "h\\")x");
    EXPECT_EQ(r.out, "[a]\n[b  c]\n[]\n[d\"e]\n[f;g]\n[\\\\server\\share]\n[h\\]\n");

    // A list of arguments is not split or unquoted: "x y" stays one argument and $(z) stays text.
    Ref<Process> p = runtime().exec({"printf", "<%s>", "x y", "$(z)"});
    EXPECT_EQ(readText(*p->getInputStream()), "<x y><$(z)>");
}

TEST(RuntimeExec, AMissingProgramAFailedStartAndAFailedRunAreDifferent)
{
    TempDir dir;
    try {
        runtime().exec("no-such-program-olv --version");
        // FAIL leaves the test at once, so a start that wrongly succeeds is not mistaken for the
        // expected error.
        FAIL() << "started";
    } catch (const EProgramNotFound& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("\"no-such-program-olv\": not found on PATH"));
        EXPECT_EQ(e.getError(), ENOENT);
    }
    // A path with a slash that leads nowhere is reported as a missing program too, not as a failed
    // start.
    EXPECT_THROW(runtime().exec(dir.path("absent/tool")), EProgramNotFound);

    // Found, but not something that can start. Without "#!" a script is no program, and no
    // shell is asked to run it instead.
    const String text = dir.write("notes.txt", "echo hi > RAN\n");
    const String script = dir.write("script", "touch RAN\n");
    ::chmod(script.c_str(), 0755);
    // True only when the start itself failed with a system error code. A program reported as not
    // found, or one that did start, gives false.
    const auto startFails = [&](const String& line, const String& folder) {
        try {
            runtime().exec(line, folder);
        } catch (const EProgramNotFound&) {
            return false;
        } catch (const EProcessStart& e) {
            return e.getError() != 0;
        }
        return false;
    };
    EXPECT_TRUE(startFails(text, String()));
    EXPECT_TRUE(startFails(script, dir.path()));
    EXPECT_TRUE(startFails(dir.path(), String()));
    // The program exists here; the missing working folder alone makes the start fail.
    EXPECT_TRUE(startFails("/bin/echo x", dir.path("no-folder")));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("RAN")));

    // Started, ended badly: the exit value tells.
    EXPECT_EQ(run("false").exitValue, 1);
    const Result diff = run("diff " + dir.path("notes.txt") + " " + dir.path("absent"));
    // diff ends with 1 when files differ and 2 when it could not compare them, so 2 shows that the
    // absent file was the trouble.
    EXPECT_EQ(diff.exitValue, 2);
    EXPECT_THAT(diff.err, HasSubstr("No such file or directory"));

    // The child sleeps far longer than the short wait, so it is still running when its exit value
    // is asked for, which throws instead of returning a made-up number. After destroy() the value
    // is 128 plus the signal number: SIGKILL is 9, giving 137.
    Ref<Process> sleeper = runtime().exec("sleep 60");
    EXPECT_TRUE(sleeper->isAlive());
    EXPECT_FALSE(sleeper->waitFor(10));
    EXPECT_THROW(sleeper->exitValue(), IllegalStateException);
    sleeper->destroy();
    EXPECT_EQ(sleeper->waitFor(), 128 + SIGKILL);
    EXPECT_EQ(sleeper->getTermSignal(), SIGKILL);
    sleeper->destroy(); // ended: nothing to do

    EXPECT_THROW(runtime().exec("   "), IllegalArgumentException);
    // The length is passed because the text would otherwise end at its zero byte. Program
    // arguments are zero-terminated, so such a string could not arrive whole and is refused.
    EXPECT_THROW(runtime().exec({"/bin/echo", String("a\0b", 3)}), IllegalArgumentException);
}

TEST(RuntimeExec, TheChildGetsItsOwnEnvironment)
{
    // The checks after the run prove nothing if this variable is already set in the test's own
    // environment.
    ASSERT_EQ(std::getenv("OLV_PROBE"), nullptr);
    const String pathBefore = std::getenv("PATH");

    // The block starts empty rather than as a copy of the caller's. PATH has to be set in it,
    // since "env" is itself looked up there.
    EnvironmentBlock env;
    env.set("OLV_PROBE", "child value; $(not run)");
    env.set("PATH", "/usr/bin:/bin");
    const Result r = run("env", String(), &env);
    EXPECT_EQ(r.exitValue, 0);
    EXPECT_EQ(r.out, "OLV_PROBE=child value; $(not run)\nPATH=/usr/bin:/bin\n"); // nothing else

    EXPECT_EQ(std::getenv("OLV_PROBE"), nullptr);
    EXPECT_EQ(String(std::getenv("PATH")), pathBefore);

    // The program is looked for on the child's PATH.
    TempDir tools;
    const String tool = tools.path("olv-echo");
    {
        // The inner scope drops the output stream before the copy is started, as Linux refuses to
        // run a file that is still open for writing.
        Ref<OutputStream> out = globalFileSystem().openOutputStream(tool);
        Ref<InputStream> in = globalFileSystem().openInputStream("/bin/echo");
        copyInputStream(*in, *out);
    }
    ::chmod(tool.c_str(), 0755);
    // The caller's own PATH lacks the tools folder, so the name is found only with the block built
    // next.
    EXPECT_THROW(runtime().exec("olv-echo x"), EProgramNotFound);
    EnvironmentBlock withTools = EnvironmentBlock::current();
    // The doubled colon puts an empty entry in the list; the tool sits in the entry ahead of it.
    withTools.set("PATH", tools.path() + "::/usr/bin");
    EXPECT_EQ(run("olv-echo found", String(), &withTools).out, "found\n");
}

TEST(RuntimeExec, RunsInTheWorkingFolder)
{
    TempDir dir;
    // The temporary folder may be reached through a symbolic link while pwd prints the real path,
    // so the expected text is resolved first. Given a null buffer, realpath allocates the result,
    // which has to be freed.
    char* real = ::realpath(dir.path().c_str(), nullptr);
    const std::string expected = std::string(real) + "\n";
    std::free(real);
    EXPECT_EQ(run("pwd", dir.path()).out, expected);

    // A relative program path is taken from the working folder.
    const String tool = dir.path("bin/tool");
    globalFileSystem().makeDirectories(dir.path("bin"));
    {
        Ref<OutputStream> out = globalFileSystem().openOutputStream(tool);
        Ref<InputStream> in = globalFileSystem().openInputStream("/bin/echo");
        copyInputStream(*in, *out);
    }
    ::chmod(tool.c_str(), 0755);
    EXPECT_EQ(run("bin/tool here", dir.path()).out, "here\n");
}

TEST(Process, WritesToTheChildAndReadsItsStreams)
{
    Ref<Process> cat = runtime().exec("cat");
    Ref<OutputStream> in = cat->getOutputStream();
    in->write("hello\n", 6);
    // cat ends only when its input does; without this close, reading its output to the end would
    // never return.
    in->close();
    Ref<InputStream> out = cat->getInputStream();
    EXPECT_EQ(out->read(), 'h');
    EXPECT_EQ(readText(*out), "ello\n");
    EXPECT_EQ(out->available(), -1); // ended and read
    EXPECT_EQ(out->read(), -1);
    EXPECT_EQ(cat->waitFor(), 0);
    EXPECT_THROW(in->write('x'), IOException);

    // A child that is gone gives a write error, not a signal that ends this program.
    Ref<Process> done = runtime().exec("true");
    // Waiting first makes sure the reading end of the pipe is gone before the writes begin.
    done->waitFor();
    Ref<OutputStream> closedPipe = done->getOutputStream();
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i)
                closedPipe->write(std::string(65536, 'x').data(), 65536);
        },
        ESystem);
}

TEST(Process, AFullErrorPipeDoesNotStallTheChild)
{
    // 4 MB on standard error while the caller reads standard output to its end first.
    Ref<Process> p = runtime().exec("dd if=/dev/zero of=/dev/stderr bs=65536 count=64 status=none");
    // 64 blocks of 65536 bytes make 4194304, far more than a pipe holds. dd can finish only if its
    // error output is taken in while this read waits for the end of standard output.
    EXPECT_EQ(readText(*p->getInputStream()), "");
    EXPECT_EQ(readText(*p->getErrorStream()).size(), 4u * 1024 * 1024);
    EXPECT_EQ(p->waitFor(), 0);
}

TEST(Process, StreamsOutliveTheProcessObject)
{
    TempDir dir;
    dir.write("a.txt", "alpha\nbeta\ngamma\ndelta\nepsilon\n");
    dir.write("b.txt", "alpha\nBETA\ngamma\nepsilon\nzeta\neta\n");
    // Declared outside the block so that it is the only thing left once the Process reference is
    // dropped; the reader then has to get the whole output from it.
    Ref<InputStream> script;
    {
        Ref<Process> diff = runtime().exec("diff -a -n a.txt b.txt", dir.path());
        script = diff->getInputStream();
    }
    LineNumberReader reader(script);
    std::vector<std::string> lines;
    while (!reader.isEndOfFile())
        lines.push_back(reader.readLine().str());
    EXPECT_THAT(lines, ElementsAre("d2 1", "a2 1", "BETA", "d4 1", "a5 2", "zeta", "eta"));
}

TEST(Process, ADetachedChildHasNoStreams)
{
    // The third argument detaches the child. It has no pipes, yet it can still be waited for and
    // has a process id.
    Ref<Process> p = runtime().exec("true", String(), true);
    EXPECT_FALSE(p->getInputStream());
    EXPECT_FALSE(p->getOutputStream());
    EXPECT_FALSE(p->getErrorStream());
    EXPECT_EQ(p->waitFor(), 0);
    EXPECT_GT(p->getPid(), 0);
}

} // namespace
} // namespace olv
