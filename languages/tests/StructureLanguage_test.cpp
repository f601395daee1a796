/*
 * Feeds short source texts to parseOlv and checks the model tree that comes back. Two tables drive
 * most of it: one pairs a source with its whole tree written as one line, the other pairs a source
 * with the message of the EFormat that ends the parse. The single tests after them look at what
 * the one-line tree does not spell out, such as line numbers, byte sizes, comment text and bit
 * positions. Each test parses its own text, so the parse tests share no model and can run in any
 * order.
 */
#include "languages/tests/LanguageParse.h"

#include "codemodel/Classes.h"

#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using codemodel::ClassC;
using codemodel::ObjectFileC;
using testing::modelText;
using testing::parseOlv;

// The file's tree as one line, without the file's own braces.
std::string parsed(std::string_view text)
{
    const Ref<ObjectFileC> file = parseOlv(text);
    // A missing file becomes a text that no table row expects, so a failed parse shows as a plain
    // mismatch and not as a null access in modelText.
    if (!file)
        return "no file";
    // Cuts one character from each end, so "{int}" would give "int". The text must hold at least
    // its two braces: on an empty string substr(1) throws std::out_of_range.
    const std::string all = modelText(file.get());
    return all.substr(1, all.size() - 2);
}

// One row of the tree table. The pointers refer to string literals, so copies that gtest makes of
// a row stay valid for the whole run.
struct ParseCase {
    // Becomes the last part of the gtest name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* source;
    // The complete expected line; a change in how modelText writes any construct breaks each row
    // that uses it.
    const char* tree;
};

