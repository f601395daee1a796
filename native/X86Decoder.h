// Decodes one IA-32 instruction of 32-bit code: prefixes, the descriptor through the dispatch
// tables, ModR/M and SIB, displacement and immediates. The filled state then answers the
// operand questions of the disassembly text, the instruction classes and the analysers.
//
// The decoder reads only inside the bytes it is given: an instruction cut off by their end
// is reported as truncated, with the remaining bytes as its length. LOCK, REP/REPNE and WAIT
// are one-byte instructions of their own here, not prefixes, unless other prefixes come before
// them: then they are passed over and those prefixes apply to the instruction after them.
#pragma once

#include "native/X86OpcodeTable.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace olv::native {

class X86Decoder {
public:
    // Bits of m_mode.
    static constexpr std::uint8_t kSegmentMask = 0x07; // 0 none, 1 ES ... 6 GS
    static constexpr std::uint8_t kOperand32 = 0x08;
    static constexpr std::uint8_t kAddress32 = 0x10;
    static constexpr std::uint8_t kCode32 = 0x20;

    // Clears the state for the next instruction (32-bit operands, addresses and code). Inline:
    // a walk over code calls it once per instruction.
    void reset() { *this = X86Decoder(); }
    // Decodes the instruction at the start of `bytes` and answers its length. A form the table
    // lacks or the processor refuses is unknown (no descriptor): after an x87 escape and for
    // the MMX and SSE opcodes after 0F it spans its ModR/M byte and address, after a reserved
    // special register the whole instruction, otherwise the bytes up to its opcode (1 after a
    // repeated prefix). All `available` bytes when the instruction does not fit in them
    // (isTruncated). Zero only when nothing is available.
    int decodeInstruction(const std::uint8_t* bytes, std::size_t available);
    int decodeInstruction(std::span<const std::uint8_t> bytes)
    {
        return decodeInstruction(bytes.data(), bytes.size());
    }

    // True when the bytes ended inside the instruction; m_descriptor is then none.
    bool isTruncated() const { return m_truncated; }

    int getLength() const;
    int getHeaderLength() const;
    int getImmediateOffset() const { return getHeaderLength() + getDisplacementSize(); }
    // 0, 1, 2 (16-bit addressing) or 4.
    int getDisplacementSize() const;
    int getImmediatesLength() const;
    int getImmediateSize(std::uint8_t kindCode) const;

    // Operand queries; row is 1, 2 or 3, register ids as in X86Registers.h, -1 for none.
    int getOperandCount() const { return m_descriptor ? m_descriptor->m_facts.operandCount : 0; }
    std::uint8_t getOperandKindCode(int row) const
    {
        if (!m_descriptor || row < 1 || row > 3)
            return kind::kNone;
        return m_descriptor->m_operands[row - 1];
    }
    bool isByteForm() const
    {
        // Bitwise: the opcode's low bit follows the code, and a branch on it is often guessed wrong.
        return m_descriptor && (((m_descriptor->m_flags & flag::kBytePair) != 0) & ((m_opcode & 1) == 0));
    }
    int getRegisterId(SizeClass size, int number) const;
    int getOperandRegister(int row) const;
    bool isMemoryOperand(int row) const;
    bool isImmediateOperand(int row) const;
    int getImmediate(int row) const;
    int getBaseRegister(int row) const;
    // The index register of the memory operand (SIB index, or SI/DI of a 16-bit form) and its
    // factor; -1 and 0 when there is none.
    int getIndexRegister() const;
    int getIndexScale() const;
    bool hasMemoryOperand() const { return hasModRM() && getMod() != 3; }
    bool hasSib() const { return hasMemoryOperand() && !isAddressSize16() && getRm() == 4; }
    bool isSibBaseFive() const;
    // These three need an instruction with a SIB byte (hasSib).
    int getSibIndexRegister() const;
    int getSibBaseRegister() const;
    int getSibScale() const;
    bool isDirectAddress() const;
    bool hasDirectAddress() const;
    int getSegmentRegister() const;
    int getConditionCode() const;
    // Encodings compilers do not emit, which suggest data rather than code.
    bool isUnlikelyEncoding() const;

