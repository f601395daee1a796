#include "cparser/ParserMainC.h"

#include "codemodel/Classes.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

#include <utility>

namespace olv::cparser {

using codemodel::ObjectBlock;
using parsing::kOpCloseBrace;
using parsing::kOpOpenBrace;
using parsing::kOpSemicolon;

namespace {

bool isBrace(Token token)
{
    return token.isOperator(kOpOpenBrace) || token.isOperator(kOpCloseBrace);
}

// Counts a statements block as open while it is read, however reading it ends.
class OpenBlock {
public:
    explicit OpenBlock(int& count) : m_count(++count) {}
    ~OpenBlock() { --m_count; }
    OpenBlock(const OpenBlock&) = delete;
    OpenBlock& operator=(const OpenBlock&) = delete;

private:
    int& m_count;
};

} // namespace

Ref<Object> ParserMainC::parse()
{
    m_comment.reset();
    m_commentLine = -1;
    m_openBlocks = 0;
    m_atInputStart = true;
    Ref<Object> file;
    try {
        file = Extends::parse();
    } catch (...) {
        m_comment.reset();
        m_root.reset();
        setObjectPool(nullptr);
        throw;
    }
    finishComment();
    return file;
}

Ref<codemodel::ObjectFileBlock> ParserMainC::newFile()
{
    auto file = make<codemodel::ObjectFileC>();
    setObjectPool(file->getObjectPool());
    m_root = file;
    return file;
}

int ParserMainC::readerLine() const
{
    const parsing::TokenParser* reader = getTokenReader();
    return reader ? reader->getLineCount() : getCurrentLine();
}

void ParserMainC::addTokenObject(Token token)
{
    ObjectBlock* container = getCurrentContainer();
    const int line = readerLine();
    if (!m_comment || line != m_commentLine || m_comment->getParent() != container) {
        finishComment();
        m_comment = make<codemodel::ObjectComment>();
        m_comment->setDictionary(getDictionary());
        if (container)
            container->addChild(m_comment.get());
        m_commentLine = line;
    }
    m_comment->addComment(token);
}

void ParserMainC::finishComment()
{
    if (m_comment)
        m_comment->compact();
    m_comment.reset();
}

Ref<Object> ParserMainC::nextObject()
{
    startObject();
    const bool inputStart = std::exchange(m_atInputStart, false);
    Token token = nextToken();
    if (token.isEmpty())
        return nullptr;
    if (token.isOperator(kOpOpenBrace)) {
        auto block = make<codemodel::StatementsBlockC>();
        block->setDictionary(getDictionary());
        block->setLineFirst(getCurrentLine());
        return block;
    }
    if (token.isOperator(kOpCloseBrace) && m_openBlocks > 0) {
        auto end = make<codemodel::BlockEndC>();
        end->setDictionary(getDictionary());
        return end;
    }
    m_run.assign(1, token);
    if (isDirectiveStart(token, inputStart)) {
        while (!isNextTokenOnNewLine())
            m_run.push_back(nextToken());
        return tokenRun(m_run);
    }
    while (!token.isOperator(kOpSemicolon) && !token.isOperator(kOpCloseBrace)) {
        token = nextToken();
        if (token.isEmpty())
            break;
        if (isBrace(token) || isDirectiveStart(token, false)) {
            ungetTokens(1);
            break;
        }
        m_run.push_back(token);
    }
    return tokenRun(m_run);
}

bool ParserMainC::isDirectiveStart(Token token, bool firstOfInput) const
{
    // The tokenizer keeps a preprocessor word with its "#" ("#include"), or a lone "#". The
    // reader sees no line end before the input's first token, which starts its line all the same.
    if (token.isGroup() || !isCLike() || !(firstOfInput || isLastTokenFirstOnLine()))
        return false;
    const std::string_view text = getDictionary()->getText(token);
    return !text.empty() && text.front() == '#';
}

bool ParserMainC::handleObject(Object* object)
{
    ObjectBlock* container = getCurrentContainer();
    if (!container || !object)
        return false;
    if (asKindOf<codemodel::BlockEndC>(object))
        return true;
    container->addChild(object);
    noteDeclaration(object);
    if (auto* block = asKindOf<codemodel::StatementsBlockC>(object)) {
        const OpenBlock open(m_openBlocks);
        parseBlock(block);
    }
    // A complete class may declare what earlier names were waiting for.
    if (auto* completed = asKindOf<codemodel::ClassC>(object))
        resolvePendingAfter(completed);
    return false;
}

Ref<codemodel::ObjectTokenArray> ParserMainC::tokenRun(const std::vector<Token>& tokens) const
{
    auto run = make<codemodel::ObjectTokenArray>();
    TokenDictionary* dictionary = getDictionary();
    run->setTokens(dictionary, tokens.size() == 1 ? tokens.front() : dictionary->addTokenGroup(tokens, 0));
    return run;
}

} // namespace olv::cparser
