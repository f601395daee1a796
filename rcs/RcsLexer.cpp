/*
 * Splits an archive held fully in memory into tokens and offers the parser steps built on them:
 * accept or expect a token, read or skip keyword phrases, and take "@" strings. The state is
 * always one token (m_type, m_text) plus one character after it (m_look, -1 at the end), and
 * setInput primes both. A string token is only announced: its content stays unread until
 * readString, readRawString or skipString is called, and nextToken must follow to move on. Bytes
 * consumed through readByte and readStringContent are also passed to the copy stream, if one is
 * set.
 */
#include "rcs/RcsLexer.h"

#include "rcs/ERcs.h"
#include "rcs/RcsCharClass.h"

#include <cstring>

namespace olv::rcs {

namespace {

bool isBlank(int c)
{
    // The end marker -1 must be caught before the cast, which would turn it into 255 and classify
    // it as a character.
    if (c < 0)
        return false;
    const RcsCharClass k = rcsCharClass(static_cast<unsigned char>(c));
    return k == RcsCharClass::Space || k == RcsCharClass::Newline;
}

} // namespace

RcsLexer::~RcsLexer()
{
    try {
        flushCopy();
    } catch (...) {
        // Nothing can be reported from here; a caller that cares detaches the stream first.
    }
}

void RcsLexer::setInput(InputStream* in)
{
    m_bytes = in ? readAll(*in) : std::vector<std::uint8_t>();
    m_pos = 0;
    m_type = kNone;
    m_text = String();
    m_look = -1;
    // nextToken needs a lookahead, so the first character is read before it. A stream with no
    // tokens throws UnexpectedEof here, while a null stream just leaves the lexer empty with type
    // kNone.
    if (in) {
        m_look = nextChar();
        nextToken();
    }
}

void RcsLexer::setCopyStream(OutputStream* out)
{
    // Pending bytes belong to the old stream and must leave before the switch. The current
    // lookahead has already been consumed, so the new stream starts with the byte after it.
    flushCopy();
    m_copy = out;
}

void RcsLexer::flushCopy()
{
    if (m_copy && !m_copied.empty())
        m_copy->write(m_copied.data(), static_cast<int>(m_copied.size()));
    m_copied.clear();
}

void RcsLexer::copy(const std::uint8_t* data, std::size_t n, bool keepCR)
{
    if (!m_copy)
        return;
    for (std::size_t i = 0; i < n; ++i)
        if (keepCR || data[i] != '\r')
            m_copied.push_back(static_cast<char>(data[i]));
    if (m_copied.size() >= 65536)
        flushCopy();
}

int RcsLexer::readByte(bool keepCR)
{
    if (m_pos >= m_bytes.size())
        return -1;
    const std::uint8_t c = m_bytes[m_pos++];
    copy(&c, 1, keepCR);
    return c;
}

int RcsLexer::nextChar()
{
    // Carriage returns vanish outside raw strings, so the tokens are the same for CRLF and LF line
    // ends.
    int c;
    do
        c = readByte(false);
    while (c == '\r');
    return c;
}

void RcsLexer::nextToken()
{
    while (isBlank(m_look))
        m_look = nextChar();
    // Running out of input is an error, not a token. Each method that advances past a token
    // therefore needs another one behind it, even when the token it consumed was valid.
    if (m_look < 0)
        throw ERcsLex(LexError::UnexpectedEof);
    const RcsCharClass k = rcsCharClass(static_cast<unsigned char>(m_look));
    m_text = String();
    switch (k) {
    case RcsCharClass::Colon:
        m_type = kColon;
        m_look = nextChar();
        return;
    case RcsCharClass::Semicolon:
        m_type = kSemicolon;
        m_look = nextChar();
        return;
    case RcsCharClass::At:
        // m_look stays on the opening "@" and m_pos just behind it, where readStringContent
        // starts. Calling nextToken again without reading the string yields the same token.
        m_type = kString;
        return;
    default:
        break;
    }
    if (!isRcsTokenChar(k))
        throw ERcsLex(LexError::UnknownCharacter, static_cast<char>(m_look));
    std::string run;
    bool identifier = false;
    while (m_look >= 0) {
        const RcsCharClass c = rcsCharClass(static_cast<unsigned char>(m_look));
        if (!isRcsTokenChar(c))
            break;
        // A single letter or id character anywhere makes the whole run an identifier: "12" is a
        // number, "12a" an identifier.
        identifier |= isRcsLetterOrIdChar(c);
        run.push_back(static_cast<char>(m_look));
        m_look = nextChar();
    }
    m_type = identifier ? kIdentifier : kNumber;
    m_text = String(std::move(run));
}

bool RcsLexer::accept(int type)
{
    if (m_type != type)
        return false;
    nextToken();
    return true;
}

bool RcsLexer::acceptKeyword(const String& keyword)
{
    if (m_type != kIdentifier || m_text != keyword)
        return false;
    m_text = String();
    nextToken();
    return true;
}

void RcsLexer::expectKeyword(const String& keyword)
{
    if (!acceptKeyword(keyword))
        throw ERcsLex(LexError::MissingKeyword, keyword);
}

void RcsLexer::expectKeywordString(const String& keyword)
{
    expectKeyword(keyword);
    if (m_type != kString)
        throw ERcsLex(LexError::MissingString, keyword);
}

void RcsLexer::expectSemicolon(const String& keyword)
{
    if (m_type != kSemicolon)
        throw ERcsLex(LexError::MissingSemicolon, keyword);
    nextToken();
}

String RcsLexer::takeId()
{
    // An empty answer means that no identifier was there and nothing was consumed; a real one has
    // at least one character. The text is saved first because nextToken overwrites m_text.
    if (m_type != kIdentifier)
        return String();
    String text = m_text;
    nextToken();
    return text;
}

String RcsLexer::takeNum()
{
    if (m_type != kNumber)
        return String();
    String text = m_text;
    nextToken();
    return text;
}

// Reads from just after an opening "@" through the closing one; `out` may be null to skip.
void RcsLexer::readStringContent(std::string* out, bool keepCR)
{
    for (;;) {
        const std::uint8_t* base = m_bytes.data() + m_pos;
        const std::size_t left = m_bytes.size() - m_pos;
        // Inside a string "@@" stands for one "@". For "a@@b@" the first round appends "a", sees
        // the second "@" and appends one, and the next round appends "b" and finds the closing
        // "@", giving "a@b". The copy stream gets the doubled form as stored.
        const void* found = left ? std::memchr(base, '@', left) : nullptr;
        if (!found) {
            m_pos = m_bytes.size();
            throw ERcsLex(LexError::UnexpectedEof);
        }
        const std::size_t n = static_cast<const std::uint8_t*>(found) - base;
        if (out) {
            for (std::size_t i = 0; i < n; ++i)
                if (keepCR || base[i] != '\r')
                    out->push_back(static_cast<char>(base[i]));
        }
        copy(base, n + 1, keepCR);
        m_pos += n + 1;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '@') {
            copy(&m_bytes[m_pos], 1, keepCR);
            ++m_pos;
            if (out)
                out->push_back('@');
            continue;
        }
        // Only the lookahead moves past the string; m_type remains kString until the caller calls
        // nextToken.
        m_look = nextChar();
        return;
    }
}

