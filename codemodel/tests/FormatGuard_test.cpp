// The guard of the format commands: a printed text that is the source's program again passes,
// whatever its layout, comments or qualifiers; any other change, a parenthesis or brace added or
// left out among them, is found at its line, including the printers' old faults on real code.
#include "codemodel/FormatGuard.h"
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::codemodel {
namespace {

// One pair of texts and the verdict expected for it. Both texts go through the same tokenizer and
// are then compared.
struct GuardCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    const char* tokenizer;
    const char* source;
    const char* printed;
    // Counted from 1: in StatementLost the call g(); stands on the third line, and 3 is expected.
    int line; // 0: the same program
};

// Tokenizer names as handed to FormatGuard::tokenize(). The choice matters for a row: lines
// starting with "#" occur in the C++ rows, annotations and instanceof in the Java ones.
constexpr const char* kJava = "LineTokenizerJava";
constexpr const char* kCpp = "LineTokenizerCpp";

// The line field alone decides what a row expects; the headings only group the rows. Regrouping is
// refused because it changes values: with a = 5, b = 3 and c = 1, a - b + c is 3 but a - (b + c)
// is 1. Parentheses that keep the value, as in (a + b) + c for a + b + c, are refused too. A new
// row needs no further code, as the suite below takes in the whole table.
const GuardCase kGuardCases[] = {
    // Layout, comments and what the printers add without changing the program.
    {"LayoutAndComments", kJava, "class A { int f() { return 1; } } // end",
     "class A\n{\n\tint f()\n\t{\n\t\treturn 1;\n\t}\n}\n", 0},
    {"NotOfInstanceof", kJava, "if (!(o instanceof A)) f();", "if (!(o instanceof A)) f();", 0},
    {"QualifiedStaticField", kJava, "int g() { return n; }", "int g() { return X.n; }", 0},
    {"ModifiersInOtherOrder", kJava, "final static int N = 1;", "static final int N = 1;", 0},
    {"CommaAfterTheLastValue", kJava, "int[] a = {1, 2};", "int[] a = {\n1, \n2, \n}\n;", 0},
    {"CommaAfterTheLastValueLeftOut", kJava, "int[][] a = {{1, 2, }, };", "int[][] a = {{1, 2}};", 0},
    {"EmptyMemberLeftOut", kJava, "class A { void f() { }; int x; }", "class A { void f() { } int x; }", 0},
    {"AnnotationAmongModifiers", kJava, "public static @Stable(x = 1) int[] a;",
     "@Stable(x = 1) public static int[] a;", 0},
    {"EmptyListWithABlank", kJava, "x = new C( ); f( );", "x = new C(); f();", 0},
    {"EmptyMemberAtTheEnd", kJava, "class A { void f() { } };", "class A { void f() { } }", 0},
    {"EmptyStatementsLeftOut", kJava, "void f() { ; g(); ; ; }", "void f() { g(); }", 0},
    {"EnumConstantsEndInAComma", kJava, "enum E { A, B, ; int n; }", "enum E { A, B; int n; }", 0},
    {"AbstractOfAnInterfaceMethod", kJava,
     "interface I { public abstract void f(); abstract int g() throws E; @A abstract void h(); }",
     "interface I { public void f(); int g() throws E; @A void h(); }", 0},
    {"DirectiveWithSpace", kCpp, "# undef A\nint x;", "#undef A\nint x;", 0},
    {"DirectiveContinuedOnTheNextLine", kCpp, "#if A || \\\n B\nint x;\n#endif\n",
     "#if A || B\nint x;\n#endif\n", 0},
    {"PrefixedOperandBeforeAnIndex", kCpp, "f(&*i[0]);", "f(&(*i)[0]);", 1},
    // What the printers got wrong on real code.
    {"InstanceofJoined", kJava, "boolean b = o instanceof String;", "boolean b = o instanceofString;", 1},
    {"EnhancedForLost", kJava, "class A {\nvoid f() {\nfor (String s : names) g(s);\n}\n}",
     "class A {\nvoid f() {\nfor (String s;;) g(s);\n}\n}", 3},
    {"ExponentSplit", kJava, "double d = 1e-3;", "double d = 1e - 3;", 1},
    {"AnonymousSubclass", kJava, "Object o = new StringBuilder();", "Object o = new StringBuilder() { };", 1},
    {"ShiftClosersSpacedApart", kCpp, "using T = A<B<C<D>>>>;", "using T = A<B<C<D>>> >;", 1},
    {"ExponentSpacedApart", kCpp, "double d = 1.e-10;", "double d = 1.e - 10;", 1},
    {"LiteralPrefixSpacedApart", kCpp, "const wchar_t* s = L\"x\";", "const wchar_t* s = L \"x\";", 1},
    {"LiteralSuffixJoined", kCpp, "int operator\"\" _x(const char*);", "int operator\"\"_x(const char*);", 1},
    {"NumberSpacedFromItsDots", kCpp, "int c[] = {[0 ... 3] = 1};", "int c[] = {[0...3] = 1};", 1},
    {"ExternLost", kCpp, "extern int total;", "total;", 1},
    {"MacroParenthesesLost", kCpp, "#define MAXV(a, b) ((a) > (b) ? (a) : (b))\n",
     "#define MAXV(a, b) (a > b ? a : b)\n", 1},
    {"DirectiveJoined", kCpp, "#define N 1\nint x;\n", "#define N 1 int x;\n", 1},
    {"UndefLostItsName", kCpp, "# undef A\n", "# A\n", 1},
    // Parentheses and braces are the code's own: none added, none left out, even where the
    // operators would group alike.
    {"LeftNestedSum", kJava, "int x = a + b + c;", "int x = (a + b) + c;", 1},
    {"ProductInSum", kJava, "x = a + b * c;", "x = a + (b * c);", 1},
    {"ConditionInParentheses", kJava, "x = a < b ? a : b;", "x = (a < b) ? a : b;", 1},
    {"BracesAroundOneStatement", kJava, "if (c) f(); g();", "if (c) { f(); } g();", 1},
    {"BracesTakenFromOneStatement", kJava, "while (c) { f(); } g();", "while (c) f(); g();", 1},
    {"InstanceofWithTypeArguments", kJava, "b = o == null || o instanceof Map<K, V>;",
     "b = (o == null) || (o instanceof Map<K, V>);", 1},
    {"AfterACallWithoutArguments", kJava, "b = f() || c;", "b = (f()) || c;", 1},
    {"ParenthesesLeftOut", kJava, "return ((a.b()) + (c * d));", "return a.b() + (c * d);", 1},
    {"ParenthesesPairedOtherwise", kJava, "int r = (p <= l ? l - p : 0);",
     "int r = ((p <= l) ? (l - p) : 0);", 1},
    {"CastInAddedParentheses", kJava, "Object v = c ? (String) o.s() : null;",
     "Object v = c ? ((String) o.s()) : null;", 1},
    {"CastsUnderAPrefixOperator", kJava, "x = -(float) r() / 4;", "x = (-((float) r())) / 4;", 1},
    {"UnaryOperandOfAPrimitiveCast", kJava, "x = (int) (char) c + (byte) ~m + (short) -a;",
     "x = ((int) ((char) c)) + ((byte) (~m)) + ((short) (-a));", 1},
    {"ConditionalBetweenQuestionAndColon", kJava, "x = a ? b == null ? c : d : e;",
     "x = a ? ((b == null) ? c : d) : e;", 1},
    {"ArrayTypeBeforeAnOperator", kJava, "b = o instanceof T[] && ((T[]) o).length > 0;",
     "b = (o instanceof T[]) && (((T[]) o).length > 0);", 1},
    {"StatementInParenthesesAfterAHead", kJava, "for (;;) { (d.get(i)).reset(); }",
     "for (;;) (d.get(i)).reset();", 1},
    {"AfterAPostfixIncrement", kJava, "while ((n > c++) && ((b = r()) != 0)) f();",
     "while ((n > (c ++)) && ((b = r()) != 0)) f();", 1},
    {"PrefixedOperandOfAPrefixOperator", kCpp, "f(&*i, -!c, &*p + 1);", "f(&(*i), -(!c), (&(*p)) + 1);", 1},
    {"OperandsBesideConditionalLines", kCpp, "if (e != 1\n#ifdef X\n && e != 2\n#endif\n ) f();",
     "if ((e != 1)\n#ifdef X\n && (e != 2)\n#endif\n ) f();", 1},
    // Additions that would change the program are not let through.
    {"ParenthesesRegroupSum", kJava, "x = a - b + c;", "x = a - (b + c);", 1},
    {"ParenthesesUnderUnaryMinus", kJava, "x = -a + b;", "x = -(a + b);", 1},
    {"ParenthesesMakeACall", kJava, "x = f + g;", "x = f (g);", 1},
    {"BracesAroundTwoStatements", kJava, "if (c) f(); g();", "if (c) { f(); g(); }", 1},
    {"BracesTakenBeforeElse", kJava, "if (a) { if (b) f(); } else g();", "if (a) if (b) f(); else g();", 1},
    {"ComparisonsAreNoTypeArguments", kJava, "b = a < c && d > e;", "b = (a < c && d) > e;", 1},
    {"CommaBeforeAStatementBrace", kJava, "void f() { g(); }", "void f() { g(), }", 1},
    {"ParenthesesLeftOutRegroup", kJava, "x = (a + b) * c;", "x = a + b * c;", 1},
    {"ParenthesesAroundConditionalLinesLeftOut", kCpp, "x = e * (2\n#if X\n + e\n#endif\n );",
     "x = e * 2\n#if X\n + e\n#endif\n ;", 1},
    {"ParenthesesAddedAcrossConditionalLines", kCpp, "x = e * 2\n#if X\n + e\n#endif\n ;",
     "x = e * (2\n#if X\n + e)\n#endif\n ;", 1},
    {"NestedParenthesesRegroup", kJava, "x = ((a + b)) * c;", "x = a + b * c;", 1},
    {"CastRegroupedUnderACall", kJava, "((T) c).m();", "(T) c.m();", 1},
    {"NegationRegroupedUnderACall", kJava, "x = (-a).b;", "x = -a.b;", 1},
    {"CastParenthesesLeftOut", kJava, "x = (View) c;", "x = View c;", 1},
    {"ConditionParenthesesLeftOut", kJava, "if (a) b();", "if a b();", 1},
    {"StatementEndLeftOut", kJava, "x = f(); y = 1;", "x = f() y = 1;", 1},
    {"AnnotationLost", kJava, "public @Deprecated int a;", "public int a;", 1},
    {"QualifierOnAMember", kJava, "x = o.n;", "x = o.X.n;", 1},
    {"StatementLost", kJava, "class A {\nvoid f() {\ng();\n}\n}", "class A {\nvoid f() {\n}\n}", 3},
    {"StatementAdded", kJava, "class A {\n}", "class A {\nint x;\n}", 2},
    {"LoopBodyLeftOut", kJava, "while (c) ; f();", "while (c) f();", 1},
    {"EmptyForConditionLeftOut", kJava, "for (a; ; b) f();", "for (a; b) f();", 1},
    {"CommaBeforeAStatementEnd", kJava, "int a, b;", "int a, b, ;", 0},
    {"SignAfterAReferenceCast", kJava, "x = (Short) -a;", "x = (Short) (-a);", 1},
    {"CastRegroupedUnderAPrefixOperator", kJava, "x = -(float) r() / 4;", "x = -((float) r() / 4);", 1},
    {"AbstractOfAClassMethod", kJava, "abstract class C { abstract void f(); }",
     "abstract class C { void f(); }", 1},
    {"AbstractOfAClassInAnInterface", kJava, "interface I { abstract class C { } }",
     "interface I { class C { } }", 1},
    {"AssignmentRegroupedAfterAnIncrement", kJava, "while (n > c++ && (b = r()) != 0) f();",
     "while (n > c++ && (b = r() != 0)) f();", 1},
    {"ModifierLost", kCpp, "static inline int f();", "inline int f();", 1},
    {"TypeAfterModifiers", kJava, "public abstract class T {\n protected abstract Terminals get();\n}",
     "public abstract class T {\n protected abstract Object get();\n}", 2},
};

// Runs the one test body below once for each row of the table, so a failing row is reported under
// its own name and does not stop the others.
class Guard : public ::testing::TestWithParam<GuardCase> {
protected:
    // Done before each row, ahead of the first call to the tokenizer.
    void SetUp() override { testing::registerAll(); }
};

// Turns a literal into the tokens the guard compares. The tokenizer takes bytes and a length, so
// the text is viewed as unsigned bytes without its closing zero.
Ref<TokenizeObject> tokenized(const char* text, const char* tokenizer)
{
    const std::string s(text);
    return FormatGuard::tokenize({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}, nullptr,
                                 tokenizer);
}

TEST_P(Guard, FindsTheFirstChangeOfTheProgram)
{
    const GuardCase& c = GetParam();
    const Ref<TokenizeObject> source = tokenized(c.source, c.tokenizer);
    const Ref<TokenizeObject> printed = tokenized(c.printed, c.tokenizer);
    // Both results are dereferenced in the comparison, so a text that could not be tokenized has
    // to end the test here.
    ASSERT_TRUE(source && printed);
    const auto difference = FormatGuard::compare(*source, *printed);
    if (c.line == 0) {
        // The message is built only when the check fails, which is when a difference exists;
        // reading it any earlier would dereference an empty result.
        EXPECT_FALSE(difference) << difference->message().str();
    } else {
        // Must be an ASSERT, because the next two checks read the difference.
        ASSERT_TRUE(difference);
        EXPECT_EQ(difference->line, c.line) << difference->message().str();
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the text; a match further on does not count.
        EXPECT_EQ(difference->message().str().rfind("Formatting would change the code at line ", 0), 0u);
    }
}

// The last argument names each test after its row instead of its index, so one row can be picked
// out by a test filter, and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Texts, Guard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares a single method with a range of lines from a larger source, where other members share
// the first and last line of that range.
TEST(GuardRange, PassesOverNeighboursOnTheFirstAndLastLine)
{
    testing::registerAll();
    // The method f shares its first line with int x; and its last line with int y;. Neither
    // belongs to the printed method, and neither may be reported as lost.
    const Ref<TokenizeObject> source = tokenized("class A {\nint x; void f() {\ng();\n} int y;\n}", kJava);
    const Ref<TokenizeObject> method = tokenized("void f()\n{\n\tg();\n}\n", kJava);
    const Ref<TokenizeObject> other = tokenized("void f()\n{\n\th();\n}\n", kJava);
    // The range counts lines from 0 and includes both ends: 1 to 3 covers the line with "int x;
    // void f() {", the call and the line with "} int y;". The printed text puts the brace on its
    // own line, which is layout and no difference.
    EXPECT_FALSE(FormatGuard::compare(*source, *method, 1, 3));
    // The only change is h() in place of g(), so this shows that passing over the neighbours does
    // not hide a change inside the method.
    const auto difference = FormatGuard::compare(*source, *other, 1, 3);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->line, 3);
}

