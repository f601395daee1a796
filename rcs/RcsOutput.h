// The writer's side of RCS archive text: bytes, characters and "@"-quoted strings, buffered
// and handed to an output stream.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"

#include <string>
#include <string_view>

namespace olv::rcs {

class RcsOutput {
public:
    explicit RcsOutput(OutputStream* out = nullptr) : m_out(out) {}
    ~RcsOutput();
    RcsOutput(const RcsOutput&) = delete;
    RcsOutput& operator=(const RcsOutput&) = delete;

    // Flushes what was written to the previous stream.
    void setOutput(OutputStream* out);
    bool hasOutput() const { return m_out != nullptr; }
    void writeString(const String& s) { m_buffer += s.str(); }
    void writeBytes(std::string_view bytes) { m_buffer.append(bytes); }
    void writeChar(char c) { m_buffer.push_back(c); }
    void writeAt() { m_buffer.push_back('@'); }
    // Every character of s, `quote` doubled; then LF when asked and s is not empty.
    void writeDoubled(char quote, std::string_view s, bool addLineEnd);
    // "@", the doubled content, "@".
    void writeAtString(std::string_view s, bool addLineEnd);
    // Hands what is buffered to the stream once there is a block of it, without flushing
    // the stream, so that long writes do not pile up here.
    void drain();
    void flush();
    // Forgets the stream and what is buffered for it, writing nothing.
    void abandon();

private:
    void pass();

    OutputStream* m_out;
    std::string m_buffer;
};

} // namespace olv::rcs