String RcsLexer::readString()
{
    std::string content;
    readStringContent(&content, false);
    return String(std::move(content));
}

String RcsLexer::readRawString()
{
    std::string content;
    readStringContent(&content, true);
    return String(std::move(content));
}

void RcsLexer::skipString()
{
    readStringContent(nullptr, false);
}

bool RcsLexer::readKeywordValue(const String& keyword, bool optionalKeyword, int type, bool optionalValue,
                                String& out)
{
    if (!acceptKeyword(keyword)) {
        if (optionalKeyword)
            return false;
        throw ERcsLex(LexError::MissingKeyword, keyword);
    }
    // True means that the keyword was there, not that it had a value: for "branch;" with
    // optionalValue, out is left as the caller set it. A value of another type is not skipped but
    // ends in an exception.
    if (m_type == type) {
        out = type == kString ? readString() : m_text;
        nextToken();
        expectSemicolon(keyword);
        return true;
    }
    if (!optionalValue)
        throw ERcsLex(LexError::MissingKeyword, keyword);
    expectSemicolon(keyword);
    return true;
}

bool RcsLexer::skipKeywordValue(const String& keyword, bool optional)
{
    if (!acceptKeyword(keyword)) {
        if (optional)
            return false;
        throw ERcsLex(LexError::MissingKeyword, keyword);
    }
    // At most one value token is skipped, so a phrase with two values fails at expectSemicolon;
    // skipPhrase takes any number.
    if (m_type != kSemicolon) {
        if (m_type == kString)
            skipString();
        nextToken();
    }
    expectSemicolon(keyword);
    return true;
}

void RcsLexer::skipPhrase()
{
    for (;;) {
        if (m_type == kSemicolon) {
            nextToken();
            return;
        }
        // The content must be skipped before nextToken, which would otherwise stay on the same
        // string and never end the loop. It also keeps a ";" inside a string from ending the
        // phrase.
        if (m_type == kString)
            skipString();
        nextToken();
    }
}

