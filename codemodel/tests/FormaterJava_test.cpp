// The Java printer on hand-built models: the worked example byte for byte, each printer rule
// with the default options, and the places where the printed Java keeps the model's meaning
// (modifiers, throws lists, call objects, creation arguments, field values, static blocks).
#include "codemodel/Classes.h"
#include "codemodel/FormaterJava.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/SourceTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::formatertests {
namespace {

using namespace codemodel;
using namespace parsing;
using Java = codemodel::FormaterJava;

// Fixture that builds models node by node, with no parser involved, and compares their print with
// literal text. It has the same name as the printer it tests, so inside this namespace the plain
// name means the fixture and the alias Java means the printer.
class FormaterJava : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // Gives the raw output, with CR LF and TAB as written. Each call makes its own printer, so
    // every expectation that goes through it describes the default options.
    static std::string print(Object* object)
    {
        const auto out = newByteArrayStream();
        const auto formatter = make<Java>();
        EXPECT_TRUE(formatter->format(object, out.get()));
        // The begin and end iterators come from two separate calls, so this depends on bytes()
        // giving access to the same buffer both times.
        return std::string(out->bytes().begin(), out->bytes().end());
    }
    // The text with CR LF written as "\n" and TABs as "→", for readable expectations.
    static std::string shown(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A CR is dropped only if an LF follows; a lone CR stays and makes the comparison
            // fail. The length test keeps the look-ahead inside the text. CR LF and a bare LF look
            // alike afterwards, so line ends are proved by WorkedExampleByteForByte and not by
            // tests that use this helper.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (text[i] == '\t')
                out += "→";
            else
                out += text[i];
        }
        return out;
    }
    // The statements printed in a block without braces of its own.
    std::string statements(std::initializer_list<Ref<Object>> objects) const
    {
        auto block = m.made<StatementsBlockC>();
        for (const Ref<Object>& o : objects)
            block->addChild(o.get());
        return shown(print(block.get()));
    }
    // Prints the expression as a statement and cuts off the end of the statement, so a test can
    // state the expression's text alone.
    std::string expression(const Ref<ExpressionC>& e) const
    {
        std::string text = statements({e});
        // Two characters are enough because shown() has already made CR LF one character. If the
        // print is empty, the unsigned subtraction wraps to a huge length and substr returns the
        // whole, empty text; no exception is thrown.
        return text.substr(0, text.size() - 2); // without ";\n"
    }

    Ref<ExpressionC> n(std::string_view name) const { return m.name(name); }
    // The constant is given an int and no spelling, and the tests expect plain decimal digits, as
    // in "LIMIT = 10".
    Ref<ConstantIntegerC> number(int value) const
    {
        auto c = make<ConstantIntegerC>();
        c->setValue(value);
        return c;
    }
    Ref<StatementC> ret(const Ref<ExpressionC>& e) const
    {
        return testing::keywordStatement<ReturnStatementC>(m, e);
    }
    // Makes a statement of type T with a body, whose children print in the order given. A null
    // condition is not set at all, which suits else, try, finally and default; a catch gets its
    // variable afterwards from the caller.
    template <class T>
    Ref<T> conditional(Ref<ExpressionC> condition, std::initializer_list<Ref<Object>> body) const
    {
        auto c = m.made<T>();
        if (condition)
            c->setCondition(condition.get());
        for (const Ref<Object>& o : body)
            c->addChild(o.get());
        return c;
    }
    // A null type prints as void. With body false the method is a mere declaration and ends in a
    // semicolon; with body true and no children added it prints an empty pair of braces.
    Ref<MethodC> method(std::string_view name, int scope, Ref<TypeBase> type, bool body = true) const
    {
        auto method = m.made<MethodC>();
        method->setName(name);
        method->setScope(scope);
        method->setReturnType(type.get());
        method->setDeclarationOnly(!body);
        return method;
    }
    Ref<ClassC> javaClass(std::string_view name) const
    {
        auto c = m.made<ClassC>();
        // Without the false below, a new ClassC prints as a declaration such as "class Later;", as
        // InterfacesEnumsAndDeclarations shows, and its members would not appear.
        c->setName(name);
        c->setDeclarationOnly(false);
        return c;
    }
    // Builds object.name(args). The object may itself be a call, so nesting gives a chain:
    // callOn(callOn(a, "b", {}), "c", {x, y}) prints as a.b().c(x, y).
    Ref<ObjectCallC> callOn(const Ref<ExpressionC>& object, std::string_view name,
                            std::initializer_list<Ref<ExpressionC>> args) const
    {
        auto call = m.made<ObjectCallC>();
        call->setObject(object.get());
        call->setOperator(m.word("."));
        call->setNameToken(m.word(name));
        for (const Ref<ExpressionC>& a : args)
            call->addParam(a.get());
        return call;
    }

    // Set up while gtest constructs the fixture, hence before SetUp() registers the classes;
    // javaModel() cannot count on that registration. gtest constructs a fixture for each test, so
    // this runs anew each time.
    testing::ModelBuilder m = testing::javaModel();
};

