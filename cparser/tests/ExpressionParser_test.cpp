// The expression parser: operator grouping at any depth, operands, casts, calls, indexes, new,
// numbers and initializers in each C-family language; then types and variable declarations as
// the main parser reads them into a file.
#include "ExpressionTree.h"

#include "cparser/CParserClasses.h"

#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/SourceTypes.h"

#include <gtest/gtest.h>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;

// Feeds short pieces of source to the parser and compares what comes back in three ways: the tree
// written as text with its operations in parentheses, the class names of the nodes, and the
// identity of pooled objects. Expression tests go through ExpressionReader, whose successive reads
// continue along the same text; declaration and statement tests parse a whole file and look at its
// children, where child 0 is the object pool and the parsed statements start at 1. Two tables
// drive the parameterised tests, and single tests cover what a row cannot express. The derived
// fixtures inherit the class registration done here, so it has run before each test body.
class ExpressionParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

// One row of the expression table. A null grouped or rootClass leaves that check out; a row with
// both null, such as "f(a)(b)", only requires that some expression is read.
struct ExpressionCase {
    const char* source;
    Lang lang;
    const char* grouped;   // the tree with every operation in parentheses
    const char* rootClass; // the class of the root, or nullptr when any
};

// In "a + b * c - d" the product groups first as (b * c), then the equal-ranked + and - go left to
// right, giving ((a + (b * c)) - d). Parentheses from the source stay as nodes, but around an
// operation they are printed once: "(a + b)" stays "(a + b)", while "((a))" keeps both pairs. A
// minus folds into a constant when the value fits: "- -2147483647" folds twice to 2147483647,
// while 2147483648 is one past the largest 32-bit int, so its minus stays a unary operation.
const ExpressionCase kExpressions[] = {
    // Precedence at any depth, left association, right association of = and ?:.
    {"a + b * c - d", Lang::Cpp, "((a + (b * c)) - d)", "ArithmeticExpressionC"},
    {"a < b + c * d", Lang::C, "(a < (b + (c * d)))", "LogicalExpressionC"},
    {"a = b = c", Lang::Java, "(a = (b = c))", "AssignmentExpressionC"},
    {"a - b - c", Lang::CSharp, "((a - b) - c)", nullptr},
    {"a || b && c | d ^ e & f == g < h << i + j * k", Lang::Cpp,
     "(a || (b && (c | (d ^ (e & (f == (g < (h << (i + (j * k))))))))))", nullptr},
    {"a * b + c << d > e != f & g ^ h | i && j || k", Lang::C,
     "((((((((((a * b) + c) << d) > e) != f) & g) ^ h) | i) && j) || k)", nullptr},
    {"a = b += c -= d", Lang::C, "(a = (b += (c -= d)))", nullptr},
    {"x = a ? b : c", Lang::C, "(x = (a ? b : c))", "AssignmentExpressionC"},
    {"c ? a : b + 1", Lang::Cpp, "(c ? a : (b + 1))", "QuestionExpressionC"},
    {"a ? b : c ? d : e", Lang::Java, "(a ? b : (c ? d : e))", nullptr},
    {"a ? b ? c : d : e", Lang::C, "(a ? (b ? c : d) : e)", nullptr},
    {"a < b ? x + 1 : y", Lang::C, "((a < b) ? (x + 1) : y)", nullptr},
    {"a, b, c", Lang::C, "((a, b), c)", "BinaryExpressionC"},
    {"a = b, c = d", Lang::Cpp, "((a = b), (c = d))", nullptr},
    // Parentheses keep their operand whole.
    {"(a + b) * c", Lang::C, "((a + b) * c)", nullptr},
    {"(a + b) * c", Lang::Java, "((a + b) * c)", nullptr},
    {"a * (b + c) - (d - e)", Lang::Cpp, "((a * (b + c)) - (d - e))", nullptr},
    {"(a + b);", Lang::C, "(a + b)", "ParenthesesExpressionC"},
    {"((a))", Lang::C, "((a))", nullptr},
    {"(arr[b] >> c)", Lang::C, "(arr[b] >> c)", "ParenthesesExpressionC"},
    {"f((m[i][j] += 1))", Lang::C, "f((m[i][j] += 1))", nullptr},
    // Unary operators; postfix binds before prefix.
    {"-x", Lang::C, "(- x)", "PreUnaryExpressionC"},
    {"i++", Lang::C, "(i ++)", "PostUnaryExpressionC"},
    {"!done", Lang::Java, "(! done)", "PreUnaryExpressionC"},
    {"*p++", Lang::C, "(* (p ++))", "PreUnaryExpressionC"},
    {"-i--", Lang::Cpp, "(- (i --))", nullptr},
    {"~x + 1", Lang::C, "((~ x) + 1)", nullptr},
    {"&a[0]", Lang::C, "(& a[0])", nullptr},
    {"- - x", Lang::C, "(- (- x))", nullptr},
    {"!a && !b", Lang::Java, "((! a) && (! b))", nullptr},
    // Negative constants.
    {"x = -5", Lang::C, "(x = -5)", nullptr},
    {"-1.5", Lang::Java, "-1.5", "ConstantDoubleC"},
    {"-2147483648", Lang::C, "(- 2147483648)", "PreUnaryExpressionC"},
    {"- -2147483647", Lang::C, "2147483647", "ConstantIntegerC"},
    {"-99999999999999999999", Lang::Java, "(- 99999999999999999999)", "PreUnaryExpressionC"},
    // Casts: a single name reads as a type where what follows can start an operand.
    {"(int) x", Lang::C, "((int) x)", "CastExpressionC"},
    {"(int) x + 1", Lang::Cpp, "(((int) x) + 1)", "ArithmeticExpressionC"},
    {"(char*) p", Lang::C, "((char*) p)", "CastExpressionC"},
    {"(a) - b", Lang::Cpp, "((a) (- b))", "CastExpressionC"},
    {"(a) - b", Lang::Java, "((a) - b)", "ArithmeticExpressionC"}, // Java casts no sign to a class
    {"(int) - b", Lang::Java, "((int) (- b))", "CastExpressionC"},
    {"(a) - b", Lang::CSharp, "((a) (- b))", "CastExpressionC"},
    {"(a) * b", Lang::C, "((a) (* b))", "CastExpressionC"},
    {"(a) / b", Lang::Cpp, "((a) / b)", "ArithmeticExpressionC"}, // the parentheses written are kept
    {"(a) / b", Lang::Java, "((a) / b)", "ArithmeticExpressionC"},
    {"(a);", Lang::C, "(a)", nullptr},
    {"(String) o", Lang::Java, "((String) o)", "CastExpressionC"},
    // Member access, indexes, calls.
    {"p->next->value", Lang::Cpp, "p->next->value", "ReferenceExpressionC"},
    {"p->next->value", Lang::C, "p->next->value", "ReferenceExpressionC"},
    {"obj.method(1, 2)", Lang::Java, "obj.method(1, 2)", "ReferenceExpressionC"},
    {"s.a[1]++", Lang::C, "(s.a[1] ++)", nullptr},
    {"m[i][j]", Lang::C, "m[i][j]", "ArrayElementC"},
    {"m[i + 1][j]", Lang::Java, "m[(i + 1)][j]", "ArrayElementC"},
    {"f()", Lang::Cpp, "f()", "CallExpressionC"},
    {"::f()", Lang::Cpp, "::f()", "GlobalCallC"},
    {"f(a, , b)", Lang::C, "f(a, , b)", "CallExpressionC"},
    {"f(g(1), h[2], (x, y))", Lang::C, "f(g(1), h[2], (x , y))", nullptr},
    {"f(a)(b)", Lang::C, nullptr, nullptr},
    {"sizeof(x) + 1", Lang::C, "(sizeof(x) + 1)", "ArithmeticExpressionC"},
    {"sizeof x", Lang::C, "sizeof(x)", "SizeofExpressionC"},
    {"x instanceof String", Lang::Java, "(x instanceof String)", "InstanceofC"},
    {"a == b instanceof Foo", Lang::Java, "(a == (b instanceof Foo))", "LogicalExpressionC"},
    {"MACRO x", Lang::Cpp, "(MACRO x)", "UnknownKeywordExpressionC"},
    // Numbers written as several tokens.
    {"1.5", Lang::Java, "1.5", "ConstantDoubleC"},
    {".5", Lang::C, ".5", "ConstantIdentifierC"}, // renders otherwise than written: kept as written
    {"1.50", Lang::Java, "1.50", "ConstantIdentifierC"},
    {"4294967296.0", Lang::C, "4294967296.0", "ConstantIdentifierC"},
    {"0.25", Lang::C, "0.25", "ConstantDoubleC"},
    {"0600", Lang::C, "0600", "ConstantIdentifierC"}, // octal: no decimal 600
    {"x = 10L", Lang::Java, nullptr, nullptr},
    {"2.5F * r", Lang::Java, nullptr, "ArithmeticExpressionC"},
};

