// Hostile input for the resource-script, INI, project-file and plain-text parsers: nesting past
// the container bound, comments and lines that never end, huge counts, random bytes and every
// cut of good files. Each answers with a tree or the runtime's exception, never a crash or hang.
#include "languages/tests/LanguageParse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::languages {
namespace {

using ::testing::HasSubstr;
using testing::outline;
using testing::parseIni;
using testing::parseRc;
using testing::parseText;
using testing::parseVbp;

// Reserves the full size once, since the callers build texts of up to a hundred megabytes. Zero
// times gives an empty string.
std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(TextParsersHostile, HundredThousandNestedBeginsStopAtTheBound)
{
    // Three ways to open a level: a bare BEGIN, a POPUP with its BEGIN, and a brace. The trace
    // names the one that failed.
    for (const char* level : {"BEGIN\n", "POPUP \"p\"\nBEGIN\n", "{"}) {
        SCOPED_TRACE(level);
        try {
            parseRc("1 MENU\n" + repeat(level, 100000));
            // Reached only if parseRc returns. The failure is recorded, not thrown, so the catch
            // below does not swallow it.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The text is checked so that some other parse error does not pass for the nesting
            // bound.
            EXPECT_THAT(e.getMessage().str(), HasSubstr("containers nested"));
        }
    }
}

TEST(TextParsersHostile, NestingUpToTheBoundParses)
{
    // The file and the menu take two of the open containers.
    const int popups = parsing::TextParser::kMaxOpenContainers - 2;
    // None of the blocks is closed, so at the MENUITEM the file, the menu and the popups are all
    // open at once, exactly kMaxOpenContainers of them. One more level would belong to the test
    // above.
    const auto file =
        parseRc("1 MENU\nBEGIN\n" + repeat("POPUP \"p\"\nBEGIN\n", popups) + "MENUITEM \"x\", 1\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getChildCount(), 1);
}

TEST(TextParsersHostile, HundredThousandStrayEnds)
{
    // Closers with nothing open come both before and after the one statement. The outline must
    // hold that statement alone, so neither run may leave a node or end the parse early.
    const auto file = parseRc(repeat("END\n", 100000) + "A 1\n" + repeat("}", 100000));
    EXPECT_EQ(outline(file.get()), "stmt A 1\n");
}

TEST(TextParsersHostile, UnclosedCommentAtTheTopOfAHundredMegabytes)
{
    std::string script = "/* never closed\n";
    // The repeated line is 38 bytes long, so the division gives 2759410 copies, just under 100
    // MiB. It holds no comment closer, so the opening comment runs to the end of the text and is
    // the file's only child.
    script += repeat("1 MENU BEGIN MENUITEM \"a\", 1 END // x\n", (100u << 20) / 38);
    const auto file = parseRc(script);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->getChildCount(), 1);
    EXPECT_TRUE(dynamic_cast<codemodel::ObjectComment*>(file->getChild(0)));
}

TEST(TextParsersHostile, CommentsInsideOneStatement)
{
    const auto file =
        parseRc("1 DIALOG 0,0,1,1\nBEGIN\nLTEXT \"a\", 1,\n" + repeat("/* c */ 2,\n", 5000) + "3\nEND\n");
    ASSERT_EQ(file->getChildCount(), 1);
    auto* dialog = dynamic_cast<codemodel::ObjectBlock*>(file->getChild(0));
    ASSERT_TRUE(dialog);
    // 5000 comments plus the one LTEXT statement they interrupt: a comment must not split the
    // statement around it.
    EXPECT_EQ(dialog->getChildCount(), 5001);
}

TEST(TextParsersHostile, TenMegabyteIniLine)
{
    const auto file = parseIni("[s]\nkey = " + repeat("word, ", (10u << 20) / 6) + "\nnext = 1\n");
    ASSERT_EQ(file->getChildCount(), 1);
    auto* section = dynamic_cast<codemodel::ObjectBlock*>(file->getChild(0));
    ASSERT_TRUE(section);
    EXPECT_EQ(section->getChildCount(), 2);
    const auto* big = dynamic_cast<codemodel::ObjectTokenProp*>(section->getChild(0));
    ASSERT_TRUE(big);
    // 1747626 pieces of 6 bytes make 10485756. The expected size is one less because the blank
    // after the last comma is not part of the value.
    EXPECT_EQ(big->tokenToString(big->getValueToken()).size(), (10u << 20) / 6 * 6 - 1);
}

TEST(TextParsersHostile, HundredThousandSections)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    // Every section has its own name and one key, so the count shows that none is lost. The same
    // text then goes through the project-file parser, which must find as many.
    const auto file = parseIni(text);
    EXPECT_EQ(file->getChildCount(), 100000);
    const auto project = parseVbp(text);
    EXPECT_EQ(project->getChildCount(), 100000);
}

TEST(TextParsersHostile, RandomBytes)
{
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(131);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(1 + random() % 2000, '\0');
        // Odd rounds take any byte value. Even rounds draw from characters that mean something to
        // the parsers, to get past the first token more often; index 24 is the literal's closing
        // null, so zero bytes turn up there too.
        for (char& c : bytes)
            c = static_cast<char>(round % 2 ? random() : " \n\"'/*#[]=;BEGIN{}END,|("[random() % 25]);
        // Only the resource-script parser may answer with an exception here. The three calls after
        // the catch are unguarded, so a throw from them fails the test.
        try {
            (void)outline(parseRc(bytes).get());
        } catch (const Exception&) {
        }
        (void)outline(parseIni(bytes).get());
        (void)outline(parseVbp(bytes).get());
        (void)outline(parseText(bytes).get());
    }
}

// Packs quoting, doubled quotes, both comment forms, both block forms and a statement continued
// after a bar into a short text, so that the cuts below fall inside each of them.
constexpr const char* kGoodScript = R"(#include "r.h"
// comment
100 DIALOGEX 0, 0, 10, 10
STYLE WS_POPUP | /* inner */ WS_CAPTION
CAPTION "A ""quoted"" caption"
BEGIN
  CONTROL "x", 1, "Button", BS_PUSHBUTTON |
    WS_TABSTOP, 1, 2, 3, 4 // tail
END
1 MENU { POPUP "a" { MENUITEM 'b', 2 } }
STRINGTABLE BEGIN 1 "s" END
)";

// Mixes both line endings, a tail after a section header, a key without a value and a quoted
// value.
constexpr const char* kGoodIni =
    "; head\n[one]\na = 1\nurl = http://x // y\n\n[two] tail\nlonely\nk=\"v w\"\r\n";

TEST(TextParsersHostile, EveryTruncation)
{
    const std::string script = kGoodScript;
    // The bound is inclusive, so the run starts with the empty text and ends with the whole
    // script. Nothing is caught: a cut of a good script must parse without an exception.
    for (std::size_t n = 0; n <= script.size(); ++n) {
        SCOPED_TRACE(n);
        (void)outline(parseRc(script.substr(0, n)).get());
    }
    const std::string ini = kGoodIni;
    // One of these cuts falls between the carriage return and the line feed of the last line.
    for (std::size_t n = 0; n <= ini.size(); ++n) {
        SCOPED_TRACE(n);
        (void)outline(parseIni(ini.substr(0, n)).get());
        (void)outline(parseVbp(ini.substr(0, n)).get());
        (void)outline(parseText(ini.substr(0, n)).get());
    }
}

} // namespace
} // namespace olv::languages