// Compares print() directly, without shown(), so CR LF, TAB and trailing blanks are all part of
// the expectation.
TEST_F(FormaterJava, WorkedExampleByteForByte)
{
    auto file = make<ObjectFileC>();
    // The file is not made through the builder, so it is given the dictionary here, the same one
    // that supplies the import's name token.
    file->setDictionary(m.d.get());
    auto import = m.made<ImportStatementC>();
    import->setNameToken(m.d->getToken("java.util.Vector"));
    file->addChild(import.get());
    auto foo = javaClass("Foo");
    foo->setBaseClass(m.word("Bar"));
    auto count = m.variable("count", m.type("int"));
    count->setScope(kScopePrivate);
    foo->addChild(count.get());
    auto name = m.variable("name", m.type("String"));
    name->setScope(kScopePublic);
    name->setStatic(true);
    foo->addChild(name.get());
    auto getCount = method("getCount", kScopePublic, m.type("int"));
    getCount->addChild(ret(n("count")).get());
    foo->addChild(getCount.get());
    file->addChild(foo.get());

    // The line with a single TAB after the class header stands where the implements list goes when
    // there is one, as in the Shape class further down. The blank line before getCount carries the
    // indentation of its level as well, and the file ends with an empty line after the class.
    EXPECT_EQ(print(file.get()), "import java.util.Vector;\r\n"
                                 "\r\n"
                                 "class Foo extends Bar\r\n"
                                 "\t\r\n"
                                 "{\r\n"
                                 "\tprivate int count;\r\n"
                                 "\tpublic static String name;\r\n"
                                 "\t\r\n"
                                 "\tpublic int getCount()\r\n"
                                 "\t{\r\n"
                                 "\t\treturn count;\r\n"
                                 "\t}\r\n"
                                 "}\r\n"
                                 "\r\n");
}

