/*
 * Simulates the registers and stack frame of one x86 function, so that frame operands can be
 * turned into locals, parameters and `this`. Positions are counted in dwords from ESP at entry: 0
 * is the return address, positive slots are arguments and negative ones locals. ESP's depth is
 * m_espAdjust plus the entries on m_stack, and EBP's is m_ebpBase, each with a flag saying that it
 * is lost. recordAssignment moves these positions and the register values, and frameVariable reads
 * them to name an operand. Jumps save the frame under a label's key, and meetLabelFrame merges it
 * back when the label is reached.
 */
#include "native/IntelVMMachine.h"

#include "native/MethodScan.h"
#include "native/ObjectFilePE.h"
#include "native/X86Registers.h"

#include "codemodel/ParsedDocumentTree.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>

namespace olv::native {

using codemodel::ExpressionC;
using codemodel::VariableC;

// createState must run first, because resetMachine takes the method, dictionary and pool from the
// state it made.
IntelVMMachine::IntelVMMachine(MethodPE* method) : m_stack(make<StackObject>())
{
    createState(method);
    resetMachine();
}

IntelVMMachine::~IntelVMMachine() = default;

// Without a method the file, dictionary and pool stay null, and the code below tests the
// dictionary and pool before using them. The output and declaration targets start as null too, so
// declare drops variables until one of them is set.
void IntelVMMachine::createState(MethodPE* method)
{
    m_state = make<Parser_IntelVM_State>();
    m_state->m_method = method;
    m_state->m_file = method ? method->getOwner() : nullptr;
    m_state->m_dictionary = method ? method->getDictionary() : nullptr;
    m_state->m_pool = m_state->m_file ? m_state->m_file->getObjectPool() : nullptr;
    m_state->m_retCount = 0;
    m_output = nullptr;
    m_declarations = nullptr;
}

// Sets the registers and frame positions as they are at the function's entry. The entries on
// m_stack and the maps of locals and label frames in m_state are not touched here.
void IntelVMMachine::resetMachine()
{
    Parser_IntelVM_State& s = *m_state;
    const DecompilerVocabulary& words = decompilerVocabulary();
    auto unknown = make<codemodel::UnknownExpressionC>();
    unknown->setToken(s.m_dictionary,
                      s.m_dictionary ? s.m_dictionary->getToken(words.uninitialized.view()) : Token());
    s.m_uninitialized = unknown;
    // With a pool the constants are its shared nodes; without one this machine makes its own.
    if (s.m_pool) {
        s.m_thisConstant = s.m_pool->getConstant(Token(parsing::kKwThis, Token::kKeyword));
        s.m_stackConstant =
            s.m_pool->getConstant(s.m_dictionary ? s.m_dictionary->getToken(words.stack.view()) : Token());
    } else {
        s.m_thisConstant = made<codemodel::ConstantKeywordC>();
        static_cast<codemodel::ConstantKeywordC&>(*s.m_thisConstant)
            .setNameToken(Token(parsing::kKwThis, Token::kKeyword));
        s.m_stackConstant = made<codemodel::UnknownExpressionC>();
    }
    // This has to come before ECX and ESP get their own values below, since it overwrites the
    // whole table.
    setAllRegisters(s.m_uninitialized.get());

    s.m_thisOnStack = false;
    MethodPE* method = s.m_method;
    const int callType = method ? method->getCallType() : MethodPE::kCallUnknown;
    // Call type 3 finds `this` in ECX. Any other method that is not static has it in stack slot 1,
    // which shifts the parameters by one slot in frameVariable and frameSlotIndex.
    if (callType == 3)
        m_registers[reg::kECX - reg::kGeneral32] = s.m_thisConstant;
    else if (method && !method->isStatic())
        s.m_thisOnStack = true;

    m_espAdjust = m_ebpBase = m_stackAtAdjust = 0;
    // A function entered by a call has its return address at ESP, whether or not discovery saw
    // the call (a callback, a function reached through a table); only handlers and blocks that
    // jumps reach start elsewhere.
    m_espLost = callType == MethodPE::kCallHandler || callType == MethodPE::kCallIrregular;
    // EBP still belongs to the caller at entry. It becomes usable as a frame base once
    // trackFrameRegister sees it copied from a known ESP.
    m_ebpLost = true;
    m_registers[reg::kESP - reg::kGeneral32] = s.m_stackConstant;
}

// --- Registers ----------------------------------------------------------------------------------

ExpressionC* IntelVMMachine::getRegisterValue(int regId) const
{
    if (regId < reg::kGeneral32 || regId >= reg::kGeneral32 + kGeneralCount)
        return nullptr;
    return m_registers[regId - reg::kGeneral32].get();
}

ExpressionC* IntelVMMachine::getRegisterValueOf(const Object* expression) const
{
    const int id = getRegisterId(expression);
    return id >= 0 ? getRegisterValue(id) : nullptr;
}

// Returns true only when the value was stored. A write to a byte or word register stores nothing
// and instead clears the full register that contains it, because the old value no longer describes
// all of its bits.
bool IntelVMMachine::setRegisterValue(int regId, ExpressionC* value)
{
    if (regId >= reg::kGeneral32 && regId < reg::kGeneral32 + kGeneralCount) {
        m_registers[regId - reg::kGeneral32] = value;
        return true;
    }
    // Byte ids 4 to 7 name the high bytes of the same four registers as ids 0 to 3, so only two
    // bits count: id 6 gives 6 & 3 = 2. Word ids keep the third bit, as they cover eight
    // registers.
    if (regId >= 0 && regId < reg::kGeneral32)
        m_registers[(regId & 3) | (regId >= reg::kGeneral16 ? regId & 4 : 0)] = nullptr;
    return false;
}

void IntelVMMachine::setRegisterValueOf(const Object* expression, ExpressionC* value)
{
    if (const int id = getRegisterId(expression); id >= 0)
        setRegisterValue(id, value);
}

void IntelVMMachine::setAllRegisters(ExpressionC* value)
{
    for (auto& slot : m_registers)
        slot = value;
}

// Copies the register values alone; the stack and the frame positions stay this machine's own.
void IntelVMMachine::copyRegisters(const IntelVMMachine& other)
{
    m_registers = other.m_registers;
}

// Looks up one step only: the value found is not resolved further. A register without a value
// stands for itself, and an expression that is no register comes back unchanged.
ExpressionC* IntelVMMachine::currentValue(ExpressionC* expression) const
{
    if (getRegisterId(expression) >= 0)
        if (ExpressionC* value = getRegisterValueOf(expression))
            return value;
    return expression;
}

// Makes one node for each register id and hands the same node out again afterwards, so that
// comparing pointers is enough to recognise a register. An id outside the table gives null.
Ref<ExpressionC> IntelVMMachine::makeRegisterExpression(int regId)
{
    if (regId < 0 || regId >= static_cast<int>(m_state->m_registerExpressions.size()))
        return nullptr;
    Ref<ExpressionC>& cached = m_state->m_registerExpressions[regId];
    if (!cached) {
        auto node = made<RegisterIdentifierC>();
        node->setRegisterId(regId);
        cached = m_state->m_pool ? m_state->m_pool->internExpression(node.get()) : Ref<ExpressionC>(node);
    }
    return cached;
}

// Gives -1 for null as well as for an expression that is no register, so callers need only one
// test.
int IntelVMMachine::getRegisterId(const Object* expression)
{
    auto* r = dynamic_cast<const RegisterIdentifierC*>(expression);
    return r ? r->getRegisterId() : -1;
}

int IntelVMMachine::getAssignedRegister(const Object* statement)
{
    auto* a = dynamic_cast<const codemodel::AssignmentExpressionC*>(statement);
    return a ? getRegisterId(a->getLeft()) : -1;
}

Integer* IntelVMMachine::getIntegerConstant(const Object* expression)
{
    auto* c = dynamic_cast<const codemodel::ConstantExpressionC*>(expression);
    return c ? dynamic_cast<Integer*>(c->getConstant()) : nullptr;
}

// --- Frame operands -----------------------------------------------------------------------------

std::int64_t IntelVMMachine::slotOf(int regId, std::int64_t byteOffset) const
{
    // The base is how many dwords the register lies below the entry ESP. With m_espAdjust 2 and
    // three pushed entries, [ESP+24] is 24 / 4 - 5 = 1, the first slot above the return address.
    // The division truncates, so the offset should be a multiple of 4.
    const std::int64_t base = regId == reg::kESP ? m_espAdjust + m_stack->size() : m_ebpBase;
    return byteOffset / 4 - base;
}

// Null means that the operand has no name: its base register is lost, it is the return address, or
// its slot is outside the known locals and parameters. A lookup can change things: it may declare
// a local or lengthen the method's parameter list.
Object* IntelVMMachine::frameVariable(int regId, std::int64_t byteOffset)
{
    if (!((regId == reg::kESP && !m_espLost) || (regId == reg::kEBP && !m_ebpLost)))
        return nullptr;
    if (byteOffset % 4 != 0)
        return unalignedLocal(regId, byteOffset);
    std::int64_t c = slotOf(regId, byteOffset);
    if (c == 0)
        return nullptr;
    if (c < 0)
        return isLocalSlot(-c) ? getLocal(-c) : nullptr;
    if (m_state->m_thisOnStack) {
        if (c == 1)
            return m_state->m_thisConstant.get();
        --c;
    }
    MethodPE* method = m_state->m_method;
    if (!method)
        return nullptr;
    // Hidden arguments come before the declared parameters. With `this` on the stack and one
    // hidden argument, slot 1 is `this`, slot 2 is stackReturn_1 and slot 3 is the first
    // parameter.
    const int hidden = static_cast<int>(method->getFlagsPE() & MethodPE::kHiddenArgumentMask);
    if (c <= hidden)
        return getStackReturn(static_cast<int>(c - 1));
    const std::int64_t p = c - hidden;
    // An access beyond the known parameters is taken as proof of more of them, and the list grows
    // to reach it. Once settleReturn has marked the list final, or beyond kMaxGrownParameters, the
    // operand stays unnamed.
    if (p > method->getParamCount()) {
        if ((method->getFlagsPE() & MethodPE::kParametersFinal) != 0 || p > kMaxGrownParameters)
            return nullptr;
        method->ensureParameterCount(static_cast<int>(p));
    }
    return method->getParams()->get(static_cast<int>(p - 1));
}

// An operand that frameVariable cannot name keeps its register and byte offset in a
// StackIdentifierC, so nothing about it is lost.
Ref<ExpressionC> IntelVMMachine::makeStackOperand(int regId, int byteOffset)
{
    Object* variable = frameVariable(regId, byteOffset);
    if (variable && variable == m_state->m_thisConstant.get())
        return m_state->m_thisConstant;
    if (auto* v = dynamic_cast<VariableC*>(variable)) {
        auto field = made<codemodel::FieldIdentifierC>();
        field->setVariable(v);
        return field;
    }
    auto operand = made<StackIdentifierC>();
    operand->set(regId, byteOffset);
    return operand;
}

Ref<codemodel::ExpressionC> IntelVMMachine::outgoingArgument(int index, int byteOffset)
{
    // Arguments stored with MOV into the space the function set aside below its locals (rather
    // than pushed) lie at [ESP], [ESP+4], ... when the call is made.
    if (index < m_espAdjust) {
        // The index was compared with m_espAdjust, the space reserved without pushes, so an
        // argument beyond that space is not looked up and comes out as the uninitialized
        // expression.
        auto* slot = dynamic_cast<codemodel::VariableC*>(frameVariable(reg::kESP, byteOffset));
        if (slot && slot->getScope() == codemodel::kScopeLocal) {
            auto field = made<codemodel::FieldIdentifierC>();
            field->setVariable(slot);
            return field;
        }
    }
    return m_state->m_uninitialized;
}

Ref<VariableC> IntelVMMachine::newVariable(const String& name, TypeBase* type) const
{
    auto variable = make<VariableC>();
    variable->setName(name);
    variable->setScope(codemodel::kScopeLocal);
    variable->setType(Ref<TypeBase>(type));
    return variable;
}

// The declaration block has precedence over the output. With neither set the variable exists but
// is declared nowhere.
void IntelVMMachine::declare(VariableC* variable)
{
    if (m_declarations)
        m_declarations->addChild(variable);
    else if (m_output)
        m_output->add(Ref<Object>(variable));
}

VariableC* IntelVMMachine::unalignedLocal(int regId, std::int64_t byteOffset)
{
    // Bytes from the entry ESP; the dword slot holding the byte and the byte's place in it.
    const std::int64_t base = regId == reg::kESP ? m_espAdjust + m_stack->size() : m_ebpBase;
    const std::int64_t entry = byteOffset - 4 * base;
    // Rounds down for negative values, where plain division would round towards zero. With EBP's
    // base 1, [EBP-5] is entry byte -9, which lies in slot -3 at place 3, and the variable is
    // var_2_3.
    const std::int64_t slot = entry >= 0 ? entry / 4 : -((-entry + 3) / 4);
    const std::int64_t n = -slot;
    if (!isLocalSlot(n))
        return nullptr;
    // A byte or word kept on its own (a flag unoptimised code parks in the frame): a variable
    // of its own, named after the dword that holds it and its place there.
    const std::int64_t key = -(4 * n + (entry - 4 * slot));
    // The key is negative, while getLocal uses n - 1, which is never negative. Whole slots and
    // their parts can therefore share one map without clashing.
    Ref<VariableC>& local = m_state->m_locals[key];
    if (!local) {
        m_nameBuffer.setLength(0);
        m_nameBuffer.append("var_")
            .append(String::valueOf(static_cast<long long>(n - 1)))
            .append("_")
            .append(String::valueOf(static_cast<long long>(entry - 4 * slot)));
        local = newVariable(m_nameBuffer.toString(), ObjectFilePE::getDwordType().get());
        declare(local.get());
    }
    return local.get();
}

// A local must lie within the current stack depth. The slot EBP points at is excluded while EBP is
// known: after PUSH EBP and MOV EBP, ESP the base is 1, and slot 1 holds the saved EBP rather than
// a local.
bool IntelVMMachine::isLocalSlot(std::int64_t n) const
{
    return n >= 1 && n <= m_espAdjust + m_stack->size() && (m_ebpLost || n != m_ebpBase);
}

// One variable exists for each slot in this state, declared on first use. The name counts from
// zero: with EBP's base 1, [EBP-4] is slot -2, so n is 2 and the name is var_1.
VariableC* IntelVMMachine::getLocal(std::int64_t n)
{
    if (n < 1)
        return nullptr;
    Ref<VariableC>& local = m_state->m_locals[n - 1];
    if (!local) {
        m_nameBuffer.setLength(0);
        m_nameBuffer.append("var_").append(String::valueOf(static_cast<long long>(n - 1)));
        local = newVariable(m_nameBuffer.toString(), ObjectFilePE::getDwordType().get());
        declare(local.get());
    }
    return local.get();
}

// The first hidden slot takes the method's return type when there is one, and the others are
// dwords. Unlike a local, the variable is not declared but added to the pool's fields.
VariableC* IntelVMMachine::getStackReturn(int index)
{
    if (index < 0)
        return nullptr;
    Ref<VariableC>& slot = m_state->m_stackReturns[index + 1];
    if (!slot) {
        MethodPE* method = m_state->m_method;
        TypeBase* type = index == 0 && method ? method->getReturnType() : nullptr;
        slot = newVariable("stackReturn_" + String::valueOf(index + 1),
                           type ? type : ObjectFilePE::getDwordType().get());
        if (m_state->m_pool)
            m_state->m_pool->addField(slot.get());
    }
    return slot.get();
}

Ref<ExpressionC> IntelVMMachine::makeStackReturnExpression(int index)
{
    VariableC* variable = getStackReturn(index);
    if (m_state->m_pool)
        return m_state->m_pool->getFieldIdentifier(variable);
    auto field = made<codemodel::FieldIdentifierC>();
    field->setVariable(variable);
    return field;
}

// --- State changes ------------------------------------------------------------------------------

void IntelVMMachine::recordAssignment(const codemodel::BinaryExpressionC& assignment)
{
    ExpressionC* left = assignment.getLeft();
    const Token op = assignment.getOperator();
    ExpressionC* right = assignment.getRight();
    // The right side is resolved now, so the record holds what a register contained at this point
    // and does not change when that register is written later.
    ExpressionC* value = currentValue(right);
    if (const int g = getRegisterId(left); g >= 0) {
        // For a general register only a plain assignment leaves a known value; a compound one such
        // as += clears it. ESP and EBP go to trackFrameRegister first, and the value is stored
        // only if that returns false.
        if (g != reg::kESP && g != reg::kEBP)
            setRegisterValue(g, op.getId() == parsing::kOpAssign ? value : nullptr);
        else if (!trackFrameRegister(g, op, right, value))
            setRegisterValue(g, value);
        return;
    }
    if (auto* field = dynamic_cast<codemodel::FieldIdentifierC*>(left);
        field && field->getVariable() && field->getVariable()->getScope() == codemodel::kScopeLocal) {
        m_state->m_variableValues[field->getVariable()] = op.getId() == parsing::kOpAssign ? value : nullptr;
        return;
    }
    auto* slot = dynamic_cast<StackIdentifierC*>(left);
    if (!slot || slot->getIndex() % 4 != 0)
        return;
    const int base = slot->getRegisterId();
    if (!((base == reg::kESP && !m_espLost) || (base == reg::kEBP && !m_ebpLost)))
        return;
    // Arguments are filed under their positive index and locals under their depth. Index 0 is
    // recorded nowhere: it is the return address, or `this` when that is on the stack.
    const std::int64_t i = frameSlotIndex(*slot);
    if (i >= 1)
        m_state->m_argumentValues[i] = value;
    else if (i < 0)
        m_state->m_localValues[-i] = value;
}

// Handles AND ESP with a mask that rounds down to a power of two from 8 to 4096 bytes. Any other
// mask or operator returns false and leaves the frame as it was.
bool IntelVMMachine::realignStack(int regId, int operatorId, const ExpressionC* value)
{
    const Integer* n = getIntegerConstant(value);
    if (regId != reg::kESP || operatorId != parsing::kOpAndAssign || !n)
        return false;
    const std::uint32_t alignment = 0u - static_cast<std::uint32_t>(n->intValue());
    if (alignment < 8 || alignment > 4096 || (alignment & (alignment - 1)) != 0)
        return false;
    // How far ESP really moves depends on its value at run time, so the largest move of a
    // dword-aligned ESP is assumed. A mask of -16 gives alignment 16 and adds 16 / 4 - 1 = 3
    // slots.
    m_espAdjust += alignment / 4 - 1;
    m_stackAtAdjust = m_stack->size();
    return true;
}

// Handles SUB ESP by an amount that is not known, reserving a fixed kDynamicSlots for it. The
// value passed in is already resolved, so a register known to hold a constant is not handled here
// but as an ordinary constant adjustment.
bool IntelVMMachine::allocateDynamic(int regId, int operatorId, const ExpressionC* value)
{
    if (regId != reg::kESP || operatorId != parsing::kOpMinusAssign || m_espLost || getIntegerConstant(value))
        return false;
    m_espAdjust += kDynamicSlots;
    m_stackAtAdjust = m_stack->size();
    return true;
}

// True means that the change was followed completely as a frame position. False asks
// recordAssignment to store the value in the register table as well.
bool IntelVMMachine::trackFrameRegister(int regId, Token op, ExpressionC* source, ExpressionC* value)
{
    if (realignStack(regId, op.getId(), value) || allocateDynamic(regId, op.getId(), value))
        return true;
    std::int64_t& base = regId == reg::kESP ? m_espAdjust : m_ebpBase;
    if (Integer* n = getIntegerConstant(value)) {
        // Remembers how many entries were pushed at this moment, so that pushedSinceAdjust counts
        // only later pushes.
        if (regId == reg::kESP)
            m_stackAtAdjust = m_stack->size();
        // The stack grows downwards, so a subtraction makes the base larger: SUB ESP, 16 adds 4
        // slots and ADD ESP, 8 takes 2 away.
        if (op.getId() == parsing::kOpMinusAssign)
            base += n->intValue() / 4;
        else if (op.getId() == parsing::kOpPlusAssign)
            base -= n->intValue() / 4;
        else
            return false;
        return true;
    }
    if (op.getId() != parsing::kOpAssign)
        return false;
    const int from = getRegisterId(source);
    if (from == reg::kESP && regId == reg::kEBP) {
        // EBP takes ESP's whole depth, pushes included, and is only as reliable as ESP: the lost
        // flag is copied along with it.
        m_ebpBase = m_stack->size() + m_espAdjust;
        m_ebpLost = m_espLost;
    } else if (from == reg::kEBP && regId == reg::kESP) {
        // ESP's position is the pushed entries plus the adjustment: it comes back to EBP's.
        m_espAdjust = m_ebpBase - m_stack->size();
        m_stackAtAdjust = m_stack->size();
        m_espLost = m_ebpLost;
    } else if (from >= 0) {
        base = 0;
    }
    // A copy between ESP and EBP also ends here, so its value still reaches the register table
    // although the position has been followed.
    return false;
}

// Leaves `this` out of the count, so the first argument after it has index 1 whether or not `this`
// is on the stack. The slot of `this` itself then gives 0, as the return address does.
std::int64_t IntelVMMachine::frameSlotIndex(const IndirectIdentifierC& operand) const
{
    std::int64_t c = slotOf(operand.getRegisterId(), operand.getIndex());
    if (c > 0 && m_state->m_thisOnStack)
        --c;
    return c;
}

// Never negative, even when pops have taken the stack below the mark.
int IntelVMMachine::pushedSinceAdjust() const
{
    return static_cast<int>(std::max<std::int64_t>(0, m_stack->size() - m_stackAtAdjust));
}

// ESP's depth falls by exactly `slots`, but only entries pushed since the last adjustment are
// popped; the rest comes off m_espAdjust. With 3 slots and 2 such pushes, two entries go and
// m_espAdjust drops by 1.
void IntelVMMachine::popArguments(std::int64_t slots)
{
    if (slots <= 0)
        return;
    const std::int64_t pushed = std::min<std::int64_t>(slots, pushedSinceAdjust());
    for (std::int64_t i = 0; i < pushed; ++i)
        m_stack->pop();
    m_espAdjust -= slots - pushed;
    m_stackAtAdjust = std::min<std::int64_t>(m_stackAtAdjust, m_stack->size());
}

int IntelVMMachine::countArgumentSlots() const
{
    return m_state->m_method ? MethodScan::getParameterSlots(m_state->m_method) : 0;
}

void IntelVMMachine::settleReturn(int popped)
{
    // Set before the early return, because meetLabelFrame needs to know of a RET even when nothing
    // can be settled from it.
    m_afterReturn = true;
    MethodPE* method = m_state->m_method;
    // The return says something about the parameters only if ESP is known and no reserved space is
    // left in m_espAdjust.
    if (!method || m_espLost || m_espAdjust != 0)
        return;
    const int slots = countArgumentSlots();
    const int pops = popped / 4;
    // The bytes a RET removes show how many argument slots there are: RET 12 means 3, so a shorter
    // list grows to 3. This must happen before the list is marked final below.
    if (pops > slots && (method->getFlagsPE() & MethodPE::kParametersFinal) == 0 &&
        pops <= kMaxGrownParameters)
        method->ensureParameterCount(pops);
    method->setFlagsPE(method->getFlagsPE() | MethodPE::kParametersFinal);
    // A call type that is already known is kept. If the RET removes nothing and no argument slots
    // were found, the type stays unknown.
    if (method->getCallType() == MethodPE::kCallUnknown) {
        if (popped > 0)
            method->setCallType(0);
        else if (slots > 0)
            method->setCallType(1);
    }
}

// --- Frames along jumps --------------------------------------------------------------------------

FrameState IntelVMMachine::frameState() const
{
    FrameState frame;
    frame.stack.assign(m_stack->items().begin(), m_stack->items().end());
    frame.espAdjust = m_espAdjust;
    frame.stackAtAdjust = m_stackAtAdjust;
    frame.ebpBase = m_ebpBase;
    frame.espLost = m_espLost;
    frame.ebpLost = m_ebpLost;
    return frame;
}

// Puts back the very entries that were saved, whereas enterAt restores only their number. It also
// clears m_afterReturn, since the frame no longer stems from a RET.
void IntelVMMachine::setFrameState(const FrameState& frame)
{
    m_stack->clear();
    for (const Ref<Object>& entry : frame.stack)
        m_stack->add(entry);
    m_espAdjust = frame.espAdjust;
    m_stackAtAdjust = frame.stackAtAdjust;
    m_ebpBase = frame.ebpBase;
    m_espLost = frame.espLost;
    m_ebpLost = frame.ebpLost;
    m_afterReturn = false;
}

// Collects what the jumps to one label agree on. The first jump saves its frame and registers
// whole, and later ones only fill in lost positions, mark differences or remove register values.
void IntelVMMachine::noteJumpFrame(std::int64_t key)
{
    FrameState now = frameState();
    auto [found, inserted] = m_state->m_labelFrames.try_emplace(key);
    LabelFrame& at = found->second;
    if (inserted) {
        at.frame = std::move(now);
        at.registers = m_registers;
        return;
    }
    // A lost depth gives way to a known one; two known ones that differ are noted.
    if (at.frame.espLost && !now.espLost)
        at.frame.takeEsp(now);
    else if (!now.espLost && !at.frame.sameEsp(now))
        at.differs = true;
    if (at.frame.ebpLost && !now.ebpLost)
        at.frame.takeEbp(now);
    else if (!now.ebpLost && !at.frame.sameEbp(now))
        at.differs = true;
    // Values are compared as pointers, so two separate nodes with equal content count as
    // different. Once cleared, a register stays cleared for this label.
    for (int g = 0; g < kGeneralCount; ++g)
        if (at.registers[g] != m_registers[g])
            at.registers[g] = nullptr;
}

// The first frame seen at an address is kept, unless its ESP was lost and the present one is
// known.
void IntelVMMachine::noteExitFrame(std::int64_t address)
{
    auto [found, inserted] = m_state->m_exitFrames.try_emplace(address);
    if (inserted || (found->second.espLost && !m_espLost))
        found->second = frameState();
}

void IntelVMMachine::enterAt(const FrameState& frame)
{
    m_stack->clear();
    // Only the depth carries over: each entry becomes the uninitialized expression, so no value
    // pushed elsewhere can be taken for one pushed here.
    for (std::size_t i = 0; i < frame.stack.size(); ++i)
        m_stack->add(m_state->m_uninitialized);
    m_espAdjust = frame.espAdjust;
    m_stackAtAdjust = frame.stackAtAdjust;
    m_ebpBase = frame.ebpBase;
    m_espLost = frame.espLost;
    m_ebpLost = frame.ebpLost;
}

// Returns true when known depths disagree at the label. `afterEnd` means that control does not run
// into the label from above, so the frame comes from the jumps alone; `withRegisters` matters only
// in that case.
bool IntelVMMachine::meetLabelFrame(std::int64_t key, bool afterEnd, bool withRegisters)
{
    const auto found = m_state->m_labelFrames.find(key);
    if (found == m_state->m_labelFrames.end()) {
        if (!afterEnd)
            return false;
        // No jump here came first: a later one may have been found by an earlier sweep. The
        // frame a RET left is none of this code's; after a jump (through a table the sweep did
        // not read, over a loop's body) the depth likely runs on.
        if (const auto earlier = m_state->m_earlierFrames.find(key);
            earlier != m_state->m_earlierFrames.end()) {
            setFrameState(earlier->second);
        } else {
            // Noted so that labelDepths can supply a frame for this label if a jump to it turns up
            // later in the sweep.
            m_state->m_unframedLabels.push_back(key);
            if (m_afterReturn)
                m_espLost = m_ebpLost = true;
        }
        m_afterReturn = false;
        return false;
    }
    m_afterReturn = false;
    const LabelFrame& at = found->second;
    if (afterEnd) {
        setFrameState(at.frame);
        if (withRegisters)
            m_registers = at.registers;
        return at.differs;
    }
    // Control also arrives from above here, so the current frame stands and only its lost
    // positions are taken from the jumps. A difference between known positions is reported but not
    // resolved, and the registers are left alone.
    FrameState now = frameState();
    bool differs = at.differs;
    if (now.espLost && !at.frame.espLost)
        now.takeEsp(at.frame);
    else if (!at.frame.espLost && !now.sameEsp(at.frame))
        differs = true;
    if (now.ebpLost && !at.frame.ebpLost)
        now.takeEbp(at.frame);
    else if (!at.frame.ebpLost && !now.sameEbp(at.frame))
        differs = true;
    setFrameState(now);
    return differs;
}

// Extracts from a finished sweep the frames a later one can start from, with `keyShift` taken off
// each key: key 120 with shift 100 is stored under 20. With `unframedOnly` it covers just the
// labels that were met before any jump to them and got a frame afterwards.
std::map<std::int64_t, FrameState> IntelVMMachine::labelDepths(const Parser_IntelVM_State& sweep,
                                                               std::int64_t keyShift, bool unframedOnly)
{
    std::map<std::int64_t, FrameState> depths;
    auto add = [&](std::int64_t key, const FrameState& frame) {
        // With both registers lost the frame tells nothing about depth, so it is left out.
        if (frame.espLost && frame.ebpLost)
            return;
        FrameState& kept = depths[key - keyShift] = frame;
        // Entries other than plain registers become null but keep their place, because the number
        // of entries is part of ESP's depth.
        for (Ref<Object>& entry : kept.stack)
            if (getRegisterId(entry.get()) < 0)
                entry = nullptr;
        // Values pushed before the place are no arguments of its calls.
        kept.stackAtAdjust = static_cast<std::int64_t>(kept.stack.size());
    };
    if (unframedOnly) {
        for (const std::int64_t key : sweep.m_unframedLabels)
            if (const auto found = sweep.m_labelFrames.find(key); found != sweep.m_labelFrames.end())
                add(key, found->second.frame);
    } else {
        for (const auto& [key, at] : sweep.m_labelFrames)
            add(key, at.frame);
    }
    return depths;
}

// Gives null when there is no dictionary to make the comment token, and depthNote and
// dynamicAllocationNote pass that null on to their callers.
Ref<Object> IntelVMMachine::commentLine(const String& text) const
{
    TokenDictionary* dictionary = m_state->m_dictionary;
    if (!dictionary)
        return nullptr;
    auto note = make<codemodel::ObjectComment>();
    note->setDictionary(dictionary);
    note->addComment(dictionary->getCommentToken(("// " + text).view()));
    return note;
}

Ref<Object> IntelVMMachine::depthNote() const
{
    return commentLine(decompilerVocabulary().depthsDiffer);
}

Ref<Object> IntelVMMachine::dynamicAllocationNote() const
{
    return commentLine(decompilerVocabulary().dynamicAllocation);
}

// With a pool the identifier is the pool's node for that token; otherwise each call makes a new
// one. Without a dictionary the token is empty and the text is lost.
Ref<codemodel::ExpressionC> IntelVMMachine::identifier(const String& text)
{
    TokenDictionary* dictionary = m_state->m_dictionary;
    const Token token = dictionary ? dictionary->getToken(text.view()) : Token();
    if (m_state->m_pool)
        return m_state->m_pool->getIdentifier(token);
    auto node = made<codemodel::IdentifierExpressionC>();
    node->setNameToken(token);
    return node;
}

} // namespace olv::native

// This explicit instantiation emits the template's members for the state class in this translation
// unit.
template class olv::ClassRecord<olv::native::Parser_IntelVM_State>;
