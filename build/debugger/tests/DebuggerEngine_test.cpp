// The engine under the jdb driver: the prompt-line reader on byte scripts, the reply waits on a
// clock of the test's own, the commands' items, and the end of a session.
#include "build/debugger/DebuggerImpl.h"
#include "build/debugger/tests/DebuggerTestSupport.h"

#include "app/actions/tests/ActionTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;
using testing::ScriptedOutput;
using End = PromptLineReader::End;

// Tests the engine's reading, waiting and writing with no process and no real time. readAllLines()
// runs a PromptLineReader over bytes in memory and keeps with each text how it ended, which the
// table of cases compares. The Engine fixture puts a Probe, a driver whose own operations do
// nothing, on a ScriptedOutput that is both the stream it reads and its clock, so a long wait
// costs no time. What the engine writes goes to a memory stream and what it reports to a log, and
// the tests compare both with exact texts.
struct Line {
    std::string text;
    End end;
    // Lets EXPECT_EQ compare whole vectors of lines, text and ending together.
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Line;
// without it a failure would print raw bytes.
void PrintTo(const Line& l, std::ostream* os)
{
    // The ending is used as the index, so the names must stand in the order of End's enumerators.
    static const char* const kEnds[] = {"Newline", "Prompt", "Piece", "EndOfStream"};
    *os << "{\"" << l.text << "\", " << kEnds[static_cast<int>(l.end)] << "}";
}

std::vector<Line> readAllLines(const std::string& bytes)
{
    auto reader = make<PromptLineReader>();
    reader->setStream(
        Ref<InputStream>(new MemoryInputStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))));
    std::vector<Line> out;
    while (!reader->isEndOfStream()) {
        const String text = reader->readLine();
        // After a final newline the reader learns of the end only by reading once more, which
        // gives an empty text that is no line. A last line without a newline, such as the "d" of
        // "a\r\nb\rc\nd", has text and is kept with EndOfStream.
        if (reader->lastEnd() == End::EndOfStream && text.isEmpty())
            break;
        out.push_back({text.str(), reader->lastEnd()});
    }
    return out;
}

struct ReaderCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // A std::string, since a case may hold a NUL byte. Such a case must give its length, as the
    // one with 9 bytes does, or the literal would end at the NUL.
    std::string bytes;
    std::vector<Line> lines;
};

