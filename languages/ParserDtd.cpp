/*
 * Reads markup declarations into XmlElement nodes. parseDeclaration takes the tokens after "<!"
 * through nextDtdToken, which folds parameter-entity references, and stores them as ObjectText
 * children; the bracketed part of a DOCTYPE is handed to the XML parser's parseSubset.
 */
#include "languages/ParserDtd.h"

#include "languages/ParserXml.h"
#include "languages/XmlModel.h"

#include "parsing/HtmlTokenizer.h"

#include <vector>

namespace olv::languages {

using namespace parsing;

// `parent` is dereferenced for its reader, so it must not be null.
ParserDtd::ParserDtd(ParserXml* parent) : Extends(parent), m_xml(parent), m_reader(parent->getReader()) {}

Token ParserDtd::nextDtdToken()
{
    const Token t = m_reader.nextToken();
    // A "%" followed by a space or by no word, as in "<!ENTITY % x", stays a plain operator. "%x;"
    // becomes one group, and so does "%x" without its semicolon.
    if (!t.isOperator(kHtmlPercent) || m_reader.isSpaceNext() ||
        !XmlTokenReader::isWord(m_reader.peekPlain()))
        return t;
    const Token name = m_reader.nextName();
    std::vector<Token> reference{t, name};
    if (!m_reader.isSpaceNext() && m_reader.peekPlain().isOperator(kHtmlSemicolon))
        reference.push_back(m_reader.nextPlain());
    return m_reader.internGroup(reference, kGroupName);
}

Ref<Object> ParserDtd::parseDeclaration()
{
    auto element = make<XmlElement>(XmlElement::kDeclaration);
    element->setDictionary(getDictionary());
    if (codemodel::ObjectBlock* container = getCurrentContainer())
        container->addChild(element.get());
    const Token word = m_reader.peekPlain();
    // An empty declaration is answered without a tag, and the token that ends it stays unread.
    if (word.isEmpty() || word.isOperator(kHtmlGreater) || word.isOperator(kHtmlLess))
        return element;
    element->setTag(nextDtdToken());
    std::vector<Token> tokens;
    // Turns the run of tokens gathered so far into one text child. It is called before a subset
    // too, so the children keep the order of the source.
    const auto holdTokens = [&] {
        if (tokens.empty())
            return;
        auto held = make<ObjectText>();
        held->setDictionary(getDictionary());
        held->setText(tokens.size() == 1 ? tokens[0] : getDictionary()->addTokenGroup(tokens, 0));
        element->addChild(held.get());
        tokens.clear();
    };
    for (Token next = m_reader.peekPlain(); !next.isEmpty(); next = m_reader.peekPlain()) {
        if (next.isOperator(kHtmlGreater)) {
            m_reader.nextPlain();
            break;
        }
        // A declaration left open ends where the next markup starts.
        if (next.isOperator(kHtmlLess) || next.isOperator(kHtmlEndTagOpen) || next.isOperator(kHtmlDeclOpen))
            break;
        if (next.isOperator(kHtmlOpenBracket) && m_xml &&
            m_xml->wordOf(element->getTag()) == kHtmlWordDoctype) {
            m_reader.nextPlain();
            holdTokens();
            m_xml->parseSubset(element.get());
            continue;
        }
        tokens.push_back(nextDtdToken());
    }
    holdTokens();
    return element;
}

} // namespace olv::languages

template class olv::ClassRecord<olv::languages::ParserDtd>;
