#include "parsing/CodeTokenizers.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace olv::parsing {

namespace {

constexpr std::string_view kCommentClose = "*/";
constexpr std::string_view kTextBlockQuotes = "\"\"\"";

} // namespace

TokenizerCode::TokenizerCode()
{
    setCodeSettings();
}

TokenizerCode::TokenizerCode(Ref<TokenDictionary> dictionary) : Extends(std::move(dictionary))
{
    setCodeSettings();
}

void TokenizerCode::setCodeSettings()
{
    setEscapeChar('\\');
    setContinuationChar('\\');
    setIdentifierChars("_$");
    setNumbersTakeSignedExponents();
    // The codes makeToken takes over; every other token is the scanner's.
    setSpecialCodes({kOpDoubleQuote, kOpApostrophe, kOpHash, kOpCommentStart, kOpLineComment});
}

Token TokenizerCode::makeToken(int code)
{
    TokenDictionary& dictionary = *getDictionary();
    RowStringTokenizer& row = getRowReader();
    switch (code) {
    case kOpDoubleQuote:
    case kOpApostrophe:
        if (const Token literal = literalToken(code == kOpDoubleQuote ? '"' : '\''); !literal.isEmpty())
            return literal;
        break;
    case kOpHash:
        row.findIdentifierEnd();
        return dictionary.getPreToken(row.getToken());
    case kOpCommentStart:
        if (isInLineComment())
            break;
        if (const Keyword* close = dictionary.getOperators()->getKeyword(kOpCommentEnd)) {
            const String text = parseMultiLineText(close->getText().view());
            return dictionary.getCommentToken(text.view(), Token::kComment);
        }
        break;
    case kOpLineComment:
        m_lineCommentRow = getRowSerial();
        break;
    default:
        break;
    }
    return Tokenizer::makeToken(code);
}

void TokenizerCode::decodeInput(std::vector<std::uint8_t>& bytes)
{
    constexpr std::uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
    m_byteOrderMark = bytes.size() >= 3 && std::equal(kMark, kMark + 3, bytes.begin());
}

Token TokenizerCode::nextToken()
{
    if (!std::exchange(m_byteOrderMark, false))
        return Tokenizer::nextToken();
    RowStringTokenizer& row = getRowReader();
    row.setToken(0, 3);
    row.skipToken();
    return getDictionary()->getWhiteSpaceToken(row.getToken());
}

// A literal up to its closing quote. Without the quote on the row, or on a row a backslash
// joins to it, the quote is left to the scanner as an operator and the rest of the row reads
// as code.
Token TokenizerCode::literalToken(char quote)
{
    RowStringTokenizer& row = getRowReader();
    if (row.findCharacter(quote) >= 0)
        return getDictionary()->getStringToken(row.getToken());
    if (!m_literalsJoinRows)
        return Token();
    bool closed = false;
    const String text = parseSplicedText(quote, closed);
    if (text.isEmpty())
        return Token();
    m_openQuote = closed ? 0 : quote;
    return getDictionary()->getStringToken(text.view());
}

// The rest of the row as one comment row: up to and including "*/" when the comment closes
// on this row, else to the row's end (the line end is left to the scanner).
Token LineTokenizerCode::commentRow(bool opening)
{
    RowStringTokenizer& row = getRowReader();
    const bool closed = row.findText(kCommentClose) >= 0;
    if (!closed)
        row.extendToRowEnd();
    m_insideComment = !closed;
    const int kind = opening ? (closed ? Token::kComment : Token::kCommentFirst)
                             : (closed ? Token::kCommentLast : Token::kCommentMiddle);
    const Token token = getDictionary()->getCommentToken(row.getToken(), kind);
    row.skipToken();
    return token;
}

// The row that goes on with a literal the previous input ended in: to its closing quote, or
// the whole row when it is joined to the next one again. A row that is neither ends the
// literal unclosed and reads as code.
Token LineTokenizerCode::literalRow()
{
    const char quote = std::exchange(m_openQuote, 0);
    RowStringTokenizer& row = getRowReader();
    row.startToken();
    bool closed = false;
    const String text = parseSplicedText(quote, closed);
    if (text.isEmpty()) {
        if (row.findCharacter(quote) < 0)
            return Tokenizer::nextToken();
        const Token token = getDictionary()->getStringToken(row.getToken());
        row.skipToken();
        return token;
    }
    m_openQuote = closed ? 0 : quote;
    return getDictionary()->getStringToken(text.view());
}

