/*
 * Turns a method's decoded x86 statements into C by running them symbolically: most register
 * writes just replace the expression held in m_registers, and a C statement appears where memory,
 * a call or control flow needs one. convertMethod first builds the liveness and collects the flag
 * setters, which the later steps consult, and then convertStatements walks the blocks recursively.
 * Where paths meet, materialize writes values into register variables, so that the code after the
 * join reads one name whichever path ran. The stack depth travels beside the registers, and new
 * variables gather in a separate block that goes to the front at the end.
 */
#include "native/IntelVMConverter.h"

#include "native/ObjectFilePE.h"
#include "native/X86Instructions.h"
#include "native/X86Registers.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/ParsedDocumentTree.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>

namespace olv::native {

using codemodel::AssignmentExpressionC;
using codemodel::BinaryExpressionC;
using codemodel::CallExpressionC;
using codemodel::ExpressionC;
using codemodel::ObjectBlock;
using codemodel::VariableC;

namespace {

// Bodies nested deeper than this are not converted: the decoding pass already stops there.
constexpr int kMaxNesting = 256;

// The id less kGeneral32 is the index into m_registers, so this is also the bounds check for that
// array. ESP and EBP pass it too; code that must leave the frame registers out tests for them
// separately.
bool isGeneral32(int regId)
{
    return regId >= reg::kGeneral32 && regId < reg::kGeneral32 + IntelVMMachine::kGeneralCount;
}

// Whether the text of a register's value reads the variable of the register written; a value
// that is its own register's name reads nothing but itself.
// The nodes of an expression as its text writes it (a part shared twice counts twice), counted
// up to `limit`.
int countNodes(const ExpressionC* e, int limit)
{
    if (!e || limit <= 0)
        return 0;
    // Each part gets what is left of the limit: with a limit of 5 and 3 nodes counted, the next
    // part may count 2. Without the cap a value with shared parts could take exponentially long to
    // walk.
    int n = 1;
    const auto add = [&](const Object* part) {
        if (n < limit)
            n += countNodes(asKindOf<ExpressionC>(part), limit - n);
    };
    if (const auto* binary = asKindOf<codemodel::BinaryExpressionC>(e)) {
        add(binary->getLeft());
        add(binary->getRight());
    } else if (const auto* unary = asKindOf<codemodel::UnaryExpressionC>(e)) {
        add(unary->getExpression());
    } else if (const auto* element = asKindOf<codemodel::ArrayElementC>(e)) {
        add(element->getObject());
        if (const ObjectGroup* indexes = element->getIndexes())
            for (int i = 0; i < indexes->size() && n < limit; ++i)
                add(indexes->get(i));
    } else if (const auto* call = asKindOf<CallExpressionC>(e)) {
        if (call->getParams())
            for (const Ref<Object>& argument : call->getParams()->items())
                add(argument.get());
    }
    return n;
}

bool readsVariableOf(const String& valueText, int written, int holder)
{
    // The search is by substring, so a name that is part of a longer one counts as a read as well.
    // For its callers that errs towards writing out one register more.
    return valueText != getRegisterName(holder) && valueText.indexOf(getRegisterName(written)) >= 0;
}

// Equality is left out: it gives the same answer for signed and unsigned operands, so
// convertComparison needs no cast for it.
bool isOrdering(int operatorId)
{
    return operatorId == parsing::kOpLess || operatorId == parsing::kOpLessEqual ||
           operatorId == parsing::kOpGreater || operatorId == parsing::kOpGreaterEqual;
}

// The arithmetic operator of any compound assignment, for a byte or word register's new part.
int compoundToBinary(int operatorId)
{
    // The multiplying and shifting forms are listed here and not in binaryOperatorOf, because
    // convertAssignment takes a 0 from that one as the sign not to fold. Moving them there would
    // change how 32-bit registers are handled.
    switch (operatorId) {
    case parsing::kOpMultiplyAssign:
        return parsing::kOpMultiply;
    case parsing::kOpDivideAssign:
        return parsing::kOpDivide;
    case parsing::kOpModuloAssign:
        return parsing::kOpModulo;
    case parsing::kOpShiftLeftAssign:
        return parsing::kOpShiftLeft;
    case parsing::kOpShiftRightAssign:
        return parsing::kOpShiftRight;
    default:
        return IntelVMConverter::binaryOperatorOf(operatorId);
    }
}

// Asked about converted C as well as decoded statements: endsPath and exitPosition apply it to the
// last statement of a converted body.
bool endsControl(const Object* statement)
{
    return asKindOf<codemodel::ReturnStatementC>(statement) || asKindOf<codemodel::GotoStatementC>(statement);
}

// Whether control never goes on after the statement: a return, a goto, a switch over a table,
// a jump through memory that names no function.
bool endsFlow(const Object* statement)
{
    // A conditional jump also passes as x86::Jump, so it is taken out again: control may go on
    // after it.
    return endsControl(statement) || asKindOf<codemodel::SwitchC>(statement) ||
           asKindOf<x86::Return>(statement) ||
           (asKindOf<x86::Jump>(statement) && !asKindOf<x86::If>(statement));
}

// The offset a label or goto names, or -1 for one that names none.
std::int64_t labelOffset(const codemodel::LabelStatementC& label)
{
    const std::string digits = label.tokenToString(label.getLabel()).str();
    // The whole text must be hexadecimal: "1A" gives 26 and "1G" gives -1. The empty text needs
    // its own test, since strtoul reads it as 0 with nothing left over.
    char* end = nullptr;
    const unsigned long offset = std::strtoul(digits.c_str(), &end, 16);
    return digits.empty() || *end != '\0' ? -1 : static_cast<std::int64_t>(offset);
}

} // namespace

IntelVMConverter::IntelVMConverter(MethodPE* method) : IntelVMMachine(method)
{
    m_declarationBlock = made<codemodel::BlockC>();
    // A bare pointer to the block that m_declarationBlock holds, good for as long as that
    // reference is not replaced.
    m_declarations = m_declarationBlock.get();
}

IntelVMConverter::~IntelVMConverter() = default;

// --- Blocks -------------------------------------------------------------------------------------

void IntelVMConverter::convertMethod(VectorObject& statements, ObjectBlock& target,
                                     const Parser_IntelVM_State* decoded)
{
    // Kept as a pointer, so the decoding state has to outlive the conversion. It may be null;
    // argumentPops then knows no counts and the calls fall back on their other rules.
    m_decoded = decoded;
    // Labels this sweep meets before any goto to them take the depths the decoding pass's jumps
    // left there; its keys are addresses, this pass's label offsets.
    if (decoded && m_state->m_method)
        m_state->m_earlierFrames = labelDepths(*decoded, m_state->m_method->getOffset(), false);
    // Liveness and flag setters have to be ready before the first statement is converted: joins
    // ask which registers are still read, and convertStatement asks which statements need a
    // snapshot.
    m_liveness = std::make_unique<RegisterLiveness>(statements, m_state->m_method);
    std::unordered_set<const Object*> walked;
    collectFlagSetters(statements, 0, walked);
    convertStatements(statements, target);
    // Declarations go first, in the order the conversion met them.
    const int count = m_declarationBlock->getChildCount();
    // Putting child i at position i keeps the order; inserting at 0 each time would reverse it.
    for (int i = 0; i < count; ++i)
        target.insertChild(i, m_declarationBlock->getChild(i));
}

// Converts one block in order, with m_registers and the frame state flowing from one statement to
// the next. It calls itself through convertStatement for nested bodies, so the members it sets for
// its own block are put back at the end.
void IntelVMConverter::convertStatements(const VectorObject& statements, ObjectBlock& target)
{
    ObjectBlock* savedTarget = m_target;
    m_target = &target;
    // Whether control reaches the next statement is a matter of one block: a body that ends in a
    // return must not make the code after the if look unreachable.
    const bool savedAfterEnd = m_afterEnd;
    m_afterEnd = false;
    // The if converted last, until it is known whether an else follows it.
    struct PendingIf {
        const Object* source = nullptr;
        Ref<codemodel::ConditionalC> conditional;
        // The number of children in the target before the if was converted. Values for the path
        // that skips the body are inserted here, ahead of the if.
        int position = 0;
        Registers before;
        Registers after;
        // The frame at the jump, which the code at its target starts from, and at the body's end.
        FrameState atJump;
        FrameState bodyEnd;
    };
    // Holds at most one if; the next statement decides whether it is joined with an else or
    // settled alone.
    std::optional<PendingIf> pending;
    // Joins an if that has no else. With EAX holding 1 before it and 2 at the body's end, and read
    // later, EAX = 1 goes ahead of the if and EAX = 2 to the end of the body, so the variable is
    // right whether the body runs or not.
    auto settle = [&] {
        if (!pending)
            return;
        ObjectBlock* body = pending->conditional->getCode();
        // A body that ends in a return or goto does not reach the code after it, so just the state
        // of the skipping path flows on and nothing is written.
        if (!body || endsPath(*body)) {
            m_registers = pending->before;
        } else {
            std::vector<int> differ = differingRegisters(pending->before, m_registers, pending->source);
            // Copied after differingRegisters has run, since that call marks registers not read
            // again as uninitialized in m_registers; an earlier copy would bring their old values
            // back.
            Registers after = m_registers;
            // materialize reads and updates m_registers, so each path's state is put in place
            // before that path's values are written.
            m_registers = pending->before;
            materialize(differ, target, pending->position);
            m_registers = after;
            materialize(differ, *body, exitPosition(*body));
            // Kept for convertConditional: when another if shares this body, the same registers
            // have to be read from their variables after it.
            auto& exits = m_bodyExits[body];
            for (int g : differ)
                if (std::find(exits.begin(), exits.end(), g) == exits.end())
                    exits.push_back(g);
        }
        pending.reset();
    };
    for (const Ref<Object>& statement : statements.items()) {
        Object* s = statement.get();
        if (auto* branch = asKindOf<IntelIfConditionalC>(s)) {
            // The earlier if is joined first, so that the state copied below is the one after it.
            settle();
            PendingIf next;
            next.before = m_registers;
            next.source = s;
            next.position = target.getChildCount();
            // Registers, position and frame are all taken before convertConditional, which runs
            // the body and changes them.
            next.atJump = frameState();
            Ref<codemodel::ConditionalC> converted = convertConditional(*branch, target);
            target.addChild(converted.get());
            next.conditional = converted;
            next.bodyEnd = frameState();
            // The code after the body is the jump's target: it starts from the frame the jump
            // left, as the decoding pass took it, or from the body's end where the jump's was lost.
            FrameState joined = next.atJump;
            if (ObjectBlock* body = converted->getCode(); body && !endsPath(*body))
                joinLostFrame(joined, next.bodyEnd);
            setFrameState(joined);
            // The body can be skipped, so the next statement is reachable even when the body ends
            // in a return.
            m_afterEnd = false;
            pending = std::move(next);
            continue;
        }
        // An else that follows no pending if is treated as an ordinary statement further down.
        if (asKindOf<codemodel::ElseConditionalC>(s) && pending) {
            ObjectBlock* body = pending->conditional->getCode();
            const bool ifEnds = !body || endsPath(*body);
            // The else starts from the state before the if, so the state the if left is put aside
            // here until both ends are known.
            const Registers afterIf = m_registers;
            m_registers = pending->before;
            // The else is what the jump reaches.
            setFrameState(pending->atJump);
            Ref<Object> converted = convertStatement(s, target);
            auto* elseBlock = asKindOf<ObjectBlock>(converted.get());
            target.addChild(converted.get());
            const bool elseEnds = elseBlock && endsPath(*elseBlock);
            // Only an else whose if can also run through needs a join. If the if ends, the else's
            // registers, which are current now, are the ones that reach the next statement.
            if (ifEnds) {
                // The else's state flows on.
            } else if (elseEnds || !elseBlock) {
                m_registers = afterIf;
            } else {
                // Both branches go on. With EAX at 1 after the if and 2 after the else, EAX = 2 is
                // put at the end of the else block and EAX = 1 at the end of the if's body.
                std::vector<int> differ = differingRegisters(afterIf, m_registers, s);
                materialize(differ, *elseBlock, exitPosition(*elseBlock));
                const Registers afterElse = m_registers;
                m_registers = afterIf;
                // The body cannot be null here, since a missing one makes ifEnds true. This is the
                // if's turn, with its own state in m_registers.
                materialize(differ, *body, exitPosition(*body));
                for (int g : differ)
                    m_registers[g - reg::kGeneral32] = afterElse[g - reg::kGeneral32];
            }
            // After both the else's frame flows on, as in the decoding pass, or the if's where
            // the else ends.
            if (!ifEnds) {
                // A known depth from the if's end fills in what the else lost, so one damaged path
                // does not cost the code after it the names of its slots.
                FrameState joined = elseEnds ? pending->bodyEnd : frameState();
                joinLostFrame(joined, pending->bodyEnd);
                setFrameState(joined);
            }
            // With both branches ending, nothing falls through to the next statement, and a label
            // there is told so when it meets its frame.
            m_afterEnd = ifEnds && elseEnds;
            pending.reset();
            continue;
        }
        // Anything other than an if or its else closes the pending if. This comes before the
        // conversion, because the statement has to read the joined registers.
        settle();
        auto* label = asKindOf<codemodel::LabelStatementC>(s);
        // The depth flows in along the gotos to the label as along the fall-through.
        const bool differs = label && !asKindOf<codemodel::GotoStatementC>(s) && labelOffset(*label) >= 0 &&
                             meetLabelFrame(labelOffset(*label), m_afterEnd, false);
        // The label's frame has been met by now, and the statement is converted with the result. A
        // null means that just the tracked state changed.
        if (Ref<Object> converted = convertStatement(s, target))
            target.addChild(converted.get());
        if (differs)
            if (Ref<Object> note = depthNote())
                target.addChild(note.get());
        // The decoded statement is asked, not its conversion: a machine jump without C of its own
        // becomes a comment, which would no longer show that control ends.
        m_afterEnd = endsFlow(s);
    }
    // An if at the very end of the block is still pending here; without this its registers would
    // stay unjoined.
    settle();
    m_target = savedTarget;
    m_afterEnd = savedAfterEnd;
}

// Fills gaps and nothing more: where both depths are known the first frame keeps its own, even if
// they differ. ESP and EBP are looked at separately, as one can be lost without the other.
void IntelVMConverter::joinLostFrame(FrameState& frame, const FrameState& other)
{
    if (frame.espLost && !other.espLost)
        frame.takeEsp(other);
    if (frame.ebpLost && !other.ebpLost)
        frame.takeEbp(other);
}

// Runs over the nested bodies before the conversion, because a setter comes before the condition
// that reads its flags and has to be recognized when it is converted. The results go into a set,
// so finding a setter twice does no harm.
void IntelVMConverter::collectFlagSetters(const VectorObject& statements, int depth,
                                          std::unordered_set<const Object*>& walked)
{
    if (depth > kMaxNesting)
        return;
    auto note = [this](const Object* condition) {
        if (auto* flags = asKindOf<FlagConditionC>(condition); flags && flags->getSetter())
            m_flagSetters.insert(flags->getSetter());
    };
    for (const Ref<Object>& item : statements.items()) {
        const Object* s = item.get();
        if (auto* group = asKindOf<AsmCodeVector>(s)) {
            collectFlagSetters(*group, depth + 1, walked);
        } else if (auto* a = asKindOf<AssignmentExpressionC>(s)) {
            // A condition can be the value of an assignment too, as for a SETcc, and needs the
            // same snapshot as one in an if.
            note(a->getRight());
        } else if (auto* conditional = asKindOf<codemodel::ConditionalC>(s)) {
            note(conditional->getCondition());
            // A conditional may have statements of its own beside those in its code block, so both
            // are searched. The walked set also ends the walk at a body that contains itself.
            if (const ObjectGroup* children = conditional->getObjects())
                collectFlagSetters(*children, depth + 1, walked);
            // A shared body is walked where it is met first.
            if (const codemodel::ObjectBlock* body = conditional->getCode();
                body && body->getObjects() && walked.insert(body).second)
                collectFlagSetters(*body->getObjects(), depth + 1, walked);
        }
    }
}

// Adds a snapshot to convertPlainStatement for statements whose flags a later condition reads.
// comparisonAtSetter uses it to compare the values as they were at this point, even if registers
// change before the jump.
Ref<Object> IntelVMConverter::convertStatement(Object* s, ObjectBlock& target)
{
    if (m_flagSetters.count(s) == 0)
        return convertPlainStatement(s, target);
    FlagSnapshot snapshot;
    snapshot.before = m_registers;
    // A comparison kept for the jumps after it has no C of its own.
    const bool comparison = asKindOf<BinaryExpressionC>(s) && !asKindOf<AssignmentExpressionC>(s);
    Ref<Object> result = comparison ? nullptr : convertPlainStatement(s, target);
    snapshot.after = m_registers;
    snapshot.target = &target;
    // The caller has yet to add the result, so it is counted in advance: 4 children and a result
    // give 5. A different count at the jump tells that C was written in between.
    snapshot.count = target.getChildCount() + (result ? 1 : 0);
    m_flagSnapshots[s] = std::move(snapshot);
    return result;
}

// Sorts the statement by kind and returns its C, or null if it just changed the tracked state. The
// order of the tests matters: assignments come before other binary expressions, gotos to methods
// before labels, and the general StatementC near the end, since the broader test would catch the
// narrower kind.
Ref<Object> IntelVMConverter::convertPlainStatement(Object* s, ObjectBlock& target)
{
    ObjectBlock* savedTarget = m_target;
    m_target = &target;
    Ref<Object> result;
    // A push gives no C. Its value waits on m_stack until a pop takes it back, a call binds it as
    // an argument or the stack is freed.
    if (auto* push = asKindOf<PushAsm>(s)) {
        // A register without a value is pushed as itself: saved and restored, it stays without.
        ExpressionC* operand = push->getObject();
        ExpressionC* value = getRegisterValueOf(operand);
        m_stack->push(Ref<Object>(value && value != m_state->m_uninitialized.get() ? value : operand));
    } else if (auto* pop = asKindOf<PopAsm>(s)) {
        Ref<Object> value = m_stack->pop();
        Ref<ExpressionC> expression = ref_cast<ExpressionC>(value);
        if (const int g = getRegisterId(pop->getObject()); g >= 0) {
            // A register that was pushed without a value comes back as itself. Popped into the
            // same register it is without a value again; popped into another, that one takes what
            // the pushed register stands for at this point.
            const int saved = getRegisterId(expression.get());
            if (saved == g)
                expression = m_state->m_uninitialized;
            else if (saved >= 0)
                expression = resolveOrSelf(expression.get());
            setRegisterValue(g, expression.get());
        }
    } else if (auto* assignment = asKindOf<AssignmentExpressionC>(s)) {
        result = convertAssignment(*assignment);
    } else if (auto* binary = asKindOf<BinaryExpressionC>(s)) {
        result = copyBinary(*binary);
    } else if (auto* unary = asKindOf<codemodel::UnaryExpressionC>(s)) {
        result = copyUnary(*unary);
    } else if (auto* call = asKindOf<CallExpressionC>(s)) {
        result = convertCall(*call);
        // The registers are cleared after the call is converted, because its arguments are
        // resolved from the values they still hold.
        clobberCallRegisters();
        // A callee without a known return type whose result the code goes on to read.
        const TypeBase* type = call->getMethod() ? call->getMethod()->getReturnType() : nullptr;
        // Bit 0 of the mask is EAX. If it is read later, the call is stored in a ret_N variable so
        // that the reader has a name for the result.
        if (!type && call->getMethod() && m_liveness && (m_liveness->liveAfter(s) & 1u) != 0)
            result = nameResult(ref_cast<CallExpressionC>(result), parsing::kOpAssign);
    } else if (auto* branch = asKindOf<IntelIfConditionalC>(s)) {
        result = convertConditional(*branch, target);
    } else if (auto* otherwise = asKindOf<codemodel::ElseConditionalC>(s)) {
        auto converted = made<codemodel::ElseConditionalC>();
        // Past the nesting limit the else stays empty, so the recursion is bounded.
        if (m_depth < kMaxNesting) {
            ++m_depth;
            convertStatements(*otherwise->getChildren(), *converted);
            --m_depth;
        }
        result = converted;
    } else if (asKindOf<codemodel::ReturnStatementC>(s)) {
        result = convertReturn();
    } else if (auto* group = asKindOf<AsmCodeVector>(s)) {
        result = convertGroup(*group);
    } else if (auto* variable = asKindOf<VariableC>(s)) {
        declareOnce(variable);
    } else if (asKindOf<GotoMethodPE>(s)) {
        // Tested ahead of the labels, so no registers are written out and no frame is noted for
        // it.
        result = s;
    } else if (auto* label = asKindOf<codemodel::LabelStatementC>(s)) {
        // Paths meet at the goto's label: the registers read after it are in their variables
        // on every path (one without a value is read from its variable anyway).
        materializeLive(target, liveAtLabel(*label));
        // Leaves the current depth for the label's offset, where meetLabelFrame picks it up when
        // the sweep comes to the label.
        if (asKindOf<codemodel::GotoStatementC>(s) && labelOffset(*label) >= 0)
            noteJumpFrame(labelOffset(*label));
        result = s;
    } else if (auto* choice = asKindOf<codemodel::SwitchC>(s)) {
        // The switch is passed on as it stands and names the register, so the variable has to be
        // declared even if no value is written to it.
        if (const int g = getRegisterId(choice->getCondition()); isGeneral32(g))
            getRegisterVariable(g);
        // The cases lead to different places, so every register that holds a joinable value is
        // written out, without asking which ones are read there.
        materializeLive(target, RegisterLiveness::kAll);
        // Each case's goto leaves the frame the table's jump has.
        for (int i = 0; i < choice->getChildCount(); ++i)
            if (auto* entry = asKindOf<codemodel::ConditionalC>(choice->getChild(i)))
                for (int j = 0; j < entry->getChildCount(); ++j)
                    if (auto* jump = asKindOf<codemodel::GotoStatementC>(entry->getChild(j));
                        jump && !asKindOf<GotoMethodPE>(jump) && labelOffset(*jump) >= 0)
                        noteJumpFrame(labelOffset(*jump));
        result = s;
    } else if (asKindOf<codemodel::StatementC>(s)) {
        result = s;
    } else if (s) {
        result = commentFor(s);
        // A call that is left as a comment still runs: it may change the call registers and take
        // its arguments off the stack. With no recorded count nothing is popped.
        if (asKindOf<x86::Call>(s)) {
            clobberCallRegisters();
            popArguments(argumentPops(s).value_or(0));
        }
    }
    m_target = savedTarget;
    return result;
}

// Gives an instruction without C as a comment with its disassembly, so that the reader sees where
// something is left out. Without a dictionary there is no token for the text, and the result is
// null.
Ref<Object> IntelVMConverter::commentFor(Object* instruction)
{
    auto* machine = asKindOf<x86::Instruction>(instruction);
    TokenDictionary* dictionary = m_state->m_dictionary;
    if (!machine || !dictionary)
        return nullptr;
    auto comment = make<codemodel::ObjectComment>();
    comment->setDictionary(dictionary);
    std::string line = "// " + machine->toString().str();
    // The disassembly is padded with blanks to fixed columns. The slashes in front make sure that
    // the search finds a character to stop at.
    line.erase(line.find_last_not_of(' ') + 1);
    if (const String slot = frameSlotName(*machine); !slot.isEmpty()) {
        // Matches an optional segment prefix, ESP or EBP alone and a signed decimal displacement,
        // such as SS:[EBP-8]. An operand with an index register does not match and keeps its text.
        // The expression is static because compiling one is costly.
        static const std::regex frameOperand(R"((?:[A-Z]S:)?\[(?:ESP|EBP)(?:[+-][0-9]+)?\])");
        line = std::regex_replace(line, frameOperand, slot.str(), std::regex_constants::format_first_only);
    }
    comment->addComment(dictionary->getCommentToken(line));
    return comment;
}

// An empty name tells commentFor to leave the operand as printed: the base is not a frame
// register, or the slot has no variable.
String IntelVMConverter::frameSlotName(const x86::Instruction& instruction)
{
    std::int32_t displacement = 0;
    const int base = instruction.getBaseAndDisplacement(displacement);
    if (base != reg::kESP && base != reg::kEBP)
        return String();
    auto* variable = asKindOf<VariableC>(frameVariable(base, displacement));
    return variable ? variable->getName() : String();
}

Ref<codemodel::ReturnStatementC> IntelVMConverter::convertReturn()
{
    m_afterReturn = true;
    auto statement = made<codemodel::ReturnStatementC>();
    MethodPE* method = m_state->m_method;
    TypeBase* type = method ? method->getReturnType() : nullptr;
    if (type && (type->getBasicKind() == BasicType::Void || type->getName() == "void"))
        return statement;
    // The value is already in C terms: resolving it again would read frame slots anew.
    ExpressionC* value = getRegisterValue(reg::kEAX);
    // With a known return type the value is returned, or EAX's variable if there is no value.
    // Without a type a known value is still returned, and an unknown one gives a plain return.
    const bool known = value && value != m_state->m_uninitialized.get();
    if (type)
        statement->setExpression(known ? value : registerVariableExpression(reg::kEAX).get());
    else if (known)
        // A function nobody calls has no return type; what it leaves in EAX is its result.
        statement->setExpression(value);
    return statement;
}

// --- Assignments --------------------------------------------------------------------------------

Ref<Object> IntelVMConverter::convertAssignment(AssignmentExpressionC& a)
{
    // An assignment to a register mostly folds into m_registers and gives null; one to memory
    // gives a statement. The cases run from special to general: calls, then ESP and EBP, full
    // registers, byte and word registers, and memory last.
    ExpressionC* left = a.getLeft();
    ExpressionC* right = a.getRight();
    const int operatorId = a.getOperator().getId();
    auto* taskLeft = asKindOf<TaskIdentifierC>(left);
    auto* taskRight = asKindOf<TaskIdentifierC>(right);
    // An access at offset 0 leaves no C and does not touch the tracked registers.
    if ((taskRight && taskRight->getOffset() == 0) || (taskLeft && taskLeft->getOffset() == 0))
        return nullptr;
    // A call has to go through convertCall to get its arguments; resolveOrSelf would hand it back
    // as it stands.
    if (!taskLeft)
        if (auto* call = asKindOf<CallExpressionC>(right))
            return nameResult(convertCall(*call), operatorId);
    Ref<ExpressionC> value = resolveOrSelf(right);
    // Remembers which variables were stored to since the last call. For an import with unknown
    // parameters bindConvertedArguments takes such stores into the outgoing slots as the
    // arguments.
    if (auto* field = asKindOf<codemodel::FieldIdentifierC>(left);
        field && field->getVariable() && operatorId == parsing::kOpAssign)
        m_storedSinceCall.insert(field->getVariable());
    const int g = getRegisterId(left);
    // Has to come before the next test, which accepts ESP and EBP as well; their changes also move
    // the stack depth.
    if (g == reg::kESP || g == reg::kEBP)
        return assignToFrameRegister(g, operatorId, value.get());
    if (isGeneral32(g)) {
        if (operatorId == parsing::kOpAssign) {
            setRegisterValue(g, value.get());
            keepValueSmall(g);
            return nullptr;
        }
        // The operation becomes part of the register's value: with EAX holding a, ADD EAX, 4 makes
        // it a + 4 and writes nothing. The left side is resolved before the new value is set, so
        // it still gives the old one.
        if (const int b = binaryOperatorOf(operatorId)) {
            auto folded = made<codemodel::ArithmeticExpressionC>();
            folded->setLeft(resolveOrSelf(left).get());
            folded->setOperator(Token::operatorToken(b));
            folded->setRight(value.get());
            setRegisterValue(g, folded.get());
            keepValueSmall(g);
            return nullptr;
        }
        // An operation that does not fold works on the register's variable.
        materialize({g}, *m_target, -1, g, m_liveness ? m_liveness->liveAfter(&a) : RegisterLiveness::kAll);
        // With EAX holding a, a left shift by 3 gives EAX = a and then EAX <<= 3. The register's
        // value is its variable from then on, so later reads see the shifted one.
        auto statement = made<AssignmentExpressionC>();
        statement->setLeft(registerVariableExpression(g).get());
        statement->setOperator(a.getOperator());
        statement->setRight(value.get());
        return statement;
    }
    if (g >= 0 && g < reg::kGeneral32) {
        // A byte or word register: the full register's value takes the new part.
        const int full = reg::kGeneral32 + (g & 3);
        // For a compound operation the new part is worked out first, from the part's present value
        // and the operand; a plain move takes the operand as it is.
        if (operatorId != parsing::kOpAssign) {
            auto combined = made<codemodel::ArithmeticExpressionC>();
            combined->setLeft(resolveOrSelf(left).get());
            combined->setOperator(Token::operatorToken(compoundToBinary(operatorId)));
            combined->setRight(value.get());
            value = combined;
        }
        // The whole old value is needed, because the bytes outside the part written have to
        // survive.
        Ref<ExpressionC> old = resolveOrSelf(makeRegisterExpression(full).get());
        setRegisterValue(full, subRegisterWrite(g, old.get(), value.get()).get());
        // The new value holds the old one twice (its other bytes and the part read back): a
        // run of byte operations would double it each time.
        keepValueSmall(full);
        return nullptr;
    }
    Ref<ExpressionC> target = resolveOrSelf(left);
    // A register written out here is stored by its name; one whose value goes stale with the
    // store still gives its value to the store itself (LEA EDX, [EAX-1]; MOV [x], EDX).
    std::vector<int> stale;
    // With EAX holding var_1, a store of 5 to var_1 first writes EAX = var_1 and then var_1 = 5;
    // otherwise a later read of EAX would show the new contents. The right side is resolved again
    // because its registers may now be variables.
    if (materializeReaders(target.get(), *m_target, &a, stale))
        value = resolveOrSelf(right);
    dropValues(stale);
    auto statement = made<AssignmentExpressionC>();
    statement->setLeft(target.get());
    statement->setOperator(a.getOperator());
    statement->setRight(value.get());
    return statement;
}

// Assigns the call to a new variable ret_N, with N counted through the method, and makes that
// variable the value of EAX.
Ref<Object> IntelVMConverter::nameResult(Ref<CallExpressionC> converted, int operatorId)
{
    const String name = "ret_" + String::valueOf(m_state->m_retCount++);
    Ref<ExpressionC> result = identifier(name);
    Ref<VariableC> declaration = newVariable(name, ObjectFilePE::getDwordType().get());
    declareOnce(declaration.get());
    auto statement = made<AssignmentExpressionC>();
    statement->setLeft(result.get());
    statement->setOperator(Token::operatorToken(operatorId));
    statement->setRight(converted.get());
    // This clears EAX along with ECX and EDX, so it has to come before EAX gets the result.
    clobberCallRegisters();
    setRegisterValue(reg::kEAX, result.get());
    return statement;
}

// Tries the meanings of a change to ESP or EBP in turn: realignment, dynamic allocation, a move by
// a constant, a plain value. If none fits, the register loses its value and the change is written
// as a statement.
Ref<Object> IntelVMConverter::assignToFrameRegister(int regId, int operatorId, ExpressionC* value)
{
    // The realignment has no C of its own: the frame's variables stand where the code puts them.
    if (realignStack(regId, operatorId, value))
        return nullptr;
    if (allocateDynamic(regId, operatorId, value))
        return dynamicAllocationNote();
    if (Integer* n = getIntegerConstant(value);
        n && (operatorId == parsing::kOpMinusAssign || operatorId == parsing::kOpPlusAssign)) {
        // The depth is counted in dwords: SUB ESP, 12 gives 3.
        std::int64_t d = n->intValue() / 4;
        // A reference, so that the one sum below updates the counter of the register that is being
        // changed.
        std::int64_t& counter = regId == reg::kESP ? m_espAdjust : m_ebpBase;
        // Freeing stack drops what was pushed there first (a caller's cdecl arguments), so
        // that a later POP takes what lies below them.
        if (regId == reg::kESP && operatorId == parsing::kOpPlusAssign)
            for (; d > 0 && !m_stack->isEmpty(); --d)
                m_stack->pop();
        // What is left of d after the pops goes into the counter. ADD ESP, 12 with two entries on
        // the stack drops both and lowers the counter by 1, not 3, since the pushed entries were
        // not part of the counter.
        counter += operatorId == parsing::kOpMinusAssign ? d : -d;
        // What was pushed before the frame was set aside is no call's argument.
        if (regId == reg::kESP)
            m_stackAtAdjust = m_stack->size();
        return nullptr;
    }
    if (operatorId == parsing::kOpAssign && setRegisterValue(regId, value)) {
        // EBP as a general register grows as the others do (a rotation reads it twice).
        keepValueSmall(regId);
        return nullptr;
    }
    // The value could not be followed, so the register is cleared and readers fall back on its
    // name.
    setRegisterValue(regId, nullptr);
    auto statement = made<AssignmentExpressionC>();
    statement->setLeft(makeRegisterExpression(regId).get());
    statement->setOperator(Token::operatorToken(operatorId));
    statement->setRight(value);
    return statement;
}

// A 0 stands for an operation that does not fold, and convertAssignment then writes it as a
// statement on the register's variable.
int IntelVMConverter::binaryOperatorOf(int operatorId)
{
    switch (operatorId) {
    case parsing::kOpAndAssign:
        return parsing::kOpAnd;
    case parsing::kOpPlusAssign:
        return parsing::kOpPlus;
    case parsing::kOpMinusAssign:
        return parsing::kOpMinus;
    case parsing::kOpOrAssign:
        return parsing::kOpOr;
    case parsing::kOpXorAssign:
        return parsing::kOpXor;
    default:
        return 0;
    }
}

Ref<Object> IntelVMConverter::convertGroup(AsmCodeVector& group)
{
    // The groups stand for frame sequences and give no C; they just move the tracked state. A
    // group with another name changes nothing here.
    const DecompilerVocabulary& words = decompilerVocabulary();
    const String& name = group.getName();
    if (name == words.saveEsp) {
        // EBP takes over ESP's value and is as well known as ESP is, which is why the lost flag is
        // copied too.
        setRegisterValue(reg::kEBP, getRegisterValue(reg::kESP));
        ++m_espAdjust;
        ++m_ebpBase;
        m_ebpLost = m_espLost;
    } else if (name == words.restoreEsp) {
        // The counterpart of the case above: ESP gets EBP's value back and both counters go down
        // by the one they went up.
        setRegisterValue(reg::kESP, getRegisterValue(reg::kEBP));
        --m_espAdjust;
        --m_ebpBase;
    } else if (name == words.tryGroup) {
        m_espAdjust += 3;
    }
    return nullptr;
}

// --- Calls --------------------------------------------------------------------------------------

Ref<CallExpressionC> IntelVMConverter::convertCall(CallExpressionC& c)
{
    // Calls through a register or through memory are returned as they are, with no arguments
    // bound; just the registers they read are written out first.
    if (auto* viaRegister = asKindOf<RegisterCallC>(&c)) {
        // The address called goes into the register's variable, through which C calls it.
        const int g = viaRegister->getAddress() ? viaRegister->getAddress()->getRegisterId() : -1;
        if (isGeneral32(g) && m_target)
            materialize({g}, *m_target);
        // If the number of argument slots removed is not known, neither is the depth after the
        // call. The flag then keeps getLocalPart from naming a variable for a wrong slot.
        if (const auto slots = argumentPops(&c))
            popArguments(*slots);
        else
            m_espLost = true;
        return Ref<CallExpressionC>(&c);
    }
    if (auto* viaMemory = asKindOf<AddressCallC>(&c); viaMemory && !c.getMethod()) {
        // The address called lies in memory at a register: C reads it from there, and passes
        // the object in ECX first.
        const int base = viaMemory->getAddress() ? viaMemory->getAddress()->getRegisterId() : -1;
        std::vector<int> registers{reg::kECX};
        // A base that is ECX itself is not listed twice, since materialize writes an assignment
        // for each entry it is given.
        if (isGeneral32(base) && base != reg::kECX)
            registers.push_back(base);
        if (m_target)
            materialize(registers, *m_target);
        if (const auto slots = argumentPops(&c))
            popArguments(*slots);
        else
            m_espLost = true;
        return Ref<CallExpressionC>(&c);
    }
    // May be null for a call with no method or with one of another kind; the cases below allow for
    // that.
    auto* callee = asKindOf<MethodPE>(c.getMethod());
    Ref<CallExpressionC> call;
    if (auto* objectCall = asKindOf<codemodel::ObjectCallC>(&c)) {
        auto converted = made<codemodel::ObjectCallC>();
        converted->setOperator(objectCall->getOperator());
        Ref<ExpressionC> object;
        // For a static or unknown callee the object is the one the call names, and for call type 3
        // it is in ECX. Otherwise it is on top of the stack and has to be taken off here, before
        // the arguments are bound from the entries below.
        if (!callee || callee->isStatic())
            object = resolveOrSelf(objectCall->getObject());
        else if (callee->getCallType() == 3)
            object = resolveOrSelf(makeRegisterExpression(reg::kECX).get());
        else
            object = ref_cast<ExpressionC>(m_stack->pop());
        converted->setObject(object ? object.get() : m_state->m_uninitialized.get());
        call = converted;
    } else if (auto* qualified = asKindOf<codemodel::NamespaceCallC>(&c)) {
        auto converted = made<codemodel::NamespaceCallC>();
        converted->setNamespaceToken(qualified->getNamespaceToken());
        call = converted;
    } else if (asKindOf<codemodel::GlobalCallC>(&c)) {
        call = made<codemodel::GlobalCallC>();
    } else if (auto* indirect = asKindOf<codemodel::IndirectCallC>(&c)) {
        auto converted = made<codemodel::IndirectCallC>();
        converted->setVariable(indirect->getVariable());
        call = converted;
    } else {
        // A new call is made and the decoded one is left unchanged, so the kinds above have to
        // copy what is special to them, such as the object's operator or the namespace.
        call = made<CallExpressionC>();
    }
    call->setMethod(c.getMethod());
    // Looked up with the decoded call, whose address is the key; the new call is not in the table.
    const std::optional<std::int64_t> slots = argumentPops(&c);
    if (c.getMethod()) {
        bindConvertedArguments(*call, slots);
    } else if (c.getParamCount() > 0) {
        // A call the decoding pass made with its own operands (string and x87 helpers).
        for (const Ref<Object>& argument : c.getParams()->items()) {
            Ref<ExpressionC> value = resolveOrSelf(dynamic_cast<ExpressionC*>(argument.get()));
            call->addParam(value ? value.get() : m_state->m_uninitialized.get());
        }
    } else if (slots) {
        popArguments(*slots);
    } else {
        m_espLost = true;
    }
    call->setNameToken(c.getNameToken());
    return call;
}

// An empty result means that the count is unknown, which is different from 0: a call known to
// remove nothing leaves the depth good.
std::optional<std::int64_t> IntelVMConverter::argumentPops(const Object* call) const
{
    if (!m_decoded)
        return std::nullopt;
    const auto found = m_decoded->m_argumentPops.find(call);
    return found == m_decoded->m_argumentPops.end() ? std::nullopt
                                                    : std::optional<std::int64_t>(found->second);
}

void IntelVMConverter::bindConvertedArguments(CallExpressionC& call, std::optional<std::int64_t> slots)
{
    std::unordered_set<const codemodel::VariableC*> stored;
    // The swap leaves the member empty, so slots stored for this call are not taken as arguments
    // of the next one.
    stored.swap(m_storedSinceCall);
    auto* m = asKindOf<MethodPE>(call.getMethod());
    if (!m) {
        m_espLost = true;
        return;
    }
    const int n = m_stack->size();
    // The arguments pushed for the call, the first nearest the top, then those stored with MOV
    // into the outgoing slots the frame set aside (registers saved before it are no arguments).
    auto bind = [&](int count) {
        // The pushes count as arguments only as far as they were made since the frame was set
        // aside. With 3 parameters and 2 such pushes, the top two entries come first and the third
        // is outgoingArgument(0, 8).
        const int k = std::max(0, std::min({n, count, pushedSinceAdjust()}));
        for (int i = 0; i < k; ++i) {
            auto* expression = dynamic_cast<ExpressionC*>(m_stack->get(n - 1 - i));
            if (!expression)
                expression = m_state->m_uninitialized.get();
            // A register goes through resolveOrSelf, because resolveExpression would give the
            // uninitialized marker for one without a value, where its variable is wanted.
            Ref<ExpressionC> resolved =
                getRegisterId(expression) >= 0 ? resolveOrSelf(expression) : resolveExpression(expression);
            call.addParam(resolved ? resolved.get() : expression);
        }
        for (int i = k; i < count; ++i)
            call.addParam(outgoingArgument(i - k, 4 * i).get());
        return k;
    };
    if (m->getParams()) {
        const int k = bind(m->getParamCount());
        // Without a recorded count, a callee that is not cdecl is taken to remove the pushes bound
        // here. For a cdecl one they stay until the caller's ADD ESP drops them in
        // assignToFrameRegister.
        if (slots)
            popArguments(*slots);
        else if (m->getCallType() != MethodPE::kCallCdecl)
            popArguments(k);
    } else if (slots && *slots > 0) {
        // The callee's parameters are not known, but the code after the call shows how many
        // argument slots it removed.
        bind(static_cast<int>(std::min<std::int64_t>(*slots, kMaxImportArguments)));
        // The stack drops the full count, even where fewer arguments are shown because of the cap.
        popArguments(*slots);
    } else if (asKindOf<MethodPEImport>(m)) {
        // An import's parameters are not known: the dwords stored into the outgoing slots
        // since the last call, one after another from [ESP], are its arguments.
        if (pushedSinceAdjust() == 0 && !m_espLost)
            for (int i = 0; i < kMaxImportArguments; ++i) {
                // The first slot that was not stored to ends the list: with stores to [ESP] and
                // [ESP+4] but none to [ESP+8], the call gets two arguments.
                auto* slot = dynamic_cast<codemodel::VariableC*>(frameVariable(reg::kESP, 4 * i));
                if (!slot || !stored.count(slot))
                    break;
                call.addParam(outgoingArgument(i, 4 * i).get());
            }
        // How much an import with unknown parameters removes cannot be told, so the depth counts
        // as lost.
        if (!slots)
            m_espLost = true;
    }
}

// --- Conditionals -------------------------------------------------------------------------------

Ref<codemodel::ConditionalC> IntelVMConverter::convertConditional(IntelIfConditionalC& c, ObjectBlock& target)
{
    (void)target;
    // With a condition the result is a C if; without one the machine's branch is kept as the
    // condition.
    Ref<codemodel::ConditionalC> result;
    if (c.getCondition()) {
        result = made<codemodel::IfConditionalC>();
        result->setCondition(convertCondition(c).get());
    } else {
        result = made<IntelIfConditionalC>(Ref<x86::If>(c.getBranch()));
    }
    ObjectBlock* code = c.getCode();
    // Converted bodies are stored by their code block, so ifs that share a block share its C as
    // well. A conditional without such a block is its own key.
    const Object* key = code ? static_cast<const Object*>(code) : static_cast<const Object*>(&c);
    auto found = m_convertedBlocks.find(key);
    // A body that holds an if on itself would hold itself: that if gets no body.
    if (found != m_convertedBlocks.end() && m_converting.count(key) > 0) {
        result->setCode(made<codemodel::BlockC>().get());
        return result;
    }
    // The stored block is used again and the statements are not run a second time, which would
    // repeat their effects on stack and registers.
    if (found != m_convertedBlocks.end()) {
        result->setCode(found->second.get());
        // A body met again changes the registers it changed the first time.
        if (!endsPath(*found->second))
            for (int g : m_bodyExits[found->second.get()])
                m_registers[g - reg::kGeneral32] = registerVariableExpression(g);
        return result;
    }
    auto block = made<codemodel::BlockC>();
    // Entered before the body is converted, together with the mark in m_converting: an if inside
    // that leads back to this body finds both and stops there.
    m_convertedBlocks.emplace(key, block);
    result->setCode(block.get());
    // At the nesting limit the body stays empty, and it is stored that way for later ifs on it
    // too.
    if (m_depth >= kMaxNesting)
        return result;
    ++m_depth;
    m_converting.insert(key);
    // Held by a reference, so the list stays alive through the recursion.
    Ref<VectorObject> body = code ? code->getChildren() : c.getChildren();
    convertStatements(*body, *block);
    m_converting.erase(key);
    --m_depth;
    return result;
}

Ref<ExpressionC> IntelVMConverter::convertCondition(IntelIfConditionalC& c)
{
    // Tested first because a flag condition is a binary expression too; copyBinary alone would use
    // the registers at the jump and lose the signedness.
    if (auto* flags = asKindOf<FlagConditionC>(c.getCondition()))
        return convertComparison(*flags);
    if (auto* condition = asKindOf<BinaryExpressionC>(c.getCondition()))
        return copyBinary(*condition);
    return resolveOrSelf(c.getCondition());
}

// Rebuilds the comparison from the registers as they were at the instruction that set the flags. A
// null tells the caller to use the values at the jump.
Ref<BinaryExpressionC> IntelVMConverter::comparisonAtSetter(FlagConditionC& condition)
{
    // The snapshot serves only within the block it was taken in and while no statement has been
    // added since. Otherwise variables its values read may have been written in between.
    auto found = m_flagSnapshots.find(condition.getSetter());
    if (found == m_flagSnapshots.end() || !m_target || found->second.target != m_target ||
        found->second.count != m_target->getChildCount())
        return nullptr;
    const FlagSnapshot& at = found->second;
    // The amount the setter took from its register, for an ordering jump after it.
    ExpressionC* changed = nullptr;
    // After SUB EAX, 5 a signed less-than compares the old EAX with 5. Comparing EAX - 5 with 0
    // would differ where the subtraction overflows.
    Ref<ExpressionC> taken;
    codemodel::ObjectPoolC* pool = m_state->m_pool;
    Object* setter = condition.getSetter();
    if (auto* a = asKindOf<AssignmentExpressionC>(setter)) {
        changed = a->getLeft();
        const int operatorId = a->getOperator().getId();
        Integer* n = getIntegerConstant(a->getRight());
        // Adding 3 is like taking away -3, but only for signed jumps, as the carry of an addition
        // is not that of a subtraction. The smallest 32-bit number is left out because it has no
        // negative.
        if (operatorId == parsing::kOpMinusAssign)
            taken = Ref<ExpressionC>(a->getRight());
        else if (operatorId == parsing::kOpPlusAssign && n && pool && condition.isSignedComparison() &&
                 n->intValue() != std::numeric_limits<std::int32_t>::min())
            taken = pool->getIntegerExpression(-static_cast<std::int32_t>(n->intValue()));
    } else if (auto* u = asKindOf<codemodel::PreUnaryExpressionC>(setter); u && pool) {
        changed = u->getExpression();
        // INC and DEC leave the carry flag alone: only signed jumps read what they did.
        if (condition.isSignedComparison())
            taken = pool->getIntegerExpression(u->getOperator().getId() == parsing::kOpDecrement ? 1 : -1);
    }
    // resolveOrSelf reads m_registers, so a snapshot is put there for a moment. The present state
    // has to come back before the return, or the body would start from old values.
    const Registers now = m_registers;
    auto compared = made<BinaryExpressionC>();
    compared->setOperator(condition.getOperator());
    // The amount goes with the register's value before the instruction; the other case compares
    // the condition's own operands with the values after it.
    if (condition.isOrdering() && taken && isGeneral32(getRegisterId(changed))) {
        m_registers = at.before;
        compared->setLeft(resolveOrSelf(changed).get());
        compared->setRight(resolveOrSelf(taken.get()).get());
    } else {
        m_registers = at.after;
        compared->setLeft(resolveOrSelf(condition.getLeft()).get());
        compared->setRight(resolveOrSelf(condition.getRight()).get());
    }
    m_registers = now;
    return compared;
}

Ref<ExpressionC> IntelVMConverter::convertComparison(FlagConditionC& condition)
{
    Ref<BinaryExpressionC> converted = comparisonAtSetter(condition);
    if (!converted)
        converted = copyBinary(condition);
    // The operators are the same for both kinds of comparison: a cast makes the kind plain.
    if (isOrdering(condition.getOperator().getId())) {
        // An unsigned condition gives dword and a signed one int. One that is marked as neither
        // keeps its operands without casts.
        const char* type = condition.isUnsignedComparison() ? "dword"
                           : condition.isSignedComparison() ? "int"
                                                            : nullptr;
        if (type) {
            converted->setLeft(castOperand(converted->getLeft(), type).get());
            converted->setRight(castOperand(converted->getRight(), type).get());
        }
    }
    return converted;
}

Ref<ExpressionC> IntelVMConverter::castOperand(ExpressionC* operand, const char* typeName)
{
    // Null and integer constants come back as they are: an unsigned comparison of EAX with 5
    // becomes (dword)EAX < 5.
    if (!operand || getIntegerConstant(operand))
        return Ref<ExpressionC>(operand);
    auto cast = made<codemodel::CastExpressionC>();
    cast->setDataType(TypeBase::getBasicType(typeName).get());
    cast->setExpression(operand);
    return cast;
}

// --- Operands -----------------------------------------------------------------------------------

Ref<ExpressionC> IntelVMConverter::resolveExpression(ExpressionC* e)
{
    // Resolves one operand by one step. For a register it gives the tracked value, which can be
    // null or the uninitialized marker; callers that need something to print use resolveOrSelf.
    if (!e)
        return nullptr;
    if (auto* r = asKindOf<RegisterIdentifierC>(e))
        return Ref<ExpressionC>(getRegisterValue(r->getRegisterId()));
    if (auto* slot = asKindOf<StackIdentifierC>(e)) {
        Ref<ExpressionC> x = makeStackOperand(slot->getRegisterId(), slot->getIndex());
        ExpressionC* base = getRegisterValue(slot->getRegisterId());
        // The marker is compared by address. It says that the register still points into the
        // frame, so the operand is a slot and not memory at some value.
        if (base == m_state->m_stackConstant.get()) {
            // makeStackOperand found no variable for the operand, which may then be a part of a
            // slot, such as its second byte.
            if (asKindOf<StackIdentifierC>(x.get()))
                if (VariableC* part = getLocalPart(slot->getRegisterId(), slot->getIndex())) {
                    auto field = made<codemodel::FieldIdentifierC>();
                    field->setVariable(part);
                    return field;
                }
            return x;
        }
        // The register holds no frame address here (EBP used as any register): the operand is
        // memory at its value, as through any other register.
        auto reference = made<codemodel::ReferenceExpressionC>();
        // With EBP holding p, the operand [EBP+8] becomes p->member_8.
        reference->setLeft(resolveOrSelf(makeRegisterExpression(slot->getRegisterId()).get()).get());
        reference->setOperator(Token::operatorToken(parsing::kOpArrow));
        reference->setRight(getMember(base, slot->getRegisterId(), slot->getIndex()).get());
        return reference;
    }
    if (auto* indirect = asKindOf<IndirectIdentifierC>(e)) {
        // The base is resolved now, while the register holds the value this instruction uses;
        // later writes to the register do not reach the expression.
        Ref<ExpressionC> base = resolveOrSelf(makeRegisterExpression(indirect->getRegisterId()).get());
        auto reference = made<codemodel::ReferenceExpressionC>();
        reference->setLeft(base.get());
        reference->setOperator(Token::operatorToken(parsing::kOpArrow));
        reference->setRight(getMember(getRegisterValue(indirect->getRegisterId()), indirect->getRegisterId(),
                                      indirect->getIndex())
                                .get());
        return reference;
    }
    ObjectFilePE* file = m_state->m_file;
    auto fieldOf = [&](VariableC* variable) {
        auto field = made<codemodel::FieldIdentifierC>();
        field->setVariable(variable);
        return field;
    };
    if (auto* memory = asKindOf<IndirectAddressIdentifierC>(e)) {
        // An address with a known static variable becomes that variable. Without a file, or with
        // no variable there, the operand stays as it is.
        if (auto* variable =
                file ? asKindOf<VariableC>(file->getStaticVariable(memory->getAddress())) : nullptr)
            return fieldOf(variable);
        return Ref<ExpressionC>(e);
    }
    if (auto* address = asKindOf<AddressIdentifierC>(e)) {
        auto* variable = file ? asKindOf<VariableC>(file->getStaticVariable(address->getAddress())) : nullptr;
        // A static variable that belongs to a namespace is written with its scope in front.
        // Without a pool there is no namespace identifier, and the operand is returned unchanged.
        if (variable && variable->hasStaticFlag() && variable->getNamespace() && m_state->m_pool) {
            auto reference = made<codemodel::ReferenceExpressionC>();
            reference->setLeft(m_state->m_pool->getNamespaceIdentifier(variable->getNamespace()).get());
            reference->setOperator(Token::operatorToken(parsing::kOpScope));
            reference->setRight(fieldOf(variable).get());
            return reference;
        }
        return Ref<ExpressionC>(e);
    }
    // A constant that matches the address of a known static variable is shown as that variable. 0
    // is kept out, so that it stays a number.
    if (Integer* n = getIntegerConstant(e); n && n->intValue() != 0 && file) {
        if (auto* variable =
                asKindOf<VariableC>(file->getStaticVariable(static_cast<std::uint32_t>(n->intValue()))))
            return fieldOf(variable);
    }
    return Ref<ExpressionC>(e);
}

// Resolves an operand together with the parts inside it. A full register without a value becomes
// its variable, so the result can be printed. Null comes back for a null operand, and for an INC
// or DEC of a register, which copyUnary folds away.
Ref<ExpressionC> IntelVMConverter::resolveOrSelf(ExpressionC* e)
{
    if (!e)
        return nullptr;
    if (const int g = getRegisterId(e); g >= 0) {
        if (isGeneral32(g)) {
            ExpressionC* value = getRegisterValue(g);
            if (!value || value == m_state->m_uninitialized.get())
                return registerVariableExpression(g);
            return Ref<ExpressionC>(value);
        }
        if (g < reg::kGeneral32)
            return subRegisterRead(g);
        // Registers outside the general ones have no tracked value here and stand for themselves.
        return Ref<ExpressionC>(e);
    }
    // Operands built of several parts have registers inside them.
    if (auto* binary = asKindOf<BinaryExpressionC>(e); binary && !asKindOf<AssignmentExpressionC>(e)) {
        Ref<BinaryExpressionC> copy = asKindOf<codemodel::ArithmeticExpressionC>(e)
                                          ? Ref<BinaryExpressionC>(made<codemodel::ArithmeticExpressionC>())
                                          : made<BinaryExpressionC>();
        if (auto* flags = asKindOf<FlagConditionC>(e))
            return convertComparison(*flags);
        // A reference built by resolveExpression has its base resolved already.
        if (asKindOf<codemodel::ReferenceExpressionC>(e))
            return Ref<ExpressionC>(e);
        // The parts go into a copy, because the same decoded operand can be resolved again with
        // other registers, as comparisonAtSetter does.
        copy->setLeft(resolveOrSelf(binary->getLeft()).get());
        copy->setOperator(binary->getOperator());
        copy->setRight(resolveOrSelf(binary->getRight()).get());
        return copy;
    }
    if (auto* element = asKindOf<codemodel::ArrayElementC>(e)) {
        auto copy = made<codemodel::ArrayElementC>();
        copy->setObject(resolveOrSelf(element->getObject()).get());
        if (const ObjectGroup* indexes = element->getIndexes())
            for (const Ref<Object>& index : indexes->items())
                copy->addIndex(resolveOrSelf(dynamic_cast<ExpressionC*>(index.get())).get());
        return copy;
    }
    if (auto* unary = asKindOf<codemodel::UnaryExpressionC>(e))
        return copyUnary(*unary);
    Ref<ExpressionC> resolved = resolveExpression(e);
    return resolved ? resolved : Ref<ExpressionC>(e);
}

// Names the memory at a displacement from a base: 8 gives member_8. If the base is the method's
// own object, the name becomes a field of its class; otherwise it is a bare identifier.
Ref<ExpressionC> IntelVMConverter::getMember(ExpressionC* base, int regId, int displacement)
{
    const String name = "member_" + String::valueOf(displacement);
    MethodPE* method = m_state->m_method;
    auto* owner = method ? asKindOf<codemodel::ClassC>(method->getNamespace()) : nullptr;
    TokenDictionary* dictionary = m_state->m_dictionary;
    if (base && base == m_state->m_thisConstant.get() && owner && dictionary) {
        const Token token = dictionary->getToken(name.view());
        VariableC* field = owner->getField(token);
        if (!field) {
            Ref<TypeBase> type;
            if (regId >= reg::kGeneral32 && regId < reg::kGeneral32 + 8)
                type = TypeBase::getBasicType("dword");
            else if (regId >= reg::kGeneral16 && regId < reg::kGeneral32)
                type = TypeBase::getBasicType("word");
            else if (regId >= 0 && regId < reg::kGeneral16)
                type = TypeBase::getBasicType("byte");
            // The class gains the field when it is first met. Later accesses at the same
            // displacement find it by its name and share it.
            auto added = make<VariableC>();
            added->setName(name);
            added->setType(type);
            owner->addChild(added.get());
            field = owner->getField(token);
            // Used if the lookup does not find the field just added, so that the member has a
            // variable in any case.
            if (!field)
                field = added.get();
        }
        auto member = made<codemodel::FieldIdentifierC>();
        member->setVariable(field);
        return member;
    }
    return identifier(name);
}

// Copies casts and prefix operators with their operand resolved; another kind of unary expression
// is returned as it is. A null result means that the operation went into a register's value.
Ref<ExpressionC> IntelVMConverter::copyUnary(codemodel::UnaryExpressionC& e)
{
    Ref<codemodel::UnaryExpressionC> copy;
    if (auto* cast = asKindOf<codemodel::CastExpressionC>(&e)) {
        auto converted = made<codemodel::CastExpressionC>();
        converted->setDataType(cast->getDataType());
        copy = converted;
    } else if (auto* pre = asKindOf<codemodel::PreUnaryExpressionC>(&e)) {
        const int operatorId = pre->getOperator().getId();
        const int g = getRegisterId(pre->getExpression());
        // INC and DEC of a register change its value rather than standing as a statement.
        if (isGeneral32(g) && (operatorId == parsing::kOpIncrement || operatorId == parsing::kOpDecrement)) {
            // With ECX holding n, INC ECX makes it n + 1 and leaves no statement.
            auto stepped = made<codemodel::ArithmeticExpressionC>();
            stepped->setLeft(resolveOrSelf(pre->getExpression()).get());
            stepped->setOperator(Token::operatorToken(
                operatorId == parsing::kOpIncrement ? parsing::kOpPlus : parsing::kOpMinus));
            stepped->setRight(m_state->m_pool ? m_state->m_pool->getIntegerExpression(1).get() : nullptr);
            setRegisterValue(g, stepped.get());
            return nullptr;
        }
        // An INC or DEC of memory is a store, so registers whose values read that memory are
        // written out first. It happens before the operand is resolved below, which can then use
        // their variables.
        if ((operatorId == parsing::kOpIncrement || operatorId == parsing::kOpDecrement) && m_target) {
            std::vector<int> stale;
            materializeReaders(resolveOrSelf(pre->getExpression()).get(), *m_target, &e, stale);
            dropValues(stale);
        }
        auto converted = made<codemodel::PreUnaryExpressionC>();
        converted->setOperator(pre->getOperator());
        copy = converted;
    } else {
        return Ref<ExpressionC>(&e);
    }
    copy->setExpression(resolveOrSelf(e.getExpression()).get());
    return copy;
}

Ref<BinaryExpressionC> IntelVMConverter::copyBinary(BinaryExpressionC& b)
{
    // The copy is a plain binary expression even for a flag condition; convertComparison shows the
    // signedness with casts instead.
    auto copy = made<BinaryExpressionC>();
    copy->setLeft(resolveOrSelf(b.getLeft()).get());
    copy->setOperator(b.getOperator());
    copy->setRight(resolveOrSelf(b.getRight()).get());
    return copy;
}

// A register without a value is read from its variable. The other general registers keep theirs,
// since the usual x86 calling conventions have the callee preserve them.
void IntelVMConverter::clobberCallRegisters()
{
    // The called function may change EAX, ECX and EDX; their variables stand for what it leaves.
    for (int g : {reg::kEAX, reg::kECX, reg::kEDX})
        setRegisterValue(g, nullptr);
}

// --- Register variables -------------------------------------------------------------------------

VariableC* IntelVMConverter::getLocalPart(int regId, std::int64_t byteOffset)
{
    const bool known = (regId == reg::kESP && !m_espLost) || (regId == reg::kEBP && !m_ebpLost);
    // The remainder is brought into 0 to 3 for negative offsets too: -6 gives 2, that is byte 2 of
    // the slot at -8. A 0 means the whole slot, which is not handled here.
    const std::int64_t within = ((byteOffset % 4) + 4) % 4;
    if (!known || within == 0)
        return nullptr;
    const std::int64_t c = slotOf(regId, byteOffset - within);
    // Only the function's own locals: a part of a parameter or a return address is no variable.
    if (!isLocalSlot(-c))
        return nullptr;
    // Keyed by slot and byte, so later accesses share the variable. For c = -3 and byte 2 the name
    // is var_2_2.
    Ref<VariableC>& part = m_localParts[{-c - 1, within}];
    if (!part) {
        part = newVariable("var_" + String::valueOf(static_cast<long long>(-c - 1)) + "_" +
                               String::valueOf(static_cast<long long>(within)),
                           ObjectFilePE::getDwordType().get());
        declareOnce(part.get());
    }
    return part.get();
}

// Made and declared on first use, so just the registers that the C names get a declaration. Ids
// outside the full registers give null.
VariableC* IntelVMConverter::getRegisterVariable(int regId)
{
    if (!isGeneral32(regId))
        return nullptr;
    Ref<VariableC>& variable = m_registerVariables[regId - reg::kGeneral32];
    if (!variable) {
        variable = newVariable(getRegisterName(regId), ObjectFilePE::getDwordType().get());
        declareOnce(variable.get());
    }
    return variable.get();
}

Ref<ExpressionC> IntelVMConverter::nextValueExpression(int regId)
{
    // Indexed without a check, so the caller must pass a full register. materialize does, since
    // its ids come from the same range.
    Ref<VariableC>& variable = m_nextValues[regId - reg::kGeneral32];
    if (!variable) {
        variable = newVariable("next_" + getRegisterName(regId), ObjectFilePE::getDwordType().get());
        declareOnce(variable.get());
    }
    return variableExpression(variable.get());
}

Ref<ExpressionC> IntelVMConverter::registerVariableExpression(int regId)
{
    // A register that has no variable falls back to the register itself.
    VariableC* variable = getRegisterVariable(regId);
    if (!variable)
        return makeRegisterExpression(regId);
    return variableExpression(variable);
}

Ref<ExpressionC> IntelVMConverter::variableExpression(VariableC* variable)
{
    // Without a pool each call makes a new node, so two expressions for one variable can differ in
    // address. materialize therefore compares the texts as well.
    if (m_state->m_pool)
        return m_state->m_pool->getFieldIdentifier(variable);
    auto field = made<codemodel::FieldIdentifierC>();
    field->setVariable(variable);
    return field;
}

Ref<ExpressionC> IntelVMConverter::subRegisterRead(int regId)
{
    // The low two bits of a byte register's id give the full one: 1 and 5 are the low and the high
    // byte of register 1.
    const int full = reg::kGeneral32 + (regId & 3);
    const bool high = regId >= 4 && regId < reg::kGeneral16;
    Ref<ExpressionC> value = resolveOrSelf(makeRegisterExpression(full).get());
    codemodel::ObjectPoolC* pool = m_state->m_pool;
    // Constants come from the pool; without it no shift or mask can be written, and the full value
    // is returned.
    if (!pool)
        return value;
    if (high) {
        auto shifted = made<codemodel::ArithmeticExpressionC>();
        shifted->setLeft(value.get());
        shifted->setOperator(Token::operatorToken(parsing::kOpShiftRight));
        shifted->setRight(pool->getIntegerExpression(8).get());
        value = shifted;
    }
    // With EAX holding v, AL reads as v & 0xFF, AH as (v >> 8) & 0xFF and AX as v & 0xFFFF.
    auto masked = made<codemodel::ArithmeticExpressionC>();
    masked->setLeft(value.get());
    masked->setOperator(Token::operatorToken(parsing::kOpAnd));
    masked->setRight(pool->getIntegerExpression(regId < reg::kGeneral16 ? 0xFF : 0xFFFF).get());
    return masked;
}

// Builds the full register's value after a write to a part of it. With v in EAX and p written, AL
// gives (v & ~0xFF) | (p & 0xFF) and AH gives (v & ~0xFF00) | ((p & 0xFF) << 8).
Ref<ExpressionC> IntelVMConverter::subRegisterWrite(int regId, ExpressionC* full, ExpressionC* part)
{
    codemodel::ObjectPoolC* pool = m_state->m_pool;
    if (!pool)
        return Ref<ExpressionC>(part);
    const bool high = regId >= 4 && regId < reg::kGeneral16;
    const int mask = regId < reg::kGeneral16 ? 0xFF : 0xFFFF;
    auto binary = [&](ExpressionC* l, int o, ExpressionC* r) {
        auto e = made<codemodel::ArithmeticExpressionC>();
        e->setLeft(l);
        e->setOperator(Token::operatorToken(o));
        e->setRight(r);
        return e;
    };
    // Masked before it is shifted and joined, so that higher bits of the new value cannot spill
    // into the bytes that are kept.
    Ref<ExpressionC> placed = binary(part, parsing::kOpAnd, pool->getIntegerExpression(mask).get());
    if (high)
        placed = binary(placed.get(), parsing::kOpShiftLeft, pool->getIntegerExpression(8).get());
    // A register cleared before (XOR EAX, EAX; SETcc AL) holds just the new part.
    if (Integer* n = getIntegerConstant(full); n && n->intValue() == 0)
        return placed;
    auto keep = made<codemodel::PreUnaryExpressionC>();
    keep->setOperator(Token::operatorToken(parsing::kOpComplement));
    keep->setExpression(pool->getIntegerExpression(high ? 0xFF00 : mask).get());
    return binary(binary(full, parsing::kOpAnd, keep.get()).get(), parsing::kOpOr, placed.get());
}

// Whether the register holds a value that can be written to its variable. The markers for no
// value, the object and the frame are left out, and so are ESP and EBP. After a true the value is
// not null, which materialize and materializeReaders rely on.
bool IntelVMConverter::isJoinable(int regId) const
{
    if (!isGeneral32(regId) || regId == reg::kESP || regId == reg::kEBP)
        return false;
    ExpressionC* value = getRegisterValue(regId);
    return value && value != m_state->m_uninitialized.get() && value != m_state->m_thisConstant.get() &&
           value != m_state->m_stackConstant.get();
}

std::vector<int> IntelVMConverter::differingRegisters(const Registers& a, const Registers& b,
                                                      const Object* joinAfter)
{
    // Besides returning the registers to write out, the method changes m_registers: one that
    // differs but is not read after the join loses its value.
    const unsigned live = m_liveness ? m_liveness->liveAfter(joinAfter) : RegisterLiveness::kAll;
    std::vector<int> differ;
    for (int g = reg::kGeneral32; g < reg::kGeneral32 + kGeneralCount; ++g) {
        if (g == reg::kESP || g == reg::kEBP)
            continue;
        const int i = g - reg::kGeneral32;
        // The address is compared first because it is cheap. Values built apart on the two paths
        // count as equal if their texts agree.
        if (a[i] == b[i] || (a[i] && b[i] && a[i]->toString() == b[i]->toString()))
            continue;
        if ((live & (1u << i)) != 0)
            differ.push_back(g);
        else
            // Written before it is read again: which path's value it holds does not matter.
            m_registers[i] = m_state->m_uninitialized;
    }
    // A live register whose value on either path reads a variable written at the join is
    // written out with it, before it.
    std::array<std::optional<std::pair<String, String>>, kGeneralCount> texts;
    // The list grows inside the loop, and the index then reaches the new entries too: they are
    // written at the join as well, so their own readers have to be found.
    for (std::size_t w = 0; w < differ.size(); ++w) {
        const int written = differ[w];
        for (int h = reg::kGeneral32; h < reg::kGeneral32 + kGeneralCount; ++h) {
            const int i = h - reg::kGeneral32;
            if (h == reg::kESP || h == reg::kEBP || (live & (1u << i)) == 0 || !a[i] || !b[i] ||
                a[i] == m_state->m_uninitialized || b[i] == m_state->m_uninitialized ||
                std::find(differ.begin(), differ.end(), h) != differ.end())
                continue;
            // A text is made when it is first needed and kept, since writing out a large
            // expression is costly.
            if (!texts[i])
                texts[i] = std::make_pair(a[i]->toString(), b[i]->toString());
            if (readsVariableOf(texts[i]->first, written, h) || readsVariableOf(texts[i]->second, written, h))
                differ.push_back(h);
        }
    }
    return differ;
}

// Writes the listed registers' values to their variables, at insertAt or at the end if that is
// negative, and makes the variable the tracked value. The caller passes in alsoWritten a register
// whose variable it is about to change itself. live says which unlisted readers are worth saving.
void IntelVMConverter::materialize(const std::vector<int>& regIds, ObjectBlock& target, int insertAt,
                                   int alsoWritten, unsigned live)
{
    // A value that reads another listed register's variable is written before that variable.
    std::vector<int> pending;
    for (int g : regIds) {
        ExpressionC* value = getRegisterValue(g);
        Ref<ExpressionC> variable = registerVariableExpression(g);
        // The variable holds the value already, or there is no value to write; no assignment is
        // needed and later reads use the name.
        if (!value || value == variable.get() || value->toString() == variable->toString() ||
            value == m_state->m_uninitialized.get())
            m_registers[g - reg::kGeneral32] = variable;
        else
            pending.push_back(g);
    }
    // A register whose value reads a variable written here is written out first, while the
    // variable still holds what the value means.
    std::vector<int> written = pending;
    if (alsoWritten >= 0)
        written.push_back(alsoWritten);
    std::array<std::optional<String>, kGeneralCount> texts;
    // If EAX is written while EBX holds EAX + 1, then EBX joins the list, and in turn whatever
    // reads EBX. The list grows as it is walked, so such chains are followed to their end.
    for (std::size_t w = 0; w < written.size(); ++w) {
        const int writtenReg = written[w];
        for (int h = reg::kGeneral32; h < reg::kGeneral32 + kGeneralCount; ++h) {
            if (std::find(written.begin(), written.end(), h) != written.end() ||
                std::find(regIds.begin(), regIds.end(), h) != regIds.end() || !isJoinable(h))
                continue;
            std::optional<String>& text = texts[h - reg::kGeneral32];
            if (!text)
                text = getRegisterValue(h)->toString();
            if (!readsVariableOf(*text, writtenReg, h))
                continue;
            if ((live & (1u << (h - reg::kGeneral32))) == 0) {
                // Written before it is read again: its value need not survive.
                m_registers[h - reg::kGeneral32] = m_state->m_uninitialized;
                continue;
            }
            pending.push_back(h);
            written.push_back(h);
        }
    }
    auto assignment = [this](ExpressionC* left, ExpressionC* right) {
        auto statement = made<AssignmentExpressionC>();
        statement->setLeft(left);
        statement->setOperator(Token::operatorToken(parsing::kOpAssign));
        statement->setRight(right);
        return statement;
    };
    std::vector<Ref<Object>> statements;
    // Values that read each other's registers (a loop's a, b = b, a + b) go through a
    // temporary: the first one's new value waits there until the others are written.
    std::vector<Ref<Object>> last;
    while (!pending.empty()) {
        std::optional<std::size_t> pick;
        // Looks for a register that no other waiting value reads: its variable can be overwritten
        // without harm.
        for (std::size_t i = 0; i < pending.size() && !pick; ++i) {
            bool readByOther = false;
            const String name = getRegisterName(pending[i]);
            for (std::size_t j = 0; j < pending.size() && !readByOther; ++j) {
                ExpressionC* other = getRegisterValue(pending[j]);
                readByOther = j != i && other && other->toString().indexOf(name) >= 0;
            }
            if (!readByOther)
                pick = i;
        }
        // With EAX holding EBX and EBX holding EAX + EBX there is nothing to pick. The first one
        // is taken: next_EAX = EBX, then EBX = EAX + EBX, and EAX = next_EAX at the end.
        const int g = pending[pick.value_or(0)];
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick.value_or(0)));
        ExpressionC* value = getRegisterValue(g);
        Ref<ExpressionC> variable = registerVariableExpression(g);
        if (!value)
            value = variable.get();
        if (pick) {
            statements.push_back(assignment(variable.get(), value));
        } else {
            Ref<ExpressionC> next = nextValueExpression(g);
            statements.push_back(assignment(next.get(), value));
            last.push_back(assignment(variable.get(), next.get()));
        }
        m_registers[g - reg::kGeneral32] = variable;
    }
    // The temporaries are copied back after the other assignments, which still read the old
    // variables.
    statements.insert(statements.end(), last.begin(), last.end());
    // Decided once, before anything is added. When inserting, the position moves on with each
    // statement, so they keep their order.
    const bool append = insertAt < 0 || insertAt >= target.getChildCount();
    for (const Ref<Object>& statement : statements) {
        if (append)
            target.addChild(statement.get());
        else
            target.insertChild(insertAt++, statement.get());
    }
}