TEST_F(FormaterJava, ExpressionsKeepTheirMeaning)
{
    auto newPoint = m.made<NewObjectExpressionC>();
    newPoint->setDataType(m.type("Point").get());
    newPoint->addParam(number(1).get());
    newPoint->addParam(n("y").get());
    auto newInts = m.made<NewArrayExpressionC>();
    newInts->setDataType(m.type("int").get());
    auto values = m.made<InitStructC>();
    values->addValue(number(1).get());
    values->addValue(number(2).get());
    // No dimension is added to this creation: the empty brackets in "new int[] {1, 2}" are
    // expected from the initializer being present.
    newInts->setInitStruct(values.get());
    auto newGrid = m.made<NewArrayExpressionC>();
    auto row = m.type("int");
    // The open brackets belong to the element type, while the size 3 belongs to the creation. The
    // sized dimension has to print first, giving "new int[3][]"; Java does not accept an open
    // dimension before a sized one.
    row->addArray(testing::ModelBuilder::op(kOpBrackets));
    newGrid->setDataType(row.get());
    newGrid->addArray(number(3).get());
    // Neither this call nor the super call below is given an object; the prefix "this." or
    // "super." has to come from the kind of node.
    auto thisCall = m.made<ThisCallC>();
    thisCall->setNameToken(m.word("run"));
    auto superCall = m.made<SuperCallC>();
    superCall->setNameToken(m.word("close"));
    auto typeCall = m.made<NamespaceCallC>();
    typeCall->setNamespaceToken(m.word("Math"));
    typeCall->setNameToken(m.word("max"));
    typeCall->addParam(n("a").get());
    typeCall->addParam(n("b").get());
    auto element = m.made<ArrayElementC>();
    element->setObject(n("v").get());
    element->addIndex(m.binary(n("i"), kOpPlus, number(1)).get());
    auto instance = m.made<InstanceofC>();
    instance->setExpression(n("o").get());
    instance->setDataType(m.type("String").get());
    auto question = m.made<QuestionExpressionC>();
    question->setCondition(m.binary<LogicalExpressionC>(n("a"), kOpLess, n("b")).get());
    question->setValueTrue(n("a").get());
    question->setValueFalse(n("b").get());

    // Nested binary operands keep parentheses even where precedence would not need them, as in "(a
    // + b) + c", while the right side of an assignment goes bare. The parentheses in "-(-x)" are
    // required: without them the two signs would read as a decrement. The blanks in "( int)x" and
    // "i ++" are part of the printer's layout, so they are matched exactly.
    const std::vector<std::pair<Ref<ExpressionC>, std::string>> cases = {
        {m.binary(m.binary(n("a"), kOpPlus, n("b")), kOpPlus, n("c")), "(a + b) + c"},
        {m.binary<AssignmentExpressionC>(n("x"), kOpAssign, m.binary(n("a"), kOpPlus, n("b"))), "x = a + b"},
        {m.typed(m.type("int"), n("x")), "( int)x"},
        {m.unary(kOpMinus, m.unary(kOpMinus, n("x"))), "-(-x)"},
        {m.unary<PostUnaryExpressionC>(kOpIncrement, n("i")), "i ++"},
        {m.binary<ReferenceExpressionC>(n("s"), kOpDot, n("x")), "s.x"},
        {question, "(a < b) ? a : b"},
        {callOn(n("list"), "add", {n("x")}), "list.add(x)"},
        {callOn(callOn(n("a"), "b", {}), "c", {n("x"), n("y")}), "a.b().c(x, y)"},
        {thisCall, "this.run()"},
        {superCall, "super.close()"},
        {typeCall, "Math.max(a, b)"},
        {newPoint, "new Point(1, y)"},
        {newInts, "new int[] {1, 2}"},
        {newGrid, "new int[3][]"},
        {element, "v[i + 1]"},
        {instance, "o instanceof String"},
    };
    for (const auto& [e, text] : cases)
        EXPECT_EQ(expression(e), text);
}

TEST_F(FormaterJava, AnonymousClassKeepsItsBody)
{
    // The class body hangs on the creation expression, which in turn is the initializer of a
    // variable, so the whole body prints in the middle of one statement. The type name after new
    // comes from the constructor call's name token.
    auto body = m.made<BlockC>();
    auto run = method("run", kScopePublic, nullptr);
    run->addChild(callOn(n("out"), "go", {}).get());
    body->addChild(run.get());
    auto constructor = m.made<CallExpressionC>();
    constructor->setNameToken(m.word("Runnable"));
    auto anonymous = m.made<NewClassExpressionC>();
    anonymous->setConstructor(constructor.get());
    anonymous->setBody(body.get());
    auto declared = m.made<VariableInitializerC>();
    declared->setVariable(m.variable("r", m.type("Runnable")).get());
    declared->setExpression(anonymous.get());
    // The opening brace stays on the line of the creation, unlike that of a named class. The final
    // semicolon ends the declaration of r, not the class.
    EXPECT_EQ(statements({declared}), "Runnable r = new Runnable() {\n"
                                      "→\n"
                                      "→public void run()\n"
                                      "→{\n"
                                      "→→out.go();\n"
                                      "→}\n"
                                      "};\n");
}