// Many rows come in pairs that differ in one point, so keep both halves when editing. With "word
// n; byte[n] data;" in a record, n is field 0 and the array reads byte[#0]; with n declared later,
// or outside a record, the length stays a name and the type reads "dt byte[n]". A leading "?"
// marks text kept as an unknown statement, and a bare "padding;" gives the same pad(4) as
// "padding[4]".
const ParseCase kCases[] = {
    // Records, their fields and the type words.
    {"StructWithFields", "struct A { int x; string s; }", "struct A{x:int; s:String}"},
    {"ClassAndUnion", "class C { byte b; } union U { word w; dword d; }",
     "class C{b:byte}; union U{w:word; d:dword}"},
    {"TypeWords",
     "struct T { boolean a; byte b; char c; double d; float e; int f; long g; short h; void i; word j; "
     "dword k; jchar l; string m; Date n; Decimal o; Numeric p; }",
     "struct T{a:boolean; b:byte; c:char; d:double; e:float; f:int; g:long; h:short; i:void; j:word; "
     "k:dword; l:jchar; m:String; n:Date; o:Decimal; p:Numeric}"},
    {"BasicTypeByName", "struct A { Timestamp t; AsciiChar c; }", "struct A{t:Timestamp; c:AsciiChar}"},
    {"UnknownNameIsAnObjectByName", "struct A { Shape s; }", "struct A{s:object Shape}"},
    {"EarlierRecordIsARecordType", "struct P { int x; } struct Q { P p; P[2] ps; }",
     "struct P{x:int}; struct Q{p:record P; ps:record P[2]}"},
    {"LaterRecordIsAnObjectByName", "struct Q { P p; } struct P { int x; }",
     "struct Q{p:object P}; struct P{x:int}"},
    {"NestedRecordFoundFromInside", "struct O { struct I { byte b; } I i; }",
     "struct O{i:record I; struct I{b:byte}}"},
    {"NamespaceQualifiedRecord", "namespace N { struct R { byte b; } } struct S { N.R r; }",
     "namespace N{struct R{b:byte}}; struct S{r:record N.R}"},
    {"ColonSuffixIsDropped", "struct A { int:4 x; }", "struct A{x:int}"},
    {"FieldsOutsideRecordsAreChildren", "int x; namespace N { byte b; }",
     "var x:int; namespace N{var b:byte}"},
    {"RecordHeaderBracketIsSkipped", "struct A [ packing 1 ] { int x; }", "struct A{x:int}"},
    // Arrays: counted by an earlier field, fixed, strings.
    {"CountFieldEarlierInRecord", "struct A { word n; byte[n] data; }", "struct A{n:word; data:byte[#0]}"},
    {"CountFieldOutsideRecord", "word n; byte[n] data;", "var n:word; var data:dt byte[n]"},
    {"CountFieldInRecordWithoutEarlierField", "struct A { byte[n] data; }", "struct A{data:dt byte[n]}"},
    {"CountFieldDeclaredLater", "struct A { byte[n] data; word n; }", "struct A{data:dt byte[n]; n:word}"},
    {"FixedArray", "struct A { byte[16] b; word[0x10] w; }", "struct A{b:byte[16]; w:word[16]}"},
    {"EmptyBracketsGiveOneEmptyDimension", "struct A { int[] a; int[ ] b; }",
     "struct A{a:dt int[]; b:dt int[]}"},
    {"CharZeroIsCString", "struct A { char[zero] s; }", "struct A{s:cstring}"},
    {"JcharZeroIsWString", "struct A { jchar[zero] s; }", "struct A{s:wstring}"},
    {"IntZeroIsADataType", "struct A { int[zero] s; }", "struct A{s:dt int[zero]}"},
    // Attributes.
    {"PrimaryNotNullUnique", "struct A { int id [ primary notNull unique ]; }", "struct A{id:int/0x23}"},
    {"EveryAttribute", "struct A { int id [ notNull unique transient parent primary index ascending ]; }",
     "struct A{id:int/0xf7}"},
    {"OtherAttributeWordsAreIgnored", "struct A { int id [ selector 3 ]; }", "struct A{id:int}"},
    {"EnumOnFirstFieldIsKept", "struct A { word kind [ enum Kind ]; word other [ enum Other ]; }",
     "struct A{kind:word/enum Kind; other:word/enum Other}"},
    {"EnumOutsideRecordIsNotRecorded", "word kind [ enum Kind ];", "var kind:word"},
    // Padding and bit-flag sets.
    {"Padding", "struct A { byte b; padding[4] pad; padding; }", "struct A{b:byte; pad:pad(4); :pad(4)}"},
    {"Bitfield", "struct A { bitfield dword f { [3] a; [1] b [ index ]; [28] c; } }",
     "struct A{f:dword{a:3,b:1,c:28}}"},
    {"BitfieldOverAByte", "struct A { bitfield byte f { [8] all; } }", "struct A{f:byte{all:8}}"},
    // Enumerations and their values.
    {"EnumValues", "enum E { A; B = 2; C = -1; D = x; }", "enum E{A;B=2;C=-1;D=x}"},
    {"ProductBindsTighter", "enum E { V = 2 + 3 * 4; W = a * b + c; }",
     "enum E{V=(2 + (3 * 4));W=((a * b) + c)}"},
    {"SameLevelGroupsLeftToRight", "enum E { V = a - b - c; }", "enum E{V=((a - b) - c)}"},
    {"ParenthesesGroup", "enum E { V = (1 + 2) * 3; W = 4; }", "enum E{V=((1 + 2) * 3);W=4}"},
    {"ComparisonIsLogical", "enum E { V = a == 1 || b; }", "enum E{V=((a == 1) || b)}"},
    {"NegatedName", "enum E { V = -x; }", "enum E{V=-x}"},
    {"QualifiedNameValue", "enum E { V = a.b.c; }", "enum E{V=a.b.c}"},
    {"ValueEndsAtTheLineEnd", "enum E { A = 1\n B = 2\n }", "enum E{A=1;B=2}"},
    {"UnknownOperatorKeepsTheRestAsTokens", "enum E { A = 1 , B; C; }", "enum E{A=?1,B;C}"},
    {"EnumWithoutName", "enum { A; }", "enum {A}"},
    // Statements the language has no construct for.
    {"InterfaceRunsToItsFirstSemicolon", "interface I { int x; } int y;",
     "?interface I{int x; ?}; var y:int"},
    {"ConstIsUnknown", "const x = 1; int y;", "?const x=1; var y:int"},
    {"KeywordAtTheEnd", "int x; struct", "var x:int; ?struct"},
    {"StrayOperatorIsUnknown", "+ a b; int y;", "?+a b; var y:int"},
    {"EmptyStatementsAreDropped", ";;struct A { ; int x; ; };", "struct A{x:int}"},
    {"NumberStatementIsUnknown", "12 ; int y;", "?12; var y:int"},
    // A "}" at file level is kept and the rest of the file read.
    {"CloseBraceAtFileLevel", "int a; } int b;", "var a:int; ?}; var b:int"},
    {"UnclosedRecordEndsWithTheInput", "struct A { int x;", "struct A{x:int}"},
    {"NamespaceWithoutName", "namespace { byte b; }", "namespace{var b:byte}"},
};

