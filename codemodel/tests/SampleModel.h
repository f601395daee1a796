// Files of every kind of object of the code model, built by hand: declarations, identifiers,
// constants, calls and variable statements (sampleFile); methods, enums, expressions, object
// creation, keyword statements, conditionals and loops (sampleCodeFile). The save tests, the
// fuzz target's seeds and the benchmark start from them. renderTree gives every object's text,
// one line each.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Identifiers.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/tests/CodeModelFixture.h"

#include "platform/runtime/Values.h"

#include <string>

namespace olv::codemodel::testing {

// The objects' texts in document order, blocks before their children, one line each: at most
// `limit` objects, since a damaged file may list one block under many others.
inline std::string renderTree(Object* object, std::size_t limit = 1'000'000)
{
    std::string out;
    // An explicit stack in place of recursion, so deeply nested blocks cannot exhaust the call
    // stack.
    std::vector<Object*> pending{object};
    for (std::size_t shown = 0; !pending.empty() && shown < limit; ++shown) {
        Object* next = pending.back();
        pending.pop_back();
        // A null entry prints nothing but still counts towards the limit, as the loop's increment
        // runs on continue.
        if (!next)
            continue;
        out += next->toString().str();
        out += '\n';
        if (auto* block = asKindOf<ObjectBlock>(next))
            for (int i = block->getChildCount() - 1; i >= 0; --i)
                pending.push_back(block->getChild(i));
    }
    return out;
}

// Adds one of each statement, identifier, constant and call to the block, with variables of
// the namespace `ns` declared in it.
inline void addSampleStatements(const ModelBuilder& m, ObjectBlock& block, NamespaceC& ns, int serial = 0)
{
    // Serial 0 adds nothing, so the names run count, count1, count2. Only this name and the
    // integer constant below vary with the serial; the other names repeat on every call.
    const String suffix = serial ? String::valueOf(serial) : String();
    auto count = m.variable("count" + std::string(suffix.view()), m.type(m.word("int")));
    count->setNamespace(&ns);
    count->setStatic(true);
    count->setFinal(true);
    ns.addChild(count.get());
    auto fp = m.variable("fp", m.type(m.word("void"), 1));
    ns.addChild(fp.get());

    auto field = m.made<FieldIdentifierC>();
    // Points at the variable object declared in the namespace above, not merely at its name, so
    // one object is reached from two places.
    field->setVariable(count.get());
    auto nsId = m.made<NamespaceIdentifierC>();
    nsId->setNamespace(&ns);
    auto array = m.identifier<ArrayIdentifierC>("m");
    array->addIndex(m.identifier("i").get());
    array->addIndex(m.identifier<GlobalIdentifierC>("j").get());
    auto integer = make<ConstantIntegerC>();
    // Negative for every serial from 0 up, which brings in the minus sign: serial 2 gives -7.
    integer->setValue(-5 - serial);
    auto real = make<ConstantDoubleC>();
    // Not exactly representable: 2e23 is 2^24 times 5^23, and 5^23 is odd and needs 54 bits where
    // a double has 53. Its text therefore depends on correct rounding.
    real->setValue(2e23);
    auto keyword = make<ConstantKeywordC>();
    keyword->setNameToken(Token(parsing::kKwTrue, Token::kKeyword));

    auto call = m.made<CallExpressionC>();
    call->setNameToken(m.word("f"));
    // The arguments are of different classes, so each is converted to Ref<ExpressionC> to give the
    // list one element type.
    for (Ref<ExpressionC> arg :
         {Ref<ExpressionC>(field), Ref<ExpressionC>(nsId), Ref<ExpressionC>(array), Ref<ExpressionC>(integer),
          Ref<ExpressionC>(real), Ref<ExpressionC>(keyword)})
        call->addParam(arg.get());
    auto nsCall = m.made<NamespaceCallC>();
    nsCall->setNameToken(m.word("g"));
    nsCall->setNamespaceToken(m.word("Util"));
    nsCall->addParam(m.identifier<ThisIdentifierC>("x").get());
    nsCall->addParam(m.identifier<SuperIdentifierC>("y").get());
    nsCall->addParam(m.identifier<PointerIdentifierC>("p").get());
    nsCall->addParam(m.identifier<ConstantIdentifierC>("\"s\"").get());
    auto indirect = m.made<IndirectCallC>();
    indirect->setVariable(fp.get());
    // The same constant object is already an argument of f, so it has two users in the model.
    indirect->addParam(integer.get());
    auto method = m.made<MethodC>();
    method->setName("run");
    ns.addChild(method.get());
    auto methodId = m.made<MethodIdentifierC>();
    // The identifier refers to the method object just declared in the namespace, as the field
    // identifier does to its variable.
    methodId->setMethod(method.get());

    auto typedefs = m.made<TypedefStatementC>();
    typedefs->setNameToken(m.word("DWORD"));
    typedefs->setDataType(m.type(m.group({"unsigned", "long"})).get());

    auto local = m.made<VariableStatementC>();
    auto chars = m.type(m.word("char"), 2, true);
    local->setVariable(m.variable("name", chars).get());
    auto init = m.made<VariableInitializerC>();
    auto table = m.type(m.word("int"));
    table->addArray(m.word("10"));
    table->addArrayDimensions(1);
    init->setVariable(m.variable("table", table).get());
    // The call to f with all its arguments enters the block only through this initializer; it is
    // not added as a statement of its own.
    init->setExpression(call.get());
    auto ctor = m.made<VariableConstructorC>();
    ctor->setVariable(m.variable("point", m.type(m.word("Point"))).get());
    ctor->addParam(m.identifier("a").get());
    ctor->addParam(indirect.get());
    auto bits = m.made<VariableBitfieldC>();
    bits->setVariable(m.variable("flags", m.type(m.word("unsigned"))).get());
    auto three = make<ConstantIntegerC>();
    three->setValue(3);
    bits->setWidth(three.get());

    auto base = m.made<ClassInterfaceC>();
    base->setName("Base");
    base->setScopeFlags(m.word("protected"), true);
    ns.addChild(base.get());
    // Pairs the call to g with the block it stands in. When block and ns are the same object, as
    // in sampleFile, the note refers back to its own parent, so code that follows references must
    // cope with a cycle.
    auto note = make<UnresolvedObjectC>();
    note->setExpression(nsCall.get());
    note->setBlock(&block);
    ns.addChild(note.get());

    // The declarations went into ns earlier, so with one object for both they come before these
    // statements. The last five are made with nothing set on them, which covers objects without a
    // name or arguments.
    for (Ref<StatementC> s : {Ref<StatementC>(typedefs), Ref<StatementC>(local), Ref<StatementC>(init),
                              Ref<StatementC>(ctor), Ref<StatementC>(bits), Ref<StatementC>(nsCall),
                              Ref<StatementC>(methodId), Ref<StatementC>(m.made<ThisCallC>()),
                              Ref<StatementC>(m.made<SuperCallC>()), Ref<StatementC>(m.made<GlobalCallC>()),
                              Ref<StatementC>(m.made<MacroC>()), Ref<StatementC>(m.made<InitStructC>())})
        block.addChild(s.get());
}

// A file: a namespace holding its variables and one of each statement.
inline Ref<ObjectFileBlock> sampleFile(const ModelBuilder& m, int statements = 1)
{
    auto file = make<ObjectFileBlock>();
    auto ns = m.made<NamespaceC>();
    ns->setName("Util");
    file->addChild(ns.get());
    // The namespace serves as both block and declaring scope. A count of 0 leaves it empty.
    for (int i = 0; i < statements; ++i)
        addSampleStatements(m, *ns, *ns, i);
    // The file is the root, so its parent is null and only the builder's dictionary is passed,
    // once the whole tree is in place.
    file->setParent(nullptr, m.d.get());
    return file;
}

// T needs a setExpression and must be one the builder can make. T is named by the caller, so a Ref
// to a derived expression converts to the parameter type.
template <class T>
Ref<T> keywordStatement(const ModelBuilder& m, const Ref<ExpressionC>& e)
{
    auto s = m.made<T>();
    s->setExpression(e.get());
    return s;
}

// A method body with one of each expression, keyword statement, creation, conditional and loop.
inline void addSampleBody(const ModelBuilder& m, MethodC& method)
{
    using namespace parsing;
    // Also used for digits such as "0" and "10", which makes them name expressions; the loop's
    // start value below is a real constant object instead.
    const auto n = [&](const char* text) {
        return m.name(text);
    };
    const auto add = [&](ObjectBlock& block, const Ref<Object>& o) {
        block.addChild(o.get());
    };

    auto x = m.made<VariableInitializerC>();
    x->setVariable(m.variable("x", m.type("long")).get());
    // The product is the right operand of the sum, so a + b * c keeps its meaning without
    // parentheses.
    x->setExpression(m.binary(n("a"), kOpPlus, m.binary(n("b"), kOpMultiply, n("c"))).get());
    add(method, x);

    auto test = m.made<IfConditionalC>();
    test->setCondition(m.binary<LogicalExpressionC>(n("a"), kOpEqual, n("b")).get());
    // Two nested minus signs: written with nothing between them they would read as the decrement
    // operator.
    add(*test, keywordStatement<ReturnStatementC>(m, m.unary(kOpMinus, m.unary(kOpMinus, n("x")))));
    add(method, test);
    auto elseIf = m.made<ElseIfConditionalC>();
    auto question = m.made<QuestionExpressionC>();
    question->setCondition(n("a").get());
    question->setValueTrue(n("b").get());
    question->setValueFalse(n("c").get());
    // The conditional is the left operand of a comparison that binds tighter. Without parentheses,
    // a ? b : c > 0 would compare only c with 0.
    elseIf->setCondition(m.binary<LogicalExpressionC>(question, kOpGreater, n("0")).get());
    // The else-if and else blocks are siblings of the if, not children, so only their order in the
    // method joins them into one chain.
    add(method, elseIf);
    auto otherwise = m.made<ElseConditionalC>();
    auto point = m.made<NewObjectExpressionC>();
    point->setDataType(m.type("Point").get());
    point->addParam(n("a").get());
    add(*otherwise, keywordStatement<ThrowStatementC>(m, point));
    add(method, otherwise);

    auto loop = m.made<ForLoopC>();
    auto i = m.made<VariableInitializerC>();
    i->setVariable(m.variable("i", m.type("int")).get());
    auto zero = m.made<ConstantExpressionC>();
    // A constant wrapping a runtime Integer, unlike the ConstantIntegerC of sampleFile, which
    // holds its value directly.
    zero->setConstant(make<Integer>(0));
    i->setExpression(zero.get());
    loop->setInitStatement(i.get());
    loop->setCondition(m.binary<LogicalExpressionC>(n("i"), kOpLess, n("n")).get());
    loop->setEndExpression(m.unary<PostUnaryExpressionC>(kOpIncrement, n("i")).get());
    // One element node takes both indexes, giving m[i][j] as the target of the compound
    // assignment.
    auto element = m.made<ArrayElementC>();
    element->setObject(n("m").get());
    element->addIndex(n("i").get());
    element->addIndex(n("j").get());
    auto member = m.identifier<ObjectIdentifierC>("x");
    // The setter for a namespace here takes the object expression p, and the operator token goes
    // in separately, for p->x.
    member->setNamespace(n("p").get());
    member->setOperator(m.word("->"));
    add(*loop, m.binary<AssignmentExpressionC>(element, kOpPlusAssign, member));
    add(method, loop);
    // Added after the loop has joined the method; what matters is that it follows the assignment
    // among the loop's own children.
    add(*loop, m.made<BreakStatementC>());

    auto whileLoop = m.made<WhileLoopC>();
    whileLoop->setCondition(m.typed<InstanceofC>(m.type("Shape"), n("s")).get());
    auto call = m.made<ObjectCallC>();
    call->setObject(n("obj").get());
    call->setOperator(m.word("."));
    call->setNameToken(m.word("run"));
    call->addParam(m.typed(m.type("int"), n("f")).get());
    // With a null type the operand is the expression x, so this is sizeof of a value, not of a
    // type.
    call->addParam(m.typed<SizeofExpressionC>(nullptr, n("x")).get());
    add(*whileLoop, call);
    add(method, whileLoop);
    auto doLoop = m.made<DoLoopC>();
    doLoop->setCondition(m.binary<ReferenceExpressionC>(n("a"), kOpDot, n("b")).get());
    // The body is set as a separate block, whereas the for and while loops above take their
    // statements as children.
    doLoop->setCode(m.made<StatementsBlockC>().get());
    add(method, doLoop);

    auto choice = m.made<SwitchC>();
    choice->setCondition(n("c").get());
    auto one = m.made<SwitchCaseC>();
    // The cases are children of the switch and carry their label as a condition; the default case
    // below has none.
    one->setCondition(n("1").get());
    auto words = m.made<UnknownKeywordExpressionC>();
    words->setKeyword(m.word("MACRO"));
    words->setExpression(n("y").get());
    add(*one, words);
    add(*choice, one);
    add(*choice, m.made<DefaultCaseC>());
    add(method, choice);

    auto attempt = m.made<TryC>();
    auto array = m.made<NewArrayExpressionC>();
    array->setDataType(m.type("int").get());
    // Array creation comes in two forms: this one is sized by two dimensions, 10 and n, while the
    // next has no sizes and takes an initializer instead.
    array->addArray(n("10").get());
    array->addArray(n("n").get());
    add(*attempt, keywordStatement<DeleteArrayStatementC>(m, array));
    auto filled = m.made<NewArrayExpressionC>();
    filled->setDataType(m.type("int").get());
    filled->setInitStruct(m.made<InitStructC>().get());
    add(*attempt, keywordStatement<DeleteStatementC>(m, filled));
    // Try, catch and finally are siblings like the if chain above, so they must be added in this
    // order.
    add(method, attempt);
    auto caught = m.made<CatchC>();
    caught->setVariable(m.variable("e", m.type("Exception")).get());
    auto anonymous = m.made<NewClassExpressionC>();
    auto ctor = m.made<CallExpressionC>();
    ctor->setNameToken(m.word("Runnable"));
    // An anonymous class is made of two parts, the constructor call that names the type and a
    // block that holds the body.
    anonymous->setConstructor(ctor.get());
    auto body = m.made<BlockC>();
    body->setName("Runnable_Impl");
    anonymous->setBody(body.get());
    add(*caught, anonymous);
    add(method, caught);
    add(method, m.made<FinallyC>());
    // The general conditional class itself, not one of its specific forms.
    auto unknown = m.made<ConditionalC>();
    unknown->setCondition(m.made<ClassExpressionC>().get());
    add(method, unknown);
    add(method, keywordStatement<FriendStatementC>(m, n("Other")));
    // The operator code is 0 instead of a named kOp constant, so rendering has to cope with it.
    add(method, keywordStatement<ReturnStatementC>(m, m.binary(n("x"), 0, n("y"))));
}

// Methods of every kind, an enum and a body with every statement, in a namespace of a file.
inline Ref<ObjectFileBlock> sampleCodeFile(const ModelBuilder& m)
{
    auto file = make<ObjectFileBlock>();
    auto ns = m.made<NamespaceC>();
    ns->setName("Shapes");
    ns->setDeclarationOnly(false);
    file->addChild(ns.get());

    auto compute = m.made<MethodC>();
    compute->setName("compute");
    compute->addParam(m.variable("a", m.type("int")).get());
    compute->addParam(m.variable("b", m.type(m.word("char"), 1)).get());
    compute->setReturnType(m.type("long").get());
    // One word carries several fields: single flags, the scope, and the calling convention shifted
    // up by 16 bits. The kCallOther convention goes with the word given to setOther just below.
    compute->setFlags(MethodC::kStatic | MethodC::kInline | MethodC::kConst | (MethodC::kCallOther << 16) |
                      kScopePublic);
    compute->setOther(m.word("Q"));
    compute->setNamespace(ns.get());
    compute->addException(m.word("Error"));
    compute->addInitializer(m.word("base"));
    // This method has a body, so it is marked as more than a declaration; the other methods here
    // stay without one.
    compute->setDeclarationOnly(false);
    addSampleBody(m, *compute);
    ns->addChild(compute.get());

    auto destructor = m.made<MethodC>();
    // The name has no tilde; the destructor flag alone tells it from a constructor.
    destructor->setName("Shape");
    destructor->setDestructor(true);
    destructor->setVirtual(true);
    ns->addChild(destructor.get());
    auto conversion = m.made<OperatorMethodC>();
    // The name is an operator token, not a word as for the other methods.
    conversion->setNameToken(m.op(parsing::kOpCall));
    conversion->setOperator(true);
    conversion->setReturnType(m.type("int").get());
    ns->addChild(conversion.get());
    auto max = m.made<TemplateMethodC>();
    max->setName("max");
    TokenArray t;
    // Each template argument is a token array of its own. The parameters below refer to T by its
    // text only.
    t.add(m.word("T"));
    max->getTemplateArguments()->add(t);
    max->addParam(m.variable("a", m.type("T")).get());
    max->addParam(m.variable("b", m.type("T")).get());
    ns->addChild(max.get());
    auto color = m.made<EnumC>();
    color->setTag(m.word("tagColor"));
    // Null stands for an enumerator without an explicit value; green gets 5, so both forms occur.
    color->addValue(m.word("red"), nullptr);
    color->addValue(m.word("green"), make<Integer>(5).get());
    ns->addChild(color.get());
    file->setParent(nullptr, m.d.get());
    return file;
}

} // namespace olv::codemodel::testing