void RcsLexer::skipToKeyword(const String& keyword)
{
    // Stops in front of the keyword without consuming it, and also at the first phrase that does
    // not start with an identifier.
    while (m_type == kIdentifier && m_text != keyword)
        skipPhrase();
}

void RcsLexer::seekKeyword(const String& keyword)
{
    // Unlike skipToKeyword this passes over phrases of any kind and consumes the keyword. Only the
    // start of a phrase is compared, so a value spelled like the keyword does not match. A missing
    // keyword ends in UnexpectedEof.
    while (m_type != kIdentifier || m_text != keyword)
        skipPhrase();
    nextToken();
}

String RcsLexer::readNewPhrases(const String& stopKeyword)
{
    if (m_type != kIdentifier || m_text == stopKeyword)
        return String();
    // The first word has already been read as a token, so it is put back by hand; the rest is
    // gathered character by character from m_look to keep the phrases' spacing.
    std::string buffer = m_text.str();
    const std::string_view stop = stopKeyword.view();
    for (;;) {
        if (m_look < 0)
            throw ERcsLex(LexError::UnexpectedEof);
        const RcsCharClass k = rcsCharClass(static_cast<unsigned char>(m_look));
        switch (k) {
        case RcsCharClass::Digit:
        case RcsCharClass::Upper:
        case RcsCharClass::Lower:
        case RcsCharClass::Dot:
        case RcsCharClass::Space:
        case RcsCharClass::Colon:
        case RcsCharClass::Newline:
            buffer.push_back(static_cast<char>(m_look));
            m_look = nextChar();
            continue;
        case RcsCharClass::At:
            buffer.push_back('@');
            {
                std::string content;
                readStringContent(&content, false);
                // readStringContent has reduced each "@@" to "@", so it is doubled again to keep
                // the gathered text readable as archive syntax.
                for (char c : content) {
                    buffer.push_back(c);
                    if (c == '@')
                        buffer.push_back('@');
                }
            }
            buffer.push_back('@');
            continue;
        case RcsCharClass::Semicolon:
            break;
        default:
            throw ERcsLex(LexError::UnknownCharacter, static_cast<char>(m_look));
        }

        buffer.push_back(';');
        m_look = nextChar();
        if (m_look == '\n') {
            buffer.push_back('\n');
            m_look = nextChar();
        }
        while (isBlank(m_look))
            m_look = nextChar();
        // Another phrase must start with a lower-case letter. Anything else, such as the number of
        // the next delta, ends the gathering and becomes the current token.
        if (m_look < 0 || rcsCharClass(static_cast<unsigned char>(m_look)) != RcsCharClass::Lower) {
            nextToken();
            return String(std::move(buffer));
        }
        std::size_t matched = 0;
        // There is no way to step back, so the stop word is compared while it is consumed. With
        // stop "desc", the word "date" matches only "d"; that letter is appended below and the
        // loop goes on with "ate".
        while (matched < stop.size() && m_look == static_cast<unsigned char>(stop[matched])) {
            ++matched;
            m_look = nextChar();
        }
        // The word must also end here: "description" matches all of "desc" but goes on with "r",
        // so it counts as a phrase. On a real match the characters are already consumed, so the
        // token is set by hand.
        if (matched == stop.size() &&
            (m_look < 0 || !isRcsTokenChar(rcsCharClass(static_cast<unsigned char>(m_look))))) {
            m_type = kIdentifier;
            m_text = stopKeyword;
            return String(std::move(buffer));
        }
        buffer.append(stop.substr(0, matched));
    }
}

// The view points into m_bytes and is valid only until the next setInput. It holds the bytes as
// stored, carriage returns included, and they do not pass through the copy stream.
std::string_view RcsLexer::takeRest()
{
    // A lookahead is always the last byte read.
    const std::size_t from = m_look >= 0 && m_pos > 0 ? m_pos - 1 : m_pos;
    const std::string_view rest(reinterpret_cast<const char*>(m_bytes.data()) + from, m_bytes.size() - from);
    m_pos = m_bytes.size();
    m_look = -1;
    return rest;
}

bool RcsLexer::skipWhitespace()
{
    // Reads with carriage returns kept, so they reach the copy stream too. Unlike nextToken, it
    // reports the end of input by answering false.
    while (m_look >= 0 && isBlank(m_look))
        m_look = readByte(true);
    return m_look >= 0;
}

} // namespace olv::rcs
