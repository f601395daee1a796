/*
 * Compares tokens by their word first and leaves the contents of groups to the dictionary, while
 * saving and loading move just the word.
 */
#include "Token.h"

#include "Archive.h"
#include "TokenDictionary.h"

namespace olv {

bool Token::equals(Token other, const TokenDictionary* dictionary) const
{
    if (m_word == other.m_word)
        return true;
    return dictionary && dictionary->equalTokens(*this, other);
}

void Token::compact(TokenDictionary& dictionary) const
{
    if (isGroup())
        dictionary.compactGroup(*this);
}

void Token::serialize(Archive& ar)
{
    ar.io(m_word);
}

} // namespace olv

template class std::vector<olv::Token>;
