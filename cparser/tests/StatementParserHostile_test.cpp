// Statements, directives and assembly no source should hold: nesting far past the bound by
// unbraced heads, "#if" lines and macro bodies, closers of nothing, lines that never end, token
// soup with directives, and every truncation of a file that uses them all. Each gives a tree or
// the runtime's exception naming the bound; never a crash, an exhausted stack or a hang. Two
// parses on two threads share the statement objects.
#include "GlibcSources.h"
#include "StatementTree.h"

#include "cparser/CParserClasses.h"
#include "cparser/SharedStatements.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/RepeatedText.h"
#include "testing/TruncationCuts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace olv::cparser {
namespace {

using namespace testing;
using olv::testing::repeated;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class StatementParserHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

Ref<codemodel::ObjectFileBlock> parseText(std::string_view text, Lang lang = Lang::C)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    return doc ? parseFile(doc.get()) : nullptr;
}

TEST_F(StatementParserHostile, NestingPastTheBoundStopsWithAClearError)
{
    const std::string deep[] = {
        repeated("if (a) ", 100000) + "x;",
        repeated("while (a) for (;;) ", 50000) + "x;",
        repeated("#if A\n", 100000),
        repeated("#ifdef A\n{\n", 50000),
        "#define M " + repeated("{", 100000) + "\n",
        repeated("do ", 100000) + "x;",
    };
    for (const std::string& text : deep)
        EXPECT_THAT([&] { parseText(text); }, ThrowsMessage<Exception>(HasSubstr("more than 500")))
            << text.substr(0, 20);
}

// Under the bound the same shapes parse, and long flat runs (stacked labels, else-if chains)
// take no stack.
TEST_F(StatementParserHostile, LongFlatRunsAndNestingUnderTheBoundParse)
{
    const std::string texts[] = {
        repeated("if (a) ", 240) + "x;",
        repeated("#if A\n", 240) + repeated("#endif\n", 240),
        "switch (k) { " + repeated("case 1: ", 100000) + "x; }",
        "if (a) x; " + repeated("else if (b) y; ", 100000),
        repeated("#if A\n#else\n#endif\n", 20000),
        // A table whose declaration "#ifdef" branches begin: its braces read as blocks, its
        // values under an "#if" among them as comma lists thousands long.
        "void f() {\n#ifdef A\n  const double t[] =\n#else\n  static const double t[] =\n#endif\n  {{\n  "
        "1.0,\n"
        "#if B\n" +
            repeated("-2.0e300L, ", 20000) + "\n#endif\n  }};\n}\n",
    };
    for (const std::string& text : texts)
        EXPECT_TRUE(parseText(text)) << text.substr(0, 20);
}

// Closers of nothing stay in the tree and what follows them is kept.
TEST_F(StatementParserHostile, StrayClosersKeepTheRestOfTheFile)
{
    const Ref<codemodel::ObjectFileBlock> file = parseText("}\n#endif\n#else\n#elif X\n}\nlast;\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(fileShape(*file), "<BlockEnd }> <EndifPre #endif> ElsePre(#else )[] ElsePre(#elif X)[] "
                                "<BlockEnd }> <IdentifierExpression last>");
    EXPECT_TRUE(parseText(repeated("}", 100000)));
    EXPECT_TRUE(parseText(repeated("#endif\n#else\n", 50000)));
}

// Lines that never end stop at the end of the input.
TEST_F(StatementParserHostile, UnterminatedLinesEndWithTheInput)
{
    const std::pair<const char*, const char*> cases[] = {
        {"#define X a \\", "DefinePre(#define X)[<IdentifierExpression a>]"},
        {"#define X a ##", "DefinePre(#define X)[<IdentifierExpression a>]"},
        {"#define X(a, b", "DefinePre(#define X(a, b))[]"},
        {"#define", "DefinePre(#define )"},
        {"#include <stdio.h", "<IncludePre #include <stdio.h>>"},
        {"__asm {\nmov eax, 1 ; never closed",
         "AsmBlock(asm){<UnknownAsm mov     eax, 1                  ;  never closed>}"},
        {"__asm {", "AsmBlock(asm){}"},
        {"#if A\n#else", "BlockIfPre(#if){IfPre(#if A)[] ElsePre(#else )[]}"},
    };
    for (const auto& [text, expected] : cases) {
        const Ref<codemodel::ObjectFileBlock> file = parseText(text);
        ASSERT_TRUE(file) << text;
        EXPECT_EQ(fileShape(*file), expected) << text;
    }
    EXPECT_TRUE(parseText("#define X " + repeated("a##", 200000)));
    EXPECT_TRUE(parseText("#define X " + repeated("\\\n", 100000)));
}

