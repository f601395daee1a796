// The static data that drives IA-32 decoding: one OpcodeDescriptor per instruction form,
// the meaning of each operand-kind code, and the integer and x87 mnemonic lists. All of it is
// constant; the decoder files the rows into dispatch tables once (see OpcodeDispatch.h).
#pragma once

#include "native/PaddedName.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/String.h"

#include <array>
#include <cstdint>
#include <span>

namespace olv::native {

// Operand-kind codes of a descriptor's operands. 0x3D to 0x58 are described by
// OperandKindTable; 0x80 + k names entry k of the fixed-register list (X86Registers.h).
namespace kind {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kRel8 = 0x3D;   // '=' signed byte branch offset
inline constexpr std::uint8_t kRel = 0x3E;    // '>' signed operand-size branch offset
inline constexpr std::uint8_t kFarPtr = 0x3F; // '?' offset, then a 16-bit selector
inline constexpr std::uint8_t kReg8 = 0x40;   // '@'
inline constexpr std::uint8_t kReg16 = 0x41;  // 'A'
inline constexpr std::uint8_t kReg32 = 0x42;  // 'B'
inline constexpr std::uint8_t kRegBV = 0x43;  // 'C' byte or operand size
inline constexpr std::uint8_t kRegV = 0x44;   // 'D' operand size
inline constexpr std::uint8_t kAcc = 0x45;    // 'E' AL, AX or EAX
inline constexpr std::uint8_t kSReg = 0x46;   // 'F' segment register
inline constexpr std::uint8_t kCReg = 0x47;   // 'G' control register
inline constexpr std::uint8_t kDReg = 0x48;   // 'H' debug register
inline constexpr std::uint8_t kTReg = 0x49;   // 'I' test register
inline constexpr std::uint8_t kImm8 = 0x4A;   // 'J'
inline constexpr std::uint8_t kSImm8 = 0x4B;  // 'K'
inline constexpr std::uint8_t kImm16 = 0x4C;  // 'L'
inline constexpr std::uint8_t kImmBV = 0x4D;  // 'M'
inline constexpr std::uint8_t kRM8 = 0x4E;    // 'N'
inline constexpr std::uint8_t kRM16 = 0x4F;   // 'O'
inline constexpr std::uint8_t kRMBV = 0x50;   // 'P'
inline constexpr std::uint8_t kRMV = 0x51;    // 'Q'
inline constexpr std::uint8_t kMem = 0x52;    // 'R' behaves exactly like Q
inline constexpr std::uint8_t kMemFar = 0x53; // 'S' m16:32, no register form
inline constexpr std::uint8_t kMOffs = 0x54;  // 'T' address after the opcode
inline constexpr std::uint8_t kThree = 0x55;  // 'U' INT 3
inline constexpr std::uint8_t kOne = 0x56;    // 'V' shift by one
inline constexpr std::uint8_t kSTi = 0x57;    // 'W' ST(i)
inline constexpr std::uint8_t kRMX = 0x58;    // 'X' r/m without a register class
inline constexpr std::uint8_t kFirstTable = 0x3D;
inline constexpr std::uint8_t kLastTable = 0x58;
inline constexpr std::uint8_t kFirstFixed = 0x80;
inline constexpr std::uint8_t kLastFixed = 0xB1;
} // namespace kind

enum class SizeClass : std::uint8_t { None, Byte, Word, Dword, OperandSize, ByteOrOperandSize, FarPointer };
enum class SpecialRegister : std::uint8_t { None, Segment, Control, Debug, Test };

// Bytes of one immediate of a size class for an operand size of 2 or 4.
constexpr int immediateBytes(SizeClass size, int operandSize, bool byteForm)
{
    switch (size) {
    case SizeClass::Byte:
        return 1;
    case SizeClass::Word:
        return 2;
    case SizeClass::Dword:
        return 4;
    case SizeClass::OperandSize:
        return operandSize;
    case SizeClass::ByteOrOperandSize:
        return byteForm ? 1 : operandSize;
    case SizeClass::FarPointer:
        return operandSize + 2;
    default:
        return 0;
    }
}

// What one operand-kind code means.
struct OperandKind {
    SizeClass size;
    bool regField; // register taken from the ModR/M reg field (or the opcode's low bits)
    bool rm;       // register or memory from the ModR/M rm field
    SpecialRegister special;
    bool immediate; // bytes after the displacement
    bool isSigned;
};

// Indexed by code - 0x3D.
extern const std::array<OperandKind, kind::kLastTable - kind::kFirstTable + 1> kOperandKindTable;

// The entry for a code from 0x3D to 0x58, or none for any other code. Inline: the decoder
// asks it for every operand of every instruction.
inline const OperandKind* getOperandKind(std::uint8_t code)
{
    if (code < kind::kFirstTable || code > kind::kLastTable)
        return nullptr;
    return &kOperandKindTable[code - kind::kFirstTable];
}

// Descriptor flags.
namespace flag {
inline constexpr std::uint8_t kGroup = 0x01;        // chosen by the ModR/M byte through the pattern
inline constexpr std::uint8_t kRegFirst = 0x02;     // ModR/M follows; reg, r/m
inline constexpr std::uint8_t kRmFirst = 0x04;      // ModR/M follows; r/m, reg
inline constexpr std::uint8_t kBytePair = 0x08;     // covers the byte form and the next (full-size) opcode
inline constexpr std::uint8_t kReg1InOpcode = 0x10; // operand 1 from opcode bits 0-2; covers 8 opcodes
inline constexpr std::uint8_t kReg2InOpcode = 0x20; // operand 2 from opcode bits 0-2; covers 8 opcodes
inline constexpr std::uint8_t kSingleRm = 0x40;     // ModR/M follows; one r/m operand
inline constexpr std::uint8_t kMixedWidths = 0x80;  // informational only
inline constexpr std::uint8_t kModRMMask = 0x47;
} // namespace flag

// Descriptor maps.
namespace map {
inline constexpr std::uint8_t kOneByte = 0x00;
inline constexpr std::uint8_t kTwoByte = 0x01;
inline constexpr std::uint8_t kX87 = 0x10;
} // namespace map

// Where an operand's register comes from. General registers take their width from the
// operand's SizeClass and the instruction's operand size.
enum class OperandSource : std::uint8_t {
    None,        // no register: memory, an immediate, a constant or no operand
    OpcodeBits,  // a general register numbered by the opcode's low three bits
    RegField,    // a general register numbered by the ModR/M reg field
    RmField,     // a general register numbered by rm, in register forms only
    Accumulator, // AL, AX or EAX
    StackRm,     // ST(rm), in register forms only
    MmxRm,       // MM(rm), in register forms only
    MmxReg,      // MM(reg)
    SpecialReg,  // a segment, control, debug or test register: registerId + reg
    Fixed,       // registerId itself
};

// What the decoder needs of one operand, worked out from its kind code once per descriptor.
struct OperandFacts {
    OperandSource source = OperandSource::None;
    SizeClass size = SizeClass::None; // of a general register
    std::int8_t registerId = -1;      // the first id of SpecialReg, the id of Fixed
    bool memory = false;              // an r/m operand that is memory when mod is not 3
    bool moffs = false;               // an address after the opcode
    bool immediate = false;
};

// What the decoder needs of a descriptor, derived from its columns when the table is built.
struct DescriptorFacts {
    std::array<OperandFacts, 3> operands{};
    std::uint8_t operandCount = 0;
    // Bytes of immediates by operand size (bit 0 set: 16-bit) and byte form (bit 1 set).
    std::array<std::uint8_t, 4> immediateLength{};
    bool hasModRM = false;
    bool registerForms = false;
    bool regFieldZeroOnly = false; // MOV C6 and C7: other reg values are refused
    bool farPointer = false;
    bool moffs = false;
    bool movesSpecialRegister = false; // to or from a control, debug or test register
    bool namesSpecialRegister = false; // any segment, control, debug or test register operand
    bool isMmx = false;
    PaddedName<16> mnemonic;
};

// One instruction form. m_facts is filled from the other columns by the table itself.
struct OpcodeDescriptor {
    std::uint16_t m_mnemonic;   // 1-based, in the x87 list when the map is x87, else the integer list
    std::uint8_t m_operands[3]; // operand-kind codes, 0 = none
    std::uint8_t m_map;
    std::uint8_t m_opcode;
    std::uint8_t m_modRM; // group rows: reg field << 3, or a whole register-form ModR/M byte
    std::uint8_t m_flags;
    ClassHelper& (*m_class)(); // the instruction class that represents this form
    DescriptorFacts m_facts{};

