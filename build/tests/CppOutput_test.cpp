// The tools' output as log items: the Microsoft and GNU lines, their renderings, counts,
// continuation runs, file names made absolute, and lines without a place.
#include "build/tests/DspTestSupport.h"

#include "build/CppOutput.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

namespace olv::build {
namespace {

using app::LogItem;

// One classified line: its class, its rendering, and the place it names.
struct Classified {
    // The runtime class name, which lets one table tell plain items, notes, errors and warnings
    // apart.
    std::string className;
    std::string text;
    std::string file;
    int line = 0;
    // -1 means that no column was named. A missing line number is 0 instead.
    int column = -1;
};

// Hands one line straight to the parser, with no log between. Grouping into runs and the counts of
// a whole output are checked by the tests further down.
Classified classify(CppOutputParser& parser, const std::string& line, bool compile)
{
    const Ref<LogItem> item = compile ? parser.parseCompileLine(line) : parser.parseLinkLine(line);
    Classified c;
    c.className = item->getClass()->getClassName().str();
    c.text = item->toString().str();
    if (const auto* located = dynamic_cast<const app::FileLocationLogItem*>(item.get())) {
        c.file = located->m_fileName.str();
        c.line = located->m_lineNumber;
        c.column = located->m_col;
    }
    // Linker errors keep their file in a field of their own. Linker warnings do not pass this
    // cast, so their rows expect an empty file even where the text names a library.
    if (const auto* link = dynamic_cast<const LinkErrorLogItem*>(item.get()))
        c.file = link->m_strFile.str();
    return c;
}

// One row: gnu chooses the parser, compile the method that reads the line. The last three fields
// default to the values of an item without a place, so such rows end after the text.
struct Case {
    const char* name;
    bool gnu;
    bool compile;
    std::string line;
    std::string className;
    std::string text;
    std::string file = "";
    int lineNumber = 0;
    int column = -1;
};

TEST(CppOutput, Lines)
{
    testing::registerClasses();
    const Case cases[] = {
        // The Microsoft tools.
        {"MsError", false, true, "c:\\src\\a.cpp(12) : error C2065: 'x' : undeclared identifier",
         "CppErrorLogItem", "Error C2065 in c:\\src\\a.cpp(12) : 'x' : undeclared identifier",
         "c:\\src\\a.cpp", 12},
        {"MsFatal", false, true, "c:\\src\\a.cpp(3) : fatal error C1083: Cannot open include file",
         "CppErrorLogItem", "Fatal Error C1083 in c:\\src\\a.cpp(3) : Cannot open include file",
         "c:\\src\\a.cpp", 3},
        {"MsWarning", false, true, "a.cpp(7) : warning C4101: 'i' : unreferenced local variable",
         "CppWarningLogItem", "Warning C4101 in /w/a.cpp(7) : 'i' : unreferenced local variable", "/w/a.cpp",
         7},
        {"MsEcho", false, true, "a.cpp", "LogItem", "a.cpp"},
        {"MsOther", false, true, "Note: something : else", "LogItem", "Note: something : else"},
        {"MsNoKind", false, true, "cl : Command line warning D4002 : ignoring unknown option '/Q'", "LogItem",
         "cl : Command line warning D4002 : ignoring unknown option '/Q'"},
        {"MsNoLineNumber", false, true, "a.cpp : warning C4001: nonstandard", "CppWarningLogItem",
         "Warning C4001 in /w/a.cpp : nonstandard", "/w/a.cpp", 0},
        {"LinkFatal", false, false, "LINK : fatal error LNK1104: cannot open file \"x.lib\"",
         "LinkErrorLogItem", "Link Error LNK1104 in () : cannot open file \"x.lib\""},
        {"LinkWarning", false, false, "LINK : warning LNK4098: defaultlib \"LIBC\" conflicts",
         "LinkWarningLogItem", "Link Warning LNK4098 : defaultlib \"LIBC\" conflicts"},
        {"LinkOther", false, false, "LINK : LNK6004: a.exe not found", "LinkWarningLogItem",
         "Link Warning LNK6004 : a.exe not found"},
        {"LinkMember", false, false, "LIBCMT.lib(crt0.obj) : error LNK2001: unresolved external symbol _main",
         "LinkErrorLogItem", "Link Error LNK2001 in LIBCMT.lib(crt0.obj) : unresolved external symbol _main",
         "LIBCMT.lib"},
        {"LinkMemberWarning", false, false, "LIBCMT.lib(crt0.obj) : warning LNK4006: twice",
         "LinkWarningLogItem", "Link Warning LNK4006 in LIBCMT.lib : twice"},
        {"Indented", false, true, "        could be 'int f(int)'", "CppLogItem",
         "        could be 'int f(int)'"},
        // The GNU tools.
        {"GnuWarning", true, true, "a.c:12: warning: unused variable", "CppWarningLogItem",
         "Warning in /w/a.c(12) : unused variable", "/w/a.c", 12},
        {"GnuWarningColumn", true, true, "src/a.c:12:5: warning: unused variable 'x' [-Wunused-variable]",
         "CppWarningLogItem", "Warning in /w/src/a.c(12, 5) : unused variable 'x' [-Wunused-variable]",
         "/w/src/a.c", 12, 5},
        {"GnuError", true, true, "a.c:6:16: error: 'y' undeclared", "CppErrorLogItem",
         "Error in /w/a.c(6, 16) : 'y' undeclared", "/w/a.c", 6, 16},
        {"GnuFatal", true, true, "a.c:2:10: fatal error: x.h: No such file or directory", "CppErrorLogItem",
         "Fatal Error in /w/a.c(2, 10) : x.h: No such file or directory", "/w/a.c", 2, 10},
        {"GnuBareError", true, true, "a.c:12: something wrong", "CppErrorLogItem",
         "Error in /w/a.c(12) : something wrong", "/w/a.c", 12},
        {"GnuAbsolute", true, true, "/src/a.c:1:1: error: x", "CppErrorLogItem",
         "Error in /src/a.c(1, 1) : x", "/src/a.c", 1, 1},
        {"GnuNote", true, true, "a.c:6:16: note: each undeclared identifier", "CppLogItem",
         "a.c:6:16: note: each undeclared identifier"},
        {"GnuInFunction", true, true, "a.c: In function 'main':", "CppLogItem", "a.c: In function 'main':"},
        {"GnuTopLevel", true, true, "inc.h: At top level:", "CppLogItem", "inc.h: At top level:"},
        {"GnuIncludedFrom", true, true, "In file included from a.c:2:", "CppLogItem",
         "In file included from a.c:2:"},
        {"GnuProgramFatal", true, true, "cc1: fatal error: nosuch.c: No such file or directory",
         "CppErrorLogItem", "Fatal Error : nosuch.c: No such file or directory"},
        {"GnuProgramWarning", true, true, "cc1plus: warning: option valid for C", "CppWarningLogItem",
         "Warning : option valid for C"},
        {"GnuPlain", true, true, "compilation terminated.", "LogItem", "compilation terminated."},
        {"GnuSummary", true, true, "2 warnings and 1 error generated.", "LogItem",
         "2 warnings and 1 error generated."},
        {"Windres", true, true, "i686-w64-mingw32-windres: app.rc:3: syntax error", "CppErrorLogItem",
         "Error in /w/app.rc(3) : syntax error", "/w/app.rc", 3},
        {"WindresPlain", true, true, "i686-w64-mingw32-windres: preprocessing failed.", "LogItem",
         "i686-w64-mingw32-windres: preprocessing failed."},
        {"LdCannotFind", true, false, "/usr/bin/ld: cannot find -lfoo: No such file or directory",
         "LinkErrorLogItem", "Link Error  in () : cannot find -lfoo: No such file or directory"},
        {"LdInFunction", true, false, "/usr/bin/ld: /tmp/cc3HT8vU.o: in function `main':", "CppLogItem",
         "/usr/bin/ld: /tmp/cc3HT8vU.o: in function `main':"},
        {"UndefinedReference", true, false, "link.c:(.text+0x5): undefined reference to `missing'",
         "LinkErrorLogItem", "Link Error  in /w/link.c() : undefined reference to `missing'", "/w/link.c"},
        {"MinGwUndefinedReference", true, false,
         "/usr/bin/i686-w64-mingw32-ld: /tmp/cc.o:link.c:(.text+0xc): undefined reference to `missing'",
         "LinkErrorLogItem", "Link Error  in /w/link.c() : undefined reference to `missing'", "/w/link.c"},
        {"Collect2", true, false, "collect2: error: ld returned 1 exit status", "LinkErrorLogItem",
         "Link Error  in () : ld returned 1 exit status"},
        {"LdWarning", true, false, "/usr/bin/ld: warning: a.o: missing .note.GNU-stack section",
         "LinkWarningLogItem", "Link Warning  : a.o: missing .note.GNU-stack section"},
        {"DriverLinkError", true, false, "clang: error: linker command failed with exit code 1",
         "LinkErrorLogItem", "Link Error  in () : linker command failed with exit code 1"},
        {"DriverCompileError", true, true, "gcc: error: unrecognized command-line option '-Q'",
         "CppErrorLogItem", "Error : unrecognized command-line option '-Q'"},
        {"Colours", true, true, "\x1b[01m\x1b[Ka.c:3:1:\x1b[m\x1b[K \x1b[01;35m\x1b[Kwarning: \x1b[m\x1b[Kx",
         "CppWarningLogItem", "Warning in /w/a.c(3, 1) : x", "/w/a.c", 3, 1},
        {"ColumnWithoutLine", true, true, "a.c:x5: junk", "LogItem", "a.c:x5: junk"},
        {"HugeLineNumber", true, true, "a.c:123456789012: error: x", "CppErrorLogItem", "Error in /w/a.c : x",
         "/w/a.c", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held through the base class, since the row decides at run time which rule set reads the
        // line.
        std::unique_ptr<CppOutputParser> parser;
        if (c.gnu)
            parser = std::make_unique<GnuCppOutputParser>();
        else
            parser = std::make_unique<MsCppOutputParser>();
        parser->setWorkingFolder("/w");
        // The line methods are called directly here, so colour escapes are taken out first. The
        // "Colours" row depends on it: its escapes sit inside the place and before the word
        // "warning".
        const Classified got = classify(*parser, stripColourEscapes(c.line).str(), c.compile);
        EXPECT_EQ(got.className, c.className);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.file, c.file);
        EXPECT_EQ(got.line, c.lineNumber);
        EXPECT_EQ(got.column, c.column);
    }
}

// Covers a whole output: what counts as an item, what counts as an error or warning, and how
// indented lines following one another are gathered under the first of them.
TEST(CppOutput, CountsAndContinuationRuns)
{
    testing::registerClasses();
    const auto log = make<app::ProjectLog>();
    app::LogWriter writer(log.get());
    MsCppOutputParser parser;
    // Mixes both kinds of line end and holds one blank line, so neither a stray CR nor an empty
    // item may appear in the results.
    const std::string output = "a.cpp\r\n"
                               "a.cpp(3) : error C2084: function already has a body\r\n"
                               "        see declaration of 'f'\r\n"
                               "        second line\r\n"
                               "        third line\r\n"
                               "\r\n"
                               "a.cpp(9) : warning C4101: 'i' : unreferenced\n"
                               "a.cpp(10) : warning C4101: 'j' : unreferenced\n"
                               "        only one\n";
    MemoryInputStream in(std::vector<std::uint8_t>(output.begin(), output.end()));
    // Nine lines less the blank one. The result counts the lines placed as children too, which is
    // why it is larger than the six top items below.
    EXPECT_EQ(parser.parseOutput(&in, writer, true), 8);
    EXPECT_EQ(parser.m_errors, 1);
    EXPECT_EQ(parser.m_warnings, 2);
    const std::vector<Ref<LogItem>> top = log->getItems();
    ASSERT_EQ(top.size(), 6u);
    EXPECT_EQ(top[0]->toString(), "a.cpp");
    EXPECT_EQ(top[2]->toString(), "        see declaration of 'f'");
    // The first line of a run is the parent and the rest become its children, so three indented
    // lines give one top item with two children. A run of one, as at the end of this output, has
    // none.
    ASSERT_EQ(top[2]->getChildCount(), 2);
    EXPECT_EQ(top[2]->getChildren()[1]->toString(), "        third line");
    EXPECT_EQ(top[5]->toString(), "        only one");
    EXPECT_EQ(top[5]->getChildCount(), 0);
    // Nothing to read adds nothing.
    MemoryInputStream empty(std::vector<std::uint8_t>{});
    EXPECT_EQ(parser.parseOutput(&empty, writer, true), 0);
    // Blank lines alone give no items, whichever line end they have.
    EXPECT_EQ(parser.parseText("\n\n\r\n", writer, false), 0);
    // A null stream is accepted and read as empty output.
    EXPECT_EQ(parser.parseOutput(nullptr, writer, true), 0);
}

// GNU tools print source excerpts and notes after a diagnostic. These form a run of their own
// after the error and are not put under it.
TEST(CppOutput, GnuRunsOfNotesAndLongLines)
{
    testing::registerClasses();
    const auto log = make<app::ProjectLog>();
    app::LogWriter writer(log.get());
    GnuCppOutputParser parser;
    parser.setWorkingFolder("/proj");
    // Seven lines become five top items: the function line, the error, the run that starts with
    // the excerpt, the warning and the long line. The error ends the first run, which is why the
    // function line stays alone.
    const std::string output = "bad.c: In function 'f':\n"
                               "bad.c:6:16: error: 'y' undeclared\n"
                               "    6 |     return x + y;\n"
                               "      |                ^\n"
                               "bad.c:6:16: note: each undeclared identifier is reported only once\n"
                               "bad.c:5:9: warning: unused variable 'unused'\n" +
                               std::string(100000, 'x') + "\n";
    EXPECT_EQ(parser.parseText(output, writer, true), 7);
    EXPECT_EQ(parser.m_errors, 1);
    EXPECT_EQ(parser.m_warnings, 1);
    const std::vector<Ref<LogItem>> top = log->getItems();
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[1]->getClass()->getClassName(), "CppErrorLogItem");
    // The name in the output is relative, so this also shows that the working folder is applied
    // when a whole text is parsed.
    EXPECT_EQ(static_cast<const app::FileLocationLogItem*>(top[1].get())->m_fileName, "/proj/bad.c");
    EXPECT_EQ(top[2]->getChildCount(), 2); // the excerpt, its caret and the note
    const String cut = top[4]->toString();
    // The 100000 characters are cut to 65536, and the note of 21 characters is added after them,
    // which makes 65557. The bound therefore covers the line's own bytes and not the note.
    EXPECT_EQ(cut.length(), static_cast<int>(CppOutputParser::kMaxLineBytes) + 21);
    // The number is spelled out here, so a change of kMaxLineBytes must be followed in this text.
    EXPECT_TRUE(cut.endsWith(" [cut at 65536 bytes]")) << cut.substring(cut.length() - 40).str();
}

// Items can be made from their class name alone, which needs both the registration and a way to
// construct them without arguments.
TEST(CppOutput, ItemsAreRegistered)
{
    testing::registerClasses();
    for (const char* name :
         {"CppLogItem", "CppErrorLogItem", "CppWarningLogItem", "LinkErrorLogItem", "LinkWarningLogItem"}) {
        SCOPED_TRACE(name);
        const Ref<Object> made = globalRuntime().createObject(name);
        // Stops the test for an unknown name, because the next check uses the object.
        ASSERT_NE(made, nullptr);
        // Asks by name along the base classes, so it fails for a class registered without its link
        // to LogItem.
        EXPECT_TRUE(made->isKindOf("LogItem"));
    }
    CppErrorLogItem error("a.c", "x12", "C1", "m");
    EXPECT_EQ(error.m_lineNumber, 0);
    EXPECT_EQ(error.m_col, -1);
    CppWarningLogItem warning("a.c", "12", "C2", "m");
    // The file name stays relative: joining it to a working folder is the parser's work, not the
    // item's. With no column given, the parentheses hold the line alone.
    EXPECT_EQ(warning.toString(), "Warning C2 in a.c(12) : m");
}

} // namespace
} // namespace olv::build
