// The three readers through which every text parser walks a tokenized document.
// TokenParser reads the token array in order and counts the line ends it passes (the parsers'
// line numbers). SkipWhiteSpaceTokenParser hands out only significant tokens and records in
// its gap flags what it skipped in front of each. BufferedTokenParser keeps the significant
// tokens of the object being parsed, for look-ahead and for going back to a mark after a failed
// attempt. No reader throws: the end of the input is the empty token.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/TokenArray.h"
#include "platform/runtime/TokenDictionary.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace olv::parsing {

struct ITokenIterator : Interface {
    static constexpr Guid IID = Guid::parse("40D2FE47-DAEB-442A-AE08-4F996B049904");
    static constexpr const char* s_interfaceName = "ITokenIterator";
    virtual bool hasMoreTokens() = 0;
    virtual Token peekToken() = 0;
    virtual Token nextToken() = 0;
    virtual bool ungetToken() = 0;
};

struct IBufferedTokenIterator : Interface {
    static constexpr Guid IID = Guid::parse("59147D26-A53A-459E-8E19-E8B0645A2723");
    static constexpr const char* s_interfaceName = "IBufferedTokenIterator";
    virtual bool hasMoreTokens() = 0;
    virtual Token peekToken() = 0;
    virtual Token nextToken() = 0;
    virtual bool ungetToken() = 0;
    virtual int ungetTokens(int n) = 0;
    virtual void mark() = 0;
    virtual void reset() = 0;
};

// The three are final: the parsers call them for every token, and the calls go direct.
class TokenParser final : public Extends<TokenParser, CodeObject, ITokenIterator> {
public:
    static constexpr const char* s_className = "TokenParser";

    TokenParser() = default;
    explicit TokenParser(Ref<TokenArray> tokens) : m_tokens(std::move(tokens)) {}

    bool hasMoreTokens() override { return m_readIndex < count(); }
    Token peekToken() override { return peekAt(0); }
    Token nextToken() override
    {
        if (m_readIndex >= count())
            return Token();
        const Token t = m_tokens->get(m_readIndex++);
        if (t.isNewline())
            ++m_lineCount;
        else if (t.isString())
            m_lineCount += linesOf(t);
        return t;
    }
    bool ungetToken() override
    {
        ungetTokens(1);
        return true;
    }
    // The token n places after the next one (0: the next one), without moving.
    Token peekAt(int n) const;
    // Steps back n tokens, taking back the line ends stepped over; never before the first.
    int ungetTokens(int n);

    // Line ends passed so far: line end tokens, and with the tokens' dictionary set, the line
    // ends inside a string or character literal that runs over rows as one token (joined by a
    // backslash in C, a Java text block, a C# verbatim string).
    int getLineCount() const { return m_lineCount; }
    void setDictionary(Ref<TokenDictionary> dictionary) { m_dictionary = std::move(dictionary); }
    int getReadIndex() const { return m_readIndex; }
    TokenArray* getTokens() const { return m_tokens.get(); }
    // As made anew over these tokens: at the first, no line passed, no dictionary.
    void restart(Ref<TokenArray> tokens)
    {
        m_tokens = std::move(tokens);
        m_dictionary.reset();
        m_readIndex = 0;
        m_lineCount = 0;
    }

private:
    int count() const { return m_tokens ? m_tokens->getCount() : 0; }
    // The line ends the token stands for: 1 for a line end, the joined ones in a literal.
    int linesOf(Token token) const;
    int m_lineCount = 0;
    int m_readIndex = 0;
    Ref<TokenArray> m_tokens;
    Ref<TokenDictionary> m_dictionary;
};

