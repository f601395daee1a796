/*
 * Turns the instruction held by a decoder into one line of text: mnemonic, operands from column 20
 * and, on request, the ModR/M and SIB fields from column 32. The decoder must have finished its
 * instruction before write is called, as everything is read from it. Pieces collect in m_line,
 * with m_used counting the characters that are valid, and flush moves them to m_out at the end.
 */
#include "native/DisassemblyWriter.h"

#include "native/X86Registers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace olv::native {

namespace {
// Columns count from the start of m_out, so text already there takes part in the padding.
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
    // Subtracting as unsigned avoids the signed overflow that -value would have for -2147483648.
    return static_cast<int>(0u - static_cast<unsigned>(value));
}
} // namespace

void DisassemblyWriter::flush()
{
    if (m_used > 0)
        m_out->append(m_line, m_used);
    m_used = 0;
}

void DisassemblyWriter::padTo(int column)
{
    // The whole run of blanks is copied and as many kept as are missing.
    static constexpr std::string_view kBlanks = "                                ";
    static_assert(kBlanks.size() >= kEndColumn);
    // With 7 characters written, column 20 needs 13 blanks. All 32 are copied, so room for 32 is
    // needed, but m_used advances by 13 and the next text overwrites the rest. A line already at
    // or past the column gets no blank.
    if (const int missing = column - m_out->length() - static_cast<int>(m_used); missing > 0) {
        std::memcpy(room(kBlanks.size()), kBlanks.data(), kBlanks.size());
        m_used += static_cast<std::size_t>(missing);
    }
}

void DisassemblyWriter::appendUnknown(std::string_view word)
{
    put(word);
    if (m_decoder->hasOperandSizePrefix())
        put("0x66 ");
    appendHex(m_decoder->m_opcode, true, false, false);
}

void DisassemblyWriter::write(bool withModRMFields)
{
    // Tested before the descriptor, so a truncated instruction never has its operands printed,
    // even if its opcode was recognised.
    if (m_decoder->isTruncated()) {
        appendUnknown("Truncated ");
    } else if (!m_decoder->m_descriptor) {
        appendUnknown("Unknown ");
    } else {
        put(m_decoder->m_descriptor->getPaddedMnemonic());
        padTo(kOperandColumn);
        appendOperands();
        padTo(kEndColumn);
        if (withModRMFields)
            appendModRMFields();
    }
    flush();
}

void DisassemblyWriter::appendOperands()
{
    const int count = m_decoder->getOperandCount();
    for (int row = 1; row <= count; ++row) {
        if (row > 1)
            put(',');
        appendOperand(row);
    }
}

void DisassemblyWriter::appendOperand(int row)
{
    const int id = m_decoder->getOperandRegister(row);
    // A negative id means the operand is not a plain register and is written by its kind.
    if (id >= 0)
        put(getPaddedRegisterName(id));
    else
        appendOperandValue(m_decoder->getOperandKindCode(row));
}

void DisassemblyWriter::appendOperandValue(std::uint8_t kindCode)
{
    const X86Decoder& d = *m_decoder;
    const bool op16 = d.isOperandSize16();
    switch (kindCode) {
    case kind::kRel8:
        put("rel ");
        // The low byte is sign-extended: 0xFB becomes -5 and prints as "rel - 0x5". This is the
        // distance, not the target address.
        appendHex(static_cast<std::int8_t>(d.m_immediate & 0xFF), true, false, true);
        return;
    case kind::kRel:
        put("rel ");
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
        put(":[");
        appendHex(d.m_immediate, false, op16, false);
        put(']');
        return;
    case kind::kRM8:
    case kind::kRM16:
    case kind::kRMBV:
    case kind::kRMV:
    case kind::kMem:
    case kind::kMemFar:
    case kind::kSTi:
    case kind::kRMX:
        // The address size is checked first because rm 4 announces a SIB byte only in 32-bit
        // addressing; in 16-bit addressing it means [SI].
        if (d.isAddressSize16())
            appendMemory16();
        else if (d.getRm() == 4)
            appendSibMemory();
        else
            appendMemory();
        return;
    case kind::kMOffs:
        appendSegment();
        put('[');
        appendHex(d.m_displacement, d.isByteForm(), op16 || d.isAddressSize16(), true);
        put(']');
        return;
    case kind::kThree:
        put('3');
        return;
    case kind::kOne:
        put('1');
        return;
    default:
        put("xxx");
        return;
    }
}

void DisassemblyWriter::appendMemory()
{
    appendSegment();
    put('[');
    // Mod 0 with rm 5 has no base register, only a 32-bit address. It is printed here because
    // appendDisplacement writes nothing for mod 0.
    if (m_decoder->getMod() == 0 && m_decoder->getRm() == 5) {
        appendHex(m_decoder->m_displacement, false, false, false);
    } else {
        appendBaseRegister();
        appendDisplacement();
    }
    put(']');
}