Token LineTokenizerCode::nextToken()
{
    if (!TokenizerCode::isPlainPlace())
        return TokenizerCode::nextToken();
    RowStringTokenizer& row = getRowReader();
    if (m_openQuote != 0 && row.getPosition() == 0 && !row.isAtEnd())
        return literalRow();
    if (m_insideComment) {
        // A row that is used up (a blank row inside the comment among them) ends with its line
        // end, which the scanner reads.
        if (row.isAtEnd())
            return Tokenizer::nextToken();
        row.startToken();
        return commentRow(false);
    }
    // Only a "/" can open a comment; anything else goes straight to the runtime's scanner.
    const std::string_view text = row.getRow();
    const auto pos = static_cast<std::size_t>(row.getPosition());
    if (pos < text.size() && text[pos] == '/' && !isInLineComment() && parseToken() == kOpCommentStart)
        return commentRow(true);
    return Tokenizer::nextToken();
}

TokenizerCpp::TokenizerCpp() : Extends(make<TokenDictionaryCpp>())
{
    setLiteralsJoinRows();
}

LineTokenizerC::LineTokenizerC() : Extends(make<TokenDictionaryC>())
{
    setLiteralsJoinRows();
}

LineTokenizerCpp::LineTokenizerCpp() : Extends(make<TokenDictionaryCpp>())
{
    setLiteralsJoinRows();
}

LineTokenizerJava::LineTokenizerJava() : Extends(make<TokenDictionaryJava>()) {}

Token LineTokenizerJava::makeToken(int code)
{
    RowStringTokenizer& row = getRowReader();
    const auto rest = [&] {
        return row.getRow().substr(static_cast<std::size_t>(std::min(row.getPosition(), row.getTokenEnd())));
    };
    if (code != kOpDoubleQuote ||
        !row.getRow().substr(static_cast<std::size_t>(row.getTokenStart())).starts_with(kTextBlockQuotes))
        return Extends::makeToken(code);
    row.setToken(row.getTokenStart(), row.getTokenStart() + static_cast<int>(kTextBlockQuotes.size()));
    std::string text(parseMultiLineText(kTextBlockQuotes).view());
    // In \""" the escaped quote is text and two quotes follow: a third right after them closes
    // the block, else it goes on to the next """.
    const auto escapedEnd = [&] {
        const std::size_t quote = text.size() - kTextBlockQuotes.size();
        std::size_t run = 0;
        while (quote > run + kTextBlockQuotes.size() && text[quote - run - 1] == getEscapeChar())
            ++run;
        return run % 2 == 1;
    };
    while (text.size() > 2 * kTextBlockQuotes.size() && text.ends_with(kTextBlockQuotes) && escapedEnd()) {
        row.startToken();
        if (rest().starts_with('"')) {
            text += parseMultiLineText("\"").view();
            break;
        }
        const String more = parseMultiLineText(kTextBlockQuotes);
        if (more.isEmpty())
            break; // the input ended
        text += more.view();
    }
    return getDictionary()->getStringToken(text);
}

LineTokenizerCSharp::LineTokenizerCSharp() : Extends(make<TokenDictionaryCSharp>())
{
    setIdentifierChars("_");
}

Token LineTokenizerCSharp::makeToken(int code)
{
    RowStringTokenizer& row = getRowReader();
    const std::string_view before = row.getRow().substr(0, static_cast<std::size_t>(row.getTokenStart()));
    const bool verbatim = before.ends_with("@") || before.ends_with("@$");
    if (code != kOpDoubleQuote || !verbatim)
        return Extends::makeToken(code);
    std::string text(parseMultiLineText("\"").view());
    // A doubled quote is a quote of the text: the string goes on after it.
    while (text.size() >= 2 && text.back() == '"' && !row.isAtEnd() &&
           row.getRow()[static_cast<std::size_t>(row.getPosition())] == '"') {
        row.startToken();
        row.setToken(row.getPosition(), row.getPosition() + 1);
        const String more = parseMultiLineText("\"");
        text += more.view();
    }
    return getDictionary()->getStringToken(text);
}

LineTokenizerOlvani::LineTokenizerOlvani() : Extends(make<TokenDictionaryOlvani>()) {}

} // namespace olv::parsing

template class olv::ClassRecord<olv::parsing::TokenizerCode>;
template class olv::ClassRecord<olv::parsing::LineTokenizerCode>;
template class olv::ClassRecord<olv::parsing::TokenizerCpp>;
template class olv::ClassRecord<olv::parsing::LineTokenizerC>;
template class olv::ClassRecord<olv::parsing::LineTokenizerCpp>;
template class olv::ClassRecord<olv::parsing::LineTokenizerJava>;
template class olv::ClassRecord<olv::parsing::LineTokenizerCSharp>;
template class olv::ClassRecord<olv::parsing::LineTokenizerOlvani>;
