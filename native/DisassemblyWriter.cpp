#include "native/DisassemblyWriter.h"

#include "native/X86Registers.h"
#include "platform/runtime/Values.h"

namespace olv::native {

namespace {
constexpr int kOperandColumn = 20;
constexpr int kEndColumn = 32;

// The magnitude of a negative value; the most negative one stays itself and prints unsigned.
int negate(int value)
{
    return static_cast<int>(0u - static_cast<unsigned>(value));
}
} // namespace

void DisassemblyWriter::padTo(int column)
{
    while (m_out->length() < column)
        m_out->append(' ');
}

void DisassemblyWriter::appendUnknown(const char* word)
{
    m_out->append(word);
    if (m_decoder->hasOperandSizePrefix())
        m_out->append("0x66 ");
    m_out->append("0x").append(Integer::toHexString(m_decoder->m_opcode));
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
            m_out->append('*').append(1 << (d.m_sib >> 6));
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
    m_out->append("0x");
    const String digits = Integer::toHexString(value);
    const int width = minimal ? 1 : (fourDigits ? 4 : 8);
    for (int i = digits.length(); i < width; ++i)
        m_out->append('0');
    m_out->append(digits);
}

void DisassemblyWriter::appendSignedDecimal(int value)
{
    if (value >= 0)
        m_out->append('+');
    m_out->append(value);
}

void DisassemblyWriter::appendModRMFields()
{
    const X86Decoder& d = *m_decoder;
    if (!d.hasModRM())
        return;
    m_out->append(" ModR/M = ").append(d.m_modRM >> 6).append(' ');
    if (d.m_descriptor->isGroup())
        m_out->append('x');
    else
        m_out->append(d.getReg());
    m_out->append(' ').append(d.getRm());
    if (d.hasSib()) {
        m_out->append(" SIB = ").append(d.m_sib >> 6).append(' ').append((d.m_sib >> 3) & 7).append(' ');
        m_out->append(d.m_sib & 7).append(' ');
    }
}

} // namespace olv::native