// Combines the fixture with the parameter interface, so each row runs as a test of its own with
// the classes registered first.
class ExpressionCases : public ExpressionParser, public ::testing::WithParamInterface<ExpressionCase> {};

// Only the first expression of the source is read and checked. What follows it, like the semicolon
// in "(a);", is there to show the parser where the operand ends, which decides between a cast and
// plain parentheses.
TEST_P(ExpressionCases, GroupAsTheLanguageDoes)
{
    const ExpressionCase& c = GetParam();
    ExpressionReader reader(c.source, c.lang);
    const Ref<ExpressionC> e = reader.read();
    // The checks below dereference the result, so a failed read has to end the test here.
    ASSERT_TRUE(e) << c.source;
    // The null test is needed: comparing a std::string with a null char pointer is undefined
    // behaviour, not a mismatch.
    if (c.grouped) {
        EXPECT_EQ(tree(e.get()), c.grouped) << c.source;
    }
    if (c.rootClass) {
        EXPECT_EQ(std::string(e->getClass()->getClassName().str()), c.rootClass) << c.source;
    }
}

// Without a name generator the tests are numbered by row from 0, so a row inserted in the middle
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionCases, ::testing::ValuesIn(kExpressions));

// A minus before a number becomes part of the constant, and that constant is the one the file's
// pool hands out for the negative value.
TEST_F(ExpressionParser, NegatedConstantsArePooled)
{
    ExpressionReader reader("x = -5", Lang::C);
    // asKindOf gives a plain pointer into the tree, so the Ref stays in a local for as long as
    // that pointer is used. The other tests keep their held locals for the same reason.
    const Ref<ExpressionC> e = reader.read();
    const auto* assignment = asKindOf<AssignmentExpressionC>(e.get());
    ASSERT_TRUE(assignment);
    // Compares addresses, not values: a second constant of value -5 made outside the pool would
    // fail.
    EXPECT_EQ(assignment->getRight(), reader.file->getObjectPool()->getConstantInteger(-5).get());
    // The same folding for a decimal, here as the left operand of a sum: the minus belongs to the
    // first 0.5 and must not take in the whole addition.
    ExpressionReader twice("-0.5 + 0.5", Lang::C);
    const Ref<ExpressionC> held1 = twice.read();
    const auto* sum = asKindOf<ArithmeticExpressionC>(held1.get());
    ASSERT_TRUE(sum);
    ASSERT_TRUE(asKindOf<ConstantDoubleC>(sum->getLeft()));
    // The assertion above has settled the class, so the static_cast holds. Exact comparison is
    // fair because 0.5 is a power of two and has an exact binary form.
    EXPECT_EQ(static_cast<const ConstantDoubleC*>(sum->getLeft())->getValue(), -0.5);
}

