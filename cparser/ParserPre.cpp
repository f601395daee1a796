#include "cparser/ParserC.h"
#include "cparser/ParserMainC.h"

#include "codemodel/PreprocessorStatements.h"
#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/KeywordDictionary.h"

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

bool isPasteOperator(Token token)
{
    return token.isOperator(kOpHashHash);
}

// The line's tokens as they are kept, with the pasted group being built at the end: a chain
// a##b##c grows one list and becomes one group when the chain ends, so a long chain costs no
// more than its tokens.
class LineBuilder {
public:
    explicit LineBuilder(TokenDictionary& dictionary) : m_d(dictionary) {}

    void add(Token token)
    {
        flush();
        m_line.push_back(token);
    }
    // "##" and the raw token after it, pasted to the token before.
    void paste(Token paste, Token after)
    {
        if (m_pasting) {
            m_paste.push_back(paste);
            m_paste.push_back(after);
            return;
        }
        m_paste.clear();
        const Token before = m_line.empty() ? Token() : m_line.back();
        if (!before.isEmpty() && !before.isOperator()) {
            m_line.pop_back();
            if (before.isGroup() && m_d.getGroupType(before) == kGroupPasted) {
                const std::span<const Token> inside = m_d.getGroupTokens(before);
                m_paste.assign(inside.begin(), inside.end());
            } else {
                m_paste.push_back(before);
            }
        }
        m_paste.push_back(paste);
        m_paste.push_back(after);
        m_pasting = true;
    }
    std::vector<Token> take()
    {
        flush();
        return std::move(m_line);
    }
    std::size_t size() const { return m_line.size() + m_paste.size(); }

private:
    void flush()
    {
        if (!m_pasting)
            return;
        m_line.push_back(m_d.addTokenGroup(m_paste, kGroupPasted));
        m_paste.clear();
        m_pasting = false;
    }

    TokenDictionary& m_d;
    std::vector<Token> m_line;
    std::vector<Token> m_paste;
    bool m_pasting = false;
};

} // namespace

ParserPre::ParserPre(ParserC* parent) : Extends(parent)
{
    readLine();
}

void ParserPre::readLine()
{
    TokenDictionary* d = getDictionary();
    if (!d)
        return;
    const int line = getCurrentLine();
    LineBuilder kept(*d);
    if (isReaderAtBuffer()) {
        TokenParser* raw = getTokenReader();
        for (Token t = raw->nextToken(); !t.isEmpty(); t = raw->nextToken()) {
            if (t.isNewline()) {
                // Left for the parent's reader, so that its next token starts a line.
                raw->ungetTokens(1);
                break;
            }
            if (t.isLineContinuation()) {
                // The line end it joins is dropped with it.
                if (!raw->peekToken().isNewline())
                    continue;
                raw->nextToken();
                continue;
            }
            if (isPasteOperator(t)) {
                const Token after = raw->nextToken();
                if (after.isEmpty())
                    break;
                if (after.isNewline()) {
                    raw->ungetTokens(1);
                    kept.add(t);
                    break;
                }
                kept.paste(t, after);
            } else {
                kept.add(t);
            }
            if (kept.size() >= static_cast<std::size_t>(kMaxLineTokens))
                break;
        }
    } else {
        // The parent read past the directive already: its significant tokens up to the line's
        // end, without white space.
        while (!isNextTokenOnNewLine() && kept.size() < static_cast<std::size_t>(kMaxLineTokens))
            kept.add(nextToken());
    }
    m_line = kept.take();
    setTokens(make<TokenArray>(m_line).get());
    setCurrentLine(line);
}

Token ParserPre::nextRawWord()
{
    TokenParser* raw = getTokenReader();
    Token t = raw->nextToken();
    while (t.isWhiteSpace() || t.isComment())
        t = raw->nextToken();
    return t;
}

Ref<UnknownPre> ParserPre::restOfLine()
{
    std::vector<Token> rest;
    TokenParser* raw = getTokenReader();
    for (Token t = raw->nextToken(); !t.isEmpty(); t = raw->nextToken())
        if (!t.isWhiteSpace())
            rest.push_back(t);
    auto tokens = make<TokenArray>(rest);
    auto condition = make<UnknownPre>();
    condition->setTokens(getDictionary(), tokens.get());
    return condition;
}

