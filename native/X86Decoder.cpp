#include "native/X86Decoder.h"

#include "native/OpcodeDispatch.h"
#include "native/X86Instructions.h"
#include "native/X86Registers.h"

#include "platform/runtime/Assert.h"
#include "platform/runtime/ByteOrder.h"

#include <array>

namespace olv::native {

namespace {

// What a byte means before the opcode, looked up once per byte read.
enum class Prefix : std::uint8_t { None, OperandSize, AddressSize, Instruction, Segment };

struct PrefixByte {
    Prefix kind = Prefix::None;
    std::uint8_t segment = 0; // 1 ES ... 6 GS
};

constexpr std::array<PrefixByte, 256> kPrefixBytes = [] {
    std::array<PrefixByte, 256> bytes{};
    bytes[0x66] = {Prefix::OperandSize, 0};
    bytes[0x67] = {Prefix::AddressSize, 0};
    // LOCK, REPNE, REP and WAIT: one-byte instructions of their own when they come first.
    for (const int b : {0xF0, 0xF2, 0xF3, 0x9B})
        bytes[b] = {Prefix::Instruction, 0};
    const int segments[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65}; // ES CS SS DS FS GS
    for (int i = 0; i < 6; ++i)
        bytes[segments[i]] = {Prefix::Segment, static_cast<std::uint8_t>(i + 1)};
    return bytes;
}();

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

void X86Decoder::setDescriptor(const OpcodeDescriptor* descriptor)
{
    m_descriptor = descriptor;
    m_movesSpecialRegister = descriptor && descriptor->m_facts.movesSpecialRegister;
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

// Forms the processor refuses: register forms of memory-only instructions, and MOV C6 and
// C7 with a reg field other than 0.
bool refusesModRM(const OpcodeDescriptor& d, std::uint8_t modRM)
{
    // Bitwise: which way these go depends on the bytes, so branches on them would be guessed wrong.
    return ((modRM >= 0xC0) & !d.m_facts.registerForms) |
           (d.m_facts.regFieldZeroOnly & (((modRM >> 3) & 7) != 0));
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

namespace {

// What a ModR/M byte of a memory operand brings after it, by address size (0: 16-bit, 1:
// 32-bit) and byte: a SIB byte, displacement bytes, and four more when a SIB byte names base 5
// (EBP) under mod 0, where it means none. Looked up rather than worked out: branches on the
// bytes of the code are often guessed wrong.
struct ModRMForm {
    bool sib = false;
    std::uint8_t displacement = 0;
    std::uint8_t sibBase5 = 0;
};

constexpr std::array<std::array<ModRMForm, 256>, 2> kModRMForms = [] {
    std::array<std::array<ModRMForm, 256>, 2> forms{};
    for (int modRM = 0; modRM < 0xC0; ++modRM) {
        const int mod = modRM >> 6;
        const int rm = modRM & 7;
        ModRMForm& form16 = forms[0][static_cast<std::size_t>(modRM)];
        form16.displacement = static_cast<std::uint8_t>(mod == 0 ? (rm == 6 ? 2 : 0) : (mod == 1 ? 1 : 2));
        ModRMForm& form32 = forms[1][static_cast<std::size_t>(modRM)];
        form32.sib = rm == 4;
        form32.displacement = static_cast<std::uint8_t>(mod == 0 ? (rm == 5 ? 4 : 0) : (mod == 1 ? 1 : 4));
        form32.sibBase5 = static_cast<std::uint8_t>(mod == 0 && rm == 4 ? 4 : 0);
    }
    return forms;
}();

const ModRMForm& memoryForm(bool address16, std::uint8_t modRM)
{
    return kModRMForms[address16 ? 0 : 1][modRM];
}

} // namespace

inline int X86Decoder::displacementSize() const
{
    if (hasMemoryOperand()) {
        const ModRMForm& form = memoryForm(isAddressSize16(), m_modRM);
        return form.displacement + ((m_sib & 7) == 5 ? form.sibBase5 : 0);
    }
    if (m_descriptor && m_descriptor->m_facts.moffs)
        return isAddressSize16() ? 2 : 4;
    return 0;
}

inline int X86Decoder::readModRM(const std::uint8_t* bytes, std::size_t available)
{
    if (!hasModRM())
        return 0;
    if (available < 1)
        return -1;
    m_modRM = bytes[0];
    if (!memoryForm(isAddressSize16(), m_modRM).sib || m_movesSpecialRegister)
        return 1;
    if (available < 2)
        return -1;
    m_sib = bytes[1];
    return 2;
}

inline int X86Decoder::readOperandFields(const std::uint8_t* bytes, std::size_t available)
{
    const int displacement = displacementSize();
    const int immediates = getImmediatesLength();
    if (available < static_cast<std::size_t>(displacement + immediates)) {
        // A displacement that fits before the cut is kept, as when the fields were read in turn.
        if (available >= static_cast<std::size_t>(displacement))
            readDisplacement(bytes, displacement, available);
        return -1;
    }
    readDisplacement(bytes, displacement, available);
    readImmediates(bytes + displacement, immediates, available - static_cast<std::size_t>(displacement));
    return displacement + immediates;
}

inline void X86Decoder::readDisplacement(const std::uint8_t* bytes, int size, std::size_t readable)
{
    if (readable >= 4 && size <= 4) {
        // Four bytes read and shifted into place: the size changes with every instruction, and
        // a branch on it would often be guessed wrong. Byte and dword offsets are signed; a
        // 16-bit one added to base registers is signed, a bare address is not. No
        // displacement (0) leaves the value as it was.
        static constexpr std::uint8_t kShift[5] = {0, 24, 16, 0, 0};
        static constexpr std::uint32_t kKeepMask[5] = {0xFFFFFFFF, 0, 0, 0, 0};
        const int shift = kShift[size];
        const std::uint32_t raised = loadLE32(bytes) << shift;
        const bool bare = size == 2 && (isDirectAddress() || !hasMemoryOperand());
        const std::uint32_t value =
            bare ? raised >> shift : static_cast<std::uint32_t>(static_cast<std::int32_t>(raised) >> shift);
        const std::uint32_t kept = static_cast<std::uint32_t>(m_displacement) & kKeepMask[size];
        m_displacement = static_cast<std::int32_t>((value & ~kKeepMask[size]) | kept);
        return;
    }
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
}

inline void X86Decoder::readImmediates(const std::uint8_t* bytes, int size, std::size_t readable)
{
    // Immediates of 1, 2 or 4 bytes are one value, zero-extended; ENTER's two fields (3) are
    // not, and leave the value as it was, as does no immediate.
    static constexpr std::uint32_t kValueMask[5] = {0, 0xFF, 0xFFFF, 0, 0xFFFFFFFF};
    static constexpr std::uint32_t kKeepMask[5] = {0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0};
    if (m_descriptor && m_descriptor->m_facts.farPointer) {
        // The offset (operand size) comes first, then the 16-bit selector.
        m_immediate = loadField(bytes, size - 2);
        m_selector = loadLE16(bytes + size - 2);
    } else if (readable >= 4 && size <= 4) {
        // Four bytes read and the value's kept: the size changes with every instruction, and a
        // branch on it would often be guessed wrong.
        const auto kept = static_cast<std::uint32_t>(m_immediate) & kKeepMask[size];
        m_immediate = static_cast<std::int32_t>((loadLE32(bytes) & kValueMask[size]) | kept);
    } else if (size == 1 || size == 2 || size == 4) {
        m_immediate = loadField(bytes, size); // zero-extended; getImmediate signs kinds = and K
    }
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
        const PrefixByte prefix = kPrefixBytes[b];
        if (prefix.kind == Prefix::None)
            break;
        if (prefix.kind == Prefix::OperandSize || prefix.kind == Prefix::AddressSize) {
            bool& seen = prefix.kind == Prefix::OperandSize ? operandPrefix : addressPrefix;
            if (seen)
                return repeatedPrefix(bytes[0]);
            seen = true;
        } else if (prefix.kind == Prefix::Segment) {
            if (m_mode & kSegmentMask)
                return repeatedPrefix(bytes[0]);
            m_mode = static_cast<std::uint8_t>(m_mode | prefix.segment);
        } else if (pos == 1) {
            break; // LOCK, REP and WAIT first are instructions of their own
        } else {
            // Met after prefixes they are passed over, so the prefixes stay with the
            // instruction that follows.
            if (prefixInstruction)
                return repeatedPrefix(bytes[0]);
            prefixInstruction = true;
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
    if (slot->group || (descriptor && descriptor->m_facts.hasModRM)) {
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
        n = readOperandFields(bytes + pos, available - pos);
    }
    if (n < 0)
        return cutOff(available);
    // The whole instruction is read, as the processor reads it before it refuses the register.
    if (m_descriptor && m_descriptor->m_facts.namesSpecialRegister && namesReservedRegister())
        setDescriptor(nullptr);
    return finish(pos + static_cast<std::size_t>(n));
}

bool X86Decoder::namesReservedRegister() const
{
    // Reserved control, debug, test and segment register numbers have no name.
    for (int row = 1; row <= getOperandCount(); ++row)
        if (operandFacts(row)->source == OperandSource::SpecialReg &&
            getPaddedRegisterName(getOperandRegister(row)).length == 0)
            return true;
    return false;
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
    return displacementSize();
}

int X86Decoder::getImmediateSize(std::uint8_t kindCode) const
{
    const OperandKind* k = getOperandKind(kindCode);
    if (!k || !k->immediate)
        return 0;
    return immediateBytes(k->size, isOperandSize16() ? 2 : 4, isByteForm());
}

int X86Decoder::getImmediatesLength() const
{
    return m_descriptor ? m_descriptor->m_facts.immediateLength[static_cast<std::size_t>(sizeMode())] : 0;
}

namespace {

// The first general register id by SizeClass and size mode (bit 0: 16-bit operands, bit 1:
// the byte form of a pair); -1 for classes that name no general register.
constexpr std::array<std::array<std::int8_t, 4>, 7> kGeneralBase = [] {
    std::array<std::array<std::int8_t, 4>, 7> bases{};
    for (int mode = 0; mode < 4; ++mode) {
        const int wide = (mode & 1) ? reg::kGeneral16 : reg::kGeneral32;
        const auto at = [&](SizeClass size) -> std::int8_t& {
            return bases[static_cast<std::size_t>(size)][static_cast<std::size_t>(mode)];
        };
        at(SizeClass::None) = reg::kNone;
        at(SizeClass::Byte) = reg::kGeneral8;
        at(SizeClass::Word) = reg::kGeneral16;
        at(SizeClass::Dword) = reg::kGeneral32;
        at(SizeClass::OperandSize) = static_cast<std::int8_t>(wide);
        at(SizeClass::ByteOrOperandSize) = static_cast<std::int8_t>((mode & 2) ? reg::kGeneral8 : wide);
        at(SizeClass::FarPointer) = reg::kNone;
    }
    return bases;
}();

} // namespace

int X86Decoder::generalRegister(SizeClass size, int number) const
{
    const int base = kGeneralBase[static_cast<std::size_t>(size)][static_cast<std::size_t>(sizeMode())];
    return base < 0 ? reg::kNone : base + number;
}

int X86Decoder::getRegisterId(SizeClass size, int number) const
{
    return generalRegister(size, number);
}

int X86Decoder::getOperandRegister(int row) const
{
    const OperandFacts* operand = operandFacts(row);
    if (!operand)
        return reg::kNone;
    const bool registerForm = getMod() == 3;
    switch (operand->source) {
    case OperandSource::None:
        return reg::kNone;
    case OperandSource::OpcodeBits:
        return generalRegister(operand->size, m_opcode & 7);
    case OperandSource::RegField:
        return generalRegister(operand->size, getReg());
    case OperandSource::RmField:
        return registerForm ? generalRegister(operand->size, getRm()) : reg::kNone;
    case OperandSource::Accumulator:
        return generalRegister(operand->size, 0);
    case OperandSource::StackRm:
        return registerForm ? reg::kST0 + getRm() : reg::kNone;
    case OperandSource::MmxRm:
        return registerForm ? reg::kMM0 + getRm() : reg::kNone;
    case OperandSource::MmxReg:
        return reg::kMM0 + getReg();
    case OperandSource::SpecialReg:
        return operand->registerId + getReg();
    case OperandSource::Fixed:
        return operand->registerId;
    }
    return reg::kNone;
}

bool X86Decoder::isMemoryOperand(int row) const
{
    const OperandFacts* operand = operandFacts(row);
    if (!operand)
        return false;
    return operand->moffs || (operand->memory && hasModRM() && getMod() != 3);
}

bool X86Decoder::isImmediateOperand(int row) const
{
    const OperandFacts* operand = operandFacts(row);
    return operand && operand->immediate;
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