// An argument left out still takes its place in the list, so "f(a, , b)" counts 3, and an empty
// pair of parentheses counts 0.
TEST_F(ExpressionParser, CallsCountTheirArguments)
{
    // The reads below take these expressions one after another in source order, so adding or
    // moving one changes what each later read returns.
    ExpressionReader reader("f(a, , b); obj.run(1, 2); f(); g(x)", Lang::Java);
    const Ref<ExpressionC> held2 = reader.read();
    const auto* call = asKindOf<CallExpressionC>(held2.get());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->getParamCount(), 3);
    const Object& leftOut = *call->getParams()->get(1);
    // typeid compares the exact dynamic class. asKindOf would not do, since it also accepts
    // classes derived from ExpressionC, and so any real argument.
    EXPECT_EQ(typeid(leftOut), typeid(ExpressionC)); // the argument left out
    const Ref<ExpressionC> held3 = reader.read();
    const auto* reference = asKindOf<ReferenceExpressionC>(held3.get());
    ASSERT_TRUE(reference);
    // A member call is a reference whose right side is the call, so the argument count is found
    // there and not on the root.
    const auto* member = asKindOf<CallExpressionC>(reference->getRight());
    ASSERT_TRUE(member);
    EXPECT_EQ(member->getParamCount(), 2);
    const Ref<ExpressionC> held4 = reader.read();
    const auto* none = asKindOf<CallExpressionC>(held4.get());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getParamCount(), 0);
    // Unbound calls wait for their method in the pool, held by nothing yet or by their holder.
    EXPECT_GE(reader.file->getObjectPool()->getUnresolved()->size(), 3);
}

// Consecutive brackets add indexes to one node. Were "a[i][j]" an element of an element, the root
// would count one index instead of two.
TEST_F(ExpressionParser, ArrayIndexesStayInOneElement)
{
    ExpressionReader reader("a[i][j]", Lang::C);
    const Ref<ExpressionC> held5 = reader.read();
    const auto* element = asKindOf<ArrayElementC>(held5.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->getIndexCount(), 2);
}

