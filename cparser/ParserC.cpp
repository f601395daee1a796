#include "cparser/ParserC.h"

namespace olv::cparser {

Token ParserC::groupTokens(Token token, TokenFilter filter)
{
    if (!getDictionary())
        return token;
    return TokenGrouping(*this, getLanguage()).filter(token, filter);
}

std::vector<Token> ParserC::collectBalanced(int openOperator, int closeOperator)
{
    if (!getDictionary())
        return {};
    return TokenGrouping(*this, getLanguage()).collectBalanced(openOperator, closeOperator);
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserC>;
template class olv::ClassRecord<olv::cparser::ParserAsmC>;
template class olv::ClassRecord<olv::cparser::ParserPre>;