TEST_F(FormaterJava, ConditionalsAndLoops)
{
    auto x = [this] {
        return n("x");
    };
    // Makes a new call node for each use, so no body shares its statement with another. The
    // conversion to Ref<Object> lets the result stand in the body lists that conditional() takes.
    auto s = [this](std::string_view f) {
        return Ref<Object>(callOn(n("o"), f, {}));
    };
    auto forLoop = m.made<ForLoopC>();
    // This declaration is used twice: as the loop's first part, and alone as the body of an if in
    // the last case. Changing it changes both expected texts.
    auto init = m.made<VariableInitializerC>();
    init->setVariable(m.variable("i", m.type("int")).get());
    init->setExpression(number(0).get());
    forLoop->setInitStatement(init.get());
    forLoop->setCondition(m.binary<LogicalExpressionC>(n("i"), kOpLess, n("n")).get());
    forLoop->setEndExpression(m.unary<PostUnaryExpressionC>(kOpIncrement, n("i")).get());
    forLoop->addChild(s("f").get());
    auto catcher = conditional<CatchC>(nullptr, {s("g")});
    auto caught = m.variable("e", m.type("Exception"));
    // A local scope prints no keyword, which leaves "catch (Exception e)".
    caught->setScope(kScopeLocal);
    catcher->setVariable(caught.get());
    auto label = m.made<LabelStatementC>();
    label->setLabel(m.word("outer"));
    // The break and the label are tied by the name alone; neither node refers to the other. The
    // same break node serves in the switch and in the labelled loop.
    auto breakOuter = m.made<BreakLabelStatementC>();
    breakOuter->setLabel(m.word("outer"));
    auto one = m.made<SwitchCaseC>();
    one->setCondition(number(1).get());
    one->addChild(s("a").get());
    one->addChild(m.made<BreakStatementC>().get());

    // An empty if prints "{}" on its own line, one plain statement goes indented without braces,
    // and two or more get braces. Case bodies follow the same count: case 1 with two statements is
    // braced, default with one is not. Try, catch and finally are braced even around one
    // statement, because Java demands it. An else, catch or finally is a sibling that follows its
    // if or try in the block, not a child of it, so the order of the list matters.
    const std::vector<std::pair<std::vector<Ref<Object>>, std::string>> cases = {
        {{conditional<IfConditionalC>(x(), {s("f")})}, "if (x)\n→o.f();\n"},
        {{conditional<IfConditionalC>(x(), {s("f"), s("g")})}, "if (x)\n{\n→o.f();\n→o.g();\n}\n"},
        {{conditional<IfConditionalC>(x(), {})}, "if (x){}\n"},
        {{conditional<IfConditionalC>(x(), {s("f")}), conditional<ElseConditionalC>(nullptr, {s("g")})},
         "if (x)\n→o.f();\nelse \n→o.g();\n"},
        {{conditional<WhileLoopC>(x(), {s("f")})}, "while (x)\n→o.f();\n"},
        {{conditional<DoLoopC>(x(), {s("f"), s("g")})}, "do \n{\n→o.f();\n→o.g();\n}\nwhile (x);\n"},
        {{forLoop}, "for (int i = 0;i < n;i ++)\n→o.f();\n"},
        {{conditional<TryC>(nullptr, {s("f")}), catcher, conditional<FinallyC>(nullptr, {s("h")})},
         "try \n{\n→o.f();\n}\ncatch (Exception e)\n{\n→o.g();\n}\nfinally \n{\n→o.h();\n}\n"},
        {{conditional<SwitchC>(x(), {one, conditional<DefaultCaseC>(nullptr, {breakOuter})})},
         "switch (x)\n{\n→case 1:\n→{\n→→o.a();\n→→break;\n→}\n→default :\n→→break outer;\n}\n"},
        {{label, conditional<WhileLoopC>(x(), {breakOuter})}, "outer :\nwhile (x)\n→break outer;\n"},
        // The inner if would take the else of the outer one without braces.
        {{conditional<IfConditionalC>(x(), {conditional<IfConditionalC>(n("y"), {s("f")})}),
          conditional<ElseConditionalC>(nullptr, {s("g")})},
         "if (x)\n{\n→if (y)\n→→o.f();\n}\nelse \n→o.g();\n"},
        // A declaration cannot be a body of its own.
        {{conditional<IfConditionalC>(x(), {init})}, "if (x)\n{\n→int i = 0;\n}\n"},
    };
    for (const auto& [objects, text] : cases) {
        // Built by hand here because statements() takes an initializer list, and the objects of a
        // case are held in a vector.
        auto block = m.made<StatementsBlockC>();
        for (const Ref<Object>& o : objects)
            block->addChild(o.get());
        EXPECT_EQ(shown(print(block.get())), text);
    }
}

