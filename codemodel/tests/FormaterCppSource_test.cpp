// C and C++ source read by the C-family parser and printed by the C++ printer, as "Save
// Formatted..." does: each row is a construct real code showed the printer losing, and its
// print must be the same program (the format commands' guard finds no difference) and hold
// the text given.
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/tests/SampleModel.h"

#include "cparser/CParserClasses.h"
#include "parsing/ParserBases.h"

#include "platform/runtime/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::codemodel {
namespace {

// One row of the table, and the whole input of one test. The name picks the language and labels
// the test, the source goes through the parser and the printer, and the last field is looked for
// in the resulting print. The fields are plain pointers to string literals, which live as long as
// the program, so GoogleTest can copy a row without anyone owning the text. Rows are filled by
// position, so the order of the three fields must stay as it is.
struct SourceCase {
    // The name does two jobs. PrintsTheSameProgram derives the language from its first letters,
    // and the suite at the end of the file uses it as the test's name. GoogleTest therefore needs
    // it to be unique in the table and made of letters, digits and underscores. CConstAfterType is
    // read as C, while ConstAfterTypeInMembers, which starts with Const, is read as C++. Renaming
    // a row can thus change the tokenizer it runs through.
    const char* name;
    // The text is parsed but never compiled here, so it may use names it doesn't declare:
    // CCompoundLiteral assigns to rep and names the type xReply without declaring either. Lines
    // end in a bare newline, and a preprocessor directive needs its own line, as in any source
    // file. Because the field becomes a std::string from a pointer, a zero character inside it
    // would cut the text short.
    const char* source;  // a whole file; rows named C... are C, the others C++
    // Matched byte for byte, so it follows the printer's layout and not the source's:
    // CArrayLengthExpression is written buffer[64 + 8] and expected as buffer[64+8]. A piece that
    // runs over a line end has to spell it as a carriage return and a newline, and indentation as
    // tabs. It needs to be long enough to show the construct, since one match anywhere in the
    // print is enough, and an empty piece would match every print.
    const char* printed; // a piece of the print, blanks as the printer writes them
};

// Each row is tested by itself, so their order has no effect on the results. Long sources are
// split into adjacent literals, which the compiler joins; the commas alone separate the fields. A
// comma lost between source and printed would merge the two and leave the last pointer null, and
// searching for a null pointer is undefined. Escapes are resolved once by C++ before the parser
// sees the text: in CStringJoinedOverRows an escaped backslash followed by an escaped newline
// becomes a line continuation inside the tested source.
const SourceCase kSourceCases[] = {
    {"CStaticFunction", "static int sq(int x) { return x * x; }\n", "static int sq("},
    {"CMacroBeforeExtern", "SQLITE_API extern int x;\nSQLITE_API extern const char v[];\n",
     "SQLITE_API extern int x;"},
    {"CStringSplicedWithMacros", "const char *s = \"a\" NAME \"b\" NAME \"c\";\n",
     "\"a\" NAME \"b\" NAME \"c\";"},
    {"CCompoundLiteral", "void f(void) { rep = (xReply) { .type = 1, .n = 0 }; g((Point){1, 2}); }\n",
     "Point){1, 2}"},
    {"CCaseLabelsWithoutBraces",
     "int f(int k) { switch (k) { case 1: if (k) g(); h(); break; case 2: { g(); } break; } return 0; }\n",
     "case 1:"},
    {"IncludeOfAMacro", "#include BOOST_ABI_PREFIX\n#include \"a.h\"\n", "#include BOOST_ABI_PREFIX"},
    {"WideStrings", "const wchar_t *s = L\"&lt;\";\nvoid f() { g(L\"[0-9]\", u8\"x\"); }\n", "L\"&lt;\""},
    // Parentheses and braces as written: none added, none dropped.
    {"BracesAndParenthesesAsWritten",
     "int f(int a, int b) {\n  assert(a < b && \"m\");\n  if (a) return (a + b) * 2;\n  if (b) { return b; "
     "}\n  "
     "while (a--) b++;\n  return (a);\n}\n",
     "assert(a < b && \"m\");"},
    {"CExternVariable", "extern int total;\n", "extern int total;"},
    {"CInlineFunction", "static inline int one(void) { return 1; }\n", "static inline int one("},
    {"Constexpr", "constexpr int two() { return 2; }\n", "constexpr int two()"},
    {"Explicit", "struct E { explicit E(int v); };\n", "explicit E("},
    {"CRestrict", "void cp(char *__restrict d, const char *__restrict s);\n", "__restrict d"},
    {"CTypedefStruct", "typedef struct node { int v; struct node *next; } node_t;\n", "} node_t;"},
    {"CFunctionPointerTypedef", "typedef int (*callback_t)(void *, int);\n", "(*callback_t)"},
    {"CFunctionPointerMember", "struct S { int (*cb)(int); };\n", "(*cb)"},
    {"CUndefSpaced", "# undef A\n", "undef A"},
    {"CLongDefineOnOneLine",
     "#define LONG_MACRO(first, second) ((first) * 1000000 + (second) * 1000 + (first) - (second) + "
     "(first) * (second))\n",
     "#define LONG_MACRO(first, second) ((first) * 1000000 + (second) * 1000 + (first) - (second) + "
     "(first) * (second))\r\n"},
    {"CMacroBodyAsWritten", "#define MAXV(a, b) ((a) > (b) ? (a) : (b))\n",
     "#define MAXV(a, b) ((a) > (b) ? (a) : (b))"},
    {"TemplateFunction", "template <typename T> T id(T x) { return x; }\n", "T id("},
    {"TemplateClass", "template <class T> struct Box { T v; };\n", "struct Box"},
    {"ConstructorInitialisers", "struct P { int a; int b; P(int x) : a(x), b(x + 1) {} };\n", "a(x)"},
    {"RangeFor", "int sum(int (&v)[3]) { int s = 0; for (int x : v) s += x; return s; }\n", "int x : v)\r\n"},
    {"DefaultArgument", "int h(int a, int b = 3, const char *s = \"x\");\n", "const char *s = \"x\""},
    {"Defaulted", "struct D { D() = default; };\n", "= default"},
    {"Deleted", "struct N { N(const N &) = delete; };\n", "= delete"},
    {"FunctionInItsNamespace", "namespace ns { void f() { } }\n", "void f()"},
    {"CConstPointee", "const char *id;\n", "const char"},
    {"CConstPointer", "char *const p = 0;\nconst char *const *q;\n", "*const p"},
    {"CStaticGlobal", "static int counter = 1;\n", "static int counter = 1;"},
    {"CVoidParameters", "int f(void);\n", "int f(void);"},
    {"Noexcept", "void f() noexcept;\nvoid g() noexcept(true);\n", "noexcept"},
    {"OverrideFinal",
     "struct B { virtual int g() const; };\nstruct C : B { int g() const override final; };\n",
     "override final"},
    {"RefQualifiers", "struct R { int get() &; int take() &&; };\n", "&&"},
    {"TrailingReturn", "auto k() -> int;\n", "-> int"},
    {"MethodDefinedInItsClass", "struct G { int get() const { return 1; } };\n", "int get() const"},
    {"ConstReturnType", "const char *name(int a);\n", "const char"},
    {"RvalueReferenceParameter", "struct M { M(M &&o); };\n", "M &&o"},
    {"FriendDeclarations", "class A { friend class B; friend bool operator==(const A &x, const A &y); };\n",
     "friend bool operator"},
    {"ExportMacroAfterClassKeyword", "class LLVM_NODISCARD APInt { int v; };\n",
     "class LLVM_NODISCARD APInt"},
    {"ScopedEnumAsWritten", "enum class E : int { A, B = 2, };\n", "enum class E"},
    {"CTypedefEnum", "typedef enum { X, Y } T;\n", "} T;"},
    {"CRegisterAndVarargs", "int f(register const char *s, ...) { register int n = 0; return n; }\n",
     "register const char"},
    {"CCastToConstPointer",
     "int g(const void *p) { const unsigned char *q = (const unsigned char *) p; return 1; }\n",
     "const unsigned char"},
    {"AutoLocal", "int h(int v) { auto w = v; return w; }\n", "auto w"},
    {"UsingDeclarations", "namespace n { using std::begin; }\nusing namespace n;\n", "using std::begin;"},
    {"ConstexprMember", "struct B { static constexpr unsigned long Align = 12; };\n",
     "static constexpr unsigned long Align"},
    {"StaticMemberInItsClass", "struct A { static const int W = 1; int f() { return W; } };\n", "return W;"},
    {"TypenameLocal", "template <class M> void g(M &m) { typename M::iterator i = m.begin(); }\n",
     "typename M::iterator i"},
    {"AliasOfConstPointer", "using P = const int *;\n", "const int"},
    {"BaseWithoutAccess", "struct B { }; struct C { }; struct A : B, C { };\n", "A : B, C"},
    {"ParameterPack", "template <typename... Ts> void f(Ts &&... vs);\n", "...vs"},
    {"ExternCBlock", "extern \"C\" { int g(void); }\n", "extern \"C\""},
    {"ReturnBraceList", "struct P { int a; int b; };\nP make() { return {1, 2}; }\n", "return {1, 2};"},
    {"CAttributeAfterParameterName", "int f(void *p ATTRIBUTE_UNUSED, int n __attribute__((unused)));\n",
     "p ATTRIBUTE_UNUSED"},
    {"CArrayLengthExpression", "void f(void) { char buffer[64 + 8]; }\n", "buffer[64+8]"},
    {"CExternCAcrossBranches",
     "#ifdef __cplusplus\nextern \"C\" {\n#endif\nint g(void);\n#ifdef __cplusplus\n}\n#endif\n",
     "int g(void);"},
    {"AttributesAfterParameters",
     "struct F { static const F &half() LLVM_READNONE; int w() __attribute__((pure)); };\n",
     "half() LLVM_READNONE;"},
    {"CFurtherDeclarators", "int a = 1, b, *c;\nstruct S { unsigned long m = 2, n; };\n",
     "int a = 1, b, *c;"},
    {"CUnnamedStructDeclarators", "struct S { struct { int a; } u, *v; int b; };\n", "} u, *v;"},
    {"CUnnamedTagParameters", "void put(unsigned char *, enum E, unsigned int, struct S);\n",
     "enum E, unsigned int"},
    {"MacroWordAlone", "class Q { Q_OBJECT\npublic:\n  int x; };\n", "Q_OBJECT\r\npublic:"},
    {"CTrailingCommaInBraceList", "int a[] = {1, 2, };\nint m[2][2] = {{1, 2, }, {3, 4}};\n",
     "{{1, 2, }, {3, 4}}"},
    {"CFunctionPointerParameter", "void sort(void *b, int (*cmp)(const void *, const void *));\n",
     "int(*cmp)(const void *, const void *)"},
    {"CArrayParameters", "void h(char rows[4]);\nvoid g(char (*rows)[4], int m[][2]);\n", "char(*rows)[4]"},
    {"COctalConstant", "int mode = 0600;\n", "mode = 0600;"},
    {"CFurtherDeclaratorsAfterAStar", "char *g1, *g2;\nvoid f(void) { const char *c = 0, d, *e; }\n",
     "const char* c = 0, d, *e;"},
    {"CGoto", "void f(int a) { if (a) goto out; goto out; out: return; }\n", "goto out;"},
    {"CCastInCallArguments",
     "int g(const char *a, ...);\nint f(const void *p) { return g((const char *) p, va_arg(ap, const char "
     "*)); }\n",
     "g(( const char *)p, va_arg(ap, const char *))"},
    {"FunctionalCastBesideConversion",
     "struct R { bool t; R &set(R o) { t = bool(o); return *this; } operator bool() const { return t; } };\n",
     "t = bool(o);"},
    {"ReferenceToPointer", "bool adv(char *&p);\nvoid f(int **t) { int *&b = t[0]; }\n", "char * &p"},
    {"CForInitFurtherDeclarators", "void f(int *t) { for (int *p = t, *e = t + 4; p != e; ++p) { } }\n",
     "*e = t"},
    {"CDeclaratorsAfterTaggedBodies",
     "static enum { A, B } ordering;\nstatic struct T { int b; } t, *u;\nenum E { C } e1;\nstruct T w;\n",
     "static enum\r\n{"},
    {"CCallThroughParenthesizedPointer",
     "int f(int (*pfn)(int, int), int d) { if (!(*pfn) (d, 1)) return 1; return (*pfn)(d, 2) + 1; }\n",
     "if (!(*pfn)(d, 1))"},
    {"CArrayDeclaratorAfterUnnamedBody",
     "struct { int a; } g[2], h;\nvoid f(void) { struct { int a; } s[2]; }\n", "} s[2];"},
    {"CLabelOfAnEmptyStatement",
     "void f(int n) { if (n) goto done; n = 1; done:; }\nvoid g(int n) { x:; n++; }\n", "done :;"},
    {"CConstAfterType",
     "struct P { int a; };\nstatic struct P const tab[] = {{1}};\nint f(char const *s) { char const *const q "
     "= s; "
     "return 0; }\n",
     "char const *const q"},
    {"ConstAfterTypeInMembers", "template <class T> struct O { O(O const &o); T const *get() const; };\n",
     "T const * get() const;"},
    {"PlacementNew",
     "struct N { N(int a); };\nN *f(void *m, int a) { new (m) int[2]; return new (m) N(a); }\n",
     "return new (m) N(a);"},
    {"PackExpansionInArguments",
     "template <class... Ts> void g(Ts... vs);\ntemplate <class... Ts> void f(Ts... vs) { g(vs...); }\n",
     "g(vs ...);"},
    {"TemplateCallsInExpressions",
     "template <class T> T &&fw(T &v);\nnamespace s { template <class T> int g(T v); }\n"
     "template <class T> int f(T v, int n) { if (n < 3 && n > 1) return s::g<T>(fw<T>(v)); "
     "return n + static_cast<T &&>(v); }\n",
     "s::g<T>(fw<T>(v))"},
    {"CAttributesBetweenTypeAndName",
     "static int ATTRIBUTE_PRINTF_3\ncheckit (char *s, int n);\nstatic void\n__attribute__ ((unused))\ng "
     "(int a) { }\n",
     "static int ATTRIBUTE_PRINTF_3 checkit("},
    {"TemplateHeadEndingInArguments", "template <class T, class U = A<T>> class V { };\n",
     "U=A<T>>\r\nclass V"},
    {"CEmptyStatementBodies",
     "int f(char **v) { int n; for (n = 0; v[n]; n++);\nwhile (n > 3) ; if (n) ; else n = 1;\nfor (; n; n--) "
     "/* nothing */ ; return n; }\n",
     "for (n = 0;v[n];n ++)\r\n\t\t;"},
    {"TemplateFriendClass",
     "template <class T> class L { template <class U> friend class It; template <typename> friend struct S; "
     "};\n",
     "friend class It;"},
    {"TemplateHeadSpacedClosers",
     "template <typename T, typename S = V<T>, class C = L<typename S::value_type> > class Q { };\n"
     "template <class K, class W = V<P<K, K>> > class M { };\n",
     "value_type> >"},
    {"ConstexprBeforeOtherSpecifiers",
     "template <class T, int N> constexpr inline int len(T (&a)[N]) { return N; }\n"
     "struct O { constexpr explicit O(int v) : v(v) {} static constexpr int f() { return 1; } int v; };\n",
     "constexpr inline int len("},
    {"CConditionalLinesInBraceList",
     "struct E { int n; const char *s; };\nstatic const struct E t[] = {\n#if defined (EPERM)\n  {1, "
     "\"EPERM\"},\n#endif\n"
     "#ifdef X\n  {2, \"X\"},\n#else\n  {3, \"Y\"},\n#endif\n  {0, 0}\n};\n",
     "#if defined(EPERM)\r\n{1, \"EPERM\"}, \r\n#endif"},
    {"Lambdas",
     "template <class R, class F> bool any(R &r, F f);\nstruct S { int n; bool has(int v) const { int k = "
     "2;\n"
     "  auto p = [](int x) { return x > 0; };\n"
     "  return any(n, [&](const int &e) -> bool { return e == v + k; }) || any(n, [this, k] { return n; }); "
     "} };\n",
     "[&](const int&e)->bool {"},
    {"BraceListsInExpressions",
     "struct P { int a; int b; };\nint g(P p);\nstruct Q { int n{0}; int m = {1}; };\n"
     "int f(int x) { return g({x, 2}) + g(P{x, 3}); }\n",
     "g({x, 2})"},
    {"ConstForInit", "void f(void **a) { for (const void **p = (const void **) a; *p; ++p) { } }\n",
     "const void ** p ="},
    {"ConstInTypedefs",
     "template <class T> struct N { typedef const T *cp; typedef const T &cr; };\nvoid f(void) { typedef "
     "const char *const *cc; }\n",
     "typedef const T"},
    {"ExpressionsInParameterTemplateArguments",
     "template <class T, bool R> struct I { I(const I<T, !R> &O) : p(O.p) {} int p; };\n"
     "typedef unsigned long W;\nW f(unsigned i) { W m = ~W(0) << (i % 8); return m | (~W(0) << i); }\n",
     "const I<T, !R> &O"},
    {"DestructorCalls",
     "struct X { ~X(); void f() { this->~X(); } };\nvoid g(X *p, X &r) { p->~X(); r.~X(); }\nvoid h(X *p) { "
     "return p->~X(); }\n",
     "p->~X();"},
    {"StaticMemberInStaticAssert",
     "template <class T, unsigned B> struct P { static constexpr unsigned W = sizeof(T) * 8;\n"
     "  static_assert(W >= B, \"fits\"); static constexpr unsigned M = W - B; };\n",
     "static_assert(W >= B, \"fits\");"},
    {"CDoubleAsWritten", "double f(double m) { return m * 4294967296.0 + 0.5; }\n", "m * 4294967296.0"},
    {"CDefineWithCommentOverLines",
     "#define SHF_EXCLUDE 0x80000000 /* exclude this\n    section from the\n    link. */\nint x;\n",
     "#define SHF_EXCLUDE 0x80000000 /* exclude this"},
    {"ConstructedForInit",
     "struct It { It(int a, int b); bool valid() const; };\nvoid f(int n) { for (It i(n, 2); i.valid();) { } "
     "}\n",
     "It i(n, 2);i.valid();"},
    {"ConstParameterNamedInCapitals",
     "struct F { bool eq(const F RHS) const; };\nint g(const int N, void *p ATTRIBUTE_UNUSED);\n",
     "eq(const F RHS)"},
    {"MacroBeforeNoexcept",
     "template <class T> struct O { T v; T &get() LLVM_LVALUE_FUNCTION noexcept { return v; }\n"
     "  T const &get() const LLVM_LVALUE_FUNCTION noexcept { return v; }\n"
     "  template <class F> auto map(const F &f) const LLVM_LVALUE_FUNCTION -> O<T> { return *this; } };\n",
     "get() LLVM_LVALUE_FUNCTION noexcept"},
    {"MacroBeforeInlineFunction",
     "namespace n { struct A { int v; };\nLLVM_READONLY\ninline A mn(const A &a, const A &b) { return a; }\n"
     "LLVM_READONLY\ninline A mx(const A &a, const A &b) { return b; } }\n",
     "LLVM_READONLY inline A mx("},
    {"PartialSpecialization",
     "template <class T, class E = void> struct S { static const bool v = false; };\n"
     "template <class T> struct S<T, typename T::type> { static const bool v = true; };\n"
     "template <class T> struct A { using type = T; };\ntemplate <class T> struct A<T &&> { using type = T "
     "&; };\n",
     "struct A<T&& >"},
    {"ComparisonsInNestedTemplateArguments",
     "template <bool B, class T> struct en { };\ntemplate <class T, class E> struct L { };\n"
     "template <class T> struct L<T, en<sizeof(T) <= 2 * sizeof(void *)>> { };\n"
     "template <class T> struct L<T *, en<sizeof(T) >= 4>> { };\n",
     "en<sizeof(T)<=2*sizeof(void*)>>"},
    {"ComparedOperandInTemplateArguments",
     "template <unsigned N, bool B> struct H { enum { Val = N }; };\n"
     "template <unsigned N> struct R { enum { Val = H<N, (N & (N - 1)) == 0>::Val }; };\n",
     "Val = H<N,(N&(N-1))==0>::Val"},
    {"FriendDependentType", "template <class O> class N : O::base { friend typename O::list; int v; };\n",
     "friend typename O::list;"},
    {"StaticMemberDefinedOutside",
     "struct A { template <class T> struct Id { static const char c; }; static int n; };\n"
     "template <class T> const char A::Id<T>::c = 0;\nint A::n = 2;\n",
     "const char A::Id<T>::c = 0;"},
    {"UnnamedArrayReferenceParameter",
     "template <class T, int N> constexpr int len(T (&)[N]) { return N; }\n", "len(T(&)[N])"},
    {"AlignasMembers",
     "template <class T, int N> struct S { alignas(T) char e[sizeof(T)]; alignas(8) char b[N * 2]; };\n",
     "alignas(T) char e["},
    {"CUnnamedBitField", "struct S { long a : 32; long : 32; unsigned int : 4; long b; };\n", "long : 32;"},
    {"CExtensionBeforeLocalTypedef",
     "int f(unsigned x) { __extension__ typedef unsigned long long ull; return (ull) x > 2; }\n",
     "__extension__\r\n"},
    {"DecltypeScopedMemberType",
     "template <class T> struct W { const T *Range; typename decltype(Range)::iterator Position; };\n",
     "typename decltype(Range)::iterator Position;"},
    {"ArrayTypedefMember",
     "typedef int M[2][3];\ntemplate <class T> struct H { typedef char Yes[1]; typedef char No[2]; };\n",
     "typedef char Yes[1];"},
    {"UnnamedDecltypeParameter",
     "template <class T> struct H { template <class U> static int test(U *I, decltype(I->next()) * = "
     "nullptr); };\n",
     "decltype(I->next())* = nullptr"},
    {"TypedefOfDependentType",
     "template <class B> struct L { typedef typename B::pointer pointer; pointer p; };\n",
     "typedef typename B::pointer pointer;"},
    {"UnnamedEnumInNamespace",
     "namespace N {\nenum {\n  A = 6,\n  B = 1 << A,\n  C = 3 * B\n};\nstruct S { static const int n = B; "
     "};\n}\n",
     "enum\r\n\t{\r\n\t\tA = 6,"},
    {"MemberFunctionPointerParameter",
     "struct M { void visit(void (M::*f)(int, unsigned h)); void g(int, unsigned); };\n",
     "void(M:: *f)(int, unsigned h)"},
    {"AssignedBraceList", "struct P { int a, b; };\nstruct Q { P p; void set(int x) { p = {x, 2}; } };\n",
     "p = {x, 2};"},
    {"CFunctionTypedefWithCallingConvention",
     "typedef int (WINAPI *PFN)(void *);\ntypedef int (F)(int);\nstatic PFN p;\n", "(WINAPI*PFN)"},
    {"CStringJoinedOverRows",
     "int printf(const char *f, ...);\nvoid f(int n) { printf(\"\\\n%s: no\\n\", \"x\"); "
     "printf(\"a\\\n\\\nb\"); }\n",
     "printf(\"\\\n%s: no\\n\", \"x\");"},
    {"CConditionalLinesInArguments",
     "int g(int a, ...);\nint f(int n) { return g(n + 1\n#ifdef VMS\n  , 0\n#endif\n  ) + g(n,\n#if X\n  "
     "1,\n#else\n  2,\n#endif\n  "
     "3); }\n",
     "g(n + 1\r\n#ifdef VMS\r\n\t, 0\r\n#endif\r\n\t)"},
    {"CConditionalLinesInCondition",
     "int f(int e) { if (e != 1\n#ifdef EISDIR\n  && e != EISDIR\n#endif\n  ) return 1; return e * (2\n#if "
     "X\n  + e\n#endif\n  "
     "); }\n",
     "return e * (2\r\n#if X\r\n\t+ e\r\n#endif\r\n\t);"},
    {"CConditionalLinesInEnum",
     "typedef enum {\n  a,\n# ifdef M\n  b,\n# endif\n  c\n# ifdef E\n  ,d,\n  e\n# endif /* E */\n} op_t;\n",
     "\ta,\r\n#ifdef M\r\n\tb,\r\n#endif\r\n\tc\r\n#ifdef E\r\n\t,d,"},
    {"CConditionalLinesInParameters",
     "int v(char **r, const char *f,\n#if defined (A) && defined (B)\n  long args)\n#else\n  int "
     "args)\n#endif\n{ return "
     "args; }\nint g(int a\n#ifdef X\n  , int b\n#endif\n  );\n",
     "const char *f,\r\n#if defined(A)&&defined(B)\r\nlong args)\r\n#else\r\nint args)\r\n#endif\r\n"},
    {"TemplateHeadWithConditionalLines",
     "template <typename T,\n  typename = int\n#if A || \\\n    B\n  ,\n  typename = long\n#else\n  // "
     "none\n#endif\n  >\n"
     "inline T conv(const T &v) { return v; }\n",
     "typename=int\r\n#if A||B\r\n, typename=long\r\n#else\r\n#endif\r\n>"},
    {"MacroBeforeLocalPrimitiveType", "int f(int n) { UNUSED_ATTR\n bool added = n > 2; return added; }\n",
     "UNUSED_ATTR bool added ="},
    {"ExternCOnOneDeclaration",
     "typedef unsigned long size_t;\nextern \"C\" size_t slen(const char *);\nextern \"C\" int counter;\n",
     "extern \"C\" size_t slen("},
    {"DeclarationInCondition",
     "template <class K, class V> struct E { E *next; };\nstruct T { T *left; const T *get() const; };\n"
     "template <class K, class V> void drop(E<K, V> *last) { while (E<K, V> *e = last) last = e->next; }\n"
     "int f(T *t) { if (const T *l = t->get()) return 1; while (T *r = t->left) t = r; return 0; }\n",
     "while (E<K,V> *e = last)"},
    {"CCommaOperatorInCondition",
     "int next(int *p);\nvoid f(int *p) { int c; while (c = next(p), c == 'B') p++; if (c = 1, c) p--; }\n",
     "while (c = next(p), c == 'B')"},
    {"CMacroWordBeforeConstStruct",
     "struct info { const char *code; int n; };\n#define STATIC_IF_V3\nSTATIC_IF_V3\nconst struct info ops[] "
     "=\n{\n"
     "  { \"aN\", 2 },\n  { 0, 0 }\n};\n",
     "STATIC_IF_V3 const struct info ops[] ="},
    {"CExtensionBeforeLocalStructArray",
     "struct S { int a; };\nvoid f(int n) { __extension__ struct S scopes[(n > 0) ? n : 1];\n"
     "  __extension__ struct S *subs[n]; struct S t[2]; }\n",
     "struct S scopes["},
    {"CAttributeMacroAfterParameters",
     "struct ob;\nint allocated_p(struct ob *h, void *obj) __attribute_pure__;\nint g(int) ATTR_CONST;\n",
     "void *obj) __attribute_pure__;"},
    {"CTypedefAttributeAfterName",
     "typedef char *ptr32\n__attribute__ ((mode (SI)));\ntypedef ptr32 *pp32 __attribute__((mode(SI)));\n"
     "typedef int A[2] __attribute__((aligned(8)));\n",
     "typedef char* ptr32 __attribute__((mode(SI)));"},
    {"ExpressionInBaseTemplateArguments",
     "template <class D, int I, class... Ts> class M;\ntemplate <class D, int I> class M<D, I> { };\n"
     "template <class D, int I, class T, class... Ts>\nclass M<D, I, T, Ts...> : public M<D, I + 1, Ts...> "
     "{\n"
     "  using Base = M<D, I + 1, Ts...>;\npublic:\n  using Base::Base;\n};\n"
     "template <int N> struct rank : rank<N - 1> { };\ntemplate <> struct rank<0> { };\n",
     "public M<D,I+1,Ts... >"},
    {"MemberTemplateDefinedOutside",
     "template <class K> struct Map { struct It { template <class N> bool over(unsigned L); }; };\n"
     "template <class K>\ntemplate <class N>\nbool Map<K>::It::over(unsigned L) { return L > 1; }\n",
     "bool Map<K>::It::over("},
    {"StaticMemberOfMemberTemplateDefinedOutside",
     "template <class R> struct U { struct T { int a; }; template <class C, class E> struct H { static T t; "
     "}; };\n"
     "template <class R>\ntemplate <class C, class E>\ntypename U<R>::T U<R>::H<C, E>::t = {1};\n",
     "typename U<R>::T U<R>::H<C,E>::t = {1};"},
    {"PackExpansionBases",
     "template <class T, class... Ms> struct H : Ms... { constexpr static T Min = 1; };\n"
     "template <class... Ms> struct G : public T0, Ms... { };\n",
     "struct H : Ms..."},
    {"StatementsInMacroArguments",
     "int errs();\nvoid f(int n) {\n  DEBUG_ONLY(\n    errs() << \"Preorder:\";\n"
     "    for (int i = 0, e = n; i != e; ++i) {\n      errs() << i;\n    }\n  );\n}\n",
     "DEBUG_ONLY("},
    {"MacroCallLinesWithoutSemicolons",
     "template <class T> struct P { };\ntemplate <class T> struct I { };\n"
     "#define PROFILE(X) template<> struct P<X> : I<X> {};\n\n"
     "PROFILE(char)\nPROFILE(unsigned char)\nPROFILE(short)\nPROFILE(unsigned long long)\n\n#undef "
     "PROFILE\n\n"
     "template <> struct P<bool> { };\n"
     "class Q {\n  NO_COPY(Q)\n  int id;\n};\n",
     "PROFILE(short)\r\nPROFILE(unsigned long long)\r\n"},
    {"CallOfACallsResult",
     "bool f(int a, int b, const int *p) {\n  return std::less<int>()(a, b) &&\n"
     "         std::less<int>()(*p, *reinterpret_cast<const int *>(p));\n}\n",
     "std::less<int>()(a, b)"},
    {"ArithmeticInTemplateCallArguments",
     "template <unsigned I> int at(int *v) { return v[I]; }\n"
     "template <unsigned I> int sum(int *v) { int a = at<I + 1>(v); int b = at<I * 2 - 1>(v); return a + b; "
     "}\n"
     "template <class T, unsigned N> struct V { T e[N]; };\nunsigned long z = sizeof(V<int, 0>);\n",
     "at<I+1>(v)"},
    {"SizeofPack", "template <class... Ts> struct A { static constexpr unsigned n = sizeof...(Ts); };\n",
     "sizeof...(Ts)"},
    {"PackExpansionsOfWholeOperands",
     "template <unsigned... Ns> struct It {\n  int *p[4];\n  template <unsigned N> bool inc();\n"
     "  bool all() { bool r[] = {*p[Ns] == 0 ...}; return r[0]; }\n"
     "  void step() { bool (It::*fns[])() = {&It::inc<Ns>...}; }\n};\n",
     "{&It::inc<Ns> ...}"},
    {"CAdjacentStringsAsOperand",
     "int ok(int);\nvoid f(int n) {\n  check(ok(n) &&\n         \"first half \"\n         \"second "
     "half\");\n}\n",
     "check(ok(n) && \"first half \" \"second half\");"},
    {"CDefineWithoutParameters",
     "#define ENABLE()    int on = 1\n#define TWO() 2\nENABLE();\nint two = TWO();\n",
     "#define ENABLE() int on = 1"},
    {"VariableTemplate",
     "typedef unsigned long uint64_t;\nnamespace n {\nconstexpr unsigned bw(uint64_t v) { return v; "
     "}\nENABLE_IN_NAMESPACE();\n"
     "template <typename E, typename = int>\nconstexpr unsigned BitWidth = bw(uint64_t{\n"
     "    static_cast<uint64_t>(E::Largest)});\n}\n",
     "constexpr unsigned BitWidth ="},
    {"MemberFunctionPointerArrays",
     "struct C {\n  bool inc();\n  int *get() const;\n  void all() {\n    bool (C::*fns[])() = {&C::inc};\n"
     "    int *(C::*gets[])() const = {&C::get};\n  }\n};\nint h();\nvoid f() { int (*fe[])() = {h}; }\n",
     "bool (C:: *fns[])() = {&C::inc};"},
    {"TemplateFunctionReturningFunctionPointer",
     "template <typename T> int cmp(const void *a, const void *b);\n"
     "template <typename T>\ninline int (*comparator(const T &))(const void *, const void *) {\n  return "
     "cmp<T>;\n}\n"
     "int (*pick(int n))(int);\n",
     "inline int (*comparator("},
    {"LocalsWithBracedTemporaryAndConstexprAfterAuto",
     "namespace s { struct dev { unsigned operator()(); }; }\n"
     "inline unsigned entropy() {\n  static unsigned Result(s::dev{}());\n  return Result;\n}\n"
     "inline int last(int n) {\n  auto constexpr Index = 3 - 1;\n  return n + Index;\n}\n",
     "static unsigned Result(s::dev {}());"},
    {"CNoreturnAmongSpecifiers",
     "static _Noreturn void print_and_abort(void);\n_Noreturn static void stop(int c);\n_Noreturn void "
     "quit(void);\n",
     "static _Noreturn void"},
    // Closers of nested template arguments written apart stay apart: joined they are a shift.
    {"NestedTemplateClosersApart",
     "#include <a/operator/b.hpp>\nusing V = A<B<int> >;\nbool b = is_same<U, R<D> >::value;\n"
     "void f() { x = is_same<U, R<D> >::value; }\n",
     "x = is_same<U,R<D> >::value;"},
    {"NestedTemplateClosersTogether", "using T = A<B<C<D<int>>>>>;\nusing U = A<B<C<D>>>>;\n",
     "using U = A<B<C<D>>>>;"},
    // A class named by a macro's call, a member of a class a call names, "new T;" without an
    // argument list, an unnamed namespace and parameters a macro's call gives.
    {"MacroNamedClassesAndMembers",
     "namespace {\nstruct BOOST_PP_CAT(apply_wrap, 1) : B { int x; };\n}\n"
     "void f(char* s, int n) {\n  TRAITS(char)::copy(s, s, n);\n  T* p = new T;\n  T* q = new T();\n}\n"
     "void g(BOOST_RV_REF(T));\nvoid h(BOOST_PP_ENUM_BINARY_PARAMS(2, typename T, a));\n",
     "TRAITS(char)::copy(s, s, n);"},
    {"VolatileWordsWhereWritten",
     "void f(int volatile* p, const volatile int* q, void const volatile* r, volatile int& x);\n"
     "void g() { int volatile* p = 0; }\n",
     "void const volatile *r"},
    {"UnnamedPackFunctionTypedefsAndReferencesToArrays",
     "struct A {\n  static constexpr auto apply(Args&& ...) = delete;\n  typedef char (&no_type)[2];\n"
     "  typedef void functor_type(int&, int&);\n};\n",
     "typedef char (&no_type)[2];"},
    {"CArrayDesignatorsAndCalledElements",
     "static const int a[3] = { [1] = 2, [X & (N - 1)] = 3 };\nint c[] = { [0 ... 3] = 1 };\n"
     "int f(int op) {\n  x = v[op](1);\n  return ProcVector[op] (2);\n}\n",
     "return ProcVector[op](2);"},
    {"NumbersPrefixesAndSuffixesAsOneToken",
     "const double b = 1.e-10, h = 0x1.a37bp+0;\nconst wchar_t* s = L\"May\";\n#define W L\"x\"\n"
     "constexpr int operator\"\" _sv(const char* s, unsigned long n);\n",
     "const double b = 1.e-10, h = 0x1.a37bp+0;"},
    {"ConstexprIfUsingDeclarationsThrowListsAndConstructorMacros",
     "namespace std { using ::size_t; }\n"
     "struct E {\n  const char* what() const throw() { return 0; }\n  void g() throw() BOOST_OVERRIDE;\n"
     "  BOOST_GPU explicit E(int& t) : x(t) {}\n  int& x;\n};\n"
     "template <int N> void h() {\n  if constexpr (N == 1) { f(); } else if constexpr (N == 2) g();\n}\n",
     "BOOST_GPU explicit E("},
    {"MacroWordsAloneBeforeDeclarations",
     "NS_BEGIN\ntemplate <typename... Xs>\nstruct tuple;\nNS_END\n"
     "template <class T> T pdf(const T& x) {\n  FPU_GUARD\n  STD_USING // for lookup\n\n"
     "  static const char* function = \"pdf\";\n  return x;\n}\n",
     "\tFPU_GUARD\r\n\tSTD_USING\r\n"},
    {"CLoopMacroBeforeBlock", "void f(void) {\n  list_for_each(p, &head) {\n    g(p);\n  }\n}\n",
     "list_for_each(p, &head)\r\n"},
    {"CTypedefFurtherNames",
     "typedef struct { int a; } A, *PA, **PPA;\ntypedef int I, *PI, AI[3], (*FI)(int);\n"
     "typedef enum { X, Y } E, *PE;\n",
     "} A, * PA, ** PPA;"},
    {"CLoopOverIfWithElse", "void f(int n) {\n  for (i = 0; i < n; i++)\n    if (a) x(); else y();\n}\n",
     "i ++)\r\n\t\tif (a)"},
    // Specifiers and attribute macros in the order written.
    {"SpecifiersAmongMacroWords",
     "struct A {\n  static BOOST_FORCEINLINE int f(int v) { return v; }\n  inline static bool g() { return "
     "true; }\n"
     "  inline friend bool h(A) { return true; }\n  const static bool value = true;\n};\n"
     "extern _X_EXPORT int lookup(int id);\nconst static int n = 2;\n",
     "static BOOST_FORCEINLINE int f("},
    {"CSpecifiersAmongMacroWords",
     "static _X_INLINE const char *name(int v) { return 0; }\n__attribute__((constructor)) static void "
     "init(void) {}\n",
     "static _X_INLINE const char *"},
    {"EmptyStatementsAsWritten",
     "struct A {\n  void f() { g(); };\n  int x;\n};\nint h() {\n  { g(); };\n  while (x) { g(); };\n  "
     "g();;\n"
     "  return {1, 2};\n}\n;\n",
     "\tg();\r\n\t;\r\n"},
    {"CConditionHeadInBranchBodyAfterIt",
     "void f(int e) {\n  for (;;) {\n#ifdef ERANGE\n    if (e != ERANGE)\n#endif\n      {\n        g();\n"
     "        break;\n      }\n  }\n}\n",
     "if (e != ERANGE)\r\n#endif"},
    {"ResultsOfCallsCalled",
     "struct S {\n  int operator()(int k) { return this->getCallPtr()(this->getCalleePtr(), k); }\n"
     "  int g(int k) const { return KeyFunctorT()(k); }\n  void h() { x = a->*(P::get(b)); y = g()->*(b); "
     "}\n};\n",
     "this->getCallPtr()(this->getCalleePtr(), k);"},
    {"CArgumentsOfCallThroughPointer",
     "void f(void) { (*pGC->ops->PolyPoint) (pDraw, npoint, (xPoint *) &stuff[1]);\n"
     "  s = (*fetch_32) (index + 16 * j);\n  r = (*drv->Probe) (drv, (detect_only) ? 1 : 2); }\n",
     "( xPoint *)&stuff[1]);"},
    {"CStructsWithTheirDeclarators",
     "static struct auth {\n  struct auth *next;\n} *mit_auth;\nconst static struct {\n  unsigned short "
     "a;\n} tbl[] = "
     "{{1}};\nvoid f(void) {\n  struct Inst { int a; } *instances = NULL;\n  _X_UNUSED CARD32 id;\n}\n",
     "} *mit_auth;"},
    {"CConditionalLinesAmongListValues",
     "struct R r = {\n  .uid = 1,\n#ifdef HAS_SHM\n  .signature = s,\n  .capabilities = c\n#else\n"
     "  .signature = 0,\n  .capabilities = 0\n#endif\n};\n",
     ".capabilities = c\r\n#else"},
    {"CDeclaratorsAroundComments",
     "void f(void) {\n  double xl = 0.0, xr = 0.0,  /* x */\n      ml = 0.0;\n"
     "  R first = { .box = { 0, 0 }, .w = 0 };\n  u = g(i, sizeof(Mask **));\n}\n"
     "typedef WINBOOL WINAPI (*PFN)(HWND, W *);\nstatic void\nmsg(int s, const char *f, ...)\n"
     "    _X_ATTRIBUTE_PRINTF(3,4);\n",
     "xr = 0.0, /* x */"},
    {"CHeadsInBranchesAndWrittenOperands",
     "#ifdef W\nint\nwf(int a)\n#else\nint\nf(int a)\n#endif\n{\n  n = sizeof(**capsp);\n"
     "  __asm__ __volatile__(\"pop %%gs\":\"=a\"(r):\"a\"((int) 113));\n  return a;\n}\n"
     "static void op(u8 X86EMU_UNUSED(op1)) {}\n",
     "wf(int a)\r\n#else"},
    {"MacrosEndingBlocks",
     "namespace n {\n  INIT_BEGIN(p_init)\n  {\n    INIT_ENTRY(p, p_entry)\n    INIT_ENTRY(w, w_entry)\n  "
     "}\n}\n"
     "void f() {\n  BOOST_TRY {\n    g();\n  }\n  BOOST_CATCH(...)\n  {\n    h();\n  }\n  "
     "BOOST_CATCH_END\n}\n",
     "INIT_ENTRY(w, w_entry)\r\n"},
    // Functions and classes whose preprocessor branches open or close braces, or put words of
    // the head between directives, keep their lines as written.
    {"BracesOpenedInConditionalBranches",
     "void f(int a)\n{\n#ifdef X\n    if (a) {\n#else\n    if (!a) {\n#endif\n        g();\n    }\n}\n"
     "int h() { return 1; }\n",
     "    if (a) {\r\n#else\r\n    if (!a) {\r\n#endif\r\n"},
    {"NestedClassHeadWordsInConditionalBranches",
     "class any\n{\n  template <class T>\n  class holder\n#ifndef NO_FINAL\n    final\n#endif\n"
     "    : public placeholder\n  {\n  public:\n    holder(const T &v)\n      : held(v)\n#if defined(DEBUG)\n"
     "      , check(v)\n#endif\n    {\n    }\n    T held;\n  };\n};\n",
     "    final\r\n#endif\r\n    : public placeholder\r\n"},
    {"AttributeInConditionalBranchBeforeOperator",
     "struct S {\n  template <typename A>\n  void\n#if GCC_VERSION > 40305\n  "
     "__attribute__((__optimize__(\"no-associative-math\")))\n#endif\n  operator()(A const &a)\n  {\n"
     "    s = a;\n  }\n  int s;\n};\n",
     "#if GCC_VERSION > 40305\r\n"},
    {"NamespaceOpenedInConditionalBranch",
     "namespace boost\n{\n#if !W\nnamespace range_detail\n{\n#endif\n  int f();\n#if !W\n}\n#endif\n}\n",
     "namespace range_detail\r\n{\r\n#endif\r\n"},
    {"CHeadsBeginningInConditionalBranches",
     "int a;\n#ifdef RANDR\nint\n#else\nBool\n#endif\nscreenInit(int s)\n{\n  return s;\n}\nstatic void\n"
     "f(int a)\n{\n#ifdef X\n  if (a) {\n#else\n  if (!a) {\n#endif\n    g();\n  }\n}\n",
     "#else\r\nBool\r\n#endif\r\nscreenInit(int s)\r\n"},
    // Parameters as written: words after a name, unnamed parameters with default values, packs.
    {"CAttributeWordsAroundParameterNames",
     "static void h(int fd __unused, void *data __unused) { }\nvoid pop(void *_Nonnull context);\n"
     "int xv(char **ret, const char *_X_RESTRICT_KYWD format);\n",
     "void *_Nonnull context"},
    {"UnnamedParametersWithDefaultsAndPacks",
     "template <class S> void set(S const &rhs, typename enable_if<is_seq<S>, detail::enabler_>::type = "
     "detail::enabler);\n"
     "template <class T> T g(T t, typename enable_if<!is_x<T>::value>::type * = 0);\n"
     "template <class F, class... A> void call(F &&f, A &&...args);\n"
     "template <class P> bool run(int a, P p = P{});\n"
     "template <class L, class R> int ap(typename L::const_iterator &, typename R::const_iterator);\n",
     "::type * = 0);"},
    // A base whose template arguments name a dependent template.
    {"BaseArgumentsNamingDependentTemplates",
     "template <class T> struct is_view : mpl::bool_<(bool)ext::impl<typename tag_of<T>::type>::\n"
     "  template apply<T>::type::value> { };\n"
     "template <class S> struct at : mpl::if_<typename S::template get<0>::type, S>::type { };\n",
     "struct at : mpl::if_<"},
    // Template arguments holding expressions: in a base's arguments and in a return type's.
    {"BaseArgumentsHoldingExpressions",
     "template <std::size_t A, std::size_t B> struct max_size\n"
     "  : integral_constant<std::size_t, (A > B) ? A : B> { };\n"
     "template <std::size_t N> struct is_alignment\n"
     "  : integral_constant<bool, (N > 0) && ((N & (N - 1)) == 0)> { };\n"
     "template <class T> class hook\n  : public if_c<is_same<T, tag>::value, node, holder<T>>::type\n"
     "  , public definer<hook<T>, is_same<T, dft>::value ? A : B>\n{\n};\n",
     "integral_constant<std::size_t,(A>B)?A:B>"},
    {"ReturnTypeArgumentsHoldingExpressions",
     "template <class R, class A>\nINLINE_OPERATIONS\ntypename enable_if_c<is_quat<R>::value && "
     "is_mat<A>::value &&\n"
     "  mat_traits<A>::rows==3 && mat_traits<A>::cols==3, R>::type\nconvert_to(A const &a)\n{\n"
     "  return r;\n}\n"
     "namespace qvm\n{\ntemplate <class A, class B>\nINLINE_OPERATIONS\ntypename enable_if_c<\n"
     "  mat_traits<A>::rows==2 && mat_traits<B>::rows==2,\n  A &>::type\nassign(A &a, B const &b)\n{\n"
     "  return a;\n}\n}\n",
     "convert_to(A const &a)\r\n{"},
    {"BraceListAfterArgumentsHoldingExpressions",
     "template <class... X> int f(X &&...x)\n{\n  return arg_t<n == 0 ? 1 : n - 5>{}(static_cast<X "
     "&&>(x)...);\n}\n",
     "arg_t<n==0?1:n-5> {}("},
    {"CAttributesAfterVariableNames",
     "struct una { unsigned long x __attribute__((packed)); };\nstatic char buf[8];\n"
     "static const char *info __attribute__((__used__)) = &buf[0];\nint n __attribute__((unused)), m;\n",
     "info __attribute__((__used__)) = &buf[0];"},
    {"CFunctionNamedByMacroCall",
     "typedef struct x_list x_list;\nX_EXTERN x_list *X_PFX(hook_add)(x_list *lst, void *data) { return lst; "
     "}\n"
     "X_EXTERN void X_PFX(list_free_1)(x_list *node);\n",
     "X_PFX(hook_add) (x_list *lst, void *data)"},
    {"FurtherDeclaratorsConstructedFromArguments",
     "struct It { It(int v); };\nint f(int n) {\n  It it(n), end(n + 1);\n  short year(0), month(0), "
     "day(0);\n"
     "  It sit(n), last;\n  return year;\n}\n",
     "short year(0), month(0), day(0);"},
    {"CCallOfAFunctionNamedByMacroCall",
     "void f(int *tem) {\n  X_PFX(list_free_1)(tem);\n  if (tem) X_PFX(free)(tem);\n}\n",
     "X_PFX(list_free_1)(tem);"},
    {"MacroCallAfterConstBeforeBody",
     "struct impl {\n  template <typename S, typename F>\n  int operator()(S &&s, F &&f) const\n"
     "    NOEXCEPT_IF((traits<S, void(F)>::is_noexcept))\n  {\n    return 1;\n  }\n};\n",
     "const NOEXCEPT_IF((traits<S, void(F)>"},
    // Declarations whose end the branches of a conditional chain write, each in its own way.
    {"AliasChosenByBranches",
     "template <typename T>\nusing add_t = // see below\n#ifdef A\n    try_t<T, int>;\n#else\n    "
     "fail_t<T>;\n"
     "#endif\nint x;\n",
     "#else\r\n    fail_t<T>;\r\n#endif\r\nint x;"},
    {"HeadsOfAClassChosenByBranches",
     "namespace traits {\ntemplate <typename T, int N>\n#if defined(X)\nstruct tag_of<array<T, N>, "
     "void>\n#else\n"
     "struct tag_of<array<T, N> >\n#endif\n{\n    typedef int type;\n};\n}\n#if X\nstruct A : B\n#else\n"
     "struct A : C\n#endif\n{\n    int v;\n};\nint y;\n",
     "#else\r\nstruct tag_of<array<T, N> >\r\n#endif\r\n{"},
    {"ArgumentsOfAClassOverLines",
     "template <typename It, typename F>\nstruct fold<0, It, F\n  , typename enable<F>::type\n# if WORK\n  , "
     "true\n"
     "# endif\n>\n{\n  typedef It type;\n};\ntemplate <class T>\nstruct reduce\n  : reduce2<T, int\n#if X\n  "
     ", long\n"
     "#endif\n  >\n{\n  int v;\n};\n",
     "#if X\r\n  , long\r\n#endif\r\n  >"},
    // A macro's call for a type before a typedef's name.
    {"TypedefOfMacroCall",
     "template <class R> struct C {\n  typedef M(R, a, b)\n      first;\n  typedef typename N(R, 2) "
     "second;\n};\n"
     "typedef BOOST_PP_CAT(list, 3) type;\n",
     "typedef M(R, a, b) first;"},
    // Specifiers after macro words stay where written.
    {"SpecifiersAfterMacroWords",
     "struct D {\n  BOOST_CONSTEXPR BOOST_GPU_ENABLED explicit D(int t0) : a(t0) {}\n"
     "  BOOST_FORCEINLINE BOOST_CONSTEXPR explicit D(long t) : a(t) {}\n"
     "  int a;\n};\n",
     "BOOST_CONSTEXPR BOOST_GPU_ENABLED explicit D(int t0)"},
    {"MacroWordsAfterConstructorBodies",
     "struct M {\n  BOOST_CONSTEXPR BOOST_GPU_ENABLED\n  M()\n    : data() {}\n\n  BOOST_GPU_ENABLED\n"
     "  M(M const& rhs)\n    : data(rhs.data) {}\n  BOOST_CONSTEXPR\n  int count() const { return data; }\n"
     "  int data;\n};\n"
     "struct H {\n  BOOST_UBLAS_INLINE\n  H (const E<A> &ae):\n    B<H> (),\n    size_ (SAME (ae ().size1 "
     "(), "
     "ae ().size2 ())) {\n    assign (*this, ae);\n  }\n  BOOST_UBLAS_INLINE\n  size_type size1 () const {\n"
     "    return size_;\n  }\n};\n",
     "BOOST_GPU_ENABLED M(M const &rhs)"},
    {"CallingConventionMacroBeforeName",
     "extern \"C\" {\nBOOST_WINAPI_IMPORT boost::winapi::VOID_ "
     "BOOST_WINAPI_WINAPI_CC\nInitializeSRWLock(::_RTL_SRWLOCK* "
     "SRWLock);\n}\nint WINAPI_CC f(int a) { return a; }\n",
     "VOID_ BOOST_WINAPI_WINAPI_CC InitializeSRWLock("},
    {"UsingNamespaceAfterMacroWord",
     "void f(double x) {\n  BOOST_MATH_STD_USING\n  using namespace boost::math::tools;\n  g(x);\n}\n",
     "using namespace boost::math::tools;"},
    {"SpecialisationWithNegativeArgument",
     "template <int N, class F> struct fold_impl;\ntemplate <class F>\nstruct fold_impl< -1,F >\n  : "
     "fold_impl<\n     "
     " -1, F>\n{\n};\n",
     "struct fold_impl< -1,F> : fold_impl< -1,F>"},
    {"AttributeMacroAfterVariableType",
     "void f() {\n  arg<1>::type const BOOST_ATTRIBUTE_UNUSED arg1 = {{{}}};\n  arg<2>::type const "
     "BOOST_ATTRIBUTE_UNUSED "
     "arg2 = {{{}}};\n}\n",
     "const BOOST_ATTRIBUTE_UNUSED arg1 = {{{}}};"},
    {"DeductionGuides",
     "template <class T> struct vector { };\ntemplate <typename It>\nvector(It, It) -> vector<typename "
     "iterator_traits<It>::value_type>;\n"
     "template <class T> vector(T) -> vector<T>;\nauto k() -> int;\n",
     "vector(It, It) ->vector<typename"},
    {"InlineNamespace", "namespace s {\ninline namespace v1 {\nint f();\n}\n}\n", "inline namespace v1"},
    {"SpecifiersAfterTheReturnType",
     "struct A {\n  template <class P> R static inline apply(P const &p) { return R(); }\n"
     "  std::size_t constexpr size(std::size_t n) const { return n; }\n};\n",
     "R static inline apply("},
    {"CInlineAfterTheReturnType", "Bool inline copy(int a) { return a; }\n", "Bool inline copy("},
    {"LoopMacroAfterALocal",
     "template <class D> struct S {\n  template <class T>\n  void assign(const B<T, D>& src)\n  {\n"
     "    typedef B<T, D> base_set_type;\n    this->clear();\n    iterator prior_ = this->_set.end();\n"
     "    ICL_const_FORALL(typename base_set_type, it_, src)\n      prior_ = this->add(prior_, *it_);\n  "
     "}\n};\n",
     "ICL_const_FORALL(typename base_set_type, it_, src)"},
    {"QualifiedCallsAsOperands",
     "template <class A> void serialize(A &ar, const unsigned int) {\n  ar & "
     "boost::serialization::make_nvp(\"v\", v);\n"
     "  ar & serialization::make_nvp(\"w\", w);\n}\n",
     "ar & boost::serialization::make_nvp("},
    {"LocalTypedByMacroCall",
     "template <class H> void f(H &handler) {\n  BOOST_ASIO_READ_HANDLER_CHECK(ReadHandler, handler) "
     "type_check;\n"
     "  g(handler);\n}\n",
     "BOOST_ASIO_READ_HANDLER_CHECK(ReadHandler, handler) type_check;"},
    {"PlacementNewWithoutArguments", "void f(void *t) {\n  ::new(t) T;\n  new (t) T;\n  ::new(t) T(1);\n}\n",
     "::new(t) T;"},
    {"LocalsOfDecltypeTypes",
     "template <class X> void f(X &x_) {\n  decltype(auto) elt = x_.at(0);\n"
     "  for (decltype(x_.size()) i = 0; i < x_.size(); ++i)\n    g(i);\n}\n",
     "decltype(auto) elt = x_.at(0);"},
    // Temporaries made from brace lists, as operands and arguments.
    {"BracedTemporariesInExpressions",
     "struct P { int a, b; };\nint f(int x) {\n  g(int{}, h(std::vector<int>{1, 2}));\n"
     "  unsigned m = ~std::uint32_t{0};\n  m = std::uint32_t{1} + g(std::true_type{});\n"
     "  return P{x, 2}.a;\n}\n",
     "g(int {}, h(std::vector<int> {1, 2}));"},
    {"PlacementNewOfABraceList",
     "struct R { int a, b; };\nR *f(void *s, int a) {\n  R *r = new (s) R{a, 2};\n  return new R{a, 3};\n}\n",
     "new (s) R {a, 2};"},
    {"StatementMacrosBeforeStatements",
     "template <class T> T f(const T &x) {\n  BOOST_MATH_STD_USING\n  if (x <= 1) { return x; }\n"
     "  BOOST_FOO\n  return g(x);\n}\n"
     "void h(G &g) {\n  BGL_FORALL_VERTICES_T(v, G, Graph) put(color, v, Color::white());\n"
     "  BOOST_MATH_STD_USING\n  for (;;) {}\n  BOOST_ASIO_CORO_YIELD\n    net::post(std::move(self));\n"
     "  BOOST_CATCH_END\n  node_traits::set_next(last, f);\n}\n",
     "BGL_FORALL_VERTICES_T(v, G, Graph)\r\n\tput(color, v, Color::white());"},
    // Parentheses an earlier reading grouped, among template arguments read again.
    {"ParenthesesAmongTemplateArgumentsReadAgain",
     "template <class T> struct A {\n  using t1 = typename R<rl.e() ? x : static_cast<T>(rl)>::type;\n"
     "  typedef typename R<a.b, (rl)>::type t2;\n  using t3 = R<a->b, static_cast<T>(rl)>;\n};\n",
     "typedef typename R<a.b,(rl)>::type t2;"},
    // Template heads whose arguments close in each branch of a conditional.
    {"TemplateHeadClosedInEachBranch",
     "template <typename P,\n#if defined(A) \\\n  && defined(B)\n    typename C = boost::ptime,\n"
     "    typename W = time_traits<C> >\n#else // A\n    typename C = chrono::steady_clock,\n"
     "    typename W = wait_traits<C> >\n#endif // A\nclass streambuf;\n"
     "template <class T\n#if X\n  , class U>\n#else\n  >\n#endif\nstruct S { };\n",
     "wait_traits<C> >\r\n#endif\r\nclass streambuf;"},
    {"BitFieldWidthsAsWritten",
     "struct C {\n  unsigned a : sizeof(unsigned)*CHAR_BIT-1;\n  unsigned b : (1 + 2);\n  long : 32;\n};\n",
     "unsigned a : sizeof(unsigned) * CHAR_BIT - 1;"},
    {"MemberFunctionPointerMembersWithQualifiers",
     "template <class S, class T, class A> struct F {\n  S (T::*ptr)(A) const;\n  S (T::*q)() const "
     "volatile;\n"
     "  S (T::*r)(int);\n};\n",
     "S (T:: *ptr)(A) const;"},
    {"EmptyBlocksAfterCaseLabels",
     "int f(int k) {\n  switch (k) {\n  case 1: break;\n  default:\n    {} // none\n  }\n"
     "  switch (k) { case 2: {} case 3: k++; }\n  return k;\n}\n",
     "case 2:{}"},
    {"FriendsNamedWithTheirNamespace",
     "class fiber {\n  template <typename Ctx, typename S, typename Fn>\n"
     "  friend detail::rec *detail::create_fiber1(S &&, Fn &&);\n  friend int ns::g(int);\n  friend int "
     "k(int);\n"
     "  friend void ::h();\n};\n",
     "friend detail::rec * detail::create_fiber1("},
    {"QualifiedBaseInitialisedFromABraceList",
     "struct A : B {\n  explicit A(int* p)noexcept:A::iterator_adaptor_{p}{}\n"
     "  A(const A& x):\n    A::iterator_adaptor_{x.base()}{}\n  A(long p) : B{p}, c{2} {}\n  int c;\n};\n",
     ": A::iterator_adaptor_{x.base()}"},
    {"StatementsStartingWithBracedTemporaries",
     "void f(int x) {\n  detail::relaxed_equal{}(this->metadata(), o.metadata());\n"
     "  detail::rethrow<trait::is_ptr<E>::value>{base::ex<T, E>(x)};  // NOLINT\n"
     "  std::vector<int>{1, 2}.size();\n  BOOST_TRY {\n    g();\n  }\n  BOOST_CATCH(...) {\n  }\n}\n",
     "detail::relaxed_equal {}(this->metadata(), o.metadata());"},
    {"GlobalCallsWithOperandsAsWritten",
     "void f(int n) {\n  void* p = ::operator new(sizeof(T) * n, std::nothrow);\n  ::operator delete(p);\n"
     "  while (::write(sink, &data[0], sizeof(int) *2) == -1) n++;\n  ::g(2 * sizeof(int), (a + b) * "
     "2);\n}\n",
     "::operator new(sizeof(T) * n, std::nothrow);"},
    {"CSizeofWithoutParentheses", "void f(int *p) { g(sizeof *p, sizeof p, sizeof(int)); }\n",
     "g(sizeof *p, sizeof p, sizeof(int));"},
    // A macro's call for the return type stays whole, its arguments as written.
    {"MacroCallForTheReturnType",
     "template <typename H>\nBOOST_ASIO_INITFN_AUTO_RESULT_TYPE(H,\n    void (int, std::size_t))\n"
     "async_read(H&& h);\nXMLPARSEAPI(XML_Parser)\nXML_ParserCreate(const char *encoding);\n"
     "struct S {\n  static BOOST_ASIO_INITFN_RESULT_TYPE(H, void(int)) post(H&& h)\n  {\n    return g(h);\n  "
     "}\n};\n",
     "BOOST_ASIO_INITFN_AUTO_RESULT_TYPE(H, void(int, std::size_t)) async_read("},
    // A macro between a function's name and its parameters stays there.
    {"MacroBetweenNameAndParameters",
     "template <class _Tp>\ninline const _Tp& min BOOST_PREVENT_MACRO_SUBSTITUTION (const _Tp& __a, const "
     "_Tp& "
     "__b) {\n  return __b < __a ? __b : __a;\n}\ntemplate <class T>\nint fpclassify BOOST_NO_MACRO_EXPAND(T "
     "t);\n"
     "struct Q {\n  static T max BOOST_PREVENT_MACRO_SUBSTITUTION () { return T(); }\n"
     "  static I min BOOST_PREVENT_MACRO_SUBSTITUTION () BOOST_NOEXCEPT_OR_NOTHROW { return I(); }\n};\n"
     "double BOOST_MATH_TR1_DECL boost_acosh BOOST_PREVENT_MACRO_SUBSTITUTION(double x) "
     "BOOST_MATH_C99_THROW_SPEC;\n",
     "const _Tp &min BOOST_PREVENT_MACRO_SUBSTITUTION(const _Tp &__a"},
    // "= 0" after a macro standing for "override": no "virtual" where none was written.
    {"PureOverrideWithoutVirtual",
     "struct E : B {\n  char const *what() const throw() BOOST_OVERRIDE = 0;\n  virtual int g() = 0;\n};\n",
     "\tchar const * what() const throw() BOOST_OVERRIDE = 0;"},
    // A macro's call for a local's type after its modifiers, and for a base.
    {"MacroCallsForLocalAndBaseTypes",
     "template <class T> struct L {\n  static T f() {\n    static const BOOST_MATH_INT_TABLE_TYPE(T, "
     "boost::uint16_t) denom[6] = {\n      1, 2 };\n    return denom[0];\n  }\n};\n"
     "template <class T>\nclass optional\n  : public BOOST_OPTIONAL_BASE_TYPE(T)\n{\n  int x;\n};\n"
     "class B : public A, protected BOOST_BASE_OF(T, U) { };\n"
     "template <class T0, class T1>\nstruct vector2 : BOOST_PP_CAT(vector_data, 2)<T0, T1>, B2 { };\n",
     "class optional : public BOOST_OPTIONAL_BASE_TYPE(T)"},
    // A destructor with a macro after its parameters, in a class defined under its owner's name.
    {"DestructorInAClassNamedThroughItsOwner",
     "template <class C> class basic_format {\npublic:\n  class pump;\n};\ntemplate <class C>\nclass "
     "basic_format<C>::pump {\npublic:\n  ~pump() BOOST_NOEXCEPT_IF(false)\n  {\n    f();\n  }\n};\n",
     "~pump() BOOST_NOEXCEPT_IF(false)"},
    // "public virtual" and "virtual public" each as written, for the first base and the others.
    {"VirtualBasesInTheOrderWritten",
     "struct A : public virtual B, virtual public C, protected virtual D { };\n"
     "struct E : virtual public B, private virtual C { };\nstruct F : virtual G { };\n",
     "struct A : public virtual B, virtual public C, protected virtual D"},
};

// The fixture gives a test its row through GetParam and holds no state of its own. GoogleTest
// builds a new fixture object for each row, so what rows share is the program-wide registry that
// SetUp fills. That lets a single row be run alone through a test filter: it doesn't depend on an
// earlier row having prepared anything.
class CppSource : public ::testing::TestWithParam<SourceCase> {
protected:
    // Runs before the body of each row, so both registrations are repeated once per row in a full
    // run and must bear being called again. They have to come before parseAndPrint, which asks the
    // global runtime for its tokenizer and parser by class name. Since those names are plain
    // strings, the compiler can't notice a registration that has been left out; it would show only
    // when a test runs.
    void SetUp() override
    {
        // Inside this namespace the bare word testing means the code model's own test helpers,
        // which is why GoogleTest's names are written with leading colons in this file, as in
        // ::testing::TestWithParam. Dropping those colons would make the lookup stop at the nearer
        // namespace and fail to find the GoogleTest type.
        testing::registerAll();
        cparser::registerParserClasses();
    }
};

// The model of the text and its print.
struct Printed {
    // The test hands this model to the guard after parseAndPrint has returned, when the token list
    // and the parser that produced it, both locals there, have been released. The reference held
    // here is what the caller has left to reach the model. In a default-made Printed it is null,
    // which is how the early returns report a failure.
    Ref<Object> model;
    // The printer's output unchanged, carriage returns included. It stays a byte vector because
    // the guard is given it in that form; the test makes a string from it for searching and for
    // the second parse. Empty bytes mean that a step failed or that nothing was printed, and the
    // test rejects both for the first print.
    std::vector<std::uint8_t> bytes;
};

// Runs text through the whole chain in memory: bytes to tokens, tokens to a model, model to
// printed bytes. The test calls it twice per row, first with the source and then with the first
// print, so both go through the same steps and can be compared. A tokenizer result of -1, a
// missing parser or a refusal by the printer gives back an empty Printed; the function records no
// test failure itself, so the caller has to look at the result.
Printed parseAndPrint(const std::string& text, bool c)
{
    // The flag picks two things that must agree: this class name and the file name given to the
    // parser further down. The test makes the same choice again when it calls the guard, so a
    // tokenizer renamed here has to be renamed there too. For the row CGoto the flag is true and
    // the chain uses LineTokenizerC with t.c; for RangeFor it is false and the chain uses
    // LineTokenizerCpp with t.cpp.
    const char* tokenizer = c ? "LineTokenizerC" : "LineTokenizerCpp";
    // Links the two halves of the work: tokenizeFile fills it, then the parser reads from it. The
    // parser is handed a bare pointer, so this local reference has to stay in scope until parse()
    // has returned, which it does by lasting to the end of the function.
    const auto tokens = make<TokenizeObject>();
    // The stream gets its own vector copied from the string, so no temporary file is needed and
    // rows can't disturb each other on disk. The characters are carried over one to one with no
    // change of line ends: the first pass reads the newlines of the table, and the second reads
    // the carriage returns and newlines the printer wrote.
    const auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    // The tokenizer is created within the condition and lives until the condition has been
    // evaluated, which covers the whole call; the function keeps no reference to it afterwards.
    // Just the value -1 counts as failure here. Other results let the parse go ahead, and the
    // number itself is not used.
    if (tokens->tokenizeFile(in.get(), ref_cast<Tokenizer>(globalRuntime().createObject(tokenizer)).get()) ==
        -1)
        return {};
    // The same parser class serves both languages. What differs between a C row and a C++ row is
    // the tokenizer that made the tokens and the name set below, so a new language variant would
    // be chosen through the flag and not through another class name here.
    const auto parser = ref_cast<parsing::Parser>(globalRuntime().createObject("ParserMainC"));
    // A null reference here means there is no parser to call, so the function stops before using
    // it. The caller then sees a null model and fails on its assertion, which ends that row with a
    // normal test failure and lets the remaining rows run.
    if (!parser)
        return {};
    // No file of this name is opened by this function; the text has already been tokenized from
    // memory. The name and the token input are both set before parse(), because parse() takes no
    // arguments and can work only from what the parser has been given by then.
    parser->setName(c ? "t.c" : "t.cpp");
    parser->setTokenInput(tokens.get());
    // The members are filled in order: the parse result becomes the model, and the bytes start out
    // empty. They are filled in only once the printer has reported success, so the two members of
    // a returned result come from the same run.
    Printed result{parser->parse(), {}};
    const auto out = newByteArrayStream();
    // When the printer reports failure, the model is dropped along with whatever had already
    // reached the stream. Returning an empty Printed keeps a partly written print from being
    // searched or compared as if it were complete.
    if (!make<FormaterCpp>()->format(result.model.get(), out.get()))
        return {};
    // Copies the bytes into the result, which must own them because the stream is a local that
    // goes away when the function returns.
    result.bytes = out->bytes();
    return result;
}

// Makes three separate checks on a row. The expected piece shows that the construct came out in
// the wanted form, the guard compares the print with the model as a whole, and the second print
// shows that the layout has settled. They catch different errors: a construct that is always
// dropped would still print the same twice, and a print that holds the piece could have lost
// something elsewhere. After the first assertion these are EXPECT checks, so one run reports each
// that fails.
TEST_P(CppSource, PrintsTheSameProgram)
{
    const std::string name = GetParam().name;
    // A leading C means the language C, except where it begins the word Const, as in Constexpr or
    // ConstructorInitialisers, which are C++ rows. CConstPointer starts with C but not with Const,
    // so the result is true; for Constexpr the first test holds and the second doesn't, so it is
    // false; for TemplateClass the first already fails. The comparison is case-sensitive, and the
    // flag is used for both parses and for the guard, so a row stays in one language throughout.
    const bool c = name.starts_with("C") && !name.starts_with("Const");
    const Printed first = parseAndPrint(GetParam().source, c);
    // This check is an ASSERT because the lines below pass the model on and read the bytes, which
    // makes no sense after a failure. It tests both members: an early return leaves both empty,
    // while a model that prints to nothing leaves only the bytes empty. It also matters for the
    // last comparison, where two empty prints would otherwise count as equal.
    ASSERT_TRUE(first.model && !first.bytes.empty());
    // The same string is searched for the expected piece, shown in failure messages, and parsed as
    // the input of the second round. It keeps the printer's carriage returns, so the second round
    // also shows that the parser can read the line ends the printer writes.
    const std::string printed(first.bytes.begin(), first.bytes.end());
    // The search compares exact characters, blanks and line ends included. For
    // CCallThroughParenthesizedPointer the source has a blank between (*pfn) and its arguments,
    // but the piece looked for has none, because that is how the printer writes a call. The whole
    // print is added to the message, so a failed row shows what was written without another run.
    EXPECT_NE(printed.find(GetParam().printed), std::string::npos) << printed;
    // The guard receives the model of the source and the bytes printed from it, both from the same
    // call, along with the tokenizer name for the row's language. Passing the other language's
    // name, or bytes from another print, would compare things that don't belong together. The
    // result converts to false when no difference was found, and otherwise carries a message.
    const auto difference =
        FormatGuard::check(first.model.get(), first.bytes, c ? "LineTokenizerC" : "LineTokenizerCpp");
    // The difference is dereferenced only in the failure message. GoogleTest evaluates what is
    // streamed after a check just when that check fails, so an empty result is never dereferenced.
    // Moving the message into a variable above this line would lose that protection and read an
    // empty result on each passing row.
    EXPECT_FALSE(difference) << difference->message().str() << "\n" << printed;
    // Printing the print gives the same text.
    const Printed again = parseAndPrint(printed, c);
    // Compares the second print with the first, not with the source, which may well be laid out
    // differently: CDefineWithoutParameters has four blanks after ENABLE() in its source and one
    // in the expected print, and from then on the text must stay put. A printer that added one
    // pair of parentheses per pass would turn (a + b) into ((a + b)) and fail here. A second parse
    // that fails gives empty bytes, which differ from the first print because that one was
    // asserted not to be empty.
    EXPECT_EQ(std::string(again.bytes.begin(), again.bytes.end()), printed);
}

// Makes one test per row, named after it: the row CGoto runs as
// Constructs/CppSource.PrintsTheSameProgram/CGoto, which is the name to use in a test filter.
// Without the naming function the tests would be numbered by position, and inserting a row would
// shift the numbers of those after it. ValuesIn takes its length from the array, so a new row in
// the table is picked up with no change here.
INSTANTIATE_TEST_SUITE_P(Constructs, CppSource, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace olv::codemodel