// Counting stops one past the limit, which is enough to know that a value is too large. Without a
// target block there is nowhere to write it, and it stays folded.
void IntelVMConverter::keepValueSmall(int g)
{
    // A value grows with every instruction folded into it, and each reader copies it: past a
    // few nodes it goes into the register's variable, so the C grows as the code does.
    if (m_target && countNodes(getRegisterValue(g), kMaxFoldedNodes + 1) > kMaxFoldedNodes)
        materialize({g}, *m_target);
}

// Bit i of the mask stands for the full register i, so 0x5 means EAX and EDX. The mask is passed
// on as well, so that a reader outside it is dropped and not saved.
void IntelVMConverter::materializeLive(ObjectBlock& target, unsigned mask)
{
    std::vector<int> regs;
    for (int g = reg::kGeneral32; g < reg::kGeneral32 + kGeneralCount; ++g)
        if ((mask & (1u << (g - reg::kGeneral32))) != 0 && isJoinable(g))
            regs.push_back(g);
    materialize(regs, target, -1, -1, mask);
}

// Gives the mask of registers that have to be in their variables at the label. A 0 means that
// nothing needs writing there.
unsigned IntelVMConverter::liveAtLabel(const codemodel::LabelStatementC& label)
{
    const String text = label.tokenToString(label.getLabel());
    char* end = nullptr;
    const std::string digits = text.str();
    const unsigned long offset = std::strtoul(digits.c_str(), &end, 16);
    MethodPE* method = m_state->m_method;
    // A goto out of the function takes no register values along; one into a handler's block
    // decoded inline stays in the function.
    const bool held = m_liveness && m_liveness->holdsLabel(text);
    if (digits.empty() || *end != '\0' || (method && offset >= method->getSize() && !held))
        return 0;
    // A label no goto leads to joins no paths.
    if (m_liveness && !asKindOf<codemodel::GotoStatementC>(&label) && !m_liveness->isJumpedTo(text))
        return 0;
    // Without a liveness result every register counts as read, which can cost extra assignments
    // but loses no value.
    return m_liveness ? m_liveness->liveAt(text) : RegisterLiveness::kAll;
}