// 16-bit forms: [BX+SI], [BX+DI], [BP+SI], [BP+DI], [SI], [DI], [BP] or a bare offset, [BX].
void DisassemblyWriter::appendMemory16()
{
    const X86Decoder& d = *m_decoder;
    appendSegment();
    put('[');
    if (d.isDirectAddress()) {
        appendHex(d.m_displacement, false, true, false);
    } else {
        appendBaseRegister();
        if (const int index = d.getIndexRegister(); index >= 0) {
            put(" + ");
            put(getPaddedRegisterName(index));
        }
        appendDisplacement();
    }
    put(']');
}

void DisassemblyWriter::appendSibMemory()
{
    const X86Decoder& d = *m_decoder;
    appendSegment();
    put('[');
    // Base 5 with mod 0 likewise means an address without a base; with mod 1 or 2 it is EBP, and
    // the displacement follows at the end.
    if ((d.m_sib & 7) == 5 && d.getMod() == 0)
        appendHex(d.m_displacement, false, false, false);
    else
        put(getPaddedRegisterName(reg::kGeneral32 + (d.m_sib & 7)));
    // Index 4 means no index. SIB 0x8B splits into scale 2, index 1 and base 3: EBX + ECX with the
    // factor 1 << 2 = 4.
    if (((d.m_sib >> 3) & 7) != 4) {
        put(" + ");
        put(getPaddedRegisterName(reg::kGeneral32 + ((d.m_sib >> 3) & 7)));
        if (d.m_sib >> 6) {
            put('*');
            put(digit(1 << (d.m_sib >> 6)));
        }
    }
    appendDisplacement();
    put(']');
}

void DisassemblyWriter::appendSegment()
{
    appendSegmentPrefix(m_decoder->getSegmentRegister());
}

void DisassemblyWriter::appendSegmentPrefix(int registerId)
{
    put(getPaddedRegisterName(registerId));
    put(':');
}

void DisassemblyWriter::appendBaseRegister()
{
    const X86Decoder& d = *m_decoder;
    if (d.isAddressSize16()) {
        // Indexed by rm; the first four forms also have an index register, which appendMemory16
        // adds.
        static constexpr int kBase16[8] = {reg::kBX, reg::kBX, reg::kBP, reg::kBP,
                                           reg::kSI, reg::kDI, reg::kBP, reg::kBX};
        put(getPaddedRegisterName(kBase16[d.getRm()]));
        return;
    }
    put(getPaddedRegisterName(reg::kGeneral32 + d.getRm()));
}

// Small offsets in decimal ("+8", "-4"), larger ones in hex; the sign is kept either way.
void DisassemblyWriter::appendDisplacement()
{
    const int mod = m_decoder->getMod();
    const int value = m_decoder->m_displacement;
    // A mod 1 displacement is one byte and so always short. With mod 2, 1000 gives "+1000" and
    // 1001 gives " + 0x000003e9"; other mods write nothing.
    if (mod == 1 || (mod == 2 && value >= -1000 && value <= 1000)) {
        appendSignedDecimal(value);
    } else if (mod == 2) {
        put(value < 0 ? " - " : " + ");
        appendHex(value < 0 ? negate(value) : value, false, false, false);
    }
}

void DisassemblyWriter::appendHex(int value, bool minimal, bool fourDigits, bool isSigned)
{
    if (isSigned && value < 0) {
        put("- ");
        value = negate(value);
    }
    // At least `width` digits, led by zeros, written from the last digit back.
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto bits = static_cast<std::uint32_t>(value);
    const int width = minimal ? 1 : (fourDigits ? 4 : 8);
    // The width is a minimum and never cuts digits off: 0x1ff has 9 bits and gets (9 + 3) / 4 = 3
    // digits, while 0 has no bits and still gets one. Eight digits and "0x" fill the 10 characters
    // reserved below.
    const int count = std::max(width, (static_cast<int>(std::bit_width(bits)) + 3) / 4);
    char* text = room(10);
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < count; ++i)
        text[1 + count - i] = kDigits[(bits >> (4 * i)) & 0xF];
    m_used += static_cast<std::size_t>(2 + count);
}

void DisassemblyWriter::appendSignedDecimal(int value)
{
    if (value >= 0)
        put('+');
    appendDecimal(value);
}

void DisassemblyWriter::appendDecimal(int value)
{
    // The longest int, "-2147483648", has 11 characters, so the conversion cannot run out of
    // space.
    char* digits = room(11);
    m_used += static_cast<std::size_t>(std::to_chars(digits, digits + 11, value).ptr - digits);
}

void DisassemblyWriter::appendModRMFields()
{
    const X86Decoder& d = *m_decoder;
    if (!d.hasModRM())
        return;
    put(" ModR/M = ");
    put(digit(d.m_modRM >> 6));
    put(' ');
    // In a group the reg field selects the instruction instead of naming an operand, hence the
    // "x". Otherwise ModR/M 0x44 prints as "1 0 4".
    put(d.m_descriptor->isGroup() ? 'x' : digit(d.getReg()));
    put(' ');
    put(digit(d.getRm()));
    if (d.hasSib()) {
        put(" SIB = ");
        put(digit(d.m_sib >> 6));
        put(' ');
        put(digit((d.m_sib >> 3) & 7));
        put(' ');
        put(digit(d.m_sib & 7));
        put(' ');
    }
}

} // namespace olv::native