    bool hasOperandSizePrefix() const { return ((m_mode >> 3) & 1) != ((m_mode >> 5) & 1); }
    bool hasAddressSizePrefix() const { return ((m_mode >> 4) & 1) != ((m_mode >> 5) & 1); }
    bool isOperandSize16() const { return (m_mode & kOperand32) == 0; }
    bool isAddressSize16() const { return (m_mode & kAddress32) == 0; }
    // Also true for an unknown form whose opcode map implies a ModR/M byte.
    bool hasModRM() const { return (m_descriptor && m_descriptor->m_facts.hasModRM) || m_bareModRM; }
    // The ModR/M fields. Moves to and from control, debug and test registers always name a
    // register in rm, whatever the mod bits say, so their mod reads as 3.
    int getMod() const { return m_movesSpecialRegister ? 3 : (m_modRM >> 6); }
    int getReg() const { return (m_modRM >> 3) & 7; }
    int getRm() const { return m_modRM & 7; }

    const OpcodeDescriptor* m_descriptor = nullptr;
    // The last opcode byte read (a prefix, the opcode, or the byte after 0F); after a repeated
    // prefix, the first byte, which the one-byte unknown instruction stands on.
    std::uint8_t m_opcode = 0;
    std::uint8_t m_modRM = 0;
    std::uint8_t m_sib = 0;
    std::uint8_t m_mode = kOperand32 | kAddress32 | kCode32;
    std::int32_t m_displacement = 0; // also the address of a moffs operand
    std::int32_t m_immediate = 0;
    std::uint16_t m_selector = 0;

private:
    void setDescriptor(const OpcodeDescriptor* descriptor);
    int finish(std::size_t length);
    int cutOff(std::size_t available);
    int repeatedPrefix(std::uint8_t first);
    bool namesReservedRegister() const;
    // The two reading steps of decodeInstruction after the opcode: the ModR/M and SIB bytes,
    // then the displacement and immediates behind one bounds check. Each answers the bytes
    // consumed, or -1 when they are not all available. Inline: decodeInstruction alone calls
    // them, once per instruction.
    inline int readModRM(const std::uint8_t* bytes, std::size_t available);
    inline int readOperandFields(const std::uint8_t* bytes, std::size_t available);
    // getDisplacementSize for decodeInstruction, which asks it once per instruction.
    inline int displacementSize() const;
    // Read after readOperandFields has checked that `size` bytes are there; `readable` bytes
    // may be read at `bytes`.
    inline void readDisplacement(const std::uint8_t* bytes, int size, std::size_t readable);
    // `readable` bytes may be read at `bytes`, more than `size` where the code goes on.
    inline void readImmediates(const std::uint8_t* bytes, int size, std::size_t readable);

    bool isMmx() const { return m_descriptor && m_descriptor->m_facts.isMmx; }
    // 0 to 3: bit 0 set for 16-bit operands, bit 1 for the byte form of a pair.
    int sizeMode() const { return (isOperandSize16() ? 1 : 0) | (isByteForm() ? 2 : 0); }
    int generalRegister(SizeClass size, int number) const;
    const OperandFacts* operandFacts(int row) const
    {
        return m_descriptor && row >= 1 && row <= 3 ? &m_descriptor->m_facts.operands[row - 1] : nullptr;
    }

    std::uint8_t m_prefixBytes = 0;
    std::uint8_t m_length = 0;
    bool m_twoByte = false;
    bool m_truncated = false;
    bool m_bareModRM = false;
    // Kept with the descriptor: every ModR/M question asks it.
    bool m_movesSpecialRegister = false;
};

} // namespace olv::native
