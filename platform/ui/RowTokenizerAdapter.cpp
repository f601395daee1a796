/*
 * Turns the tokens of a row into coloured spans for the text view, with classOf choosing the
 * colour class. Without a tokenizer there are no spans.
 */
#include "platform/ui/RowTokenizerAdapter.h"

namespace olv::ui {

TokenClass RowTokenizerAdapter::classOf(const Token& token)
{
    // Tested before the type, so a comment token is coloured as a comment whatever type it
    // reports.
    if (token.isComment())
        return TokenClass::Comment;
    switch (token.getType()) {
    case Token::kOperator:
    case Token::kSymbol:
        return TokenClass::Operator;
    case Token::kKeyword:
        return TokenClass::Keyword;
    case Token::kIdentifier:
        return TokenClass::Identifier;
    case Token::kString:
        return TokenClass::String;
    case Token::kNumber:
        return TokenClass::Number;
    case Token::kPreString:
        return TokenClass::Preprocessor;
    default:
        return TokenClass::Text;
    }
}

std::vector<TokenSpan> RowTokenizerAdapter::getRowSpans(int row)
{
    std::vector<TokenSpan> spans;
    if (!m_rows)
        return spans;
    for (const RowTokenizer::RowToken& t : m_rows->getRowTokens(row)) {
        const TokenClass c = classOf(t.token);
        // Plain text gets no span, so the spans may leave gaps in the row.
        if (c != TokenClass::Text)
            spans.push_back({t.column, t.length, c});
    }
    return spans;
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::RowTokenizerAdapter>;
