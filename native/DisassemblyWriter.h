// Writes one line of Intel-syntax disassembly for a decoded instruction into a StringBuffer:
// the mnemonic, operands from column 20, blanks up to column 32 (counted over the whole
// buffer, so text the caller wrote first shifts nothing), and optionally the ModR/M and SIB
// fields. Relative branches print their signed offset ("rel "), memory operands always carry
// a segment prefix.
#pragma once

#include "native/X86Decoder.h"
#include "platform/runtime/String.h"

namespace olv::native {

class DisassemblyWriter {
public:
    DisassemblyWriter(const X86Decoder& decoder, StringBuffer& out) : m_decoder(&decoder), m_out(&out) {}

    void write(bool withModRMFields);

    void appendOperands();
    void appendOperand(int row);
    void appendOperandValue(std::uint8_t kindCode);
    void appendMemory();
    void appendMemory16();
    void appendSibMemory();
    void appendSegment();
    void appendSegmentPrefix(int registerId);
    void appendBaseRegister();
    void appendDisplacement();
    void appendHex(int value, bool minimal, bool fourDigits, bool isSigned);
    void appendSignedDecimal(int value);
    void appendDecimal(int value);
    void appendModRMFields();

private:
    void padTo(int column);
    void appendUnknown(const char* word);

    const X86Decoder* m_decoder;
    StringBuffer* m_out;
};

} // namespace olv::native
