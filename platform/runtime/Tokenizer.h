// Tokenizer: the scanner that turns text into tokens of a TokenDictionary, row by row.
//
// The scanner (parseToken) looks at the current place of the current row and reports a code
// for what starts there: an operator's id (the longest operator of the dictionary that
// matches), or one of the negative kScan codes for a name, a number, blanks, a line end, a
// line continuation, a stray character or the end of the input. The text it took is the
// current token of the row reader (RowStringTokenizer). nextToken then asks isCommentStart
// whether that code opens a comment (read up to the code for which isCommentEnd answers
// true) and otherwise hands the code to makeToken, which makes the token and may take more
// text first (a string up to its closing quote, a block comment across rows). A subclass
// overrides these four in that order; everything else is the scanner's own, non-virtual work.
// When makeToken leaves the place where the token began, the place moves past the token; a
// line end is never offered as a comment start and moves to the next row. A nextToken
// override that takes nothing (at the end of a row it should leave the line end to the
// scanner) makes tokenize take one token with the scanner, so no subclass can hold the
// tokenizer in place.
//
// Rows end at "\n", "\r\n" or a lone "\r"; a line end is a newline token of its own, and a
// line continuation (the continuation character or the operator dictionary's continuation
// text, followed by nothing but blanks) a token before it. Bytes from 0x80 up belong to
// names, so text in UTF-8, or not in it, tokenizes without splitting a character.
#pragma once

#include "CodeObject.h"
#include "Streams.h"
#include "TokenDictionary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace olv {

// The current row and the place in it: where the scan stands and the token it delimits.
class RowStringTokenizer {
public:
    // Character classes the scanner and the row reader share (bits of a 256-entry table).
    static constexpr std::uint8_t kBlank = 1;       // blank inside a row
    static constexpr std::uint8_t kDigit = 2;       // starts a number
    static constexpr std::uint8_t kNameStart = 4;   // starts a name
    static constexpr std::uint8_t kNamePart = 8;    // continues a name
    static constexpr std::uint8_t kNumberPart = 16; // continues a number
    static constexpr std::uint8_t kOperatorStart = 32;
    static constexpr std::uint8_t kContinuationStart = 64;
    // Starts a name whatever follows: the scanner tries nothing else there.
    static constexpr std::uint8_t kNameHere = 128;

    std::string_view getRow() const { return {m_data, static_cast<std::size_t>(m_length)}; }
    int getLength() const { return m_length; }
    int getPosition() const { return m_pos; }
    void setPosition(int pos) { m_pos = clamp(pos); }
    bool isAtEnd() const { return m_pos >= m_length; }

    int getTokenStart() const { return m_start; }
    int getTokenEnd() const { return m_end; }
    // Delimits a token; both ends are kept inside the row.
    void setToken(int start, int end)
    {
        m_start = clamp(start);
        m_end = clamp(end < start ? start : end);
    }
    // An empty token at the current place.
    void startToken() { m_start = m_end = m_pos; }
    std::string_view getToken() const
    {
        return {m_data + m_start, static_cast<std::size_t>(m_end - m_start)};
    }
    int getTokenLength() const { return m_end - m_start; }
    // Moves the place past the current token.
    void skipToken() { m_pos = m_end; }

    // Looks for a character in the rest of the row after the token, passing over whatever
    // follows the escape character (a doubled character when the escape character is the
    // one looked for, as in "a""b"). When found, the token is extended over it and its index
    // is answered; -1 otherwise, the token unchanged.
    int findCharacter(int c);
    // The same for a text (no escapes).
    int findText(std::string_view text);
    // Extends the token to the end of the row.
    void extendToRowEnd() { m_end = m_length; }
    // Extends the token over the name characters that follow it; answers its new end.
    int findIdentifierEnd();

    char getEscapeChar() const { return m_escape; }
    void setEscapeChar(char c)
    {
        m_escape = c;
        forgetSearches();
    }

private:
    friend class Tokenizer;
    int clamp(int i) const { return i < 0 ? 0 : (i > m_length ? m_length : i); }
    void setRow(const char* data, int length);
    void forgetSearches()
    {
        m_failedCount = 0;
        m_failed.clear();
        m_failedTextFrom = -1;
    }
    int searchBit(char c);

    const char* m_data = "";
    int m_pos = 0;
    int m_start = 0;
    int m_end = 0;
    char m_escape = 0;
    const std::uint8_t* m_classes = nullptr;
    // Apart from the place: a load of both would wait for the store of the place just made.
    int m_length = 0;

    // Searches that found nothing on this row. A search that fails passes the same places
    // as every later one from any of them, so without this a row such as "\"\"\"... would be
    // searched to its end once for every quote in it. Per place, bit b: a search for
    // m_failedChars[b] from here finds nothing.
    std::vector<std::uint8_t> m_failed;
    std::array<char, 8> m_failedChars{};
    int m_failedCount = 0;
    String m_failedText;
    int m_failedTextFrom = -1;
};