TEST_F(FormaterJava, ClassesFieldsAndMethodsPrintJavaModifiers)
{
    // The flags below are set in an order that need not match the print: load gets native before
    // static, yet the expected text is "static native".
    auto c = javaClass("Shape");
    c->setScope(kScopePublic);
    c->setClassFlag(ClassC::kAbstract, true);
    auto entry = m.made<ClassInterfaceC>();
    entry->setName("Drawable");
    c->addInterface(entry.get());
    auto limit = m.variable("LIMIT", m.type("int"));
    limit->setScope(kScopePublic);
    limit->setStatic(true);
    limit->setFinal(true);
    // The initializer wraps the variable, and the modifiers set on the variable must still come
    // first: "public static final int LIMIT = 10;". It is the initializer that becomes the child
    // of the class.
    auto value = m.made<VariableInitializerC>();
    value->setVariable(limit.get());
    value->setExpression(number(10).get());
    c->addChild(value.get());
    auto cache = m.variable("cache", m.type("Object"));
    cache->setScope(kScopePrivate);
    cache->setTransient(true);
    cache->setVolatile(true);
    c->addChild(cache.get());
    auto init = m.made<StaticBlockC>();
    init->addChild(callOn(n("System"), "gc", {}).get());
    c->addChild(init.get());
    // Nothing marks this method as abstract. A method without a body in a class has to be abstract
    // in Java unless it is native, so the printer adds the word from the missing body.
    auto area = method("area", kScopePublic, m.type("double"), false);
    c->addChild(area.get());
    // No scope, no return type and no body: expected as "static native void load();", with no
    // access keyword, void for the null type, and no abstract because the method is native.
    auto load = method("load", kScopeNone, nullptr, false);
    load->setFlag(MethodC::kNative, true);
    load->setStatic(true);
    c->addChild(load.get());
    auto draw = method("d", kScopeProtected, nullptr);
    draw->setStatic(true);
    draw->setFlag(MethodC::kSynchronized, true);
    // Java has no const methods, so this flag must leave no trace in the expected header.
    draw->setConst(true);
    auto p = m.variable("g", m.type("G"));
    p->setFinal(true);
    draw->addParam(p.get());
    draw->addParam(m.variable("n", m.type("int")).get());
    draw->addException(m.word("IOException"));
    draw->addException(m.word("Error"));
    c->addChild(draw.get());

    // Members keep the order in which they were added. The blank line before a method appears just
    // for the one with a body: area and load follow the static block directly, while d has an
    // indented empty line before it.
    EXPECT_EQ(shown(print(c.get())),
              "\n"
              "public abstract class Shape\n"
              "→implements Drawable\n"
              "{\n"
              "→public static final int LIMIT = 10;\n"
              "→private transient volatile Object cache;\n"
              "→static\n"
              "→{\n"
              "→→System.gc();\n"
              "→}\n"
              "→public abstract double area();\n"
              "→static native void load();\n"
              "→\n"
              "→protected static synchronized void d( final G g, int n) throws IOException, Error\n"
              "→{\n"
              "→}\n"
              "}\n"
              "\n");
}