// Each block has its own reader, and so its own file and pool, and covers one form of new: a sized
// array, an array with values, a constructor call, an anonymous class, and a body after a type
// that cannot be a base class.
TEST_F(ExpressionParser, NewMakesArraysObjectsAndAnonymousClasses)
{
    {
        ExpressionReader reader("new int[10]", Lang::Cpp);
        const Ref<ExpressionC> held6 = reader.read();
        const auto* array = asKindOf<NewArrayExpressionC>(held6.get());
        ASSERT_TRUE(array);
        EXPECT_EQ(array->getArrayCount(), 1);
        // The bracket holds an expression, not a plain number, so the size is compared through its
        // tree.
        EXPECT_EQ(tree(array->getArrays()->get(0)), "10");
    }
    {
        // The brackets are empty here and the values in braces follow; they belong to the new
        // expression as its initializer instead of being left for the next read.
        ExpressionReader reader("new int[] {1, 2}", Lang::Java);
        const Ref<ExpressionC> held7 = reader.read();
        const auto* array = asKindOf<NewArrayExpressionC>(held7.get());
        ASSERT_TRUE(array);
        const auto* init = asKindOf<InitStructC>(array->getInitStruct());
        ASSERT_TRUE(init);
        EXPECT_EQ(init->getCount(), 2);
    }
    {
        ExpressionReader reader("new Foo(1)", Lang::Java);
        const Ref<ExpressionC> held8 = reader.read();
        const auto* created = asKindOf<NewClassExpressionC>(held8.get());
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->getConstructor());
        EXPECT_EQ(created->getConstructor()->getParamCount(), 1);
        // Without braces after the arguments there is no body at all, which is what tells a plain
        // object from the anonymous class below.
        EXPECT_EQ(created->getBody(), nullptr);
    }
    {
        // The body becomes a class of its own. Its name is made from the type written after new
        // plus "_Impl", the type itself becomes the base class, and the statement run(); is its
        // one child.
        ExpressionReader reader("new Runnable() { run(); }; after", Lang::Java);
        const Ref<ExpressionC> held9 = reader.read();
        const auto* created = asKindOf<NewClassExpressionC>(held9.get());
        ASSERT_TRUE(created);
        const auto* body = asKindOf<ClassC>(created->getBody());
        ASSERT_TRUE(body);
        EXPECT_EQ(reader.d->toString(body->getNameToken()).str(), "Runnable_Impl");
        EXPECT_EQ(reader.d->toString(body->getBaseClass()).str(), "Runnable");
        EXPECT_EQ(body->getChildCount(), 1);
        // Shows that the body was consumed up to its closing brace: a read that stopped inside it
        // would return something other than "after".
        EXPECT_EQ(tree(reader.read().get()), "after");
    }
    {
        // A basic type cannot serve as a base class, so the braces still give a body, but not a
        // ClassC.
        ExpressionReader reader("new int() { }", Lang::Cpp);
        const Ref<ExpressionC> held10 = reader.read();
        const auto* created = asKindOf<NewClassExpressionC>(held10.get());
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->getBody());
        EXPECT_FALSE(asKindOf<ClassC>(created->getBody()));
    }
}

// The kind of constant may differ from row to row: the table above has "1.5" as a ConstantDoubleC
// and ".5" as a ConstantIdentifierC, both of which count as ConstantC here.
TEST_F(ExpressionParser, NumbersOfSeveralTokensAreOneConstant)
{
    for (const char* number : {"1.5", ".5", "2.5F", "10L", "1.5e3"}) {
        ExpressionReader reader(number, Lang::Java);
        const Ref<ExpressionC> e = reader.read();
        ASSERT_TRUE(e) << number;
        EXPECT_TRUE(asKindOf<ConstantC>(e.get())) << number << " " << e->getClass()->getClassName().str();
        // Nothing may be left over. Without this check "1.5" read as the constant 1 with ".5"
        // still waiting would pass.
        EXPECT_TRUE(reader.parser->nextToken().isEmpty()) << number;
    }
}

// The comma before the closing brace adds no empty value, unlike the one left out between two
// commas of a call: three values come back, the second a list of its own.
TEST_F(ExpressionParser, InitializersNest)
{
    ExpressionReader reader("{1, {2, 3}, f(x), }", Lang::C);
    // parseInitStruct starts after the opening brace, so the caller has to take that token first.
    ASSERT_TRUE(reader.parser->nextToken().isOperator(parsing::kOpOpenBrace));
    const Ref<InitStructC> init = reader.parser->parseInitStruct();
    EXPECT_EQ(tree(init.get()), "{1, {2, 3}, f(x)}");
}

