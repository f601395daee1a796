// Calls met by the decoding pass: which function a CALL reaches, which call node stands for
// it, and how its arguments and result come from and go to the simulated machine.
#include "native/ParserIntelVM.h"

#include "native/MethodScan.h"
#include "native/ObjectFilePE.h"
#include "native/X86OpcodeTable.h"
#include "native/X86Registers.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Declarations.h"
#include "codemodel/Identifiers.h"
#include "parsing/CodeKeywordTables.h"

namespace olv::native {

using codemodel::AssignmentExpressionC;
using codemodel::CallExpressionC;
using codemodel::ExpressionC;

namespace {

// A relative operand holds a distance counted from the end of the call, so makeCall has to add
// position and length to it.
bool isRelative(const X86Decoder& decoder)
{
    const std::uint8_t code = decoder.getOperandKindCode(1);
    return code == kind::kRel8 || code == kind::kRel;
}

// A method named by a register's value: the method itself, or the address of it that a
// relocated immediate gives.
MethodPE* methodOf(ExpressionC* value)
{
    // Only the address-of operator is unwrapped; a value under another prefix operator stays as it
    // is and so names no method.
    if (auto* address = asKindOf<codemodel::PreUnaryExpressionC>(value);
        address && address->getOperator().getId() == parsing::kOpAnd)
        value = address->getExpression();
    auto* name = asKindOf<codemodel::MethodIdentifierC>(value);
    return name ? asKindOf<MethodPE>(name->getMethod()) : nullptr;
}

} // namespace

// Gives no value when no code follows the call within the method or m_callEnd is not positive;
// callers then choose their own default.
std::optional<std::int64_t> Parser_IntelVM::argumentsFreedAfterCall() const
{
    if (m_callEnd <= 0 || m_callEnd >= m_length)
        return std::nullopt;
    const auto code = m_codeData.subspan(static_cast<std::size_t>(m_callEnd),
                                         static_cast<std::size_t>(m_length - m_callEnd));
    // The scan counts offsets from the end of the call, while m_labels counts from the start of
    // the method, so m_callEnd is added back: offset 3 after a call that ends at 0x25 asks for a
    // label at 0x28.
    return MethodScan::argumentSlotsFreedAfterCall(code, [this](int offset) {
        return m_labels && m_labels->contains(static_cast<std::uint32_t>(m_callEnd + offset));
    });
}

void Parser_IntelVM::followCall(const Object* call, std::int64_t slots)
{
    // The count filed under the call node and the count popped from the simulated stack must stay
    // the same number.
    m_state->m_argumentPops[call] = slots;
    popArguments(slots);
}

// For a call whose parameters are unknown, the code after it decides; without evidence there
// nothing is popped, as for a cdecl callee that leaves the clean-up to its caller.
void Parser_IntelVM::followUnknownCall(const Object* call)
{
    followCall(call, argumentsFreedAfterCall().value_or(0));
}

// Tries the operand forms in turn: a register whose tracked value names a method or variable, a
// memory operand, then a relative target. What none of them settles stays the plain instruction.
// Each way out runs followCall once, directly or through a helper, so the simulated stack keeps
// step with the code.
Ref<Object> Parser_IntelVM::makeCall(x86::Instruction& instruction, const X86Decoder& decoder)
{
    ObjectFilePE* file = m_state->m_file;
    MethodPE* current = m_state->m_method;
    // Set before the branches below, since argumentsFreedAfterCall reads it to find the code
    // behind this call.
    m_callEnd = m_position + decoder.getLength();
    if (const int r = decoder.getOperandRegister(1); r >= 0) {
        ExpressionC* value = getRegisterValue(r);
        if (MethodPE* callee = methodOf(value)) {
            if (current)
                current->removeCall(current->findCall(&instruction));
            return makeMethodCall(callee);
        }
        if (auto* field = asKindOf<codemodel::FieldIdentifierC>(value); field && field->getVariable())
            return makeIndirectCall(field->getVariable());
        auto call = made<RegisterCallC>();
        call->setAddress(ref_cast<RegisterIdentifierC>(makeRegisterExpression(r)));
        followUnknownCall(call.get());
        return call;
    }
    if (decoder.hasMemoryOperand() && file) {
        const std::uint32_t displacement = static_cast<std::uint32_t>(decoder.m_displacement);
        // The displacement is an absolute address here. getStaticVariable takes it as it is, while
        // resolveIndirectTarget gets it relative to the image: with image base 0x400000, 0x403010
        // becomes 0x3010.
        if (decoder.isDirectAddress()) {
            if (auto* variable = asKindOf<VariablePE>(file->getStaticVariable(displacement)))
                return makeIndirectCall(variable);
            if (auto* callee =
                    asKindOf<MethodPE>(file->resolveIndirectTarget(displacement - file->getImageBase32())))
                return makeMethodCall(callee);
        } else if (const int base = decoder.getBaseRegister(1); base >= 0) {
            // A frame slot is looked up as a variable first; if there is none, the call goes on as
            // one through a plain address.
            if (base == reg::kESP || base == reg::kEBP)
                if (auto* variable =
                        dynamic_cast<codemodel::VariableC*>(frameVariable(base, decoder.m_displacement)))
                    return makeIndirectCall(variable);
            auto address = made<IndirectIdentifierC>();
            address->set(base, decoder.m_displacement);
            auto call = made<AddressCallC>();
            call->setObject(makeRegisterExpression(reg::kECX).get());
            call->setOperator(Token(parsing::kOpArrow, Token::kOperator));
            call->setAddress(address);
            // Entries of the table are four bytes wide, so a displacement of 8 picks slot 2. A
            // known target brings its name and parameters; otherwise the text of the address
            // serves as the name.
            if (MethodPE* target = getVirtualTarget(base, decoder.m_displacement / 4)) {
                call->setNameToken(target->getNameToken());
                return bindArguments(call, target);
            }
            followUnknownCall(call.get());
            if (TokenDictionary* dictionary = m_state->m_dictionary)
                call->setNameToken(dictionary->getToken(address->toString().view()));
            return call;
        }
    } else if (isRelative(decoder) && file) {
        // Start 0x1000, position 0x20, length 5 and immediate 0x30 give 0x1055. The sum is made in
        // 64 bits so that a result outside the 32-bit range is noticed and not wrapped into a
        // wrong address.
        const std::int64_t target =
            std::int64_t(m_start) + m_position + decoder.getLength() + decoder.getImmediate(1);
        if (target >= 0 && target < (std::int64_t(1) << 32))
            if (auto* callee =
                    asKindOf<MethodPE>(file->findOrSplitMethod(static_cast<std::uint32_t>(target), false)))
                return makeMethodCall(callee);
    }
    // The instruction stands for itself, yet its stack effect is still followed; otherwise later
    // calls would take their arguments from the wrong entries.
    followUnknownCall(&instruction);
    return Ref<Object>(&instruction);
}

// Needs a tracked register value that is an address, direct or in memory. With another value or no
// file the result is null, and makeCall falls back to a call by address.
MethodPE* Parser_IntelVM::getVirtualTarget(int regId, int slot) const
{
    ExpressionC* value = getRegisterValue(regId);
    ObjectFilePE* file = m_state->m_file;
    if (!file)
        return nullptr;
    if (auto* address = asKindOf<AddressIdentifierC>(value))
        return file->getVirtualMethod(address->getAddress(), slot);
    if (auto* memory = asKindOf<IndirectAddressIdentifierC>(value))
        return file->getVirtualMethod(memory->getAddress(), slot);
    return nullptr;
}

// Goes one step from a local variable or stack slot to the value last recorded for it, null if
// none is recorded. Another kind of expression counts as its own value.
ExpressionC* Parser_IntelVM::lastStoredValue(ExpressionC* value) const
{
    if (auto* field = asKindOf<codemodel::FieldIdentifierC>(value);
        field && field->getVariable() && field->getVariable()->getScope() == codemodel::kScopeLocal) {
        const auto found = m_state->m_variableValues.find(field->getVariable());
        return found != m_state->m_variableValues.end() ? found->second.get() : nullptr;
    }
    auto* slot = asKindOf<StackIdentifierC>(value);
    if (!slot)
        return value;
    const std::int64_t i = frameSlotIndex(*slot);
    // Positive slot indices are arguments and negative ones locals, both filed under positive
    // keys: index -2 reads key 2 of m_localValues. Index 0 belongs to neither and yields null.
    const auto& values = i > 0 ? m_state->m_argumentValues : m_state->m_localValues;
    auto found = values.find(i > 0 ? i : -i);
    return i != 0 && found != values.end() ? found->second.get() : nullptr;
}

Ref<Object> Parser_IntelVM::makeNamedCall(MethodPE* callee)
{
    codemodel::NamespaceC* ns = callee->getNamespace();
    if (ns) {
        auto call = made<codemodel::NamespaceCallC>();
        call->setNamespaceToken(ns->getNameToken());
        call->setNameToken(callee->getNameToken());
        return bindArguments(call, callee);
    }
    auto call = made<codemodel::GlobalCallC>();
    call->setNameToken(callee->getNameToken());
    return bindArguments(call, callee);
}

// A static callee is written by name alone, unless it is thiscall. The rest become calls on an
// object, which is ECX for thiscall and the top stack entry otherwise.
Ref<Object> Parser_IntelVM::makeMethodCall(MethodPE* callee)
{
    const int callType = callee->getCallType();
    if (callee->isStatic() && callType != MethodPE::kCallThiscall)
        return makeNamedCall(callee);
    auto call = made<codemodel::ObjectCallC>();
    codemodel::NamespaceC* ns = callee->getNamespace();
    TokenDictionary* dictionary = m_state->m_dictionary;
    if (ns && dictionary) {
        Token name;
        dictionary->addToGroup(name, ns->getNameToken());
        dictionary->addToGroup(name, Token(parsing::kOpScope, Token::kOperator));
        dictionary->addToGroup(name, callee->getNameToken());
        call->setNameToken(name);
    } else {
        call->setNameToken(callee->getNameToken());
    }
    call->setOperator(Token(parsing::kOpArrow, Token::kOperator));
    if (callType == MethodPE::kCallThiscall) {
        call->setObject(makeRegisterExpression(reg::kECX).get());
        MethodPE* current = m_state->m_method;
        // The caller hands its own `this` to a member of a class: it is a member of it too.
        if (ns && current && current != callee && !current->getNamespace() &&
            lastStoredValue(getRegisterValue(reg::kECX)) == m_state->m_thisConstant.get()) {
            ns->addChild(current);
            // The namespace is set by hand only if addChild has left it empty.
            if (!current->getNamespace())
                current->setNamespace(ns);
        }
    } else {
        // The object has to leave the stack before bindArguments runs, which counts its entries
        // from whatever is then the top.
        Ref<Object> object = m_stack->pop();
        auto* expression = dynamic_cast<ExpressionC*>(object.get());
        call->setObject(expression ? expression : m_state->m_uninitialized.get());
    }
    return bindArguments(call, callee);
}

Ref<Object> Parser_IntelVM::bindArguments(Ref<CallExpressionC> call, MethodPE* callee)
{
    Ref<ExpressionC> target;
    const std::optional<std::int64_t> freedAfter = argumentsFreedAfterCall();
    // A callee whose parameters are not known removes what the code after the call shows, or
    // nothing (cdecl).
    std::int64_t popped = freedAfter.value_or(0);
    if ((callee->getFlagsPE() & MethodPE::kParametersFinal) != 0) {
        const int n = m_stack->size();
        const int a = callee->getParamCount();
        const int h = static_cast<int>(callee->getFlagsPE() & MethodPE::kHiddenArgumentMask);
        // Registers saved before the frame was set aside are no arguments.
        const int k = std::max(0, std::min(a, pushedSinceAdjust() - h));
        // With three parameters, one hidden slot and three pushes, k is 2: the arguments come from
        // entries n - 2 and n - 3, and the third is fetched by the second loop.
        const auto& items = m_stack->items();
        // The top of the stack is the last entry: hidden slots first, then the arguments.
        if (h == 1 && n > 0)
            target =
                Ref<ExpressionC>(dynamic_cast<ExpressionC*>(items[static_cast<std::size_t>(n - 1)].get()));
        for (int i = 0; i < k; ++i) {
            Object* entry = items[static_cast<std::size_t>(n - h - 1 - i)].get();
            auto* argument = dynamic_cast<ExpressionC*>(entry);
            call->addParam(argument ? argument : m_state->m_uninitialized.get());
        }
        // outgoingArgument gets the index among the arguments that were not pushed and the byte
        // offset among all parameters, so with k = 2 the third argument asks for (0, 8).
        for (int i = k; i < a; ++i)
            call->addParam(outgoingArgument(i - k, 4 * i).get());
        // stdcall and thiscall callees remove all their argument slots, also those stored with
        // MOV where the caller set space aside; cdecl ones leave them.
        const int type = callee->getCallType();
        // A known convention outweighs the code after the call. Other callees keep the count found
        // there or, failing that, the hidden and pushed slots used here, such as 1 + 2 = 3.
        if (type == MethodPE::kCallStdcall || type == MethodPE::kCallThiscall)
            popped = MethodScan::getParameterSlots(callee);
        else if (type == MethodPE::kCallCdecl)
            popped = 0;
        else if (!freedAfter)
            popped = std::min(n, h) + k;
    }
    // Popping comes after the loops above, which still need the entries on the stack.
    followCall(call.get(), popped);
    // Must come before makeResultAssignment, which asks the call for its method.
    call->setMethod(callee);
    // The call leaves its result in EAX and ECX changed: what they held before is gone.
    setRegisterValue(reg::kEAX, nullptr);
    setRegisterValue(reg::kECX, nullptr);
    if (target)
        return makeResultAssignment(call, target);
    // An unknown return type is treated like void: the bare call becomes the statement and no
    // assignment is made.
    TypeBase* type = callee->getReturnType();
    if (!type || type->getBasicKind() == BasicType::Void)
        return call;
    return makeResultAssignment(call, nullptr);
}

Ref<AssignmentExpressionC> Parser_IntelVM::makeResultAssignment(Ref<CallExpressionC> call,
                                                                Ref<ExpressionC> target)
{
    Ref<ExpressionC> left = target;
    if (!left) {
        // With no explicit target the result lands in EAX, except for a callee flagged with hidden
        // arguments, whose result goes to a stack return expression.
        auto* callee = asKindOf<MethodPE>(call->getMethod());
        left = callee && (callee->getFlagsPE() & MethodPE::kHiddenArgumentMask) != 0
                   ? makeStackReturnExpression(0)
                   : makeRegisterExpression(reg::kEAX);
    }
    auto a = made<AssignmentExpressionC>();
    a->setLeft(left.get());
    a->setOperator(Token(parsing::kOpAssign, Token::kOperator));
    a->setRight(call.get());
    return a;
}

Ref<CallExpressionC> Parser_IntelVM::makeIndirectCall(codemodel::VariableC* variable)
{
    auto call = made<codemodel::IndirectCallC>();
    call->setVariable(variable);
    // The type is changed on the variable itself, not just for this call.
    variable->setType(ObjectFilePE::getFunctionPointerType());
    followUnknownCall(call.get());
    return call;
}

} // namespace olv::native