TEST_F(FormaterJava, InterfacesEnumsAndDeclarations)
{
    // The same interface entries that a class prints after implements, on a line of their own,
    // follow extends on the header line for an interface.
    auto shape = m.made<InterfaceC>();
    shape->setName("Shape");
    shape->setDeclarationOnly(false);
    shape->setScope(kScopePublic);
    for (const char* base : {"Drawable", "Comparable"}) {
        auto entry = m.made<ClassInterfaceC>();
        entry->setName(base);
        shape->addInterface(entry.get());
    }
    // Like area in the Shape class, this method has no body, but in an interface it must print
    // without abstract, since that is already implied there.
    shape->addChild(method("area", kScopeNone, m.type("double"), false).get());
    // A static method cannot be abstract in Java, so f is expected without the word though it has
    // no body. Its neighbour g, neither static nor native, does get it, along with its throws
    // list.
    auto f = method("f", kScopePublic, m.type("int"), false);
    f->setStatic(true);
    auto g = method("g", kScopeNone, nullptr, false);
    g->addException(m.word("IOException"));
    auto holder = javaClass("Holder");
    holder->addChild(f.get());
    holder->addChild(g.get());
    auto colors = m.made<EnumC>();
    colors->setNameToken(m.word("Color"));
    // The null second argument means the constant has no value, so the name prints alone. The last
    // constant is followed by a comma too, which Java permits.
    colors->addValue(m.word("RED"), nullptr);
    colors->addValue(m.word("GREEN"), nullptr);
    // Made directly and not through javaClass(), so it stays a declaration and prints without a
    // body.
    auto forward = m.made<ClassC>();
    forward->setName("Later");

    EXPECT_EQ(statements({shape}), "\npublic interface Shape extends Drawable, Comparable\n{\n"
                                   "→double area();\n}\n\n");
    EXPECT_EQ(statements({holder}), "\nclass Holder\n→\n{\n→public static int f();\n"
                                    "→abstract void g() throws IOException;\n}\n\n");
    EXPECT_EQ(statements({colors}), "enum Color\n{\n→RED,\n→GREEN,\n};\n");
    EXPECT_EQ(statements({forward}), "class Later;\n");
}

TEST_F(FormaterJava, DefinesCommentsAndOtherObjects)
{
    auto define = m.made<DefinePre>();
    define->setPreKeyword(m.word("#define"));
    define->setNameToken(m.word("SWAP"));
    // The number of children decides the layout: two statements go on lines of their own joined by
    // backslashes, while the single constant of ONE stays on the directive's line. The last line
    // of SWAP ends in a backslash as well, so the empty line after it is what ends the macro.
    auto body = m.made<DefineBlockPre>();
    body->addChild(m.binary<AssignmentExpressionC>(n("t"), kOpAssign, n("a")).get());
    body->addChild(m.binary<AssignmentExpressionC>(n("a"), kOpAssign, n("b")).get());
    define->setDefBlock(body.get());
    auto single = m.made<DefinePre>();
    single->setPreKeyword(m.word("#define"));
    single->setNameToken(m.word("ONE"));
    auto oneBody = m.made<DefineBlockPre>();
    oneBody->addChild(number(1).get());
    single->setDefBlock(oneBody.get());
    auto comment = m.made<ObjectComment>();
    comment->addComment(m.d->getCommentToken("// note"));
    // This token has no comment marker, so the printer has to put "//" in front; otherwise the
    // word would land in the output as code. The token before it already has its marker and prints
    // unchanged.
    comment->addComment(m.word("stray"));
    // The variable hides the helper of the same name from its own initializer, so the call has to
    // go through this.
    auto method = this->method("f", kScopePublic, nullptr);
    method->addChild(define.get());
    method->addChild(single.get());
    method->addChild(comment.get());
    // A string object and, below, an Integer are not statements. They must add nothing, and the
    // expected text goes straight from the comments to the closing brace.
    method->addChild(make<ObjectString>().get());
    method->addChild(make<Integer>(3).get());

    // The directives start at the left margin although they sit inside a method body, while the
    // comments take the body's indentation.
    EXPECT_EQ(shown(print(method.get())), "\npublic void f()\n{\n"
                                          "#define SWAP \\\n→t = a; \\\n→a = b; \\\n\n"
                                          "#define ONE 1\n"
                                          "→// note\n→//stray\n}\n");
}