// Numbers and strings alone between the commas of a table are read the short way: the same
// pooled constants, commas and end as any other value, and a number of several tokens still
// reads as one.
TEST_F(ExpressionParser, LoneLiteralsOfABraceListAreThePoolsConstants)
{
    for (const Lang lang : {Lang::Java, Lang::C}) {
        // Ten values with a comma after the last. Plain literals stand beside ones that need more
        // work: 10L and 1.5e3 are numbers of several tokens, -3 needs its sign folded in, and x is
        // a name.
        ExpressionReader reader("{1, 0x10, \"s\", 'c', 2.5, 10L, 1.5e3, -3, x, 7,} after", lang);
        ASSERT_TRUE(reader.parser->nextToken().isOperator(parsing::kOpOpenBrace));
        const Ref<InitStructC> init = reader.parser->parseInitStruct();
        EXPECT_EQ(tree(init.get()), "{1, 0x10, \"s\", 'c', 2.5, 10L, 1.5e3, -3, x, 7}") << langName(lang);
        ASSERT_EQ(init->getCount(), 10);
        ObjectPoolC& pool = *reader.file->getObjectPool();
        // Address comparison again: the short way must ask the pool for its constants. The first
        // and last values are checked, so the one before the closing brace is covered as well.
        EXPECT_EQ(init->getValues()->get(0), pool.getConstantInteger(1).get());
        EXPECT_EQ(init->getValues()->get(9), pool.getConstantInteger(7).get());
        // The hexadecimal number is looked up by its token, so it stays as written and does not
        // turn into the integer 16.
        EXPECT_EQ(init->getValues()->get(1), pool.getConstant(reader.d->getToken("0x10")).get());
        // Commas are checked only where the list recorded them. The loop includes the last index
        // because the source has a comma after 7, which hasLastComma reports as well.
        if (init->knowsCommas()) {
            for (int i = 0; i < init->getCount(); ++i)
                EXPECT_TRUE(init->isCommaAfter(i)) << i;
            EXPECT_TRUE(init->hasLastComma());
        }
        // The list must end exactly at its own closing brace, leaving the next word for the next
        // read.
        EXPECT_EQ(tree(reader.read().get()), "after") << langName(lang);
    }
}

// An expression statement is rendered by tree() straight from the file's child. The semicolon ends
// it, and braces open a block with children of its own.
TEST_F(ExpressionParser, StatementsOfTheMainParserHoldTheirExpressions)
{
    const Ref<TokenizeObject> doc = tokenize("x = a + b * c; f(1);\n{ y--; }", Lang::Cpp);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    // The children are fetched by index below, so a wrong count has to stop the test before that.
    ASSERT_EQ(file->getChildCount(), 4); // the pool, two statements, a block
    EXPECT_EQ(tree(file->getChild(1)), "(x = (a + (b * c)))");
    EXPECT_EQ(tree(file->getChild(2)), "f(1)");
    const auto* block = asKindOf<StatementsBlockC>(file->getChild(3));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->getChildCount(), 1);
    // Inside a block the statements start at 0, since a block, unlike the file, has no pool as its
    // first child.
    EXPECT_EQ(tree(block->getChild(0)), "(y --)");
}

// "Format" writes what the tree holds: the parentheses of a nested operand show its grouping.
TEST_F(ExpressionParser, RenderedTextKeepsTheMeaning)
{
    // Only nested operations get parentheses; the root has none, unlike in tree(), which would
    // write "(a < (b + (c * d)))". The conditional form puts each of its three parts in
    // parentheses, and its leading and trailing blanks are part of the expected text.
    const std::pair<const char*, const char*> cases[] = {
        {"a < b + c * d", "a < (b + (c * d))"},
        {"(a + b) * c", "(a + b) * c"},
        {"c ? a : b + 1", " ( c ) ? ( a ) : ( b + 1 ) "},
    };
    for (const auto& [source, rendered] : cases) {
        ExpressionReader reader(source, Lang::Java);
        EXPECT_EQ(reader.read()->toString().str(), rendered) << source;
    }
}