class SkipWhiteSpaceTokenParser final
    : public Extends<SkipWhiteSpaceTokenParser, CodeObject, ITokenIterator> {
public:
    static constexpr const char* s_className = "SkipWhiteSpaceTokenParser";

    // Gap flags: what was skipped in front of the token looked up last.
    static constexpr std::uint8_t kGapNewline = 1;
    static constexpr std::uint8_t kGapWhiteSpace = 2;
    static constexpr std::uint8_t kGapContinuation = 4;
    static constexpr std::uint8_t kGapEmptyLine = 8; // a line end after another: an empty line

    SkipWhiteSpaceTokenParser() = default;
    explicit SkipWhiteSpaceTokenParser(Ref<TokenParser> source) : m_source(std::move(source)) {}

    bool hasMoreTokens() override { return !peekToken().isEmpty(); }
    // The next significant token, looked up once and kept until nextToken takes it.
    Token peekToken() override;
    Token nextToken() override;
    // Puts the last token back (one step only; a second call puts the same one back). False
    // when there is none. The gap flags stay as they are.
    bool ungetToken() override;

    // A token follows without a line end in between.
    bool hasMoreOnLine();
    // No token follows on this line: the input ends, or a line end (not one joined by a line
    // continuation) comes first.
    bool isAtLineEnd();
    std::uint8_t getGapFlags() const { return m_gapFlags; }
    TokenParser* getSource() const { return m_source.get(); }
    // A token was looked up (or put back) and not taken yet: the source stands past it.
    bool holdsToken() const { return !m_current.isEmpty(); }
    // As made anew over the same source: nothing looked up, no gap seen.
    void restart()
    {
        m_current = Token();
        m_last = Token();
        m_gapFlags = 0;
    }

private:
    Ref<TokenParser> m_source;
    Token m_current;
    Token m_last;
    std::uint8_t m_gapFlags = 0;
};

class BufferedTokenParser final : public Extends<BufferedTokenParser, CodeObject, IBufferedTokenIterator> {
public:
    static constexpr const char* s_className = "BufferedTokenParser";
    static constexpr int kDefaultSizeLimit = 100;

    explicit BufferedTokenParser(int sizeLimit = kDefaultSizeLimit) : m_sizeLimit(sizeLimit) {}

    bool hasMoreTokens() override { return m_readPosition < count(); }
    // The buffered token at the read position; empty when all were handed out (the owner
    // refills the buffer, it never reads on its own).
    Token nextToken() override
    {
        return m_readPosition < count() ? m_buffer[static_cast<std::size_t>(m_readPosition++)] : Token();
    }
    Token peekToken() override { return get(m_readPosition); }
    bool ungetToken() override
    {
        ungetTokens(1);
        return true;
    }
    // Moves the read position back n, not before the first token; answers n.
    int ungetTokens(int n) override;
    // Marks the read position for reset. Drops the buffer when all was handed out, and the
    // tokens before the read position once the size limit is reached.
    void mark() override;
    // Back to the mark, when one is set and the read position is not before it.
    void reset() override;

    // The token handed out last; empty at position 0.
    Token previousToken() const { return get(m_readPosition - 1); }
    // Puts a token at the read position (appended at the end) and moves past it; the
    // unread tokens stay unread behind it. An empty token is ignored.
    void add(Token token, bool firstOnLine);
    // Removes the n tokens handed out last and moves the read position back over them; n is
    // cut to the tokens already handed out.
    void removeBefore(int n);

    Token get(int index) const
    {
        return index >= 0 && index < count() ? m_buffer[static_cast<std::size_t>(index)] : Token();
    }
    int getCount() const { return count(); }
    // Room for that many tokens before the buffer grows.
    void reserve(int n) { m_buffer.reserve(static_cast<std::size_t>(std::max(0, n))); }
    // As made anew with that size limit; the room the buffer had stays.
    void restart(int sizeLimit)
    {
        m_sizeLimit = sizeLimit;
        m_buffer.clear();
        m_readPosition = 0;
        m_mark = -1;
        m_lineStart = -1;
    }
    int getSizeLimit() const { return m_sizeLimit; }
    int getReadPosition() const { return m_readPosition; }
    int getMark() const { return m_mark; }
    // Buffer index of the last token added as the first of its line, or -1.
    int getLineStartIndex() const { return m_lineStart; }

private:
    int count() const { return static_cast<int>(m_buffer.size()); }
    int m_sizeLimit;
    std::vector<Token> m_buffer;
    int m_readPosition = 0;
    int m_mark = -1;
    int m_lineStart = -1;
};

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::TokenParser>;
extern template class olv::ClassRecord<olv::parsing::SkipWhiteSpaceTokenParser>;
extern template class olv::ClassRecord<olv::parsing::BufferedTokenParser>;
