/*
 * Turns the machine code of one x86 function into a list of C-model statements. beginBody starts
 * decodeRange, which walks m_position over the bytes: decodeOne decodes one instruction, and
 * translate picks a builder by its class and mnemonic. The result goes back to decodeRange, where
 * handleAssignment and translateStringInstruction may fold it with statements already in m_output
 * into a named group, and conditionals go to buildConditional. Tracked register values and m_stack
 * change as instructions are translated, so the builders depend on instructions being handled in
 * order. A parser made from a parent continues from the parent's position with its own copy of the
 * stack entries.
 */
#include "native/ParserIntelVM.h"

#include "native/DisassemblyWriter.h"
#include "native/ObjectFilePE.h"
#include "native/X86Registers.h"

#include "codemodel/KeywordExpressionStatements.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <limits>

namespace olv::native {

using codemodel::AssignmentExpressionC;
using codemodel::ExpressionC;

namespace {

// The integer-list index of a mnemonic, looked up once per name.
int integerMnemonicIndex(std::string_view name)
{
    // The list is numbered from 1. A name that is not in it gives -1, a value translate also uses
    // for x87 instructions, so comparisons with these indices need a check that the index is not
    // negative.
    for (int i = 1; i <= kIntegerMnemonicCount; ++i)
        if (getIntegerMnemonic(i).view() == name)
            return i;
    return -1;
}

// Indices into the integer list, found by name once so that translate can compare numbers instead
// of text. They must not be compared with the mnemonic of an x87 descriptor, which counts in a
// list of its own.
struct Mnemonics {
    int movsx = integerMnemonicIndex("MOVSX");
    int movzx = integerMnemonicIndex("MOVZX");
    int leave = integerMnemonicIndex("LEAVE");
    int enter = integerMnemonicIndex("ENTER");
    int cbw = integerMnemonicIndex("CBW");
    int cwde = integerMnemonicIndex("CWDE");
    int cwd = integerMnemonicIndex("CWD");
    int cdq = integerMnemonicIndex("CDQ");
    int div = integerMnemonicIndex("DIV");
    int idiv = integerMnemonicIndex("IDIV");
    int shr = integerMnemonicIndex("SHR");
    int sar = integerMnemonicIndex("SAR");
    int imul = integerMnemonicIndex("IMUL");
    int mul = integerMnemonicIndex("MUL");
    int cmov = integerMnemonicIndex("CMOV");
    int rol = integerMnemonicIndex("ROL");
    int ror = integerMnemonicIndex("ROR");
    int rcl = integerMnemonicIndex("RCL");
    int rcr = integerMnemonicIndex("RCR");
};

const Mnemonics& mnemonics()
{
    // Built on the first call and kept, so the linear searches by name run once per program and
    // not once per instruction.
    static const Mnemonics m;
    return m;
}

// The x87-list index of a mnemonic.
int x87MnemonicIndex(std::string_view name)
{
    // The same search as for integer mnemonics but over the separate x87 list, so equal numbers
    // from the two lists do not mean the same instruction.
    for (int i = 1; i <= kX87MnemonicCount; ++i)
        if (getX87Mnemonic(i).view() == name)
            return i;
    return -1;
}

// The x87 instructions that move a value between ST0 or a control register and memory without
// computing with it, and are no load or store row of their own.
struct X87Moves {
    int fild = x87MnemonicIndex("FILD");
    int fist = x87MnemonicIndex("FIST");
    int fistp = x87MnemonicIndex("FISTP");
    int fst = x87MnemonicIndex("FST");
    int fldcw = x87MnemonicIndex("FLDCW");
    int fnstcw = x87MnemonicIndex("FNSTCW");
    int fstcw = x87MnemonicIndex("FSTCW");
    int fnstsw = x87MnemonicIndex("FNSTSW");
    int fstsw = x87MnemonicIndex("FSTSW");
};

const X87Moves& x87Moves()
{
    static const X87Moves m;
    return m;
}

// The one return statement without a value, shared by every function.
Ref<codemodel::ReturnStatementC> sharedEmptyReturn()
{
    // The lambda runs once, and each return without a value then refers to this same node. A
    // change made to it for one function would show in the others.
    static const Ref<codemodel::ReturnStatementC> statement = [] {
        auto r = make<codemodel::ReturnStatementC>();
        r->markShared();
        return r;
    }();
    return statement;
}

} // namespace

// --- Life cycle ---------------------------------------------------------------------------------

Parser_IntelVM::Parser_IntelVM(MethodPE* method) : IntelVMMachine(method)
{
    // setMethod has to come first, because it sets m_start, which the label base is copied from.
    setMethod(method);
    m_labelBase = m_start;
    m_methodBlocks = make<HashTable>();
}

// Continues decoding where the parent stands. The base is built without a method, so the state,
// code bytes, labels, cursors and flag bookkeeping are taken over from the parent one by one; a
// new field that affects decoding has to be added here as well.
Parser_IntelVM::Parser_IntelVM(Parser_IntelVM& parent) : IntelVMMachine(nullptr)
{
    m_state = parent.m_state;
    m_stack = make<StackObject>();
    // The entries are copied into a stack of its own, so a push or pop here does not change the
    // parent's stack. The expressions behind the entries are shared.
    for (const Ref<Object>& entry : parent.m_stack->items())
        m_stack->add(entry);
    m_espAdjust = parent.m_espAdjust;
    m_stackAtAdjust = parent.m_stackAtAdjust;
    m_ebpBase = parent.m_ebpBase;
    m_espLost = parent.m_espLost;
    m_ebpLost = parent.m_ebpLost;
    copyRegisters(parent);
    // There is no output list until decodeRange sets one. Builders that emit an extra statement,
    // such as makeWideProduct, test for this.
    m_output = nullptr;
    m_declarations = nullptr;
    m_parent = &parent;
    m_asmBlock = parent.m_asmBlock;
    m_statements = parent.m_statements;
    m_methodBlocks = parent.m_methodBlocks;
    m_labels = parent.m_labels;
    m_saveEsp = parent.m_saveEsp;
    m_restoreEsp = parent.m_restoreEsp;
    m_lastFlagSetter = parent.m_lastFlagSetter;
    m_flagOperands = parent.m_flagOperands;
    m_labelIndex = parent.m_labelIndex;
    m_codeData = parent.m_codeData;
    m_start = parent.m_start;
    m_length = parent.m_length;
    m_position = parent.m_position;
    m_decoded = parent.m_decoded;
    m_labelBase = parent.m_labelBase;
    m_labelCursor = parent.m_labelCursor;
    m_depth = parent.m_depth + 1;
}

Parser_IntelVM::~Parser_IntelVM() = default;

void Parser_IntelVM::setMethod(MethodPE* method)
{
    // Resets the cursors together with the method, since label indices and positions are
    // meaningless for another function. With a null method the byte span is empty and the length
    // 0, so decodeRange does nothing.
    m_decoded = method;
    m_labels = method ? method->getLabels() : nullptr;
    m_labelIndex = 0;
    m_labelCursor = 0;
    ObjectFilePE* file = method ? method->getOwner() : nullptr;
    // Positions count from the function's first byte, and m_start + m_position is the address used
    // for relocation lookups and labels of data.
    m_start = method ? static_cast<int>(method->getOffset()) : 0;
    m_codeData = file ? file->getBytes(method->getOffset()) : std::span<const std::uint8_t>();
    // Only the bytes the section holds are read: a function said to run past them ends there.
    m_length = method ? static_cast<int>(std::min<std::size_t>(method->getSize(), m_codeData.size())) : 0;
    m_position = 0;
}

// --- Loop ---------------------------------------------------------------------------------------

void Parser_IntelVM::beginBody()
{
    // Two results are collected side by side: the asm block takes the decoded instructions and
    // inline data in address order, and m_statements takes the translated statements.
    m_asmBlock = made<codemodel::AsmBlockC>();
    m_statements = make<VectorObject>();
    m_position = 0;
    // A negative stop means that the range runs to the end of the function's bytes.
    decodeRange(*m_statements, -1);
    addFallThroughGoto();
}

// Appends the statements from m_position up to the exclusive position stop. The former m_output is
// put back at the end, so one range can be decoded while another is in progress.
void Parser_IntelVM::decodeRange(VectorObject& out, int stop)
{
    VectorObject* saved = m_output;
    m_output = &out;
    // A stop inside an instruction ends the range at the first position past it.
    while (m_position < m_length && (stop < 0 || m_position < stop)) {
        // Done before decoding, while m_position is still the start of the instruction and the
        // statement has not been appended yet.
        emitLabel();
        Ref<Object> s = decodeOne();
        if (auto conditional = ref_cast<IntelIfConditionalC>(s)) {
            // Control goes on after an if; after an else only when that goes on.
            m_afterEnd = false;
            // buildConditional takes over the statement and gets the same stop, so the conditional
            // must not be appended here as well; the loop goes on from wherever m_position stands
            // afterwards.
            buildConditional(std::move(conditional), stop);
            continue;
        }
        if (auto assignment = ref_cast<AssignmentExpressionC>(s)) {
            // May return a group that replaces statements already in the output, or decode one
            // instruction further. In the second case m_appendAsIs tells the code below that s is
            // that later instruction's result.
            s = handleAssignment(std::move(assignment));
        } else if (auto* instruction = asKindOf<x86::StringInst>(s.get())) {
            s = translateStringInstruction(*instruction);
        }
        // An idiom that decoded ahead may have left its own statement to append as it is; a
        // conditional jump among them still gets its block.
        if (m_appendAsIs) {
            // Cleared at once, because it speaks of this one statement; left set, it would send a
            // later statement down this path.
            m_appendAsIs = false;
            if (auto conditional = ref_cast<IntelIfConditionalC>(s)) {
                m_afterEnd = false;
                buildConditional(std::move(conditional), stop);
                continue;
            }
        }
        // Null stands for code without a statement of its own: a NOP, alignment filler, or data
        // inside the code. noteFlow has to see the statement before the move empties s.
        if (s) {
            noteFlow(s.get());
            out.add(std::move(s));
        }
    }
    m_output = saved;
}

// Gives the position of the first label range that starts after m_position, or -1. With starts at
// 0x10, 0x20 and 0x38 and the position at 0x20, the first two are skipped and 0x38 is returned.
// m_labelIndex keeps its place between calls, so the search only moves forward.
std::int64_t Parser_IntelVM::nextLabelStart()
{
    if (!m_labels)
        return -1;
    std::uint32_t first = 0, last = 0;
    while (m_labels->getRange(m_labelIndex, first, last)) {
        // A label at the current position is skipped too: the caller wants the end of data that
        // starts here.
        if (first > static_cast<std::uint32_t>(m_position))
            return first;
        ++m_labelIndex;
    }
    return -1;
}

Ref<Object> Parser_IntelVM::decodeOne()
{
    ObjectFilePE* file = m_state->m_file;
    const std::uint32_t address = static_cast<std::uint32_t>(m_start + m_position);
    // Data the compiler placed inside the code (a switch table) runs up to the next label.
    if (file && file->hasRelocationAt(address)) {
        const std::int64_t label = nextLabelStart();
        if (label > m_position) {
            const int end = static_cast<int>(std::min<std::int64_t>(label, m_length));
            m_asmBlock->addChild(make<ObjectBinaryVector>(String(), m_codeData.data() + m_position, address,
                                                          static_cast<std::uint32_t>(end - m_position))
                                     .get());
            m_position = end;
            return nullptr;
        }
    }
    Ref<x86::Instruction> instruction = x86::createInstruction(m_codeData, m_position);
    X86Decoder decoder;
    decoder.reset();
    const int length = decoder.decodeInstruction(m_codeData.subspan(static_cast<std::size_t>(m_position)));
    // Added before translation, so the asm block also holds instructions that end up without a
    // statement or that cannot be translated.
    m_asmBlock->addChild(instruction.get());
    // Moving the position to the end stops decodeRange, and the instruction itself stands as the
    // last statement. A length of 0 must end here too, or the loop would not advance.
    if (decoder.isTruncated() || length <= 0) {
        // Cut off by the end of the section's bytes: nothing after it can be decoded.
        m_position = m_length;
        return instruction;
    }
    Ref<Object> s = translate(*instruction, decoder);
    // The position moves on only after translate, because makeOperand computes the address of an
    // immediate from the start of the instruction.
    m_position += length;
    return s;
}

// Chooses the builder; an instruction returned unchanged stays in the output as an assembler
// statement. The order of the tests matters: SHR and SAR, DIV and IDIV, rotations and the special
// IMUL and MUL forms have to be caught before the general Arithmetic, Logical and Shift test,
// which would turn them into plain compound assignments.
Ref<Object> Parser_IntelVM::translate(x86::Instruction& instruction, const X86Decoder& decoder)
{
    const OpcodeDescriptor* descriptor = decoder.m_descriptor;
    if (!descriptor)
        return Ref<Object>(&instruction);
    const Mnemonics& m = mnemonics();
    // The x87 mnemonics count in another list, so their numbers are replaced by -1 to keep them
    // from matching an integer instruction by chance.
    const int index = descriptor->isX87() ? -1 : descriptor->m_mnemonic;
    if (asKindOf<x86::Push>(&instruction))
        return push(decoder);
    if (asKindOf<x86::Pop>(&instruction))
        return pop(decoder);
    if (asKindOf<x86::Convert>(&instruction))
        return makeConversion(decoder);
    if (asKindOf<x86::UnaryOp>(&instruction))
        return makeUnary(decoder, descriptor->getOperatorId());
    if (asKindOf<x86::Move>(&instruction))
        return index == m.movsx || index == m.movzx ? makeSignExtension(decoder, index == m.movsx)
                                                    : makeAssignment(decoder, parsing::kOpAssign);
    if (asKindOf<x86::GetAddress>(&instruction))
        return makeLoadAddress(decoder);
    if (asKindOf<x86::Compare>(&instruction))
        return makeCompare(decoder);
    // index can be -1, and so can a mnemonic that the list does not have; without the check for a
    // non-negative index the two would compare equal.
    if (index >= 0 && (index == m.shr || index == m.sar))
        return makeSignedOperation(decoder, index == m.sar);
    // Just the 32-bit forms: for bytes and words the dividend and the results lie in other
    // registers than the EAX and EDX that makeSignedOperation writes.
    if (index >= 0 && (index == m.div || index == m.idiv) && !decoder.isOperandSize16() &&
        !decoder.isByteForm())
        return makeSignedOperation(decoder, index == m.idiv);
    if (index >= 0 && (index == m.rol || index == m.ror)) {
        // makeRotation writes a 32-bit formula, which would move the wrong bits around for a byte
        // or word.
        if (decoder.isOperandSize16() || decoder.isByteForm())
            return Ref<Object>(&instruction);
        return makeRotation(decoder, index == m.rol);
    }
    // Through the carry flag C has no form for.
    if (index >= 0 && (index == m.rcl || index == m.rcr))
        return Ref<Object>(&instruction);
    if (index >= 0 && index == m.cmov)
        return makeConditionalMove(instruction, decoder);
    // The number of operands tells the IMUL forms apart. Three operands give a plain product, and
    // an accumulator as first operand gives the double-width product; what is left falls through
    // to the general assignment below.
    if (index >= 0 && index == m.imul && decoder.getOperandCount() == 3)
        return makeProduct(decoder);
    if (index >= 0 && (index == m.imul || index == m.mul) && decoder.getOperandKindCode(1) == kind::kAcc)
        return makeWideProduct(instruction, decoder, index == m.imul);
    if (asKindOf<x86::Arithmetic>(&instruction) || asKindOf<x86::Logical>(&instruction) ||
        asKindOf<x86::Shift>(&instruction))
        return makeAssignment(decoder, descriptor->getOperatorId());
    if (asKindOf<x86::Call>(&instruction))
        return makeCall(instruction, decoder);
    // The jump is wrapped without a condition of its own here; decodeRange recognizes the wrapper
    // and hands it to buildConditional.
    if (auto* branch = asKindOf<x86::If>(&instruction))
        return made<IntelIfConditionalC>(Ref<x86::If>(branch));
    if (asKindOf<x86::Jump>(&instruction))
        return translateJump(instruction, decoder);
    if (asKindOf<x86::Return>(&instruction))
        return ret(decoder);
    if (asKindOf<x86::FP>(&instruction))
        return makeFloatStatement(instruction, decoder);
    if (index == mnemonic::kNOP)
        return nullptr;
    if (asKindOf<x86::FlagsToAL>(&instruction))
        return makeSetFlag(instruction, decoder);
    // LEAVE does the work of MOV ESP, EBP and POP EBP, so it gets the same group name that
    // handleAssignment gives that pair; ENTER likewise gets the name of the PUSH and MOV EBP, ESP
    // pair.
    if (index >= 0 && (index == m.leave || index == m.enter)) {
        auto group = make<AsmCodeVector>(index == m.leave ? decompilerVocabulary().restoreEsp
                                                          : decompilerVocabulary().saveEsp);
        group->add(Ref<Object>(&instruction));
        return group;
    }
    return Ref<Object>(&instruction);
}

// --- PUSH, POP, RET -----------------------------------------------------------------------------

Ref<Object> Parser_IntelVM::push(const X86Decoder& decoder)
{
    // The statement shows the operand as written, but the stack keeps the value the register holds
    // now, so a later change of the register does not alter what was pushed. If EAX is known to
    // hold 5, PUSH EAX puts 5 on m_stack. A register whose value is unknown or marked
    // uninitialized is kept as the register itself.
    Ref<ExpressionC> operand = makeOperand(decoder, 1);
    ExpressionC* value = operand.get();
    if (getRegisterId(operand.get()) >= 0) {
        ExpressionC* held = getRegisterValueOf(operand.get());
        if (held && held != m_state->m_uninitialized.get())
            value = held;
    }
    // The stack has to take its reference before operand is moved into the statement, since value
    // may be a plain pointer to the same expression.
    m_stack->push(Ref<Object>(value));
    auto statement = made<PushAsm>();
    statement->setObject(std::move(operand));
    return statement;
}

Ref<Object> Parser_IntelVM::pop(const X86Decoder& decoder)
{
    Ref<ExpressionC> operand = makeOperand(decoder, 1);
    Ref<Object> value = m_stack->pop();
    // The mark may not stand above the entries that are left: a mark of 5 becomes 4 once the stack
    // has shrunk to 4 entries, and a lower mark stays as it is.
    m_stackAtAdjust = std::min<std::int64_t>(m_stackAtAdjust, m_stack->size());
    // The register takes over the popped value. The cast gives null for a missing value or one
    // that is no expression, which clears what was known about the register.
    if (const int id = getRegisterId(operand.get()); id >= 0)
        setRegisterValue(id, dynamic_cast<ExpressionC*>(value.get()));
    auto statement = made<PopAsm>();
    statement->setObject(std::move(operand));
    return statement;
}

Ref<Object> Parser_IntelVM::ret(const X86Decoder& decoder)
{
    // RET may carry a 16-bit count of argument bytes to drop; the mask keeps a count with its top
    // bit set from turning negative. A RET without operand gives 0.
    const int popped = decoder.getOperandCount() >= 1 && decoder.isImmediateOperand(1)
                           ? decoder.getImmediate(1) & 0xFFFF
                           : 0;
    settleReturn(popped);
    MethodPE* method = m_state->m_method;
    TypeBase* type = method ? method->getReturnType() : nullptr;
    if (!type)
        return sharedEmptyReturn();
    auto statement = made<codemodel::ReturnStatementC>();
    // The place of the result follows from the method: on the stack when it has a hidden argument,
    // in ST0 for a double, otherwise in EAX.
    if ((method->getFlagsPE() & MethodPE::kHiddenArgumentMask) != 0)
        statement->setExpression(makeStackReturnExpression(0).get());
    else
        statement->setExpression(
            makeRegisterExpression(type->getBasicKind() == BasicType::Double ? reg::kST0 : reg::kEAX).get());
    return statement;
}

// --- Operands -----------------------------------------------------------------------------------

Ref<ExpressionC> Parser_IntelVM::makeOperand(const X86Decoder& decoder, int row)
{
    // Tries register, memory and immediate in turn, with rows counted from 1. A memory form that
    // makeMemoryOperand answers with null is not an error; it falls through to the operand's
    // assembler text at the end.
    if (const int id = decoder.getOperandRegister(row); id >= 0)
        return makeRegisterExpression(id);
    if (decoder.isMemoryOperand(row))
        if (Ref<ExpressionC> memory = makeMemoryOperand(decoder, row))
            return memory;
    if (decoder.isImmediateOperand(row)) {
        const int value = decoder.getImmediate(row);
        // The address of the immediate's own bytes in the image, to ask whether the image
        // relocates them. This holds only while m_position is still the start of the instruction.
        const std::uint32_t at =
            static_cast<std::uint32_t>(m_start + m_position + decoder.getImmediateOffset());
        // An immediate with a relocation is an address and not a number. It must be 4 bytes long
        // to hold one, and false asks for the address itself and not for the memory there.
        if (decoder.getImmediatesLength() == 4 && m_state->m_file && m_state->m_file->hasRelocationAt(at))
            return makeAddressExpression(static_cast<std::uint32_t>(value), -1, 0, false);
        if (m_state->m_pool)
            return m_state->m_pool->getDwordExpression(value);
    }
    // The buffer is reused between operands, so the former text has to go first. A row outside the
    // instruction's operands leaves it empty.
    m_nameBuffer.setLength(0);
    if (row >= 1 && row <= decoder.getOperandCount())
        DisassemblyWriter(decoder, m_nameBuffer).appendOperand(row);
    return identifier(m_nameBuffer.toString());
}

Ref<ExpressionC> Parser_IntelVM::makeMemoryOperand(const X86Decoder& decoder, int row)
{
    const int base = decoder.getBaseRegister(row);
    const int segment = decoder.getSegmentRegister();
    const int displacement = decoder.m_displacement;
    ObjectFilePE* file = m_state->m_file;
    // An index register makes the operand an address computation, whatever the base.
    const bool indexed = decoder.hasSib() && decoder.getSibIndexRegister() >= 0;
    // Has to come before the tests on the base: otherwise an operand such as [EBP+ESI*4-20] would
    // be taken for the stack slot at EBP-20 and lose its index.
    if (indexed && (segment == reg::kSS || segment == reg::kDS))
        return makeIndexedMemory(decoder);
    if (segment == reg::kSS) {
        // A constant distance from ESP or EBP names a slot of the stack frame. Other bases in this
        // segment give null and end up as assembler text.
        if (base == reg::kESP || base == reg::kEBP)
            return makeStackOperand(base, displacement);
        if (base < 0 && decoder.hasSib())
            return makeIndexedAddress(decoder);
        return nullptr;
    }
    if (segment == reg::kDS) {
        if (base < 0) {
            if (decoder.hasSib())
                return makeIndexedAddress(decoder);
            return makeAddressExpression(static_cast<std::uint32_t>(displacement), -1, 0, true);
        }
        // The subtraction is unsigned on purpose: a displacement below the image base wraps to a
        // large number and fails the size test. With the base 0x400000, 0x405000 gives 0x5000,
        // while the 8 of [EAX+8] gives 0xFFC00008 and stays a plain offset from the register.
        const std::uint32_t relative =
            static_cast<std::uint32_t>(displacement) - (file ? file->getImageBase32() : 0);
        if (file && relative < file->getImageSize() && file->isRelocationTarget(relative))
            return makeAddressExpression(static_cast<std::uint32_t>(displacement), base, 0, true);
        auto operand = made<IndirectIdentifierC>();
        operand->set(base, displacement);
        return operand;
    }
    // A fixed offset in the FS segment. handleAssignment and exceptionFrame recognize this node
    // type when the function writes to it.
    if (segment == reg::kFS && base < 0) {
        auto operand = made<TaskIdentifierC>();
        operand->setOffset(static_cast<std::uint32_t>(displacement));
        return operand;
    }
    return nullptr;
}

Ref<ExpressionC> Parser_IntelVM::binary(Ref<ExpressionC> left, int operatorId, Ref<ExpressionC> right)
{
    auto e = made<codemodel::ArithmeticExpressionC>();
    e->setLeft(left.get());
    e->setOperator(Token::operatorToken(operatorId));
    e->setRight(right.get());
    return e;
}

// Gives the address as arithmetic where both registers are present: [EBX+ESI*4+8] becomes EBX + 4
// * ESI + 8. makeLoadAddress uses this form as it is, while makeIndexedMemory writes the same
// operand as an access to memory.
Ref<ExpressionC> Parser_IntelVM::makeIndexedAddress(const X86Decoder& decoder)
{
    const int base = decoder.getSibBaseRegister();
    const int index = decoder.getSibIndexRegister();
    const int scale = decoder.getSibScale();
    const int displacement = decoder.m_displacement;
    codemodel::ObjectPoolC* pool = m_state->m_pool;
    auto constant = [&](int value) -> Ref<ExpressionC> {
        if (pool)
            return pool->getConstantInteger(value);
        auto c = make<codemodel::ConstantIntegerC>();
        c->setValue(value);
        return c;
    };
    // Without a base the displacement is the fixed part, as in a table lookup [table+EAX*4]. Scale
    // 0 tells makeAddressExpression that there is no index to multiply.
    if (base < 0)
        return makeAddressExpression(static_cast<std::uint32_t>(displacement), index, index < 0 ? 0 : scale,
                                     true);
    // With a base and no index the result is an element access, base[displacement], and not a sum.
    if (index < 0) {
        auto element = made<codemodel::ArrayElementC>();
        element->setObject(makeRegisterExpression(base).get());
        element->addIndex(constant(displacement).get());
        return element;
    }
    Ref<ExpressionC> e;
    // The same register twice is put together into one product: [EAX+EAX*4] becomes 5 * EAX.
    if (base == index)
        e = binary(constant(scale + 1), parsing::kOpMultiply, makeRegisterExpression(base));
    else if (scale == 1)
        e = binary(makeRegisterExpression(base), parsing::kOpPlus, makeRegisterExpression(index));
    else
        e = binary(makeRegisterExpression(base), parsing::kOpPlus,
                   binary(constant(scale), parsing::kOpMultiply, makeRegisterExpression(index)));
    // A negative displacement is written as a subtraction, so -8 gives "- 8". The smallest int is
    // added unchanged because negating it would overflow.
    if (displacement > 0)
        e = binary(e, parsing::kOpPlus, constant(displacement));
    else if (displacement == std::numeric_limits<int>::min())
        e = binary(e, parsing::kOpPlus, constant(displacement));
    else if (displacement < 0)
        e = binary(e, parsing::kOpMinus, constant(-displacement));
    return e;
}

bool Parser_IntelVM::isIndexedAddress(const X86Decoder& decoder)
{
    const int segment = decoder.getSegmentRegister();
    return decoder.hasSib() && decoder.getSibIndexRegister() >= 0 && decoder.getSibBaseRegister() >= 0 &&
           (segment == reg::kSS || segment == reg::kDS);
}

// Writes the operand as base[index * scale + displacement]: [EBX+ESI*4+8] becomes EBX[4 * ESI +
// 8]. A scale of 1 is left out, and a displacement of 0 adds nothing.
Ref<ExpressionC> Parser_IntelVM::makeIndexedMemory(const X86Decoder& decoder)
{
    if (!isIndexedAddress(decoder))
        return makeIndexedAddress(decoder);
    // The memory at base + index * scale + displacement: the base indexed by the bytes after it.
    const int base = decoder.getSibBaseRegister();
    const int index = decoder.getSibIndexRegister();
    const int scale = decoder.getSibScale();
    const int displacement = decoder.m_displacement;
    Ref<ExpressionC> offset = makeRegisterExpression(index);
    if (scale != 1)
        offset = binary(constantInteger(scale), parsing::kOpMultiply, offset);
    if (displacement > 0 || displacement == std::numeric_limits<int>::min())
        offset = binary(offset, parsing::kOpPlus, constantInteger(displacement));
    else if (displacement < 0)
        offset = binary(offset, parsing::kOpMinus, constantInteger(-displacement));
    auto element = made<codemodel::ArrayElementC>();
    element->setObject(makeRegisterExpression(base).get());
    element->addIndex(offset.get());
    return element;
}

Ref<ExpressionC> Parser_IntelVM::constantInteger(int value)
{
    if (m_state->m_pool)
        return m_state->m_pool->getConstantInteger(value);
    auto c = make<codemodel::ConstantIntegerC>();
    c->setValue(value);
    return c;
}

Ref<ExpressionC> Parser_IntelVM::makeAddressOf(Ref<ExpressionC> expression)
{
    auto address = made<codemodel::PreUnaryExpressionC>();
    address->setOperator(Token::operatorToken(parsing::kOpAnd));
    address->setExpression(expression.get());
    return address;
}

// Names the variable or function at an absolute address, or keeps the bare address when nothing is
// found there. memory tells whether the operand reads the place or uses its address. A
// non-negative indexRegister makes the result an array element.
Ref<ExpressionC> Parser_IntelVM::makeAddressExpression(std::uint32_t absoluteAddress, int indexRegister,
                                                       int scale, bool memory)
{
    ObjectFilePE* file = m_state->m_file;
    // The lookup takes an address relative to the image base, while the nodes for unnamed places
    // below keep the absolute one.
    Object* target = file ? file->resolveAddress(absoluteAddress - file->getImageBase32()) : nullptr;
    Ref<ExpressionC> r;
    if (auto* variable = asKindOf<codemodel::VariableC>(target)) {
        auto field = made<codemodel::FieldIdentifierC>();
        field->setVariable(variable);
        r = field;
    } else if (auto* method = asKindOf<codemodel::MethodC>(target)) {
        auto name = made<codemodel::MethodIdentifierC>();
        name->setMethod(method);
        r = name;
    }
    // A name stands for the contents of its place, so an operand that means the address needs "&"
    // in front. Unnamed places have one node type for each of the two meanings instead.
    if (r) {
        if (!memory)
            r = makeAddressOf(r);
    } else if (memory) {
        auto node = made<IndirectAddressIdentifierC>();
        node->setAddress(absoluteAddress);
        r = node;
    } else {
        auto node = made<AddressIdentifierC>();
        node->setAddress(absoluteAddress);
        r = node;
    }
    if (indexRegister < 0)
        return r;
    Ref<ExpressionC> index = makeRegisterExpression(indexRegister);
    auto* data = asKindOf<VariablePE>(target);
    const TypeBase* type = data ? data->getType() : nullptr;
    // Over a dword variable an index times 4 is simply the element number, so [table+EAX*4]
    // becomes table[EAX]. A variable without a type passes as well, and is then given the dword
    // type so that the unscaled index fits it.
    const bool dwords =
        data && (!type || type->getBasicKind() == BasicType::Dword) && (scale == 0 || scale == 4);
    if (dwords) {
        if (!type)
            data->setType(ObjectFilePE::getDwordType());
    } else if (scale > 0) {
        // For other targets the scale stays visible in the index: scale 2 gives name[EAX * 2].
        index =
            binary(index, parsing::kOpMultiply,
                   m_state->m_pool ? Ref<ExpressionC>(m_state->m_pool->getConstantInteger(scale)) : nullptr);
    }
    auto element = made<codemodel::ArrayElementC>();
    element->setObject(r.get());
    element->addIndex(index.get());
    return element;
}

// --- Handlers -----------------------------------------------------------------------------------

Ref<AssignmentExpressionC> Parser_IntelVM::assign(Ref<ExpressionC> left, int operatorId,
                                                  Ref<ExpressionC> right)
{
    auto a = made<AssignmentExpressionC>();
    a->setLeft(left.get());
    a->setOperator(Token::operatorToken(operatorId));
    a->setRight(right.get());
    return a;
}

// Integer constants come back without a cast. Code that needs the cast on a constant too, such as
// makeWideProduct, has to build it itself.
Ref<ExpressionC> Parser_IntelVM::cast(Ref<ExpressionC> operand, const char* typeName)
{
    if (getIntegerConstant(operand.get()))
        return operand;
    auto c = made<codemodel::CastExpressionC>();
    c->setDataType(TypeBase::getBasicType(typeName).get());
    c->setExpression(operand.get());
    return c;
}

// Row 1 is the target and row 2 the source, and the operator comes from the caller: ADD EAX, 4
// becomes EAX += 4 and MOV EAX, 4 becomes EAX = 4. recordAssignment has to see the result so that
// later statements can use it.
Ref<Object> Parser_IntelVM::makeAssignment(const X86Decoder& decoder, int operatorId)
{
    auto a = assign(makeOperand(decoder, 1), operatorId, makeOperand(decoder, 2));
    recordAssignment(*a);
    return a;
}

Ref<Object> Parser_IntelVM::makeSignedOperation(const X86Decoder& decoder, bool isSigned)
{
    // C's operator follows its operands' type: the cast says which division or right shift it is,
    // at the operand's width.
    const char* type = decoder.isByteForm()        ? (isSigned ? "char" : "byte")
                       : decoder.isOperandSize16() ? (isSigned ? "short" : "word")
                                                   : (isSigned ? "int" : "dword");
    const int operatorId = decoder.m_descriptor->getOperatorId() == parsing::kOpDivideAssign
                               ? parsing::kOpDivide
                               : parsing::kOpShiftRight;
    Ref<ExpressionC> left = makeOperand(decoder, 1);
    Ref<ExpressionC> right = makeOperand(decoder, 2);
    // The remainder is emitted ahead of the quotient, which needs an output list and a divisor
    // outside EDX, since writing EDX would destroy that divisor before the quotient is computed.
    // IDIV ECX gives EDX = (int)EAX % (int)ECX, then EAX = (int)EAX / (int)ECX.
    const bool remainder = operatorId == parsing::kOpDivide && getRegisterId(left.get()) == reg::kEAX &&
                           getRegisterId(right.get()) != reg::kEDX && m_output;
    // A division needs both operands cast, because C divides unsigned as soon as one of two ints
    // is unsigned. The type of a shift follows its left operand alone, so a shift count stays as
    // it is.
    if (operatorId == parsing::kOpDivide)
        right = cast(right, type);
    if (remainder) {
        // EDX takes the remainder, computed before EAX takes the quotient.
        auto r = assign(makeRegisterExpression(reg::kEDX), parsing::kOpAssign,
                        binary(cast(left, type), parsing::kOpModulo, right));
        recordAssignment(*r);
        // Added directly, because a builder can return just one statement; decodeRange appends the
        // returned quotient after it.
        m_output->add(r);
    }
    auto a = assign(left, parsing::kOpAssign, binary(cast(left, type), operatorId, right));
    recordAssignment(*a);
    return a;
}

Ref<Object> Parser_IntelVM::makeRotation(const X86Decoder& decoder, bool left)
{
    // x rotated by n is (x << (n & 31)) | (x >> ((32 - n) & 31)): both masks keep the shifts
    // defined, and a count of 0 gives x | x.
    Ref<ExpressionC> target = makeOperand(decoder, 1);
    Ref<ExpressionC> count = makeOperand(decoder, 2);
    // The cast to an unsigned type matters for the right shift, which could otherwise fill with
    // copies of the sign bit and spoil the OR.
    Ref<ExpressionC> value = cast(target, "dword");
    Ref<ExpressionC> thirtyOne = constantInteger(31);
    Ref<ExpressionC> near = binary(count, parsing::kOpAnd, thirtyOne);
    Ref<ExpressionC> far =
        binary(binary(constantInteger(32), parsing::kOpMinus, count), parsing::kOpAnd, thirtyOne);
    // A left rotation by 8 gives (x << 8) | (x >> 24); a right rotation swaps the two shift
    // operators and keeps the counts.
    const int first = left ? parsing::kOpShiftLeft : parsing::kOpShiftRight;
    const int second = left ? parsing::kOpShiftRight : parsing::kOpShiftLeft;
    auto a = assign(target, parsing::kOpAssign,
                    binary(binary(value, first, near), parsing::kOpOr, binary(value, second, far)));
    recordAssignment(*a);
    return a;
}

// IMUL EAX, ECX, 12 becomes EAX = ECX * 12: the old value of EAX takes no part, as it would in a
// compound assignment.
Ref<Object> Parser_IntelVM::makeProduct(const X86Decoder& decoder)
{
    // IMUL with three operands stores the product of the other two, not its own.
    auto a = assign(makeOperand(decoder, 1), parsing::kOpAssign,
                    binary(makeOperand(decoder, 2), parsing::kOpMultiply, makeOperand(decoder, 3)));
    recordAssignment(*a);
    return a;
}

Ref<Object> Parser_IntelVM::makeWideProduct(x86::Instruction& instruction, const X86Decoder& decoder,
                                            bool isSigned)
{
    // Bytes and words put the product into AX or DX:AX: those stay instructions.
    if (decoder.isByteForm() || decoder.isOperandSize16() || !m_output)
        return Ref<Object>(&instruction);
    // Each factor is widened at its signedness, a constant too: (int)0x92492493 is negative.
    const auto widened = [this, isSigned](Ref<ExpressionC> factor) {
        // The casts are built here and not through cast(), which would hand a constant back
        // without one. The inner cast fixes the sign and the outer one makes room for 64 bits
        // before the multiplication.
        auto half = made<codemodel::CastExpressionC>();
        half->setDataType(TypeBase::getBasicType(isSigned ? "int" : "dword").get());
        half->setExpression(factor.get());
        auto wide = made<codemodel::CastExpressionC>();
        wide->setDataType(TypeBase::getBasicType("long").get());
        wide->setExpression(half.get());
        return Ref<ExpressionC>(wide);
    };
    Ref<ExpressionC> eax = makeRegisterExpression(reg::kEAX);
    Ref<ExpressionC> source = makeOperand(decoder, 2);
    // Unsigned 0x80000000 * 4 is 0x200000000: shifted right by 32 it puts 2 into EDX, and EAX *= 4
    // leaves the low dword 0.
    Ref<ExpressionC> product = binary(widened(eax), parsing::kOpMultiply, widened(source));
    // EDX first: it reads EAX before EAX takes the low dword.
    auto high = assign(makeRegisterExpression(reg::kEDX), parsing::kOpAssign,
                       cast(binary(product, parsing::kOpShiftRight, constantInteger(32)), "dword"));
    recordAssignment(*high);
    m_output->add(high);
    // The low 32 bits of a product are the same for signed and unsigned factors, so no cast is
    // needed here.
    auto low = assign(eax, parsing::kOpMultiplyAssign, source);
    recordAssignment(*low);
    return low;
}

Ref<Object> Parser_IntelVM::makeConditionalMove(x86::Instruction& instruction, const X86Decoder& decoder)
{
    // Several moves may follow one comparison: the first takes it out, the others find it kept.
    const int b = findLastFlagSetter();
    if (b >= 0)
        noteFlagSetter(b);
    Object* setter = m_lastFlagSetter.get();
    const int code = decoder.getConditionCode();
    // fallThroughOperator names the comparison under which a jump is not taken, while the move
    // happens when its condition holds, hence the negation: a fall-through of >= gives a move on
    // <. A result of 0 means there is no such operator, and the instruction stays as it is.
    const int fallThrough = fallThroughOperator(code);
    const int operatorId = fallThrough ? parsing::negateComparisonOperator(fallThrough) : 0;
    if (operatorId == 0 ||
        !(asKindOf<codemodel::BinaryExpressionC>(setter) || asKindOf<codemodel::UnaryExpressionC>(setter)))
        return Ref<Object>(&instruction);
    // The condition is built before the setter is consumed below, and nothing has been changed in
    // the output if it turns out null.
    Ref<codemodel::LogicalExpressionC> condition =
        b >= 0 ? makeCondition(setter, operatorId, code) : conditionOnEarlierSetter(operatorId, code);
    if (!condition)
        return Ref<Object>(&instruction);
    auto conditional = made<IntelIfConditionalC>();
    conditional->setCondition(condition.get());
    consumeFlagSetter(b, *condition);
    // The move becomes the body of an if: if (a < b) EAX = ECX. decodeRange sees the same node
    // type as for a conditional jump and passes it to buildConditional.
    auto a = assign(makeOperand(decoder, 1), parsing::kOpAssign, makeOperand(decoder, 2));
    conditional->addChild(a.get());
    // Which value the register holds afterwards depends on the flags.
    setRegisterValueOf(a->getLeft(), nullptr);
    return conditional;
}

Ref<Object> Parser_IntelVM::makeSignExtension(const X86Decoder& decoder, bool isSigned)
{
    // The source's width and signedness: a byte or word read from a dword's place is cut to it.
    const bool byte = decoder.getOperandKindCode(2) == kind::kRM8;
    const char* type = byte ? (isSigned ? "char" : "byte") : (isSigned ? "short" : "word");
    auto a = assign(makeOperand(decoder, 1), parsing::kOpAssign, cast(makeOperand(decoder, 2), type));
    recordAssignment(*a);
    return a;
}

// Gives a LEA source as plain arithmetic when it is one register, perhaps scaled, plus a constant:
// [ECX*4+12] becomes 4 * ECX + 12. For other forms it returns null, and makeLoadAddress takes its
// general path.
Ref<ExpressionC> Parser_IntelVM::makeRegisterSum(const X86Decoder& decoder)
{
    if (decoder.isAddressSize16() || decoder.getSegmentRegister() != reg::kDS)
        return nullptr;
    const int index = decoder.hasSib() ? decoder.getSibIndexRegister() : -1;
    // Without a SIB byte the base comes from row 2, the memory operand of LEA.
    const int base = decoder.hasSib() ? decoder.getSibBaseRegister() : decoder.getBaseRegister(2);
    const int displacement = decoder.m_displacement;
    ObjectFilePE* file = m_state->m_file;
    const std::uint32_t relative =
        static_cast<std::uint32_t>(displacement) - (file ? file->getImageBase32() : 0);
    // A displacement that is an address of the image keeps the address form.
    if (file && relative < file->getImageSize())
        return nullptr;
    Ref<ExpressionC> sum;
    // ESP and EBP are left to the general path, where makeStackOperand can name the slot they
    // address.
    if (base == reg::kESP || base == reg::kEBP)
        return nullptr;
    // Just one of the two registers may be present; with both or neither the function gives up.
    if (base >= 0 && index < 0)
        sum = makeRegisterExpression(base);
    else if (base < 0 && index >= 0)
        sum = decoder.getSibScale() == 1 ? makeRegisterExpression(index)
                                         : binary(constantInteger(decoder.getSibScale()),
                                                  parsing::kOpMultiply, makeRegisterExpression(index));
    else
        return nullptr;
    if (displacement > 0 || displacement == std::numeric_limits<int>::min())
        sum = binary(sum, parsing::kOpPlus, constantInteger(displacement));
    else if (displacement < 0)
        sum = binary(sum, parsing::kOpMinus, constantInteger(-displacement));
    return sum;
}

Ref<Object> Parser_IntelVM::makeLoadAddress(const X86Decoder& decoder)
{
    // LEA computes the address an indexed operand names, without reading memory; from a
    // register other than ESP and EBP plus a constant it is plain arithmetic.
    Ref<ExpressionC> source = makeRegisterSum(decoder);
    if (source && getRegisterId(source.get()) == decoder.getOperandRegister(1))
        return nullptr; // lea esi, [esi+0]: alignment filler
    if (!source) {
        // An address with base and index is built as arithmetic, since makeOperand would give the
        // memory behind it. A result that is no arithmetic names a place in memory, and LEA means
        // its address, so it gets "&" in front.
        source = isIndexedAddress(decoder) ? makeIndexedAddress(decoder) : makeOperand(decoder, 2);
        if (!asKindOf<codemodel::ArithmeticExpressionC>(source.get()))
            source = makeAddressOf(source);
    }
    auto a = assign(makeOperand(decoder, 1), parsing::kOpAssign, source);
    recordAssignment(*a);
    return a;
}

// INC EAX becomes ++EAX on its own, while NEG EAX becomes EAX = -EAX, with the same operand node
// as target and source.
Ref<Object> Parser_IntelVM::makeUnary(const X86Decoder& decoder, int operatorId)
{
    Ref<ExpressionC> operand = makeOperand(decoder, 1);
    auto p = made<codemodel::PreUnaryExpressionC>();
    p->setOperator(Token::operatorToken(operatorId));
    p->setExpression(operand.get());
    // NEG, NOT and FCHS store their result; INC and DEC stand as they are.
    if (operatorId == parsing::kOpMinus || operatorId == parsing::kOpComplement)
        return assign(operand, parsing::kOpAssign, p);
    return p;
}

// A comparison stores nothing; it is left in the output as a bare expression, the kind of flag
// setter that makeConditionalMove accepts for its condition.
Ref<Object> Parser_IntelVM::makeCompare(const X86Decoder& decoder)
{
    auto c = made<codemodel::BinaryExpressionC>();
    c->setLeft(makeOperand(decoder, 1).get());
    c->setOperator(Token::operatorToken(decoder.m_descriptor->getOperatorId()));
    c->setRight(makeOperand(decoder, 2).get());
    return c;
}

Ref<Object> Parser_IntelVM::makeConversion(const X86Decoder& decoder)
{
    const Mnemonics& m = mnemonics();
    // The same rule as in translate: an x87 mnemonic must not be matched against the integer list.
    const int index = decoder.m_descriptor->isX87() ? -1 : decoder.m_descriptor->m_mnemonic;
    // One opcode each: the operand size tells CBW from CWDE and CWD from CDQ.
    const bool word = decoder.isOperandSize16();
    // Both extend the sign: the cast is to the signed type of the source's width.
    if ((index == m.cbw || index == m.cwde) && word)
        return assign(makeRegisterExpression(reg::kAX), parsing::kOpAssign,
                      cast(makeRegisterExpression(reg::kAL), "char"));
    if (index == m.cbw || index == m.cwde)
        return assign(makeRegisterExpression(reg::kEAX), parsing::kOpAssign,
                      cast(makeRegisterExpression(reg::kAX), "short"));
    if ((index == m.cwd || index == m.cdq) && word)
        return assign(makeRegisterExpression(reg::kDX), parsing::kOpAssign, makeRegisterExpression(reg::kAX));
    if (index == m.cwd || index == m.cdq)
        return assign(makeRegisterExpression(reg::kEDX), parsing::kOpAssign,
                      makeRegisterExpression(reg::kEAX));
    // A conversion that is none of these four becomes a unary operation with the descriptor's
    // operator.
    return makeUnary(decoder, decoder.m_descriptor->getOperatorId());
}

// Sorted by class, in the same way as translate; instructions that fit none of the classes go to
// makeFloatMove, which tells them apart by mnemonic.
Ref<Object> Parser_IntelVM::makeFloatStatement(x86::Instruction& instruction, const X86Decoder& decoder)
{
    const OpcodeDescriptor& descriptor = *decoder.m_descriptor;
    if (asKindOf<x86::FPLoadStore>(&instruction))
        return assign(makeOperand(decoder, 1), parsing::kOpAssign, makeOperand(decoder, 2));
    if (asKindOf<x86::FPArithmetic>(&instruction))
        return assign(makeOperand(decoder, 1), descriptor.getFpOperatorId(), makeOperand(decoder, 2));
    if (asKindOf<x86::FPFunction>(&instruction)) {
        // A function such as a square root works in place, so the operand is both the argument and
        // the target of the result: ST0 = name(ST0).
        Ref<ExpressionC> operand = makeOperand(decoder, 1);
        auto call = made<codemodel::CallExpressionC>();
        if (m_state->m_dictionary)
            call->setNameToken(m_state->m_dictionary->getToken(descriptor.getFpFunctionName().view()));
        call->addParam(operand.get());
        return assign(operand, parsing::kOpAssign, call);
    }
    if (asKindOf<x86::FPUnaryOp>(&instruction))
        return makeUnary(decoder, descriptor.getOperatorId());
    if (asKindOf<x86::FPCompare>(&instruction))
        return makeCompare(decoder);
    return makeFloatMove(instruction, decoder);
}

Ref<Object> Parser_IntelVM::makeFloatMove(x86::Instruction& instruction, const X86Decoder& decoder)
{
    const X87Moves& m = x87Moves();
    const int index = decoder.m_descriptor->m_mnemonic;
    // The memory operand is the second one of the rows that name ST0 first.
    const int row = decoder.isMemoryOperand(1) ? 1 : 2;
    // Without a memory operand the moves below do not apply, so FNSTSW AX stays an instruction.
    // FST is let through because it can also copy to a register.
    if (!decoder.isMemoryOperand(row) && index != m.fst)
        return Ref<Object>(&instruction);
    const DecompilerVocabulary& words = decompilerVocabulary();
    if (index == m.fild)
        return assign(makeRegisterExpression(reg::kST0), parsing::kOpAssign, makeOperand(decoder, row));
    if (index == m.fist || index == m.fistp)
        return assign(makeOperand(decoder, row), parsing::kOpAssign, makeRegisterExpression(reg::kST0));
    // The form with one operand has ST0 as its unwritten source.
    if (index == m.fst && decoder.getOperandCount() == 1)
        return assign(makeOperand(decoder, 1), parsing::kOpAssign, makeRegisterExpression(reg::kST0));
    if (index == m.fst)
        return assign(makeOperand(decoder, 1), parsing::kOpAssign, makeOperand(decoder, 2));
    // The control word has no register expression here, so an identifier from the vocabulary
    // stands for it; loads and stores of the word use the same name.
    if (index == m.fldcw)
        return assign(identifier(words.fpuControlWord), parsing::kOpAssign, makeOperand(decoder, row));
    if (index == m.fnstcw || index == m.fstcw)
        return assign(makeOperand(decoder, row), parsing::kOpAssign, identifier(words.fpuControlWord));
    if (index == m.fnstsw || index == m.fstsw)
        return assign(makeOperand(decoder, row), parsing::kOpAssign, identifier(words.fpuStatusWord));
    return Ref<Object>(&instruction);
}

// --- String instructions ------------------------------------------------------------------------

Ref<Object> Parser_IntelVM::repeatedStringGroup(const String& name, std::initializer_list<int> registers,
                                                Ref<codemodel::CallExpressionC> call)
{
    // Looks for a repeat prefix as the last statement with three assignments to the listed
    // registers before it, such as those that load ECX, EAX and EDI for a repeated store. If they
    // are there, they move into a group that ends with the call; otherwise the call stands alone
    // and the output is left as it was.
    VectorObject* out = m_output;
    // Tests membership alone, so the three loads may come in a different order than the list.
    auto inSet = [&](const Object* statement) {
        const int id = getAssignedRegister(statement);
        return id >= 0 && std::find(registers.begin(), registers.end(), id) != registers.end();
    };
    // A missing output list counts as empty. The size test comes first in the condition below,
    // which keeps the indices n - 4 to n - 1 valid.
    const int n = out ? out->size() : 0;
    if (n >= 4 && asKindOf<x86::StringRepeat>(out->get(n - 1)) && inSet(out->get(n - 2)) &&
        inSet(out->get(n - 3)) && inSet(out->get(n - 4))) {
        auto group = make<AsmCodeVector>(name);
        // The group takes its references before the statements are removed from the output.
        for (int i = n - 4; i < n; ++i)
            group->add(Ref<Object>(out->get(i)));
        // Each removal moves the later statements down by one, so removing index n - 4 four times
        // takes out the last four.
        for (int i = 0; i < 4; ++i)
            out->remove(n - 4);
        group->add(call);
        return group;
    }
    return call;
}

Ref<Object> Parser_IntelVM::translateStringInstruction(x86::Instruction& instruction)
{
    const DecompilerVocabulary& words = decompilerVocabulary();
    // Builds name(a, b, c) from registers in argument order, for example destination EDI, source
    // ESI and count ECX for a move. Without a dictionary the call has no name token.
    auto call = [&](const String& name, int a, int b, int c) {
        auto e = made<codemodel::CallExpressionC>();
        if (m_state->m_dictionary)
            e->setNameToken(m_state->m_dictionary->getToken(name.view()));
        for (int id : {a, b, c})
            e->addParam(makeRegisterExpression(id).get());
        return e;
    };
    Ref<Object> result;
    const bool store = asKindOf<x86::StringStore>(&instruction) != nullptr;
    const bool move = asKindOf<x86::StringMove>(&instruction) != nullptr;
    const bool compare = asKindOf<x86::StringCompare>(&instruction) != nullptr;
    if (store)
        result = repeatedStringGroup(words.stringStore, {reg::kECX, reg::kEAX, reg::kEDI},
                                     call(words.stringStore, reg::kEDI, reg::kEAX, reg::kECX));
    else if (move)
        result = repeatedStringGroup(words.stringMove, {reg::kECX, reg::kESI, reg::kEDI},
                                     call(words.stringMove, reg::kEDI, reg::kESI, reg::kECX));
    else if (compare)
        result = call(words.stringCompare, reg::kEDI, reg::kESI, reg::kECX);
    else
        result = Ref<Object>(&instruction);
    // String instructions count in ECX and move their pointers, so values known from before must
    // not be used for later statements.
    setRegisterValue(reg::kECX, nullptr);
    setRegisterValue(reg::kESI, nullptr);
    if (move || compare)
        setRegisterValue(reg::kEDI, nullptr);
    return result;
}

// --- Idioms -------------------------------------------------------------------------------------

Ref<Object> Parser_IntelVM::handleAssignment(Ref<AssignmentExpressionC> a)
{
    // Recognizes the idioms that begin or end with an assignment: setting up and taking down the
    // EBP frame, linking an exception frame, and clearing a register with XOR. Other assignments
    // come back unchanged.
    ExpressionC* left = a->getLeft();
    ExpressionC* right = a->getRight();
    const int operatorId = a->getOperator().getId();
    const DecompilerVocabulary& words = decompilerVocabulary();
    if (operatorId == parsing::kOpAssign) {
        const int l = getRegisterId(left);
        const int r = getRegisterId(right);
        VectorObject* out = m_output;
        // MOV EBP, ESP right after a push is the frame setup. The push is taken back out of the
        // output, so the group stands for both instructions.
        if (l == reg::kEBP && r == reg::kESP && out && !out->isEmpty() &&
            asKindOf<PushAsm>(out->get(out->size() - 1))) {
            auto group = make<AsmCodeVector>(words.saveEsp);
            group->add(out->remove(out->size() - 1));
            group->add(a);
            // A second pair stands as its own group, so that its place stays visible.
            if (!m_saveEsp)
                m_saveEsp = group;
            return group;
        }
        // MOV ESP, EBP counts as taking down the frame only if POP EBP follows, so the next
        // instruction is decoded here. m_position already stands behind the MOV, and at the end of
        // the bytes there is nothing to look at.
        if (l == reg::kESP && r == reg::kEBP && m_position < m_length) {
            Ref<Object> next = decodeOne();
            auto* pop = asKindOf<PopAsm>(next.get());
            if (pop && getRegisterId(pop->getObject()) == reg::kEBP) {
                auto group = make<AsmCodeVector>(words.restoreEsp);
                group->add(a);
                group->add(next);
                if (!m_restoreEsp)
                    m_restoreEsp = group;
                return group;
            }
            // No POP EBP followed, but the next instruction has already been decoded. The MOV goes
            // out by itself first to keep the order, and the flag makes decodeRange append the
            // later statement without running it through this function again.
            if (out)
                out->add(a);
            m_appendAsIs = true;
            return next;
        }
        // Writing to an FS location may be the last step of linking an exception frame.
        if (asKindOf<TaskIdentifierC>(left))
            return exceptionFrame(std::move(a));
        return a;
    }
    // The operands are compared as pointers, so this applies where both sides are the same
    // expression node. XOR EAX, EAX then becomes EAX = 0.
    if (operatorId == parsing::kOpXorAssign && left == right) {
        Ref<ExpressionC> zero =
            m_state->m_pool ? Ref<ExpressionC>(m_state->m_pool->getIntegerExpression(0)) : nullptr;
        a->setRight(zero.get());
        a->setOperator(Token::operatorToken(parsing::kOpAssign));
    }
    return a;
}

// Gathers the statements that link an exception frame into one group. For PUSH -1, PUSH table,
// PUSH handler, MOV EAX, FS:[0], PUSH EAX, MOV FS:[0], ESP it walks back from the last push to the
// PUSH -1, then moves these five statements and the final assignment into the group.
Ref<Object> Parser_IntelVM::exceptionFrame(Ref<AssignmentExpressionC> a)
{
    auto* task = asKindOf<TaskIdentifierC>(a->getLeft());
    VectorObject* out = m_output;
    // The write must go to offset 0 and directly follow a push, with at least four statements
    // before it.
    if (!task || task->getOffset() != 0 || !out || out->size() < 4 ||
        !asKindOf<PushAsm>(out->get(out->size() - 1)))
        return a;
    int first = out->size() - 1;
    bool handler = false;
    bool sentinel = false;
    bool assignment = false;
    // Walks back until both the push of -1 and an assignment have been met. first follows along as
    // the lowest statement that belongs to the group, and a statement of another kind ends the
    // walk.
    for (int i = first - 1; i >= 0 && !(sentinel && assignment); --i) {
        Object* s = out->get(i);
        if (auto* push = asKindOf<PushAsm>(s)) {
            // The nearest push before the last one is taken as the handler whatever its value.
            // Further pushes are passed over until one of -1 is found, and a push beyond that one
            // is left outside the group.
            if (!handler) {
                handler = true;
            } else if (sentinel) {
                break;
            } else if (Integer* value = getIntegerConstant(push->getObject());
                       value && value->intValue() == -1) {
                sentinel = true;
            }
            first = i;
        } else if (auto* load = asKindOf<AssignmentExpressionC>(s)) {
            assignment = true;
            first = i;
            // An assignment that does not read an FS location is the last one the walk takes in.
            if (!asKindOf<TaskIdentifierC>(load->getRight()))
                break;
        } else {
            break;
        }
    }
    // Nothing has been taken out of the output yet, so giving up here leaves the statements as
    // they were.
    if (!sentinel || !assignment)
        return a;
    auto group = make<AsmCodeVector>(decompilerVocabulary().tryGroup);
    // Copied in order first and then removed from the end, so the group keeps the statements alive
    // and in their original sequence.
    for (int i = first; i < out->size(); ++i)
        group->add(Ref<Object>(out->get(i)));
    while (out->size() > first)
        out->remove(out->size() - 1);
    group->add(a);
    return group;
}

} // namespace olv::native