// Finds the registers whose values contain the text of the place about to be written. Those still
// read later are written out at once. The others are handed back in stale and keep their values
// for now, because the store itself may read them.
bool IntelVMConverter::materializeReaders(const ExpressionC* written, ObjectBlock& target,
                                          const Object* store, std::vector<int>& stale)
{
    if (!written)
        return false;
    const String text = written->toString();
    const unsigned live = m_liveness ? m_liveness->liveAfter(store) : RegisterLiveness::kAll;
    std::vector<int> readers;
    for (int g = reg::kGeneral32; g < reg::kGeneral32 + kGeneralCount; ++g) {
        if (!isJoinable(g) || getRegisterValue(g)->toString().indexOf(text) < 0)
            continue;
        // A register written again before it is read keeps no value worth saving.
        if ((live & (1u << (g - reg::kGeneral32))) != 0)
            readers.push_back(g);
        else
            stale.push_back(g);
    }
    materialize(readers, target, -1, -1, live);
    // A true tells the caller that registers have become variables, so operands resolved earlier
    // should be resolved again.
    return !readers.empty();
}

// After this a read of the register gives its variable, no longer an expression that the store has
// made wrong.
void IntelVMConverter::dropValues(const std::vector<int>& regIds)
{
    for (int g : regIds)
        m_registers[g - reg::kGeneral32] = m_state->m_uninitialized;
}