    constexpr bool isX87() const { return m_map == map::kX87; }
    constexpr bool hasModRM() const { return (m_flags & flag::kModRMMask) != 0; }
    constexpr bool isGroup() const { return (m_flags & flag::kGroup) != 0; }
    constexpr int getOperandCount() const
    {
        int n = 0;
        while (n < 3 && m_operands[n] != 0)
            ++n;
        return n;
    }
    // False when a ModR/M byte of mod 3 is not a form of this row's instruction: memory-only
    // operands (far pointers, descriptor tables, LEA, BOUND, CMPXCHG8B), and x87 memory rows
    // whose register forms are other instructions (FCMOVcc under DA and DB, for one).
    bool hasRegisterForms() const { return m_facts.registerForms; }
    ClassHelper* getClassRecord() const { return &m_class(); }
    // The mnemonic from the list the map selects; empty for an index outside it.
    const String& getMnemonic() const;
    // The same name padded for writers that copy it whole.
    const PaddedName<16>& getPaddedMnemonic() const { return m_facts.mnemonic; }

    // The C-family operator id that expresses the instruction in the code model, 0 for none.
    int getOperatorId() const;
    int getFpOperatorId() const;
    // The math function the decompiler writes for an x87 instruction, or the empty String.
    String getFpFunctionName() const;
};

// The 470 rows in their fixed order: 1 to 359 integer, system and MMX; 360 to 470 x87.
std::span<const OpcodeDescriptor> getX86OpcodeTable();
inline constexpr int kIntegerRowCount = 359;
inline constexpr int kX87RowCount = 111;

// Rows for instructions of the integer, x87 and MMX sets that the table above lacks (the 0F 1F
// multi-byte NOP, CMOVcc, UD2, CPUID, the MMX operations and moves, FCMOVcc, ...); filed after
// the integer rows so that they claim only free slots.
std::span<const OpcodeDescriptor> getX86OpcodeTableAdditions();

// Mnemonic lists (1-based); the empty String outside them.
inline constexpr int kIntegerMnemonicCount = 274;
inline constexpr int kX87MnemonicCount = 93;
const String& getIntegerMnemonic(int index);
const String& getX87Mnemonic(int index);

// Mnemonic indexes the decoder itself needs.
namespace mnemonic {
inline constexpr int kCMOV = 25;
inline constexpr int kIMUL = 42;
inline constexpr int kJCXZ = 58;
inline constexpr int kJECXZ = 60;
inline constexpr int kMOV = 111;
inline constexpr int kNOP = 120;
} // namespace mnemonic

} // namespace olv::native
