/*
 * Adds what parsers of program code share: it sets up the keyword tables on construction, gathers
 * comments, keeps a context token with a stack of the enclosing ones, and classifies tokens. The
 * tests on group tokens ask the dictionary for the group's type and answer false without one.
 */
#include "parsing/ParserCode.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::parsing {

ParserCode::ParserCode()
{
    initCodeKeywordTables();
}

ParserCode::ParserCode(TokenDictionary* dictionary, TokenArray* tokens) : Extends(dictionary, tokens)
{
    initCodeKeywordTables();
}

// Comments that arrive while the current line stays the same join one object, which enters the
// container once, when it is made. A changed line starts a new object.
void ParserCode::gatherComment(Token comment)
{
    codemodel::ObjectBlock* container = getCurrentContainer();
    if (!m_comment || m_commentLine != getCurrentLine()) {
        m_comment = make<codemodel::ObjectComment>();
        m_comment->setDictionary(m_dictionary.get());
        m_commentLine = getCurrentLine();
        if (container)
            container->addChild(m_comment.get());
    }
    m_comment->addComment(comment);
}

// An empty context token is not stacked, so the first push leaves the stack as it is.
void ParserCode::pushContextToken(Token token)
{
    if (!m_contextToken.isEmpty())
        m_contextStack->add(m_contextToken);
    m_contextToken = token;
}

void ParserCode::popContextToken()
{
    const int last = m_contextStack->getCount() - 1;
    m_contextToken = m_contextStack->get(last);
    if (last >= 0)
        m_contextStack->remove(last);
}

void ParserCode::addToContextToken(Token token)
{
    if (m_dictionary)
        m_dictionary->addToGroup(m_contextToken, token);
}

bool ParserCode::isNameToken(Token token) const
{
    return token.isIdentifier() ||
           (token.isGroup() && m_dictionary && m_dictionary->getGroupType(token) == kNameGroup);
}

bool ParserCode::isBinaryOperatorToken(Token token) const
{
    const CodeOperator* op = token.isOperator() ? getCodeOperator(token.getId()) : nullptr;
    return op && op->hasFlag(kOperatorBinary);
}

bool ParserCode::isLiteralToken(Token token) const
{
    if (token.isNumber() || token.isString())
        return true;
    // A group is decided by its type alone and never reaches the keyword lookup.
    if (token.isGroup())
        return m_dictionary && m_dictionary->getGroupType(token) == kNumberGroup;
    const CodeKeyword* keyword = token.isKeyword() ? getCodeKeyword(token.getId()) : nullptr;
    return keyword && keyword->hasFlag(kKeywordLiteral);
}

} // namespace olv::parsing

template class olv::ClassRecord<olv::parsing::ParserCode>;
