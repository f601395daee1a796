/*
 * Turns a method's raw code bytes into instruction objects, front to back, through one big-endian
 * cursor that the decode methods share. The opcode's type picks the operand reader, and that
 * reader must leave the cursor on the next opcode: one wrong length would misread everything after
 * it. The pc is set once the operands are read, and targets are collected after that, because a
 * switch target is the sum of pc and offset. Targets pile up in m_jumpTargets, which a new
 * decodeAll does not clear.
 */
#include "javaclass/BytecodeDecoder.h"

#include "javaclass/JavaInstructionSet.h"
#include "platform/runtime/Throwable.h"

namespace olv::javaclass {

namespace {

constexpr std::uint8_t kOpIinc = 132;
constexpr std::uint8_t kOpRet = 169;
constexpr std::uint8_t kOpWide = 196;

bool isWidenable(std::uint8_t opcode)
{
    // The short forms such as iload_0 carry the local index in the opcode itself, so they have
    // nothing to widen and lie outside both ranges.
    const bool load = opcode >= 21 && opcode <= 25;  // iload .. aload
    const bool store = opcode >= 54 && opcode <= 58; // istore .. astore
    return load || store || opcode == kOpRet || opcode == kOpIinc;
}

// A new instruction object of class T for the opcode's description.
template <class T>
Ref<T> newInstruction(InstructionType& type)
{
    auto instruction = make<T>();
    instruction->setType(&type);
    return instruction;
}

} // namespace

Ref<VectorObject> BytecodeDecoder::decodeAll(const std::uint8_t* code, int length)
{
    // A null pointer passes only with length 0, which gives an empty list. A negative length has
    // to stop here: the cast to size_t below would make a huge span of it.
    if (length < 0 || (!code && length > 0))
        throw IllegalArgumentException(String::format("bytecode of %d bytes", length));
    return decodeAll(std::span<const std::uint8_t>(code, static_cast<std::size_t>(length)));
}

Ref<VectorObject> BytecodeDecoder::decodeAll(std::span<const std::uint8_t> code)
{
    m_code = ByteCursor(code, ByteOrder::Big);
    auto result = make<VectorObject>();
    while (!m_code.atEnd()) {
        Ref<Instruction> instruction = decodeInstruction();
        collectTargets(instruction.get());
        result->add(std::move(instruction));
    }
    return result;
}

Ref<Instruction> BytecodeDecoder::decodeInstruction()
{
    // Taken before the opcode is read, since offsets in the code count from the opcode byte. For a
    // widened instruction this is the offset of the prefix, so a jump to the prefix finds it.
    const auto start = static_cast<std::uint32_t>(m_code.position());
    const std::uint8_t opcode = m_code.readU8("opcode");
    InstructionType* type = getInstructionType(opcode);
    if (!type)
        throw EFormat(String::format("bytecode: opcode %u at offset %u has no instruction", opcode, start));
    Ref<Instruction> instruction = opcode == kOpWide ? decodeWide(start) : decodeOperands(*type);
    instruction->setPc(static_cast<std::int32_t>(start));
    return instruction;
}

Ref<Instruction> BytecodeDecoder::decodeOperands(InstructionType& type)
{
    // The number of fixed operand bytes; it must be 0 for the switches to be reached below, as
    // their length depends on their data. Kinds are tested before plain sizes: ldc has one operand
    // byte and would otherwise become a ByteInst without its pool object.
    const std::uint8_t size = type.getSize();
    if (size > 0 && type.usesConstantPool())
        return poolInstruction(type);
    if (size > 0 && type.usesLocal())
        return decodeLocal(type, false);
    // Tried before the two-byte branches, so that a type which counts as both kinds still reads
    // all four bytes.
    if (size > 0 && type.isKindOf(&classOf<WideBranchType>())) {
        auto branch = newInstruction<Branch>(type);
        branch->setOffset(m_code.readI32("branch offset"));
        return branch;
    }
    if (size > 0 && type.isKindOf(&classOf<BranchType>())) {
        auto branch = newInstruction<Branch>(type);
        branch->setOffset(m_code.readI16("branch offset"));
        return branch;
    }
    if (size == 1) {
        auto byteInst = newInstruction<ByteInst>(type);
        byteInst->setValue(m_code.readU8("operand"));
        return byteInst;
    }
    if (size == 2) {
        auto shortInst = newInstruction<ShortInst>(type);
        shortInst->setValue(m_code.readU16("operand"));
        return shortInst;
    }
    if (size > 0) {
        // No object keeps these bytes, but they must be passed over, or the next opcode would be
        // read from the middle of this instruction.
        m_code.skip(size, "operands");
        return newInstruction<Instruction>(type);
    }
    if (type.isKindOf(&classOf<LookupSwitchType>()))
        return decodeLookupSwitch(type);
    if (type.isKindOf(&classOf<TableSwitchType>()))
        return decodeTableSwitch(type);
    return newInstruction<Instruction>(type);
}

Ref<Instruction> BytecodeDecoder::poolInstruction(InstructionType& type)
{
    const bool isConstant = type.isKindOf(&classOf<PushConstantType>());
    const std::uint8_t size = type.getSize();
    if (type.isKindOf(&classOf<NewObjectArrayType>())) {
        auto array = newInstruction<MultiNewArray>(type);
        // The index comes first in the code and the dimension count after it, so the two reads
        // cannot change places.
        const std::uint16_t index = m_code.readU16("constant-pool index");
        array->setDimensions(m_code.readU8("dimensions"));
        array->setValue(index);
        array->setObject(poolObject(index));
        return array;
    }
    Ref<ObjectInst> instruction =
        isConstant ? Ref<ObjectInst>(newInstruction<Constant>(type)) : newInstruction<ObjectInst>(type);
    const std::uint16_t index =
        size == 1 ? m_code.readU8("constant-pool index") : m_code.readU16("constant-pool index");
    if (size > 2)
        m_code.skip(size - 2u, "operands"); // invokeinterface's count and zero, invokedynamic's two zeros
    instruction->setValue(index);
    instruction->setObject(poolObject(index));
    return instruction;
}

Object* BytecodeDecoder::poolObject(std::uint32_t index) const
{
    // Pool indexes start at 1: index 1 is position 0, and in a pool of 10 entries index 11 gives
    // null. The instruction then still carries its index, but no object.
    if (!m_pool || index < 1 || index > static_cast<std::uint32_t>(m_pool->size()))
        return nullptr;
    return m_pool->get(static_cast<int>(index - 1));
}

Ref<Instruction> BytecodeDecoder::decodeWide(std::uint32_t start)
{
    if (m_code.atEnd())
        throw EFormat(String::format("bytecode: wide at offset %u is the last byte of the code", start));
    const std::uint8_t opcode = m_code.readU8("widened opcode");
    // Tested before the type is looked up, because the result of that lookup is dereferenced below
    // without a null test.
    if (!isWidenable(opcode))
        throw EFormat(String::format("bytecode: wide at offset %u widens opcode %u, which has no local index",
                                     start, opcode));
    // The widened instruction stands for both: the decompiler sees a load, store or iinc.
    return decodeLocal(*getInstructionType(opcode), true);
}

Ref<Instruction> BytecodeDecoder::decodeLocal(InstructionType& type, bool wide)
{
    const std::uint16_t index = wide ? m_code.readU16("local index") : m_code.readU8("local index");
    if (type.isKindOf(&classOf<IncType>())) {
        auto inc = newInstruction<Inc>(type);
        inc->setIndex(index);
        // The increment is signed in both forms, so a byte 0xFF adds -1, while the index is
        // unsigned and reaches 255, or 65535 behind wide.
        inc->setIncrement(wide ? m_code.readI16("iinc increment") : m_code.readI8("iinc increment"));
        return inc;
    }
    auto local = newInstruction<Local>(type);
    local->setIndex(index);
    return local;
}

void BytecodeDecoder::skipPadding()
{
    // Switch operands are aligned to four bytes from the start of the code, where the position
    // also starts. With the opcode at 5 the position is 6, and (4 - 2) % 4 skips 2 bytes; at
    // position 8 the outer % 4 turns 4 into 0.
    const std::size_t pad = (4 - m_code.position() % 4) % 4;
    m_code.skip(pad, "switch padding");
}

Ref<Instruction> BytecodeDecoder::decodeLookupSwitch(InstructionType& type)
{
    skipPadding();
    const std::int32_t defaultOffset = m_code.readI32("lookupswitch default");
    const std::int32_t count = m_code.readI32("lookupswitch npairs");
    if (count < 0)
        throw EFormat(String::format("bytecode: lookupswitch at offset 0x%zx has %d pairs",
                                     m_code.position() - 4, count));
    // A pair takes eight bytes. The count comes from the code itself, so it is held against the
    // bytes left before the vector is sized by it.
    m_code.checkCount(static_cast<std::uint64_t>(count), 8, "lookupswitch pairs");
    std::vector<LookupSwitch::Pair> pairs(static_cast<std::size_t>(count));
    for (auto& [match, offset] : pairs) {
        match = m_code.readI32();
        offset = m_code.readI32();
    }
    auto instruction = newInstruction<LookupSwitch>(type);
    instruction->setSwitch(defaultOffset, std::move(pairs));
    return instruction;
}

Ref<Instruction> BytecodeDecoder::decodeTableSwitch(InstructionType& type)
{
    skipPadding();
    const std::int32_t defaultOffset = m_code.readI32("tableswitch default");
    const std::int32_t low = m_code.readI32("tableswitch low");
    const std::int32_t high = m_code.readI32("tableswitch high");
    if (low > high)
        throw EFormat(String::format("bytecode: tableswitch at offset 0x%zx has low %d above high %d",
                                     m_code.position() - 12, low, high));
    // Worked out in 64 bits, since the full int range would give 2^32 entries. Low 1 and high 3
    // give 3 offsets or 12 bytes, and the division by 4 makes 3 of them again.
    const auto count = static_cast<std::uint64_t>(std::int64_t(high) - low + 1);
    // Checked against the code left before anything is sized by it.
    const std::size_t offsetCount = m_code.checkCount(count, 4, "tableswitch offsets") / 4;
    std::vector<std::int32_t> offsets(offsetCount);
    for (std::int32_t& offset : offsets)
        offset = m_code.readI32("tableswitch offset");
    auto instruction = newInstruction<TableSwitch>(type);
    instruction->setSwitch(defaultOffset, low, high, std::move(offsets));
    return instruction;
}

// A goto or an if adds one target, a Branch of another type adds none, and both kinds of switch
// add their cases and their default.
void BytecodeDecoder::collectTargets(const Instruction* instruction)
{
    if (!instruction)
        return;
    const InstructionType* type = instruction->getType();
    const auto* branch = dynamic_cast<const Branch*>(instruction);
    if (branch && type && (type->isKindOf(&classOf<GotoType>()) || type->isKindOf(&classOf<IfType>()))) {
        m_jumpTargets.addSorted(static_cast<int>(branch->getTarget()));
        return;
    }
    if (const auto* lookup = dynamic_cast<const LookupSwitch*>(instruction)) {
        // Offsets count from the switch's opcode, not from its operands: pc 10 and offset 20 give
        // 30. The sum is taken in 64 bits so that it cannot overflow before the cast.
        for (const auto& [match, offset] : lookup->getPairs())
            m_jumpTargets.addSorted(static_cast<int>(std::int64_t(lookup->getPc()) + offset));
        if (lookup->getDefault() != 0)
            m_jumpTargets.addSorted(static_cast<int>(std::int64_t(lookup->getPc()) + lookup->getDefault()));
        return;
    }
    if (const auto* table = dynamic_cast<const TableSwitch*>(instruction)) {
        for (const std::int32_t offset : table->getOffsets())
            m_jumpTargets.addSorted(static_cast<int>(std::int64_t(table->getPc()) + offset));
        m_jumpTargets.addSorted(static_cast<int>(std::int64_t(table->getPc()) + table->getDefault()));
    }
}

} // namespace olv::javaclass
