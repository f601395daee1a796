// Java source read by the C-family parser and printed by the Java printer, as "Save
// Formatted..." does: each row is a construct real code showed the printer losing, and its
// print must be the same program (the format commands' guard finds no difference) and hold
// the text given, and it reads and prints again as itself.
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterJava.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SavedTree.h"

#include "cparser/CParserClasses.h"
#include "parsing/ParserBases.h"

#include "platform/runtime/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::codemodel {
namespace {

// One row of the table that drives PrintsTheSameProgram. Its pointers refer to string literals, so
// a row owns nothing and gtest can copy it freely.
struct SourceCase {
    // Doubles as the gtest parameter name, so it must be unique in the table and hold just
    // letters, digits and underscores. It also steers the test: a name ending in "File" makes the
    // source a whole file, and one ending in "StaticImportKept" puts a static import before the
    // class.
    const char* name;
    // Goes between "class T {" and "}", which is why a constructor in a row is called T and a row
    // can refer to its own members as T.n or T::h. The row is parsed, not compiled by Java, so a
    // called method need not exist: UnresolvedTypeAsWritten calls g() without declaring it.
    const char* source;  // the body of class T
    // Looked up as an exact substring, so it follows the printer's spacing and not the source's:
    // "(String) o.toString()" is expected as "(String)o.toString()", and "i++, j--" as "i ++, j
    // --". A line end made by the printer is CR LF here, while the lines inside a text block keep
    // the LF they were written with.
    const char* printed; // a piece of the print
};

// A new construct needs just a new row. The expected piece is a narrow check; the guard and the
// reprint in PrintsTheSameProgram cover the rest of the source, so a row may hold far more than
// its piece shows. SealedTypes declares S, A, B, C and D but looks for the header of C alone,
// where "abstract static sealed" comes out as "static abstract sealed".
const SourceCase kSourceCases[] = {
    {"Instanceof", "boolean f(Object o) { return o instanceof String; }", "o instanceof String"},
    {"PlainCreation", "Object f() { return new StringBuilder(); }", "new StringBuilder();"},
    {"UnresolvedTypeAsWritten", "void f() { try { g(); } catch (RuntimeException e) { throw e; } }",
     "catch (RuntimeException e)"},
    {"UnresolvedLocalType", "void f() { StringBuilder b = new StringBuilder(); }", "StringBuilder b ="},
    {"ExponentKept", "static final double D = 1e-3;", "1e-3"},
    {"ClassAnnotationFirst", "@SuppressWarnings(\"serial\") static class U { }",
     "@SuppressWarnings(\"serial\") static class U"},
    {"Diamond", "Object m = new java.util.HashMap<>();", "new java.util.HashMap<>()"},
    {"FieldsInTheirPlace", "static int a; static { a = 1; } static int b = a;", "static int a;"},
    {"DeclaratorList", "int b, c = 2, d; void f() { int p = 1, q; }", "int p = 1, q;"},
    {"SourceParenthesesKept", "int f(int p, int l) { return (p <= l ? l - p : 0) + ((p)); }",
     "return (p <= l ? l - p : 0) + ((p));"},
    {"CastOfAMemberInAConditional",
     "Object f(boolean c, Object o) { return c ? (String) o.toString() : null; }", "(String)o.toString()"},
    {"MethodReferences",
     "void f(java.util.List<String> l) { l.forEach(System.out::println); java.util.function.Supplier<Object> "
     "s = java.util.ArrayList::new; }",
     "= java.util.ArrayList::new;"},
    {"ConstructorCalls", "T() { this(1); } T(int n) { super(); }", "this(1);"},
    {"InstanceofPattern", "boolean f(Object p) { return p instanceof String s && s.length() > 0; }",
     "p instanceof String s"},
    {"NumbersAfterTheirPoint", "float f(float a) { return f(0.f) + 1.F; }", "f(0.f) + 1.F"},
    {"AnonymousClassFields",
     "Object a = new Object() { private boolean g = false; int h; public String toString() { return \"\" + g "
     "+ h; } };",
     "private boolean g = false;"},
    {"DimensionsAfterTheName",
     "int m[], n; void f(byte b[], char c[][]) { int x[] = {1}, y; for (String s[] : new String[][] {}) { } "
     "}",
     "byte b[], char c[][])"},
    {"AnnotationType", "public @interface Marks { String[] value() default {}; int n() default 1; }",
     "public @interface Marks"},
    {"RecordWithModifiers",
     "private record Key(String name, int... rest) implements Comparable<Key> { Key { name.length(); } "
     "public int compareTo(Key o) { return 0; } }",
     "private record Key(String name, int... rest)"},
    {"ExplicitTypeArguments",
     "java.util.Set<java.util.Map.Entry<String, Integer>> f() { return "
     "java.util.Collections.<java.util.Map.Entry<String, "
     "Integer>>singleton(null); } java.util.List<String> g() { return this.<String>h(); } <A> "
     "java.util.List<A> h() { "
     "return null; }",
     "this.<String>h()"},
    {"HexadecimalFloat", "double d = 0x1.0p-53; float f = 0x1.8p+2f;", "0x1.0p-53"},
    {"StaticFieldAsWritten", "static final int n; static { n = 1; } int f() { return T.n + n; }",
     "return T.n + n;"},
    {"CaseOfAConstant", "static final int UP = 1; void f(int k) { switch (k) { case UP: break; } }",
     "case UP:"},
    {"TypeArgumentsInCastAndInstanceof",
     "boolean f(Object o) { return ((java.util.List<String>) o).isEmpty() || o instanceof java.util.Map<?, "
     "?>; }",
     "o instanceof java.util.Map<?,?>"},
    {"DoWhile", "void f(int n) { do { n--; } while (n > 0); }", "while (n > 0);"},
    {"ForUpdates", "void f() { for (int i = 0, j = 1; i < j; i++, j--) { } }", "i ++, j --"},
    {"ArrayCreation", "String[] a = new String[] {\"a\"};", "new String[] {\"a\"}"},
    {"ArrayInitializerOfAField", "static final int[][] A = {{1, 2, }, {3}};", "int[][] A ="},
    {"EnhancedFor", "void f(String[] names) { for (String s : names) g(s); } void g(String s) { }",
     "for (String s : names)"},
    {"Varargs", "T(String... names) { }", "String... names"},
    {"Lambda", "Runnable r = () -> { };", "() ->"},
    {"LambdaParameterHidesField",
     "static int n; java.util.function.IntUnaryOperator f = n -> n + 1; Object g = (Runnable) () -> { };",
     "n -> n + 1"},
    {"LambdaArguments",
     "void f(java.util.List<String> l) { l.sort((String a, String b) -> { return a.length() - b.length(); "
     "}); "
     "l.forEach(s -> f(null)); }",
     "(String a, String b) -> {"},
    {"Assert", "void f(int n) { assert n > 0 : \"n\"; }", "assert n > 0 : \"n\";"},
    {"NestedEnum", "enum Kind { A, B }", "enum Kind"},
    {"AnnotatedCatchAndLoopVariables",
     "void f(java.util.List<String> l) { try { } catch (@SuppressWarnings(\"x\") RuntimeException e) { } "
     "for (@Deprecated final String s : l) { } }",
     "@SuppressWarnings(\"x\") RuntimeException e"},
    {"MultiCatch",
     "void f() { try { f(); } catch (final IllegalStateException | IllegalArgumentException e) { } }",
     "IllegalStateException|IllegalArgumentException e"},
    {"TryWithResources",
     "void f(java.io.InputStream s) throws Exception { try (java.io.InputStream in = s; s) { in.read(); } }",
     "try (java.io.InputStream in = s; s)"},
    {"FinalResource",
     "void f(java.io.InputStream s) throws Exception { try (final java.io.InputStream in = s; @Deprecated "
     "final java.io.InputStream t = s) { } }",
     "final java.io.InputStream in = s; @Deprecated final java.io.InputStream t"},
    {"VolatileField", "static volatile boolean first = true;", "static volatile boolean first"},
    {"InstanceInitializerAndBlocks", "int x; { x = 1; } void f(int k) { { int y = k; } { int y = 2; } }",
     "x = 1;"},
    {"CaseVariableSeenByTheNextCase",
     "int f(int k) { switch (k) { case 1: int x = 1; k += x; break; case 2: x = 2; return x; } return k; }",
     "int x = 1;"},
    {"CaseStatementAfterAComment",
     "int f(Object c, int k) { switch (k) { case 1:\n // note\n final String s = (String) c; return "
     "s.length(); } return 0; }",
     "final String s"},
    {"ArrayClassLiterals", "Object f() { Object a = long[].class; return String[][].class.getName(); }",
     "long[].class"},
    {"ArrowLabels",
     "String g(int k) { switch (k) { case 1 -> { return \"a\"; } case 2, 3 -> k++; case 4 -> { } "
     "default -> throw new IllegalStateException(); } return \"\"; }",
     "case 2, 3 ->"},
    {"SwitchExpression",
     "String g(int k) { String s = switch (k) { case 1 -> \"x\"; default -> { yield \"y\"; } }; return s; }",
     "yield \"y\";"},
    {"CaseLabelsSharingStatements", "void f(int k) { switch (k) { case 1: case 2: k++; break; default: } }",
     "case 1:"},
    {"EnumWithMembers",
     "private static enum Op implements Runnable { PLUS(\"+\") { int apply() { return 1; } }, MINUS(\"-\"); "
     "final String s; Op(String s) { this.s = s; } int apply() { return 0; } public void run() { } }",
     "private static enum Op"},
    {"EnumEndsItsConstants", "enum Mode { ON, OFF; }", "OFF;"},
    {"GenericMethod", "static <E extends Comparable<E>> E best(E a) { return a; }",
     "<E extends Comparable<E>> E best"},
    {"GenericReturnType", "interface I<E> { java.util.Iterator<E> iterator(); default void x() { } }",
     "java.util.Iterator<E> iterator();"},
    {"AnnotatedField", "@Deprecated private int n = 1;", "private int n = 1;"},
    {"StaticImportKept", "", "import static"},
    {"FieldLambdaBlock", "Runnable r = () -> { g(); }; void g() { }", "Runnable r = () ->"},
    {"FieldAnonymousClassWithTypeArguments",
     "java.util.Comparator<String> c = new java.util.Comparator<String>() { public int compare(String a, "
     "String b) "
     "{ return 0; } };",
     "new java.util.Comparator<String>()"},
    {"TextBlockAsWritten", "String t = \"\"\"\n    a \\\"\"\"\n      b\n    \"\"\";",
     "String t = \"\"\"\n    a \\\"\"\"\n      b\n    \"\"\";"},
    {"SealedTypes",
     "sealed interface S permits A, B { } static final class A implements S { } static non-sealed class B "
     "implements S { } abstract static sealed class C extends Object implements S, Runnable permits D { } "
     "static final class D extends C { public void run() { } }",
     "static abstract sealed class C extends Object"},
    {"NumbersAsWritten", "double a = .5, b = 0.000001, c = 1.50, d = 2.5; float e = 1.0e10f;",
     "double a = .5, b = 0.000001, c = 1.50, d = 2.5;"},
    {"IntersectionCastOfALambda",
     "Object f() { return (Runnable & java.io.Serializable) () -> { }; } Object g = (Runnable & "
     "java.io.Serializable & Cloneable) T::h; static void h() { }",
     "(Runnable & java.io.Serializable & Cloneable)T::h;"},
    {"ParenthesisedNameBeforeABinaryStar",
     "long f(long v, int x) { return (v & 0xFF) * 3 + (x) * 2 + ((x) & 0xF0) + (byte)((x) & 0xFF) + (v & x) "
     "* "
     "x; }",
     "((x) & 0xF0)"},
    {"CaseLabelsAsWritten",
     "int x; void f(int k) { switch (k) { case 1: // one\n case 2: if (k > 1) k++; else k--; break; case 3: "
     "{ "
     "int x = 1; } case 4: x = 2; case 5: { break; } case 6: { } default: // none\n } }",
     "case 6:{}"},
    {"EmptyLoopBody",
     "int f(int[] a) { int i; for (i = 0; i < a.length && a[i] > 0; i++)\n ; while (i > 9) ; if (i > 0) ; "
     "else ; return i; }",
     "i ++)\r\n\t\t\t;"},
    {"ElseAfterAComment",
     "void f(int a, int b) { if (a > 0) { if (b > 0) { f(0, 0); } }\n // other\n else { f(1, 1); } }",
     "if (a > 0)\r\n\t\t{"},
    {"BlockArgumentsOfACreation",
     "Object f(Object s) { return new Thread(null, () -> { f(s); }, \"loop\"); } Object g() { return new "
     "java.util.HashMap<String, Object>(4, new Object() { }.hashCode()); } Object h(int[] a) { return new "
     "Thread(() -> { f(new int[1]); }, a[0] + \"\" + new String[] {\"x\"}[0]); }",
     "}, \"loop\");"},
    {"IndexedMemberInParentheses",
     "int[] data; int f(int i) { for (int e = this.data[i]; e > 0; e--) { } return (this.data[i] & 3) + "
     "(this.data[i]) + (this.data[i][0] + 1); }",
     "(this.data[i] & 3)"},
    {"StatementCallWithTypeArguments",
     "void h(byte[][] b, java.util.List<String> l) { java.util.Arrays.<byte[]>sort(b, null); "
     "java.util.Collections.<String>sort(l); }",
     "java.util.Arrays.<byte[]>sort(b, null);"},
    {"TypeParametersAfterAnAnnotation",
     "@Deprecated\n <A extends Comparable<A>> A get(Class<A> c) { return null; } final @Deprecated <M> M "
     "two() { "
     "return null; } @SuppressWarnings(\"x\") <A> java.util.List<A> three(final long p) { return null; }",
     "@Deprecated <A extends Comparable<A>> A get("},
    {"DeclaratorsAroundComments",
     "static final int OK = 0, // none\n ERROR = 1; void f(int k) { switch (k) { case 1: // length\n int a, "
     "b, "
     "length; a = 1; break; case 2: int c, d; } }",
     "static final int OK = 0, // none"},
    {"FurtherDeclaratorDimensions", "int a, b[]; void f() { int c, d[] = {1}; }", "int a, b[];"},
    {"IndexedMemberOfACallResult", "void f(int i) { use(get().arr[i].v); }", "use(get().arr[i].v);"},
    // A body keeps the braces it was written with, none added: a comment before an unbraced
    // try stays inside the if, and the catch with its try.
    {"CommentBeforeAnUnbracedTry",
     "void f(int x) { if (x != 0) // c\n try { g(); } catch (RuntimeException e) { h(); } }",
     "if (x != 0)\r\n"},
    {"BracesAndParenthesesAsWritten",
     "int f(int a) { if (a > 0) g(); else { h(); } while ((a--) > 0) { g(); } return (a + 1) * 2 + a * 3; }",
     "return (a + 1) * 2 + a * 3;"},
    // Rows named "...File" are a whole file, not a class body.
    {"AnnotatedPackageFile", "@Deprecated\n@SuppressWarnings(value = \"x\")\npackage p;\n",
     "@Deprecated\r\n@SuppressWarnings(value=\"x\")\r\npackage p;"},
};

// Fixture of the table-driven test and of the single archive test. The latter is a TEST_F on a
// class with a parameter, which gtest allows as long as it never calls GetParam().
class JavaSource : public ::testing::TestWithParam<SourceCase> {
protected:
    // Must run before parse(), which asks the global runtime for the tokenizer and the parser by
    // class name. gtest calls it for each row, so in one process both registrations are repeated
    // and have to bear that.
    void SetUp() override
    {
        testing::registerAll();
        cparser::registerParserClasses();
    }