class Tokenizer : public Extends<Tokenizer, CodeObject> {
public:
    static constexpr const char* s_className = "Tokenizer";

    // Scan codes other than operator ids (which are 0 or more).
    static constexpr int kScanEnd = -1;
    static constexpr int kScanIdentifier = -2;
    static constexpr int kScanNumber = -3;
    static constexpr int kScanWhiteSpace = -4;
    static constexpr int kScanNewline = -5;
    static constexpr int kScanContinuation = -6;
    static constexpr int kScanSymbol = -7;

    // A new tokenizer with a new empty dictionary; names may hold "_".
    Tokenizer();
    explicit Tokenizer(Ref<TokenDictionary> dictionary);
    ~Tokenizer() override;

    // The next token, the empty token at the end of the input.
    virtual Token nextToken();
    // Whether the text the scanner found (its code) opens a comment. None does here.
    virtual bool isCommentStart(int code);
    // Whether, inside a comment opened by `startCode`, the text found (`code`) closes it. A
    // line end that closes a comment stays out of it and becomes the next token.
    virtual bool isCommentEnd(int startCode, int code);
    // The token for the code the scanner reported; the text is the row reader's token.
    virtual Token makeToken(int code);

    TokenDictionary* getDictionary() const { return m_dictionary; }
    // Also reads the operator dictionary's name characters and continuation text again.
    void setDictionary(Ref<TokenDictionary> dictionary);

    // The text to tokenize, from its first row. The tokenizer keeps its own copy.
    void setInput(std::string_view text);
    void setInput(std::vector<std::uint8_t>&& bytes);
    // The rest of the stream as the text (IllegalArgumentException past 2 GiB, where token
    // columns end; what the stream throws).
    void setInput(InputStream& in);
    // Makes one row the whole input (the next row of an editor, a search text).
    void setNextRowString(std::string_view row);
    // Lets go of the input. Its memory serves the next input of a tokenizer of this thread.
    void clearInput();
    // Appends every token of the input to `out`; answers how many.
    int tokenize(TokenArray& out);
    bool isAtEnd() const;

    // The scanner: the code of what starts at the current place (see the class comment).
    int parseToken();
    int getTokenLength() const { return m_row.getTokenLength(); }
    // The text from the current token's start up to and including the next `endText`, found
    // from the token's end on, across rows; to the end of the input when there is none. The
    // place moves past it.
    String parseMultiLineText(std::string_view endText);
    // The text from the current token's start up to and including the next `close` that no
    // escape character takes, read on over line ends the escape character joins (a backslash
    // at a row's end in C) and, once past one, up to the end of the input when that comes
    // first; `closed` tells whether `close` was found. Empty, the place unchanged, when a row
    // ends without a joined line end or the text closes before one.
    String parseSplicedText(char close, bool& closed);

    // Whether the bytes beside a word tell the tokens there: no token ends between two of the
    // bytes a word is made of (ASCII letters, digits, "_", as grep -w reads words), and a
    // token holding such bytes is either one word spelled as it stands (a name, keyword or
    // number) or holds a byte of another kind (a string, a preprocessor word, a comment). Only
    // comments run across rows, and only a row inside one may be a bare word. The class vouches
    // for its own tokens (keepsWordsWholeByRule); this checks what its settings and dictionary
    // add.
    bool keepsWordsWhole();

    RowStringTokenizer& getRowReader() { return m_row; }
    // The row cursor: the current row (from 0) and the place in it.
    int getRow() const { return m_rowIndex; }
    int getColumn() const { return m_row.getPosition(); }

    char getEscapeChar() const { return m_row.getEscapeChar(); }
    void setEscapeChar(char c) { m_row.setEscapeChar(c); }
    char getContinuationChar() const { return m_continuation; }
    void setContinuationChar(char c);
    // Characters accepted inside names besides letters and digits ("_" unless set).
    const String& getIdentifierChars() const { return m_identifierChars; }
    void setIdentifierChars(String chars);

protected:
    // Reads a comment opened by the current token, as nextToken does.
    Token readComment(int startCode);
    // Declares that this class's isCommentStart and makeToken answer every code but those
    // listed exactly as the scanner's own do (no comment, the scanner's token), so that
    // nextToken makes those tokens without asking them, and that where isPlainPlace answers
    // true nextToken itself does what the scanner's does for them: tokenize then takes such
    // tokens in a loop of its own, row after row, up to the next listed code. A subclass that
    // overrides a hook again declares its own list; without a declaration every hook is asked
    // for every token.
    void setSpecialCodes(std::span<const int> codes);
    void setSpecialCodes(std::initializer_list<int> codes)
    {
        setSpecialCodes(std::span<const int>(codes.begin(), codes.size()));
    }
    // The class's part of keepsWordsWhole: whether its own tokens (makeToken, comments) keep
    // to it. The scanner's do; a subclass says so for what it adds, none does by default.
    virtual bool keepsWordsWholeByRule() const { return typeid(*this) == typeid(Tokenizer); }
    // See setSpecialCodes; asked only once codes are declared.
    virtual bool isPlainPlace() const { return true; }
    // Turns the bytes of a new input into the text to tokenize (a file kind whose files come in
    // other encodings decodes them here); the bytes are the text as they stand by default.
    virtual void decodeInput(std::vector<std::uint8_t>&) {}
    // Numbers go on over the sign and digits of an exponent ("1e-3", "0x1p+4", and "0p-24" of
    // "0x1.0p-24"), as the C-family languages read them; a number otherwise stops before a sign.
    void setNumbersTakeSignedExponents() { m_signedExponents = true; }
    // Rows entered since the tokenizer was made, across inputs: state a subclass keeps for one
    // row compares it to tell whether it still stands on that row.
    std::uint64_t getRowSerial() const { return m_rowSerial; }

private:
    friend class TokenDictionary;
    struct Borrowed {};
    // Scans with a dictionary it does not hold (text look-ups of the dictionary itself).
    Tokenizer(TokenDictionary& dictionary, Borrowed);