// Empty on purpose of the parameter only: gtest builds a fresh instance for each row, so no state
// passes from one row to the next.
class StructureLanguageCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StructureLanguageCases, ParsesToItsTree)
{
    // The left side is a std::string, so the comparison is by content and not by pointer. The
    // source is added to the failure text because the row's name alone does not show it. An
    // exception from the parse also fails the row.
    EXPECT_EQ(parsed(GetParam().source), GetParam().tree) << GetParam().source;
}

// ValuesIn copies the rows, and the lambda replaces gtest's running numbers with the row's name,
// so one row can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(StructureLanguage, StructureLanguageCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lengths, counts and records the runtime could not lay out end the parse with the line.
struct ErrorCase {
    const char* name;
    const char* source;
    // Compared whole, including the "line N: " prefix, which counts lines from 1.
    const char* message;
};

// The limits are tested from both sides of the arithmetic. In ArrayTooLarge, 16777216 doubles of 8
// bytes make A 134217728 bytes, which passes; 16777216 of those records exceed 2147483647 bytes,
// so B is refused. In BitWidthTooWide a word has 16 bits, a takes 12, and the 5 bits of b do not
// fit the remaining 4.
const ErrorCase kErrors[] = {
    {"LengthAbove2To24", "struct A {\n byte[4294967295] b; }",
     "line 2: array length 4294967295 is above 16777216"},
    {"LengthJustAbove", "struct A { byte[16777217] b; }", "line 1: array length 16777217 is above 16777216"},
    {"NegativeLength", "struct A {\n\n int[-1] a; }", "line 3: array length -1 is negative"},
    {"DecimalLength", "struct A { int[1.5] a; }", "line 1: array length 1.5 is no whole number"},
    {"SuffixedLength", "struct A { int[10u] a; }", "line 1: array length 10u is no whole number"},
    {"ArrayTooLarge", "struct A { double[16777216] d; } struct B { A[16777216] a; }",
     "line 1: an array of 16777216 elements of 134217728 bytes takes more than 2147483647 bytes"},
    {"PaddingNegative", "struct A { padding[-4] p; }", "line 1: padding size -4 is negative"},
    {"PaddingZero", "struct A { padding[0] p; }", "line 1: padding size 0 is not positive"},
    {"PaddingHuge", "struct A { padding[99999999999] p; }",
     "line 1: padding size 99999999999 is above 16777216"},
    {"PaddingName", "struct A { padding[n] p; }", "line 1: padding size n is no whole number"},
    {"CountFieldNotANumber", "struct A { string n; byte[n] b; }",
     "line 1: the count field n does not hold a number"},
    {"RecordHoldsItself", "struct Node {\n int v;\n Node next; }", "line 3: the record Node holds itself"},
    {"RecordHoldsItselfInAnArray", "struct Node { Node[2] next; }", "line 1: the record Node holds itself"},
    {"RecordHoldsItsOuterRecord", "struct A { struct B { A a; } B b; }", "line 1: the record A holds itself"},
    {"BitWidthTooWide", "struct A { bitfield word f { [12] a; [5] b; } }",
     "line 1: bit field b of width 5 does not fit the 4 bits left in f"},
    {"BitWidthZero", "struct A { bitfield word f { [0] a; } }", "line 1: bit width 0 is not positive"},
    {"BitfieldOverALong", "struct A { bitfield long f { [1] a; } }",
     "line 1: a bit-flag set over long: only words of 1, 2 or 4 bytes hold bit fields"},
};

