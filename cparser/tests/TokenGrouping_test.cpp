// Token grouping: what each filter makes of short sources in C, C++, Java and C#, shown as
// "kind[tokens]". Every case also writes its groups back and must give the source's own
// significant tokens: a grouping never loses, doubles or reorders a token.
#include "GroupedTokens.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::cparser {
namespace {

using namespace testing;

// The fixture stands alone for the limit test at the end and is the base of the parameterized
// suite, so both start from the same registered classes.
class TokenGrouping : public ::testing::Test {
protected:
    // GoogleTest calls this before every test, and each table row is a test of its own. The two
    // registrations therefore run many times in one process and have to bear repetition.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

// One row of the table: a source, how it is read, and the exact text expected. A case needs no
// code besides its row.
struct GroupingCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores; GoogleTest refuses other names.
    const char* name;
    Lang lang;
    TokenFilter filter;
    const char* source;
    // Compared character for character, blanks included. Tokens stand one blank apart, and a group
    // is its kind number with its tokens in square brackets, groups nesting inside groups.
    const char* grouped;
};

// Short names keep a row readable. The filter decides what is grouped at all: "f(a, b)" gives "f
// 22[a , b]" under G, while "(a + b)" stays five loose tokens under E.
constexpr TokenFilter G = TokenFilter::Grouping;
constexpr TokenFilter T = TokenFilter::Type;
constexpr TokenFilter E = TokenFilter::Expression;

// Kinds 22 and 23 leave their brackets out of the shown text, while 24 keeps its angle brackets.
// An empty pair written closed up shows as a plain [] in "x[]", but "a[ ]" gives an empty group,
// 23[]. Nested template arguments get no group of their own: in "std::map<K, std::vector<V>> m;"
// one group 24 runs from map to the >> that closes both levels. The rows on comparisons, shifts
// and conditionals guard the opposite mistake, a group made where < only compares.
const GroupingCase kCases[] = {
    // Qualified names.
    {"CppQualifiedTemplateName", Lang::Cpp, G, "std::vector<int>::iterator it",
     "26[std :: 24[vector < int >] :: iterator] it"},
    {"CppObjectRelative", Lang::Cpp, G, "a->b.c", "27[a -> b . c]"},
    {"CppThisArrow", Lang::Cpp, G, "this->x = 1;", "27[this -> x] = 1 ;"},
    {"CppMemberPointers", Lang::Cpp, G, "(o.*pm)(p->*pf)", "22[27[o .* pm]] 22[27[p ->* pf]]"},
    {"CppGlobalScope", Lang::Cpp, G, "::std::size_t n;", "26[:: std :: size_t] n ;"},
    {"CppGlobalNew", Lang::Cpp, G, "p = ::new T;", "p = 26[:: new] T ;"},
    {"CppDependentTemplate", Lang::Cpp, G, "typename A::template rebind<U>::other x;",
     "typename 26[A :: 24[template rebind < U >] :: other] x ;"},
    {"JavaDotted", Lang::Java, G, "a.b.c", "25[a . b . c]"},
    {"JavaThis", Lang::Java, G, "this.x", "27[this . x]"},
    {"JavaOuterThis", Lang::Java, G, "Outer.this.x", "27[Outer . this . x]"},
    {"JavaClassLiteral", Lang::Java, G, "int.class", "27[int . class]"},
    {"JavaArrayType", Lang::Java, G, "String[] a;", "26[String []] a ;"},
    {"JavaImportAll", Lang::Java, G, "import java.util.*;", "import 25[java . util .*] ;"},
    {"CSharpBase", Lang::CSharp, G, "base.Run();", "27[base . Run] () ;"},
    {"CppSourceReadAsJava", Lang::Java, G, "a->b; int *p;", "a -> b ; int * p ;"},
    {"CArrayElement", Lang::C, G, "a[i] = x[];", "26[a 23[i]] = 26[x []] ;"},
    // Templates and generics.
    {"LessThanNoTemplate", Lang::Cpp, G, "x < y;", "x < y ;"},
    {"ComparisonsJoinedByAnd", Lang::Cpp, G, "if (a < b && c > d)", "if 22[a < b && c > d]"},
    {"JavaComparisonsJoinedByAnd", Lang::Java, G, "if (a < b && c > d)", "if 22[a < b && c > d]"},
    {"ShiftIsNoTemplate", Lang::Cpp, G, "x = a < b >> c;", "x = a < b >> c ;"},
    {"CppNestedTemplates", Lang::Cpp, G, "std::map<K, std::vector<V>> m;",
     "26[std :: 24[map < K , std :: vector < V >>]] m ;"},
    {"CppTemplateArgumentsWithParentheses", Lang::Cpp, G, "std::function<void(int)> f;",
     "26[std :: 24[function < void ( int ) >]] f ;"},
    {"CppTemplateHead", Lang::Cpp, G, "template <class T, int N = (3 > 2)> class X",
     "24[template < class T , int N = ( 3 > 2 ) >] class X"},
    {"CppExplicitInstantiation", Lang::Cpp, G, "template class Foo<int>;",
     "template class 24[Foo < int >] ;"},
    {"CppTemplateInExpression", Lang::Cpp, E, "x.template get<0>()", "x . 24[template get < 0 >] ()"},
    {"TemplateArgumentsOverLineComment", Lang::Cpp, G, "std::map<K, // keys\n V> m;",
     "26[std :: 24[map < K , V >]] m ;"},
    {"JavaGenericDeclaration", Lang::Java, G, "List<String> names;", "24[List < String >] names ;"},
    {"JavaNestedGenerics", Lang::Java, G, "Map<String, List<Integer>> m;",
     "24[Map < String , List < Integer >>] m ;"},
    {"JavaThreeLevelsClosed", Lang::Java, G, "A<B<C<D>>> x;", "24[A < B < C < D >>>] x ;"},
    {"JavaWildcard", Lang::Java, G, "List<? extends Number> x;", "24[List < ? extends Number >] x ;"},
    {"JavaQualifiedArgument", Lang::Java, G, "Set<Map.Entry<K, V>> s;",
     "24[Set < Map . Entry < K , V >>] s ;"},
    {"JavaTypeParameterList", Lang::Java, G, "public <T> T f()", "public 24[< T >] T f ()"},
    {"JavaBoundedTypeParameters", Lang::Java, G, "<T extends A & B> void f()",
     "24[< T extends A & B >] void f ()"},
    {"JavaConditionalIsNoGeneric", Lang::Java, G, "x = i < n ? a > b : c;", "x = i < n ? a > b : c ;"},
    {"JavaAndIsNoBound", Lang::Java, G, "b = i < n & m > k;", "b = i < n & m > k ;"},
    {"CSharpNullableArgument", Lang::CSharp, G, "Dictionary<string, int?> d;",
     "24[Dictionary < string , int ? >] d ;"},
    {"CSharpConditionalIsNoGeneric", Lang::CSharp, G, "r = a < b ? c > d : e;", "r = a < b ? c > d : e ;"},
    {"ComparisonChainReadAsTemplate", Lang::C, G, "a < b > c", "24[a < b >] c"},
    // Calls, parentheses and brackets.
    {"EmptyCall", Lang::Cpp, G, "f();", "f () ;"},
    {"CallWithArguments", Lang::Cpp, G, "f(a, b)", "f 22[a , b]"},
    {"SpacedEmptyParentheses", Lang::Cpp, G, "f( );", "f () ;"},
    {"NestedParenthesesAndNames", Lang::Cpp, G, "((std::string s))", "22[22[26[std :: string] s]]"},
    {"BracketGroupEmpty", Lang::Cpp, G, "a[ ]", "26[a 23[]]"},
    {"NestedBracketsKept", Lang::Cpp, G, "[[nodiscard]] int f();", "23[23[nodiscard]] int f () ;"},
    {"CSharpAttribute", Lang::CSharp, G, "[Serializable] class A", "23[Serializable] class A"},
    {"ExpressionFilterLeavesParentheses", Lang::Cpp, E, "(a + b)", "( a + b )"},
    {"JavaExpressionFilterLeavesAll", Lang::Java, E, "a.b(c)", "a . b ( c )"},
    // Operator and destructor names.
    {"OperatorEquals", Lang::Cpp, G, "operator==(const X& o)", "26[operator ==] 22[const X & o]"},
    {"OperatorCall", Lang::Cpp, G, "operator()(int x)", "26[operator ()] 22[int x]"},
    {"OperatorCallSpaced", Lang::Cpp, G, "operator ( ) (int x)", "26[operator ( )] 22[int x]"},
    {"OperatorNewArray", Lang::Cpp, G, "operator new[](size_t n)", "26[operator new []] 22[size_t n]"},
    {"OperatorPlus", Lang::Cpp, G, "X operator +(X a)", "X 26[operator +] 22[X a]"},
    {"ConversionOperator", Lang::Cpp, G, "operator const char*() const",
     "26[operator const char *] () const"},
    {"OperatorNameEndsAtStatementEnd", Lang::Cpp, G, "using Base::operator=; int x;",
     "using 26[Base :: 26[operator =]] ; int x ;"},
    {"OperatorNameEndsAtArgumentEnd", Lang::Cpp, G, "bind(&X::operator(), this);",
     "bind 22[& 26[X :: 26[operator ()]] , this] ;"},
    {"OperatorInExpression", Lang::Cpp, E, "a.operator+(b)", "a . 26[operator +] ( b )"},
    {"CppDestructor", Lang::Cpp, G, "~Foo()", "26[~ Foo] ()"},
    {"CppQualifiedDestructor", Lang::Cpp, G, "Foo::~Foo()", "26[Foo :: 26[~ Foo]] ()"},
    {"CppComplementOfNumber", Lang::Cpp, G, "x = ~0;", "x = ~ 0 ;"},
    {"JavaDestructorSyntax", Lang::Java, G, "~Foo()", "~ Foo ()"},
    // The type filter leaves a plain identifier alone.
    {"TypeFilterIdentifier", Lang::Cpp, T, "Foo::Bar x", "Foo 26[:: Bar] x"},
    {"TypeFilterPrimitive", Lang::Cpp, T, "unsigned int x", "unsigned int x"},
    {"TypeFilterParentheses", Lang::Cpp, T, "x (int)", "x 22[int]"},
    // Unbalanced input keeps its tokens.
    {"UnclosedParenthesis", Lang::Cpp, G, "f(a, b", "f 22[a , b]"},
    {"OpenParenthesisAtEnd", Lang::Cpp, G, "f(", "f ("},
    {"StrayCloser", Lang::Cpp, G, "a) b] c>", "a ) b ] c >"},
    {"UnclosedTemplateKeyword", Lang::Cpp, G, "template <class T; x", "24[template < class T] ; x"},
};

// Joins the registering fixture with the parameter interface, so that GetParam is available in a
// test that has the classes registered.
class Grouping : public TokenGrouping, public ::testing::WithParamInterface<GroupingCase> {};

// Makes two independent checks on one reading: the shape of the groups, then the tokens inside
// them. Both use EXPECT, so a row that fails the first still reports the second.
TEST_P(Grouping, GroupsAsTheRulesSay)
{
    const GroupingCase& c = GetParam();
    const Ref<TokenizeObject> doc = tokenize(c.source, c.lang);
    // Stops the case here when there is no document, since the lines below go through the pointer.
    ASSERT_TRUE(doc);
    const std::vector<Token> tokens = readAll(*probe(doc.get(), c.filter));
    // Only a reference into the document's dictionary, which both show and expand need to look
    // into groups; doc has to outlive its uses.
    const TokenDictionary& d = *doc->getDictionary();
    EXPECT_EQ(show(tokens, d), c.grouped);

    // The shown text alone can't tell every reading apart: "f(a, b)" and the unclosed "f(a, b"
    // both show as "f 22[a , b]". Written back, the first must end in a closing parenthesis and
    // the second must not, so this check separates them.
    std::vector<Token> written;
    for (const Token t : tokens)
        expand(t, d, written);
    // The comparison is with the significant tokens only: the line comment in "std::map<K, //
    // keys\n V> m;" is absent from the expected group and must not count as lost.
    const std::vector<Token> source = significantTokens(*doc->getTokens());
    std::string why;
    EXPECT_TRUE(sameTokensWrittenBack(written, source, &why)) << why << ": " << show(written, d);
}

// Without the name generator the cases would be numbered, and a failure would not say which row it
// came from.
INSTANTIATE_TEST_SUITE_P(Cases, Grouping, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The template test looks only so far ahead and so deep: arguments longer or deeper than any
// real code's are read as comparisons, whatever follows.
TEST_F(TokenGrouping, TemplateTestGivesUpFarAheadOrDeepDown)
{
    // Holds its source as a std::string because the texts are built at run time, unlike the
    // literals of the table.
    struct Row {
        std::string source;
        bool grouped;
    };
    // Makes one flat argument list with one argument more than names: list(2) is "a<b,b,b> x;". It
    // tests the reach ahead without adding depth.
    const auto list = [](int names) {
        std::string text = "a<b";
        for (int i = 0; i < names; ++i)
            text += ",b";
        return text + "> x;";
    };
    // Blanks between the brackets: "<<" and ">>" are shift operators.
    const auto nested = [](int depth) {
        // For a depth of 2 this gives "a< < b > > x;". Only the nesting grows, and the text stays
        // far shorter than that of the lists, so the depth limit is what decides.
        std::string text = "a";
        for (int i = 0; i < depth; ++i)
            text += "< ";
        text += "b";
        for (int i = 0; i < depth; ++i)
            text += " >";
        return text + " x;";
    };
    // The depth limit is pinned exactly: 64 levels are grouped, 65 are not. The limit on length is
    // only bracketed, between 900 and 1100 added names, so it may move within that range without
    // failing here.
    const Row rows[] = {
        {list(900), true}, {list(1100), false}, {nested(30), true}, {nested(64), true}, {nested(65), false},
    };
    for (const Row& r : rows) {
        // The length is enough to tell the rows apart (1807 and 2207 characters for the lists,
        // 125, 261 and 265 for the nested ones) and spares the log the long text.
        SCOPED_TRACE(r.source.size());
        const Ref<TokenizeObject> doc = tokenize(r.source, Lang::Cpp);
        const std::vector<Token> tokens = readAll(*probe(doc.get()));
        // Needed before front(), which is undefined on an empty vector.
        ASSERT_FALSE(tokens.empty());
        // The source starts with the candidate name, so a template group, if made, is the first
        // token; otherwise the first token is not of that kind. What follows is not compared.
        EXPECT_EQ(groupKindOf(tokens.front(), *doc->getDictionary()) == kGroupTemplate, r.grouped);
    }
}

} // namespace
} // namespace olv::cparser
