/*
 * Gives callers a new empty statement that carries this parser's dictionary; the variant taking
 * tokens delegates to the other and leaves its argument untouched.
 */
#include "cparser/ParserHelperC.h"

#include "codemodel/SimpleStatements.h"

namespace olv::cparser {

Ref<codemodel::StatementC> ParserHelperC::parseExpressionOrEmpty()
{
    auto empty = make<codemodel::EmptyStatementC>();
    empty->setDictionary(getDictionary());
    return empty;
}

Ref<codemodel::StatementC> ParserHelperC::parseTokensOrEmpty(TokenArray*)
{
    return parseExpressionOrEmpty();
}

} // namespace olv::cparser