class StructureLanguageErrors : public ::testing::TestWithParam<ErrorCase> {};

// The message of the EFormat the parse throws, or what it did instead.
std::string formatError(std::string_view text)
{
    // The result of the parse is dropped, since only the way it ends matters here.
    try {
        parseOlv(text);
    } catch (const EFormat& e) {
        // Handlers are tried in order, so the specific type has to stand before the general one to
        // be reached.
        return e.getMessage().str();
    } catch (const Throwable& e) {
        // The prefix keeps a failure of another kind from matching an expected message, even if
        // its text were the same.
        return "another failure: " + e.toString().str();
    }
    // Reached when the text parsed without throwing; the row then fails with this text as the
    // actual value.
    return "(no error)";
}

TEST_P(StructureLanguageErrors, NameTheLine)
{
    EXPECT_EQ(formatError(GetParam().source), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(StructureLanguage, StructureLanguageErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests the highest field number a count may have, with a record long enough to pass it.
TEST(StructureLanguage, CountFieldPastField65535IsRefused)
{
    std::string text = "struct A {\n word n;\n";
    // n is field 0, so f0 is field 1 and f65534 is field 65535. The m added after the loop is
    // therefore field 65536, the first one out of range.
    for (int i = 0; i < 65535; ++i)
        text += " byte f" + std::to_string(i) + ";\n";
    text += " word m;\n byte[n] ok;\n byte[m] late;\n}\n";
    EXPECT_EQ(formatError(text), "line 65540: the count field m is field 65536, past field 65535");
}

// Comments gather between statements; a statement between two comments parts them.
TEST(StructureLanguage, CommentsGatherBeforeTheStatementThatFollows)
{
    // The number after "//" counts the comments gathered into one object: the first two make
    // "//2", while the third stands alone because "int a;" lies between.
    EXPECT_EQ(parsed("// one\n// two\nint a;\n// three\nint b;\n"), "//2; var a:int; //1; var b:int");
    // Inside a record the fields are listed first, so both comments show up after y. They remain
    // two objects because "int y;" separates them.
    EXPECT_EQ(parsed("struct A {\n // inside\n int x; // after x\n int y;\n}\n"),
              "struct A{x:int; y:int; //1; //1}");
    // A line comment keeps all its words; the next statement starts on the next line.
    const Ref<ObjectFileC> file = parseOlv("// a few words here\nint next;\n");
    ASSERT_TRUE(file);
    // What was read from the text starts at child 1, not 0, here and in the tests below.
    auto* comment = dynamic_cast<codemodel::ObjectComment*>(file->getChild(1));
    ASSERT_NE(comment, nullptr);
    // Only the "//" is removed; the blank after it belongs to the comment's text.
    EXPECT_EQ(comment->getDictionary()->toString(comment->getComment(0)), " a few words here");
    EXPECT_EQ(modelText(file->getChild(2)), "var next:int");
    // Block comments before a record go into the file, those inside it into the record.
    EXPECT_EQ(parsed("/* a */ struct A { /* b */ int x; }"), "//1; struct A{x:int; //1}");
}

// A composite type name is one token, resolved by its whole text.
TEST(StructureLanguage, CompositeTypeNameIsOneToken)
{
    const Ref<ObjectFileC> file = parseOlv("struct A { Outer.Inner x; }");
    auto* record = dynamic_cast<ClassC*>(file->getChild(1));
    ASSERT_NE(record, nullptr);
    // Outer is not declared in the text, so the type is an object known by name, and that name
    // must hold both parts and the dot.
    auto* type = dynamic_cast<TypeObject*>(record->getFieldList()->getField(0)->getType());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getClassName(), "Outer.Inner");
}

// Record sizes are those the runtime lays out: fields one after another, unions measured.
TEST(StructureLanguage, RecordsCarryTheirSizes)
{
    const Ref<ObjectFileC> file =
        parseOlv("struct P { byte a; word b; dword c; }\n"
                 "struct Q { P p; long l; bitfield word f { [3] x; } char[8] name; }\n"
                 "struct V { word n; byte[n] data; }\n"
                 "union U { byte b; dword d; }\n"
                 "struct E { }\n");
    const auto fields = [&](int child) {
        // Index is the record's position in the text, from 1. The cast is not checked, so the
        // child must be a ClassC.
        return dynamic_cast<ClassC*>(file->getChild(child))->getFieldList();
    };
    // 1 + 2 + 4 bytes: no gap is put in to align b or c.
    EXPECT_EQ(fields(1)->getSize(), 7);
    // P counts with its 7 bytes, the flag set with the 2 bytes of its word whatever bits are used,
    // and the char array with 8.
    EXPECT_EQ(fields(2)->getSize(), 7 + 8 + 2 + 8);
    EXPECT_FALSE(fields(2)->isVariableSize());
    // The length of data depends on the value of n, so there is no fixed size and -1 stands for
    // it.
    EXPECT_EQ(fields(3)->getSize(), -1);
    EXPECT_TRUE(fields(3)->isVariableSize());
    EXPECT_TRUE(fields(4)->isUnion());
    // A record without fields has no field list at all, so callers must test for null before
    // asking for a size.
    EXPECT_EQ(fields(5), nullptr);
}

// Blocks know their lines and that their "}" came.
TEST(StructureLanguage, BlocksKeepTheirLines)
{
    // The leading line break puts A on the second line, and B is left open at the end of the
    // input.
    const Ref<ObjectFileC> file = parseOlv("\nstruct A {\n int x;\n}\nstruct B {\n int y;\n");
    auto* a = dynamic_cast<ClassC*>(file->getChild(1));
    auto* b = dynamic_cast<ClassC*>(file->getChild(2));
    ASSERT_TRUE(a && b);
    // These line numbers count from 0, unlike those in the error messages: A opens on 1, x is on 2
    // and the closing brace is on 3.
    EXPECT_EQ(a->getLineFirst(), 1);
    EXPECT_EQ(a->getLineLast(), 3);
    EXPECT_EQ(a->getState(), 0);
    EXPECT_EQ(b->getState(), codemodel::ObjectBlock::kStateNotClosed);
    // Six line breaks give six lines; the empty rest after the last one is not counted.
    EXPECT_EQ(file->getLineCount(), 6);
    EXPECT_EQ(dynamic_cast<codemodel::VariableC*>(a->getFieldList()->getField(0))->getLineNumber(), 2);
    EXPECT_FALSE(a->isDeclarationOnly());
    // The record is also entered in the file's pool under its name token, and the lookup returns
    // the same object, not a copy.
    EXPECT_EQ(file->getObjectPool()->findNamespace(a->getNameToken()), a);
}

// Bit fields take their bits from bit 0 up, in the order written.
TEST(StructureLanguage, BitfieldsTakeBitsFromTheLowest)
{
    const Ref<ObjectFileC> file = parseOlv("struct A { bitfield dword f { [3] a; [1] b; [4] c; } }");
    auto* flags = dynamic_cast<TypeFlags*>(
        dynamic_cast<ClassC*>(file->getChild(1))->getFieldList()->getField(0)->getType());
    ASSERT_NE(flags, nullptr);
    // Writing all ones into one field of an empty word shows its mask, as the value is cut to the
    // field's width. Widths 3, 1 and 4 give bits 0 to 2, bit 3 and bits 4 to 7, hence 0x7, 0x8 and
    // 0xF0.
    EXPECT_EQ(flags->setBits(0, 0, ~0u), 0x7u);
    EXPECT_EQ(flags->setBits(0, 1, ~0u), 0x8u);
    EXPECT_EQ(flags->setBits(0, 2, ~0u), 0xF0u);
}

TEST(StructureLanguage, IsCreatedByNameAsACodeParser)
{
    // Comes first because createObject looks the class up by its name, which has to be registered
    // by then.
    testing::registerLanguages();
    const Ref<Object> parser = globalRuntime().createObject("ParserOlvani");
    ASSERT_TRUE(asKindOf<ParserOlvani>(parser.get()));
    EXPECT_EQ(parser->getClass()->getBaseClass()->getClassName(), "ParserCode");
}

} // namespace
} // namespace olv::languages
