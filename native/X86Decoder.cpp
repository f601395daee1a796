#include "native/X86Decoder.h"

#include "native/OpcodeDispatch.h"
#include "native/X86Instructions.h"
#include "native/X86Registers.h"

#include "platform/runtime/Assert.h"
#include "platform/runtime/ByteOrder.h"

#include <array>

namespace olv::native {

namespace {

int segmentOverride(std::uint8_t b)
{
    switch (b) {
    case 0x26:
        return 1; // ES
    case 0x2E:
        return 2; // CS
    case 0x36:
        return 3; // SS
    case 0x3E:
        return 4; // DS
    case 0x64:
        return 5; // FS
    case 0x65:
        return 6; // GS
    default:
        return 0;
    }
}

// An immediate or offset of `size` bytes (1, 2 or 4), zero-extended.
std::int32_t loadField(const std::uint8_t* p, int size)
{
    switch (size) {
    case 1:
        return p[0];
    case 2:
        return loadLE16(p);
    case 4:
        return static_cast<std::int32_t>(loadLE32(p));
    default:
        return static_cast<std::int32_t>(loadUnsignedN(p, static_cast<std::size_t>(size), ByteOrder::Little));
    }
}

} // namespace

void X86Decoder::reset()
{
    *this = X86Decoder();
}

void X86Decoder::setDescriptor(const OpcodeDescriptor* descriptor)
{
    m_descriptor = descriptor;
    m_movesSpecialRegister = descriptor && movesSpecialRegister();
}

int X86Decoder::finish(std::size_t length)
{
    m_length = static_cast<std::uint8_t>(length);
    return static_cast<int>(length);
}

int X86Decoder::cutOff(std::size_t available)
{
    setDescriptor(nullptr);
    m_truncated = true;
    return finish(available);
}

namespace {

// One-byte instructions of their own that a processor would take as prefixes.
bool isPrefixInstruction(std::uint8_t b)
{
    return b == 0xF0 || b == 0xF2 || b == 0xF3 || b == 0x9B;
}

// Forms the processor refuses: register forms of memory-only instructions, and MOV C6 and
// C7 with a reg field other than 0.
bool refusesModRM(const OpcodeDescriptor& d, std::uint8_t modRM)
{
    if (modRM >= 0xC0 && !d.hasRegisterForms())
        return true;
    return d.m_map == map::kOneByte && (d.m_opcode & 0xFE) == 0xC6 && ((modRM >> 3) & 7) != 0;
}

// Opcodes after 0F that the table lacks but the processor reads a ModR/M byte for (the MMX,
// SSE and hint-NOP forms), by bit.
constexpr std::array<std::uint64_t, 4> kTwoByteModRM = [] {
    std::array<std::uint64_t, 4> bits{};
    const auto set = [&](int first, int last) {
        for (int op = first; op <= last; ++op)
            bits[static_cast<std::size_t>(op >> 6)] |= std::uint64_t{1} << (op & 63);
    };
    set(0x0D, 0x0D);
    set(0x10, 0x1F);
    set(0x28, 0x2F);
    set(0x50, 0x76);
    set(0x78, 0x7F);
    set(0xAE, 0xAE);
    set(0xB8, 0xB9);
    set(0xC2, 0xC6);
    set(0xD0, 0xFF);
    return bits;
}();

bool twoByteTakesModRM(std::uint8_t op)
{
    return (kTwoByteModRM[op >> 6] >> (op & 63) & 1) != 0;
}

} // namespace

int X86Decoder::repeatedPrefix(std::uint8_t first)
{
    // The instruction is the first byte alone; it is named by that byte.
    m_opcode = first;
    return finish(1);
}

int X86Decoder::decodeInstruction(const std::uint8_t* bytes, std::size_t available)
{
    std::size_t pos = 0;
    bool operandPrefix = false;
    bool addressPrefix = false;
    bool prefixInstruction = false;
    std::uint8_t b = 0;
    for (;;) {
        if (pos >= available)
            return cutOff(available);
        b = bytes[pos++];
        m_opcode = b;
        if (b == 0x66 || b == 0x67) {
            bool& seen = b == 0x66 ? operandPrefix : addressPrefix;
            if (seen)
                return repeatedPrefix(bytes[0]);
            seen = true;
        } else if (const int segment = segmentOverride(b)) {
            if (m_mode & kSegmentMask)
                return repeatedPrefix(bytes[0]);
            m_mode = static_cast<std::uint8_t>(m_mode | segment);
        } else if (pos > 1 && isPrefixInstruction(b)) {
            // LOCK, REP and WAIT stand first as instructions of their own; met after prefixes
            // they are passed over, so the prefixes stay with the instruction that follows.
            if (prefixInstruction)
                return repeatedPrefix(bytes[0]);
            prefixInstruction = true;
        } else {
            break;
        }
        ++m_prefixBytes;
    }

    static const OpcodeDispatch& tables = buildOpcodeDispatch();
    const DispatchSlot* slot = nullptr;
    if (b == 0x0F) {
        if (pos >= available)
            return cutOff(available);
        b = bytes[pos++];
        m_opcode = b;
        m_twoByte = true;
        slot = &tables.twoByte[b];
    } else {
        slot = (b >= 0xD8 && b <= 0xDF) ? &tables.x87[b] : &tables.oneByte[b];
    }

    // Forms that exist only with an operand-size prefix are found where the plain maps have
    // nothing; the prefix then selects the form and changes no size.
    if (!slot->descriptor && !slot->group) {
        if (operandPrefix)
            slot = &tables.operandSize[b];
    } else if (operandPrefix) {
        m_mode ^= kOperand32;
    }
    if (addressPrefix)
        m_mode ^= kAddress32;

    const OpcodeDescriptor* descriptor = slot->descriptor;
    if (slot->group || (descriptor && descriptor->hasModRM())) {
        if (pos >= available)
            return cutOff(available);
        const std::uint8_t modRM = bytes[pos];
        if (slot->group)
            descriptor = slot->group->lookup(modRM);
        if (descriptor && refusesModRM(*descriptor, modRM))
            descriptor = nullptr;
        // An x87 escape is always followed by its ModR/M byte and address; an integer form
        // without a row ends at its opcode, where the processor stops with an invalid opcode.
        m_bareModRM = !descriptor && !m_twoByte && b >= 0xD8 && b <= 0xDF;
    } else if (!descriptor && m_twoByte) {
        m_bareModRM = twoByteTakesModRM(b);
    }
    setDescriptor(descriptor);
    if (!descriptor && !m_bareModRM)
        return finish(pos);

    int n = readModRM(bytes + pos, available - pos);
    if (n >= 0) {
        pos += static_cast<std::size_t>(n);
        n = readDisplacement(bytes + pos, available - pos);
    }
    if (n >= 0) {
        pos += static_cast<std::size_t>(n);
        n = readImmediates(bytes + pos, available - pos);
    }
    if (n < 0)
        return cutOff(available);
    // The whole instruction is read, as the processor reads it before it refuses the register.
    if (m_descriptor && namesReservedRegister())
        setDescriptor(nullptr);
    return finish(pos + static_cast<std::size_t>(n));
}

bool X86Decoder::namesReservedRegister() const
{
    // Reserved control, debug, test and segment register numbers have no name.
    for (int row = 1; row <= getOperandCount(); ++row) {
        const OperandKind* k = getOperandKind(getOperandKindCode(row));
        if (k && k->special != SpecialRegister::None && getRegisterName(getOperandRegister(row)).isEmpty())
            return true;
    }
    return false;
}

int X86Decoder::readModRM(const std::uint8_t* bytes, std::size_t available)
{
    if (!hasModRM())
        return 0;
    if (available < 1)
        return -1;
    m_modRM = bytes[0];
    if (!hasSib())
        return 1;
    if (available < 2)
        return -1;
    m_sib = bytes[1];
    return 2;
}

int X86Decoder::readDisplacement(const std::uint8_t* bytes, std::size_t available)
{
    const int size = getDisplacementSize();
    if (available < static_cast<std::size_t>(size))
        return -1;
    switch (size) {
    case 1:
        m_displacement = static_cast<std::int8_t>(bytes[0]);
        break;
    case 2: {
        // A 16-bit offset added to base registers is signed; a bare address is not.
        const auto word = loadLE16(bytes);
        const bool bare = isDirectAddress() || !hasMemoryOperand();
        m_displacement = bare ? word : static_cast<std::int16_t>(word);
        break;
    }
    case 4:
        m_displacement = static_cast<std::int32_t>(loadLE32(bytes));
        break;
    default:
        break;
    }
    return size;
}

int X86Decoder::readImmediates(const std::uint8_t* bytes, std::size_t available)
{
    const int n = getImmediatesLength();
    if (available < static_cast<std::size_t>(n))
        return -1;
    if (hasKind(kind::kFarPtr)) {
        // The offset (operand size) comes first, then the 16-bit selector.
        m_immediate = loadField(bytes, n - 2);
        m_selector = loadLE16(bytes + n - 2);
    } else if (n == 1 || n == 2 || n == 4) {
        m_immediate = loadField(bytes, n); // zero-extended; getImmediate signs kinds = and K
    }
    return n;
}

int X86Decoder::getLength() const
{
    if (!m_descriptor || m_truncated)
        return m_length;
    return getHeaderLength() + getDisplacementSize() + getImmediatesLength();
}

int X86Decoder::getHeaderLength() const
{
    return m_prefixBytes + 1 + (m_twoByte ? 1 : 0) + (hasModRM() ? 1 : 0) + (hasSib() ? 1 : 0);
}

int X86Decoder::getDisplacementSize() const
{
    if (hasMemoryOperand()) {
        const int mod = getMod();
        if (isAddressSize16()) {
            if (mod == 0)
                return getRm() == 6 ? 2 : 0;
            return mod == 1 ? 1 : 2;
        }
        if (mod == 1)
            return 1;
        if (mod == 2)
            return 4;
        return (getRm() == 5 || (getRm() == 4 && (m_sib & 7) == 5)) ? 4 : 0;
    }
    if (getOperandKindCode(1) == kind::kMOffs || getOperandKindCode(2) == kind::kMOffs)
        return isAddressSize16() ? 2 : 4;
    return 0;
}

int X86Decoder::getImmediateSize(std::uint8_t kindCode) const
{
    const OperandKind* k = getOperandKind(kindCode);
    if (!k || !k->immediate)
        return 0;
    const int operandSize = isOperandSize16() ? 2 : 4;
    switch (k->size) {
    case SizeClass::Byte:
        return 1;
    case SizeClass::Word:
        return 2;
    case SizeClass::Dword:
        return 4;
    case SizeClass::OperandSize:
        return operandSize;
    case SizeClass::ByteOrOperandSize:
        return isByteForm() ? 1 : operandSize;
    case SizeClass::FarPointer:
        return operandSize + 2;
    default:
        return 0;
    }
}

int X86Decoder::getImmediatesLength() const
{
    int n = 0;
    for (int row = 1; row <= 3; ++row)
        n += getImmediateSize(getOperandKindCode(row));
    return n;
}

bool X86Decoder::hasKind(std::uint8_t code) const
{
    return m_descriptor && (m_descriptor->m_operands[0] == code || m_descriptor->m_operands[1] == code ||
                            m_descriptor->m_operands[2] == code);
}

bool X86Decoder::movesSpecialRegister() const
{
    static_assert(kind::kDReg == kind::kCReg + 1 && kind::kTReg == kind::kCReg + 2);
    for (const std::uint8_t code : m_descriptor->m_operands)
        if (code >= kind::kCReg && code <= kind::kTReg)
            return true;
    return false;
}

bool X86Decoder::isMmx() const
{
    return m_descriptor && m_descriptor->m_map == map::kTwoByte && m_descriptor->m_operands[0] == kind::kRMX;
}

bool X86Decoder::isRmKind(std::uint8_t code) const
{
    const OperandKind* k = getOperandKind(code);
    return k && k->rm;
}

int X86Decoder::getRegisterId(SizeClass size, int number) const
{
    const int wide = isOperandSize16() ? reg::kGeneral16 : reg::kGeneral32;
    switch (size) {
    case SizeClass::ByteOrOperandSize:
        return (isByteForm() ? reg::kGeneral8 : wide) + number;
    case SizeClass::OperandSize:
        return wide + number;
    case SizeClass::Dword:
        return reg::kGeneral32 + number;
    case SizeClass::Word:
        return reg::kGeneral16 + number;
    case SizeClass::Byte:
        return reg::kGeneral8 + number;
    default:
        return reg::kNone;
    }
}

int X86Decoder::getOperandRegister(int row) const
{
    const std::uint8_t code = getOperandKindCode(row);
    if (code == kind::kNone)
        return reg::kNone;
    const OperandKind* k = getOperandKind(code);
    const std::uint8_t flags = m_descriptor->m_flags;
    if ((row == 1 && (flags & flag::kReg1InOpcode)) || (row == 2 && (flags & flag::kReg2InOpcode))) {
        if (!k || !(k->regField || k->rm))
            return reg::kNone;
        return getRegisterId(k->size, m_opcode & 7);
    }
    if (!k) {
        if (code >= kind::kFirstFixed && code <= kind::kLastFixed)
            return getFixedRegisterId(code - kind::kFirstFixed);
        return reg::kNone;
    }
    if (isMmx() && row == 1)
        return reg::kMM0 + getReg();
    if (k->regField) {
        switch (k->special) {
        case SpecialRegister::Segment:
            return reg::kES + getReg();
        case SpecialRegister::Control:
            return reg::kCR0 + getReg();
        case SpecialRegister::Debug:
            return reg::kDR0 + getReg();
        case SpecialRegister::Test:
            return reg::kTR0 + getReg();
        case SpecialRegister::None:
            break;
        }
        // The general register of a special-register move is in rm; reg names the special one.
        if (m_movesSpecialRegister)
            return reg::kGeneral32 + getRm();
        return getRegisterId(k->size, getReg());
    }
    if (k->rm) {
        if (getMod() != 3)
            return reg::kNone;
        if (code == kind::kSTi || m_descriptor->isX87())
            return reg::kST0 + getRm();
        if (isMmx())
            return reg::kMM0 + getRm();
        return getRegisterId(k->size, getRm());
    }
    if (code == kind::kAcc)
        return getRegisterId(SizeClass::ByteOrOperandSize, 0);
    return reg::kNone;
}

bool X86Decoder::isMemoryOperand(int row) const
{
    const std::uint8_t code = getOperandKindCode(row);
    if (code == kind::kMOffs)
        return true;
    if (isMmx() && row == 1)
        return false;
    return hasModRM() && getMod() != 3 && isRmKind(code);
}

bool X86Decoder::isImmediateOperand(int row) const
{
    const OperandKind* k = getOperandKind(getOperandKindCode(row));
    return k && k->immediate;
}

int X86Decoder::getImmediate(int row) const
{
    const std::uint8_t code = getOperandKindCode(row);
    if (code == kind::kRel8 || code == kind::kSImm8)
        return static_cast<std::int8_t>(m_immediate & 0xFF);
    return m_immediate;
}

int X86Decoder::getBaseRegister(int row) const
{
    if (!isMemoryOperand(row) || getOperandKindCode(row) == kind::kMOffs)
        return reg::kNone;
    const int mod = getMod();
    const int rm = getRm();
    if (isAddressSize16()) {
        static constexpr int kBase16[8] = {reg::kBX, reg::kBX, reg::kBP, reg::kBP,
                                           reg::kSI, reg::kDI, reg::kBP, reg::kBX};
        return (mod == 0 && rm == 6) ? reg::kNone : kBase16[rm];
    }
    if (rm == 4)
        return getSibBaseRegister();
    return (mod == 0 && rm == 5) ? reg::kNone : reg::kGeneral32 + rm;
}

int X86Decoder::getIndexRegister() const
{
    if (!hasMemoryOperand())
        return reg::kNone;
    if (isAddressSize16()) {
        const int rm = getRm();
        return rm < 4 ? ((rm & 1) ? reg::kDI : reg::kSI) : reg::kNone;
    }
    return hasSib() ? getSibIndexRegister() : reg::kNone;
}

int X86Decoder::getIndexScale() const
{
    if (getIndexRegister() == reg::kNone)
        return 0;
    return isAddressSize16() ? 1 : getSibScale();
}

bool X86Decoder::isSibBaseFive() const
{
    return hasSib() && (m_sib & 7) == 5;
}

int X86Decoder::getSibIndexRegister() const
{
    OLV_ASSERT(hasSib());
    const int index = (m_sib >> 3) & 7;
    return index == 4 ? reg::kNone : reg::kGeneral32 + index;
}

int X86Decoder::getSibBaseRegister() const
{
    OLV_ASSERT(hasSib());
    const int base = m_sib & 7;
    return ((m_modRM >> 6) == 0 && base == 5) ? reg::kNone : reg::kGeneral32 + base;
}

int X86Decoder::getSibScale() const
{
    OLV_ASSERT(hasSib());
    return ((m_sib >> 3) & 7) == 4 ? 0 : 1 << (m_sib >> 6);
}

bool X86Decoder::isDirectAddress() const
{
    return hasModRM() && getMod() == 0 && getRm() == (isAddressSize16() ? 6 : 5);
}

bool X86Decoder::hasDirectAddress() const
{
    return isDirectAddress() || getOperandKindCode(1) == kind::kMOffs ||
           getOperandKindCode(2) == kind::kMOffs;
}

int X86Decoder::getSegmentRegister() const
{
    if (const int segment = m_mode & kSegmentMask)
        return reg::kES + segment - 1;
    const int mod = getMod();
    const int rm = getRm();
    bool stack = false;
    if (isAddressSize16()) {
        stack = rm == 2 || rm == 3 || (rm == 6 && mod != 0);
    } else {
        const int base = m_sib & 7;
        stack = (rm == 5 && mod != 0) || (rm == 4 && base == 4) || (rm == 4 && base == 5 && mod != 0);
    }
    return stack ? reg::kSS : reg::kDS;
}

int X86Decoder::getConditionCode() const
{
    if (m_descriptor && !m_descriptor->isX87() &&
        (m_descriptor->m_mnemonic == mnemonic::kJCXZ || m_descriptor->m_mnemonic == mnemonic::kJECXZ))
        return 16;
    return m_opcode & 0x0F;
}

bool X86Decoder::isUnlikelyEncoding() const
{
    if (!m_descriptor || !hasMemoryOperand())
        return false;
    const int mod = getMod();
    const int rm = getRm();
    const bool bp16 = isAddressSize16() && rm == 6;
    if ((mod == 1 || mod == 2) && m_displacement == 0) {
        const int base = (!isAddressSize16() && rm == 4) ? (m_sib & 7) : rm;
        if (isAddressSize16() ? !bp16 : (base != 4 && base != 5))
            return true;
    }
    if (mod == 0 && (m_descriptor->m_flags & flag::kRmFirst) && getReg() == rm &&
        (isAddressSize16() ? !bp16 : (rm != 4 && rm != 5))) {
        const ClassHelper* cls = m_descriptor->getClassRecord();
        return cls->isKindOf(&classOf<x86::Arithmetic>()) || cls->isKindOf(&classOf<x86::Logical>()) ||
               cls->isKindOf(&classOf<x86::Shift>());
    }
    return false;
}

} // namespace olv::native
