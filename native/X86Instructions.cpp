/*
 * Turns a position in a buffer of IA-32 code into a runtime object whose class tells the kind of
 * instruction. createInstruction decodes once to choose the class from the descriptor, then stores
 * the position through setCode. The object keeps no decoded operands, so length, memory operand
 * and text each come from a fresh decode by way of getBytes and decodeAt. A change to the bytes in
 * the buffer therefore changes later answers.
 */
#include "native/X86Instructions.h"

#include "native/DisassemblyWriter.h"
#include "native/X86Decoder.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

namespace olv::native::x86 {

namespace {

// Empty input gives a decoder of length 0 without a descriptor, so callers test m_descriptor
// before relying on operands.
X86Decoder decodeAt(std::span<const std::uint8_t> bytes)
{
    X86Decoder decoder;
    decoder.reset();
    decoder.decodeInstruction(bytes);
    return decoder;
}

} // namespace

void Instruction::setCode(std::span<const std::uint8_t> code, int offset)
{
    // The sign is tested before the cast, which would turn a negative offset into a huge one. An
    // empty buffer is refused at every offset, 0 included.
    if (offset < 0 || static_cast<std::size_t>(offset) >= code.size())
        throw IndexOutOfBoundsException(
            String::format("instruction offset %d outside %zu bytes of code", offset, code.size()));
    m_code = code.data();
    m_codeSize = static_cast<int>(code.size());
    m_offset = offset;
}

std::span<const std::uint8_t> Instruction::getBytes() const
{
    // An object that never had setCode called has a null m_code and gets an empty span, which
    // makes its length 0.
    if (!m_code || m_offset < 0 || m_offset >= m_codeSize)
        return {};
    return {m_code + m_offset, static_cast<std::size_t>(m_codeSize - m_offset)};
}

int Instruction::getLength() const
{
    return decodeAt(getBytes()).getLength();
}

int Instruction::getBaseAndDisplacement(std::int32_t& displacement) const
{
    const X86Decoder decoder = decodeAt(getBytes());
    // A SIB byte alone does not rule the operand out: [esp+8] needs one but has no index register,
    // so it passes.
    if (!decoder.m_descriptor || !decoder.hasMemoryOperand() || decoder.getIndexRegister() >= 0 ||
        decoder.isAddressSize16())
        return -1;
    for (int row = 1; row <= decoder.getOperandCount(); ++row)
        if (decoder.isMemoryOperand(row)) {
            // Written before the base is known, so callers must go by the returned register, not
            // by a changed displacement. The other exits leave it untouched.
            displacement = decoder.m_displacement;
            return decoder.getBaseRegister(row);
        }
    return -1;
}

String Instruction::toString() const
{
    StringBuffer line(128);
    line.append("0x");
    const String digits = Integer::toHexString(m_offset);
    // Pads only short offsets: 0x42 becomes 0x0042, while 0x12345 keeps its five digits.
    for (int i = digits.length(); i < 4; ++i)
        line.append('0');
    line.append(digits).append("    ");
    const X86Decoder decoder = decodeAt(getBytes());
    DisassemblyWriter(decoder, line).write(false);
    return line.toString();
}

Ref<Instruction> createInstruction(std::span<const std::uint8_t> code, int offset)
{
    // Checked here as well as in setCode, because subspan below has undefined behaviour for an
    // offset past the end.
    if (offset < 0 || static_cast<std::size_t>(offset) >= code.size())
        throw IndexOutOfBoundsException(
            String::format("instruction offset %d outside %zu bytes of code", offset, code.size()));
    const X86Decoder decoder = decodeAt(code.subspan(static_cast<std::size_t>(offset)));
    Ref<Instruction> instruction;
    if (decoder.m_descriptor)
        instruction = ref_cast<Instruction>(decoder.m_descriptor->getClassRecord()->createObject());
    // Covers both bytes without a descriptor and a created object that the cast does not accept as
    // an Instruction.
    if (!instruction)
        instruction = make<Instruction>();
    instruction->setCode(code, offset);
    // Matches Loop too, since it derives from If. The condition is stored, not decoded again, so a
    // later setCode on the same object leaves the old one in place.
    if (auto* conditional = dynamic_cast<If*>(instruction.get()))
        conditional->setCondition(static_cast<std::uint8_t>(decoder.getConditionCode()));
    return instruction;
}

} // namespace olv::native::x86

// These definitions pair with the extern template declarations in the header, which keep other
// units from instantiating the records themselves. A new instruction class needs a line in both
// places, or its uses can fail to link.
template class olv::ClassRecord<olv::native::x86::Instruction>;
template class olv::ClassRecord<olv::native::x86::Push>;
template class olv::ClassRecord<olv::native::x86::Pop>;
template class olv::ClassRecord<olv::native::x86::BinaryOp>;
template class olv::ClassRecord<olv::native::x86::Arithmetic>;
template class olv::ClassRecord<olv::native::x86::MulDiv>;
template class olv::ClassRecord<olv::native::x86::Logical>;
template class olv::ClassRecord<olv::native::x86::Shift>;
template class olv::ClassRecord<olv::native::x86::Compare>;
template class olv::ClassRecord<olv::native::x86::UnaryOp>;
template class olv::ClassRecord<olv::native::x86::Convert>;
template class olv::ClassRecord<olv::native::x86::Call>;
template class olv::ClassRecord<olv::native::x86::Return>;
template class olv::ClassRecord<olv::native::x86::Jump>;
template class olv::ClassRecord<olv::native::x86::If>;
template class olv::ClassRecord<olv::native::x86::Loop>;
template class olv::ClassRecord<olv::native::x86::DataTransfer>;
template class olv::ClassRecord<olv::native::x86::Move>;
template class olv::ClassRecord<olv::native::x86::GetAddress>;
template class olv::ClassRecord<olv::native::x86::MoveSystem>;
template class olv::ClassRecord<olv::native::x86::Flags>;
template class olv::ClassRecord<olv::native::x86::FlagsToAL>;
template class olv::ClassRecord<olv::native::x86::Bit>;
template class olv::ClassRecord<olv::native::x86::IO>;
template class olv::ClassRecord<olv::native::x86::Interrupt>;
template class olv::ClassRecord<olv::native::x86::Special>;
template class olv::ClassRecord<olv::native::x86::StringInst>;
template class olv::ClassRecord<olv::native::x86::StringStore>;
template class olv::ClassRecord<olv::native::x86::StringMove>;
template class olv::ClassRecord<olv::native::x86::StringCompare>;
template class olv::ClassRecord<olv::native::x86::StringRepeat>;
template class olv::ClassRecord<olv::native::x86::FP>;
template class olv::ClassRecord<olv::native::x86::FPLoadStore>;
template class olv::ClassRecord<olv::native::x86::FPLoadConstant>;
template class olv::ClassRecord<olv::native::x86::FPArithmetic>;
template class olv::ClassRecord<olv::native::x86::FPUnaryOp>;
template class olv::ClassRecord<olv::native::x86::FPFunction>;
template class olv::ClassRecord<olv::native::x86::FPCompare>;