// Parentheses nested far beyond any source are judged in a bounded number of passes, never one
// pass per level, and what lies past them is still compared.
TEST(GuardDepth, DeepParenthesesCompareInBoundedTime)
{
    testing::registerAll();
    // One pass per level would mean 20,000 passes over some 40,000 parentheses, about 800 million
    // steps. No clock is read here, so a comparison that has become slow shows up as a very long
    // run.
    constexpr int kDepth = 20000;
    const std::string nested = std::string(kDepth, '(') + "a" + std::string(kDepth, ')');
    const Ref<TokenizeObject> same = tokenized(("x = " + nested + " * b;").c_str(), kJava);
    // Differs from the first text in its last operand alone, c for b, which stands behind all the
    // closing parentheses.
    const Ref<TokenizeObject> other = tokenized(("x = " + nested + " * c;").c_str(), kJava);
    ASSERT_TRUE(same && other);
    // The same object serves as source and as printed text, so a difference reported here could
    // come only from the way deep nesting is handled.
    EXPECT_FALSE(FormatGuard::compare(*same, *same));
    // Guards against a comparison that gives up at the deep nesting and passes the rest: the
    // changed operand can be found only by reading on past the parentheses.
    EXPECT_TRUE(FormatGuard::compare(*same, *other));
}

} // namespace
} // namespace olv::codemodel
