// Texts handled line by line: the line streams that rebuilding and keyword expansion work on.
//
// A line ends at LF, which readLine leaves off; every other byte, CR included, stays in the
// line. A text that ends with LF reads as its lines followed by one empty line with isEOF
// set; a text without a final LF gives its last line with isEOF set. Writing a line with
// `newline` puts back the LF, so a copy made line by line is the text byte for byte.
#pragma once

#include "platform/runtime/Streams.h"

#include <string_view>
#include <vector>

namespace olv::rcs {

class LineInputStream : public Interface {
public:
    static constexpr Guid IID = Guid::parse("7a4e0010-3c2b-4d19-9e61-52f0aa100001");
    static constexpr const char* s_interfaceName = "LineInputStream";

    // The last readLine met the end of the text.
    virtual bool isEOF() = 0;
    // The next line without its LF.
    virtual String& readLine(String& out) = 0;
    // Writes every byte not yet read to out, NUL bytes included.
    virtual void copyRest(OutputStream* out) = 0;
};

class LineOutputStream : public Interface {
public:
    static constexpr Guid IID = Guid::parse("7a4e0010-3c2b-4d19-9e61-52f0aa100002");
    static constexpr const char* s_interfaceName = "LineOutputStream";

    // The line's bytes, then LF when newline is set.
    virtual void writeLine(const String& line, bool newline) = 0;
};

// Block reads over an input stream, for readers that look at bytes a run at a time.
class StreamBytes {
public:
    explicit StreamBytes(InputStream* in) : m_in(in) {}
    // The bytes read and not yet taken; empty only at the end of the stream.
    std::string_view peek();
    void take(std::size_t n) { m_pos += n; }

private:
    InputStream* m_in;
    std::vector<char> m_buffer = std::vector<char>(16384);
    std::size_t m_pos = 0, m_end = 0;
    bool m_atEnd = false;
};

// Lines of an input stream.
class InputLineReader : public Extends<InputLineReader, Object, LineInputStream> {
public:
    static constexpr const char* s_className = "InputLineReader";
    explicit InputLineReader(InputStream* in);

    bool isEOF() override { return m_eof; }
    String& readLine(String& out) override;
    void copyRest(OutputStream* out) override;

private:
    Ref<InputStream> m_in;
    StreamBytes m_bytes;
    bool m_eof = false;
};

// Lines written to an output stream, or to a new in-memory byte array when none is given.
class OutputLineWriter : public Extends<OutputLineWriter, Object, LineOutputStream> {
public:
    static constexpr const char* s_className = "OutputLineWriter";
    explicit OutputLineWriter(OutputStream* out = nullptr);
    // Flushes the stream; a failure there is reported by the explicit flush writers make.
    ~OutputLineWriter() override;

    void writeLine(const String& line, bool newline) override;
    void flush() { m_out->flush(); }
    OutputStream* getStream() const { return m_out.get(); }
    // What was written, readable from its start, when the stream is an in-memory one; none
    // otherwise.
    Ref<InputStream> getInputStream() const;

private:
    Ref<OutputStream> m_out;
};

// Copies the lines of `in` to `out` until the line read with isEOF (nothing when `in` is
// already at its end).
void copyLineStream(LineInputStream* in, LineOutputStream* out);
// Copies every byte of `in` to `out`, NUL bytes included.
void copyByteStream(InputStream* in, OutputStream* out);
// Copies `count` lines (-1: all that are left; 0 or less: none); `out` may be null to skip
// them. Fewer lines left than asked for is ERcsEdit code 7: the empty line that follows a
// final LF is no line of the text.
void copyTextLines(LineInputStream* in, LineOutputStream* out, int count);

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::InputLineReader>;
extern template class olv::ClassRecord<olv::rcs::OutputLineWriter>;
