// javac's lines as log items: the classifier's cases, the grouping under the last error, and the
// compile result from stand-in compilers.
#include "build/java/JavaLogItems.h"
#include "build/java/JavaToolOutput.h"
#include "build/java/tests/JavaTestSupport.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using testing::logLines;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Feeds compiler text to the three reading steps and compares the log items that come out. A table
// drives parseCompilerLine one line at a time; readLines then passes whole outputs through
// readToolOutput, which adds grouping, line counting and the base folder. The archive test writes
// items out and reads them back, and CompileResult runs shell scripts in place of javac so that
// readCompilerOutput sees a real process with an exit status. The tests build their own
// ProjectLog, and most compare it as text, where a child item is indented by two blanks under its
// parent.
struct LineCase {
    const char* name;
    const char* line;
    const char* className; // of the item made
    const char* shown;     // its rendering in the log
    // Compared only for rows whose item is a JavaErrorLogItem, so the other rows leave both
    // defaults.
    const char* file = "";
    int number = 0;
};

const LineCase kLines[] = {
    {"NoColon", "2 errors", "LogItem", "2 errors"},
    {"ErrorWithFileAndLine", "Bad.java:3: error: cannot find symbol", "JavaErrorLogItem",
     "Error in Bad.java line 3 : error: cannot find symbol", "Bad.java", 3},
    {"BlanksAfterSecondColonDropped", "/src/A.java:12:    ';' expected", "JavaErrorLogItem",
     "Error in /src/A.java line 12 : ';' expected", "/src/A.java", 12},
    {"DriveLetterKept", "C:\\src\\A.java:7: error: x", "JavaErrorLogItem",
     "Error in C:\\src\\A.java line 7 : error: x", "C:\\src\\A.java", 7},
    {"DriveLetterWithoutSecondColon", "C:\\src\\A.java", "LogItem", "C:\\src\\A.java"},
    {"Warning", "W.java:5: warning: [deprecation] f() in W has been deprecated", "JavaWarningLogItem",
     "Error in W.java line 5 : warning: [deprecation] f() in W has been deprecated", "W.java", 5},
    {"Note", "Note: Some input files use unchecked or unsafe operations.  ", "NoteLogItem",
     "Note = Some input files use unchecked or unsafe operations."},
    {"Symbol", "  symbol:   variable zz", "SymbolLogItem", "symbol = variable zz"},
    {"Location", "  location: class Bad", "LocationLogItem", "location = class Bad"},
    {"TrailingBlankInHead", "Note : x", "LogItem", "Note : x"},
    {"SingleColonOtherHead", "error: file not found", "LogItem", "error: file not found"},
    {"EchoedSourceLine", "        label: x = a ? b : c;", "LogItem", "        label: x = a ? b : c;"},
    {"LineNumberNotDecimal", "A.java:1x: no", "LogItem", "A.java:1x: no"},
    {"LineNumberEmpty", "A.java:: no", "LogItem", "A.java:: no"},
    {"LineNumberTooLong", "A.java:1234567890: no", "LogItem", "A.java:1234567890: no"},
    {"LineNumberNineDigits", "A.java:999999999: far", "JavaErrorLogItem",
     "Error in A.java line 999999999 : far", "A.java", 999999999},
    {"LineNumberSigned", "A.java:-3: no", "LogItem", "A.java:-3: no"},
};

class CompilerLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CompilerLine, BecomesItsItem)
{
    registerJavaLogItemClasses();
    const LineCase& c = GetParam();
    const Ref<app::LogItem> item = parseCompilerLine(c.line);
    EXPECT_EQ(item->getClass()->getClassName(), c.className);
    EXPECT_EQ(item->toString(), c.shown);
    // JavaWarningLogItem derives from JavaErrorLogItem, so this branch checks warnings too.
    if (auto* error = dynamic_cast<JavaErrorLogItem*>(item.get())) {
        EXPECT_EQ(error->m_fileName, c.file);
        EXPECT_EQ(error->m_lineNumber, c.number);
        // These lines name no column, and -1 is the value for that.
        EXPECT_EQ(error->m_col, -1);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(JavaOutput, CompilerLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// With the default base, relative file names stay as the tool printed them. Pass a count to get
// the number readToolOutput returns as well as the rendered lines.
std::vector<std::string> readLines(const std::string& output, int* count = nullptr,
                                   const String& base = String())
{
    registerJavaLogItemClasses();
    auto log = make<app::ProjectLog>();
    Ref<InputStream> in(new MemoryInputStream(std::vector<std::uint8_t>(output.begin(), output.end())));
    const int lines = readToolOutput(in.get(), app::LogWriter(log.get()), base);
    if (count)
        *count = lines;
    return logLines(*log);
}

TEST(JavaOutput, ContinuationLinesGoUnderTheLastErrorAndANoteEndsTheGroup)
{
    int count = 0;
    // The text mixes line ends on purpose: "\n", "\r\n", a lone "\r", and a last line with no end
    // at all. It has twelve lines, one of them empty, which gives the count of 11.
    const auto lines = readLines("before\n"
                                 "Bad.java:3: error: cannot find symbol\n"
                                 "        int y = zz;\n"
                                 "                ^\n"
                                 "  symbol:   variable zz\n"
                                 "\n"
                                 "  location: class Bad\r\n"
                                 "Note: Some input files use unchecked or unsafe operations.\n"
                                 "  symbol:   after the note\n"
                                 "W.java:1: warning: [removal] Applet\n"
                                 "1 error\r"
                                 "1 warning",
                                 &count);
    EXPECT_EQ(count, 11) << "empty lines are not counted";
    // The echoed source line keeps its own eight blanks and gains two as a child, hence ten. The
    // note closes the group, so the symbol line after it stands at the top level; the warning then
    // opens a new group that takes in both summary lines.
    EXPECT_THAT(
        lines,
        ElementsAre("before", "Error in Bad.java line 3 : error: cannot find symbol", "          int y = zz;",
                    "                  ^", "  symbol = variable zz", "  location = class Bad",
                    "Note = Some input files use unchecked or unsafe operations.", "symbol = after the note",
                    "Error in W.java line 1 : warning: [removal] Applet", "  1 error", "  1 warning"));
}

TEST(JavaOutput, RelativeFileNamesAreTakenFromTheToolsFolder)
{
    registerJavaLogItemClasses();
    auto log = make<app::ProjectLog>();
    const std::string output = "p/A.java:2: error: x\n/abs/B.java:3: error: y\n";
    Ref<InputStream> in(new MemoryInputStream(std::vector<std::uint8_t>(output.begin(), output.end())));
    // The base is put before "p/A.java" only; "/abs/B.java" is absolute and stays as it is.
    readToolOutput(in.get(), app::LogWriter(log.get()), "/home/dev/src");
    const auto items = log->getItems();
    ASSERT_EQ(items.size(), 2u);
    // The cast to a reference throws if the item has another class, so this checks the class along
    // with the name.
    EXPECT_EQ(dynamic_cast<JavaErrorLogItem&>(*items[0]).m_fileName, "/home/dev/src/p/A.java");
    EXPECT_EQ(dynamic_cast<JavaErrorLogItem&>(*items[1]).m_fileName, "/abs/B.java");
}

TEST(JavaOutput, ItemsKeepTheirClassAndFieldsThroughAnArchive)
{
    registerRuntimeClasses();
    registerJavaLogItemClasses();
    const Ref<app::LogItem> items[] = {make<JavaErrorLogItem>("/a/B.java", 4, "error: x"),
                                       make<JavaWarningLogItem>("/a/C.java", 5, "warning: y"),
                                       make<SymbolLogItem>("variable z"),
                                       make<NoteLogItem>("n"),
                                       make<LocationLogItem>("class B"),
                                       make<JavaLogItem>("plain")};
    for (const Ref<app::LogItem>& item : items) {
        // Writing and reading use separate archives, so nothing but the bytes can carry the item's
        // state across.
        Archive out("items");
        out.writeObject(item.get());
        const std::vector<std::uint8_t> bytes = out.takeBytes();
        Archive in("items", bytes);
        // Asks for the base class although the stored items are of derived classes; the class
        // comparison below shows that the real one was restored.
        const Ref<Object> back = in.readObject("LogItem");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getClass(), item->getClass());
        // The rendering of an error or warning contains its file, line and text, so a field lost
        // on the way shows up here.
        EXPECT_EQ(back->toString(), item->toString());
    }
}

// Output that is no compiler text at all: every non-empty line still becomes exactly one item.
TEST(JavaOutput, HostileBytesGiveOneItemPerLine)
{
    std::string bytes;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the top byte is used because the low bits of such a
    // generator repeat after a short period.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245 + 12345;
        bytes += static_cast<char>(seed >> 24);
    }
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end.
    bytes += std::string("\0\0A.java:\0:\0\n\xff\xfe:1:\xc3\n", 19);
    int count = 0;
    const auto lines = readLines(bytes, &count);
    EXPECT_GT(count, 0);
    // An item dropped, or one rendered as two lines, would make the numbers differ.
    EXPECT_EQ(static_cast<int>(lines.size()), count);
}

// Runs a script as tools/javac and reads its output the way a compile does. Each call replaces the
// script and starts a new log, so `lines` holds the last run only.
class CompileResult : public testing::JavaToolsFixture {
protected:
    int compileWith(const std::string& script, std::vector<std::string>& lines)
    {
        tool("javac", script);
        auto log = make<app::ProjectLog>();
        const app::LogWriter writer(log.get());
        String reason;
        const Ref<Process> javac =
            Runtime::getRuntime().exec({path("tools/javac")}, String(), false, nullptr, true);
        // The base is the ws folder, which is why "A.java" is expected as ws/A.java below.
        const int result = readCompilerOutput(javac.get(), writer, path("ws"));
        lines = logLines(*log);
        return result;
    }
};

TEST_F(CompileResult, FollowsTheExitStatusWithBothStreamsInOrder)
{
    std::vector<std::string> lines;
    EXPECT_EQ(compileWith("echo 'Note: only a note' >&2; exit 0", lines), 0);
    EXPECT_THAT(lines, ElementsAre("Note = only a note"));
    // The error goes to stderr between two lines on stdout. "out2" ends up under the error only if
    // both streams are read in the order they were written.
    EXPECT_EQ(compileWith("echo out1; echo 'A.java:1: error: e' >&2; echo out2; exit 1", lines), 1);
    EXPECT_THAT(lines,
                ElementsAre("out1", "Error in " + path("ws/A.java").str() + " line 1 : error: e", "  out2"));
    // The exit status decides, not the text: no line here looks like an error, and status 2 still
    // gives 1.
    EXPECT_EQ(compileWith("echo 'printed but failed'; exit 2", lines), 1);
    EXPECT_EQ(compileWith("exit 0", lines), 0);
    EXPECT_TRUE(lines.empty());
}

// A null process counts as a failed compile: the result is 1, as for a compiler that reports
// errors, and the log says so.
TEST(JavaOutput, NoProcessLogsFailedAndGivesOne)
{
    auto log = make<app::ProjectLog>();
    EXPECT_EQ(readCompilerOutput(nullptr, app::LogWriter(log.get())), 1);
    EXPECT_THAT(logLines(*log), ElementsAre("\tFailed"));
    EXPECT_EQ(readCompilerOutput(nullptr, app::LogWriter()), 1) << "a null writer only counts";
}

} // namespace
} // namespace olv::build
