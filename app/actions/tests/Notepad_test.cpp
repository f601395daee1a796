// "notepad": the editor chosen from $VISUAL, $EDITOR or xdg-open, started without a shell, so
// that a file name is one argument whatever characters it holds.
#include "app/actions/FileActions.h"
#include "app/actions/tests/FileActionsTestSupport.h"

#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace olv::app {
namespace {

namespace fs = std::filesystem;

// Copies the arguments into plain strings so that a whole command line can be compared at once,
// order and count included.
std::vector<std::string> words(const std::vector<String>& argv)
{
    std::vector<std::string> out;
    for (const String& a : argv)
        out.push_back(a.str());
    return out;
}

TEST(NotepadLaunch, EditorCommandFromTheVariables)
{
    using V = std::optional<String>;
    struct Case {
        V visual, editor;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {V("vim"), V("nano"), {"vim", "/f"}},
        {V("code --wait"), std::nullopt, {"code", "--wait", "/f"}},
        {V("  "), V("nano -w"), {"nano", "-w", "/f"}},
        {std::nullopt, std::nullopt, {"xdg-open", "/f"}},
        {V("'my editor' \"-a b\" c\\ d"), std::nullopt, {"my editor", "-a b", "c d", "/f"}},
        {V("ed $(touch x) ~ *"), std::nullopt, {"ed", "$(touch", "x)", "~", "*", "/f"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(NotepadAction::editorCommand(c.visual, c.editor, "/f")), c.argv);
}

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    // Keeps the name pointer without copying it, so the name must outlive the object. A null value
    // removes the variable for that time.
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied because the text getenv points to may change with the setenv
        // below.
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~EnvVar() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class NotepadLaunchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        bin = tree.dir().mkdir("bin");
        // Each stand-in writes its name and arguments, NUL-separated, then renames the record
        // into place so that the test never reads half of it.
        for (const char* program : {"myedit", "other", "xdg-open"})
            writeScript(program);
        path.emplace("PATH", (bin + ":" + std::getenv("PATH")).c_str());
        out.emplace("NOTEPAD_RECORD", tree.dir().path("record").c_str());
    }
    void writeScript(const char* program)
    {
        const std::string file = (bin + "/" + program).str();
        // The shell's printf repeats its format for each argument, so every one ends in a NUL. The
        // record's path comes from the environment the script inherits.
        std::ofstream(file) << "#!/bin/sh\n"
                            << "printf '%s\\0' \"" << program << "\" \"$@\" > \"$NOTEPAD_RECORD.tmp\"\n"
                            << "mv \"$NOTEPAD_RECORD.tmp\" \"$NOTEPAD_RECORD\"\n";
        fs::permissions(file, fs::perms::owner_all);
    }
    std::vector<std::string> launch(workspace::DataFile* file)
    {
        // A record left by the previous launch would end the wait below at once and be read as
        // this one's.
        fs::remove(tree.dir().path("record").str());
        auto notepad = make<NotepadAction>(nullptr);
        ActionContext context(file, nullptr);
        EXPECT_EQ(notepad->canHandle(context), 1);
        EXPECT_FALSE(notepad->perform(context));
        const std::string record = tree.dir().path("record").str();
        // The program runs on its own, so its record is polled for, up to 500 times 20 ms, or ten
        // seconds. If none appears, the returned list is empty and the caller's comparison fails.
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record, std::ios::binary);
        std::vector<std::string> argv;
        // NUL is the one separator that cannot occur inside an argument, so a name with a newline
        // comes back whole.
        for (std::string arg; std::getline(in, arg, '\0');)
            argv.push_back(arg);
        return argv;
    }

    testing::DiskTree tree;
    String bin;
    std::optional<EnvVar> path, out;
};

TEST_F(NotepadLaunchRun, EveryNameIsOneArgumentAndNothingIsExpanded)
{
    const char* names[] = {"plain.txt",      "with space.txt",      "quote'and\"double.txt",
                           "semi;colon.txt", "$(touch canary).txt", "new\nline.txt"};
    struct Setting {
        const char* visual;
        const char* editor;
        std::vector<std::string> program;
    };
    const Setting settings[] = {{"myedit --wait", "other", {"myedit", "--wait"}},
                                {nullptr, "other", {"other"}},
                                {nullptr, nullptr, {"xdg-open"}}};
    for (const Setting& s : settings) {
        // Both variables are set anew in each round and restored at its end, so no setting leaks
        // into the next.
        EnvVar visual("VISUAL", s.visual), editor("EDITOR", s.editor);
        for (const char* name : names) {
            SCOPED_TRACE(std::string(s.program[0]) + " " + name);
            workspace::DataFile* file = tree.add(name, "text");
            std::vector<std::string> expected = s.program;
            expected.push_back(file->getPath().str());
            EXPECT_EQ(launch(file), expected);
        }
    }
    // Had a shell expanded the name $(touch canary).txt, a file called canary would exist. It is
    // looked for in the current directory and in the tree's ws folder.
    EXPECT_FALSE(fs::exists("canary"));
    EXPECT_FALSE(fs::exists(tree.dir().path("ws/canary").str()));
}

// A program that cannot be started gives no result and no exception, just one log line with its
// name. The line is there when perform returns, as nothing waits for it.
TEST_F(NotepadLaunchRun, MissingProgramIsALogLine)
{
    EnvVar visual("VISUAL", "no-such-editor-here"), editor("EDITOR", nullptr);
    workspace::DataFile* file = tree.add("a.txt", "text");
    auto notepad = make<NotepadAction>(nullptr);
    auto log = make<ProjectLog>();
    LogWriter writer(log.get());
    ActionContext context(file, nullptr);
    context.logWriter = &writer;
    EXPECT_FALSE(notepad->perform(context));
    ASSERT_EQ(log->getItemCount(), 1);
    EXPECT_NE(log->getItems()[0]->toString().str().find("no-such-editor-here"), std::string::npos);
}

} // namespace
} // namespace olv::app
