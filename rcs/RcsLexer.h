// The lexer of RCS archive text: identifiers, numbers, ':', ';' and "@"-quoted strings (a
// doubled "@" stands for one). Outside stored texts every CR is dropped before anything
// sees it, so archives with CR LF and LF line ends read alike. Every failure is an ERcsLex;
// the input ending where a token, string or phrase must go on is code 2.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olv::rcs {

class RcsLexer {
public:
    // Token types; they are also the expected-type arguments of the keyword readers.
    static constexpr int kNone = 0;
    static constexpr int kColon = 10;
    static constexpr int kIdentifier = 11;
    static constexpr int kNumber = 12;
    static constexpr int kSemicolon = 13;
    static constexpr int kString = 14; // the content is not read while this token is current

    RcsLexer() = default;
    ~RcsLexer();
    RcsLexer(const RcsLexer&) = delete;
    RcsLexer& operator=(const RcsLexer&) = delete;

    // Takes everything the stream holds; with a stream, reads the first character and token.
    void setInput(InputStream* in);
    // While set, every character the lexer reads is also written to the stream as read (a
    // doubled "@" stays doubled). Setting another stream or none flushes what was copied.
    void setCopyStream(OutputStream* out);

    int getTokenType() const { return m_type; }
    const String& getTokenText() const { return m_text; }
    // The offset just past the last byte read, for error reports.
    std::size_t getPosition() const { return m_pos; }

    // The next character, CR dropped; -1 at the end of the input.
    int nextChar();
    void nextToken();
    bool accept(int type);
    bool acceptKeyword(const String& keyword);
    void expectKeyword(const String& keyword);
    void expectKeywordString(const String& keyword);
    void expectSemicolon(const String& keyword);
    // The identifier's (number's) text, and on to the next token; empty (no advance) when the
    // current token is something else.
    String takeId();
    String takeNum();
    // The content of the current string, CR dropped; the lookahead becomes the character
    // after the closing "@".
    String readString();
    // The same with every byte kept: stored revision texts may hold CR bytes of their own.
    String readRawString();
    void skipString();

    bool readKeywordValue(const String& keyword, bool optionalKeyword, int type, bool optionalValue,
                          String& out);
    bool skipKeywordValue(const String& keyword, bool optional);
    // Skips tokens up to and including the next ';' (strings whole).
    void skipPhrase();
    void skipToKeyword(const String& keyword);
    void seekKeyword(const String& keyword);
    // Phrases no reader understands, up to the stop keyword or the next token that does not
    // start with a small letter, as text to be written back unchanged.
    String readNewPhrases(const String& stopKeyword);
    // Skips spaces and newlines byte by byte; false at the end of the input.
    bool skipWhitespace();
    // Every byte not yet read, the lookahead included, NUL bytes and all; the lexer is then
    // at the end of its input.
    std::string_view takeRest();

private:
    int readByte(bool keepCR);
    void readStringContent(std::string* out, bool keepCR);
    void copy(const std::uint8_t* data, std::size_t n, bool keepCR);
    void flushCopy();

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    int m_look = -1;
    int m_type = kNone;
    String m_text;
    Ref<OutputStream> m_copy;
    std::string m_copied;
};

} // namespace olv::rcs