Ref<PreprocessorC> ParserPre::parseDirective(Token directive)
{
    TokenDictionary* d = getDictionary();
    int id = directive.isKeyword() && directive.getId() <= kLastPreKeywordId ? directive.getId() : -1;
    if (directive.isPreString() && d && d->getText(directive) == "#") {
        // A "#" standing apart from its word.
        TokenParser* raw = getTokenReader();
        const int start = raw->getReadIndex();
        const Token word = nextRawWord();
        // Appended: GCC 12 at -O3 misreads "#" + std::string(...) as an overlapping copy.
        std::string text = "#";
        text += d->getText(word);
        if (const Token known = d->getKeywords()->findToken(text, TextIndex::hash(text), false);
            known.isKeyword() && known.getId() <= kLastPreKeywordId) {
            id = known.getId();
            directive = known; // "# undef A" is "#undef A"
        } else
            raw->ungetTokens(raw->getReadIndex() - start);
    }
    Ref<PreprocessorC> result;
    switch (id) {
    case kPreDefine:
        result = parseDefine();
        break;
    case kPreInclude:
        result = parseInclude();
        break;
    case kPreIf:
    case kPreIfdef:
    case kPreIfndef:
    case kPreElif:
    case kPreElse: {
        Ref<ConditionalPre> branch;
        if (id == kPreElif || id == kPreElse)
            branch = make<ElsePre>();
        else
            branch = make<IfPre>();
        branch->setDictionary(d);
        // The condition line renders with its directive: "#ifdef X", "#else".
        Ref<UnknownPre> condition = restOfLine();
        condition->setPreKeyword(directive);
        branch->setCondition(condition.get());
        result = branch;
        break;
    }
    case kPreEndif:
        result = make<EndifPre>();
        break;
    default:
        result = restOfLine();
        break;
    }
    result->setDictionary(d);
    result->setPreKeyword(directive);
    return result;
}

Ref<DefinePre> ParserPre::parseDefine()
{
    auto define = make<DefinePre>();
    TokenDictionary* d = getDictionary();
    define->setDictionary(d);
    const Token name = nextRawWord();
    if (name.isEmpty())
        return define;
    define->setNameToken(name);
    TokenParser* raw = getTokenReader();
    // Parameters only when "(" follows the name directly: with a blank it starts the body.
    const Token after = raw->nextToken();
    if (after.isEmpty()) {
        // No body; the empty body block keeps the line the macro is defined on.
    } else if (after.isOperator(kOpOpenParen)) {
        std::vector<Token> params = collectBalanced(kOpOpenParen, kOpCloseParen);
        // "#define F( ) x" takes no arguments, as "#define F() x" does; "#define F x" is no call.
        define->addParam(params.empty()       ? Token(kOpCall, Token::kOperator)
                         : params.size() == 1 ? params.front()
                                              : d->addTokenGroup(params, 0));
    } else if (after.isOperator(kOpCall)) {
        define->addParam(after);
    } else if (!after.isWhiteSpace()) {
        raw->ungetTokens(1); // "#define X+1": the body starts right after the name
    }
    define->setBody(bodyAsWritten());
    auto body = make<DefineBlockPre>();
    body->setDictionary(d);
    body->setLineFirst(getCurrentLine());
    body->linkParent(define.get());
    {
        ParserMainC reader(static_cast<ParserC*>(this));
        reader.parseBlock(body.get());
    }
    // The line's end is the body's end, not a block left open.
    body->setState(0);
    body->compact();
    define->setDefBlock(body.get());
    return define;
}

Token ParserPre::bodyAsWritten()
{
    TokenDictionary* d = getDictionary();
    TokenParser* raw = getTokenReader();
    const int start = raw->getReadIndex();
    std::vector<Token> body;
    for (Token t = raw->nextToken(); !t.isEmpty(); t = raw->nextToken())
        body.push_back(t);
    raw->ungetTokens(raw->getReadIndex() - start);
    // A block comment that opens on the line and goes on below stays as the body's last token:
    // the rows after the line belong to it.
    Token opened;
    while (!body.empty() && (body.back().isWhiteSpace() || body.back().isComment())) {
        if (body.back().getType() == Token::kCommentFirst)
            opened = body.back();
        body.pop_back();
    }
    while (!body.empty() && (body.front().isWhiteSpace() || body.front().isComment()))
        body.erase(body.begin());
    if (body.empty())
        return Token();
    if (!opened.isEmpty())
        body.push_back(opened);
    return body.size() == 1 ? body.front() : d->addTokenGroup(body, 0);
}

Ref<IncludePre> ParserPre::parseInclude()
{
    auto include = make<IncludePre>();
    TokenDictionary* d = getDictionary();
    include->setDictionary(d);
    const Token first = nextToken();
    if (first.isEmpty())
        return include; // no file name: the line stays, and parsing goes on
    if (first.isOperator(kOpLess)) {
        // The name ends at the first ">", also where the grouping took it into a group
        // ("<a/operator/b.hpp>" reads "operator" as an operator's name).
        std::string name;
        for (Token t = nextToken(); !t.isEmpty() && !t.isOperator(kOpGreater); t = nextToken()) {
            name += d->toString(t).view();
            if (const std::size_t end = name.find('>'); end != std::string::npos) {
                name.erase(end);
                break;
            }
        }
        include->setFileName(d->getIdentifierToken(name), true);
    } else if (first.isString()) {
        const std::string_view text = d->getText(first);
        const std::string_view inner =
            text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
        include->setFileName(d->getIdentifierToken(inner), false);
    } else {
        // "#include BOOST_PP_ITERATE()": the macro and what follows it on the line.
        std::vector<Token> name{first};
        for (Token t = nextToken(); !t.isEmpty() && name.size() < static_cast<std::size_t>(kMaxLineTokens);
             t = nextToken())
            name.push_back(t);
        include->setFileName(name.size() == 1 ? first : d->addTokenGroup(name, 0), false);
        include->setMacroName(first.isIdentifier());
    }
    return include;
}

} // namespace olv::cparser
