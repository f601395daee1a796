/*
 * Builds the x86 instruction tables at compile time and answers questions about their rows. A row
 * pairs a mnemonic number and up to three operand kind codes with an opcode map, opcode byte,
 * ModR/M pattern, flags and instruction class. withFacts copies the rows and has describe work
 * out, through kOperandKindTable, where the operands sit, how long the immediates are and whether
 * register forms exist, so these facts are ready before the program runs. Mnemonic numbers are
 * 1-based places in two separate name lists, and rows and switch cases repeat many of them as
 * plain literals, so existing names must keep their places.
 */
#include "native/X86OpcodeTable.h"

#include "native/X86Instructions.h"
#include "native/X86Registers.h"
#include "parsing/CodeKeywordTables.h"

#include <array>
#include <string_view>

namespace olv::native {

using namespace kind;

namespace {

// Turns a register name into the operand code that rows use: kFirstFixed plus the name's position
// in kFixedRegisterNames. describeOperand subtracts kFirstFixed again before asking for the
// register id, so the code stands for a position in that list and not for an id. The sum has to
// fit in eight bits, because the cast would silently cut off a larger one.
constexpr std::uint8_t fixed(std::string_view name)
{
    // The first match wins, so a name listed twice would resolve to its earlier position.
    for (int i = 0; i < kFixedRegisterCount; ++i)
        if (name == kFixedRegisterNames[i])
            return static_cast<std::uint8_t>(kFirstFixed + i);
    // Reaching a throw while a constexpr constant is being evaluated is a compile error. A
    // misspelt name in the constants below therefore stops the build instead of putting a wrong
    // register into a row.
    throw "not a fixed register";
}

// The 16-bit partner in the XCHG rows at 90+r, and the operand of the FSTSW form DF E0. Because
// the constant is constexpr, its name lookup happens during compilation and costs nothing at run
// time; the same goes for the constants that follow.
constexpr std::uint8_t kAX = fixed("AX");
// The variable count of the shifts and rotates under D2, and the third operand of SHLD and SHRD
// under 0F A5 and 0F AD.
constexpr std::uint8_t kCL = fixed("CL");
// Used by the PUSH row 0E, with no POP row to match it: the next byte, 0F, introduces the two-byte
// opcodes and so cannot be an instruction in the one-byte map.
constexpr std::uint8_t kCS = fixed("CS");
// Implied by the opcode: 1E pushes DS and 1F pops it, with no ModR/M byte to choose a register.
// That is why the rows name a fixed register here and not the segment kind kSReg.
constexpr std::uint8_t kDS = fixed("DS");
// The port operand of IN under EC and OUT under EE; the forms with a port number in the
// instruction, E4 and E6, use kImm8 in the same place.
constexpr std::uint8_t kDX = fixed("DX");
// The 32-bit partner in the XCHG rows at 90+r, and the first operand of the CMPXCHG8B row. A fixed
// code ties a row to one width, which is why XCHG has separate AX and EAX rows, while rows whose
// accumulator width varies use kAcc.
constexpr std::uint8_t kEAX = fixed("EAX");
// Implied by the one-byte opcodes 06 (PUSH) and 07 (POP).
constexpr std::uint8_t kES = fixed("ES");
// Implied by the opcodes 0F A0 (PUSH) and 0F A1 (POP), so its rows carry 0x01 in the map column,
// unlike those of DS, ES and SS.
constexpr std::uint8_t kFS = fixed("FS");
// Implied by 0F A8 (PUSH) and 0F A9 (POP), in the two-byte map like the FS rows.
constexpr std::uint8_t kGS = fixed("GS");
// Implied by the one-byte opcodes 16 (PUSH) and 17 (POP).
constexpr std::uint8_t kSS = fixed("SS");
// The top of the x87 stack, which the rows write out even though the instruction does not encode
// it. It takes up an operand position: in FADD ST0 with an r/m operand, the encoded operand has
// index 1, while in FADDP the order is reversed and ST(i) has index 0.
constexpr std::uint8_t kST0 = fixed("ST0");

using SC = SizeClass;
using SR = SpecialRegister;

} // namespace

// Size, reg field, r/m, special class, immediate, signed.
constexpr std::array<OperandKind, kLastTable - kFirstTable + 1> kOperandKindTable = {{
    {SC::Byte, false, false, SR::None, true, true},                // = rel8
    {SC::OperandSize, false, false, SR::None, true, true},         // > rel16/32
    {SC::FarPointer, false, false, SR::None, true, false},         // ? ptr16:32
    {SC::Byte, true, false, SR::None, false, false},               // @ r8
    {SC::Word, true, false, SR::None, false, false},               // A r16
    {SC::Dword, true, false, SR::None, false, false},              // B r32
    {SC::ByteOrOperandSize, true, false, SR::None, false, false},  // C
    {SC::OperandSize, true, false, SR::None, false, false},        // D
    {SC::ByteOrOperandSize, false, false, SR::None, false, false}, // E accumulator
    {SC::Word, true, false, SR::Segment, false, false},            // F
    {SC::Dword, true, false, SR::Control, false, false},           // G
    {SC::Dword, true, false, SR::Debug, false, false},             // H
    {SC::Dword, true, false, SR::Test, false, false},              // I
    {SC::Byte, false, false, SR::None, true, false},               // J
    {SC::Byte, false, false, SR::None, true, true},                // K
    {SC::Word, false, false, SR::None, true, false},               // L
    {SC::ByteOrOperandSize, false, false, SR::None, true, false},  // M
    {SC::Byte, false, true, SR::None, false, false},               // N r/m8
    {SC::Word, false, true, SR::None, false, false},               // O r/m16
    {SC::ByteOrOperandSize, false, true, SR::None, false, false},  // P
    {SC::OperandSize, false, true, SR::None, false, false},        // Q
    {SC::OperandSize, false, true, SR::None, false, false},        // R
    {SC::None, false, true, SR::None, false, false},               // S m16:32
    {SC::ByteOrOperandSize, false, false, SR::None, false, true},  // T moffs
    {SC::None, false, false, SR::None, false, false},              // U
    {SC::None, false, false, SR::None, false, false},              // V
    {SC::None, false, true, SR::None, false, false},               // W ST(i)
    {SC::None, false, true, SR::None, false, false},               // X
}};

namespace {

// mnemonic, operands, map, opcode, ModR/M pattern, flags, class
constexpr OpcodeDescriptor kX86OpcodeRows[] = {
    {1, 0, 0, 0, 0x00, 0x37, 0x00, 0x00, &classOf<x86::Instruction>},          // 1 AAA
    {2, 0, 0, 0, 0x00, 0xD5, 0x0A, 0x01, &classOf<x86::Instruction>},          // 2 AAD
    {3, 0, 0, 0, 0x00, 0xD4, 0x0A, 0x01, &classOf<x86::Instruction>},          // 3 AAM
    {5, kAcc, kImmBV, 0, 0x00, 0x14, 0x00, 0x08, &classOf<x86::Arithmetic>},   // 4 ADC
    {5, kRMV, kImm8, 0, 0x00, 0x83, 0x10, 0x01, &classOf<x86::Arithmetic>},    // 5 ADC
    {5, kRMBV, kImmBV, 0, 0x00, 0x80, 0x10, 0x09, &classOf<x86::Arithmetic>},  // 6 ADC
    {5, kRMBV, kRegBV, 0, 0x00, 0x10, 0x00, 0x0C, &classOf<x86::Arithmetic>},  // 7 ADC
    {5, kRegBV, kRMBV, 0, 0x00, 0x12, 0x00, 0x0A, &classOf<x86::Arithmetic>},  // 8 ADC
    {6, kRMV, kSImm8, 0, 0x00, 0x83, 0x00, 0x01, &classOf<x86::Arithmetic>},   // 9 ADD
    {6, kAcc, kImmBV, 0, 0x00, 0x04, 0x00, 0x08, &classOf<x86::Arithmetic>},   // 10 ADD
    {6, kRMBV, kImmBV, 0, 0x00, 0x80, 0x00, 0x09, &classOf<x86::Arithmetic>},  // 11 ADD
    {6, kRegBV, kRMBV, 0, 0x00, 0x02, 0x00, 0x0A, &classOf<x86::Arithmetic>},  // 12 ADD
    {6, kRMBV, kRegBV, 0, 0x00, 0x00, 0x00, 0x0C, &classOf<x86::Arithmetic>},  // 13 ADD
    {7, kRMV, kSImm8, 0, 0x00, 0x83, 0x20, 0x01, &classOf<x86::Logical>},      // 14 AND
    {7, kAcc, kImmBV, 0, 0x00, 0x24, 0x00, 0x08, &classOf<x86::Logical>},      // 15 AND
    {7, kRMBV, kImmBV, 0, 0x00, 0x80, 0x20, 0x09, &classOf<x86::Logical>},     // 16 AND
    {7, kRegBV, kRMBV, 0, 0x00, 0x22, 0x00, 0x0A, &classOf<x86::Logical>},     // 17 AND
    {7, kRMBV, kRegBV, 0, 0x00, 0x20, 0x00, 0x0C, &classOf<x86::Logical>},     // 18 AND
    {8, kRM16, kReg16, 0, 0x00, 0x63, 0x00, 0x04, &classOf<x86::Instruction>}, // 19 ARPL
    // BOUND's first operand is the register of the reg field (an r/m kind here would name none).
    {9, kRegV, kMem, 0, 0x00, 0x62, 0x00, 0x02, &classOf<x86::Instruction>},       // 20 BOUND
    {10, kRegV, kRMV, 0, 0x01, 0xBC, 0x00, 0x02, &classOf<x86::Bit>},              // 21 BSF
    {11, kRegV, kRMV, 0, 0x01, 0xBD, 0x00, 0x02, &classOf<x86::Bit>},              // 22 BSR
    {12, kRegBV, 0, 0, 0x01, 0xC8, 0x00, 0x10, &classOf<x86::Bit>},                // 23 BSWAP
    {13, kRMV, kRegV, 0, 0x01, 0xA3, 0x00, 0x04, &classOf<x86::Bit>},              // 24 BT
    {13, kRMV, kImm8, 0, 0x01, 0xBA, 0x20, 0x01, &classOf<x86::Bit>},              // 25 BT
    {14, kRMV, kRegV, 0, 0x01, 0xBB, 0x00, 0x04, &classOf<x86::Bit>},              // 26 BTC
    {14, kRMV, kImm8, 0, 0x01, 0xBA, 0x38, 0x01, &classOf<x86::Bit>},              // 27 BTC
    {15, kRMV, kRegV, 0, 0x01, 0xB3, 0x00, 0x04, &classOf<x86::Bit>},              // 28 BTR
    {15, kRMV, kImm8, 0, 0x01, 0xBA, 0x30, 0x01, &classOf<x86::Bit>},              // 29 BTR
    {16, kRMV, kRegV, 0, 0x01, 0xAB, 0x00, 0x04, &classOf<x86::Bit>},              // 30 BTS
    {16, kRMV, kImm8, 0, 0x01, 0xBA, 0x28, 0x01, &classOf<x86::Bit>},              // 31 BTS
    {17, kRel, 0, 0, 0x00, 0xE8, 0x00, 0x00, &classOf<x86::Call>},                 // 32 CALL
    {17, kRMV, 0, 0, 0x00, 0xFF, 0x10, 0x01, &classOf<x86::Call>},                 // 33 CALL
    {17, kFarPtr, 0, 0, 0x00, 0x9A, 0x00, 0x00, &classOf<x86::Call>},              // 34 CALL
    {17, kMemFar, 0, 0, 0x00, 0xFF, 0x18, 0x01, &classOf<x86::Call>},              // 35 CALL
    {18, 0, 0, 0, 0x04, 0x98, 0x00, 0x00, &classOf<x86::Convert>},                 // 36 CBW
    {34, 0, 0, 0, 0x00, 0x98, 0x00, 0x00, &classOf<x86::Convert>},                 // 37 CWDE
    {20, 0, 0, 0, 0x00, 0xF8, 0x00, 0x00, &classOf<x86::Flags>},                   // 38 CLC
    {21, 0, 0, 0, 0x00, 0xFC, 0x00, 0x00, &classOf<x86::Flags>},                   // 39 CLD
    {22, 0, 0, 0, 0x00, 0xFA, 0x00, 0x00, &classOf<x86::Flags>},                   // 40 CLI
    {23, 0, 0, 0, 0x01, 0x06, 0x00, 0x00, &classOf<x86::Instruction>},             // 41 CLTS
    {24, 0, 0, 0, 0x00, 0xF5, 0x00, 0x00, &classOf<x86::Flags>},                   // 42 CMC
    {26, kRMV, kSImm8, 0, 0x00, 0x83, 0x38, 0x01, &classOf<x86::Compare>},         // 43 CMP
    {26, kAcc, kImmBV, 0, 0x00, 0x3C, 0x00, 0x08, &classOf<x86::Compare>},         // 44 CMP
    {26, kRMBV, kImmBV, 0, 0x00, 0x80, 0x38, 0x09, &classOf<x86::Compare>},        // 45 CMP
    {26, kRegBV, kRMBV, 0, 0x00, 0x3A, 0x00, 0x0A, &classOf<x86::Compare>},        // 46 CMP
    {26, kRMBV, kRegBV, 0, 0x00, 0x38, 0x00, 0x0C, &classOf<x86::Compare>},        // 47 CMP
    {28, 0, 0, 0, 0x00, 0xA6, 0x00, 0x00, &classOf<x86::StringCompare>},           // 48 CMPSB
    {29, 0, 0, 0, 0x00, 0xA7, 0x00, 0x00, &classOf<x86::StringCompare>},           // 49 CMPSD
    {30, 0, 0, 0, 0x08, 0xA7, 0x00, 0x00, &classOf<x86::StringCompare>},           // 50 CMPSW
    {31, kRMBV, kRegBV, 0, 0x01, 0xB0, 0x00, 0x0C, &classOf<x86::Instruction>},    // 51 CMPXCHG
    {32, kEAX, kRMBV, 0, 0x01, 0xC7, 0x08, 0x01, &classOf<x86::Instruction>},      // 52 CMPXCHG8B
    {33, 0, 0, 0, 0x08, 0x99, 0x00, 0x00, &classOf<x86::Convert>},                 // 53 CWD
    {19, 0, 0, 0, 0x00, 0x99, 0x00, 0x00, &classOf<x86::Convert>},                 // 54 CDQ
    {35, 0, 0, 0, 0x00, 0x27, 0x00, 0x00, &classOf<x86::Instruction>},             // 55 DAA
    {36, 0, 0, 0, 0x00, 0x2F, 0x00, 0x00, &classOf<x86::Instruction>},             // 56 DAS
    {37, kRegV, 0, 0, 0x00, 0x48, 0x00, 0x10, &classOf<x86::UnaryOp>},             // 57 DEC
    {37, kRMBV, 0, 0, 0x00, 0xFE, 0x08, 0x09, &classOf<x86::UnaryOp>},             // 58 DEC
    {38, kAcc, kRMBV, 0, 0x00, 0xF6, 0x30, 0x09, &classOf<x86::MulDiv>},           // 59 DIV
    {39, kImm16, kImm8, 0, 0x00, 0xC8, 0x00, 0x80, &classOf<x86::Instruction>},    // 60 ENTER
    {40, 0, 0, 0, 0x00, 0xF4, 0x00, 0x00, &classOf<x86::Special>},                 // 61 HLT
    {41, kAcc, kRMBV, 0, 0x00, 0xF6, 0x38, 0x09, &classOf<x86::MulDiv>},           // 62 IDIV
    {42, kAcc, kRMBV, 0, 0x00, 0xF6, 0x28, 0x09, &classOf<x86::MulDiv>},           // 63 IMUL
    {42, kRegV, kRMV, 0, 0x01, 0xAF, 0x00, 0x02, &classOf<x86::MulDiv>},           // 64 IMUL
    {42, kRegV, kRMV, kImm8, 0x00, 0x6B, 0x00, 0x02, &classOf<x86::MulDiv>},       // 65 IMUL
    {42, kRegV, kImm8, 0, 0x00, 0x6B, 0x00, 0x82, &classOf<x86::MulDiv>},          // 66 IMUL
    {42, kRegV, kRMV, kImmBV, 0x00, 0x69, 0x00, 0x02, &classOf<x86::MulDiv>},      // 67 IMUL
    {42, kRegV, kImmBV, 0, 0x00, 0x69, 0x00, 0x02, &classOf<x86::MulDiv>},         // 68 IMUL
    {43, kAcc, kImm8, 0, 0x00, 0xE4, 0x00, 0x88, &classOf<x86::IO>},               // 69 IN
    {43, kAcc, kDX, 0, 0x00, 0xEC, 0x00, 0x88, &classOf<x86::IO>},                 // 70 IN
    {44, kRegV, 0, 0, 0x00, 0x40, 0x00, 0x10, &classOf<x86::UnaryOp>},             // 71 INC
    {44, kRMBV, 0, 0, 0x00, 0xFE, 0x00, 0x09, &classOf<x86::UnaryOp>},             // 72 INC
    {46, 0, 0, 0, 0x00, 0x6C, 0x00, 0x00, &classOf<x86::StringInst>},              // 73 INSB
    {47, 0, 0, 0, 0x00, 0x6D, 0x00, 0x00, &classOf<x86::StringInst>},              // 74 INSD
    {48, 0, 0, 0, 0x08, 0x6D, 0x00, 0x00, &classOf<x86::StringInst>},              // 75 INSW
    {49, kThree, 0, 0, 0x00, 0xCC, 0x00, 0x00, &classOf<x86::Interrupt>},          // 76 INT
    {49, kImm8, 0, 0, 0x00, 0xCD, 0x00, 0x00, &classOf<x86::Interrupt>},           // 77 INT
    {50, 0, 0, 0, 0x00, 0xCE, 0x00, 0x00, &classOf<x86::Interrupt>},               // 78 INTO
    {51, 0, 0, 0, 0x08, 0xCF, 0x00, 0x00, &classOf<x86::Interrupt>},               // 79 IRET
    {52, 0, 0, 0, 0x00, 0xCF, 0x00, 0x00, &classOf<x86::Interrupt>},               // 80 IRETD
    {53, kRel8, 0, 0, 0x00, 0x77, 0x00, 0x00, &classOf<x86::If>},                  // 81 JA
    {53, kRel, 0, 0, 0x01, 0x87, 0x00, 0x00, &classOf<x86::If>},                   // 82 JA
    {54, kRel8, 0, 0, 0x00, 0x73, 0x00, 0x00, &classOf<x86::If>},                  // 83 JAE
    {54, kRel, 0, 0, 0x01, 0x83, 0x00, 0x00, &classOf<x86::If>},                   // 84 JAE
    {55, kRel8, 0, 0, 0x00, 0x72, 0x00, 0x00, &classOf<x86::If>},                  // 85 JB
    {55, kRel, 0, 0, 0x01, 0x82, 0x00, 0x00, &classOf<x86::If>},                   // 86 JB
    {56, kRel8, 0, 0, 0x00, 0x76, 0x00, 0x00, &classOf<x86::If>},                  // 87 JBE
    {56, kRel, 0, 0, 0x01, 0x86, 0x00, 0x00, &classOf<x86::If>},                   // 88 JBE
    {57, kRel8, 0, 0, 0x00, 0x72, 0x00, 0x00, &classOf<x86::If>},                  // 89 JC
    {57, kRel, 0, 0, 0x01, 0x82, 0x00, 0x00, &classOf<x86::If>},                   // 90 JC
    {58, kRel8, 0, 0, 0x00, 0xE3, 0x00, 0x00, &classOf<x86::If>},                  // 91 JCXZ
    {69, kRel8, 0, 0, 0x00, 0x77, 0x00, 0x00, &classOf<x86::If>},                  // 92 JNBE
    {69, kRel, 0, 0, 0x01, 0x87, 0x00, 0x00, &classOf<x86::If>},                   // 93 JNBE
    {68, kRel8, 0, 0, 0x00, 0x73, 0x00, 0x00, &classOf<x86::If>},                  // 94 JNB
    {68, kRel, 0, 0, 0x01, 0x83, 0x00, 0x00, &classOf<x86::If>},                   // 95 JNB
    {70, kRel8, 0, 0, 0x00, 0x73, 0x00, 0x00, &classOf<x86::If>},                  // 96 JNC
    {70, kRel, 0, 0, 0x01, 0x83, 0x00, 0x00, &classOf<x86::If>},                   // 97 JNC
    {66, kRel8, 0, 0, 0x00, 0x76, 0x00, 0x00, &classOf<x86::If>},                  // 98 JNA
    {66, kRel, 0, 0, 0x01, 0x86, 0x00, 0x00, &classOf<x86::If>},                   // 99 JNA
    {67, kRel8, 0, 0, 0x00, 0x72, 0x00, 0x00, &classOf<x86::If>},                  // 100 JNAE
    {67, kRel, 0, 0, 0x01, 0x82, 0x00, 0x00, &classOf<x86::If>},                   // 101 JNAE
    {60, kRel8, 0, 0, 0x00, 0xE3, 0x00, 0x00, &classOf<x86::If>},                  // 102 JECXZ
    {59, kRel8, 0, 0, 0x00, 0x74, 0x00, 0x00, &classOf<x86::If>},                  // 103 JE
    {59, kRel, 0, 0, 0x01, 0x84, 0x00, 0x00, &classOf<x86::If>},                   // 104 JE
    {61, kRel8, 0, 0, 0x00, 0x7F, 0x00, 0x00, &classOf<x86::If>},                  // 105 JG
    {61, kRel, 0, 0, 0x01, 0x8F, 0x00, 0x00, &classOf<x86::If>},                   // 106 JG
    {62, kRel8, 0, 0, 0x00, 0x7D, 0x00, 0x00, &classOf<x86::If>},                  // 107 JGE
    {62, kRel, 0, 0, 0x01, 0x8D, 0x00, 0x00, &classOf<x86::If>},                   // 108 JGE
    {74, kRel8, 0, 0, 0x00, 0x7D, 0x00, 0x00, &classOf<x86::If>},                  // 109 JNL
    {74, kRel, 0, 0, 0x01, 0x8D, 0x00, 0x00, &classOf<x86::If>},                   // 110 JNL
    {63, kRel8, 0, 0, 0x00, 0x7C, 0x00, 0x00, &classOf<x86::If>},                  // 111 JL
    {63, kRel, 0, 0, 0x01, 0x8C, 0x00, 0x00, &classOf<x86::If>},                   // 112 JL
    {73, kRel8, 0, 0, 0x00, 0x7C, 0x00, 0x00, &classOf<x86::If>},                  // 113 JNGE
    {73, kRel, 0, 0, 0x01, 0x8C, 0x00, 0x00, &classOf<x86::If>},                   // 114 JNGE
    {64, kRel8, 0, 0, 0x00, 0x7E, 0x00, 0x00, &classOf<x86::If>},                  // 115 JLE
    {64, kRel, 0, 0, 0x01, 0x8E, 0x00, 0x00, &classOf<x86::If>},                   // 116 JLE
    {72, kRel8, 0, 0, 0x00, 0x7E, 0x00, 0x00, &classOf<x86::If>},                  // 117 JNG
    {72, kRel, 0, 0, 0x01, 0x8E, 0x00, 0x00, &classOf<x86::If>},                   // 118 JNG
    {71, kRel8, 0, 0, 0x00, 0x75, 0x00, 0x00, &classOf<x86::If>},                  // 119 JNE
    {71, kRel, 0, 0, 0x01, 0x85, 0x00, 0x00, &classOf<x86::If>},                   // 120 JNE
    {75, kRel8, 0, 0, 0x00, 0x7F, 0x00, 0x00, &classOf<x86::If>},                  // 121 JNLE
    {75, kRel, 0, 0, 0x01, 0x8F, 0x00, 0x00, &classOf<x86::If>},                   // 122 JNLE
    {76, kRel8, 0, 0, 0x00, 0x71, 0x00, 0x00, &classOf<x86::If>},                  // 123 JNO
    {76, kRel, 0, 0, 0x01, 0x81, 0x00, 0x00, &classOf<x86::If>},                   // 124 JNO
    {77, kRel8, 0, 0, 0x00, 0x7B, 0x00, 0x00, &classOf<x86::If>},                  // 125 JNP
    {77, kRel, 0, 0, 0x01, 0x8B, 0x00, 0x00, &classOf<x86::If>},                   // 126 JNP
    {78, kRel8, 0, 0, 0x00, 0x79, 0x00, 0x00, &classOf<x86::If>},                  // 127 JNS
    {78, kRel, 0, 0, 0x01, 0x89, 0x00, 0x00, &classOf<x86::If>},                   // 128 JNS
    {79, kRel8, 0, 0, 0x00, 0x75, 0x00, 0x00, &classOf<x86::If>},                  // 129 JNZ
    {79, kRel, 0, 0, 0x01, 0x85, 0x00, 0x00, &classOf<x86::If>},                   // 130 JNZ
    {80, kRel8, 0, 0, 0x00, 0x70, 0x00, 0x00, &classOf<x86::If>},                  // 131 JO
    {80, kRel, 0, 0, 0x01, 0x80, 0x00, 0x00, &classOf<x86::If>},                   // 132 JO
    {81, kRel8, 0, 0, 0x00, 0x7A, 0x00, 0x00, &classOf<x86::If>},                  // 133 JP
    {81, kRel, 0, 0, 0x01, 0x8A, 0x00, 0x00, &classOf<x86::If>},                   // 134 JP
    {83, kRel8, 0, 0, 0x00, 0x7B, 0x00, 0x00, &classOf<x86::If>},                  // 135 JPO
    {83, kRel, 0, 0, 0x01, 0x8B, 0x00, 0x00, &classOf<x86::If>},                   // 136 JPO
    {82, kRel8, 0, 0, 0x00, 0x7A, 0x00, 0x00, &classOf<x86::If>},                  // 137 JPE
    {82, kRel, 0, 0, 0x01, 0x8A, 0x00, 0x00, &classOf<x86::If>},                   // 138 JPE
    {84, kRel8, 0, 0, 0x00, 0x78, 0x00, 0x00, &classOf<x86::If>},                  // 139 JS
    {84, kRel, 0, 0, 0x01, 0x88, 0x00, 0x00, &classOf<x86::If>},                   // 140 JS
    {85, kRel8, 0, 0, 0x00, 0x74, 0x00, 0x00, &classOf<x86::If>},                  // 141 JZ
    {85, kRel, 0, 0, 0x01, 0x84, 0x00, 0x00, &classOf<x86::If>},                   // 142 JZ
    {65, kRel8, 0, 0, 0x00, 0xEB, 0x00, 0x00, &classOf<x86::Jump>},                // 143 JMP
    {65, kRel, 0, 0, 0x00, 0xE9, 0x00, 0x00, &classOf<x86::Jump>},                 // 144 JMP
    {65, kRMV, 0, 0, 0x00, 0xFF, 0x20, 0x01, &classOf<x86::Jump>},                 // 145 JMP
    {65, kFarPtr, 0, 0, 0x00, 0xEA, 0x00, 0x00, &classOf<x86::Jump>},              // 146 JMP
    {65, kMemFar, 0, 0, 0x00, 0xFF, 0x28, 0x01, &classOf<x86::Jump>},              // 147 JMP
    {86, 0, 0, 0, 0x00, 0x9F, 0x00, 0x00, &classOf<x86::Flags>},                   // 148 LAHF
    {87, kRegBV, kRMV, 0, 0x01, 0x02, 0x00, 0x02, &classOf<x86::Instruction>},     // 149 LAR
    {89, kRegV, kMem, 0, 0x00, 0x8D, 0x00, 0x82, &classOf<x86::GetAddress>},       // 150 LEA
    {90, 0, 0, 0, 0x00, 0xC9, 0x00, 0x00, &classOf<x86::Instruction>},             // 151 LEAVE
    {93, kMemFar, 0, 0, 0x01, 0x01, 0x10, 0x01, &classOf<x86::Instruction>},       // 152 LGDT
    {95, kMemFar, 0, 0, 0x01, 0x01, 0x18, 0x01, &classOf<x86::Instruction>},       // 153 LIDT
    {88, kRegV, kMemFar, 0, 0x00, 0xC5, 0x00, 0x02, &classOf<x86::DataTransfer>},  // 154 LDS
    {109, kRegV, kMemFar, 0, 0x01, 0xB2, 0x00, 0x02, &classOf<x86::DataTransfer>}, // 155 LSS
    {91, kRegV, kMemFar, 0, 0x00, 0xC4, 0x00, 0x02, &classOf<x86::DataTransfer>},  // 156 LES
    {92, kRegV, kMemFar, 0, 0x01, 0xB4, 0x00, 0x02, &classOf<x86::DataTransfer>},  // 157 LFS
    {94, kRegV, kMemFar, 0, 0x01, 0xB5, 0x00, 0x02, &classOf<x86::DataTransfer>},  // 158 LGS
    {96, kRM16, 0, 0, 0x01, 0x00, 0x10, 0x01, &classOf<x86::Instruction>},         // 159 LLDT
    {97, kRM16, 0, 0, 0x01, 0x01, 0x30, 0x01, &classOf<x86::Instruction>},         // 160 LMSW
    {98, 0, 0, 0, 0x00, 0xF0, 0x00, 0x00, &classOf<x86::Special>},                 // 161 LOCK
    {100, 0, 0, 0, 0x00, 0xAC, 0x00, 0x00, &classOf<x86::Instruction>},            // 162 LODSB
    {101, 0, 0, 0, 0x00, 0xAD, 0x00, 0x00, &classOf<x86::Instruction>},            // 163 LODSD
    {102, 0, 0, 0, 0x08, 0xAD, 0x00, 0x00, &classOf<x86::Instruction>},            // 164 LODSW
    {103, kRel8, 0, 0, 0x00, 0xE2, 0x00, 0x00, &classOf<x86::Instruction>},        // 165 LOOP
    {104, kRel8, 0, 0, 0x00, 0xE1, 0x00, 0x00, &classOf<x86::Instruction>},        // 166 LOOPE
    {107, kRel8, 0, 0, 0x00, 0xE1, 0x00, 0x00, &classOf<x86::Instruction>},        // 167 LOOPZ
    {105, kRel8, 0, 0, 0x00, 0xE0, 0x00, 0x00, &classOf<x86::Instruction>},        // 168 LOOPNE
    {106, kRel8, 0, 0, 0x00, 0xE0, 0x00, 0x00, &classOf<x86::Instruction>},        // 169 LOOPNZ
    {108, kRegBV, kRMV, 0, 0x01, 0x03, 0x00, 0x02, &classOf<x86::Instruction>},    // 170 LSL
    {110, kRM16, 0, 0, 0x01, 0x00, 0x18, 0x01, &classOf<x86::Instruction>},        // 171 LTR
    {111, kAcc, kMOffs, 0, 0x00, 0xA0, 0x00, 0x08, &classOf<x86::Move>},           // 172 MOV
    {111, kMOffs, kAcc, 0, 0x00, 0xA2, 0x00, 0x08, &classOf<x86::Move>},           // 173 MOV
    {111, kReg8, kImm8, 0, 0x00, 0xB0, 0x00, 0x10, &classOf<x86::Move>},           // 174 MOV
    {111, kRegV, kImmBV, 0, 0x00, 0xB8, 0x00, 0x10, &classOf<x86::Move>},          // 175 MOV
    {111, kRegBV, kRMBV, 0, 0x00, 0x8A, 0x00, 0x0A, &classOf<x86::Move>},          // 176 MOV
    {111, kRMBV, kRegBV, 0, 0x00, 0x88, 0x00, 0x0C, &classOf<x86::Move>},          // 177 MOV
    {111, kRMBV, kImmBV, 0, 0x00, 0xC6, 0x00, 0x0A, &classOf<x86::Move>},          // 178 MOV
    {111, kRM16, kSReg, 0, 0x00, 0x8C, 0x00, 0x04, &classOf<x86::Move>},           // 179 MOV
    {111, kSReg, kRM16, 0, 0x00, 0x8E, 0x00, 0x02, &classOf<x86::Move>},           // 180 MOV
    {111, kReg32, kCReg, 0, 0x01, 0x20, 0x00, 0x04, &classOf<x86::Move>},          // 181 MOV
    {111, kCReg, kReg32, 0, 0x01, 0x22, 0x00, 0x02, &classOf<x86::Move>},          // 182 MOV
    {111, kReg32, kDReg, 0, 0x01, 0x21, 0x00, 0x04, &classOf<x86::Move>},          // 183 MOV
    {111, kDReg, kReg32, 0, 0x01, 0x23, 0x00, 0x02, &classOf<x86::Move>},          // 184 MOV
    {111, kReg32, kTReg, 0, 0x01, 0x24, 0x00, 0x04, &classOf<x86::Move>},          // 185 MOV
    {111, kTReg, kReg32, 0, 0x01, 0x26, 0x00, 0x02, &classOf<x86::Move>},          // 186 MOV
    {113, 0, 0, 0, 0x00, 0xA4, 0x00, 0x00, &classOf<x86::StringMove>},             // 187 MOVSB
    {114, 0, 0, 0, 0x00, 0xA5, 0x00, 0x00, &classOf<x86::StringMove>},             // 188 MOVSD
    {115, 0, 0, 0, 0x08, 0xA5, 0x00, 0x00, &classOf<x86::StringMove>},             // 189 MOVSW
    {116, kReg32, kRM16, 0, 0x01, 0xBF, 0x00, 0x82, &classOf<x86::Move>},          // 190 MOVSX
    {116, kRegV, kRM8, 0, 0x01, 0xBE, 0x00, 0x82, &classOf<x86::Move>},            // 191 MOVSX
    {117, kReg32, kRM16, 0, 0x01, 0xB7, 0x00, 0x82, &classOf<x86::Move>},          // 192 MOVZX
    {117, kRegV, kRM8, 0, 0x01, 0xB6, 0x00, 0x82, &classOf<x86::Move>},            // 193 MOVZX
    {118, kAcc, kRMBV, 0, 0x00, 0xF6, 0x20, 0x09, &classOf<x86::MulDiv>},          // 194 MUL
    {119, kRMBV, 0, 0, 0x00, 0xF6, 0x18, 0x09, &classOf<x86::UnaryOp>},            // 195 NEG
    {120, 0, 0, 0, 0x00, 0x90, 0x00, 0x00, &classOf<x86::Instruction>},            // 196 NOP
    {121, kRMBV, 0, 0, 0x00, 0xF6, 0x10, 0x09, &classOf<x86::UnaryOp>},            // 197 NOT
    {122, kRMV, kSImm8, 0, 0x00, 0x83, 0x08, 0x01, &classOf<x86::Logical>},        // 198 OR
    {122, kAcc, kImmBV, 0, 0x00, 0x0C, 0x00, 0x08, &classOf<x86::Logical>},        // 199 OR
    {122, kRMBV, kImmBV, 0, 0x00, 0x80, 0x08, 0x09, &classOf<x86::Logical>},       // 200 OR
    {122, kRegBV, kRMBV, 0, 0x00, 0x0A, 0x00, 0x0A, &classOf<x86::Logical>},       // 201 OR
    {122, kRMBV, kRegBV, 0, 0x00, 0x08, 0x00, 0x0C, &classOf<x86::Logical>},       // 202 OR
    {123, kImm8, kAcc, 0, 0x00, 0xE6, 0x00, 0x08, &classOf<x86::IO>},              // 203 OUT
    {123, kDX, kAcc, 0, 0x00, 0xEE, 0x00, 0x08, &classOf<x86::IO>},                // 204 OUT
    {125, 0, 0, 0, 0x00, 0x6E, 0x00, 0x00, &classOf<x86::StringInst>},             // 205 OUTSB
    {126, 0, 0, 0, 0x00, 0x6F, 0x00, 0x00, &classOf<x86::StringInst>},             // 206 OUTSD
    {127, 0, 0, 0, 0x08, 0x6F, 0x00, 0x00, &classOf<x86::StringInst>},             // 207 OUTSW
    {128, kRMX, kRMBV, 0, 0x01, 0xFC, 0x00, 0x02, &classOf<x86::Instruction>},     // 208 PADDB
    {129, kRMX, kRMBV, 0, 0x01, 0xFE, 0x00, 0x02, &classOf<x86::Instruction>},     // 209 PADDD
    {130, kRMX, kRMBV, 0, 0x01, 0xEC, 0x00, 0x02, &classOf<x86::Instruction>},     // 210 PADDSB
    {131, kRMX, kRMBV, 0, 0x01, 0xED, 0x00, 0x02, &classOf<x86::Instruction>},     // 211 PADDSW
    {132, kRMX, kRMBV, 0, 0x01, 0xFD, 0x00, 0x02, &classOf<x86::Instruction>},     // 212 PADDW
    {133, kMem, 0, 0, 0x00, 0x8F, 0x00, 0x01, &classOf<x86::Pop>},                 // 213 POP
    {133, kRegV, 0, 0, 0x00, 0x58, 0x00, 0x10, &classOf<x86::Pop>},                // 214 POP
    {133, kDS, 0, 0, 0x00, 0x1F, 0x00, 0x00, &classOf<x86::Pop>},                  // 215 POP
    {133, kES, 0, 0, 0x00, 0x07, 0x00, 0x00, &classOf<x86::Pop>},                  // 216 POP
    {133, kSS, 0, 0, 0x00, 0x17, 0x00, 0x00, &classOf<x86::Pop>},                  // 217 POP
    {133, kFS, 0, 0, 0x01, 0xA1, 0x00, 0x00, &classOf<x86::Pop>},                  // 218 POP
    {133, kGS, 0, 0, 0x01, 0xA9, 0x00, 0x00, &classOf<x86::Pop>},                  // 219 POP
    {134, 0, 0, 0, 0x00, 0x61, 0x00, 0x00, &classOf<x86::Pop>},                    // 220 POPA
    {135, 0, 0, 0, 0x00, 0x61, 0x00, 0x00, &classOf<x86::Pop>},                    // 221 POPAD
    {136, 0, 0, 0, 0x00, 0x9D, 0x00, 0x00, &classOf<x86::Pop>},                    // 222 POPF
    {137, 0, 0, 0, 0x00, 0x9D, 0x00, 0x00, &classOf<x86::Pop>},                    // 223 POPFD
    {138, kRMX, kRMBV, 0, 0x01, 0xF8, 0x00, 0x02, &classOf<x86::Instruction>},     // 224 PSUBB
    {139, kRMX, kRMBV, 0, 0x01, 0xFA, 0x00, 0x02, &classOf<x86::Instruction>},     // 225 PSUBD
    {140, kRMX, kRMBV, 0, 0x01, 0xFB, 0x00, 0x02, &classOf<x86::Instruction>},     // 226 PSUBQ
    {141, kRMX, kRMBV, 0, 0x01, 0xE8, 0x00, 0x02, &classOf<x86::Instruction>},     // 227 PSUBSB
    {142, kRMX, kRMBV, 0, 0x01, 0xE9, 0x00, 0x02, &classOf<x86::Instruction>},     // 228 PSUBSW
    {143, kRMX, kRMBV, 0, 0x01, 0xF9, 0x00, 0x02, &classOf<x86::Instruction>},     // 229 PSUBW
    {144, kMem, 0, 0, 0x00, 0xFF, 0x30, 0x01, &classOf<x86::Push>},                // 230 PUSH
    {144, kRegV, 0, 0, 0x00, 0x50, 0x00, 0x10, &classOf<x86::Push>},               // 231 PUSH
    {144, kSImm8, 0, 0, 0x00, 0x6A, 0x00, 0x00, &classOf<x86::Push>},              // 232 PUSH
    {144, kImmBV, 0, 0, 0x00, 0x68, 0x00, 0x00, &classOf<x86::Push>},              // 233 PUSH
    {144, kCS, 0, 0, 0x00, 0x0E, 0x00, 0x00, &classOf<x86::Push>},                 // 234 PUSH
    {144, kSS, 0, 0, 0x00, 0x16, 0x00, 0x00, &classOf<x86::Push>},                 // 235 PUSH
    {144, kDS, 0, 0, 0x00, 0x1E, 0x00, 0x00, &classOf<x86::Push>},                 // 236 PUSH
    {144, kES, 0, 0, 0x00, 0x06, 0x00, 0x00, &classOf<x86::Push>},                 // 237 PUSH
    {144, kFS, 0, 0, 0x01, 0xA0, 0x00, 0x00, &classOf<x86::Push>},                 // 238 PUSH
    {144, kGS, 0, 0, 0x01, 0xA8, 0x00, 0x00, &classOf<x86::Push>},                 // 239 PUSH
    {145, 0, 0, 0, 0x00, 0x60, 0x00, 0x00, &classOf<x86::Push>},                   // 240 PUSHA
    {146, 0, 0, 0, 0x00, 0x60, 0x00, 0x00, &classOf<x86::Push>},                   // 241 PUSHAD
    {147, 0, 0, 0, 0x00, 0x9C, 0x00, 0x00, &classOf<x86::Push>},                   // 242 PUSHF
    {148, 0, 0, 0, 0x00, 0x9C, 0x00, 0x00, &classOf<x86::Push>},                   // 243 PUSHFD
    {149, kRMBV, kOne, 0, 0x00, 0xD0, 0x10, 0x89, &classOf<x86::Shift>},           // 244 RCL
    {149, kRMBV, kCL, 0, 0x00, 0xD2, 0x10, 0x89, &classOf<x86::Shift>},            // 245 RCL
    {149, kRMBV, kImm8, 0, 0x00, 0xC0, 0x10, 0x89, &classOf<x86::Shift>},          // 246 RCL
    {150, kRMBV, kOne, 0, 0x00, 0xD0, 0x18, 0x89, &classOf<x86::Shift>},           // 247 RCR
    {150, kRMBV, kCL, 0, 0x00, 0xD2, 0x18, 0x89, &classOf<x86::Shift>},            // 248 RCR
    {150, kRMBV, kImm8, 0, 0x00, 0xC0, 0x18, 0x89, &classOf<x86::Shift>},          // 249 RCR
    {151, 0, 0, 0, 0x01, 0x32, 0x00, 0x00, &classOf<x86::Instruction>},            // 250 RDMSR
    {152, 0, 0, 0, 0x01, 0x33, 0x00, 0x00, &classOf<x86::Instruction>},            // 251 RDPMC
    {153, 0, 0, 0, 0x01, 0x31, 0x00, 0x00, &classOf<x86::Instruction>},            // 252 RDTSC
    {154, 0, 0, 0, 0x00, 0xF3, 0x00, 0x00, &classOf<x86::StringRepeat>},           // 253 REP
    {155, 0, 0, 0, 0x00, 0xF3, 0x00, 0x00, &classOf<x86::StringRepeat>},           // 254 REPE
    {156, 0, 0, 0, 0x00, 0xF2, 0x00, 0x00, &classOf<x86::StringRepeat>},           // 255 REPNE
    {161, 0, 0, 0, 0x00, 0xC3, 0x00, 0x00, &classOf<x86::Return>},                 // 256 RETN
    {161, kImm16, 0, 0, 0x00, 0xC2, 0x00, 0x00, &classOf<x86::Return>},            // 257 RETN
    {160, 0, 0, 0, 0x00, 0xCB, 0x00, 0x00, &classOf<x86::Return>},                 // 258 RETF
    {160, kImm16, 0, 0, 0x00, 0xCA, 0x00, 0x00, &classOf<x86::Return>},            // 259 RETF
    {162, kRMBV, kOne, 0, 0x00, 0xD0, 0x00, 0x89, &classOf<x86::Shift>},           // 260 ROL
    {162, kRMBV, kCL, 0, 0x00, 0xD2, 0x00, 0x89, &classOf<x86::Shift>},            // 261 ROL
    {162, kRMBV, kImm8, 0, 0x00, 0xC0, 0x00, 0x89, &classOf<x86::Shift>},          // 262 ROL
    {163, kRMBV, kOne, 0, 0x00, 0xD0, 0x08, 0x89, &classOf<x86::Shift>},           // 263 ROR
    {163, kRMBV, kCL, 0, 0x00, 0xD2, 0x08, 0x89, &classOf<x86::Shift>},            // 264 ROR
    {163, kRMBV, kImm8, 0, 0x00, 0xC0, 0x08, 0x89, &classOf<x86::Shift>},          // 265 ROR
    {164, 0, 0, 0, 0x00, 0x9E, 0x00, 0x00, &classOf<x86::Flags>},                  // 266 SAHF
    {165, kRMBV, kOne, 0, 0x00, 0xD0, 0x20, 0x89, &classOf<x86::Shift>},           // 267 SAL
    {165, kRMBV, kCL, 0, 0x00, 0xD2, 0x20, 0x89, &classOf<x86::Shift>},            // 268 SAL
    {165, kRMBV, kImm8, 0, 0x00, 0xC0, 0x20, 0x89, &classOf<x86::Shift>},          // 269 SAL
    {166, kRMBV, kOne, 0, 0x00, 0xD0, 0x38, 0x89, &classOf<x86::Shift>},           // 270 SAR
    {166, kRMBV, kCL, 0, 0x00, 0xD2, 0x38, 0x89, &classOf<x86::Shift>},            // 271 SAR
    {166, kRMBV, kImm8, 0, 0x00, 0xC0, 0x38, 0x89, &classOf<x86::Shift>},          // 272 SAR
    {203, kRMBV, kOne, 0, 0x00, 0xD0, 0x20, 0x89, &classOf<x86::Shift>},           // 273 SHL
    {203, kRMBV, kCL, 0, 0x00, 0xD2, 0x20, 0x89, &classOf<x86::Shift>},            // 274 SHL
    {203, kRMBV, kImm8, 0, 0x00, 0xC0, 0x20, 0x89, &classOf<x86::Shift>},          // 275 SHL
    {205, kRMBV, kOne, 0, 0x00, 0xD0, 0x28, 0x89, &classOf<x86::Shift>},           // 276 SHR
    {205, kRMBV, kCL, 0, 0x00, 0xD2, 0x28, 0x89, &classOf<x86::Shift>},            // 277 SHR
    {205, kRMBV, kImm8, 0, 0x00, 0xC0, 0x28, 0x89, &classOf<x86::Shift>},          // 278 SHR
    {167, kRMV, kSImm8, 0, 0x00, 0x83, 0x18, 0x01, &classOf<x86::Arithmetic>},     // 279 SBB
    {167, kAcc, kImmBV, 0, 0x00, 0x1C, 0x00, 0x08, &classOf<x86::Arithmetic>},     // 280 SBB
    {167, kRMBV, kImmBV, 0, 0x00, 0x80, 0x18, 0x09, &classOf<x86::Arithmetic>},    // 281 SBB
    {167, kRegBV, kRMBV, 0, 0x00, 0x1A, 0x00, 0x0A, &classOf<x86::Arithmetic>},    // 282 SBB
    {167, kRMBV, kRegBV, 0, 0x00, 0x18, 0x00, 0x0C, &classOf<x86::Arithmetic>},    // 283 SBB
    {169, 0, 0, 0, 0x00, 0xAE, 0x00, 0x00, &classOf<x86::StringInst>},             // 284 SCASB
    {170, 0, 0, 0, 0x00, 0xAF, 0x00, 0x00, &classOf<x86::StringInst>},             // 285 SCASD
    {171, 0, 0, 0, 0x08, 0xAF, 0x00, 0x00, &classOf<x86::StringInst>},             // 286 SCASW
    {172, kRM8, 0, 0, 0x01, 0x97, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 287 SETA
    {173, kRM8, 0, 0, 0x01, 0x93, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 288 SETAE
    {174, kRM8, 0, 0, 0x01, 0x92, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 289 SETB
    {175, kRM8, 0, 0, 0x01, 0x96, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 290 SETBE
    {176, kRM8, 0, 0, 0x01, 0x92, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 291 SETC
    {177, kRM8, 0, 0, 0x01, 0x94, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 292 SETE
    {178, kRM8, 0, 0, 0x01, 0x9F, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 293 SETG
    {179, kRM8, 0, 0, 0x01, 0x9D, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 294 SETGE
    {180, kRM8, 0, 0, 0x01, 0x9C, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 295 SETL
    {181, kRM8, 0, 0, 0x01, 0x9E, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 296 SETLE
    {182, kRM8, 0, 0, 0x01, 0x96, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 297 SETNA
    {183, kRM8, 0, 0, 0x01, 0x92, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 298 SETNAE
    {184, kRM8, 0, 0, 0x01, 0x93, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 299 SETNB
    {185, kRM8, 0, 0, 0x01, 0x97, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 300 SETNBE
    {186, kRM8, 0, 0, 0x01, 0x93, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 301 SETNC
    {187, kRM8, 0, 0, 0x01, 0x95, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 302 SETNE
    {188, kRM8, 0, 0, 0x01, 0x9E, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 303 SETNG
    {189, kRM8, 0, 0, 0x01, 0x9C, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 304 SETNGE
    {190, kRM8, 0, 0, 0x01, 0x9D, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 305 SETNL
    {191, kRM8, 0, 0, 0x01, 0x9F, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 306 SETNLE
    {192, kRM8, 0, 0, 0x01, 0x91, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 307 SETNO
    {193, kRM8, 0, 0, 0x01, 0x9B, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 308 SETNP
    {194, kRM8, 0, 0, 0x01, 0x99, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 309 SETNS
    {195, kRM8, 0, 0, 0x01, 0x95, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 310 SETNZ
    {196, kRM8, 0, 0, 0x01, 0x90, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 311 SETO
    {197, kRM8, 0, 0, 0x01, 0x9A, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 312 SETP
    {198, kRM8, 0, 0, 0x01, 0x9A, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 313 SETPE
    {199, kRM8, 0, 0, 0x01, 0x9B, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 314 SETPO
    {200, kRM8, 0, 0, 0x01, 0x98, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 315 SETS
    {201, kRM8, 0, 0, 0x01, 0x94, 0x00, 0x40, &classOf<x86::FlagsToAL>},           // 316 SETZ
    {202, kMemFar, 0, 0, 0x01, 0x01, 0x00, 0x01, &classOf<x86::Instruction>},      // 317 SGDT
    {207, kMemFar, 0, 0, 0x01, 0x01, 0x08, 0x01, &classOf<x86::Instruction>},      // 318 SIDT
    {204, kRMV, kRegV, kImm8, 0x01, 0xA4, 0x00, 0x04, &classOf<x86::Instruction>}, // 319 SHLD
    {204, kRMV, kRegV, kCL, 0x01, 0xA5, 0x00, 0x04, &classOf<x86::Instruction>},   // 320 SHLD
    {206, kRMV, kRegV, kImm8, 0x01, 0xAC, 0x00, 0x04, &classOf<x86::Instruction>}, // 321 SHRD
    {206, kRMV, kRegV, kCL, 0x01, 0xAD, 0x00, 0x04, &classOf<x86::Instruction>},   // 322 SHRD
    {208, kRM16, 0, 0, 0x01, 0x00, 0x00, 0x01, &classOf<x86::Instruction>},        // 323 SLDT
    {209, kRM16, 0, 0, 0x01, 0x01, 0x20, 0x01, &classOf<x86::Instruction>},        // 324 SMSW
    {210, 0, 0, 0, 0x00, 0xF9, 0x00, 0x00, &classOf<x86::Flags>},                  // 325 STC
    {212, 0, 0, 0, 0x00, 0xFB, 0x00, 0x00, &classOf<x86::Flags>},                  // 326 STI
    {211, 0, 0, 0, 0x00, 0xFD, 0x00, 0x00, &classOf<x86::Flags>},                  // 327 STD
    {214, 0, 0, 0, 0x00, 0xAA, 0x00, 0x00, &classOf<x86::StringStore>},            // 328 STOSB
    {215, 0, 0, 0, 0x00, 0xAB, 0x00, 0x00, &classOf<x86::StringStore>},            // 329 STOSD
    {216, 0, 0, 0, 0x08, 0xAB, 0x00, 0x00, &classOf<x86::StringStore>},            // 330 STOSW
    {217, kRM16, 0, 0, 0x01, 0x00, 0x08, 0x01, &classOf<x86::Instruction>},        // 331 STR
    {218, kRMV, kSImm8, 0, 0x00, 0x83, 0x28, 0x01, &classOf<x86::Arithmetic>},     // 332 SUB
    {218, kAcc, kImmBV, 0, 0x00, 0x2C, 0x00, 0x08, &classOf<x86::Arithmetic>},     // 333 SUB
    {218, kRMBV, kImmBV, 0, 0x00, 0x80, 0x28, 0x09, &classOf<x86::Arithmetic>},    // 334 SUB
    {218, kRegBV, kRMBV, 0, 0x00, 0x2A, 0x00, 0x0A, &classOf<x86::Arithmetic>},    // 335 SUB
    {218, kRMBV, kRegBV, 0, 0x00, 0x28, 0x00, 0x0C, &classOf<x86::Arithmetic>},    // 336 SUB
    {219, 0, 0, 0, 0x01, 0x34, 0x00, 0x00, &classOf<x86::Instruction>},            // 337 SYSENTER
    {220, 0, 0, 0, 0x01, 0x35, 0x00, 0x00, &classOf<x86::Instruction>},            // 338 SYSEXIT
    {221, kAcc, kImmBV, 0, 0x00, 0xA8, 0x00, 0x08, &classOf<x86::Compare>},        // 339 TEST
    {221, kRMBV, kImmBV, 0, 0x00, 0xF6, 0x00, 0x09, &classOf<x86::Compare>},       // 340 TEST
    {221, kRegBV, kRMBV, 0, 0x00, 0x84, 0x00, 0x0A, &classOf<x86::Compare>},       // 341 TEST
    {222, kRM16, 0, 0, 0x01, 0x00, 0x20, 0x01, &classOf<x86::Instruction>},        // 342 VERR
    {223, kRM16, 0, 0, 0x01, 0x00, 0x28, 0x01, &classOf<x86::Instruction>},        // 343 VERW
    {224, 0, 0, 0, 0x00, 0x9B, 0x00, 0x00, &classOf<x86::Special>},                // 344 WAIT
    {225, 0, 0, 0, 0x01, 0x30, 0x00, 0x00, &classOf<x86::Instruction>},            // 345 WRMSR
    {226, kRMBV, kRegBV, 0, 0x01, 0xC0, 0x00, 0x0C, &classOf<x86::Instruction>},   // 346 XADD
    {227, kReg16, kAX, 0, 0x00, 0x90, 0x00, 0x10, &classOf<x86::DataTransfer>},    // 347 XCHG
    {227, kAX, kReg16, 0, 0x00, 0x90, 0x00, 0x20, &classOf<x86::DataTransfer>},    // 348 XCHG
    {227, kReg32, kEAX, 0, 0x00, 0x90, 0x00, 0x10, &classOf<x86::DataTransfer>},   // 349 XCHG
    {227, kEAX, kReg32, 0, 0x00, 0x90, 0x00, 0x20, &classOf<x86::DataTransfer>},   // 350 XCHG
    {227, kRMBV, kRegBV, 0, 0x00, 0x86, 0x00, 0x0C, &classOf<x86::DataTransfer>},  // 351 XCHG
    {227, kRegBV, kRMBV, 0, 0x00, 0x86, 0x00, 0x0A, &classOf<x86::DataTransfer>},  // 352 XCHG
    {228, kSReg, 0, 0, 0x00, 0xD7, 0x00, 0x00, &classOf<x86::Instruction>},        // 353 XLAT
    {229, 0, 0, 0, 0x00, 0xD7, 0x00, 0x00, &classOf<x86::Instruction>},            // 354 XLATB
    {230, kRMV, kSImm8, 0, 0x00, 0x83, 0x30, 0x01, &classOf<x86::Logical>},        // 355 XOR
    {230, kAcc, kImmBV, 0, 0x00, 0x34, 0x00, 0x08, &classOf<x86::Logical>},        // 356 XOR
    {230, kRMBV, kImmBV, 0, 0x00, 0x80, 0x30, 0x09, &classOf<x86::Logical>},       // 357 XOR
    {230, kRegBV, kRMBV, 0, 0x00, 0x32, 0x00, 0x0A, &classOf<x86::Logical>},       // 358 XOR
    {230, kRMBV, kRegBV, 0, 0x00, 0x30, 0x00, 0x0C, &classOf<x86::Logical>},       // 359 XOR
    {1, kST0, 0, 0, 0x10, 0xD9, 0xF0, 0x01, &classOf<x86::FPFunction>},            // 360 F2XM1
    {2, kST0, 0, 0, 0x10, 0xD9, 0xE1, 0x01, &classOf<x86::FPFunction>},            // 361 FABS
    {3, kST0, kRMBV, 0, 0x10, 0xD8, 0x00, 0x01, &classOf<x86::FPArithmetic>},      // 362 FADD
    {3, kST0, kRMBV, 0, 0x10, 0xDC, 0x00, 0x01, &classOf<x86::FPArithmetic>},      // 363 FADD
    {4, kSTi, kST0, 0, 0x10, 0xDE, 0x00, 0x01, &classOf<x86::FPArithmetic>},       // 364 FADDP
    {5, kRMBV, 0, 0, 0x10, 0xDF, 0x20, 0x01, &classOf<x86::FP>},                   // 365 FBLD
    {6, kST0, kMem, 0, 0x10, 0xDF, 0x30, 0x01, &classOf<x86::FP>},                 // 366 FBSTP
    {7, kST0, 0, 0, 0x10, 0xD9, 0xE0, 0x01, &classOf<x86::FPUnaryOp>},             // 367 FCHS
    {8, 0, 0, 0, 0x10, 0xDA, 0xE2, 0x01, &classOf<x86::FP>},                       // 368 FCLEX
    {9, kST0, kRMBV, 0, 0x10, 0xD8, 0x10, 0x01, &classOf<x86::FPCompare>},         // 369 FCOM
    {9, kST0, kMem, 0, 0x10, 0xDC, 0x10, 0x01, &classOf<x86::FPCompare>},          // 370 FCOM
    {10, kST0, kSTi, 0, 0x10, 0xDB, 0xF0, 0x01, &classOf<x86::FPArithmetic>},      // 371 FCOMI
    {11, kST0, kSTi, 0, 0x10, 0xDF, 0xF0, 0x01, &classOf<x86::FPArithmetic>},      // 372 FCOMIP
    {12, kST0, kRMBV, 0, 0x10, 0xD8, 0x18, 0x01, &classOf<x86::FP>},               // 373 FCOMP
    {12, kST0, kMem, 0, 0x10, 0xDC, 0x18, 0x01, &classOf<x86::FP>},                // 374 FCOMP
    {13, 0, 0, 0, 0x10, 0xDE, 0xD9, 0x01, &classOf<x86::FP>},                      // 375 FCOMPP
    {14, kST0, 0, 0, 0x10, 0xD9, 0xFF, 0x01, &classOf<x86::FPFunction>},           // 376 FCOS
    {15, kST0, 0, 0, 0x10, 0xD9, 0xF6, 0x01, &classOf<x86::FP>},                   // 377 FDECSTP
    {16, kST0, kRMBV, 0, 0x10, 0xD8, 0x30, 0x01, &classOf<x86::FPArithmetic>},     // 378 FDIV
    {16, kST0, kRMBV, 0, 0x10, 0xDC, 0x30, 0x01, &classOf<x86::FPArithmetic>},     // 379 FDIV
    {17, kSTi, kST0, 0, 0x10, 0xDE, 0x38, 0x01, &classOf<x86::FPArithmetic>},      // 380 FDIVP
    {18, kST0, kRMBV, 0, 0x10, 0xD8, 0x38, 0x01, &classOf<x86::FPArithmetic>},     // 381 FDIVR
    {18, kST0, kRMBV, 0, 0x10, 0xDC, 0x38, 0x01, &classOf<x86::FPArithmetic>},     // 382 FDIVR
    {19, kSTi, kST0, 0, 0x10, 0xDE, 0x30, 0x01, &classOf<x86::FPArithmetic>},      // 383 FDIVRP
    {20, kSTi, 0, 0, 0x10, 0xDD, 0xC0, 0x01, &classOf<x86::FP>},                   // 384 FFREE
    {21, kST0, kMem, 0, 0x10, 0xDA, 0x00, 0x01, &classOf<x86::FPArithmetic>},      // 385 FIADD
    {21, kST0, kMem, 0, 0x10, 0xDE, 0x00, 0x01, &classOf<x86::FPArithmetic>},      // 386 FIADD
    {22, kST0, kMem, 0, 0x10, 0xDA, 0x10, 0x01, &classOf<x86::FP>},                // 387 FICOM
    {22, kST0, kMem, 0, 0x10, 0xDE, 0x10, 0x01, &classOf<x86::FP>},                // 388 FICOM
    {23, kST0, kMem, 0, 0x10, 0xDA, 0x18, 0x01, &classOf<x86::FP>},                // 389 FICOMP
    {23, kST0, kMem, 0, 0x10, 0xDE, 0x18, 0x01, &classOf<x86::FP>},                // 390 FICOMP
    {24, kST0, kMem, 0, 0x10, 0xDA, 0x30, 0x01, &classOf<x86::FPArithmetic>},      // 391 FIDIV
    {24, kST0, kMem, 0, 0x10, 0xDE, 0x30, 0x01, &classOf<x86::FPArithmetic>},      // 392 FIDIV
    {25, kST0, kMem, 0, 0x10, 0xDA, 0x38, 0x01, &classOf<x86::FPArithmetic>},      // 393 FIDIVR
    {25, kST0, kMem, 0, 0x10, 0xDE, 0x38, 0x01, &classOf<x86::FPArithmetic>},      // 394 FIDIVR
    {26, kST0, kMem, 0, 0x10, 0xDB, 0x00, 0x01, &classOf<x86::FP>},                // 395 FILD
    {26, kST0, kMem, 0, 0x10, 0xDF, 0x00, 0x01, &classOf<x86::FP>},                // 396 FILD
    {26, kST0, kMem, 0, 0x10, 0xDF, 0x28, 0x01, &classOf<x86::FP>},                // 397 FILD
    {27, kST0, kMem, 0, 0x10, 0xDA, 0x08, 0x01, &classOf<x86::FPArithmetic>},      // 398 FIMUL
    {27, kST0, kMem, 0, 0x10, 0xDE, 0x08, 0x01, &classOf<x86::FPArithmetic>},      // 399 FIMUL
    {28, kST0, 0, 0, 0x10, 0xD9, 0xF7, 0x01, &classOf<x86::FP>},                   // 400 FINCSTP
    {29, 0, 0, 0, 0x10, 0xDB, 0xE3, 0x01, &classOf<x86::FP>},                      // 401 FINIT
    {30, kST0, kMem, 0, 0x10, 0xDB, 0x10, 0x01, &classOf<x86::FP>},                // 402 FIST
    {30, kST0, kMem, 0, 0x10, 0xDF, 0x10, 0x01, &classOf<x86::FP>},                // 403 FIST
    {31, kST0, kMem, 0, 0x10, 0xDB, 0x18, 0x01, &classOf<x86::FP>},                // 404 FISTP
    {31, kST0, kMem, 0, 0x10, 0xDF, 0x18, 0x01, &classOf<x86::FP>},                // 405 FISTP
    {31, kST0, kMem, 0, 0x10, 0xDF, 0x38, 0x01, &classOf<x86::FP>},                // 406 FISTP
    {32, kST0, kMem, 0, 0x10, 0xDA, 0x20, 0x01, &classOf<x86::FPArithmetic>},      // 407 FISUB
    {32, kST0, kMem, 0, 0x10, 0xDE, 0x20, 0x01, &classOf<x86::FPArithmetic>},      // 408 FISUB
    {33, kST0, kMem, 0, 0x10, 0xDA, 0x28, 0x01, &classOf<x86::FPArithmetic>},      // 409 FISUBR
    {33, kST0, kMem, 0, 0x10, 0xDE, 0x28, 0x01, &classOf<x86::FPArithmetic>},      // 410 FISUBR
    {34, kST0, kRMBV, 0, 0x10, 0xD9, 0x00, 0x01, &classOf<x86::FPLoadStore>},      // 411 FLD
    {34, kST0, kRMBV, 0, 0x10, 0xDD, 0x00, 0x01, &classOf<x86::FPLoadStore>},      // 412 FLD
    {34, kST0, kRMBV, 0, 0x10, 0xDB, 0x28, 0x01, &classOf<x86::FPLoadStore>},      // 413 FLD
    {35, kST0, 0, 0, 0x10, 0xD9, 0xE8, 0x01, &classOf<x86::FPLoadConstant>},       // 414 FLD1
    {36, kST0, kMem, 0, 0x10, 0xD9, 0x28, 0x01, &classOf<x86::FP>},                // 415 FLDCW
    {37, kST0, kMem, 0, 0x10, 0xD9, 0x20, 0x01, &classOf<x86::FP>},                // 416 FLDENV
    {38, kST0, 0, 0, 0x10, 0xD9, 0xEA, 0x01, &classOf<x86::FPLoadConstant>},       // 417 FLDL2E
    {39, kST0, 0, 0, 0x10, 0xD9, 0xE9, 0x01, &classOf<x86::FPLoadConstant>},       // 418 FLDL2T
    {40, kST0, 0, 0, 0x10, 0xD9, 0xEC, 0x01, &classOf<x86::FPLoadConstant>},       // 419 FLDLG2
    {41, kST0, 0, 0, 0x10, 0xD9, 0xED, 0x01, &classOf<x86::FPLoadConstant>},       // 420 FLDLN2
    {42, kST0, 0, 0, 0x10, 0xD9, 0xEB, 0x01, &classOf<x86::FPLoadConstant>},       // 421 FLDPI
    {43, kST0, 0, 0, 0x10, 0xD9, 0xEE, 0x01, &classOf<x86::FPLoadConstant>},       // 422 FLDZ
    {44, kST0, kRMBV, 0, 0x10, 0xD8, 0x08, 0x01, &classOf<x86::FPArithmetic>},     // 423 FMUL
    {44, kST0, kRMBV, 0, 0x10, 0xDC, 0x08, 0x01, &classOf<x86::FPArithmetic>},     // 424 FMUL
    {45, kSTi, kST0, 0, 0x10, 0xDE, 0x08, 0x01, &classOf<x86::FPArithmetic>},      // 425 FMULP
    {46, 0, 0, 0, 0x10, 0xDB, 0xE2, 0x01, &classOf<x86::FP>},                      // 426 FNCLEX
    {47, 0, 0, 0, 0x10, 0xDB, 0xE3, 0x01, &classOf<x86::FP>},                      // 427 FNINIT
    {48, 0, 0, 0, 0x10, 0xD9, 0xD0, 0x01, &classOf<x86::FP>},                      // 428 FNOP
    {49, kST0, kMem, 0, 0x10, 0xDD, 0x30, 0x01, &classOf<x86::FP>},                // 429 FNSAVE
    {50, kST0, kMem, 0, 0x10, 0xD9, 0x38, 0x01, &classOf<x86::FP>},                // 430 FNSTCW
    {51, kST0, kMem, 0, 0x10, 0xD9, 0x30, 0x01, &classOf<x86::FP>},                // 431 FNSTENV
    {52, kST0, kMem, 0, 0x10, 0xDD, 0x38, 0x01, &classOf<x86::FP>},                // 432 FNSTSW
    {53, kST0, 0, 0, 0x10, 0xD9, 0xF3, 0x01, &classOf<x86::FPFunction>},           // 433 FPATAN
    {54, kST0, 0, 0, 0x10, 0xD9, 0xF8, 0x01, &classOf<x86::FP>},                   // 434 FPREM
    {55, kST0, 0, 0, 0x10, 0xD9, 0xF5, 0x01, &classOf<x86::FP>},                   // 435 FPREM1
    {56, kST0, 0, 0, 0x10, 0xD9, 0xF2, 0x01, &classOf<x86::FPFunction>},           // 436 FPTAN
    {57, kST0, 0, 0, 0x10, 0xD9, 0xFC, 0x01, &classOf<x86::FPFunction>},           // 437 FRNDINT
    {58, kST0, kMem, 0, 0x10, 0xDD, 0x20, 0x01, &classOf<x86::FP>},                // 438 FRSTOR
    {59, kST0, kMem, 0, 0x10, 0xDD, 0x30, 0x01, &classOf<x86::FP>},                // 439 FSAVE
    {60, kST0, 0, 0, 0x10, 0xD9, 0xFD, 0x01, &classOf<x86::FP>},                   // 440 FSCALE
    {61, kST0, 0, 0, 0x10, 0xD9, 0xFE, 0x01, &classOf<x86::FPFunction>},           // 441 FSIN
    {62, kST0, 0, 0, 0x10, 0xD9, 0xFB, 0x01, &classOf<x86::FPFunction>},           // 442 FSINCOS
    {63, kST0, 0, 0, 0x10, 0xD9, 0xFA, 0x01, &classOf<x86::FPFunction>},           // 443 FSQRT
    {64, kMem, kST0, 0, 0x10, 0xD9, 0x10, 0x01, &classOf<x86::FP>},                // 444 FST
    {64, kRMBV, 0, 0, 0x10, 0xDD, 0x10, 0x01, &classOf<x86::FP>},                  // 445 FST
    {65, kST0, kMem, 0, 0x10, 0xD9, 0x38, 0x01, &classOf<x86::FP>},                // 446 FSTCW
    {66, kST0, kMem, 0, 0x10, 0xD9, 0x30, 0x01, &classOf<x86::FP>},                // 447 FSTENV
    {67, kMem, kST0, 0, 0x10, 0xD9, 0x18, 0x01, &classOf<x86::FPLoadStore>},       // 448 FSTP
    {67, kRMBV, kST0, 0, 0x10, 0xDD, 0x18, 0x01, &classOf<x86::FPLoadStore>},      // 449 FSTP
    {67, kMem, kST0, 0, 0x10, 0xDB, 0x38, 0x01, &classOf<x86::FPLoadStore>},       // 450 FSTP
    {68, kST0, kMem, 0, 0x10, 0xDD, 0x38, 0x01, &classOf<x86::FP>},                // 451 FSTSW
    {68, kAX, 0, 0, 0x10, 0xDF, 0xE0, 0x01, &classOf<x86::FP>},                    // 452 FSTSW
    {69, kST0, kRMBV, 0, 0x10, 0xD8, 0x20, 0x01, &classOf<x86::FPArithmetic>},     // 453 FSUB
    {69, kST0, kRMBV, 0, 0x10, 0xDC, 0x20, 0x01, &classOf<x86::FPArithmetic>},     // 454 FSUB
    {70, kSTi, kST0, 0, 0x10, 0xDE, 0x28, 0x01, &classOf<x86::FPArithmetic>},      // 455 FSUBP
    {72, kST0, kRMBV, 0, 0x10, 0xD8, 0x28, 0x01, &classOf<x86::FPArithmetic>},     // 456 FSUBR
    {72, kSTi, kST0, 0, 0x10, 0xDC, 0x28, 0x01, &classOf<x86::FPArithmetic>},      // 457 FSUBR
    {71, kSTi, kST0, 0, 0x10, 0xDE, 0x20, 0x01, &classOf<x86::FPArithmetic>},      // 458 FSUBPR
    {73, kST0, 0, 0, 0x10, 0xD9, 0xE4, 0x01, &classOf<x86::FP>},                   // 459 FTST
    {74, kSTi, kST0, 0, 0x10, 0xDD, 0xE0, 0x01, &classOf<x86::FP>},                // 460 FUCOM
    {75, kST0, kSTi, 0, 0x10, 0xDB, 0xE8, 0x01, &classOf<x86::FPArithmetic>},      // 461 (unnamed)
    {76, kST0, kSTi, 0, 0x10, 0xDF, 0xE8, 0x01, &classOf<x86::FPArithmetic>},      // 462 (unnamed)
    {77, kSTi, kST0, 0, 0x10, 0xDD, 0xE8, 0x01, &classOf<x86::FP>},                // 463 FUCOMP
    {78, kST0, 0, 0, 0x10, 0xDA, 0xE9, 0x01, &classOf<x86::FP>},                   // 464 FUCOMPP
    {79, 0, 0, 0, 0x10, 0x9B, 0x00, 0x00, &classOf<x86::FP>},                      // 465 FWAIT
    {80, kST0, 0, 0, 0x10, 0xD9, 0xE5, 0x01, &classOf<x86::FP>},                   // 466 FXAM
    {81, kST0, kSTi, 0, 0x10, 0xD9, 0x08, 0x01, &classOf<x86::FP>},                // 467 FXCH
    {82, kST0, 0, 0, 0x10, 0xD9, 0xF4, 0x01, &classOf<x86::FP>},                   // 468 FXTRACT
    {83, 0, 0, 0, 0x10, 0xD9, 0xF1, 0x01, &classOf<x86::FPFunction>},              // 469 FYL2X
    {84, kST0, 0, 0, 0x10, 0xD9, 0xF9, 0x01, &classOf<x86::FPFunction>},           // 470 FYL2XP1
};
// Guards the total number of rows against the two counts. It cannot see a row that sits in the
// wrong part: integer rows are expected first and x87 rows after them, and swapping one of each
// would leave the sum unchanged. Adding or removing a row here means changing the matching count
// as well.
static_assert(std::size(kX86OpcodeRows) == kIntegerRowCount + kX87RowCount);

// Integer names in the order that gives them their numbers, so a new name belongs at the end.
// Inserting one in the middle would shift the literals in the rows above and the case labels of
// getOperatorId without a compile error. Names such as CMPS and REPNZ have no row but still hold
// their place. The bound must grow with the list: too many names fail to compile, while a bound
// that is too large leaves empty names at the end.
constexpr std::string_view kIntegerMnemonics[kIntegerMnemonicCount] = {
    "AAA",
    "AAD",
    "AAM",
    "AAS",
    "ADC",
    "ADD",
    "AND",
    "ARPL",
    "BOUND",
    "BSF",
    "BSR",
    "BSWAP",
    "BT",
    "BTC",
    "BTR",
    "BTS",
    "CALL",
    "CBW",
    "CDQ",
    "CLC",
    "CLD",
    "CLI",
    "CLTS",
    "CMC",
    "CMOV",
    "CMP",
    "CMPS",
    "CMPSB",
    "CMPSD",
    "CMPSW",
    "CMPXCHG",
    "CMPXCHG8B",
    "CWD",
    "CWDE",
    "DAA",
    "DAS",
    "DEC",
    "DIV",
    "ENTER",
    "HLT",
    "IDIV",
    "IMUL",
    "IN",
    "INC",
    "INS",
    "INSB",
    "INSD",
    "INSW",
    "INT",
    "INTO",
    "IRET",
    "IRETD",
    "JA",
    "JAE",
    "JB",
    "JBE",
    "JC",
    "JCXZ",
    "JE",
    "JECXZ",
    "JG",
    "JGE",
    "JL",
    "JLE",
    "JMP",
    "JNA",
    "JNAE",
    "JNB",
    "JNBE",
    "JNC",
    "JNE",
    "JNG",
    "JNGE",
    "JNL",
    "JNLE",
    "JNO",
    "JNP",
    "JNS",
    "JNZ",
    "JO",
    "JP",
    "JPE",
    "JPO",
    "JS",
    "JZ",
    "LAHF",
    "LAR",
    "LDS",
    "LEA",
    "LEAVE",
    "LES",
    "LFS",
    "LGDT",
    "LGS",
    "LIDT",
    "LLDT",
    "LMSW",
    "LOCK",
    "LODS",
    "LODSB",
    "LODSD",
    "LODSW",
    "LOOP",
    "LOOPE",
    "LOOPNE",
    "LOOPNZ",
    "LOOPZ",
    "LSL",
    "LSS",
    "LTR",
    "MOV",
    "MOVS",
    "MOVSB",
    "MOVSD",
    "MOVSW",
    "MOVSX",
    "MOVZX",
    "MUL",
    "NEG",
    "NOP",
    "NOT",
    "OR",
    "OUT",
    "OUTS",
    "OUTSB",
    "OUTSD",
    "OUTSW",
    "PADDB",
    "PADDD",
    "PADDSB",
    "PADDSW",
    "PADDW",
    "POP",
    "POPA",
    "POPAD",
    "POPF",
    "POPFD",
    "PSUBB",
    "PSUBD",
    "PSUBQ",
    "PSUBSB",
    "PSUBSW",
    "PSUBW",
    "PUSH",
    "PUSHA",
    "PUSHAD",
    "PUSHF",
    "PUSHFD",
    "RCL",
    "RCR",
    "RDMSR",
    "RDPMC",
    "RDTSC",
    "REP",
    "REPE",
    "REPNE",
    "REPNZ",
    "REPZ",
    "RET",
    "RETF",
    "RETN",
    "ROL",
    "ROR",
    "SAHF",
    "SAL",
    "SAR",
    "SBB",
    "SCAS",
    "SCASB",
    "SCASD",
    "SCASW",
    "SETA",
    "SETAE",
    "SETB",
    "SETBE",
    "SETC",
    "SETE",
    "SETG",
    "SETGE",
    "SETL",
    "SETLE",
    "SETNA",
    "SETNAE",
    "SETNB",
    "SETNBE",
    "SETNC",
    "SETNE",
    "SETNG",
    "SETNGE",
    "SETNL",
    "SETNLE",
    "SETNO",
    "SETNP",
    "SETNS",
    "SETNZ",
    "SETO",
    "SETP",
    "SETPE",
    "SETPO",
    "SETS",
    "SETZ",
    "SGDT",
    "SHL",
    "SHLD",
    "SHR",
    "SHRD",
    "SIDT",
    "SLDT",
    "SMSW",
    "STC",
    "STD",
    "STI",
    "STOS",
    "STOSB",
    "STOSD",
    "STOSW",
    "STR",
    "SUB",
    "SYSENTER",
    "SYSEXIT",
    "TEST",
    "VERR",
    "VERW",
    "WAIT",
    "WRMSR",
    "XADD",
    "XCHG",
    "XLAT",
    "XLATB",
    "XOR",
    // Names of the rows added after the first table.
    "INT1",
    "UD2",
    "WBINVD",
    "INVD",
    "INVLPG",
    "RSM",
    "CPUID",
    "EMMS",
    "PADDUSB",
    "PADDUSW",
    "PSUBUSB",
    "PSUBUSW",
    "PCMPEQB",
    "PCMPEQW",
    "PCMPEQD",
    "PCMPGTB",
    "PCMPGTW",
    "PCMPGTD",
    "PUNPCKLBW",
    "PUNPCKLWD",
    "PUNPCKLDQ",
    "PUNPCKHBW",
    "PUNPCKHWD",
    "PUNPCKHDQ",
    "PACKSSWB",
    "PACKSSDW",
    "PACKUSWB",
    "PMULLW",
    "PMULHW",
    "PMADDWD",
    "PAND",
    "PANDN",
    "POR",
    "PXOR",
    "PSLLW",
    "PSLLD",
    "PSLLQ",
    "PSRLW",
    "PSRLD",
    "PSRLQ",
    "PSRAW",
    "PSRAD",
    "MOVD",
    "MOVQ",
};

// Places 75 and 76 have no name of their own; their rows encode DB E8+i and DF E8+i.
constexpr std::string_view kX87Mnemonics[kX87MnemonicCount] = {
    "F2XM1",
    "FABS",
    "FADD",
    "FADDP",
    "FBLD",
    "FBSTP",
    "FCHS",
    "FCLEX",
    "FCOM",
    "FCOMI",
    "FCOMIP",
    "FCOMP",
    "FCOMPP",
    "FCOS",
    "FDECSTP",
    "FDIV",
    "FDIVP",
    "FDIVR",
    "FDIVRP",
    "FFREE",
    "FIADD",
    "FICOM",
    "FICOMP",
    "FIDIV",
    "FIDIVR",
    "FILD",
    "FIMUL",
    "FINCSTP",
    "FINIT",
    "FIST",
    "FISTP",
    "FISUB",
    "FISUBR",
    "FLD",
    "FLD1",
    "FLDCW",
    "FLDENV",
    "FLDL2E",
    "FLDL2T",
    "FLDLG2",
    "FLDLN2",
    "FLDPI",
    "FLDZ",
    "FMUL",
    "FMULP",
    "FNCLEX",
    "FNINIT",
    "FNOP",
    "FNSAVE",
    "FNSTCW",
    "FNSTENV",
    "FNSTSW",
    "FPATAN",
    "FPREM",
    "FPREM1",
    "FPTAN",
    "FRNDINT",
    "FRSTOR",
    "FSAVE",
    "FSCALE",
    "FSIN",
    "FSINCOS",
    "FSQRT",
    "FST",
    "FSTCW",
    "FSTENV",
    "FSTP",
    "FSTSW",
    "FSUB",
    "FSUBP",
    "FSUBPR",
    "FSUBR",
    "FTST",
    "FUCOM",
    "FUCOMI",
    "FUCOMIP",
    "FUCOMP",
    "FUCOMPP",
    "FWAIT",
    "FXAM",
    "FXCH",
    "FXTRACT",
    "FYL2X",
    "FYL2XP1",
    // Names of the rows added after the first table.
    "FFREEP",
    "FCMOVB",
    "FCMOVE",
    "FCMOVBE",
    "FCMOVU",
    "FCMOVNB",
    "FCMOVNE",
    "FCMOVNBE",
    "FCMOVNU",
};

// The 1-based index of a name in the integer list, or in the x87 list.
constexpr std::uint16_t integerMnemonic(std::string_view name)
{
    // Adding 1 keeps 0 free to mean no name: AAA at position 0 gives 1 and AAS at position 3 gives
    // 4. Rows built through this lookup follow the list by name and need no number written by
    // hand.
    for (int i = 0; i < kIntegerMnemonicCount; ++i)
        if (kIntegerMnemonics[i] == name)
            return static_cast<std::uint16_t>(i + 1);
    // The constexpr rows below evaluate this during compilation, so a name that is missing from
    // the list breaks the build at the row that asked for it.
    throw "not an integer mnemonic";
}

// The numbers overlap with those of integerMnemonic: 4 is FADDP here and AAS there. A result is
// therefore meaningful only in a row that isX87 recognises, since that test decides which list the
// number is read from.
constexpr std::uint16_t x87Mnemonic(std::string_view name)
{
    // For example, FFREEP follows the 84 names from F2XM1 to FYL2XP1, is found at position 84 and
    // gets the number 85.
    for (int i = 0; i < kX87MnemonicCount; ++i)
        if (kX87Mnemonics[i] == name)
            return static_cast<std::uint16_t>(i + 1);
    // As in integerMnemonic, an unknown name turns into a compile error in the constexpr row that
    // uses it.
    throw "not an x87 mnemonic";
}

// An MMX operation on MM(reg) and MM(rm) or a 64-bit memory operand: 0F op /r.
constexpr OpcodeDescriptor mmx(std::string_view name, std::uint8_t opcode)
{
    // Both operands are r/m kinds in kOperandKindTable, yet the first must come from the reg
    // field. describe recognises the row as MMX by kRMX together with the two-byte map, and
    // isMmxRegField then redirects operand 0. For mmx("PAND", 0xDB) the result is 0F DB with
    // MM(reg) as destination and MM(rm) or memory as source.
    return {integerMnemonic(name), kRMX, kRMBV, 0, 0x01, opcode, 0x00, 0x02, &classOf<x86::Instruction>};
}

// An MMX shift of MM(rm) by an immediate byte: 0F 71 to 73 with the operation in reg.
constexpr OpcodeDescriptor mmxShift(std::string_view name, std::uint8_t opcode, std::uint8_t reg)
{
    // The operation number goes into bits 3 to 5 of the ModR/M pattern, so reg must lie between 0
    // and 7. PSRLW passes 2 and gets 0x10, PSRAW passes 4 and gets 0x20, PSLLW passes 6 and gets
    // 0x30, all under 0F 71. The final 0x01 is the flag value that other rows with a fixed reg
    // field carry, and it makes kRMX name the register in rm here instead of the one in reg.
    return {
        integerMnemonic(name),     kRMX, kImm8, 0, 0x01, opcode, static_cast<std::uint8_t>(reg << 3), 0x01,
        &classOf<x86::Instruction>};
}

// FCMOVcc ST0, ST(i): DA and DB register forms only (mod 3), the condition in reg.
constexpr OpcodeDescriptor fcmov(std::string_view name, std::uint8_t escape, std::uint8_t reg)
{
    // The two top bits set by 0xC0 are mod 3, which confines the row to register forms. The shift
    // binds before the OR, so reg 2 gives 0xC0 | 0x10 = 0xD0, and FCMOVNBE becomes DB D0 plus the
    // stack index. A pattern of 0xC0 or more also makes registerFormsOf answer true. Valid values
    // of reg are 0 to 7.
    return {x87Mnemonic(name), kST0, kSTi, 0, 0x10, escape, static_cast<std::uint8_t>(0xC0 | reg << 3), 0x01,
            &classOf<x86::FP>};
}

// A conditional move keeps the plain Instruction class: treating it as a Move would make
// the decompiler assign unconditionally.
constexpr OpcodeDescriptor cmov(int condition)
{
    // The sixteen rows share one mnemonic number, so the condition can be recovered from the
    // opcode but not from the name. cmov(4) yields 0F 44, the move taken when the zero flag is
    // set. The condition must stay between 0 and 15, because 16 would run on into opcode 0F 50,
    // outside the CMOVcc block.
    return {mnemonic::kCMOV,
            kRegV,
            kRMV,
            0,
            0x01,
            static_cast<std::uint8_t>(0x40 + condition),
            0x00,
            0x02,
            &classOf<x86::Instruction>};
}

// 0F 1F /r: the multi-byte NOP; 0F 40+cc: CMOVcc, whose condition is the opcode's low nibble.
constexpr OpcodeDescriptor kX86OpcodeRowAdditions[] = {
    {mnemonic::kNOP, kRMV, 0, 0, 0x01, 0x1F, 0x00, 0x40, &classOf<x86::Instruction>},
    cmov(0),
    cmov(1),
    cmov(2),
    cmov(3),
    cmov(4),
    cmov(5),
    cmov(6),
    cmov(7),
    cmov(8),
    cmov(9),
    cmov(10),
    cmov(11),
    cmov(12),
    cmov(13),
    cmov(14),
    cmov(15),
    // Integer and system instructions of the i486 and Pentium.
    {integerMnemonic("AAS"), 0, 0, 0, 0x00, 0x3F, 0x00, 0x00, &classOf<x86::Instruction>},
    {integerMnemonic("INT1"), 0, 0, 0, 0x00, 0xF1, 0x00, 0x00, &classOf<x86::Interrupt>},
    {integerMnemonic("UD2"), 0, 0, 0, 0x01, 0x0B, 0x00, 0x00, &classOf<x86::Instruction>},
    {integerMnemonic("INVD"), 0, 0, 0, 0x01, 0x08, 0x00, 0x00, &classOf<x86::Instruction>},
    {integerMnemonic("WBINVD"), 0, 0, 0, 0x01, 0x09, 0x00, 0x00, &classOf<x86::Instruction>},
    {integerMnemonic("INVLPG"), kMemFar, 0, 0, 0x01, 0x01, 0x38, 0x01, &classOf<x86::Instruction>},
    {integerMnemonic("CPUID"), 0, 0, 0, 0x01, 0xA2, 0x00, 0x00, &classOf<x86::Instruction>},
    {integerMnemonic("RSM"), 0, 0, 0, 0x01, 0xAA, 0x00, 0x00, &classOf<x86::Instruction>},
    // MMX.
    {integerMnemonic("EMMS"), 0, 0, 0, 0x01, 0x77, 0x00, 0x00, &classOf<x86::Instruction>},
    mmx("PUNPCKLBW", 0x60),
    mmx("PUNPCKLWD", 0x61),
    mmx("PUNPCKLDQ", 0x62),
    mmx("PACKSSWB", 0x63),
    mmx("PCMPGTB", 0x64),
    mmx("PCMPGTW", 0x65),
    mmx("PCMPGTD", 0x66),
    mmx("PACKUSWB", 0x67),
    mmx("PUNPCKHBW", 0x68),
    mmx("PUNPCKHWD", 0x69),
    mmx("PUNPCKHDQ", 0x6A),
    mmx("PACKSSDW", 0x6B),
    // MOVD moves between MM(reg) and a general r/m32, MOVQ between MM(reg) and MM(rm) or m64.
    {integerMnemonic("MOVD"), kRMX, kRMV, 0, 0x01, 0x6E, 0x00, 0x02, &classOf<x86::Instruction>},
    {integerMnemonic("MOVQ"), kRMX, kRMBV, 0, 0x01, 0x6F, 0x00, 0x02, &classOf<x86::Instruction>},
    mmxShift("PSRLW", 0x71, 2),
    mmxShift("PSRAW", 0x71, 4),
    mmxShift("PSLLW", 0x71, 6),
    mmxShift("PSRLD", 0x72, 2),
    mmxShift("PSRAD", 0x72, 4),
    mmxShift("PSLLD", 0x72, 6),
    mmxShift("PSRLQ", 0x73, 2),
    mmxShift("PSLLQ", 0x73, 6),
    mmx("PCMPEQB", 0x74),
    mmx("PCMPEQW", 0x75),
    mmx("PCMPEQD", 0x76),
    {integerMnemonic("MOVD"), kRMV, kRMX, 0, 0x01, 0x7E, 0x00, 0x04, &classOf<x86::Instruction>},
    {integerMnemonic("MOVQ"), kRMBV, kRMX, 0, 0x01, 0x7F, 0x00, 0x04, &classOf<x86::Instruction>},
    mmx("PSRLW", 0xD1),
    mmx("PSRLD", 0xD2),
    mmx("PSRLQ", 0xD3),
    mmx("PMULLW", 0xD5),
    mmx("PSUBUSB", 0xD8),
    mmx("PSUBUSW", 0xD9),
    mmx("PAND", 0xDB),
    mmx("PADDUSB", 0xDC),
    mmx("PADDUSW", 0xDD),
    mmx("PANDN", 0xDF),
    mmx("PSRAW", 0xE1),
    mmx("PSRAD", 0xE2),
    mmx("PMULHW", 0xE5),
    mmx("POR", 0xEB),
    mmx("PXOR", 0xEF),
    mmx("PSLLW", 0xF1),
    mmx("PSLLD", 0xF2),
    mmx("PSLLQ", 0xF3),
    mmx("PMADDWD", 0xF5),
    // x87 register forms of the P6: the conditional moves, and FFREEP (free, then pop).
    fcmov("FCMOVB", 0xDA, 0),
    fcmov("FCMOVE", 0xDA, 1),
    fcmov("FCMOVBE", 0xDA, 2),
    fcmov("FCMOVU", 0xDA, 3),
    fcmov("FCMOVNB", 0xDB, 0),
    fcmov("FCMOVNE", 0xDB, 1),
    fcmov("FCMOVNBE", 0xDB, 2),
    fcmov("FCMOVNU", 0xDB, 3),
    {x87Mnemonic("FFREEP"), kSTi, 0, 0, 0x10, 0xDF, 0xC0, 0x01, &classOf<x86::FP>},
};

// Gives run-time callers a String for a 1-based mnemonic number. It converts the whole list on
// first use and afterwards returns references into that array, so callers get a stable reference
// without a new String per call. Numbers outside 1 to N give the empty String in slot 0.
template <std::size_t N>
const String& mnemonicString(const std::string_view (&names)[N], int index)
{
    // This static belongs to the template instance, which depends on N and not on which list was
    // passed. The lists must therefore keep different lengths, or both would share the strings of
    // whichever was asked for first. Here the x87 list has 93 names, while XOR alone already sits
    // at 230 in the integer list. Initialisation runs once, even when several threads make the
    // first call together.
    static const std::array<String, N + 1> strings = [&names] {
        std::array<String, N + 1> a;
        // Storing name i in slot i + 1 lets a mnemonic number index the array directly. Slot 0
        // keeps its default-constructed String, which serves as the answer for a bad number.
        for (std::size_t i = 0; i < N; ++i)
            a[i + 1] = String(names[i]);
        return a;
    }();
    // N is cast to int so that the comparison stays signed; a negative index then fails the first
    // test instead of turning into a huge unsigned value.
    return index >= 1 && index <= static_cast<int>(N) ? strings[index] : strings[0];
}

// Compile-time counterpart of getMnemonic: it reads the same lists but returns a string_view,
// since the String arrays exist only at run time. describe uses it to store the name in the row's
// facts.
constexpr std::string_view mnemonicOf(const OpcodeDescriptor& row)
{
    const int index = row.m_mnemonic;
    // The x87 test has to come first, because a number alone is ambiguous: 7 is AND in the integer
    // list and FCHS in the x87 list.
    if (row.isX87())
        return index >= 1 && index <= kX87MnemonicCount ? kX87Mnemonics[index - 1] : std::string_view();
    // Numbers start at 1, so 230 reads position 229, which is XOR. The range check turns 0 or a
    // number past the end into an empty view and keeps the array access within bounds.
    return index >= 1 && index <= kIntegerMnemonicCount ? kIntegerMnemonics[index - 1] : std::string_view();
}

// Per x87 escape D8 to DF, the reg values (bits) of memory rows whose register forms are the
// same instruction with the same operands: all of D8, FLD under D9, FADD and FMUL under DC,
// FST and FSTP under DD. The others are instructions of their own or reserved.
constexpr std::uint8_t kSameInstruction[8] = {0xFF, 0x01, 0x00, 0x00, 0x03, 0x0C, 0x00, 0x00};

// Tells whether a ModR/M byte with mod 3, where rm names a register and not memory, still means
// the instruction of this row. x87 rows are decided by the escape byte and reg field, the others
// by their operand kinds and a few opcodes. The answer carries no meaning for rows without a
// ModR/M byte: CLC also gets true, because nothing here rules it out.
constexpr bool registerFormsOf(const OpcodeDescriptor& row)
{
    // x87 rows need their own rules, since the same escape and reg field often mean one
    // instruction with memory and a different one with a register.
    if (row.isX87()) {
        // Rows of ST(i) or of one register form are register rows.
        if (row.m_modRM >= 0xC0 || row.m_operands[0] == kSTi || row.m_operands[1] == kSTi ||
            row.m_operands[2] == kSTi)
            return true;
        // The lower bound protects the array index: the FWAIT row is marked as x87 but has opcode
        // 0x9B, which would index before the start. For FMUL under DC the pattern 0x08 gives reg
        // 1, and 0x03 >> 1 & 1 is 1, so register forms belong to it. For FIADD under DA the mask
        // is 0, so the row covers memory alone.
        return row.m_opcode >= 0xD8 &&
               (kSameInstruction[row.m_opcode - 0xD8] >> ((row.m_modRM >> 3) & 7) & 1) != 0;
    }
    // kMemFar marks operands that must be in memory, such as the far pointers of LDS and the table
    // images of LGDT. INVLPG uses the same kind to get this exclusion, although its operand is an
    // address and not a pointer.
    for (const std::uint8_t operand : row.m_operands)
        if (operand == kMemFar)
            return false;
    // The plain kMem kind is not enough to rule out a register: PUSH FF /6 and POP 8F /0 are
    // written with kMem and still return true. LEA and BOUND, which also use kMem, are therefore
    // excluded by opcode. The map test matters, because 0F 62 is PUNPCKLDQ and does take a
    // register in rm.
    if (row.m_map == map::kOneByte)
        return row.m_opcode != 0x8D && row.m_opcode != 0x62;      // LEA, BOUND
    // CMPXCHG8B is written with kRMBV, which would normally permit a register, so it has to be
    // named here. The map test keeps MOV, whose one-byte opcodes C6 and C7 do have register forms,
    // out of this exception.
    return !(row.m_map == map::kTwoByte && row.m_opcode == 0xC7); // CMPXCHG8B
}

// Looks up how an operand code is encoded. A null result is normal and means that the code has no
// entry, as with an unused operand or a fixed register, so callers must test it before use.
constexpr const OperandKind* kindOf(std::uint8_t code)
{
    // Subtracting kFirstTable makes the first code index 0, so the entries of kOperandKindTable
    // must stay in code order without gaps. The unused codes U and V have blank entries for that
    // reason; removing them would shift W and X onto the wrong descriptions.
    return code >= kFirstTable && code <= kLastTable ? &kOperandKindTable[code - kFirstTable] : nullptr;
}

// Gives the id of register number 0 in a bank of special registers. The row alone cannot say more,
// because the register number is in the reg field of the instruction being decoded.
constexpr int firstSpecialRegister(SpecialRegister special)
{
    switch (special) {
    // The bank begins with ES, not CS, because ES is number 0 in the x86 encoding of segment
    // registers.
    case SpecialRegister::Segment:
        return reg::kES;
    case SpecialRegister::Control:
        return reg::kCR0;
    case SpecialRegister::Debug:
        return reg::kDR0;
    case SpecialRegister::Test:
        return reg::kTR0;
    // Leaves the switch for the common return, which also covers a value outside the enumeration,
    // so the function has a result on every path.
    case SpecialRegister::None:
        break;
    }
    return reg::kNone;
}

// In an MMX row, X names the MMX register of reg (of rm in the immediate shifts, whose reg
// field is the operation) and P names MM(rm) or m64; other r/m kinds stay general registers
// (MOVD's r/m32).
constexpr OperandSource rmSource(const OpcodeDescriptor& row, std::uint8_t code, bool mmx)
{
    // In an x87 row an rm register is a stack position, including for kRMBV, so FADD with mod 3
    // refers to ST(rm) and not to a general register. This test precedes the MMX one, though the
    // two cannot both hold in the present rows: MMX rows are in the two-byte map.
    if (code == kSTi || row.isX87())
        return OperandSource::StackRm;
    // Two kinds become MMX registers here. kRMBV is the source of rows such as PADDB, and kRMX
    // arrives only from rows whose reg field is the operation, because isMmxRegField has already
    // taken the others. MOVD's kRMV falls through to RmField and remains a general register.
    return mmx && (code == kRMBV || code == kRMX) ? OperandSource::MmxRm : OperandSource::RmField;
}

// Picks out the case in which kRMX must be read from the reg field, against its r/m entry in the
// kind table.
constexpr bool isMmxRegField(const OpcodeDescriptor& row, std::uint8_t code, bool mmx)
{
    // The group test separates the two meanings of kRMX. In PSRLW 0F D1 the reg field is free to
    // name the destination, but in PSRLW 0F 71 /2 it holds the operation number, so the register
    // has to come from rm.
    return mmx && code == kRMX && !row.isGroup();
}

// Operand `index` of a row, in the order the register questions were always asked: a
// register in the opcode, a fixed register, the MMX register of reg, then the reg field
// (where a special-register move keeps its general register in rm), the rm field, and AL/AX/EAX.
constexpr OperandFacts describeOperand(const OpcodeDescriptor& row, int index, bool movesSpecial, bool mmx)
{
    // Starts from the defaults of OperandFacts. The early returns below hand back whatever has
    // been filled in by then, so a default source means that no register was found for the
    // operand.
    OperandFacts f;
    const std::uint8_t code = row.m_operands[index];
    const OperandKind* k = kindOf(code);
    // These three flags are set before the first return, so they are valid for every kind of
    // operand, including those held in the opcode or in a fixed register.
    f.immediate = k && k->immediate;
    f.moffs = code == kMOffs;
    // The kind table marks kRMX as r/m, but in an MMX row it names a register, either through reg
    // or, in the immediate shifts, through rm. Without this exclusion, the destination of PADDB
    // would be reported as a possible memory operand next to its real one.
    f.memory = k && k->rm && !(mmx && code == kRMX);
    if (code == kNone)
        return f;
    // Each flag is tied to one operand position, so both orders of XCHG can be described: the row
    // with the register first sets the first flag, the row with AX or EAX first sets the second. A
    // third operand cannot be held in the opcode.
    const bool inOpcode = (index == 0 && (row.m_flags & flag::kReg1InOpcode)) ||
                          (index == 1 && (row.m_flags & flag::kReg2InOpcode));
    // Must be settled before the reg field is considered. INC at 40+r uses kRegV, whose table
    // entry says reg field, but that instruction has no ModR/M byte; its register is in the low
    // three bits of the opcode.
    if (inOpcode) {
        if (k && (k->regField || k->rm)) {
            f.source = OperandSource::OpcodeBits;
            f.size = k->size;
        }
        return f;
    }
    // A code without a table entry is either a fixed register or something that has no register to
    // report, which leaves source at its default. From here on k can be used without a null test.
    if (!k) {
        if (code >= kFirstFixed && code <= kLastFixed) {
            f.source = OperandSource::Fixed;
            // Undoes the offset added by fixed and maps the position to a register id. The id is
            // stored in a signed byte, so fixed register ids must not exceed 127.
            f.registerId = static_cast<std::int8_t>(getFixedRegisterId(code - kFirstFixed));
        }
        return f;
    }
    // Comes before the table-driven branches because the table would send kRMX to the rm branch,
    // and PADDB would then read both of its operands from rm.
    if (isMmxRegField(row, code, mmx)) {
        f.source = OperandSource::MmxReg;
    } else if (k->regField && k->special != SpecialRegister::None) {
        // A special register is encoded in the reg field, so this branch has to precede the plain
        // reg one, which would report a general register. In the move from a control register,
        // operand 1 arrives here with CR0 as the first register of its bank.
        f.source = OperandSource::SpecialReg;
        f.registerId = static_cast<std::int8_t>(firstSpecialRegister(k->special));
    } else if (k->regField) {
        // A move to or from a control, debug or test register uses reg for the special register,
        // leaving rm for the general one. In the row 0F 20, operand 0 is kReg32, a reg-field kind,
        // but because operand 1 is kCReg its source becomes RmField.
        f.source = movesSpecial ? OperandSource::RmField : OperandSource::RegField;
        // The general register of these moves is 32 bits wide in 32-bit code, whatever
        // operand-size prefix is present, so the size is fixed and not taken from the kind.
        f.size = movesSpecial ? SizeClass::Dword : k->size;
    } else if (k->rm) {
        // Reached by the r/m kinds and ST(i), and by kRMX in the immediate MMX shifts. rmSource
        // chooses which register file the rm number refers to when the operand is a register.
        f.source = rmSource(row, code, mmx);
        f.size = k->size;
    } else if (code == kAcc) {
        // The accumulator's table entry sets neither the reg nor the r/m flag, so it has to be
        // recognised by its code. The size class stands for AL in byte forms and AX or EAX
        // otherwise.
        f.source = OperandSource::Accumulator;
        f.size = SizeClass::ByteOrOperandSize;
    }
    // Immediates, relative targets, far pointers and moffs operands arrive here with the default
    // source and size; they are told apart by the flags set at the top and by the row-wide facts.
    return f;
}

// Derives from a bare row what would otherwise have to be worked out anew whenever the row is
// used. It runs in two passes over the operands, first for facts about the whole row and then for
// each position, since the second pass depends on the first. It reads the row's own columns and
// does not look at m_facts, so it can be applied to rows that have none yet.
constexpr DescriptorFacts describe(const OpcodeDescriptor& row)
{
    DescriptorFacts facts;
    // The flags are collected with |=, so one matching operand in any position is enough and a
    // later operand cannot clear the result.
    for (const std::uint8_t code : row.m_operands) {
        const OperandKind* k = kindOf(code);
        // Relies on the control, debug and test kinds being neighbours in the code order (G, H and
        // I). The segment kind F is left out on purpose: moves 8C and 8E already describe their
        // other operand as r/m16, so no fields need to be swapped.
        facts.movesSpecialRegister |= code >= kCReg && code <= kTReg;
        // Wider than the flag before it, since the segment kind counts as well. PUSH DS does not
        // set it: kDS is a fixed register code, for which kindOf returns null.
        facts.namesSpecialRegister |= k && k->special != SpecialRegister::None;
        // Set for a far address written inside the instruction, as in CALL 9A and JMP EA. Far
        // pointers read from memory use kMemFar and are not counted here.
        facts.farPointer |= code == kFarPtr;
    }
    // kRMX in the two-byte map is what identifies an MMX row. Both positions are checked because
    // the store forms of MOVD and MOVQ, 0F 7E and 0F 7F, have the MMX register second. EMMS has no
    // operands and so does not count as one.
    facts.isMmx = row.m_map == map::kTwoByte && (row.m_operands[0] == kRMX || row.m_operands[1] == kRMX);
    // Has to follow the loop above. In the move from CR0 the general register is operand 0, but
    // that it is encoded in rm becomes known only after operand 1 has been seen.
    for (int i = 0; i < 3; ++i)
        facts.operands[i] = describeOperand(row, i, facts.movesSpecialRegister, facts.isMmx);
    facts.operandCount = static_cast<std::uint8_t>(row.getOperandCount());
    // Precomputes the immediate length for the four combinations that can change it, so decoding
    // can look it up. Bit 0 of mode selects an operand size of 2 bytes instead of 4, and bit 1 is
    // passed on as the last argument of immediateBytes; mode 3 therefore means size 2 with that
    // argument true. Code that reads immediateLength must build its index with the same bits.
    for (int mode = 0; mode < 4; ++mode) {
        int n = 0;
        // The lengths are summed because an instruction can hold two immediates: ENTER has a
        // 16-bit and an 8-bit one. Relative targets and far pointers are also marked as immediates
        // in the kind table and are counted, while a moffs address is not and has to be handled
        // through its own flag.
        for (const std::uint8_t code : row.m_operands)
            if (const OperandKind* k = kindOf(code); k && k->immediate)
                n += immediateBytes(k->size, (mode & 1) ? 2 : 4, (mode & 2) != 0);
        facts.immediateLength[mode] = static_cast<std::uint8_t>(n);
    }
    facts.hasModRM = row.hasModRM();
    facts.registerForms = registerFormsOf(row);
    // Matches C6 and C7, which differ in the lowest bit alone. The MOV row for them has no group
    // flag, so its zero pattern does not by itself say that the reg field must be 0; this fact
    // records it. The map test keeps 0F C7, CMPXCHG8B with reg 1, from matching.
    facts.regFieldZeroOnly = row.m_map == map::kOneByte && (row.m_opcode & 0xFE) == 0xC6;
    // Two positions suffice because MOV has the address as its source under A0 and as its
    // destination under A2, and no row uses kMOffs as a third operand.
    facts.moffs = row.m_operands[0] == kMOffs || row.m_operands[1] == kMOffs;
    // The name is copied into the facts, so reading it needs neither the lists nor a String.
    // Sixteen characters leave room for the longest names here, such as CMPXCHG8B and PUNPCKLBW
    // with nine.
    facts.mnemonic = PaddedName<16>(mnemonicOf(row));
    return facts;
}

// Makes a table with the same rows in the same order and the facts filled in. Keeping the order
// means that an index into the source rows is also valid in the result. The row count comes from
// the array type, so both row lists can go through the same function.
template <std::size_t N>
constexpr std::array<OpcodeDescriptor, N> withFacts(const OpcodeDescriptor (&rows)[N])
{
    std::array<OpcodeDescriptor, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        table[i] = rows[i];
        // The facts are written after the row has been copied, because the copy replaces the whole
        // element, m_facts included.
        table[i].m_facts = describe(rows[i]);
    }
    return table;
}

// The constexpr variable makes the compiler run withFacts and store the finished result in the
// program, so there is no start-up cost and no initialisation order to respect. An out-of-range
// array access in describe or its helpers would show up as a compile error here.
constexpr auto kX86OpcodeTable = withFacts(kX86OpcodeRows);
// Kept as a second table, so rows can be added to it without touching the counts checked by the
// static_assert. Its rows pass through the same describe step and carry the same facts.
constexpr auto kX86OpcodeTableAdditions = withFacts(kX86OpcodeRowAdditions);

} // namespace

// Returns a view of the main table, with the integer rows before the x87 rows. The data has static
// storage, so the span and pointers into it stay valid for the whole run, and it is constant, so
// concurrent reads need no lock.
std::span<const OpcodeDescriptor> getX86OpcodeTable()
{
    return kX86OpcodeTable;
}

// Returns the second table, which holds CMOVcc, the multi-byte NOP, MMX, FCMOVcc and some system
// instructions. A search of getX86OpcodeTable does not see these rows, so code that needs the full
// instruction set has to consult both spans.
std::span<const OpcodeDescriptor> getX86OpcodeTableAdditions()
{
    return kX86OpcodeTableAdditions;
}

// Takes a 1-based number: 1 gives AAA, while 0 or a number past the end gives an empty String, not
// an error. The reference refers to static storage and need not be copied to outlive the call.
const String& getIntegerMnemonic(int index)
{
    return mnemonicString(kIntegerMnemonics, index);
}

// Uses the separate x87 numbering, in which 1 is F2XM1, with the same empty String for numbers out
// of range. Passing an integer mnemonic number here yields an unrelated x87 name, as nothing can
// detect the mix-up.
const String& getX87Mnemonic(int index)
{
    return mnemonicString(kX87Mnemonics, index);
}

// Chooses the name list before using the number, because the two lists count independently: 3 is
// FADD in an x87 row and AAM in an integer row.
const String& OpcodeDescriptor::getMnemonic() const
{
    return isX87() ? getX87Mnemonic(m_mnemonic) : getIntegerMnemonic(m_mnemonic);
}

// Maps an instruction to the C-like operator it corresponds to, or kOpNone if there is no case for
// it. The id describes the operation alone: operand order, width and signedness are not part of it
// and must come from the row or the instruction.
int OpcodeDescriptor::getOperatorId() const
{
    // Has to run before the switch, because x87 numbers overlap with integer ones: FCHS is 7 and
    // would otherwise be taken for AND. Rows whose class is x86::FP or derives from it leave here,
    // and the x87 switch gives the result.
    if (getClassRecord()->isKindOf(&classOf<x86::FP>()))
        return getFpOperatorId();
    // From here the number is read as a place in kIntegerMnemonics. The labels are plain literals
    // with the name in a comment, so the compiler cannot notice if the list and this switch drift
    // apart.
    switch (m_mnemonic) {
    // ADC shares the id of ADD. The carry that it also adds is not expressed by the operator, so a
    // caller that cares has to look at the mnemonic.
    case 5: // ADC
    case 6: // ADD
        return parsing::kOpPlusAssign;
    case 7: // AND
        return parsing::kOpAndAssign;
    // Both use the plain minus and not the assigning form. CMP subtracts for the flags and stores
    // no result, and NEG is the unary minus; the number of operands tells the two apart, two for
    // CMP and one for NEG.
    case 26:  // CMP
    case 119: // NEG
        return parsing::kOpMinus;
    case 37: // DEC
        return parsing::kOpDecrement;
    // DIV is unsigned and IDIV signed, but they get the same id; the signedness has to be taken
    // from the mnemonic.
    case 38: // DIV
    case 41: // IDIV
        return parsing::kOpDivideAssign;
    // Covers every IMUL form, from the single-operand F6 /5 to the three-operand 6B and 69, since
    // the rows share one mnemonic number.
    case 42:  // IMUL
    case 118: // MUL
        return parsing::kOpMultiplyAssign;
    case 44: // INC
        return parsing::kOpIncrement;
    // The bitwise complement, in contrast to NEG above, which is arithmetic: for the value 1, NOT
    // gives -2 and NEG gives -1.
    case 121: // NOT
        return parsing::kOpComplement;
    case 122: // OR
        return parsing::kOpOrAssign;
    // Rotates and double shifts are grouped with the left shifts by direction. The id does not say
    // whether the bits shifted out come back in at the other end or whether a second register
    // supplies the new ones.
    case 149: // RCL
    case 162: // ROL
    case 165: // SAL
    case 203: // SHL
    case 204: // SHLD
        return parsing::kOpShiftLeftAssign;
    // SAR copies the sign bit into the gap and SHR fills it with zeros, yet both get this id. For
    // -8 shifted by one, SAR gives -4, while SHR gives a large positive number, so the mnemonic is
    // needed to tell them apart.
    case 150: // RCR
    case 163: // ROR
    case 166: // SAR
    case 205: // SHR
    case 206: // SHRD
        return parsing::kOpShiftRightAssign;
    // SBB also subtracts the carry, which the id leaves out just as it does for ADC.
    case 167: // SBB
    case 218: // SUB
        return parsing::kOpMinusAssign;
    // TEST is to AND what CMP is to SUB: it computes the bitwise AND for the flags and discards
    // the result, hence the operator without assignment.
    case 221: // TEST
        return parsing::kOpAnd;
    case 230: // XOR
        return parsing::kOpXorAssign;
    // Instructions without a case, such as MOV, PUSH and the jumps, end here, so callers must
    // expect kOpNone as an ordinary answer.
    default:
        return parsing::kOpNone;
    }
}

// The x87 half of getOperatorId, with labels taken from kX87Mnemonics. It can also be called
// directly, and then returns kOpNone for an integer row.
int OpcodeDescriptor::getFpOperatorId() const
{
    // Protects the switch from integer numbers: AAM is 3 in its own list and would be reported as
    // an addition, because 3 means FADD here.
    if (!isX87())
        return parsing::kOpNone;
    switch (m_mnemonic) {
    // The popping and integer-memory forms share the operator of FADD. That FADDP also pops the
    // stack, or that FIADD converts an integer first, is not visible in the id.
    case 3:  // FADD
    case 4:  // FADDP
    case 21: // FIADD
        return parsing::kOpPlusAssign;
    // As with NEG and CMP on the integer side, FCHS is the unary minus and FCOM a comparison that
    // stores no difference, so neither uses the assigning operator.
    case 7: // FCHS
    case 9: // FCOM
        return parsing::kOpMinus;
    // The reversed forms swap dividend and divisor: FDIV computes destination / source and FDIVR
    // source / destination. They have the same id, so a caller must check the mnemonic before it
    // writes the operands in order.
    case 16: // FDIV
    case 17: // FDIVP
    case 18: // FDIVR
    case 19: // FDIVRP
    case 24: // FIDIV
    case 25: // FIDIVR
        return parsing::kOpDivideAssign;
    case 27: // FIMUL
    case 44: // FMUL
    case 45: // FMULP
        return parsing::kOpMultiplyAssign;
    // Reversed subtraction is included, with the same caution as for division: FSUBR computes
    // source - destination, and the id alone does not show it.
    case 32: // FISUB
    case 33: // FISUBR
    case 69: // FSUB
    case 70: // FSUBP
    case 71: // FSUBPR
    case 72: // FSUBR
        return parsing::kOpMinusAssign;
    // Loading pushes a value that becomes the new ST0, which is expressed as an assignment. FLD1
    // fits the same pattern with the constant 1.0 as its value.
    case 34: // FLD
    case 35: // FLD1
        return parsing::kOpAssign;
    default:
        return parsing::kOpNone;
    }
}

// Names the function that an x87 instruction stands for, for those better shown as a call than as
// an operator. An empty String means there is no such name. The labels are places in
// kX87Mnemonics, so they depend on its order just as the operator switch does.
String OpcodeDescriptor::getFpFunctionName() const
{
    // Without this test an integer row would match by number alone: AAD is 2 in its own list and
    // would come back as abs.
    if (!isX87())
        return String();
    switch (m_mnemonic) {
    // F2XM1, which computes 2 to the power of ST0, minus 1; the suffix _1 stands for that
    // subtraction. For ST0 = 1 the result is 1, not 2.
    case 1:
        return "pow2_1";
    // FABS, which clears the sign of ST0.
    case 2:
        return "abs";
    // FCOS, which replaces ST0 by its cosine.
    case 14:
        return "cos";
    // FPATAN. The instruction takes two values and computes the arctangent of ST1 / ST0, using
    // both signs to choose the quadrant, although its row names ST0 alone.
    case 53:
        return "atan";
    // FPTAN, which replaces ST0 by its tangent and then pushes 1.0, so the tangent ends up in ST1.
    // The name covers the computed value and not the extra push.
    case 56:
        return "tan";
    // FRNDINT, which rounds to an integer in the direction set by the x87 control word, so the
    // outcome for 2.5 depends on that mode.
    case 57:
        return "round";
    // FSIN, which replaces ST0 by its sine.
    case 61:
        return "sin";
    // FSINCOS, which yields two results: the sine replaces ST0 and the cosine is then pushed on
    // top of it.
    case 62:
        return "sincos";
    // FSQRT, which replaces ST0 by its square root.
    case 63:
        return "sqrt";
    // FYL2X, which computes ST1 * log2(ST0) and pops the stack. The name gives the logarithm; the
    // factor from ST1 is not part of it.
    case 83:
        return "log2";
    // FYL2XP1, which computes ST1 * log2(ST0 + 1). Here _1 stands for an addition before the
    // logarithm, whereas in pow2_1 it stands for a subtraction after the power.
    case 84:
        return "log2_1";
    // Reached by x87 instructions without a function name, among them the arithmetic ones such as
    // FADD, for which getFpOperatorId supplies an operator instead.
    default:
        return String();
    }
}

} // namespace olv::native