// The macros are handed to parseMacroCall directly, so the test builds by hand what it needs: a
// file, its pool, and an open class named Foo.
TEST_F(ExpressionParser, InterfaceMacrosDeclareInterfacesOfTheirClass)
{
    for (const Lang lang : {Lang::Cpp, Lang::C}) {
        const Ref<TokenizeObject> doc =
            tokenize("Public_Interface(Foo, IBar) Private_Interface(Foo, IBaz) Declare_Object(Foo) "
                     "Public_Interface(Other, IBar) TRACE(x, y) Declare_Object(Foo, 2)",
                     lang);
        TokenDictionary* d = doc->getDictionary();
        auto file = make<ObjectFileC>();
        file->setDictionary(d);
        auto main = make<ParserMainC>();
        main->setInput(doc.get());
        // Parser and file share one pool, which is what lets the last check of the loop find
        // through the file what the parser added.
        main->setObjectPool(file->getObjectPool());
        auto foo = make<ClassC>();
        foo->setDictionary(d);
        foo->setNameToken(d->getIdentifierToken("Foo"));
        file->addChild(foo.get());
        // The file goes in first and the class last, so that Foo is the innermost container while
        // the macros are read.
        main->pushContainer(file.get());
        main->pushContainer(foo.get());
        ParserExpressionC expression(main.get());
        std::vector<std::string> results;
        // One round for each of the six macros in the text. Each call has to leave the parser just
        // past its macro, or the next round would take the wrong token for the name.
        for (int i = 0; i < 6; ++i) {
            const Token name = main->nextToken();
            const Token arguments = main->nextToken();
            const Ref<StatementC> result = expression.parseMacroCall(name, arguments);
            results.push_back(result->getClass()->getClassName().str());
        }
        // The first three name the open class and are absorbed as empty statements. The rest stay
        // macro calls: Other is not the open class, TRACE declares nothing, and the last
        // Declare_Object has an argument more than the accepted one.
        EXPECT_EQ(results, (std::vector<std::string>{"EmptyStatementC", "EmptyStatementC", "EmptyStatementC",
                                                     "MacroC", "MacroC", "MacroC"}));
        ASSERT_TRUE(foo->getInterfaces());
        // Two interfaces from six macros: Declare_Object adds none, and neither does the
        // Public_Interface that names Other.
        ASSERT_EQ(foo->getInterfaces()->size(), 2);
        const auto* bar = asKindOf<ClassInterfaceC>(foo->getInterfaces()->get(0));
        const auto* baz = asKindOf<ClassInterfaceC>(foo->getInterfaces()->get(1));
        ASSERT_TRUE(bar && baz);
        EXPECT_EQ(d->toString(bar->getNameToken()).str(), "IBar");
        // The macro's name decides the scope: Public_Interface gives 1 and Private_Interface gives
        // 3.
        EXPECT_EQ(bar->getScope(), 1);
        EXPECT_EQ(baz->getScope(), 3);
        // Reading the macro also leaves the interface's name in the file's pool as a namespace.
        EXPECT_TRUE(file->getObjectPool()->findNamespace(d->getIdentifierToken("IBaz")));
    }
    // Outside a class a macro is a call.
    const Ref<TokenizeObject> doc = tokenize("Public_Interface(Foo, IBar)", Lang::Cpp);
    // No container is pushed this time, so even a well-formed Public_Interface has no class to
    // join and comes back as a macro with its two arguments.
    auto main = make<ParserMainC>();
    main->setInput(doc.get());
    ParserExpressionC expression(main.get());
    // The name is taken in a statement of its own because C++ does not fix the order in which the
    // arguments of a call are evaluated; two nextToken() calls inside one call could swap name and
    // arguments.
    const Token name = main->nextToken();
    const Ref<StatementC> macro = expression.parseMacroCall(name, main->nextToken());
    ASSERT_TRUE(asKindOf<MacroC>(macro.get()));
    EXPECT_EQ(static_cast<MacroC*>(macro.get())->getParamCount(), 2);
}

// --- types and variables ----------------------------------------------------------------------

class TypesAndVariables : public ExpressionParser {};

// One row of the declaration table. A null typeText leaves the text check out, while a null value
// is itself checked: the declaration must then have no initializer or width.
struct DeclarationCase {
    const char* source;
    Lang lang;
    const char* statementClass;
    const char* name;
    const char* typeClass;
    const char* typeText;
    const char* value; // the initializer, width or first constructor argument; nullptr for none
};

// One pointer or array level over a basic type gives a descriptor, TypePointer or TypeArray. Two
// levels, a reference, a struct prefix or "unsigned int" give a written type, DataTypeC, whose
// text repeats the source. A leading const is not in the type's text, so "const char *s" expects
// "char*", and a qualifier is not in the name, so "int A::count" expects "count".
const DeclarationCase kDeclarations[] = {
    {"unsigned int n;", Lang::C, "VariableStatementC", "n", "DataTypeC", "unsigned int", nullptr},
    {"int &r = x;", Lang::Cpp, "VariableInitializerC", "r", "DataTypeC", "int&", "x"},
    {"const char *s;", Lang::C, "VariableStatementC", "s", "TypePointer", "char*", nullptr},
    {"int **q;", Lang::C, "VariableStatementC", "q", "DataTypeC", "int**", nullptr},
    {"char buf[];", Lang::C, "VariableStatementC", "buf", "TypeArray", nullptr, nullptr},
    {"String[] a;", Lang::Java, "VariableStatementC", "a", "TypeArray", nullptr, nullptr},
    {"static final int MAX = 10;", Lang::Java, "VariableInitializerC", "MAX", "TypeBase", "int", "10"},
    {"unsigned flags : 3;", Lang::C, "VariableBitfieldC", "flags", "TypeBinary", "unsigned", "3"},
    {"int A::count = 0;", Lang::Cpp, "VariableInitializerC", "count", "TypeBase", "int", "0"},
    {"int m[2][3];", Lang::C, "VariableStatementC", "m", "DataTypeC", "int[2][3]", nullptr},
    {"Point p(1, 2);", Lang::Cpp, "VariableConstructorC", "p", "TypeBinary", "Point", "1"},
    {"struct X *p;", Lang::C, "VariableStatementC", "p", "DataTypeC", "struct X*", nullptr},
    {"int x = a + b * c;", Lang::C, "VariableInitializerC", "x", "TypeBase", "int", "(a + (b * c))"},
    {"int v[3] = {1, 2, 3};", Lang::C, "VariableInitializerC", "v", "TypeArray", nullptr, "{1, 2, 3}"},
    {"List<String> names;", Lang::Java, "VariableStatementC", "names", "DataTypeC", nullptr, nullptr},
    {"java.util.List names;", Lang::Java, "VariableStatementC", "names", "TypeObject", nullptr, nullptr},
    {"public int x;", Lang::CSharp, "VariableStatementC", "x", "TypeBase", "int", nullptr},
    {"transient static long t;", Lang::Java, "VariableStatementC", "t", "TypeBase", "long", nullptr},
};

