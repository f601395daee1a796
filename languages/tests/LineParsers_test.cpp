// INI files, project files and plain text into trees: sections, key = value entries, other
// lines and comments, the project file's five groups, and plain text line by line.
#include "languages/tests/LanguageParse.h"

#include "codemodel/tests/SavedTree.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using testing::outline;

struct LineCase {
    const char* name;
    const char* text;
    // The outline of the file's children, two blanks deeper per level, so an entry indented under
    // "block s" belongs to that section. An object without text shows its kind alone, as "block"
    // for "[]".
    const char* tree;
};

// The first "=" of a line ends the key, even inside an operator: "a+=1" gives key "a+" and value
// "1", "b==2" gives "b" and "=2". A section name runs to the last "]" of its line, so "[a]b] tail"
// is named "a]b" and the tail is dropped; the outline shows "a ] b" because spaced puts a blank
// between a group's tokens.
const LineCase kIniCases[] = {
    {"TwoSectionsHoldTheirLines", "top=1\n[one]\na = 1\n[two]\nb=2\n",
     "prop top|1\nblock one\n  prop a|1\nblock two\n  prop b|2\n"},
    {"EmptyValue", "[s]\nkey =\nother=  \n", "block s\n  prop key|\n  prop other|\n"},
    {"ValueKeepsSlashesAndHashes", "[s]\nurl = http://x/y // z\nc = a;b#c\n",
     "block s\n  prop url|http://x/y // z\n  prop c|a;b#c\n"},
    {"CommentsOnlyAtLineStart", "; one\n  # two\n[s] \n;three\nk=v\n",
     "// ; one\n// # two\nblock s\n  // ;three\n  prop k|v\n"},
    {"BlanksInsideKept", "[a b]\nmy key =  two  words \n", "block a b\n  prop my key|two  words\n"},
    {"OneTokenLineStaysAlone", "[s]\nlonely\nbar = 1\n", "block s\n  line lonely\n  prop bar|1\n"},
    {"OtherLinesAreTokenArrays", "[s]\nsome words here\n", "block s\n  line some words here\n"},
    {"SectionNameToLastBracket", "[a]b] tail\nk=v\n", "block a ] b\n  prop k|v\n"},
    {"OpenBracketWithoutClose", "[open\nk=v\n", "block open\n  prop k|v\n"},
    {"EmptySectionName", "[]\nk=v\n", "block\n  prop k|v\n"},
    {"EqualsInsideOperators", "[s]\na+=1\nb==2\nc <= 3\n",
     "block s\n  prop a+|1\n  prop b|=2\n  prop c <|3\n"},
    {"DuplicateKeysAndSectionsKept", "[s]\nk=1\nk=2\n[s]\nk=3\n",
     "block s\n  prop k|1\n  prop k|2\nblock s\n  prop k|3\n"},
    {"QuotesAreNoStrings", "[s]\nk = \"a b\" 'c'\n", "block s\n  prop k|\"a b\" 'c'\n"},
    {"CrLfLines", "[s]\r\nk=v\r\n\r\nj=w", "block s\n  prop k|v\n  prop j|w\n"},
};

// Needs no set-up of its own: parseIni goes through tokenize, which registers the classes.
class IniParser : public ::testing::TestWithParam<LineCase> {};