TEST_F(FormaterJava, OptionsTypeNamesAndRegistration)
{
    const auto formatter = make<Java>();
    const std::vector<std::pair<const char*, bool>> defaults = {
        {"spaceAfterParamOpen", false},    {"spaceAfterParamComma", true},  {"classBraceOnNewLine", true},
        {"alwaysBraceConditional", false}, {"blankLineBeforeMethod", true}, {"spaceBeforeMethodBrace", false},
        {"indentDefineBody", true},        {"spareOption10", true},         {"spareOption21", false},
    };
    // Follows each name to its index and back, then reads the default from a printer whose options
    // nobody has changed. The ASSERT stops an unknown name, index -1, from being cast to an option
    // and used.
    for (const auto& [name, value] : defaults) {
        const int index = Java::findOption(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Java::getOptionName(index), name);
        EXPECT_EQ(formatter->getOption(static_cast<Java::Option>(index)), value) << name;
    }
    EXPECT_EQ(Java::findOption("noSuchOption"), -1);
    // The option count is one past the last valid index, so it must yield an empty name.
    EXPECT_EQ(Java::getOptionName(Java::kOptionCount), "");

    // Covers three cases: the suffix Ob is dropped, a name like jlong becomes the matching basic
    // type, and any other name such as Vector comes back unchanged. The expected basic names are
    // asked from TypeBase, so they follow its spelling.
    EXPECT_EQ(Java::mapTypeName("RectangleOb"), "Rectangle");
    EXPECT_EQ(Java::mapTypeName("jlong"), TypeBase::getBasicType("long")->getName());
    EXPECT_EQ(Java::mapTypeName("jchar"), TypeBase::getBasicType("char")->getName());
    EXPECT_EQ(Java::mapTypeName("Vector"), "Vector");
    // A pointer to a reference to a mapped name: Java has no pointer syntax, so the expected print
    // is just "Rectangle r;", with the name mapped on the way.
    auto field = m.variable("r", make<TypePointer>(make<TypeReference>("RectangleOb")));
    // A null child in the block must not break the print. What remains after expression() cuts the
    // statement end is empty.
    EXPECT_EQ(expression(Ref<ExpressionC>()), "");
    EXPECT_EQ(shown(print(field.get())), "Rectangle r;\n");

    // The same number means different things to the two functions: scopeKeyword(0) is "public",
    // but javaScope(0) is empty. A number without a keyword, here 5, gives an empty text and not
    // an error.
    EXPECT_EQ(FormaterCode::scopeKeyword(0), "public");
    EXPECT_EQ(FormaterCode::scopeKeyword(2), "protected");
    EXPECT_EQ(FormaterCode::scopeKeyword(5), "");
    EXPECT_EQ(Java::javaScope(0), "");

    // The three names can be created through the runtime only once this has run, so it must come
    // before the loop.
    registerFormaterClasses();
    for (const char* name : {"Formater", "FormaterCode", "FormaterJava"})
        EXPECT_NE(globalRuntime().createObject(name), nullptr) << name;
    // The base class has no printing of its own to offer and reports that by returning false, even
    // for a model that the Java printer handles.
    const auto base = make<Formater>();
    EXPECT_FALSE(base->format(field.get(), newByteArrayStream().get()));
}

} // namespace
} // namespace olv::formatertests
