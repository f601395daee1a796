// Declarations no source should hold: classes nested far past the bound, a hundred thousand
// declarators after one prefix, unbalanced braces, token soup of declaration words in the four
// languages, and truncations of a JDK file and of a Qt header at every few bytes. Each gives a tree or the
// runtime's exception naming the bound; never a crash, an exhausted stack or a hang.
#include "StatementTree.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/RepeatedText.h"
#include "testing/TempDir.h"
#include "testing/TruncationCuts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace olv::cparser {
namespace {

using namespace testing;
using olv::testing::repeated;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class DeclarationParserHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

Ref<codemodel::ObjectFileBlock> parseText(std::string_view text, Lang lang)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    return doc ? parseFile(doc.get()) : nullptr;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int countChildren(const codemodel::ObjectBlock& block)
{
    int count = 0;
    for (int i = 0; i < block.getChildCount(); ++i)
        if (!asKindOf<codemodel::ObjectComment>(block.getChild(i)) &&
            !asKindOf<codemodel::ObjectPoolC>(block.getChild(i)))
            ++count;
    return count;
}

TEST_F(DeclarationParserHostile, NestedClassesPastTheBoundStopWithAClearError)
{
    const std::pair<std::string, Lang> deep[] = {
        {repeated("class A { ", 100000), Lang::Java},
        {repeated("struct S { ", 100000), Lang::C},
        {repeated("class A { void f() { ", 50000), Lang::Cpp},
        {repeated("namespace n { class A { ", 50000), Lang::CSharp},
    };
    for (const auto& [text, lang] : deep)
        EXPECT_THAT(([&, &text = text, lang = lang] { parseText(text, lang); }),
                    ThrowsMessage<Exception>(HasSubstr("more than 500")))
            << text.substr(0, 20);
}

// One prefix read again for every declarator costs the same each time.
TEST_F(DeclarationParserHostile, AHundredThousandDeclaratorsParse)
{
    const int count = 100000;
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i ? ", v" : "v") + std::to_string(i);
    const std::pair<std::string, int> texts[] = {
        {"int " + names + ";", count},
        {"typedef int " + names + ";", count},
        {"static const char *" + names + ";", count},
    };
    for (const auto& [text, expected] : texts) {
        const Ref<codemodel::ObjectFileBlock> file = parseText(text, Lang::C);
        ASSERT_TRUE(file);
        EXPECT_EQ(countChildren(*file), expected) << text.substr(0, 20);
    }
    std::string prototypes = "int f0()";
    for (int i = 1; i < count; ++i)
        prototypes += ", f" + std::to_string(i) + "()";
    const Ref<codemodel::ObjectFileBlock> file = parseText(prototypes + ";", Lang::C);
    ASSERT_TRUE(file);
    EXPECT_EQ(countChildren(*file), count);
    // A long flat enum is no nesting.
    std::string values = "enum E { ";
    for (int i = 0; i < count; ++i)
        values += std::string("E").append(std::to_string(i)) + " = " + std::to_string(i) + ", ";
    EXPECT_TRUE(parseText(values + "};", Lang::Cpp));
    // Nor is a long initialiser list.
    std::string numbers = "int a[] = { ";
    for (int i = 0; i < count; ++i)
        numbers += std::to_string(i) + ", ";
    EXPECT_TRUE(parseText(numbers + "};", Lang::C));
}

TEST_F(DeclarationParserHostile, UnbalancedBracesKeepParsing)
{
    const std::pair<std::string, Lang> texts[] = {
        {"class A { void f() { } } } } class B { int x; }", Lang::Java},
        {"struct S { int a; ", Lang::C},
        {"class A { void f() { { { ", Lang::Cpp},
        {repeated("} ", 10000) + "class A { }", Lang::CSharp},
        {repeated("class A { ", 400) + repeated("}", 10), Lang::Java},
    };
    for (const auto& [text, lang] : texts)
        EXPECT_TRUE(parseText(text, lang)) << text.substr(0, 30);
}