int IntelVMConverter::exitPosition(const ObjectBlock& body)
{
    const int n = body.getChildCount();
    // An assignment after a final return or goto would not run, so it goes in front: a body of 3
    // statements that ends in a goto gives position 2.
    return n > 0 && endsControl(body.getChild(n - 1)) ? n - 1 : n;
}

bool IntelVMConverter::endsPath(const ObjectBlock& body)
{
    // Just the last statement is looked at, and an empty body counts as going on to the code after
    // it.
    const int n = body.getChildCount();
    return n > 0 && endsControl(body.getChild(n - 1));
}

void IntelVMConverter::declareOnce(VariableC* variable)
{
    // Variables are told apart by address, not by name, so two objects with one name would both be
    // declared.
    if (!variable || !m_declared.insert(variable).second)
        return;
    m_declarationBlock->addChild(variable);
    // The decoding pass's frame locals: arguments read back from their slots are these.
    const std::string name = variable->getName().str();
    // Accepts var_ followed by one to five digits, so stoll cannot overflow: var_12 is entered
    // under 12. A part such as var_2_2 fails on its second underscore. An entry that is there
    // already is kept.
    if (name.starts_with("var_") && name.size() > 4 && name.size() < 10 &&
        name.find_first_not_of("0123456789", 4) == std::string::npos)
        m_state->m_locals.emplace(std::stoll(name.substr(4)), variable);
}

} // namespace olv::native
