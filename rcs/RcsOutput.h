// The writer's side of RCS archive text: bytes, characters and "@"-quoted strings, buffered
// and handed to an output stream.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"

#include <string>

namespace olv::rcs {

class RcsOutput {
public:
    explicit RcsOutput(OutputStream* out = nullptr) : m_out(out) {}
    ~RcsOutput();
    RcsOutput(const RcsOutput&) = delete;
    RcsOutput& operator=(const RcsOutput&) = delete;

    // Flushes what was written to the previous stream.
    void setOutput(OutputStream* out);
    void writeString(const String& s) { m_buffer += s.str(); }
    void writeChar(char c) { m_buffer.push_back(c); }
    // The character, twice when it is "@".
    void writeQuotedChar(char c);
    void writeAt() { m_buffer.push_back('@'); }
    // Every character of s, `quote` doubled; then LF when asked and s is not empty.
    void writeDoubled(char quote, const String& s, bool addLineEnd);
    // "@", the doubled content, "@".
    void writeAtString(const String& s, bool addLineEnd);
    void flush();

private:
    OutputStream* m_out;
    std::string m_buffer;
};

} // namespace olv::rcs
