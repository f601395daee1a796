// Hostile structure-definition files: deep nesting, huge lists, huge lengths, unclosed
// brackets, random bytes and every cut of a good file. Each parses or ends with the runtime's
// exception; none crashes, hangs or reads outside its text (run under the asan preset).
#include "languages/tests/LanguageParse.h"

#include "codemodel/Classes.h"

#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace olv::languages {
namespace {

using codemodel::ClassC;
using codemodel::ObjectFileC;
using testing::parseOlv;

// What a parse gave: "file" or the failure's message.
std::string outcome(std::string_view text)
{
    // Only the runtime's exception type is turned into text. Anything else thrown passes through
    // and fails the calling test.
    try {
        // A null file gives "no file", which matches neither "file" nor a message that starts with
        // a line number, so the tests below reject it.
        return parseOlv(text) ? "file" : "no file";
    } catch (const Exception& e) {
        return e.getMessage().str();
    }
}

std::string repeat(std::string_view piece, int times)
{
    std::string out;
    // The final size is known, so the text is allocated once even for a million pieces. The cast
    // requires that times is not negative.
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(StructureLanguageHostile, DeepNestingEndsAtTheContainerBound)
{
    // Structs, namespaces and unions are each nested far past the bound and must end with the same
    // message.
    for (const char* open : {"struct A { ", "namespace N { ", "union U { "}) {
        SCOPED_TRACE(open);
        const std::string text = repeat(open, 100000) + repeat("} ", 100000);
        EXPECT_EQ(outcome(text), "more than 500 containers nested, at line 1");
    }
    // Nesting within the bound parses, each block closed.
    const Ref<ObjectFileC> file = parseOlv(repeat("struct A {\n", 400) + "int x;\n" + repeat("}\n", 400));
    ASSERT_TRUE(file);
    // The outer struct is child 1 of the file, not child 0.
    auto* outer = dynamic_cast<ClassC*>(file->getChild(1));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getState(), 0);
    EXPECT_EQ(outer->getLineLast(), 400 + 1 + 399);
}

// A million fields, each counted by the first: the lookups stay constant, the parse linear.
TEST(StructureLanguageHostile, MillionFieldsInOneRecord)
{
    const Ref<ObjectFileC> file = parseOlv("struct A {\nword n;\n" + repeat("byte[n] d;\n", 1000000) + "}\n");
    ASSERT_TRUE(file);
    auto* record = dynamic_cast<ClassC*>(file->getChild(1));
    ASSERT_NE(record, nullptr);
    // The counter n is field 0 and the arrays are fields 1 to 1000000. They all share the name d,
    // so repeated names must be kept and not merged.
    ASSERT_EQ(record->getFieldList()->getFieldCount(), 1000001);
    auto* last = dynamic_cast<TypeVarArray*>(record->getFieldList()->getField(1000000)->getType());
    ASSERT_NE(last, nullptr);
    // Even the last array must still find n at index 0.
    EXPECT_EQ(last->getCountField(), 0);
    EXPECT_TRUE(record->getFieldList()->isVariableSize());
}

TEST(StructureLanguageHostile, LengthsOutOfRangeAreRefused)
{
    // The message repeats the length as the source spells it: the hexadecimal one stays
    // hexadecimal, and the long decimal one is shown in full although it would not fit in 64 bits.
    EXPECT_EQ(outcome("struct A { byte[4294967295] b; }"),
              "line 1: array length 4294967295 is above 16777216");
    EXPECT_EQ(outcome("struct A { byte[99999999999999999999999999] b; }"),
              "line 1: array length 99999999999999999999999999 is above 16777216");
    EXPECT_EQ(outcome("struct A { byte[0xFFFFFFFF] b; }"),
              "line 1: array length 0xFFFFFFFF is above 16777216");
    // Lengths within the bound make arrays the runtime sizes without overflow.
    const Ref<ObjectFileC> file = parseOlv("struct A { long[16777216] l; }");
    // The bound itself is accepted: 16777216 elements of 8 bytes are 134217728 bytes, which still
    // fits in a 32-bit int.
    EXPECT_EQ(dynamic_cast<ClassC*>(file->getChild(1))->getFieldList()->getSize(), 134217728);
}

// Long chains and deep parentheses are read without recursion and render.
TEST(StructureLanguageHostile, LongValuesAndNames)
{
    // Each text repeats one construct about a hundred thousand times or more, so a step that
    // called itself once per repetition would risk running out of stack.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"SumOf200000", "enum E { A = " + repeat("1 + ", 200000) + "1; B; }"},
        {"Parentheses100000", "enum E { A = " + repeat("(", 100000) + "1" + repeat(")", 100000) + "; B; }"},
        {"UnclosedParentheses", "enum E { A = " + repeat("(", 100000) + "1; B; }"},
        {"NegationChain", "enum E { A = " + repeat("- ", 100000) + "1; }"},
        {"DottedName100000", "struct A { " + repeat("a.", 100000) + "b x; }"},
        {"DottedValue100000", "enum E { A = " + repeat("a.", 100000) + "b; }"},
        {"NumberDots", "enum E { A = " + repeat("1.", 100000) + "; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ObjectFileC> file;
        // These texts must parse without an exception, even the one whose parentheses never close.
        ASSERT_NO_THROW(file = parseOlv(c.text));
        ASSERT_TRUE(file);
        // Rendering is tried as well as parsing, since turning a deep expression into text could
        // recurse too. Constants without a value, such as B, are passed over, and the struct case
        // has no enumeration to render.
        for (int i = 0; i < file->getChildCount(); ++i)
            if (auto* e = dynamic_cast<codemodel::EnumC*>(file->getChild(i)))
                for (int v = 0; v < e->getValueCount(); ++v)
                    if (e->getValue(v))
                        EXPECT_FALSE(e->getValue(v)->toString().isEmpty());
    }
}

TEST(StructureLanguageHostile, UnclosedBracketsAndBlocksEndWithTheInput)
{
    const char* const texts[] = {
        "struct A { int x;",
        "struct A { int[ x;",
        "struct A { int x [ primary",
        "struct A [ packing",
        "namespace N [ x",
        "struct A { bitfield dword f { [1] a;",
        "struct A { bitfield dword f { [",
        "struct A { padding[",
        "enum E { A = (1 + ",
        "enum E { A",
        "struct A { Outer.[ x",
        "interface I { int x",
        "struct A { int[] ",
        "struct A { char[zero",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string result = outcome(text);
        EXPECT_TRUE(result == "file" || result.rfind("line 1: ", 0) == 0) << result;
    }
}

// A file with every construct, for the cuts and the random changes below.
const char* const kSample = "// Records of a sample format.\n"
                            "namespace Sample {\n"
                            "  enum Kind { NONE = 0; ONE = 1 + 2 * 3; TWO = (4 - 1) << 2; }\n"
                            "  struct Header [ packing 1 ] {\n"
                            "    word magic [ primary notNull ];\n"
                            "    word count [ enum Kind ];\n"
                            "    byte[count] items;\n"
                            "    char[zero] name; /* block */\n"
                            "    jchar[zero] wide;\n"
                            "    dword[4] reserved;\n"
                            "    padding[4] pad;\n"
                            "    bitfield dword flags { [3] low; [1] bit [ index ]; }\n"
                            "  }\n"
                            "  union Value { byte b; Header h; Sample.Header q; Other o; }\n"
                            "  class Entry { Header[2] pair; string text; Date when; Decimal amount; }\n"
                            "}\n"
                            "interface Skipped { int x; }\n"
                            "}\n";

TEST(StructureLanguageHostile, EveryCutOfAGoodFile)
{
    const std::string sample = kSample;
    // The whole sample has to parse first, including the skipped interface and the surplus closing
    // brace at its end; otherwise the cuts would say little.
    ASSERT_EQ(outcome(sample), "file");
    // The bound is inclusive, so the cuts run from the empty text to the complete sample, one byte
    // more each time.
    for (std::size_t n = 0; n <= sample.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string result = outcome(sample.substr(0, n));
        // Cuts end on different lines, so only the start of the message is fixed and not its
        // number.
        EXPECT_TRUE(result == "file" || result.rfind("line ", 0) == 0) << result;
    }
}

TEST(StructureLanguageHostile, RandomBytesAndRandomChanges)
{
    // The seed is constant and the generator's sequence is set by the C++ standard, so a failing
    // round can be run again with the same text.
    std::mt19937 random(129);
    const std::string sample = kSample;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Even rounds use 0 to 299 random bytes. Odd rounds overwrite eight places of the sample,
        // which gets past the first tokens far more often than noise does.
        if (round % 2 == 0) {
            text.resize(random() % 300);
            for (char& c : text)
                c = static_cast<char>(random() % 256);
        } else {
            text = sample;
            // The literal has fifteen characters and its closing zero is the sixteenth, so index
            // 15 puts a zero byte into the text. The same place may be drawn twice.
            for (int i = 0; i < 8; ++i)
                text[random() % text.size()] = " {}[];=()x9.\n/*"[random() % 16];
        }
        SCOPED_TRACE(round);
        Ref<ObjectFileC> file;
        try {
            file = parseOlv(text);
        } catch (const Exception&) {
            // A refusal is a valid result for such a text, so the round ends there.
            continue;
        }
        ASSERT_TRUE(file);
        // Walking the whole tree shows that what was accepted can also be read back.
        EXPECT_FALSE(testing::modelText(file.get()).empty());
    }
}

} // namespace
} // namespace olv::languages