class DeclarationCases : public TypesAndVariables, public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(DeclarationCases, GiveTheirVariable)
{
    const DeclarationCase& c = GetParam();
    const Ref<TokenizeObject> doc = tokenize(c.source, c.lang);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    // The pool and exactly one statement: a declaration split in two or left partly unread would
    // change the count.
    ASSERT_EQ(file->getChildCount(), 2) << c.source;
    const auto* statement = asKindOf<VariableStatementC>(file->getChild(1));
    ASSERT_TRUE(statement) << c.source << " " << file->getChild(1)->getClass()->getClassName().str();
    // asKindOf above also accepts the initializer, bitfield and constructor statements, so the
    // exact class is pinned by its name.
    EXPECT_EQ(statement->getClass()->getClassName().str(), c.statementClass) << c.source;
    const VariableC* v = statement->getVariable();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->getName().str(), c.name);
    ASSERT_TRUE(v->getType()) << c.source;
    EXPECT_EQ(v->getType()->getClass()->getClassName().str(), c.typeClass) << c.source;
    if (c.typeText) {
        EXPECT_EQ(v->getType()->toString().str(), c.typeText) << c.source;
    }
    // Stays empty for a plain variable statement, which is what a row with a null value expects.
    std::string value;
    if (const auto* init = asKindOf<VariableInitializerC>(statement))
        value = tree(init->getExpression());
    else if (const auto* bits = asKindOf<VariableBitfieldC>(statement))
        value = tree(bits->getWidth());
    else if (const auto* made = asKindOf<VariableConstructorC>(statement))
        value = std::to_string(made->getParamCount());
    // A constructor row is checked by its number of arguments, as in "Point p(1, 2)", which gives
    // 2. The expected count is fixed here, so a further constructor row would need two arguments
    // as well.
    if (c.value && asKindOf<VariableConstructorC>(statement)) {
        EXPECT_EQ(value, "2");
    } else {
        EXPECT_EQ(value, c.value ? c.value : "") << c.source;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeclarationCases, ::testing::ValuesIn(kDeclarations));

// Words such as static, final and const end up as flags on the variable, whichever type stands
// beside them, so the type object itself can be shared.
TEST_F(TypesAndVariables, ModifiersGoToTheVariable)
{
    const Ref<TokenizeObject> java = tokenize("static final int MAX = 10;", Lang::Java);
    const Ref<ObjectFileBlock> constants = parseFile(java.get());
    ASSERT_EQ(constants->getChildCount(), 2);
    const VariableC* max = asKindOf<VariableStatementC>(constants->getChild(1))->getVariable();
    EXPECT_TRUE(max->hasStaticFlag());
    EXPECT_TRUE(max->isFinal());
    const Ref<TokenizeObject> doc = tokenize("static int n; const char *s; int A::count;", Lang::Cpp);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_EQ(file->getChildCount(), 4);
    EXPECT_TRUE(asKindOf<VariableStatementC>(file->getChild(1))->getVariable()->hasStaticFlag());
    const VariableC* s = asKindOf<VariableStatementC>(file->getChild(2))->getVariable();
    EXPECT_TRUE(s->isConst());
    const auto* pointer = asKindOf<TypePointer>(s->getType());
    ASSERT_TRUE(pointer);
    // The const went to the variable, so the pointer leads to the plain char type, the same object
    // that getBasicType returns.
    EXPECT_EQ(pointer->getType(), TypeBase::getBasicType("char").get());
    const VariableC* count = asKindOf<VariableStatementC>(file->getChild(3))->getVariable();
    // The qualifier before "::" is split from the name and kept as the variable's namespace.
    ASSERT_TRUE(count->getNamespace());
    EXPECT_EQ(doc->getDictionary()->toString(count->getNamespace()->getNameToken()).str(), "A");
}

// Each declarator becomes a statement of its own with the full type, and the form after its name
// picks the class: "=" an initializer, parentheses a constructor, nothing a plain statement. The
// second prefix must replace the first, so c is int and e is long.
TEST_F(TypesAndVariables, OnePrefixServesEveryDeclarator)
{
    const Ref<TokenizeObject> doc = tokenize("int a = 1, b = 2, c; long d(4), e;", Lang::Cpp);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    std::vector<std::string> seen;
    // Starts at 1 to pass over the pool.
    for (int i = 1; i < file->getChildCount(); ++i) {
        const auto* statement = asKindOf<VariableStatementC>(file->getChild(i));
        ASSERT_TRUE(statement) << i;
        seen.push_back(statement->getClass()->getClassName().str() + " " +
                       statement->getVariable()->getTypeString().str() + " " +
                       statement->getVariable()->getName().str());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"VariableInitializerC int a", "VariableInitializerC int b",
                                              "VariableStatementC int c", "VariableConstructorC long d",
                                              "VariableStatementC long e"}));
}