    // Turns Java text into a model in two steps, tokens first and then the tree. It returns null
    // when tokenizing fails and otherwise passes on the parser's own result, so callers assert on
    // it before they use it.
    static Ref<Object> parse(const std::string& text)
    {
        const auto tokens = make<TokenizeObject>();
        // The bytes are copied as they stand, with no change of line ends: a row's LF and the CR
        // LF of a print that is read again both reach the tokenizer unaltered.
        const auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
        // A result of -1 is the one treated as failure. The class name is the same one
        // PrintsTheSameProgram gives to FormatGuard::check, so the source and the guard's reading
        // of the print follow the same token rules; change both together.
        if (tokens->tokenizeFile(
                in.get(), ref_cast<Tokenizer>(globalRuntime().createObject("LineTokenizerJava")).get()) == -1)
            return nullptr;
        const auto parser = ref_cast<parsing::Parser>(globalRuntime().createObject("ParserMainC"));
        parser->setName("T.java");
        // The parser is handed a raw pointer; the local reference keeps the tokens alive until
        // parse() has returned.
        parser->setTokenInput(tokens.get());
        return parser->parse();
    }

    // Uses a new printer for each call, so the default options apply and nothing carries over from
    // an earlier print. A failing format() marks the test as failed but does not stop it, since
    // gtest's ASSERT macros need a function returning void; the bytes written so far are still
    // returned.
    static std::vector<std::uint8_t> print(Object* model)
    {
        const auto out = newByteArrayStream();
        EXPECT_TRUE(make<FormaterJava>()->format(model, out.get()));
        return out->bytes();
    }
};

// Checks a row in three steps: the expected piece is in the print, the guard finds no difference
// between model and print, and the print parsed and printed again is byte for byte the same. The
// last step catches output that reads back as something else or whose layout drifts with each
// pass.
TEST_P(JavaSource, PrintsTheSameProgram)
{
    const std::string name = GetParam().name;
    // Builds one of three texts: the source alone for a "...File" row, the static import plus
    // class T for StaticImportKept, or class T alone. Diamond becomes "class T {", its field on
    // the next line, then "}". The source of StaticImportKept is empty, so its expected "import
    // static" can come from nowhere but the added first line. The std::string around the choice
    // makes the following + join strings; two bare literals cannot be added.
    const std::string text =
        name.ends_with("File")
            ? std::string(GetParam().source)
            : std::string(name.ends_with("StaticImportKept") ? "import static java.lang.Math.max;\n" : "") +
                  "class T {\n" + GetParam().source + "\n}\n";
    const Ref<Object> model = parse(text);
    // Stops the row here on a failed parse, because the steps below use the model.
    ASSERT_TRUE(model);
    const std::vector<std::uint8_t> bytes = print(model.get());
    const std::string printed(bytes.begin(), bytes.end());
    // An EXPECT, so a row that misses its piece still reports what the guard and the reprint find.
    // The whole print is added to the message, as the piece alone would not show what came out
    // instead.
    EXPECT_NE(printed.find(GetParam().printed), std::string::npos) << printed;
    // An empty result means the same program. The message is read through the result only when the
    // check fails, since gtest evaluates the streamed text on failure alone, and then there is a
    // difference to read.
    const auto difference = FormatGuard::check(model.get(), bytes, "LineTokenizerJava");
    EXPECT_FALSE(difference) << difference->message().str() << "\n" << printed;
    // The print read and printed again gives itself.
    const Ref<Object> again = parse(printed);
    // The printer's output must itself be acceptable to the parser; without this stop, a print
    // that cannot be read would reach the printer as a null model.
    ASSERT_TRUE(again);
    const std::vector<std::uint8_t> reprinted = print(again.get());
    // Compared with the first print and not with the row's source, because the first pass may
    // change spacing and line ends. From then on nothing may move.
    EXPECT_EQ(std::string(reprinted.begin(), reprinted.end()), printed);
}

// What the rows' constructs keep in the model comes back from an archive, as the parse cache
// stores it: the tree loaded prints the same.
TEST_F(JavaSource, ConstructsComeBackFromAnArchive)
{
    // One text with many constructs, so that a single round trip covers them: annotated and listed
    // fields, lambdas, varargs, a pattern, enum constants with arguments and bodies, a record, a
    // switch expression, a resource and a multi-catch. No piece is looked for; extend the text
    // when the model gains something the printer depends on.
    const std::string text =
        "import static java.lang.Math.max;\n"
        "class T {\n"
        "  @Deprecated private int a = 1, b;\n"
        "  java.util.function.IntUnaryOperator f = n -> n + 1;\n"
        "  void g(java.util.List<String> l, @Deprecated final Object... rest) {\n"
        "    for (String s : l) { Runnable r = () -> { g(null); }; }\n"
        "    do { a--; } while (a > 0);\n"
        "  }\n"
        "  boolean h(Object o) { assert o != null : \"o\"; return (o instanceof String s) && s.isEmpty(); }\n"
        "  enum E { A, B(1) { }; E() { } E(int i) { } } enum F { X; }\n"
        "  record R(int a, String... b) { }\n"
        "  int s(int k) { return switch (k) { case 1, 2 -> 3; default -> { yield 4; } }; }\n"
        "  void k() { try (java.io.InputStream in = null) { } catch (RuntimeException | Error e) { } }\n"
        "}\n";
    const Ref<Object> model = parse(text);
    ASSERT_TRUE(model);
    // Printed before the tree is saved, so the expected text comes from the model just as the
    // parser left it.
    const std::vector<std::uint8_t> printed = print(model.get());
    const Ref<ObjectFileBlock> loaded = testing::saveAndLoad(ref_cast<ObjectFileBlock>(model).get());
    ASSERT_TRUE(loaded);
    const std::vector<std::uint8_t> fromArchive = print(loaded.get());
    // Data lost in the archive shows up here if it changes the print. A member that the printer
    // does not use can be lost without failing this test.
    EXPECT_EQ(std::string(fromArchive.begin(), fromArchive.end()),
              std::string(printed.begin(), printed.end()));
}

// The name function turns a row into a test such as
// Constructs/JavaSource.PrintsTheSameProgram/Diamond, so one construct can be picked with a gtest
// filter. The archive test is not multiplied by the rows and runs once.
INSTANTIATE_TEST_SUITE_P(Constructs, JavaSource, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace olv::codemodel
