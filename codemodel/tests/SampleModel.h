// A file of every kind of object of the code model's declarations, identifiers, constants,
// calls and variable statements, built by hand; the save tests, the fuzz target's seeds and
// the benchmark start from it. renderTree gives every object's text, one line each.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/Identifiers.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <string>

namespace olv::codemodel::testing {

// The objects' texts in document order, blocks before their children.
inline void renderTree(Object* object, std::string& out)
{
    if (!object)
        return;
    out += object->toString().str();
    out += '\n';
    if (auto* block = asKindOf<ObjectBlock>(object))
        for (int i = 0; i < block->getChildCount(); ++i)
            renderTree(block->getChild(i), out);
}

inline std::string renderTree(Object* object)
{
    std::string out;
    renderTree(object, out);
    return out;
}

// Adds one of each statement, identifier, constant and call to the block, with variables of
// the namespace `ns` declared in it.
inline void addSampleStatements(const ModelBuilder& m, ObjectBlock& block, NamespaceC& ns, int serial = 0)
{
    const String suffix = serial ? String::valueOf(serial) : String();
    auto count = m.variable("count" + std::string(suffix.view()), m.type(m.word("int")));
    count->setNamespace(&ns);
    count->setStatic(true);
    count->setFinal(true);
    ns.addChild(count.get());
    auto fp = m.variable("fp", m.type(m.word("void"), 1));
    ns.addChild(fp.get());

    auto field = m.made<FieldIdentifierC>();
    field->setVariable(count.get());
    auto nsId = m.made<NamespaceIdentifierC>();
    nsId->setNamespace(&ns);
    auto array = m.identifier<ArrayIdentifierC>("m");
    array->addIndex(m.identifier("i").get());
    array->addIndex(m.identifier<GlobalIdentifierC>("j").get());
    auto integer = make<ConstantIntegerC>();
    integer->setValue(-5 - serial);
    auto real = make<ConstantDoubleC>();
    real->setValue(2e23);
    auto keyword = make<ConstantKeywordC>();
    keyword->setNameToken(Token(parsing::kKwTrue, Token::kKeyword));

    auto call = m.made<CallExpressionC>();
    call->setNameToken(m.word("f"));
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
    indirect->addParam(integer.get());
    auto method = m.made<MethodC>();
    method->setName("run");
    ns.addChild(method.get());
    auto methodId = m.made<MethodIdentifierC>();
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
    auto note = make<UnresolvedObjectC>();
    note->setExpression(nsCall.get());
    note->setBlock(&block);
    ns.addChild(note.get());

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
    for (int i = 0; i < statements; ++i)
        addSampleStatements(m, *ns, *ns, i);
    file->setParent(nullptr, m.d.get());
    return file;
}

} // namespace olv::codemodel::testing
