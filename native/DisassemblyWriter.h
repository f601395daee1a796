// Writes one line of Intel-syntax disassembly for a decoded instruction into a StringBuffer:
// the mnemonic, operands from column 20, blanks up to column 32 (counted over the whole
// buffer, so text the caller wrote first shifts nothing), and optionally the ModR/M and SIB
// fields. Relative branches print their signed offset ("rel "), memory operands always carry
// a segment prefix.
//
// The text is gathered in the writer and handed to the StringBuffer in one piece when write
// ends and when the writer goes away: a dozen short appends to the buffer would each cost a
// call and a copy.
#pragma once

#include "native/PaddedName.h"
#include "native/X86Decoder.h"
#include "platform/runtime/String.h"

#include <cstring>
#include <string_view>

namespace olv::native {

class DisassemblyWriter {
public:
    DisassemblyWriter(const X86Decoder& decoder, StringBuffer& out) : m_decoder(&decoder), m_out(&out) {}
    ~DisassemblyWriter() { flush(); }
    DisassemblyWriter(const DisassemblyWriter&) = delete;
    DisassemblyWriter& operator=(const DisassemblyWriter&) = delete;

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
    // Longer than any line the writer makes, so that a line is one append.
    static constexpr std::size_t kLineCapacity = 160;

    void padTo(int column);
    void appendUnknown(std::string_view word);
    // Room for `n` more bytes (at most kLineCapacity) at the end of the line, which is handed
    // on first when it is too full.
    char* room(std::size_t n)
    {
        if (kLineCapacity - m_used < n) [[unlikely]]
            flush();
        return m_line + m_used;
    }
    // Inline, so that the copy of a literal has a constant size.
    void put(std::string_view text)
    {
        if (text.size() > kLineCapacity) [[unlikely]] {
            flush();
            m_out->append(text.data(), text.size());
            return;
        }
        std::memcpy(room(text.size()), text.data(), text.size());
        m_used += text.size();
    }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    template <std::size_t N>
    void put(const PaddedName<N>& name)
    {
        std::memcpy(room(N), name.text.data(), N);
        m_used += name.length;
    }
    void flush();

    const X86Decoder* m_decoder;
    StringBuffer* m_out;
    std::size_t m_used = 0;
    char m_line[kLineCapacity];
};

} // namespace olv::native
