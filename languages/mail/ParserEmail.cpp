/*
 * Reads a mail's header lines one at a time into objects with a name token and a value token.
 * nextObject measures the field name, joins its tokens, steps over the colon and lets readValue
 * take the rest, folded lines included. Name and value are gathered in the same m_run, one after
 * the other. The first line that is no header sets m_ended, after which nothing more is read.
 */
#include "languages/mail/ParserEmail.h"

#include "codemodel/ParsedDocumentTree.h"
#include "parsing/MailLogTokenizers.h"

namespace olv::languages {

using namespace parsing;

namespace {

// The group type of a run of tokens read back as one text.
constexpr int kJoinedGroup = 4;

bool isBlank(Token t)
{
    return t.isWhiteSpace() || t.isLineContinuation();
}

} // namespace

Ref<Object> ParserEmail::parse()
{
    // Without this reset a second parse would return nothing, since m_ended stays set once a
    // header block has ended.
    m_started = false;
    m_ended = false;
    return BufferedTextParser::parse();
}

void ParserEmail::skipSeparatorLine()
{
    TokenParser& in = *getTokenReader();
    if (!in.peekAt(1).isWhiteSpace() || getDictionary()->getText(in.peekAt(0)) != "From")
        return;
    for (Token t = in.nextToken(); !t.isEmpty() && !t.isNewline(); t = in.nextToken()) {
    }
}

int ParserEmail::fieldNameLength() const
{
    const TokenParser& in = *getTokenReader();
    // The bound is inclusive because n counts the tokens before the colon: a colon at index 64
    // still ends a name of 64 tokens, while one at index 0 gives 0, no header.
    for (int n = 0; n <= kMaxNameTokens; ++n) {
        const Token t = in.peekAt(n);
        if (t.isOperator(kMailLogColon))
            return n;
        if (t.isEmpty() || t.isNewline() || isBlank(t) || t.isString())
            return 0;
    }
    return 0;
}

Token ParserEmail::readValue()
{
    TokenParser& in = *getTokenReader();
    m_run.clear();
    for (;;) {
        const Token t = in.peekToken();
        if (t.isEmpty())
            break;
        if (t.isNewline()) {
            // Folded: the next line starts with a blank or a tab.
            if (!isBlank(in.peekAt(1)))
                break;
            // Only the line end is dropped; the blank after it is read next, so "a" folded before
            // " b" gives "a b".
            in.nextToken();
            continue;
        }
        in.nextToken();
        if (m_run.empty() && isBlank(t))
            continue;
        m_run.push_back(t);
    }
    while (!m_run.empty() && isBlank(m_run.back()))
        m_run.pop_back();
    return getDictionary()->addTokenGroup(m_run, kJoinedGroup);
}

Ref<Object> ParserEmail::nextObject()
{
    TokenParser* in = getTokenReader();
    if (m_ended || !in)
        return nullptr;
    if (!m_started) {
        m_started = true;
        skipSeparatorLine();
    }
    const int nameLength = fieldNameLength();
    if (nameLength == 0) {
        // An empty line, a line that is no header or the end of the input: the body follows.
        m_ended = true;
        return nullptr;
    }
    setCurrentLine(in->getLineCount());
    m_run.clear();
    for (int i = 0; i < nameLength; ++i)
        m_run.push_back(in->nextToken());
    // A lone token is kept as it is, so that getHeaderId can still use its keyword id. The name
    // must be complete before readValue, which clears m_run.
    const Token name = nameLength == 1 ? m_run[0] : getDictionary()->addTokenGroup(m_run, kJoinedGroup);
    in->nextToken(); // ":"
    auto header = make<codemodel::ObjectTokenProp>();
    header->setDictionary(getDictionary());
    header->setNameToken(name);
    header->setValueToken(readValue());
    // readValue stops in front of the line end; taking it here puts the next call at the start of
    // a line.
    if (in->peekToken().isNewline())
        in->nextToken();
    return header;
}

bool ParserEmail::handleObject(Object* object)
{
    if (codemodel::ObjectBlock* container = getCurrentContainer())
        container->addChild(object);
    return false;
}

int ParserEmail::getHeaderId(const codemodel::ObjectTokenProp& header)
{
    const TokenDictionary* d = header.getDictionary();
    if (!d)
        return 0;
    const Token name = header.getNameToken();
    if (name.isKeyword())
        return name.getId();
    return name.isSingle() ? emailHeaderId(d->getText(name)) : emailHeaderId(d->toString(name).view());
}

} // namespace olv::languages

template class olv::ClassRecord<olv::languages::ParserEmail>;