    void prepare();
    void prepareIfChanged()
    {
        if (!m_prepared)
            prepare();
    }
    // Takes the thread's spare input memory, or gives it back.
    void takeSpareInput();
    void keepSpareInput();
    // Puts the byte after the text that ends every scan loop (see m_input).
    void endInput();
    // Back to the first row of the input.
    void restart();
    void enterRow(std::size_t begin);
    bool nextRow();
    void moveTo(std::size_t offset);
    int matchContinuation(int pos) const;
    Token takeToken(int code);
    int scan();
    int nameEnd(const char* s, int end) const;
    // The end of a number scanned from `start` to `end`, taken on over a signed exponent when
    // the settings say so.
    int numberEnd(const char* s, int start, int end, int length) const
    {
        const char last = static_cast<char>(s[end - 1] | 0x20);
        return m_signedExponents && (last == 'e' || last == 'p') ? signedExponentEnd(s, start, end, length)
                                                                 : end;
    }
    int signedExponentEnd(const char* s, int start, int end, int length) const;
    Token scannerToken(int code);
    void takePlainTokens(TokenArray& out);
    void takePlainTokens(TokenArray& out, std::size_t& batched);
    [[gnu::always_inline]] void addToBatch(TokenArray& out, std::size_t& batched, Token token)
    {
        m_batch[batched++] = token;
        if (batched == m_batch.size()) [[unlikely]]
            handOverBatch(out, batched);
    }
    [[gnu::noinline]] void handOverBatch(TokenArray& out, std::size_t& batched);
    // One load, whatever the code: the list ends with a code that is not special.
    bool isSpecial(int code) const
    {
        const auto i = std::min(static_cast<std::size_t>(code - kScanSymbol), m_special.size() - 1);
        return !m_specialDeclared || m_special[i];
    }

    Ref<TokenDictionary> m_held;
    TokenDictionary* m_dictionary = nullptr;
    const OperatorDictionary* m_operators = nullptr;
    String m_continuationText;
    char m_continuation = 0;
    String m_identifierChars = "_";
    std::array<std::uint8_t, 256> m_classes{};
    // The classes above and the settings they come from agree (setters only note a change).
    bool m_prepared = false;
    // Name characters are letters, digits, bytes from 0x80 and these (see nameEnd).
    bool m_wideNames = false;
    bool m_signedExponents = false;
    std::array<char, 2> m_nameExtras{};
    // The codes the hooks are asked for, by code - kScanSymbol, once a subclass declared them;
    // one more after the highest.
    bool m_specialDeclared = false;
    std::vector<std::uint8_t> m_special;
    // The tokens tokenize has made and not yet put into its array: stored in turn here and
    // handed over 64 at a time (and when it stops, by an exception too), a store per token
    // rather than a call that grows the array.
    std::array<Token, 64> m_batch;
    std::size_t m_batched = 0;

    const char* base() const { return reinterpret_cast<const char*>(m_input.data()); }

    // The text, then a line feed that belongs to no row and a few more bytes: every row ends
    // before a line end or that byte, none of which is blank or part of a name or number, so
    // the scan loops need no test of the row's length.
    std::vector<std::uint8_t> m_input;
    std::size_t m_size = 0;     // of the text
    std::size_t m_rowBegin = 0; // offset of the current row
    std::size_t m_rowEnd = 0;   // offset of its line end
    int m_termLength = 0;       // length of that line end, 0 on the last row
    int m_termKind = Token::kNewlineLF;
    int m_rowIndex = 0;
    std::uint64_t m_rowSerial = 0;
    RowStringTokenizer m_row;
};

} // namespace olv

extern template class olv::ClassRecord<olv::Tokenizer>;