const std::string kSample =
    "#include <stdio.h>\n#define SQ(x) ((x) * (x))\n#define CAT(a, b) a##b \\\n  + 1\n"
    "#ifdef WIN32\nstatic int g(int a) {\n#else\nstatic int g(long a) {\n#endif\n"
    "  int i, n = 0;\n  for (i = 0, n = 1; i < a; i++, n--) {\n"
    "    switch (i) { case 0: case 1: n++; break; default: goto out; }\n"
    "    if (n) if (i) continue; else break;\n  }\n"
    "out:\n  do { n--; } while (n > 0);\n  __asm {\n    mov eax, 1 ; one }\n    ret\n  }\n"
    "  return n;\n}\n#pragma once\n";

TEST_F(StatementParserHostile, EveryTruncationGivesATree)
{
    for (std::size_t n = 0; n <= kSample.size(); ++n)
        EXPECT_TRUE(parseText(kSample.substr(0, n))) << n;
}

// A real file of the C library with conditionals, macros and jumps, cut at every byte but the
// middle of its comments (1,066 of its 2,025 cuts): each of those gave the tree of the comment's
// fourth cut, comments aside (fileShape).
TEST_F(StatementParserHostile, EveryTruncationOfACLibraryFileGivesATree)
{
    const olv::testing::TempDir dir;
    const std::vector<std::string> sample = unpackGlibcSample(dir, 1, 1000000, "hurd/geteuids.c");
    ASSERT_EQ(sample.size(), 1u) << "the C library's source package is missing (scripts/setup)";
    const std::string text = readText(sample.front());
    ASSERT_GT(text.size(), 1500u);
    const std::vector<bool> read = olv::testing::cutsOutsideComments(text);
    for (std::size_t n = 0; n <= text.size(); ++n)
        if (read[n] && !parseText(text.substr(0, n))) {
            ADD_FAILURE() << "no tree at " << n;
            break;
        }
}

// Random tokens with directives, assembly and control flow mixed in, in C and C++.
TEST_F(StatementParserHostile, TokenSoupWithDirectives)
{
    const char* pieces[] = {
        "#if A\n", "#else\n",      "#elif B\n",   "#endif\n", "#define X ", "#include ", "# ",     "##",
        "\\\n",    "\n",           "{",           "}",        "(",          ")",         ";",      ":",
        "if",      "else",         "for",         "while",    "do",         "switch",    "case 1", "default",
        "__asm {", "return",       "break",       "goto",     "typedef",    "a",         "1",      "\"s\"",
        ",",       "extern \"C\"", "namespace n", "static"};
    std::mt19937 random(53);
    for (const Lang lang : {Lang::C, Lang::Cpp})
        for (int round = 0; round < 300; ++round) {
            std::string text;
            for (int i = 0; i < 60; ++i)
                text += std::string(pieces[random() % std::size(pieces)]) + " ";
            try {
                parseText(text, lang);
            } catch (const Exception& e) {
                ADD_FAILURE() << e.getMessage().str() << "\n" << text;
            }
        }
}

// The shared statements take no parent: two parses on two threads place them in their own
// trees, and neither tree links into the other.
TEST_F(StatementParserHostile, TwoThreadsShareTheStatementObjects)
{
    const std::string text = repeated("void f() { if (a) return; for (;;) { break; continue; } ; }\n", 300);
    std::vector<Ref<codemodel::ObjectFileBlock>> files(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] { files[i] = parseText(text); });
    for (std::thread& t : threads)
        t.join();
    for (const auto& file : files)
        ASSERT_TRUE(file);
    EXPECT_EQ(fileShape(*files[0]), fileShape(*files[1]));
    for (Object* shared : std::initializer_list<Object*>{sharedReturn(), sharedBreak(), sharedContinue(),
                                                         sharedEmptyStatement(), sharedBlockEnd()})
        EXPECT_EQ(static_cast<codemodel::ObjectTokenized*>(shared)->getParent(), nullptr);
}

} // namespace
} // namespace olv::cparser
