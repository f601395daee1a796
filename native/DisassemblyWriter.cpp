#include "native/DisassemblyWriter.h"

#include "native/X86Registers.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace olv::native {

namespace {
constexpr int kOperandColumn = 20;
constexpr int kEndColumn = 32;

// A field value of 0 to 9 as its digit.
char digit(int value)
{
    return static_cast<char>('0' + value);
}

// The magnitude of a negative value; the most negative one stays itself and prints unsigned.
int negate(int value)
{
    return static_cast<int>(0u - static_cast<unsigned>(value));
}
} // namespace

void DisassemblyWriter::padTo(int column)
{
    static constexpr std::string_view kBlanks = "                                ";
    static_assert(kBlanks.size() >= kEndColumn);
    if (const int missing = column - m_out->length(); missing > 0)
        m_out->append(kBlanks.data(), static_cast<std::size_t>(missing));
}

void DisassemblyWriter::appendUnknown(const char* word)
{
    m_out->append(word);
    if (m_decoder->hasOperandSizePrefix())
        m_out->append("0x66 ");
    appendHex(m_decoder->m_opcode, true, false, false);
}

void DisassemblyWriter::write(bool withModRMFields)
{
    if (m_decoder->isTruncated()) {
        appendUnknown("Truncated ");
        return;
    }
    if (!m_decoder->m_descriptor) {
        appendUnknown("Unknown ");
        return;
    }
    m_out->append(m_decoder->m_descriptor->getMnemonic());
    padTo(kOperandColumn);
    appendOperands();
    padTo(kEndColumn);
    if (withModRMFields)
        appendModRMFields();
}

void DisassemblyWriter::appendOperands()
{
    const int count = m_decoder->getOperandCount();
    for (int row = 1; row <= count; ++row) {
        if (row > 1)
            m_out->append(',');
        appendOperand(row);
    }
}

void DisassemblyWriter::appendOperand(int row)
{
    const int id = m_decoder->getOperandRegister(row);
    if (id >= 0)
        m_out->append(getRegisterName(id));
    else
        appendOperandValue(m_decoder->getOperandKindCode(row));
}

void DisassemblyWriter::appendOperandValue(std::uint8_t kindCode)
{
    const X86Decoder& d = *m_decoder;
    const bool op16 = d.isOperandSize16();
    switch (kindCode) {
    case kind::kRel8:
        m_out->append("rel ");
        appendHex(static_cast<std::int8_t>(d.m_immediate & 0xFF), true, false, true);
        return;
    case kind::kRel:
        m_out->append("rel ");
        appendHex(d.m_immediate, false, op16, true);
        return;
    case kind::kImm8:
        appendHex(d.m_immediate, true, false, false);
        return;
    case kind::kSImm8:
        appendHex(static_cast<std::int8_t>(d.m_immediate & 0xFF), true, false, true);
        return;
    case kind::kImm16:
        appendHex(d.m_immediate, false, true, false);
        return;
    case kind::kImmBV:
        appendHex(d.m_immediate, d.isByteForm(), op16, false);
        return;
    case kind::kFarPtr:
        appendHex(d.m_selector, false, true, false);
        m_out->append(":[");
        appendHex(d.m_immediate, false, op16, false);
        m_out->append(']');
        return;
    case kind::kRM8:
    case kind::kRM16:
    case kind::kRMBV:
    case kind::kRMV:
    case kind::kMem:
    case kind::kMemFar:
    case kind::kSTi:
    case kind::kRMX:
        if (d.isAddressSize16())
            appendMemory16();
        else if (d.getRm() == 4)
            appendSibMemory();
        else
            appendMemory();
        return;
    case kind::kMOffs:
        appendSegment();
        m_out->append('[');
        appendHex(d.m_displacement, d.isByteForm(), op16 || d.isAddressSize16(), true);
        m_out->append(']');
        return;
    case kind::kThree:
        m_out->append('3');
        return;
    case kind::kOne:
        m_out->append('1');
        return;
    default:
        m_out->append("xxx");
        return;
    }
}

void DisassemblyWriter::appendMemory()
{
    appendSegment();
    m_out->append('[');
    if (m_decoder->getMod() == 0 && m_decoder->getRm() == 5) {
        appendHex(m_decoder->m_displacement, false, false, false);
    } else {
        appendBaseRegister();
        appendDisplacement();
    }
    m_out->append(']');
}