TEST_F(TypesAndVariables, JavaArraysAndStringsUseTheRuntimesTypes)
{
    const Ref<TokenizeObject> doc = tokenize("String[] a; String s; int[] n; Date d;", Lang::Java);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_EQ(file->getChildCount(), 5);
    // Dereferences without a check, so it is only for indexes that hold a variable declaration;
    // the count asserted above covers 1 to 4.
    const auto typeOf = [&](int i) {
        return asKindOf<VariableStatementC>(file->getChild(i))->getVariable()->getType();
    };
    const auto* strings = asKindOf<TypeArray>(typeOf(1));
    ASSERT_TRUE(strings);
    // Basic types are shared objects, so equal addresses mean the same type. In Java, String and
    // Date are found among them just like int.
    EXPECT_EQ(strings->getElementType(), TypeBase::getBasicType("String").get());
    EXPECT_EQ(typeOf(2), TypeBase::getBasicType("String").get());
    const auto* ints = asKindOf<TypeArray>(typeOf(3));
    ASSERT_TRUE(ints);
    EXPECT_EQ(ints->getElementType(), TypeBase::getBasicType("int").get());
    EXPECT_EQ(typeOf(4), TypeBase::getBasicType("Date").get());
}

// A type read from tokens: the record's parts, the descriptor, the written form, the pool.
TEST_F(TypesAndVariables, TypeRecordsGiveDescriptorsOrWrittenTypes)
{
    struct Case {
        const char* source;
        Lang lang;
        const char* typeClass;
        const char* text;
    } const cases[] = {
        {"int", Lang::C, "TypeBase", "int"},
        {"char", Lang::C, "TypeBase", "AsciiChar"},
        {"char", Lang::Java, "TypeBase", "char"},
        {"boolean", Lang::Java, "TypeBase", "boolean"},
        {"Foo", Lang::Cpp, "TypeBinary", "Foo"},
        {"Foo", Lang::Java, "TypeObject", nullptr},
        {"java.util.List", Lang::Java, "TypeObject", nullptr},
        {"int*", Lang::C, "TypePointer", "int*"},
        {"Foo*", Lang::Cpp, "DataTypeC", "Foo*"},
        {"unsigned long", Lang::C, "DataTypeC", "unsigned long"},
        {"const int", Lang::C, "TypeBase", "int"},
        {"int[4]", Lang::C, "TypeArray", nullptr},
        {"int[2][3]", Lang::C, "DataTypeC", "int[2][3]"},
        {"std::string&", Lang::Cpp, "DataTypeC", "std::string&"},
    };
    // Each type is read alone, without a variable. "const int" comes out as plain int because the
    // const is kept in the record, as the check after the loop shows.
    for (const Case& c : cases) {
        ExpressionReader reader(c.source, c.lang);
        ParserDataTypeC type(reader.parser.get());
        ASSERT_TRUE(type.parseType(true)) << c.source;
        const Ref<TypeBase> object = type.getTypeObject();
        ASSERT_TRUE(object) << c.source;
        EXPECT_EQ(object->getClass()->getClassName().str(), c.typeClass) << c.source;
        if (c.text) {
            EXPECT_EQ(object->toString().str(), c.text) << c.source;
        }
        // The group of pooled types may be null, and then there is nothing to search. Otherwise
        // the type must be in the pool or be exactly a TypeBase, since the shared basic types live
        // outside it; a derived class such as TypePointer fails the typeid test and has to be
        // found by indexOf.
        const ObjectGroup* pooled = reader.file->getObjectPool()->getDataTypes();
        const TypeBase& made = *object;
        EXPECT_TRUE(!pooled || pooled->indexOf(object.get()) >= 0 || typeid(made) == typeid(TypeBase))
            << c.source;
    }
    ExpressionReader reader("const int", Lang::C);
    ParserDataTypeC type(reader.parser.get());
    ASSERT_TRUE(type.parseType(false));
    EXPECT_TRUE(type.isConst());
    // A written type copied into a record gives the same written type.
    ExpressionReader again("unsigned long**", Lang::C);
    ParserDataTypeC first(again.parser.get());
    ASSERT_TRUE(first.parseType(true));
    const Ref<DataTypeC> written = first.newDataType();
    ParserDataTypeC copy(again.parser.get());
    // The first record has already read the tokens, so what the copy knows can come only from the
    // written type: its words, and the two stars that give a pointer depth of 2.
    copy.copyTypeRecord(*written);
    EXPECT_EQ(copy.newDataType()->toString().str(), "unsigned long**");
    EXPECT_EQ(copy.getPointerDepth(), 2);
}

} // namespace
} // namespace olv::cparser
