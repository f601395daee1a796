// Tokenizers of the C-like languages. The runtime's scanner does the generic work (rows,
// names, numbers, white space, the longest operator) and hands each operator to makeToken by
// id; the code tokenizers take over there for strings and character literals (one string token
// each, up to the closing quote on the same row or, in C and C++, on a row a backslash joins to
// it), "#" words (a preprocessor token with its
// "#") and block comments. A line comment stays the operator "//" followed by the ordinary
// tokens of the rest of its row, which the parsers fold into a comment.
//
// TokenizerCode reads a block comment across rows as one comment token (kind 10).
// LineTokenizerCode gives one comment token per row of a block comment (kinds 12, 13 and 14
// for its first, middle and last row, 10 for one on a single row), so that every row's tokens
// stand on their own: an editor colours a file row by row with it. Its inside-comment flag
// carries over from one input to the next, so that rows handed over one by one continue a
// comment, as does a C string whose row a backslash joins to the next; a new file needs a new
// instance or clearComment().
#pragma once

#include "platform/runtime/Tokenizer.h"

namespace olv::parsing {

class TokenizerCode : public Extends<TokenizerCode, Tokenizer> {
public:
    static constexpr const char* s_className = "TokenizerCode";

    // With the runtime's own dictionary; escape and line-continuation characters are the
    // backslash, and names may hold "$" as C compilers and Java allow.
    TokenizerCode();
    explicit TokenizerCode(Ref<TokenDictionary> dictionary);

    Token makeToken(int code) override;
    // A UTF-8 byte-order mark that starts the input reads as white space: the code starts after it.
    Token nextToken() override;
    bool isPlainPlace() const override { return !m_byteOrderMark; }

protected:
    void decodeInput(std::vector<std::uint8_t>& bytes) override;
    // Strings and character literals keep their quotes and end on their row, "#" words their "#", a block
    // comment its "/*" and "*/" (a row between them may be a bare word); numbers run over every letter, digit
    // and "_", as names do.
    bool keepsWordsWholeByRule() const override { return true; }
    // Whether a "//" came before the current place on this row: a "/*" after it is part of
    // the line comment, not the start of a block comment.
    bool isInLineComment() const { return m_lineCommentRow == getRowSerial(); }
    // C and C++: a backslash at a row's end joins the next row to a string or character
    // literal, which goes on there ("\"a\\\n b\"" is one string token holding the rows).
    void setLiteralsJoinRows() { m_literalsJoinRows = true; }
    // The quote of a literal that the input ended in, its last row joined to the next input; 0
    // when none. A row-by-row tokenizer goes on with the literal in the next row.
    char m_openQuote = 0;

private:
    void setCodeSettings();
    Token literalToken(char quote);
    bool m_literalsJoinRows = false;
    // The input starts with a byte-order mark not read yet.
    bool m_byteOrderMark = false;
    // The row (by its serial) of the last "//"; a new row ends the line comment.
    std::uint64_t m_lineCommentRow = UINT64_MAX;
};

class LineTokenizerCode : public Extends<LineTokenizerCode, TokenizerCode> {
public:
    static constexpr const char* s_className = "LineTokenizerCode";

    LineTokenizerCode() = default;
    explicit LineTokenizerCode(Ref<TokenDictionary> dictionary) : Extends(std::move(dictionary)) {}

    Token nextToken() override;
    bool isPlainPlace() const override
    {
        return !m_insideComment && m_openQuote == 0 && Extends::isPlainPlace();
    }

    bool isInsideComment() const { return m_insideComment; }
    // Also forgets a literal the last input ended in.
    void clearComment()
    {
        m_insideComment = false;
        m_openQuote = 0;
    }
    // Whether the last input ended inside a string or character literal joined to the next.
    bool isInsideLiteral() const { return m_openQuote != 0; }

private:
    Token commentRow(bool opening);
    Token literalRow();
    bool m_insideComment = false;
};

class TokenizerCpp : public Extends<TokenizerCpp, TokenizerCode> {
public:
    static constexpr const char* s_className = "TokenizerCpp";
    TokenizerCpp();
};

class LineTokenizerC : public Extends<LineTokenizerC, LineTokenizerCode> {
public:
    static constexpr const char* s_className = "LineTokenizerC";
    LineTokenizerC();
};

class LineTokenizerCpp : public Extends<LineTokenizerCpp, LineTokenizerCode> {
public:
    static constexpr const char* s_className = "LineTokenizerCpp";
    LineTokenizerCpp();
};

// A text block ("""...""", across rows) is one string token up to its closing """, as Java
// reads it; given one row at a time, its first row is a string to the row's end.
class LineTokenizerJava : public Extends<LineTokenizerJava, LineTokenizerCode> {
public:
    static constexpr const char* s_className = "LineTokenizerJava";
    LineTokenizerJava();

    Token makeToken(int code) override;
};

// C# names do not take "$" (it marks an interpolated string there). A verbatim string
// (@"...", $@"...", @$"...") is one string token up to its closing quote, across rows: a
// backslash escapes nothing there and "" stands for a quote.
class LineTokenizerCSharp : public Extends<LineTokenizerCSharp, LineTokenizerCode> {
public:
    static constexpr const char* s_className = "LineTokenizerCSharp";
    LineTokenizerCSharp();

    Token makeToken(int code) override;
};

class LineTokenizerOlvani : public Extends<LineTokenizerOlvani, LineTokenizerCode> {
public:
    static constexpr const char* s_className = "LineTokenizerOlvani";
    LineTokenizerOlvani();
};

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::TokenizerCode>;
extern template class olv::ClassRecord<olv::parsing::LineTokenizerCode>;
extern template class olv::ClassRecord<olv::parsing::TokenizerCpp>;
extern template class olv::ClassRecord<olv::parsing::LineTokenizerC>;
extern template class olv::ClassRecord<olv::parsing::LineTokenizerCpp>;
extern template class olv::ClassRecord<olv::parsing::LineTokenizerJava>;
extern template class olv::ClassRecord<olv::parsing::LineTokenizerCSharp>;
extern template class olv::ClassRecord<olv::parsing::LineTokenizerOlvani>;