// 16-bit forms: [BX+SI], [BX+DI], [BP+SI], [BP+DI], [SI], [DI], [BP] or a bare offset, [BX].
void DisassemblyWriter::appendMemory16()
{
    const X86Decoder& d = *m_decoder;
    appendSegment();
    m_out->append('[');
    if (d.isDirectAddress()) {
        appendHex(d.m_displacement, false, true, false);
    } else {
        appendBaseRegister();
        if (const int index = d.getIndexRegister(); index >= 0)
            m_out->append(" + ").append(getRegisterName(index));
        appendDisplacement();
    }
    m_out->append(']');
}

void DisassemblyWriter::appendSibMemory()
{
    const X86Decoder& d = *m_decoder;
    appendSegment();
    m_out->append('[');
    if ((d.m_sib & 7) == 5 && d.getMod() == 0) {
        appendHex(d.m_displacement, false, false, false);
    } else {
        m_out->append(getRegisterName(reg::kGeneral32 + (d.m_sib & 7)));
    }
    if (((d.m_sib >> 3) & 7) != 4) {
        m_out->append(" + ").append(getRegisterName(reg::kGeneral32 + ((d.m_sib >> 3) & 7)));
        if (d.m_sib >> 6)
            m_out->append('*').append(digit(1 << (d.m_sib >> 6)));
    }
    appendDisplacement();
    m_out->append(']');
}

void DisassemblyWriter::appendSegment()
{
    appendSegmentPrefix(m_decoder->getSegmentRegister());
}

void DisassemblyWriter::appendSegmentPrefix(int registerId)
{
    m_out->append(getRegisterName(registerId)).append(':');
}

void DisassemblyWriter::appendBaseRegister()
{
    const X86Decoder& d = *m_decoder;
    if (d.isAddressSize16()) {
        static constexpr int kBase16[8] = {reg::kBX, reg::kBX, reg::kBP, reg::kBP,
                                           reg::kSI, reg::kDI, reg::kBP, reg::kBX};
        m_out->append(getRegisterName(kBase16[d.getRm()]));
        return;
    }
    m_out->append(getRegisterName(reg::kGeneral32 + d.getRm()));
}

// Small offsets in decimal ("+8", "-4"), larger ones in hex; the sign is kept either way.
void DisassemblyWriter::appendDisplacement()
{
    const int mod = m_decoder->getMod();
    const int value = m_decoder->m_displacement;
    if (mod == 1 || (mod == 2 && value >= -1000 && value <= 1000)) {
        appendSignedDecimal(value);
    } else if (mod == 2) {
        m_out->append(value < 0 ? " - " : " + ");
        appendHex(value < 0 ? negate(value) : value, false, false, false);
    }
}

void DisassemblyWriter::appendHex(int value, bool minimal, bool fourDigits, bool isSigned)
{
    if (isSigned && value < 0) {
        m_out->append("- ");
        value = negate(value);
    }
    // Formatted in place: a String per number would be an allocation per operand.
    char text[10] = {'0', 'x', '0', '0', '0', '0', '0', '0', '0', '0'};
    const int width = minimal ? 1 : (fourDigits ? 4 : 8);
    char digits[8];
    char* end = std::to_chars(digits, digits + 8, static_cast<std::uint32_t>(value), 16).ptr;
    const int count = static_cast<int>(end - digits);
    const int padded = std::max(width, count);
    std::copy(digits, end, text + 2 + padded - count);
    m_out->append(text, static_cast<std::size_t>(2 + padded));
}

void DisassemblyWriter::appendSignedDecimal(int value)
{
    if (value >= 0)
        m_out->append('+');
    appendDecimal(value);
}

void DisassemblyWriter::appendDecimal(int value)
{
    char digits[12];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_out->append(digits, static_cast<std::size_t>(end - digits));
}

void DisassemblyWriter::appendModRMFields()
{
    const X86Decoder& d = *m_decoder;
    if (!d.hasModRM())
        return;
    m_out->append(" ModR/M = ").append(digit(d.m_modRM >> 6)).append(' ');
    m_out->append(d.m_descriptor->isGroup() ? 'x' : digit(d.getReg()));
    m_out->append(' ').append(digit(d.getRm()));
    if (d.hasSib()) {
        m_out->append(" SIB = ").append(digit(d.m_sib >> 6)).append(' ').append(digit((d.m_sib >> 3) & 7));
        m_out->append(' ').append(digit(d.m_sib & 7)).append(' ');
    }
}

} // namespace olv::native