TEST_F(DeclarationParserHostile, TokenSoupOfDeclarationsInFourLanguages)
{
    const char* pieces[] = {
        "class",   "struct", "union",    "enum",     "interface", "typedef", "template", "<",       ">",
        "{",       "}",      "(",        ")",        ";",         ",",       ":",        "::",      "~",
        "A",       "B",      "int",      "void",     "*",         "&",       "=",        "0",       "const",
        "virtual", "public", "static",   "operator", "extends",   "throws",  "@",        "record",  "[",
        "]",       "...",    "override", "default",  "new",       "-> ",     "#if A\n",  "#endif\n"};
    std::mt19937 random(54);
    for (const Lang lang : {Lang::C, Lang::Cpp, Lang::Java, Lang::CSharp})
        for (int round = 0; round < 400; ++round) {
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

// The directive forms of real headers pushed past reason: an "#if 0" never closed, a branch of
// thousands of "}", a class head of nested chains, a using-alias of endless words, specifiers
// and declarators without an end. Each gives a tree in time.
TEST_F(DeclarationParserHostile, DirectiveAndSpecifierFormsPastReasonParse)
{
    const std::pair<std::string, Lang> texts[] = {
        {"int f(void) {\n#if 0\n" + repeated("g(a,\n", 50000), Lang::C},
        {"void f() { if (a) {\n#if X\n" + repeated("}\n", 50000) + "#endif\n", Lang::C},
        {"void f() {\n#if X\n" + repeated("if (a) {\n", 400) + "#endif\n}", Lang::C},
        {"class A\n" + repeated("#if X\n: public B\n", 3000) + "{ int x; };", Lang::Cpp},
        {"class A\n#if X\n" + repeated(", public B", 20000) + "\n#endif\n{ };", Lang::Cpp},
        {"using X = " + repeated("A<", 2000) + "int;", Lang::Cpp},
        {"class A { void f() noexcept(" + repeated("(", 300), Lang::Cpp},
        {"struct S { struct { int a; } " + repeated("* ", 50000) + "p; };", Lang::C},
        {"static void (*f(" + repeated("int (*)(", 200) + "))(void);", Lang::C},
        {"class A { " + repeated("Q_OBJECT\n", 20000) + "public Q_SLOTS:\n void f(); };", Lang::Cpp},
        {"int a[] = {\n" + repeated("#if X\n1,\n#else\n2,\n#endif\n", 10000) + "};", Lang::C},
    };
    for (const auto& [text, lang] : texts) {
        try {
            EXPECT_TRUE(parseText(text, lang)) << text.substr(0, 30);
        } catch (const Exception& e) {
            // The nesting bound is the one clear refusal; anything else is a fault.
            EXPECT_THAT(e.getMessage().str(), HasSubstr("more than 500")) << text.substr(0, 30);
        }
    }
}

// Cuts in the middle of a comment are left out (884 of the JDK file's 1,356, 147 of the Qt
// header's 1,756): each of them gave the tree of the comment's fourth cut, comments aside
// (fileShape).
void everyTruncationGivesATree(const std::string& text, Lang lang, std::size_t step)
{
    const std::vector<bool> read = olv::testing::cutsOutsideComments(text);
    for (std::size_t n = 0; n <= text.size(); n += step)
        if (read[n] && !parseText(text.substr(0, n), lang)) {
            ADD_FAILURE() << "no tree at " << n;
            return;
        }
}

TEST_F(DeclarationParserHostile, EveryTruncationOfAJdkFileGivesATree)
{
    const std::string name = "java.base/java/util/AbstractMap.java";
    const olv::testing::TempDir dir;
    olv::testing::runPeer({"unzip", "-q", "-o", "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip", name, "-d",
                           dir.path("src").str()});
    const std::string text = readFile(dir.path("src/" + name).str());
    ASSERT_GT(text.size(), 10000u) << "the JDK's sources are missing (scripts/setup)";
    everyTruncationGivesATree(text, Lang::Java, 23);
}

// The constructs of real headers and sources, cut at every byte.
TEST_F(DeclarationParserHostile, EveryTruncationOfRealCodeFormsGivesATree)
{
    const std::string cpp =
        "template <typename T>\nclass Q_CORE_EXPORT QList\n#ifndef Q_QDOC\n : public B<T>\n#endif\n{\n"
        "  Q_OBJECT\n  Q_PROPERTY(bool a READ a)\npublic Q_SLOTS:\n  using It = const char *;\n"
        "  LLVM_NODISCARD bool empty() const & noexcept(true) override { return n == 0; }\n"
        "  auto get() && -> decltype(v) = delete;\n  bool operator()(const T &a) const;\nQ_SIGNALS:\n"
        "  void changed();\n};\nstd::enable_if_t<A && !B, int> f(T x);\n";
    const std::string c =
        "static void (*sym(vfs *p, const char *z))(void){\n  if( p ){\n#if X\n    a = 1;\n  }else{\n"
        "#endif\n  }\n#if 0\n  g(a,\n#endif\n}\nstruct M { int (*xRowid)(cur*, i64*); struct { int a; } *q, "
        "r[2]; };\ntypedef union { int i; } __attribute__((packed)) Mem;\nXMLPARSEAPI(XML_Parser)\n"
        "XML_ParserCreate(const char *e);\nstatic const int m[] = {\n#if Y\n 1,\n#endif\n 2 };\n";
    for (std::size_t n = 0; n <= cpp.size(); ++n)
        ASSERT_TRUE(parseText(cpp.substr(0, n), Lang::Cpp)) << n;
    for (std::size_t n = 0; n <= c.size(); ++n)
        ASSERT_TRUE(parseText(c.substr(0, n), Lang::C)) << n;
}

TEST_F(DeclarationParserHostile, EveryTruncationOfAQtHeaderGivesATree)
{
    const std::string path = "/usr/include/x86_64-linux-gnu/qt6/QtCore/qpoint.h";
    ASSERT_TRUE(std::filesystem::exists(path)) << "Qt's headers are missing (scripts/setup)";
    everyTruncationGivesATree(readFile(path), Lang::Cpp, 7);
}

} // namespace
} // namespace olv::cparser
