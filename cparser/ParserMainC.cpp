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
    if (isDirectiveStart(token, inputStart)) {
        m_run.assign(1, token);
        while (!isNextTokenOnNewLine())
            m_run.push_back(nextToken());
        return tokenRun(m_run);
    }
    if (Ref<Object> statement = readStatement(token))
        return statement;
    return readRun(token);
}

Ref<Object> ParserMainC::readRun(Token token)
{
    m_run.assign(1, token);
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

bool ParserMainC::isDeclarationWord(Token token) const
{
    const TokenDictionary& d = *getDictionary();
    if (isNameToken(token, d) || groupKindOf(token, d) == kGroupDottedName || isBracketsToken(token, d))
        return true;
    if (token.isGroup() && groupKindOf(token, d) == 0) // a declaration's prefix read again
        return true;
    if (token.isOperator(parsing::kOpMultiply) || token.isOperator(parsing::kOpAnd))
        return true;
    return isPrimitiveTypeKeyword(token) || isStorageModifierKeyword(token) || isAccessKeyword(token) ||
           token.isKeyword(parsing::kKwConst) || token.isKeyword(parsing::kKwFinal) ||
           token.isKeyword(parsing::kKwVolatile) || token.isKeyword(parsing::kKwTransient) ||
           token.isKeyword(parsing::kKwStruct) || token.isKeyword(parsing::kKwUnion) ||
           token.isKeyword(parsing::kKwEnum);
}

// Until statements have rules of their own, a statement is a variable declaration when type
// words and a name begin it, an expression when it begins as one can, else a run of tokens.
Ref<Object> ParserMainC::readStatement(Token first)
{
    TokenDictionary& d = *getDictionary();
    if (first.isOperator(kOpSemicolon)) {
        auto empty = make<codemodel::EmptyStatementC>();
        empty->setDictionary(&d);
        return empty;
    }
    // The words of a declaration up to what follows its name.
    std::vector<Token> words{first};
    Token after;
    constexpr std::size_t kMaxWords = 32;
    for (bool wordsGo = isDeclarationWord(first); wordsGo && words.size() < kMaxWords;) {
        after = nextToken();
        wordsGo = !after.isEmpty() && isDeclarationWord(after) && !isDirectiveStart(after, false);
        if (wordsGo)
            words.push_back(after);
    }
    const int read = static_cast<int>(words.size()) - 1 + (after.isEmpty() ? 0 : 1);
    if (Ref<Object> variable = readVariable(words, after))
        return variable;
    ungetTokens(read);
    if (first.isKeyword() && !isSelfKeyword(first) && !first.isKeyword(parsing::kKwNew) &&
        !first.isKeyword(parsing::kKwSizeof) && !first.isKeyword(parsing::kKwTrue) &&
        !first.isKeyword(parsing::kKwFalse) && !first.isKeyword(parsing::kKwNull))
        return nullptr;
    if (first.isOperator(kOpCloseBrace) || isBrace(first))
        return nullptr;
    ungetTokens(1);
    const int start = getTokenBuffer()->getReadPosition();
    Ref<codemodel::StatementC> statement = parseExpressionOrEmpty();
    if (getTokenBuffer()->getReadPosition() == start) {
        nextToken();
        return nullptr;
    }
    return statement;
}

Ref<Object> ParserMainC::readVariable(const std::vector<Token>& words, Token after)
{
    TokenDictionary& d = *getDictionary();
    const bool ends = after.isEmpty() || after.isOperator(kOpSemicolon) ||
                      after.isOperator(parsing::kOpComma) || isAssignmentOperator(after) ||
                      after.isOperator(parsing::kOpColon) || isParenthesesToken(after, d);
    if (!ends || words.size() < 2)
        return nullptr;
    // The name: the last identifier or qualified name, with the bracket suffixes after it.
    std::size_t name = words.size();
    while (name > 0 && isBracketsToken(words[name - 1], d))
        --name;
    if (name < 2 || !isNameToken(words[name - 1], d) ||
        (words[name - 1].isGroup() && groupKindOf(words[name - 1], d) != kGroupCompoundName))
        return nullptr;
    --name;
    // A function's head, "int f(int n)" or "void f()", stays a run until methods have rules.
    if (isParenthesesToken(after, d)) {
        const std::span<const Token> inside =
            isEmptyParentheses(after) ? std::span<const Token>() : d.getGroupTokens(after);
        if (isEmptyParentheses(after) || (!inside.empty() && (isPrimitiveTypeKeyword(inside.front()) ||
                                                              inside.front().isKeyword(parsing::kKwConst))))
            return nullptr;
    }
    const std::vector<Token> prefixWords(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(name));
    const Token prefix = prefixWords.size() == 1 ? prefixWords.front() : d.addTokenGroup(prefixWords, 0);
    const std::vector<Token> nameWords(words.begin() + static_cast<std::ptrdiff_t>(name), words.end());
    const Token declared =
        nameWords.size() == 1 ? nameWords.front() : d.addTokenGroup(nameWords, kGroupCompoundName);
    ParserVariableC reader(this);
    Ref<Object> result = reader.parseVariable(prefix, declared, after);
    if (auto* variable = asKindOf<codemodel::VariableC>(result.get());
        variable && !asKindOf<codemodel::ClassC>(getCurrentContainer())) {
        auto statement = make<codemodel::VariableStatementC>();
        statement->setVariable(variable);
        return statement;
    }
    return result;
}

void ParserMainC::parseBody(ObjectBlock* block)
{
    const OpenBlock open(m_openBlocks);
    parseBlock(block);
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
