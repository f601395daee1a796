#include "javaclass/MethodDecompiler.h"

#include <algorithm>
#include <type_traits>

#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/Statements.h"
#include "javaclass/Instructions.h"
#include "javaclass/JavaInstructionSet.h"
#include "javaclass/JavaModelClasses.h"
#include "parsing/CodeKeywordTables.h"
#include "platform/runtime/ObjectStringLiteral.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Values.h"

namespace olv::javaclass {

using namespace codemodel;

namespace {

constexpr int kOpcodeInvokeDynamic = 186;
constexpr int kOpcodeIfNull = 198;
constexpr int kOpcodeArrayLength = 190;
constexpr int kOpcodeNegFirst = 116; // ineg
constexpr int kOpcodeNegLast = 119;  // dneg
constexpr int kOpcodeShiftFirst = 120;
constexpr int kOpcodeShiftLast = 125;

// The operator under which the code behind a branch runs: the negation of the branch's test.
int negatedOperator(int condition)
{
    switch (condition) {
    case kConditionEqual:
        return parsing::kOpNotEqual;
    case kConditionNotEqual:
        return parsing::kOpEqual;
    case kConditionLess:
        return parsing::kOpGreaterEqual;
    case kConditionGreaterEqual:
        return parsing::kOpLess;
    case kConditionGreater:
        return parsing::kOpLessEqual;
    case kConditionLessEqual:
        return parsing::kOpGreater;
    default:
        return parsing::kOpNone;
    }
}

// ishl, lshl: <<; ishr, lshr: >>; iushr, lushr: >>>.
int shiftOperator(int opcode)
{
    const int kind = (opcode - kOpcodeShiftFirst) / 2;
    return kind == 0   ? parsing::kOpShiftLeft
           : kind == 1 ? parsing::kOpShiftRight
                       : parsing::kOpUnsignedShiftRight;
}

bool isCompare(const Object* value)
{
    const auto* vector = asKindOf<ObjectVector>(value);
    if (!vector || vector->size() != 3)
        return false;
    const auto* instruction = asKindOf<Instruction>(vector->get(2));
    return instruction && instruction->getType() && instruction->getType()->isKindOf(&classOf<CompareType>());
}

bool isBoolean(const TypeBase* type)
{
    return type && type->getBasicKind() == BasicType::Boolean;
}

// Negates the conditional's condition; a condition already under "!" loses it instead of
// getting a second one.
void negate(ConditionalC& conditional)
{
    auto* negation = asKindOf<PreUnaryExpressionC>(conditional.getCondition());
    if (negation && negation->getOperator().isOperator(parsing::kOpNot) && negation->getExpression()) {
        const Ref<ExpressionC> inner(negation->getExpression());
        conditional.setCondition(inner.get());
        return;
    }
    conditional.negateCondition();
}

bool twoSlots(const TypeBase* type)
{
    return type && (type->getBasicKind() == BasicType::Long || type->getBasicKind() == BasicType::Double);
}

template <class T>
const T* typeOf(const Instruction& instruction)
{
    return asKindOf<T>(instruction.getType());
}

} // namespace

// The method's expressions are made in the dictionary alone; the file is not needed to build them.
MethodDecompiler::MethodDecompiler(TokenDictionary* dictionary, ObjectFileC* /*file*/,
                                   VectorObject* instructions, const IntArray* jumpTargets, MethodC* method)
    : m_dictionary(dictionary), m_instructions(instructions), m_jumpTargets(jumpTargets), m_method(method),
      m_stack(make<StackObject>())
{
    // The JVM numbers locals from `this` (instance methods only), then the parameters, a long
    // or double taking two slots.
    int slot = m_method && m_method->hasStaticFlag() ? 0 : 1;
    const ParametersC* params = m_method ? m_method->getParams() : nullptr;
    const int count = params ? params->getCount() : 0;
    for (int i = 0; i < count; ++i) {
        m_paramSlots.push_back(slot);
        const VariableC* param = params->get(i);
        slot += param && twoSlots(param->getType()) ? 2 : 1;
    }
    m_firstLocalSlot = slot;
}

template <class T>
Ref<T> MethodDecompiler::made()
{
    auto object = make<T>();
    object->setDictionary(m_dictionary);
    return object;
}

Ref<VectorObject> MethodDecompiler::decompile()
{
    m_result = make<VectorObject>();
    if (!m_instructions)
        return m_result;
    decompileBlock(*m_result, -1);
    // A variable met only by loads still gets its declaration.
    if (m_pending)
        m_result->add(0, std::move(m_pending));
    return m_result;
}

// --- the statement reader ------------------------------------------------------------------

Instruction* MethodDecompiler::advance()
{
    ++m_index;
    return current();
}

Instruction* MethodDecompiler::current() const
{
    if (m_index < 0 || m_index >= m_instructions->size())
        return nullptr;
    return asKindOf<Instruction>(m_instructions->get(m_index));
}

Ref<Object> MethodDecompiler::nextStatement(VectorObject& block, int stopOffset)
{
    while (m_index < m_instructions->size() - 1) {
        Instruction* instruction = advance();
        if (!instruction || !instruction->getType())
            continue;
        if (instruction->getPc() == stopOffset) {
            if (m_index >= 0)
                --m_index;
            return nullptr;
        }
        const bool store = instruction->getType()->isKindOf(&classOf<PopType>());
        Ref<Object> statement = dispatch(*instruction);
        // A declaration comes before the statement that first names the variable.
        if (store || statement)
            flushPending();
        (void)block;
        if (statement)
            return statement;
    }
    return nullptr;
}

void MethodDecompiler::flushPending()
{
    // Declared at the method's own level, before the statement being read, so that every
    // branch of an if chain sees the variable.
    if (m_pending && m_block == m_result.get())
        m_result->add(std::move(m_pending));
    else if (m_pending && m_result)
        m_result->add(std::min(m_statementStart++, m_result->size()), std::move(m_pending));
    m_pending = nullptr;
}

Ref<Object> MethodDecompiler::dispatch(Instruction& instruction)
{
    InstructionType* type = instruction.getType();
    const int opcode = type->getOpcode();
    if (type->isKindOf(&classOf<PushType>())) {
        emitPush(instruction);
        return nullptr;
    }
    if (type->isKindOf(&classOf<PopType>()))
        return emitStore(instruction);
    if (type->isKindOf(&classOf<MethodType>()))
        return emitInvoke(instruction);
    if (opcode == kOpcodeInvokeDynamic)
        return emitInvokeDynamic(instruction);
    if (type->isKindOf(&classOf<FieldType>()))
        return emitFieldAccess(instruction);
    if (type->isKindOf(&classOf<NewArrayType>())) {
        emitNewObjectArray(instruction);
        return nullptr;
    }
    if (type->isKindOf(&classOf<NewType>())) {
        emitNew(instruction);
        return nullptr;
    }
    if (type->isKindOf(&classOf<GotoType>())) {
        if (const auto* branch = asKindOf<Branch>(&instruction))
            return makeGoto(branch->getTarget());
        return emitGeneric(instruction);
    }
    if (type->isKindOf(&classOf<IfType>()))
        return makeCondition(instruction);
    if (type->isKindOf(&classOf<CheckCastType>())) {
        emitCheckCast(instruction);
        return nullptr;
    }
    if (type->isKindOf(&classOf<InstanceofType>())) {
        emitInstanceof(instruction);
        return nullptr;
    }
    if (type->isKindOf(&classOf<DupType>())) {
        Object* value = top();
        // An object whose constructor has yet to run stays once: the constructor call makes it
        // whole. A new array is a value like any other.
        if (value && !asKindOf<NewObjectExpressionC>(value))
            push(Ref<Object>(value));
        return nullptr;
    }
    if (type->isKindOf(&classOf<SwapType>())) {
        m_stack->swapTop();
        return nullptr;
    }
    if (type->isKindOf(&classOf<ReturnVoidType>())) {
        // The closing return of a method says nothing.
        if (m_index == m_instructions->size() - 1)
            return nullptr;
        return made<ReturnStatementC>();
    }
    if (type->isKindOf(&classOf<ReturnType>())) {
        auto statement = made<ReturnStatementC>();
        statement->setExpression(
            asBoolean(popExpression(), m_method ? m_method->getReturnType() : nullptr).get());
        return statement;
    }
    if (type->isKindOf(&classOf<ConvertType>())) {
        emitCast(instruction);
        return nullptr;
    }
    if (const auto* binary = asKindOf<BinaryOpType>(type);
        binary && binary->getOperator() != 0 &&
        (asKindOf<ArithmeticType>(type) || asKindOf<LogicalType>(type))) {
        emitBinary(instruction, binary->getOperator(), asKindOf<LogicalType>(type) != nullptr);
        return nullptr;
    }
    if (type->isKindOf(&classOf<ShiftType>()) && opcode >= kOpcodeShiftFirst && opcode <= kOpcodeShiftLast) {
        emitBinary(instruction, shiftOperator(opcode), false);
        return nullptr;
    }
    if (opcode >= kOpcodeNegFirst && opcode <= kOpcodeNegLast) {
        emitNegate(instruction);
        return nullptr;
    }
    if (opcode == kOpcodeArrayLength) {
        emitArrayLength();
        return nullptr;
    }
    if (type->isKindOf(&classOf<IncType>()))
        return emitIncrement(instruction);
    if (asKindOf<LookupSwitch>(&instruction))
        return makeLookupSwitch(instruction);
    if (asKindOf<TableSwitch>(&instruction))
        return makeTableSwitch(instruction);
    if (type->isKindOf(&classOf<ThrowType>())) {
        auto statement = made<ThrowStatementC>();
        statement->setExpression(popExpression().get());
        return statement;
    }
    if (type->isKindOf(&classOf<NewPrimitiveArrayType>())) {
        emitNewPrimitiveArray(instruction);
        return nullptr;
    }
    return emitGeneric(instruction);
}

Ref<ExpressionC> MethodDecompiler::wrap(Ref<Object> object)
{
    if (!object)
        return nullptr;
    if (auto* expression = asKindOf<ExpressionC>(object.get()))
        return Ref<ExpressionC>(expression);
    auto wrapped = made<JavaExpressionC>();
    wrapped->setObject(std::move(object));
    return wrapped;
}

Ref<Object> MethodDecompiler::poolValue(Object* value)
{
    // A class or member of the pool belongs to the file, and held by the code of its own
    // class ("Self.class") would keep that class alive for ever: it is only linked.
    if (!asKindOf<codemodel::ObjectTokenized>(value))
        return Ref<Object>(value);
    auto linked = made<JavaExpressionC>();
    linked->linkObject(value);
    return linked;
}

Ref<ExpressionC> MethodDecompiler::asBoolean(Ref<ExpressionC> value, const TypeBase* type)
{
    // The JVM keeps booleans as the ints 0 and 1; where a boolean is due they read as false
    // and true.
    const auto* wrapped = asKindOf<JavaExpressionC>(value.get());
    const auto* number = wrapped ? asKindOf<Integer>(wrapped->getObject()) : nullptr;
    if (!number || !type)
        return value;
    const int n = number->intValue();
    if (type->getBasicKind() == BasicType::Char) {
        // And chars as the ints of their code: 'c' where a char is due, else another
        // overload is called (append(int) for append(char)).
        auto text = made<ConstantTextC>();
        if (n >= 0x20 && n < 0x7f && n != '\'' && n != '\\')
            text->setText(String("'") + String(std::string(1, static_cast<char>(n))) + "'");
        else
            text->setText(String::format("(char) %d", n));
        return text;
    }
    if (!isBoolean(type) || (n != 0 && n != 1))
        return value;
    return keywordConstant(n ? parsing::kKwTrue : parsing::kKwFalse);
}

Ref<ExpressionC> MethodDecompiler::popExpression()
{
    return wrap(pop());
}

Ref<ObjectGroup> MethodDecompiler::popArguments(int count)
{
    const int taken = std::min(std::max(count, 0), m_stack->size());
    auto group = make<ObjectGroup>();
    const int from = m_stack->size() - taken;
    for (int i = from; i < m_stack->size(); ++i)
        group->add(wrap(Ref<Object>(m_stack->get(i))));
    for (int i = 0; i < taken; ++i)
        m_stack->pop();
    return group;
}

bool MethodDecompiler::isThisSlot(int slot) const
{
    return slot == 0 && !(m_method && m_method->hasStaticFlag());
}

Ref<ExpressionC> MethodDecompiler::localVariable(int slot, const Instruction& instruction)
{
    if (isThisSlot(slot)) {
        auto self = made<ConstantIdentifierC>();
        self->setNameToken(keywordToken(parsing::kKwThis));
        return self;
    }
    auto identifier = made<FieldIdentifierC>();
    if (slot < m_firstLocalSlot) {
        // The parameter whose slots hold this one.
        for (std::size_t i = m_paramSlots.size(); i-- > 0;)
            if (m_paramSlots[i] <= slot) {
                identifier->setVariable(m_method->getParams()->get(static_cast<int>(i)));
                break;
            }
        return identifier;
    }
    Ref<VariableC>& local = m_locals[slot];
    if (!local) {
        local = make<VariableC>();
        local->setName(String("var_") + String::valueOf(slot - m_firstLocalSlot + 1));
        local->setScope(kScopeLocal);
        local->setType(typeOfInstruction(instruction));
        // One declaration waits at a time: an earlier one goes out first.
        flushPending();
        m_pending = local;
    }
    identifier->setVariable(local.get());
    return identifier;
}

// --- instruction handlers --------------------------------------------------------------------

void MethodDecompiler::emitPush(Instruction& instruction)
{
    InstructionType* type = instruction.getType();
    if (const auto* constant = asKindOf<PushConstType>(type)) {
        if (Object* value = constant->getConstant())
            push(Ref<Object>(value));
        else
            push(keywordConstant(parsing::kKwNull));
    } else if (const auto* local = asKindOf<PushLocalType>(type)) {
        const auto* indexed = asKindOf<Local>(&instruction);
        const int slot = local->getLocalVar() >= 0 ? local->getLocalVar() : indexed ? indexed->getIndex() : 0;
        push(localVariable(slot, instruction));
    } else if (type->isKindOf(&classOf<PushConstantType>())) {
        auto* constant = asKindOf<ObjectInst>(&instruction);
        Object* value = constant ? constant->getObject() : nullptr;
        push(value ? poolValue(value) : emitUnknown(instruction));
    } else if (type->isKindOf(&classOf<PushShortType>())) {
        const auto* operand = asKindOf<ShortInst>(&instruction);
        push(make<Integer>(operand ? static_cast<std::int16_t>(operand->getValue()) : 0));
    } else if (type->isKindOf(&classOf<PushByteType>())) {
        const auto* operand = asKindOf<ByteInst>(&instruction);
        push(make<Integer>(operand ? static_cast<std::int8_t>(operand->getValue()) : 0));
    } else if (type->isKindOf(&classOf<PushLocalArrayType>())) {
        const Ref<ExpressionC> index = popExpression();
        const Ref<ExpressionC> array = popExpression();
        auto element = made<ArrayElementC>();
        element->setObject(array.get());
        if (index)
            element->addIndex(index.get());
        push(element);
    } else {
        if (Ref<Object> statement = emitGeneric(instruction))
            push(std::move(statement));
    }
}

Ref<Object> MethodDecompiler::emitStore(Instruction& instruction)
{
    InstructionType* type = instruction.getType();
    if (const auto* local = asKindOf<PopLocalType>(type)) {
        auto assignment = made<AssignmentExpressionC>();
        assignment->setOperator(operatorToken(parsing::kOpAssign));
        const Ref<ExpressionC> value = popExpression();
        assignment->setRight(value.get());
        const auto* indexed = asKindOf<Local>(&instruction);
        const int slot = local->getLocalVar() >= 0 ? local->getLocalVar() : indexed ? indexed->getIndex() : 0;
        const bool fresh = slot >= m_firstLocalSlot && !m_locals.contains(slot);
        const Ref<ExpressionC> target = localVariable(slot, instruction);
        assignment->setLeft(target.get());
        if (fresh && m_pending && value)
            if (Ref<TypeBase> typed = typeOfValue(value.get()))
                m_pending->setType(std::move(typed));
        return assignment;
    }
    if (type->isKindOf(&classOf<PopLocalArrayType>())) {
        auto assignment = made<AssignmentExpressionC>();
        assignment->setOperator(operatorToken(parsing::kOpAssign));
        const Ref<ExpressionC> value = popExpression();
        const Ref<ExpressionC> index = popExpression();
        const Ref<ExpressionC> array = popExpression();
        auto element = made<ArrayElementC>();
        element->setObject(array.get());
        if (index)
            element->addIndex(index.get());
        assignment->setLeft(element.get());
        assignment->setRight(value.get());
        return assignment;
    }
    if (type->getOperandCount() == 1)
        return wrap(pop());
    return emitGeneric(instruction);
}

Ref<Object> MethodDecompiler::emitInvoke(Instruction& instruction)
{
    const auto* reference = asKindOf<ObjectInst>(&instruction);
    MethodC* method = reference ? asKindOf<MethodC>(reference->getObject()) : nullptr;
    if (!method)
        return emitUnknown(instruction);
    Ref<ObjectGroup> args = popArguments(method->getParamCount());
    for (int i = 0; i < args->size(); ++i)
        if (const VariableC* param = method->getParams()->get(i))
            args->set(i,
                      asBoolean(Ref<ExpressionC>(static_cast<ExpressionC*>(args->get(i))), param->getType()));
    InstructionType* type = instruction.getType();
    if (type->isKindOf(&classOf<InvokeSpecialType>()) && method->isConstructor()) {
        // The object under construction stays on the stack with its arguments.
        if (auto* creation = asKindOf<NewObjectExpressionC>(top())) {
            for (const Ref<Object>& arg : *args)
                creation->addParam(static_cast<ExpressionC*>(arg.get()));
            return nullptr;
        }
        return constructorCall(method, std::move(args));
    }
    Ref<ExpressionC> expression;
    Ref<CallExpressionC> call;
    if (type->isKindOf(&classOf<InvokeStaticType>())) {
        auto qualified = made<NamespaceCallC>();
        qualified->setNameToken(method->getNameToken());
        if (NamespaceC* ns = method->getNamespace())
            qualified->setNamespaceToken(ns->getNameToken());
        call = qualified;
        expression = qualified;
    } else {
        auto member = made<ReferenceExpressionC>();
        Ref<Object> object = pop();
        if (auto* operand = asKindOf<ExpressionC>(object.get())) {
            member->setLeft(operand);
        } else if (object) {
            auto holder = made<ConstantExpressionC>();
            holder->setConstant(std::move(object));
            member->setLeft(holder.get());
        }
        member->setOperator(operatorToken(parsing::kOpDot));
        call = made<CallExpressionC>();
        call->setNameToken(method->getNameToken());
        member->setRight(call.get());
        expression = member;
    }
    call->setParams(std::move(args));
    call->setMethod(method);
    if (method->getReturnType())
        push(std::move(expression));
    else
        return expression;
    return nullptr;
}

Ref<Object> MethodDecompiler::constructorCall(MethodC* method, Ref<ObjectGroup> args)
{
    // A constructor run on an object already made is the first statement of a constructor:
    // super(...) for the base class, this(...) for another constructor of the same class.
    pop();
    const NamespaceC* callee = method->getNamespace();
    const auto* own = m_method ? asKindOf<NamespaceC>(m_method->getParent()) : nullptr;
    const bool same = callee && own && callee->getName() == own->getName();
    auto call = made<CallExpressionC>();
    call->setNameToken(keywordToken(same ? parsing::kKwThis : parsing::kKwSuper));
    call->setParams(std::move(args));
    return call;
}

Ref<Object> MethodDecompiler::emitInvokeDynamic(Instruction& instruction)
{
    const auto* reference = asKindOf<ObjectInst>(&instruction);
    MethodC* method = reference ? asKindOf<MethodC>(reference->getObject()) : nullptr;
    if (!method)
        return emitUnknown(instruction);
    // The call site is named after its bootstrap's method; it has no receiver.
    auto call = made<CallExpressionC>();
    call->setNameToken(method->getNameToken());
    call->setParams(popArguments(method->getParamCount()));
    call->setMethod(method);
    if (method->getReturnType()) {
        push(std::move(call));
        return nullptr;
    }
    return call;
}

Ref<Object> MethodDecompiler::emitFieldAccess(Instruction& instruction)
{
    InstructionType* type = instruction.getType();
    const auto* reference = asKindOf<ObjectInst>(&instruction);
    auto* field = reference ? asKindOf<VariableC>(reference->getObject()) : nullptr;
    if (!field)
        return emitUnknown(instruction);
    auto identifier = made<FieldIdentifierC>();
    identifier->setVariable(field);
    if (type->isKindOf(&classOf<GetFieldType>())) {
        auto member = made<ReferenceExpressionC>();
        member->setLeft(popExpression().get());
        member->setOperator(operatorToken(parsing::kOpDot));
        member->setRight(identifier.get());
        push(member);
        return nullptr;
    }
    if (type->isKindOf(&classOf<GetStaticFieldType>()) || type->isKindOf(&classOf<SetStaticFieldType>()))
        // The reference's own member: the mark makes it read through its class's name.
        field->setStatic(true);
    if (type->isKindOf(&classOf<GetStaticFieldType>())) {
        push(identifier);
        return nullptr;
    }
    auto assignment = made<AssignmentExpressionC>();
    assignment->setOperator(operatorToken(parsing::kOpAssign));
    assignment->setRight(asBoolean(popExpression(), field->getType()).get());
    if (type->isKindOf(&classOf<SetFieldType>())) {
        // The object is taken too: the assignment names it, and left on the stack it would
        // stand in for an operand of a later instruction.
        auto member = made<ReferenceExpressionC>();
        member->setLeft(popExpression().get());
        member->setOperator(operatorToken(parsing::kOpDot));
        member->setRight(identifier.get());
        assignment->setLeft(member.get());
    } else {
        assignment->setLeft(identifier.get());
    }
    return assignment;
}

Ref<TypeBase> MethodDecompiler::classType(Object* cls)
{
    const auto* named = asKindOf<NamespaceC>(cls);
    // A nested class's file name joins it to its outer class with '$'; source writes '.'.
    std::string name = named ? named->getName().str() : std::string("Object");
    std::replace(name.begin(), name.end(), '$', '.');
    return ref_cast<TypeBase>(DataObject::getUnique(make<TypeReference>(String(name)).get()));
}

void MethodDecompiler::emitNew(Instruction& instruction)
{
    auto creation = made<NewObjectExpressionC>();
    creation->setDataType(classOperand(instruction).get());
    push(creation);
}

Ref<TypeBase> MethodDecompiler::classOperand(Instruction& instruction)
{
    const auto* reference = asKindOf<ObjectInst>(&instruction);
    return classType(reference ? reference->getObject() : nullptr);
}

template <class T>
void MethodDecompiler::emitTyped(Ref<TypeBase> type)
{
    // The new array of a length, the cast or the instanceof test of a value: the popped value
    // and a type.
    auto expression = made<T>();
    expression->setDataType(type.get());
    if constexpr (std::is_base_of_v<NewArrayExpressionC, T>)
        expression->addArray(popExpression().get());
    else
        expression->setExpression(popExpression().get());
    push(expression);
}

void MethodDecompiler::emitNewObjectArray(Instruction& instruction)
{
    emitTyped<NewArrayExpressionC>(classOperand(instruction));
}

void MethodDecompiler::emitNewPrimitiveArray(Instruction& instruction)
{
    const auto* operand = asKindOf<ByteInst>(&instruction);
    emitTyped<NewArrayExpressionC>(getNewArrayType(operand ? operand->getValue() : 0));
}

void MethodDecompiler::emitCheckCast(Instruction& instruction)
{
    emitTyped<CastExpressionC>(classOperand(instruction));
}

void MethodDecompiler::emitInstanceof(Instruction& instruction)
{
    emitTyped<InstanceofC>(classOperand(instruction));
}

void MethodDecompiler::emitCast(Instruction& instruction)
{
    const auto* type = typeOf<ConvertType>(instruction);
    auto cast = made<CastExpressionC>();
    cast->setExpression(popExpression().get());
    cast->setDataType(type ? type->getTargetType() : nullptr);
    push(cast);
}

void MethodDecompiler::emitBinary(Instruction&, int op, bool logical)
{
    const Ref<ExpressionC> right = popExpression();
    const Ref<ExpressionC> left = popExpression();
    Ref<BinaryExpressionC> expression;
    if (logical)
        expression = made<LogicalExpressionC>();
    else
        expression = made<ArithmeticExpressionC>();
    expression->setLeft(left.get());
    expression->setOperator(operatorToken(op));
    expression->setRight(right.get());
    push(expression);
}

void MethodDecompiler::emitNegate(Instruction&)
{
    auto negation = made<PreUnaryExpressionC>();
    negation->setOperator(operatorToken(parsing::kOpMinus));
    negation->setExpression(popExpression().get());
    push(negation);
}

void MethodDecompiler::emitArrayLength()
{
    auto length = made<ConstantIdentifierC>();
    length->setNameToken(m_dictionary ? m_dictionary->getIdentifierToken("length") : Token());
    auto member = made<ReferenceExpressionC>();
    member->setLeft(popExpression().get());
    member->setOperator(operatorToken(parsing::kOpDot));
    member->setRight(length.get());
    push(member);
}

Ref<Object> MethodDecompiler::emitIncrement(Instruction& instruction)
{
    const auto* increment = asKindOf<Inc>(&instruction);
    if (!increment)
        return emitGeneric(instruction);
    auto assignment = made<AssignmentExpressionC>();
    assignment->setLeft(localVariable(increment->getIndex(), instruction).get());
    const int by = increment->getIncrement();
    assignment->setOperator(operatorToken(by < 0 ? parsing::kOpMinusAssign : parsing::kOpPlusAssign));
    assignment->setRight(integerConstant(by < 0 ? -by : by).get());
    return assignment;
}

Ref<Object> MethodDecompiler::emitGeneric(Instruction& instruction)
{
    InstructionType* type = instruction.getType();
    const int operands = type->getOperandCount();
    const int results = type->getResultCount();
    if (operands > 0) {
        auto vector = make<ObjectVector>(type->getName());
        const int taken = std::min(operands, m_stack->size());
        for (int i = m_stack->size() - taken; i < m_stack->size(); ++i)
            vector->add(Ref<Object>(m_stack->get(i)));
        for (int i = 0; i < taken; ++i)
            m_stack->pop();
        vector->add(Ref<Object>(&instruction));
        if (results == 0)
            return vector;
        push(vector);
        return nullptr;
    }
    if (results > 0) {
        push(Ref<Object>(&instruction));
        return nullptr;
    }
    return Ref<Object>(&instruction);
}

Ref<Object> MethodDecompiler::emitUnknown(Instruction& instruction)
{
    // An operand that did not resolve: the stack effect is unknown, so nothing is popped, and
    // the instruction stands marked where it was.
    auto unknown = make<UnknownExpressionC>();
    const String text = "unresolved_" + instruction.getType()->getName();
    unknown->setToken(m_dictionary, m_dictionary ? m_dictionary->getIdentifierToken(text.view()) : Token());
    return unknown;
}

// --- blocks, labels and branches ------------------------------------------------------------

void MethodDecompiler::decompileBlock(VectorObject& block, int stopOffset)
{
    VectorObject* saved = m_block;
    m_block = &block;
    while (m_index < m_instructions->size() - 1) {
        updateNextOffset();
        if (&block == m_result.get())
            m_statementStart = m_result->size();
        Ref<Object> statement = nextStatement(block, stopOffset);
        if (!statement)
            break;
        emitLabel(block);
        if (auto* conditional = asKindOf<JavaConditionalC>(statement.get()))
            buildIf(Ref<JavaConditionalC>(conditional), stopOffset, block);
        else
            block.add(std::move(statement));
    }
    m_block = saved;
}

void MethodDecompiler::updateNextOffset()
{
    const int next = m_index + 1;
    const auto* instruction = next >= 0 && next < m_instructions->size()
                                  ? asKindOf<Instruction>(m_instructions->get(next))
                                  : nullptr;
    m_nextOffset = instruction ? instruction->getPc() : -1;
}

void MethodDecompiler::emitLabel(VectorObject& block)
{
    if (!m_jumpTargets || m_nextOffset < 0 || m_jumpTargets->binarySearch(m_nextOffset) < 0)
        return;
    auto label = made<LabelStatementC>();
    label->setLabel(m_dictionary ? m_dictionary->getToken(String::valueOf(m_nextOffset).view()) : Token());
    block.add(label);
}

Ref<ExpressionC> MethodDecompiler::keywordConstant(int keyword)
{
    auto constant = made<ConstantIdentifierC>();
    constant->setNameToken(keywordToken(keyword));
    return constant;
}

Ref<ExpressionC> MethodDecompiler::integerConstant(int value)
{
    // One node per use: a shared one would belong to whichever tree took it last.
    auto constant = made<ConstantExpressionC>();
    constant->setConstant(make<Integer>(value));
    return constant;
}

Ref<ExpressionC> MethodDecompiler::makeZeroTest(Ref<Object> value, int condition, bool nullTest)
{
    const int op = negatedOperator(condition);
    auto comparison = made<LogicalExpressionC>();
    comparison->setOperator(operatorToken(op));
    if (!nullTest && isCompare(value.get())) {
        // lcmp, fcmpl/g or dcmpl/g and their branch compare the two values themselves.
        const auto* compare = asKindOf<ObjectVector>(value.get());
        comparison->setLeft(wrap(Ref<Object>(compare->get(0))).get());
        comparison->setRight(wrap(Ref<Object>(compare->get(1))).get());
        return comparison;
    }
    Ref<ExpressionC> operand = wrap(std::move(value));
    if (!nullTest && isBoolean(typeOfValue(operand.get()).get()) &&
        (condition == kConditionEqual || condition == kConditionNotEqual)) {
        if (condition == kConditionEqual)
            return operand;
        auto negation = made<PreUnaryExpressionC>();
        negation->setOperator(operatorToken(parsing::kOpNot));
        negation->setExpression(operand.get());
        return negation;
    }
    comparison->setLeft(operand.get());
    comparison->setRight(nullTest ? keywordConstant(parsing::kKwNull).get() : integerConstant(0).get());
    return comparison;
}

Ref<JavaConditionalC> MethodDecompiler::makeCondition(Instruction& branch)
{
    auto conditional = made<JavaConditionalC>();
    conditional->setInstruction(Ref<Object>(&branch));
    InstructionType* type = branch.getType();
    const auto* test = asKindOf<BranchType>(type);
    int condition = test ? int(test->getCondition()) : int(kConditionNone);
    // ifnull and ifnonnull carry no condition of their own in the opcode table.
    if (condition == kConditionNone && type->isKindOf(&classOf<IfNullType>()))
        condition = type->getOpcode() == kOpcodeIfNull ? kConditionEqual : kConditionNotEqual;
    Ref<ExpressionC> expression;
    if (type->isKindOf(&classOf<IfZeroType>()) || type->isKindOf(&classOf<IfNullType>())) {
        expression = makeZeroTest(pop(), condition, type->isKindOf(&classOf<IfNullType>()));
    } else {
        const Ref<ExpressionC> right = popExpression();
        const Ref<ExpressionC> left = popExpression();
        auto comparison = made<LogicalExpressionC>();
        comparison->setLeft(left.get());
        comparison->setOperator(operatorToken(negatedOperator(condition)));
        comparison->setRight(right.get());
        expression = comparison;
    }
    conditional->setCondition(expression.get());
    return conditional;
}

Ref<GotoStatementC> MethodDecompiler::makeGoto(std::int64_t target)
{
    auto statement = made<GotoStatementC>();
    if (m_dictionary)
        statement->setLabel(m_dictionary->getNumberToken(static_cast<int>(target)));
    return statement;
}

void MethodDecompiler::addCase(SwitchC& block, Ref<Object> label, std::int64_t target)
{
    Ref<SwitchCaseC> entry = label ? made<SwitchCaseC>() : Ref<SwitchCaseC>(made<DefaultCaseC>());
    if (label)
        entry->setCondition(asKindOf<ExpressionC>(label.get()));
    entry->addChild(makeGoto(target).get());
    block.addChild(entry.get());
}

Ref<SwitchC> MethodDecompiler::makeLookupSwitch(Instruction& instruction)
{
    auto block = made<SwitchC>();
    block->setCondition(popExpression().get());
    const auto& lookup = static_cast<const LookupSwitch&>(instruction);
    const std::int64_t pc = lookup.getPc();
    for (const auto& [match, offset] : lookup.getPairs())
        addCase(*block, integerConstant(match), pc + offset);
    if (lookup.getDefault() != 0)
        addCase(*block, nullptr, pc + lookup.getDefault());
    return block;
}

Ref<SwitchC> MethodDecompiler::makeTableSwitch(Instruction& instruction)
{
    auto block = made<SwitchC>();
    block->setCondition(popExpression().get());
    const auto& table = static_cast<const TableSwitch&>(instruction);
    const std::int64_t pc = table.getPc();
    std::int64_t key = table.getLow();
    for (const std::int32_t offset : table.getOffsets())
        addCase(*block, integerConstant(static_cast<int>(key++)), pc + offset);
    addCase(*block, nullptr, pc + table.getDefault());
    return block;
}

void MethodDecompiler::buildIf(Ref<JavaConditionalC> cond, int stopOffset, VectorObject& block)
{
    Ref<ConditionalC> head = made<IfConditionalC>();
    head->setCondition(cond->getCondition());
    block.add(head);
    Ref<ConditionalC> currentBlock = head;
    const Ref<ConditionalC> first = head;
    const int depthBefore = m_stack->size();
    std::int64_t endTarget = -1;
    updateNextOffset();
    // Each level of nesting is one more turn of this function through decompileBlock.
    struct Depth {
        int& nesting;
        explicit Depth(int& n) : nesting(n) { ++nesting; }
        ~Depth() { --nesting; }
    } depth(m_nesting);
    for (;;) {
        const auto* branch = asKindOf<Branch>(cond->getInstruction());
        const std::int64_t target = branch ? branch->getTarget() : -1;
        if (!branch || branch->getOffset() < 0 || m_nextOffset == stopOffset || m_nesting > kMaxNesting) {
            negate(*head);
            head->addChild(makeGoto(target).get());
            return;
        }
        const std::int64_t limit = stopOffset > 0 && target > stopOffset ? stopOffset : target;
        auto body = make<VectorObject>();
        decompileBlock(*body, static_cast<int>(std::min<std::int64_t>(limit, INT32_MAX)));
        currentBlock->initObjects(*body);
        updateNextOffset();
        const int count = currentBlock->getChildCount();
        auto* jump = count > 0 ? asKindOf<GotoStatementC>(currentBlock->getChild(count - 1)) : nullptr;
        if (!jump)
            return;
        const std::int64_t v = m_dictionary ? m_dictionary->getIntValue(jump->getLabel()) : -1;
        if (endTarget == -1)
            endTarget = v;
        if (v == target) {
            const Ref<GotoStatementC> moved(jump);
            currentBlock->removeChild(jump);
            (m_block ? *m_block : block).add(moved);
            return;
        }
        if (v <= m_nextOffset)
            return;
        if (v == endTarget)
            currentBlock->removeChild(jump);
        if (stopOffset >= 0 && m_nextOffset >= stopOffset)
            return;
        const int end = static_cast<int>(std::min<std::int64_t>(endTarget, INT32_MAX));
        Ref<Object> next = nextStatement(block, end);
        if (!next) {
            // Both arms only pushed a value: the chain was a conditional expression.
            if (head == first && head->getChildCount() == 0 && m_stack->size() == depthBefore + 2)
                makeChoice(*head, block);
            return;
        }
        if (auto* elseIf = asKindOf<JavaConditionalC>(next.get())) {
            head = made<ElseIfConditionalC>();
            head->setCondition(elseIf->getCondition());
            block.add(head);
            currentBlock = head;
            cond = elseIf;
            continue;
        }
        auto rest = make<VectorObject>();
        rest->add(std::move(next));
        decompileBlock(*rest, end);
        auto otherwise = made<ElseConditionalC>();
        otherwise->initObjects(*rest);
        block.add(otherwise);
        return;
    }
}

void MethodDecompiler::makeChoice(ConditionalC& test, VectorObject& block)
{
    const Ref<ExpressionC> otherwise = popExpression();
    const Ref<ExpressionC> then = popExpression();
    const Ref<ExpressionC> condition(test.getCondition());
    block.removeObject(&test);
    // A test that pushes 1 or 0 is the test's own value, as javac writes a boolean.
    const auto number = [](const ExpressionC* e) {
        const auto* wrapped = asKindOf<JavaExpressionC>(e);
        const auto* value = wrapped ? asKindOf<Integer>(wrapped->getObject()) : nullptr;
        return value ? value->intValue() : -1;
    };
    if (number(then.get()) == 1 && number(otherwise.get()) == 0) {
        push(condition);
        return;
    }
    if (number(then.get()) == 0 && number(otherwise.get()) == 1) {
        test.setCondition(condition.get());
        negate(test);
        push(Ref<ExpressionC>(test.getCondition()));
        return;
    }
    auto choice = made<QuestionExpressionC>();
    choice->setCondition(condition.get());
    choice->setValueTrue(then.get());
    choice->setValueFalse(otherwise.get());
    push(choice);
}

// --- types ---------------------------------------------------------------------------------

Ref<TypeBase> MethodDecompiler::typeOfValue(Object* value) const
{
    while (auto* member = asKindOf<ReferenceExpressionC>(value))
        value = member->getRight();
    if (const auto* field = asKindOf<FieldIdentifierC>(value))
        return field->getVariable() ? Ref<TypeBase>(field->getVariable()->getType()) : nullptr;
    if (auto* creation = asKindOf<NewObjectExpressionC>(value))
        return Ref<TypeBase>(creation->getDataType());
    if (auto* creation = asKindOf<NewArrayExpressionC>(value))
        return creation->getDataType() ? make<TypeArray>(Ref<TypeBase>(creation->getDataType()), 0) : nullptr;
    if (const auto* call = asKindOf<CallExpressionC>(value))
        return call->getMethod() ? Ref<TypeBase>(call->getMethod()->getReturnType()) : nullptr;
    if (auto* cast = asKindOf<CastExpressionC>(value))
        return Ref<TypeBase>(cast->getDataType());
    if (asKindOf<InstanceofC>(value))
        return TypeBase::getBasicType("boolean");
    if (const auto* wrapped = asKindOf<JavaExpressionC>(value)) {
        const Object* constant = wrapped->getObject();
        if (asKindOf<ObjectStringLiteral>(constant))
            return TypeBase::getBasicType("String");
        if (asKindOf<Integer>(constant))
            return TypeBase::getBasicType("int");
        if (asKindOf<Double>(constant))
            return TypeBase::getBasicType("double");
        if (asKindOf<Float>(constant))
            return TypeBase::getBasicType("float");
        if (asKindOf<Long>(constant))
            return TypeBase::getBasicType("long");
    }
    return nullptr;
}

Ref<TypeBase> MethodDecompiler::typeOfInstruction(const Instruction& instruction)
{
    // A local's type before any value says more: the one its load or store works on.
    switch (instruction.getType()->getDataType()) {
    case kTypeInt:
        return TypeBase::getBasicType("int");
    case kTypeLong:
        return TypeBase::getBasicType("long");
    case kTypeFloat:
        return TypeBase::getBasicType("float");
    case kTypeDouble:
        return TypeBase::getBasicType("double");
    case kTypeReference:
        return ref_cast<TypeBase>(DataObject::getUnique(make<TypeReference>(String("Object")).get()));
    default:
        return nullptr;
    }
}

} // namespace olv::javaclass
