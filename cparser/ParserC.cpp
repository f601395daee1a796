/*
 * Works out the source language from the dictionary and passes grouping to TokenGrouping, with
 * this parser as the stream to read on from. Without a dictionary nothing is grouped: a token
 * comes back unchanged and a balanced run comes back empty.
 */
#include "cparser/ParserC.h"

#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <iterator>

namespace olv::cparser {

void ParserC::learnLanguage() const
{
    TokenDictionary* dictionary = getDictionary();
    m_language = sourceLanguageOf(dictionary);
    // Remembered along with the answer, so that getLanguage comes back here only when the
    // dictionary is another one.
    m_languageOf = dictionary;
}

Token ParserC::groupTokens(Token token, TokenFilter filter)
{
    if (!getDictionary())
        return token;
    return TokenGrouping(*this, getLanguage(), &chainsEndedInside()).filter(token, filter);
}

std::vector<Token> ParserC::collectBalanced(int openOperator, int closeOperator)
{
    if (!getDictionary())
        return {};
    return TokenGrouping(*this, getLanguage()).collectBalanced(openOperator, closeOperator);
}

void ParserC::pushBackSharedPrefix(Token prefix)
{
    TokenDictionary* d = getDictionary();
    if (!isCLike() || !d || !prefix.isGroup() || d->getGroupType(prefix) != 0) {
        pushBackToken(prefix);
        return;
    }
    const std::span<const Token> words = d->getGroupTokens(prefix);
    const auto star = std::find_if(words.begin(), words.end(), [](Token t) {
        return t.isOperator(parsing::kOpMultiply) || t.isOperator(parsing::kOpAnd) ||
               t.isOperator(parsing::kOpLogicalAnd);
    });
    // With a star in front there are no words to give back one by one, so the group returns whole.
    // For "char *a, b;" the star is at index 1 and only "char" goes back.
    if (star == words.begin()) {
        pushBackToken(prefix);
        return;
    }
    // Pushed last to first, each in before the one pushed before it: read again as they were
    // written, the words take a further declarator's own stars ("char a, *b;").
    for (auto word = std::make_reverse_iterator(star); word != words.rend(); ++word)
        pushBackToken(*word);
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserC>;
template class olv::ClassRecord<olv::cparser::ParserAsmC>;
template class olv::ClassRecord<olv::cparser::ParserPre>;