TEST_P(IniParser, BuildsTheTree)
{
    // A null file gives an empty outline, which differs from each tree in the table, so a failed
    // parse is reported as a mismatch.
    EXPECT_EQ(outline(testing::parseIni(GetParam().text).get()), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(Files, IniParser, ::testing::ValuesIn(kIniCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniParserBlocks, SectionLines)
{
    const auto file = testing::parseIni("a=1\n[one]\nb=2\n\nc=3\n[two]\n");
    ASSERT_EQ(file->getChildCount(), 3);
    auto* one = dynamic_cast<codemodel::ObjectNamedBlock*>(file->getChild(1));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->getLineFirst(), 1);
    EXPECT_EQ(one->getLineLast(), 4);
    EXPECT_EQ(one->getState(), 0);
    const auto loaded = codemodel::testing::saveAndLoad(file.get(), "ini");
    EXPECT_EQ(outline(loaded.get()), outline(file.get()));
}

// An entry's value is the text after "=" as written, ends trimmed: "$", "{" and the words
// beside them gain no blanks, whatever tokens the tokenizer cuts them into.
TEST(IniParserValues, TextAsWritten)
{
    const std::pair<const char*, const char*> kValues[] = {
        {"$HOME/x", "$HOME/x"},
        {"-L${libdir} -lm", "-L${libdir} -lm"},
        {"a$b", "a$b"},
        {"  x  y\t ", "x  y"},
        {"%h/.cache", "%h/.cache"},
        {"@LIBDIR@/a.so", "@LIBDIR@/a.so"},
        {"1.5e3", "1.5e3"},
        {"http://h:80/p?q=1", "http://h:80/p?q=1"},
    };
    for (const auto& [written, value] : kValues) {
        // Nothing is put between "=" and the text, so the blanks around a value are those of the
        // table: "  x  y\t " loses its ends and keeps the two blanks inside.
        const auto file = testing::parseIni(std::string("[s]\nk =") + written + "\n");
        auto* section = file ? dynamic_cast<codemodel::ObjectNamedBlock*>(file->getChild(0)) : nullptr;
        auto* entry = section ? dynamic_cast<codemodel::ObjectTokenProp*>(section->getChild(0)) : nullptr;
        // Each cast above passes a null on, so a missing file, section or entry ends here with the
        // text that caused it.
        ASSERT_TRUE(entry) << written;
        EXPECT_EQ(entry->tokenToString(entry->getValueToken()).str(), value) << written;
        // The entry's own text sets one blank on both sides of "=", although the source has none
        // after it.
        EXPECT_EQ(entry->toString().str(), std::string("k = ") + value) << written;
    }
}

// The five groups come first and in a fixed order, even when "Type" is the first line, and lines
// that stand apart meet in them, as both "Form" entries do. The first entry brings in all five,
// filled or not; a file with only a comment gets none. The key has to match whole: "Form1" stays
// outside the Forms group.
const LineCase kVbpCases[] = {
    {"EntriesGoToTheirGroups",
     "Type=Exe\nReference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation\n"
     "Object={831FDD16-0C5C-11D2}#2.0#0; MSCOMCTL.OCX\nForm=frmMain.frm\nModule=Module1; Module1.bas\n"
     "Class=CItem; CItem.cls\nForm=frmAbout.frm\nName=\"Project1\"\n[MS Transaction Server]\nAutoRefresh=1\n",
     "group Objects\n"
     "  prop Object|{831FDD16-0C5C-11D2}#2.0#0; MSCOMCTL.OCX\n"
     "group References\n"
     "  prop Reference|*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation\n"
     "group Forms\n"
     "  prop Form|frmMain.frm\n"
     "  prop Form|frmAbout.frm\n"
     "group Classes\n"
     "  prop Class|CItem; CItem.cls\n"
     "group Modules\n"
     "  prop Module|Module1; Module1.bas\n"
     "prop Type|Exe\n"
     "prop Name|\"Project1\"\n"
     "block MS Transaction Server\n"
     "  prop AutoRefresh|1\n"},
    {"GroupsMadeOnceEvenWhenEmpty", "Type=Exe\nVersion=1\n",
     "group Objects\ngroup References\ngroup Forms\ngroup Classes\ngroup Modules\nprop Type|Exe\nprop "
     "Version|1\n"},
    {"NoEntryNoGroups", "; only a comment\n", "// ; only a comment\n"},
    {"WorkspaceLines", "Form1 = 52, 52, 700, 500, C, 26, 26, 674, 474, C\n",
     "group Objects\ngroup References\ngroup Forms\ngroup Classes\ngroup Modules\n"
     "prop Form1|52, 52, 700, 500, C, 26, 26, 674, 474, C\n"},
};

class VbpParser : public ::testing::TestWithParam<LineCase> {};

TEST_P(VbpParser, BuildsTheTree)
{
    EXPECT_EQ(outline(testing::parseVbp(GetParam().text).get()), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(Files, VbpParser, ::testing::ValuesIn(kVbpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VbpParserGroups, GroupsSaveAndLoad)
{
    // One entry lands in a group and one beside the groups, so the round trip covers a filled
    // group, empty ones and a plain entry.
    const auto file = testing::parseVbp("Form=a.frm\nType=Exe\n");
    const auto loaded = codemodel::testing::saveAndLoad(file.get(), "vbp");
    EXPECT_EQ(outline(loaded.get()), outline(file.get()));
}

TEST(TextParser, EveryLineIsATokenArray)
{
    // An empty line makes no object, and a line loses the blanks at its ends but keeps those
    // inside.
    EXPECT_EQ(outline(testing::parseText("first line\n\n   second  line  \n/* not a comment */\n").get()),
              "line first line\nline second  line\nline /* not a comment */\n");
    EXPECT_EQ(outline(testing::parseText("").get()), "");
}

// Comment tokens of another tokenizer make comment objects; a line of other tokens keeps them.
TEST(TextParser, CommentTokensBecomeComments)
{
    const auto file =
        testing::parseWith<ParserText, parsing::NestedTokenizerRC>("// one\nA // two\n/* x */ /* y */\n");
    EXPECT_EQ(outline(file.get()), "// // one\nline A // two\n// /* x */\n");
    auto* both = dynamic_cast<codemodel::ObjectComment*>(file->getChild(2));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->getCommentCount(), 2);
}

} // namespace
} // namespace olv::languages