// A prompt has no newline after it and is known by its text alone: "> " at the start of a line, or
// a name with a number in brackets and one blank. "b[1] " is one, while "[1] " has no name. The
// prompt takes just one blank, so "main[1]   [1] A.f" leaves two to the line that follows. Bytes
// that are not UTF-8 are read as Windows-1252, where 0x80 is the euro sign, and 0x81, which has no
// character there, is shown as \x81.
const ReaderCase kReaderCases[] = {
    {"PromptAlone", "> ", {{"> ", End::Prompt}}},
    {"PromptThenReplyOnItsLine", "> run\n", {{"> ", End::Prompt}, {"run", End::Newline}}},
    {"TextBeforeAngleIsNoPrompt", "x> y\n", {{"x> y", End::Newline}}},
    {"ThreadPrompt",
     "main[1]   [1] A.f (A.java:3)\n",
     {{"main[1] ", End::Prompt}, {"  [1] A.f (A.java:3)", End::Newline}}},
    {"FourCharacterBracketIsAPrompt", "b[1] x\n", {{"b[1] ", End::Prompt}, {"x", End::Newline}}},
    {"ThreeCharactersAreNoPrompt", "[1] x\n", {{"[1] x", End::Newline}}},
    {"LeadingBlankIsNoPrompt", " ab[1] x\n", {{" ab[1] x", End::Newline}}},
    {"BracketWithoutNumberIsNoPrompt", "abc] x\n", {{"abc] x", End::Newline}}},
    {"ValueLineIsNoPrompt",
     "args = instance of java.lang.String[0] (id=414)\n",
     {{"args = instance of java.lang.String[0] (id=414)", End::Newline}}},
    {"FieldLineIsNoPrompt",
     "values: instance of int[2] (id=520)\n",
     {{"values: instance of int[2] (id=520)", End::Newline}}},
    {"CrLfLoneCrLoneLf",
     "a\r\nb\rc\nd",
     {{"a", End::Newline}, {"b", End::Newline}, {"c", End::Newline}, {"d", End::EndOfStream}}},
    {"CrThenCharacterStartsNextLine", "a\rb\n", {{"a", End::Newline}, {"b", End::Newline}}},
    {"TabKept", "s = \"a\tb\"\n", {{"s = \"a\tb\"", End::Newline}}},
    {"NulAndControlBytesShown",
     std::string("a\0b\x1b[0m\x7f\n", 9),
     {{"a\\x00b\\x1B[0m\\x7F", End::Newline}}},
    {"Utf8Kept", "caf\xc3\xa9\n", {{"caf\xc3\xa9", End::Newline}}},
    {"Windows1252Read", "caf\xe9 \x80 \xff\n", {{"caf\xc3\xa9 \xe2\x82\xac \xc3\xbf", End::Newline}}},
    {"UndefinedWindows1252Shown", "a\x81\n", {{"a\\x81", End::Newline}}},
    {"EmptyLines", "\n\n", {{"", End::Newline}, {"", End::Newline}}},
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, CutsLinesAndPrompts)
{
    EXPECT_EQ(readAllLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(DebuggerEngine, Reader, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DebuggerEngine, ALongLineComesInPiecesThatKeepUtf8Whole)
{
    std::string line(100 * 1024, 'x');
    // The two bytes of the character are placed so that a cut at exactly kMaxLine would part them.
    // The first piece must therefore end one byte early, and the second begin with both.
    line[PromptLineReader::kMaxLine - 1] = '\xc3'; // "é" across the first piece's end
    line[PromptLineReader::kMaxLine] = '\xa9';
    const auto lines = readAllLines(line + "\nnext\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].end, End::Piece);
    EXPECT_EQ(lines[0].text.size(), PromptLineReader::kMaxLine - 1);
    EXPECT_EQ(lines[1].end, End::Newline);
    EXPECT_EQ(lines[1].text.substr(0, 3), "\xc3\xa9x");
    // The lengths add up to the whole line, so nothing is lost or doubled at the cut.
    EXPECT_EQ(lines[0].text.size() + lines[1].text.size(), line.size());
    EXPECT_EQ(lines[2].text, "next");
}

// An engine on a scripted output, writing into memory, with a log of its own.
class Engine : public ::testing::Test {
protected:
    class Probe : public Extends<Probe, DebuggerImpl> {
    public:
        static constexpr const char* s_className = "EngineProbe";
        // Records the line before passing it on, which lets a test tell lines handled by the
        // driver from those taken as a reply.
        void handleLine(const app::LogWriter& log, const String& line) override
        {
            handled.push_back(line.str());
            DebuggerImpl::handleLine(log, line);
        }
        // From here on the operations are stubs that make the class complete; the tests call only
        // what the engine itself provides.
        Ref<ObjectGroup> getCallStack() override { return nullptr; }
        Ref<ObjectGroup> getLocals() override { return nullptr; }
        Ref<ObjectGroup> getClasses() override { return nullptr; }
        Ref<ObjectGroup> getRegisters() override { return nullptr; }
        Ref<VarDataBase> dump(const String&) override { return nullptr; }
        void expand(VarDataObject*) override {}
        bool readMemory(std::uint32_t, int, std::uint8_t*) override { return false; }
        void moveStackFrame(int) override {}
        Ref<ObjectGroup> getThreads() override { return nullptr; }
        Ref<ThreadData> getActiveThread() override { return nullptr; }
        void setActiveThread(ThreadData*) override {}
        void suspendThread(ThreadData*) override {}
        void resumeThread(ThreadData*) override {}
        void terminateThread(ThreadData*) override {}
        void setBreakpoint(const String&, int) override {}
        void clearBreakpoint(const String&, int) override {}
        void stepOver() override {}
        void stepOut() override {}
        void stepInto() override {}
        void runToCursor(const String&) override {}
        void continueExecution() override {}
        void breakExecution() override {}
        void stopDebugging() override {}
        std::vector<std::string> handled;
    };

    Engine()
    {
        engine->setStreams(output, input);
        // The script is the clock as well, so waiting for text is what moves the time on.
        engine->setClock(output.get());
        engine->setLog(app::LogWriter(log.get()));
        engine->acceptCommandsNow();
    }
    std::vector<std::string> lines() const { return app::testing::logLines(*log); }

    Ref<ScriptedOutput> output = make<ScriptedOutput>();
    Ref<ByteArrayStream> input = newByteArrayStream();
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    // Declared last and so destroyed first, while the streams and the log it was given still
    // exist.
    Ref<Probe> engine = make<Probe>();
};

TEST_F(Engine, AWaitWithoutLimitLastsUntilThePrompt)
{
    // The output never ends in this script, so only the prompt at 100000 ms can finish the wait.
    output->at(0, "Initializing jdb ...\n").at(100000, "> ").endAt(ScriptedOutput::kNever);
    EXPECT_TRUE(engine->waitForInit(DebuggerImpl::kForever));
    EXPECT_EQ(output->nowMs(), 100000);
    // The title stands alone and the lines that belong to it are indented by two blanks, the
    // prompt included.
    EXPECT_THAT(lines(), ElementsAre("init", "  Initializing jdb ...", "  > "));
    EXPECT_FALSE(engine->isFinished());
}

TEST_F(Engine, AWaitTimesOutCountedFromTheLastLine)
{
    output->at(0, "a\n").at(4000, "b\n").endAt(ScriptedOutput::kNever);
    const app::LogWriter writer(log.get());
    EXPECT_FALSE(engine->waitForReply(writer, 5000));
    // The limit starts again with each line: "b" came at 4000, so the wait gives up at 4000 + 5000
    // = 9000 and not at 5000.
    EXPECT_EQ(output->nowMs(), 9000);
    EXPECT_THAT(lines(), ElementsAre("a", "b"));
    EXPECT_FALSE(engine->isFinished()) << "a time-out does not end the session";
}

TEST_F(Engine, ACommandWritesItsTextAndGathersItsReplyUnderItsTitle)
{
    // The script has an empty line between the frames, which shows up neither in the reply nor in
    // the log. The prompt has no newline and ends the reply as its last item.
    output->at(10, "  [1] A.f (A.java:3)\n\n  [2] A.main (A.java:9)\nmain[1] ").endAt(ScriptedOutput::kNever);
    const Ref<ObjectGroup> reply = engine->doCommand("getCallStack", "where\n");
    EXPECT_EQ(testing::written(*input), "where\n");
    std::vector<std::string> texts;
    for (const Ref<Object>& item : *reply)
        texts.push_back(item->toString().str());
    EXPECT_THAT(texts, ElementsAre("  [1] A.f (A.java:3)", "  [2] A.main (A.java:9)", "main[1] "));
    // The log adds two blanks to the two each frame line already has, which makes four.
    EXPECT_THAT(lines(), ElementsAre("getCallStack", "    [1] A.f (A.java:3)", "    [2] A.main (A.java:9)",
                                     "  main[1] "));
    EXPECT_TRUE(engine->handled.empty()) << "reply lines never reach the line handler";
}

TEST_F(Engine, CommandTextsEndWithLfOrCrLf)
{
    engine->sendCommand("stop at", "Hello:4");
    engine->sendIntCommand("up", 3);
    engine->sendLocationCommand("clear", "Hello", 9);
    // The parts are joined by a blank, a location as class:line, and the helpers add the line's
    // end themselves, unlike doCommand(), whose caller passes it in the text.
    EXPECT_EQ(testing::written(*input), "stop at Hello:4\nup 3\nclear Hello:9\n");
}

TEST_F(Engine, TheEndOfTheOutputEndsTheSession)
{
    output->at(0, "bye\n").endAt(50);
    const app::LogWriter writer(log.get());
    // Even a wait without a limit must return when the output ends, or it would hang once the
    // debugger is gone.
    EXPECT_FALSE(engine->waitForReply(writer, DebuggerImpl::kForever));
    EXPECT_TRUE(engine->isFinished());
    // The result is an empty group and not null, so a caller can go through it without a check.
    EXPECT_TRUE(engine->doCommand("where", "where\n")->isEmpty());
    EXPECT_EQ(testing::written(*input), "") << "a finished session writes nothing";
}

TEST_F(Engine, TheReaderLoopHandsEveryLineToTheDriver)
{
    output->at(0, "one\n").at(500, "two\n> ").endAt(1000);
    // Runs on the test's own thread and returns when the output ends at 1000, so the results can
    // be read without locking. With no command waiting, the prompt goes to the line handler too.
    engine->readerLoop();
    EXPECT_THAT(engine->handled, ElementsAre("one", "two", "> "));
    EXPECT_TRUE(engine->isFinished());
}

TEST_F(Engine, WithoutAConsoleWindowTheConsoleSaysSo)
{
    // The engine was given no console, so the request must leave a line in the log instead of
    // passing silently.
    engine->showConsole();
    EXPECT_THAT(lines(), ElementsAre("Console not available"));
}

} // namespace
} // namespace olv::build
