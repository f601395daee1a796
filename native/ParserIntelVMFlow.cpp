// Control flow rebuilt by the decoding pass in its one forward sweep: conditions from the
// statement that last set the flags, if blocks for forward conditional jumps with an else
// when the body ends in a forward goto, gotos and labels, switches over jump tables, SETcc and
// exception-handler code decoded inline where the function jumps into it.
#include "native/ParserIntelVM.h"
#include "native/X86Registers.h"

#include "native/MethodScan.h"
#include "native/ObjectFilePE.h"
#include "native/RegisterLiveness.h"
#include "native/X86OpcodeTable.h"

#include "codemodel/Calls.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Statements.h"
#include "parsing/CodeKeywordTables.h"

#include <memory>

namespace olv::native {

using codemodel::AssignmentExpressionC;
using codemodel::ExpressionC;
using codemodel::GotoStatementC;
using codemodel::ObjectBlock;

namespace {

// The operator that holds on the fall-through path of a conditional jump, by condition code.
constexpr int kFallThrough[17] = {
    0,                        // JO
    0,                        // JNO
    parsing::kOpGreaterEqual, // JB
    parsing::kOpLess,         // JAE
    parsing::kOpNotEqual,     // JE
    parsing::kOpEqual,        // JNE
    parsing::kOpGreater,      // JBE
    parsing::kOpLessEqual,    // JA
    parsing::kOpGreaterEqual, // JS
    parsing::kOpLess,         // JNS
    0,                        // JP
    0,                        // JNP
    parsing::kOpGreaterEqual, // JL
    parsing::kOpLess,         // JGE
    parsing::kOpGreater,      // JLE
    parsing::kOpLessEqual,    // JG
    0,                        // JCXZ, JECXZ
};

// An assignment that works on its own target sets the flags though written with "=": a
// 32-bit shift right or division (x = (T) x >> n) or a negation (x = -x).
bool isComputedAssignment(const AssignmentExpressionC& a)
{
    // Operands are compared by node identity, so the target must be the very same expression
    // object on both sides; an equal but separate node does not count.
    const ExpressionC* target = a.getLeft();
    const ExpressionC* value = a.getRight();
    if (auto* negation = asKindOf<codemodel::PreUnaryExpressionC>(value))
        return negation->getOperator().getId() == parsing::kOpMinus && negation->getExpression() == target;
    auto* binary = asKindOf<codemodel::ArithmeticExpressionC>(value);
    const int operatorId = binary ? binary->getOperator().getId() : 0;
    if (operatorId != parsing::kOpShiftRight && operatorId != parsing::kOpDivide)
        return false;
    // The cast is required: a shift or division written straight on the target, without one, is
    // not recognised here.
    auto* cast = asKindOf<codemodel::CastExpressionC>(binary->getLeft());
    return cast && cast->getExpression() == target;
}

// The general registers (bit 0 EAX to bit 7 EDI) the statement writes, in whole or in part.
unsigned writtenRegisters(const Object* statement)
{
    // Covers assignments, POP and prefix operators such as an increment. Other statements, calls
    // among them, count as writing nothing.
    const Object* target = nullptr;
    if (auto* a = asKindOf<AssignmentExpressionC>(statement))
        target = a->getLeft();
    else if (auto* pop = asKindOf<PopAsm>(statement))
        target = pop->getObject();
    else if (auto* step = asKindOf<codemodel::PreUnaryExpressionC>(statement))
        target = step->getExpression();
    // A memory target gives 0 even when registers form its address, since those are read and not
    // written.
    return asKindOf<RegisterIdentifierC>(target) ? RegisterLiveness::readsOf(target) : 0;
}

bool endsFlow(const Object* statement)
{
    // A conditional does not end the flow, because its fall-through path goes on.
    return asKindOf<codemodel::ReturnStatementC>(statement) || asKindOf<GotoStatementC>(statement) ||
           asKindOf<codemodel::SwitchC>(statement) || asKindOf<x86::Return>(statement);
}

} // namespace

int Parser_IntelVM::fallThroughOperator(int conditionCode)
{
    // The result 0 means that no comparison operator fits. An invalid code such as -1 gets it too,
    // so callers need only one test.
    return conditionCode >= 0 && conditionCode < 17 ? kFallThrough[conditionCode] : 0;
}

// --- Conditions ---------------------------------------------------------------------------------

int Parser_IntelVM::findLastFlagSetter()
{
    // Walks back over at most kFlagSetterWindow statements and returns an index into m_output, or
    // -1. After a call, -1 comes with m_lastFlagSetter cleared; in the other cases that member
    // keeps the comparison an earlier conditional used, and callers may still build on it.
    VectorObject* out = m_output;
    if (!out)
        return -1;
    const int n = out->size();
    for (int i = n - 1; i >= 0 && i >= n - kFlagSetterWindow; --i) {
        Object* s = out->get(i);
        if (auto* a = asKindOf<AssignmentExpressionC>(s)) {
            if (a->getOperator().getId() != parsing::kOpAssign || isComputedAssignment(*a))
                return i;
            // A call changes the flags: no earlier comparison holds after it.
            if (asKindOf<codemodel::CallExpressionC>(a->getRight())) {
                m_lastFlagSetter = nullptr;
                return -1;
            }
            // A plain move leaves the flags alone, so the search goes on past it.
            continue;
        }
        if (asKindOf<codemodel::BinaryExpressionC>(s) || asKindOf<codemodel::UnaryExpressionC>(s))
            return i;
        // A call that stands as its own statement ends the search just like one whose result is
        // assigned.
        if (asKindOf<codemodel::CallExpressionC>(s)) {
            m_lastFlagSetter = nullptr;
            return -1;
        }
        // An earlier conditional consumed the comparison, which m_lastFlagSetter still holds.
        if (asKindOf<codemodel::ConditionalC>(s))
            return -1;
    }
    return -1;
}

// Builds the comparison the flags stand for. Arithmetic results are compared with zero, while a
// CMP supplies both sides itself. The caller picks the operator: the fall-through one for a jump,
// its negation for SETcc.
Ref<codemodel::LogicalExpressionC> Parser_IntelVM::makeCondition(Object* setter, int operatorId,
                                                                 int conditionCode)
{
    auto condition = made<FlagConditionC>();
    condition->setConditionCode(conditionCode);
    condition->setOperator(Token::operatorToken(operatorId));
    Ref<ExpressionC> zero;
    if (m_state->m_pool) {
        zero = m_state->m_pool->getIntegerExpression(0);
    } else {
        auto constant = made<codemodel::ConstantIntegerC>();
        constant->setValue(0);
        zero = constant;
    }
    if (auto* assignment = asKindOf<AssignmentExpressionC>(setter)) {
        condition->setLeft(assignment->getLeft());
        condition->setRight(zero.get());
        // The setter is kept with the condition because the statement stays in the output, and the
        // condition speaks of its result.
        condition->setSetter(Ref<Object>(setter));
    } else if (auto* binary = asKindOf<codemodel::BinaryExpressionC>(setter)) {
        if (binary->getOperator().getId() == parsing::kOpAnd) {
            // TEST EAX, EAX checks the register itself, so with JE the fall-through condition
            // reads EAX != 0. TEST EAX, 4 keeps the whole expression: (EAX & 4) != 0.
            condition->setLeft(binary->getLeft() == binary->getRight() ? binary->getLeft() : binary);
            condition->setRight(zero.get());
        } else {
            condition->setLeft(binary->getLeft());
            condition->setRight(binary->getRight());
        }
    } else if (auto* unary = asKindOf<codemodel::UnaryExpressionC>(setter)) {
        condition->setLeft(unary->getExpression());
        condition->setRight(zero.get());
        condition->setSetter(Ref<Object>(setter));
    }
    return condition;
}

void Parser_IntelVM::consumeFlagSetter(int index, codemodel::LogicalExpressionC& condition)
{
    // An index of -1 means the comparison was taken up earlier, so there is nothing to remove.
    Object* setter = index >= 0 && m_output ? m_output->get(index) : nullptr;
    if (!setter || asKindOf<AssignmentExpressionC>(setter) || asKindOf<codemodel::UnaryExpressionC>(setter))
        return;
    // A CMP or TEST lives on in the condition; an assignment stays where it is. So does a CMP
    // whose registers a move before the jump changes: the condition reads them there.
    unsigned written = 0;
    // Only statements after the setter matter; what was written before it is already part of what
    // it compared.
    for (int i = index + 1; i < m_output->size(); ++i)
        written |= writtenRegisters(m_output->get(i));
    // For CMP EAX, 5 followed by MOV EAX, 1 and a jump, both masks hold bit 0, so the comparison
    // stays in the output and the condition points to it. Without such an overlap it is removed,
    // which shifts the indices of the statements behind it.
    auto* flags = asKindOf<FlagConditionC>(&condition);
    if (flags && (written & RegisterLiveness::readsOf(setter)) != 0)
        flags->setSetter(Ref<Object>(setter));
    else
        m_output->remove(index);
}

// Saves the setter along with the values its registers hold now, so that conditionOnEarlierSetter
// can still express the comparison once those registers have changed. The index must be valid.
void Parser_IntelVM::noteFlagSetter(int index)
{
    m_lastFlagSetter = m_output->get(index);
    m_flagOperands.clear();
    unsigned written = 0;
    for (int i = index + 1; i < m_output->size(); ++i)
        written |= writtenRegisters(m_output->get(i));
    // A register already overwritten since the comparison is left out, because its tracked value
    // is no longer the one compared.
    const unsigned reads = RegisterLiveness::readsOf(m_lastFlagSetter.get()) & ~written;
    for (int bit = 0; bit < IntelVMMachine::kGeneralCount; ++bit) {
        ExpressionC* value = (reads >> bit) & 1 ? getRegisterValue(reg::kGeneral32 + bit) : nullptr;
        // Registers without a known value get no entry; a later lookup then fails instead of
        // showing the placeholder as an operand.
        if (value && value != m_state->m_uninitialized.get())
            m_flagOperands.emplace_back(reg::kGeneral32 + bit, Ref<ExpressionC>(value));
    }
}

// Serves a second jump or branch that relies on a comparison already taken up, as in CMP, JL, JE.
// Returns null when a changed operand cannot be traced back to its earlier value.
Ref<codemodel::LogicalExpressionC> Parser_IntelVM::conditionOnEarlierSetter(int operatorId, int conditionCode)
{
    Object* setter = m_lastFlagSetter.get();
    Ref<codemodel::LogicalExpressionC> condition = makeCondition(setter, operatorId, conditionCode);
    // The statements since the conditional that took the setter up, or since this branch began.
    int from = m_output ? m_output->size() : 0;
    // Stops just behind the nearest conditional; without one in this output, all of its statements
    // are checked.
    while (from > 0 && !asKindOf<codemodel::ConditionalC>(m_output->get(from - 1)))
        --from;
    unsigned written = 0;
    for (int i = from; m_output && i < m_output->size(); ++i)
        written |= writtenRegisters(m_output->get(i));
    // With no operand register touched in between, the comparison can be repeated as it stands.
    if ((written & RegisterLiveness::readsOf(setter)) == 0)
        return condition;
    // Gives the side as it was at the comparison. An unchanged side is returned as it is; a
    // changed one can be replaced only if it is a general register with a saved value.
    const auto earlier = [&](ExpressionC* side) -> Ref<ExpressionC> {
        const unsigned changed = written & RegisterLiveness::readsOf(side);
        if (changed == 0)
            return Ref<ExpressionC>(side);
        const int id = getRegisterId(side);
        // A changed operand that is more than such a register, for instance a memory address built
        // from one, cannot be swapped for a single saved value.
        if (id < reg::kGeneral32 || RegisterLiveness::readsOf(side) != changed)
            return nullptr;
        for (const auto& [regId, value] : m_flagOperands)
            if (regId == id)
                return value;
        return nullptr;
    };
    Ref<ExpressionC> left = earlier(condition->getLeft());
    Ref<ExpressionC> right = earlier(condition->getRight());
    // One lost side spoils the whole condition, since mixing an old operand with a new one would
    // state a false comparison.
    if (!left || !right)
        return nullptr;
    condition->setLeft(left.get());
    condition->setRight(right.get());
    // The setter's own registers no longer hold what it compared.
    if (auto* flags = asKindOf<FlagConditionC>(condition.get()))
        flags->setSetter(nullptr);
    return condition;
}

// Gives the conditional the test under which its body, the fall-through path, runs. When no
// operator or setter is found it returns without setting one.
void Parser_IntelVM::setCondition(IntelIfConditionalC& conditional)
{
    x86::If* branch = conditional.getBranch();
    const int code = branch ? branch->getCondition() : -1;
    const int operatorId = fallThroughOperator(code);
    if (operatorId == 0)
        return;
    const int b = findLastFlagSetter();
    // Has to happen while the setter is still in m_output, as consumeFlagSetter may remove it
    // below.
    if (b >= 0)
        noteFlagSetter(b);
    Object* setter = m_lastFlagSetter.get();
    if (!asKindOf<codemodel::BinaryExpressionC>(setter) && !asKindOf<codemodel::UnaryExpressionC>(setter))
        return;
    Ref<codemodel::LogicalExpressionC> condition =
        b >= 0 ? makeCondition(setter, operatorId, code) : conditionOnEarlierSetter(operatorId, code);
    if (!condition)
        return;
    conditional.setCondition(condition.get());
    // An index of -1 is passed on harmlessly here: consumeFlagSetter returns at once for it.
    if (asKindOf<codemodel::BinaryExpressionC>(setter))
        consumeFlagSetter(b, *condition);
}

// --- Conditional blocks -------------------------------------------------------------------------

void Parser_IntelVM::buildConditional(Ref<IntelIfConditionalC> conditional, int stop)
{
    // The condition is worked out before the conditional joins the output; otherwise
    // findLastFlagSetter would meet this very conditional first and stop.
    setCondition(*conditional);
    m_output->add(conditional);
    x86::If* branch = conditional->getBranch();
    // The jump is decoded again from its own offset to get at its displacement. If that fails, the
    // conditional stays in the output without a body.
    X86Decoder decoder;
    decoder.reset();
    const int at = branch ? branch->getOffset() : -1;
    if (at < 0 || static_cast<std::size_t>(at) >= m_codeData.size() ||
        decoder.decodeInstruction(m_codeData.subspan(static_cast<std::size_t>(at))) <= 0)
        return;
    const std::int64_t displacement = decoder.getImmediate(1);
    // The displacement counts from the end of the jump, so m_position must already stand there. At
    // 0x12 with displacement 8 the target is 0x1A, and the body covers 0x12 up to 0x1A.
    std::int64_t target = m_position + displacement;
    // Backward jumps, jumps out of the function or out of the range being decoded, and jumps
    // nested too deep stay gotos under the jump's own condition.
    const bool outward =
        displacement < 0 || target >= m_length || (stop >= 0 && target > stop) || m_depth >= kMaxNesting;
    ObjectBlock* examined = conditional.get();
    bool sharedBlock = false;
    if (outward) {
        // The condition was built for the fall-through path, but the goto runs when the jump is
        // taken, so it has to be turned round.
        conditional->negateCondition();
        addGotoTo(*conditional, target);
        examined = conditional->getCode();
        sharedBlock = true;
        // No body was decoded, so the end of the block for the else test below is the place where
        // decoding goes on.
        target = m_position;
        if (!examined)
            return;
    } else {
        auto body = make<VectorObject>();
        // Moves m_position to where the body ended, which is where an else part would begin.
        decodeBranch(*body, static_cast<int>(target));
        for (const Ref<Object>& statement : body->items())
            conditional->addChild(statement.get());
    }

    // Else: the block ends in a goto past its own end, to a place this range still reaches.
    const int count = examined->getChildCount();
    Object* last = count > 0 ? examined->getChild(count - 1) : nullptr;
    auto* jump = asKindOf<GotoStatementC>(last);
    TokenDictionary* dictionary = m_state->m_dictionary;
    // Only gotos registered by makeGoto carry labels counted from m_labelBase; the label of
    // another goto would be turned into a wrong offset below.
    if (!jump || !dictionary || m_state->m_ownGotos.count(jump) == 0)
        return;
    // Reverses labelToken: with m_labelBase and m_start both 0x1000, the label 2A gives offset
    // 0x2A.
    const std::int64_t join = m_labelBase + dictionary->getHexValue(jump->getLabel()) - m_start;
    // A goto back into or before the block, or past the end of the method, marks no else part and
    // stays.
    if (join < target || join >= m_length)
        return;
    if (join == target) {
        // A handler's block is shared by every jump into it: it keeps its goto.
        if (!sharedBlock)
            examined->removeChild(jump);
        return;
    }
    // The else part must end within the range being decoded; otherwise it would swallow statements
    // that belong to the enclosing block.
    if ((stop >= 0 && (m_position >= stop || join > stop)) || m_depth >= kMaxNesting)
        return;
    if (!sharedBlock)
        examined->removeChild(jump);
    auto otherwise = made<codemodel::ElseConditionalC>();
    auto body = make<VectorObject>();
    // The depth is raised only while the else part is decoded, so that nested conditionals see it
    // and stop at kMaxNesting.
    ++m_depth;
    decodeRange(*body, static_cast<int>(join));
    --m_depth;
    for (const Ref<Object>& statement : body->items())
        otherwise->addChild(statement.get());
    m_output->add(otherwise);
}

// Decodes a branch on a copy of the parser and takes back only the progress listed below. The
// comparison held in m_lastFlagSetter stays as it was before the branch, so code after the branch
// can still refer to it.
void Parser_IntelVM::decodeBranch(VectorObject& out, int stop)
{
    auto copy = std::make_unique<Parser_IntelVM>(*this);
    copy->decodeRange(out, stop);
    m_methodBlocks = copy->m_methodBlocks;
    if (!m_labels)
        m_labels = copy->m_labels;
    // Without the label position, labels already placed inside the branch would be placed a second
    // time behind it.
    m_labelIndex = copy->m_labelIndex;
    m_labelCursor = copy->m_labelCursor;
    m_position = copy->m_position;
}

// --- Gotos and labels ---------------------------------------------------------------------------

Token Parser_IntelVM::labelToken(std::int64_t address) const
{
    TokenDictionary* dictionary = m_state->m_dictionary;
    if (!dictionary)
        return Token();
    // Labels are written relative to m_labelBase, in hexadecimal; buildConditional relies on this
    // form when it reads them back.
    return dictionary->getNumberToken(Integer::toHexString(static_cast<int>(address - m_labelBase)).view());
}

// Checks two methods because they differ while a handler is decoded inline: m_decoded is the code
// being read, m_state->m_method the function it is read for.
bool Parser_IntelVM::isOwnAddress(std::int64_t address) const
{
    auto inside = [address](const MethodPE* method) {
        // The end is exclusive and computed in 64 bits, so a method near the top of the address
        // range does not wrap.
        return method && address >= method->getOffset() &&
               address < std::int64_t(method->getOffset()) + method->getSize();
    };
    return inside(m_decoded) || inside(m_state->m_method);
}

// The offset counts from m_start, and makeGoto wants an address, hence the sum.
void Parser_IntelVM::addGotoTo(codemodel::ConditionalC& block, std::int64_t offset)
{
    Ref<GotoStatementC> jump = makeGoto(offset + m_start);
    if (auto* into = asKindOf<GotoMethodPE>(jump.get())) {
        MethodPE* method = into->getMethod();
        const int callType = method ? method->getCallType() : -1;
        // Only a jump to the very first byte of a handler or irregular method is replaced by its
        // code; one into the middle stays a goto.
        if (method && std::uint32_t(into->getTargetAddress()) == method->getOffset() &&
            (callType == MethodPE::kCallHandler || callType == MethodPE::kCallIrregular))
            if (Ref<codemodel::BlockC> inlined = inlineMethod(method))
                block.setCode(inlined.get());
    }
    // The goto is added whether or not code was inlined.
    block.addChild(jump.get());
}

Ref<GotoStatementC> Parser_IntelVM::makeGoto(std::int64_t address)
{
    if (isOwnAddress(address)) {
        noteJumpFrame(address);
        auto jump = made<GotoStatementC>();
        jump->setLabel(labelToken(address));
        // Registration marks the label as one that buildConditional may turn back into an offset.
        m_state->m_ownGotos.emplace(jump.get(), jump);
        return jump;
    }
    ObjectFilePE* file = m_state->m_file;
    // The range is checked before the address is narrowed to 32 bits for the lookup.
    const bool inImage = address >= 0 && address < (std::int64_t(1) << 32);
    Object* object = file && inImage ? file->findObjectAt(static_cast<std::uint32_t>(address)) : nullptr;
    // The method's own code is excluded here because makeGotoMethod sends such methods back to
    // makeGoto; without the test the two could call each other endlessly.
    if (auto* method = asKindOf<MethodPE>(object);
        method && method != m_state->m_method && method != m_decoded)
        return makeGotoMethod(method, address);
    auto jump = made<GotoStatementC>();
    // With no method at the target, the label is the full address and not relative to m_labelBase,
    // and the goto is not registered.
    if (TokenDictionary* dictionary = m_state->m_dictionary)
        jump->setLabel(dictionary->getNumberToken(Integer::toHexString(static_cast<int>(address)).view()));
    return jump;
}

Ref<GotoStatementC> Parser_IntelVM::makeGotoMethod(MethodPE* method, std::int64_t address)
{
    if (method == m_state->m_method || method == m_decoded)
        return makeGoto(address);
    noteExitFrame(address);
    auto jump = made<GotoMethodPE>();
    jump->setMethod(method);
    // The target may lie inside the method, so it is kept beside it; addGotoTo compares the two.
    jump->setTargetAddress(static_cast<int>(address));
    return jump;
}

// Returns the handler's statements as one block, shared by all jumps to it, or null if it cannot
// be inlined here. The check for a handler in progress must precede the table lookup, because its
// unfinished block is already in the table.
Ref<codemodel::BlockC> Parser_IntelVM::inlineMethod(MethodPE* method)
{
    // A handler still being decoded would end up holding itself.
    if (m_state->m_inlining.count(method->getOffset()) != 0)
        return nullptr;
    const int key = static_cast<int>(method->getOffset());
    if (!m_methodBlocks)
        m_methodBlocks = make<HashTable>();
    if (auto* block = asKindOf<codemodel::BlockC>(m_methodBlocks->get(key)))
        return Ref<codemodel::BlockC>(block);
    if (m_depth >= kMaxNesting)
        return nullptr;
    auto block = made<codemodel::BlockC>();
    // Entered before the copy is made, so that the copy starts out with a table that knows this
    // block.
    m_methodBlocks->put(key, block);
    m_state->m_inlining.insert(method->getOffset());
    {
        // The handler is read by a parser of its own, which leaves the position and output of this
        // one untouched.
        auto copy = std::make_unique<Parser_IntelVM>(*this);
        copy->setMethod(method);
        copy->beginBody();
        m_methodBlocks = copy->m_methodBlocks;
        for (const Ref<Object>& statement : copy->getStatements()->items())
            block->addChild(statement.get());
    }
    m_state->m_inlining.erase(method->getOffset());
    return block;
}

void Parser_IntelVM::emitLabel()
{
    if (!m_labels || !m_output)
        return;
    std::uint32_t first = 0, last = 0;
    // m_labelIndex names the current range of label offsets and m_labelCursor the first offset not
    // yet dealt with; both only move forward. Ranges used up are skipped, and a range still ahead
    // ends the call.
    while (m_labels->getRange(m_labelIndex, first, last)) {
        const std::int64_t next = std::max<std::int64_t>(first, m_labelCursor);
        if (next > last) {
            ++m_labelIndex;
            continue;
        }
        if (next > m_position)
            return;
        // The label takes the current position. For a range 0x10 to 0x14 with the cursor at 0x10
        // and the position at 0x12, it is named after 0x12, and the search later resumes at 0x13.
        auto label = made<codemodel::LabelStatementC>();
        label->setLabel(labelToken(std::int64_t(m_start) + m_position));
        m_output->add(label);
        // The stack depth flows in along the jumps here as along the fall-through.
        if (meetLabelFrame(std::int64_t(m_start) + m_position, m_afterEnd, true))
            if (Ref<Object> note = depthNote())
                m_output->add(note);
        // Cleared only after meetLabelFrame has used it: from here on the code is reachable
        // through the label.
        m_afterEnd = false;
        // Labels passed inside an instruction are all met by this one.
        m_labelCursor = m_position + 1;
        while (m_labels->getRange(m_labelIndex, first, last) && last < m_labelCursor)
            ++m_labelIndex;
        return;
    }
}

// Records whether the next statement can be reached by falling through, which emitLabel needs when
// depths meet at a label.
void Parser_IntelVM::noteFlow(const Object* statement)
{
    // A jump through memory that names no function stays an instruction: control leaves too.
    m_afterEnd = endsFlow(statement) || (asKindOf<x86::Jump>(statement) && !asKindOf<x86::If>(statement));
}

void Parser_IntelVM::addFallThroughGoto()
{
    // An empty body or one that already ends in a return, goto or switch needs no goto to the code
    // behind it.
    if (!m_statements || m_statements->isEmpty() || endsFlow(m_statements->get(m_statements->size() - 1)))
        return;
    m_statements->add(makeGoto(std::int64_t(m_start) + m_position));
}

// --- Jumps, switches, SETcc ---------------------------------------------------------------------

Ref<Object> Parser_IntelVM::translateJump(x86::Instruction& instruction, const X86Decoder& decoder)
{
    const std::uint8_t kind = decoder.getOperandKindCode(1);
    // Unlike in buildConditional, m_position is still at the start of the jump here, so its length
    // is part of the sum.
    if (kind == kind::kRel8 || kind == kind::kRel)
        return makeGoto(std::int64_t(m_start) + m_position + decoder.getLength() + decoder.getImmediate(1));
    ObjectFilePE* file = m_state->m_file;
    // A jump through a register cannot be resolved here and stays an instruction.
    if (!decoder.hasMemoryOperand() || !file)
        return Ref<Object>(&instruction);
    // This form has a displacement in place of a base register, the shape of a jump through a
    // table with a scaled index.
    if (decoder.isSibBaseFive())
        return makeSwitch(instruction, decoder);
    if (decoder.isDirectAddress()) {
        // The slot is relative to the image, as resolveIndirectTarget expects; a slot that leads
        // to no method leaves the instruction as it is.
        const std::uint32_t slot =
            static_cast<std::uint32_t>(decoder.m_displacement) - file->getImageBase32();
        if (auto* method = asKindOf<MethodPE>(file->resolveIndirectTarget(slot)))
            return makeGotoMethod(method, method->getOffset());
    }
    return Ref<Object>(&instruction);
}

Ref<Object> Parser_IntelVM::makeSwitch(x86::Instruction& instruction, const X86Decoder& decoder)
{
    ObjectFilePE* file = m_state->m_file;
    if (!m_decoded || !file)
        return Ref<Object>(&instruction);
    const std::uint32_t after = static_cast<std::uint32_t>(m_start + m_position + decoder.getLength());
    const std::uint32_t table = static_cast<std::uint32_t>(decoder.m_displacement) - file->getImageBase32();
    int first = 0;
    int end = 0;
    {
        MethodScan scan(m_decoded);
        scan.measureTable(after, table, first, end);
    }
    // The scan found no entries, so the jump is left as an instruction and not shown as an empty
    // switch.
    if (first >= end)
        return Ref<Object>(&instruction);
    auto select = made<codemodel::SwitchC>();
    const int index = decoder.getSibIndexRegister();
    if (index >= 0)
        select->setCondition(makeRegisterExpression(index).get());
    // The count may start above 0, and the case value is the index itself, so a skipped entry does
    // not renumber the others.
    for (int i = first; i < end; ++i) {
        // Entries are four bytes wide: for a table at 0x5000, index 3 is read at 0x500C. The
        // 64-bit sum keeps a negative or oversized address visible to the test below.
        const std::int64_t at = std::int64_t(table) + 4 * std::int64_t(i);
        std::uint32_t entry = 0;
        if (at < 0 || at >= (std::int64_t(1) << 32) ||
            !file->readDword(static_cast<std::uint32_t>(at), entry))
            continue;
        // An entry that points outside the image is no case.
        const std::uint32_t target = entry - file->getImageBase32();
        // The unsigned subtraction lets one test cover both ends: with image base 0x400000, entry
        // 0x401200 gives 0x1200, while entry 0 wraps to 0xFFC00000 and fails.
        if (target >= file->getImageSize())
            continue;
        auto entryCase = made<codemodel::SwitchCaseC>();
        if (m_state->m_pool)
            entryCase->setCondition(m_state->m_pool->getIntegerExpression(i).get());
        // addGotoTo expects an offset from m_start, and it may inline a handler into the case just
        // as for a conditional jump.
        addGotoTo(*entryCase, std::int64_t(target) - m_start);
        select->addChild(entryCase.get());
    }
    return select;
}

Ref<Object> Parser_IntelVM::makeSetFlag(x86::Instruction& instruction, const X86Decoder& decoder)
{
    const int b = findLastFlagSetter();
    // After a jump that took the comparison, the SETcc reads the same one.
    Object* setter = b >= 0 ? m_output->get(b) : m_lastFlagSetter.get();
    // Also covers the case of no setter at all, for example after a call has cleared
    // m_lastFlagSetter.
    if (!asKindOf<codemodel::BinaryExpressionC>(setter) && !asKindOf<codemodel::UnaryExpressionC>(setter))
        return Ref<Object>(&instruction);
    const int code = decoder.getConditionCode();
    const int fallThrough = fallThroughOperator(code);
    // SETcc stores whether the condition holds, the opposite of the fall-through path: for SETE
    // the table gives !=, which is negated to ==. Codes without an operator leave the instruction
    // as it is.
    const int operatorId = fallThrough ? parsing::negateComparisonOperator(fallThrough) : 0;
    if (operatorId == 0)
        return Ref<Object>(&instruction);
    auto a = made<AssignmentExpressionC>();
    a->setLeft(makeOperand(decoder, 1).get());
    a->setOperator(Token::operatorToken(parsing::kOpAssign));
    Ref<codemodel::LogicalExpressionC> condition = makeCondition(setter, operatorId, code);
    a->setRight(condition.get());
    // Comes after makeCondition, which still reads the comparison that may be removed here.
    consumeFlagSetter(b, *condition);
    // The tracked machine state has to learn of the new value as well, not just the output.
    recordAssignment(*a);
    return a;
}

} // namespace olv::native
