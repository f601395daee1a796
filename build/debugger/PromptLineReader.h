// Cuts a debugger's output into lines and recognises its prompt, which has no line end: ">"
// and a blank, or a thread and frame such as "main[1]" and a blank.
//
// A line ends at LF, CR LF or a lone CR (the character after a lone CR starts the next line),
// at a prompt (which keeps its blank), at the stream's end, or after 64 KiB, where a longer
// line is handed out in pieces. Only the stream's end ends the reading. TAB stays; every other
// control byte, NUL included, reads as "\xNN". Bytes above 0x7F are text: a line that is not
// UTF-8 is read as Windows-1252 and handed out in UTF-8.
//
// A bracket prompt is text of more than three characters that starts with no blank, holds no
// "=" or ":" and ends in "[" digits "]": value lines of jdb 17 such as
// "args = instance of java.lang.String[0] (id=414)" are no prompt.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"

#include <atomic>
#include <string>

namespace olv::build {

class PromptLineReader : public Extends<PromptLineReader, ObjectRefCount> {
public:
    static constexpr const char* s_className = "PromptLineReader";
    static constexpr std::size_t kMaxLine = 64 * 1024;
    // How the last line ended.
    enum class End { Newline, Prompt, Piece, EndOfStream };

    // Takes the stream and forgets the state of the one before.
    void setStream(Ref<InputStream> in);
    InputStream* getStream() const { return m_in.get(); }
    // Bytes ready to be read now (0 when none yet); -1, and the end flag set, once the stream
    // has ended and everything was read.
    int available();
    // The next line, waiting for its bytes; an empty text at the end.
    String readLine();

    End lastEnd() const { return m_end; }
    // Safe from any thread: the reader loop asks it between reads that others make.
    bool isEndOfStream() const { return m_eof.load(); }

    // A line as the reader hands it out: control bytes written out, other encodings in UTF-8.
    static String decodeLine(std::string_view raw);
    static String decodeLine(std::string&& raw);

private:
    int nextByte();
    bool isPrompt(const std::string& text) const;

    Ref<InputStream> m_in;
    std::string m_buffer;
    std::size_t m_pos = 0;
    int m_pending = -1; // the byte after a lone CR
    std::atomic<bool> m_eof{false};
    End m_end = End::Newline;
    String m_prompt = ">";
    bool m_bracketPrompt = true;
};

} // namespace olv::build
