#include "cparser/ParserMainC.h"

#include "cparser/SharedStatements.h"
#include "cparser/TokenCategories.h"

#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <utility>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

// A directive's body or an "#if" branch: no block a "}" could close.
bool isDirectiveBody(const ObjectBlock* block)
{
    return asKindOf<ObjectBlockPre>(block) != nullptr;
}

bool isBranchBody(const ObjectBlock* block)
{
    return isDirectiveBody(block) && !asKindOf<DefineBlockPre>(block) && !asKindOf<BlockIfPre>(block);
}

// How many tokens of a declaration's type are its first declarator's own: the stars, their
// qualifiers ("* const") and a reference's "&" or "&&".
int declaratorStarTokens(const TypeBase* type)
{
    if (const auto* pointer = asKindOf<TypePointer>(type))
        return std::max(pointer->getDepth(), 0); // "int *": a built-in type's stars
    const auto* written = asKindOf<DataTypeC>(type);
    const TokenDictionary* d = written ? written->getDictionary() : nullptr;
    if (!written || !d)
        return 0;
    int count = written->isReference() || written->isRvalueReference() ? 1 : 0;
    const Token words = written->getPointerWords();
    if (words.isEmpty())
        return count + written->getPointer();
    return count + (words.isGroup() ? static_cast<int>(d->getGroupTokens(words).size()) : 1);
}

} // namespace

Ref<Object> ParserMainC::parse()
{
    m_comment.reset();
    m_commentLine = -1;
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

Ref<ObjectFileBlock> ParserMainC::newFile()
{
    auto file = make<ObjectFileC>();
    file->setKeepsWrittenParentheses(true);
    setObjectPool(file->getObjectPool());
    m_root = file;
    return file;
}

int ParserMainC::readerLine() const
{
    const TokenParser* reader = getTokenReader();
    return reader ? reader->getLineCount() : getCurrentLine();
}

void ParserMainC::addTokenObject(Token token)
{
    ObjectBlock* container = getCurrentContainer();
    const int line = readerLine();
    if (!m_comment || line != m_commentLine || m_comment->getParent() != container) {
        finishComment();
        m_comment = make<ObjectComment>();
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

// --- reading one object ---------------------------------------------------------------------

Ref<Object> ParserMainC::nextObject()
{
    startObject();
    const bool inputStart = std::exchange(m_atInputStart, false);
    m_furtherDeclarator = std::exchange(m_declaratorFollows, false);
    const Token token = nextToken();
    if (token.isEmpty())
        return nullptr;
    const TokenDictionary& d = *getDictionary();
    if (token.isOperator() && !isAnnotationOrTypeParameters(token)) {
        resetToMark();
        if (token.isOperator(kOpOpenBrace) || token.isOperator(kOpCloseBrace) ||
            token.isOperator(kOpSemicolon))
            return parseSimpleStatement();
        return expressionStatement();
    }
    if (groupKindOf(token, d) == kGroupBrackets && (isCSharp() || isAttributeGroup(token))) {
        // An attribute in brackets before a declaration: [Serializable], [[nodiscard]].
        auto attribute = make<ObjectTokenArray>();
        attribute->setTokens(getDictionary(), token);
        return attribute;
    }
    if (isAnnotationStart(token) && asKindOf<ObjectFileBlock>(getCurrentContainer())) {
        // "@NonnullByDefault\npackage p;" of a package-info.java: each annotation stays as
        // written before the package statement.
        const Token annotation = readAnnotation(token);
        Token next = nextToken();
        for (int more = 0; isAnnotationStart(next) && more < 256; ++more, next = nextToken())
            readAnnotation(next);
        if (next.isKeyword(kKwPackage)) {
            resetToMark();
            nextToken();
            readAnnotation(token);
            return tokenRun({annotation});
        }
        resetToMark();
        nextToken();
    }
    if (isAnnotationOrTypeParameters(token))
        return declarationOrExpression(token);
    if (isParenthesesToken(token, d) || token.isNumber() || token.isString()) {
        resetToMark();
        return expressionStatement();
    }
    if (isDirectiveStart(token, inputStart))
        return parsePreprocessorLine(token);
    if (isAssemblyWord(token)) {
        if (Ref<Object> block = assemblyBlock())
            return block;
        resetToMark();
        return expressionStatement();
    }
    if (token.isKeyword()) {
        bool handled = false;
        Ref<Object> statement = keywordStatement(token, handled);
        if (handled)
            return statement;
    }
    if (Ref<Object> alias = usingAlias(token))
        return alias;
    // Java reserves "assert", which its dictionary reads as a name; "yield" gives a switch
    // expression's value where a statement begins with it and no assignment or access follows.
    if (getLanguage() == SourceLanguage::Java && token.isIdentifier() && d.getText(token) == "assert")
        return assertStatement();
    if (getLanguage() == SourceLanguage::Java && token.isIdentifier() && d.getText(token) == "yield") {
        const Token next = peekToken();
        if (!next.isEmpty() && !next.isOperator(kOpSemicolon) && !isAssignmentOperator(next) &&
            !isMemberAccessOperator(next) && !next.isOperator(kOpIncrement) &&
            !next.isOperator(kOpDecrement) && !next.isOperator(kOpOpenBracket) && !isBracketsToken(next, d))
            return yieldStatement();
    }
    return declarationOrExpression(token);
}

Ref<Object> ParserMainC::usingAlias(Token first)
{
    TokenDictionary& d = *getDictionary();
    if (!isCLike() || isPlainC(&d))
        return nullptr;
    // template <class T> using V = std::vector<T>;: the template head is no part of the type.
    Token word = first;
    Token templateHead;
    if (isTemplateHeadGroup(first, d)) {
        templateHead = first;
        word = peekToken();
        if (word.isIdentifier() && d.getText(word) == "using")
            nextToken();
    }
    if (!word.isIdentifier() || d.getText(word) != "using")
        return nullptr;
    const Token name = nextToken();
    if (!name.isIdentifier() || !peekToken().isOperator(kOpAssign)) {
        if (templateHead.isEmpty() && !name.isEmpty())
            return usingDeclaration(name);
        resetToMark();
        nextToken();
        return nullptr;
    }
    nextToken();
    auto statement = make<TypedefStatementC>();
    statement->setDictionary(&d);
    statement->setAlias(true);
    statement->setNameToken(name);
    const int line = getCurrentLine();
    std::vector<Token> words;
    readWordsToSemicolon(words, 4096);
    if (const Ref<TypeBase> type = typeOfWords(*this, words))
        statement->setDataType(type.get());
    statement->setTemplateHead(templateHead);
    statement->setLines(line, std::max(line, readerLine()));
    return statement;
}

void ParserMainC::readWordsToSemicolon(std::vector<Token>& words, std::size_t limit)
{
    for (Token token = nextToken(); !token.isEmpty() && words.size() < limit; token = nextToken()) {
        if (token.isOperator(kOpSemicolon))
            break;
        if (isBraceToken(token) || isDirectiveStart(token, false)) {
            ungetTokens(1);
            break;
        }
        words.push_back(token);
    }
}

Ref<Object> ParserMainC::usingDeclaration(Token first)
{
    // "using namespace llvm;", "using std::begin;", "using Base::Base;": the words as written.
    TokenDictionary& d = *getDictionary();
    std::vector<Token> words{first};
    readWordsToSemicolon(words, 256);
    auto statement = make<ImportStatementC>();
    statement->setDictionary(&d);
    statement->setNameToken(words.size() == 1 ? words.front() : d.addTokenGroup(words, 0));
    return statement;
}

Ref<Object> ParserMainC::expressionStatement()
{
    const int start = getTokenBuffer()->getReadPosition();
    Ref<StatementC> statement = parseExpressionOrEmpty();
    if (!asKindOf<EmptyStatementC>(statement.get()))
        return statement;
    // Nothing an expression could begin with: the tokens stay as a run, so none is lost.
    ungetTokens(getTokenBuffer()->getReadPosition() - start);
    const Token token = nextToken();
    if (token.isOperator(kOpSemicolon))
        return statement;
    return token.isEmpty() ? nullptr : readRun(token);
}

Ref<Object> ParserMainC::keywordStatement(Token keyword, bool& handled)
{
    handled = true;
    const bool inlineNamespace = keyword.isKeyword(kKwInline) && peekToken().isKeyword(kKwNamespace);
    if (inlineNamespace)
        keyword = nextToken(); // inline namespace v1 { ... }
    if (keyword.isKeyword(kKwDefault) && getLanguage() == SourceLanguage::Java &&
        asKindOf<ClassC>(getCurrentContainer()) && !peekToken().isOperator(kOpColon)) {
        // A default method of an interface.
        handled = false;
        return nullptr;
    }
    if (isBlockStatementKeyword(keyword) || isCaseLabelKeyword(keyword)) {
        resetToMark();
        return conditionalHead();
    }
    if (keyword.isKeyword(kKwTypedef))
        return typedefStatement();
    if (keyword.isKeyword(kKwNew) || isSelfKeyword(keyword)) {
        resetToMark();
        return expressionStatement();
    }
    if (isSimpleStatementKeyword(keyword)) {
        resetToMark();
        return parseSimpleStatement();
    }
    TokenDictionary& d = *getDictionary();
    if (isAccessKeyword(keyword)) {
        const Token next = nextToken();
        if (next.isEmpty()) {
            resetToMark();
            return expressionStatement();
        }
        if (next.isOperator(kOpColon)) {
            resetToMark();
            return parseSimpleStatement();
        }
        if (isCLike() && next.isIdentifier() && peekToken().isOperator(kOpColon) &&
            asKindOf<ClassC>(getCurrentContainer())) {
            // "public Q_SLOTS:": a macro after the keyword; the label keeps both.
            nextToken();
            auto scope = make<ScopeStatementC>();
            scope->setDictionary(&d);
            scope->setKeyword(keyword);
            scope->setMacro(next, false);
            return scope;
        }
        ungetTokens(1);
    } else if (keyword.isKeyword(kKwSynchronized)) {
        const Token lock = nextToken();
        if (isParenthesesToken(lock, d)) {
            auto block = make<SynchronizedBlockC>();
            block->setDictionary(&d);
            block->setLineFirst(getCurrentLine());
            if (!isEmptyParentheses(lock)) {
                const std::span<const Token> inside = d.getGroupTokens(lock);
                auto tokens = make<TokenArray>(std::vector<Token>(inside.begin(), inside.end()));
                ParserExpressionC reader(this, tokens.get());
                Ref<ExpressionC> expression = reader.parseCommaList();
                block->setExpression(expression.get());
                reader.resolvePendingTo(expression.get());
            }
            return block;
        }
        if (!lock.isEmpty())
            ungetTokens(1);
    } else if (keyword.isKeyword(kKwStatic)) {
        const Token next = nextToken();
        if (!next.isEmpty())
            ungetTokens(1);
        if (next.isOperator(kOpOpenBrace)) {
            auto block = make<StaticBlockC>();
            block->setDictionary(&d);
            block->setLineFirst(getCurrentLine());
            return block;
        }
    } else if (keyword.isKeyword(kKwExtern)) {
        const Token linkage = nextToken();
        if (linkage.isEmpty()) {
            resetToMark();
            return expressionStatement();
        }
        if (linkage.isString()) {
            const Token next = nextToken();
            if (next.isEmpty()) {
                resetToMark();
                return expressionStatement();
            }
            ungetTokens(1);
            if (next.isOperator(kOpOpenBrace)) {
                auto block = make<ExternCBlockC>();
                block->setDictionary(&d);
                block->setLineFirst(getCurrentLine());
                return block;
            }
            // extern "C" int f();: the declaration reads the linkage string with its words.
            ungetTokens(1);
        } else {
            ungetTokens(1);
        }
    } else if (keyword.isKeyword(kKwNamespace)) {
        const Token name = nextToken();
        const Token after = name.isEmpty() ? Token() : peekToken();
        // C# names nested namespaces at once: namespace A.B { }.
        const bool named = isNameToken(name, d) || groupKindOf(name, d) == kGroupDottedName;
        if (named && (after.isOperator(kOpOpenBrace) || after.isOperator(kOpSemicolon))) {
            Ref<NamespaceC> space = parseNamespace(name);
            space->setInlineNamespace(inlineNamespace);
            return space;
        }
        if (isCLike() && name.isOperator(kOpOpenBrace)) {
            ungetTokens(1); // "namespace {": an unnamed namespace
            return parseNamespace(Token());
        }
        if (isNameToken(name, d) && after.isIdentifier()) {
            // namespace std _GLIBCXX_VISIBILITY(default) {: an attribute macro before the body.
            nextToken();
            const Token arguments = nextToken();
            if (isParenthesesToken(arguments, d) && peekToken().isOperator(kOpOpenBrace))
                return parseNamespace(name);
        }
        resetToMark();
        return expressionStatement();
    } else if (keyword.isKeyword(kKwGet) || keyword.isKeyword(kKwSet)) {
        if (peekToken().isOperator(kOpOpenBrace))
            return newNamedBlock(keyword);
    }
    handled = false;
    return nullptr;
}

Ref<Object> ParserMainC::conditionalHead()
{
    ParserConditionalC heads(this);
    return heads.parseHead();
}

bool ParserMainC::isAttributeGroup(Token token) const
{
    const TokenDictionary& d = *getDictionary();
    if (!isCLike() || groupKindOf(token, d) != kGroupBrackets)
        return false;
    const std::span<const Token> inside = d.getGroupTokens(token);
    return inside.size() == 1 && groupKindOf(inside.front(), d) == kGroupBrackets;
}

bool ParserMainC::isAnnotationOrTypeParameters(Token token)
{
    if (isAnnotationStart(token))
        return true;
    return getLanguage() == SourceLanguage::Java && token.isOperator(kOpLess) &&
           asKindOf<ClassC>(getCurrentContainer());
}

bool ParserMainC::isAssemblyWord(Token token) const
{
    if (token.isKeyword(kKwAsm))
        return true;
    // The compilers' own spellings, which the dictionaries read as names.
    const std::string_view text = token.isIdentifier() ? getDictionary()->getText(token) : std::string_view();
    return text == "__asm" || text == "_asm";
}

Ref<Object> ParserMainC::assemblyBlock()
{
    if (!nextToken().isOperator(kOpOpenBrace))
        return nullptr;
    ParserAsmC reader(this);
    if (!reader.canReadLines())
        return nullptr;
    Ref<AsmBlockC> block = reader.parseBlock();
    block->setLineFirst(getCurrentLine());
    return block;
}

Ref<BlockC> ParserMainC::newNamedBlock(Token name)
{
    auto block = make<BlockC>();
    block->setDictionary(getDictionary());
    block->setNameToken(name);
    block->setLineFirst(getCurrentLine());
    return block;
}

Ref<NamespaceC> ParserMainC::parseNamespace(Token name)
{
    auto space = make<NamespaceC>();
    space->setDictionary(getDictionary());
    space->setNameToken(name);
    space->setLineFirst(getCurrentLine());
    const Token next = nextToken();
    if (!next.isOperator(kOpSemicolon) && !next.isEmpty())
        ungetTokens(1);
    space->setDeclarationOnly(!next.isOperator(kOpOpenBrace));
    return space;
}

// --- simple statements ----------------------------------------------------------------------

Ref<Object> ParserMainC::returnLike(Token keyword)
{
    Ref<KeywordExpressionStatementC> statement;
    if (keyword.isKeyword(kKwReturn))
        statement = make<ReturnStatementC>();
    else if (keyword.isKeyword(kKwThrow))
        statement = make<ThrowStatementC>();
    else if (takeOperator(*this, kOpBrackets))
        statement = make<DeleteArrayStatementC>();
    else
        statement = make<DeleteStatementC>();
    statement->setDictionary(getDictionary());
    if (peekToken().isEmpty())
        return statement;
    ParserExpressionC reader(this);
    Ref<ExpressionC> expression;
    if (isCLike() && keyword.isKeyword(kKwReturn) && peekToken().isOperator(kOpOpenBrace)) {
        nextToken(); // "return {a, b};": a brace initialiser list, no block
        expression = reader.parseInitStruct();
        takeOperator(*this, kOpSemicolon); // the statement's own, no empty one after it
    } else {
        expression = reader.parseCommaList();
    }
    statement->setExpression(expression.get());
    reader.resolvePendingTo(statement.get());
    return statement;
}

Ref<Object> ParserMainC::yieldStatement()
{
    auto statement = make<YieldStatementC>();
    statement->setDictionary(getDictionary());
    ParserExpressionC reader(this);
    Ref<ExpressionC> value = reader.parseCommaList();
    statement->setExpression(value.get());
    reader.resolvePendingTo(statement.get());
    return statement;
}

Ref<Object> ParserMainC::assertStatement()
{
    auto statement = make<AssertStatementC>();
    statement->setDictionary(getDictionary());
    ParserExpressionC reader(this);
    Ref<ExpressionC> condition = reader.parseUntil(Token(kOpColon, Token::kOperator));
    statement->setExpression(condition.get());
    reader.resolvePendingTo(statement.get());
    if (reader.getLastToken().isOperator(kOpColon)) {
        Ref<ExpressionC> message = reader.parseCommaList();
        statement->setMessage(message.get());
        reader.resolvePendingTo(statement.get());
    }
    return statement;
}

Ref<Object> ParserMainC::jumpStatement(Token keyword)
{
    const bool isBreak = keyword.isKeyword(kKwBreak);
    const Token label = nextToken();
    if (label.isOperator(kOpSemicolon) || label.isEmpty())
        return isBreak ? Ref<Object>(sharedBreak()) : Ref<Object>(sharedContinue());
    Ref<Object> result;
    if (isBreak) {
        auto jump = make<BreakLabelStatementC>();
        jump->setLabel(label);
        jump->setDictionary(getDictionary());
        result = jump;
    } else {
        auto jump = make<ContinueLabelStatementC>();
        jump->setLabel(label);
        jump->setDictionary(getDictionary());
        result = jump;
    }
    takeOperator(*this, kOpSemicolon);
    return result;
}

Ref<Object> ParserMainC::parseSimpleStatement()
{
    const Token token = nextToken();
    TokenDictionary* d = getDictionary();
    if (token.isOperator(kOpSemicolon))
        return sharedEmptyStatement();
    if (token.isOperator(kOpOpenBrace))
        return sharedBlockStart();
    if (token.isOperator(kOpCloseBrace))
        return sharedBlockEnd();
    if (token.isKeyword(kKwReturn)) {
        if (takeOperator(*this, kOpSemicolon))
            return sharedReturn();
        return returnLike(token);
    }
    if (token.isKeyword(kKwThrow) || token.isKeyword(kKwDelete))
        return returnLike(token);
    if (token.isKeyword(kKwNew)) {
        ungetTokens(1);
        return parseExpressionOrEmpty();
    }
    if (token.isKeyword(kKwBreak) || token.isKeyword(kKwContinue))
        return jumpStatement(token);
    if (token.isKeyword(kKwPackage)) {
        auto package = make<PackageStatementC>();
        package->setDictionary(d);
        package->setNameToken(nextToken());
        takeOperator(*this, kOpSemicolon);
        return package;
    }
    if (token.isKeyword(kKwImport) || token.isKeyword(kKwUsing)) {
        auto import = make<ImportStatementC>();
        import->setDictionary(d);
        Token name = nextToken();
        if (name.isKeyword(kKwStatic)) { // import static a.B.c;
            import->setStatic(true);
            name = nextToken();
        }
        import->setNameToken(name);
        return import;
    }
    if (isAccessKeyword(token)) {
        auto scope = make<ScopeStatementC>();
        scope->setDictionary(d);
        scope->setKeyword(token);
        takeOperator(*this, kOpColon);
        return scope;
    }
    if (token.isKeyword(kKwFriend) && isCLike() && peekToken().isIdentifier() &&
        d->getText(peekToken()) == "typename") {
        // "friend typename T::base;": the dependent type as written.
        auto named = make<UnknownKeywordExpressionC>();
        named->setDictionary(d);
        named->setKeyword(nextToken());
        auto type = make<UnknownExpressionC>();
        type->setToken(d, nextToken());
        named->setExpression(type.get());
        takeOperator(*this, kOpSemicolon);
        auto statement = make<FriendStatementC>();
        statement->setDictionary(d);
        statement->setExpression(named.get());
        return statement;
    }
    if (token.isKeyword(kKwFriend)) {
        Ref<Object> befriended = nextObject();
        auto* expression = asKindOf<ExpressionC>(befriended.get());
        if (auto* method = asKindOf<MethodC>(befriended.get()))
            method->setFlag(MethodC::kFriend, true);
        else if (auto* c = asKindOf<ClassC>(befriended.get()))
            c->setClassFlag(ClassC::kFriend, true);
        if (!expression)
            return befriended; // a declaration the friend rules of declarations will read
        auto statement = make<FriendStatementC>();
        statement->setDictionary(d);
        statement->setExpression(expression);
        return statement;
    }
    if (token.isKeyword(kKwGoto)) {
        auto jump = make<GotoStatementC>();
        jump->setDictionary(d);
        jump->setLabel(nextToken());
        // The ";" ends the statement here, so that an unbraced body ends with it.
        takeOperator(*this, kOpSemicolon);
        return jump;
    }
    if (token.isKeyword(kKwTypedef))
        return readTypedef();
    if (!token.isOperator() && !token.isKeyword() && !token.isEmpty())
        ungetTokens(1);
    auto empty = make<EmptyStatementC>();
    empty->setDictionary(d);
    return empty;
}

Ref<Object> ParserMainC::typedefStatement()
{
    const Token typedefToken = getTokenBuffer()->previousToken();
    const Token next = nextToken();
    if (next.isEmpty()) {
        resetToMark();
        return expressionStatement();
    }
    // typedef struct Tag { ... } Name;: the definition, whose tail reads the names.
    if (isTypeDeclarationKeyword(next) && !isElaboratedTypeUse())
        return parseClassDefinition(Token(), typedefToken, next);
    resetToMark();
    return parseSimpleStatement();
}

Token ParserMainC::declaratorName(Token declarator) const
{
    // A function pointer's "(*name)" or "(CALLBACK *name)": the name is the group's last word.
    const TokenDictionary& d = *getDictionary();
    if (!isParenthesesToken(declarator, d))
        return declarator;
    const std::span<const Token> inside = d.getGroupTokens(declarator);
    for (auto it = inside.rbegin(); it != inside.rend(); ++it)
        if (it->isIdentifier())
            return *it;
    return declarator;
}

Ref<Object> ParserMainC::readTypedef()
{
    // Where "typedef" stands, to read it again for the next declarator.
    const int start = getTokenBuffer()->getReadPosition() - 1;
    auto statement = make<TypedefStatementC>();
    statement->setDictionary(getDictionary());
    statement->setDeclaredWithPrevious(std::exchange(m_furtherDeclarator, false));
    const int line = getCurrentLine();
    statement->setLines(line, line);
    ParserDataTypeC types(this);
    if (isCLike())
        types.keepLeadingWords(); // "typedef const T *P;" keeps its const
    // "typedef typename A::type T;": the word tells the compiler a type follows, and stays.
    if (const Token first = nextToken();
        first.isIdentifier() && getDictionary()->getText(first) == "typename")
        types.addLeadingWord(first);
    else
        ungetTokens(1);
    if (!types.parseType(true))
        return statement;
    statement->setDataType(types.getTypeObject().get());
    // Where the words every declarator shares end: before the first one's own stars.
    const int sharedEnd =
        getTokenBuffer()->getReadPosition() - declaratorStarTokens(statement->getDataType());
    Token declarator = nextToken();
    if (isCLike() && declarator.isIdentifier() && isParenthesesToken(peekToken(), *getDictionary()) &&
        pointerDeclaratorName(peekToken(), *getDictionary()) != 0) {
        // "typedef BOOL WINAPI (*PFN)(HWND);": the calling convention's word before the
        // declarator stays with it, when parameters follow.
        const Token pointer = nextToken();
        if (isParenthesesToken(peekToken(), *getDictionary())) {
            const Token parts[] = {declarator, pointer};
            declarator = getDictionary()->addTokenGroup(parts, 0);
            statement->setNameToken(declaratorName(pointer));
            statement->setDeclaratorToken(declarator);
        } else {
            ungetTokens(1);
        }
    }
    if (statement->getDeclaratorToken().isEmpty()) {
        statement->setNameToken(declaratorName(declarator));
        if (isCLike() && isParenthesesToken(declarator, *getDictionary()))
            statement->setDeclaratorToken(declarator); // "(WINAPI *PFN)" as written
    }
    Token next = nextToken();
    const TokenDictionary& d = *getDictionary();
    // typedef int T __attribute__((aligned(8)));: the attribute stays after the name.
    std::vector<Token> lengths;
    const auto attributes = [&] {
        while (isCLike() && next.isIdentifier() && isParenthesesToken(peekToken(), d) &&
               (d.getText(next) == "__attribute__" || d.getText(next) == "__attribute") &&
               lengths.size() < 64) {
            lengths.push_back(next);
            lengths.push_back(nextToken());
            next = nextToken();
        }
    };
    attributes();
    if (isParenthesesToken(next, *getDictionary()) && lengths.empty()) {
        statement->setParamsToken(next);
        next = nextToken();
    }
    for (; isCLike() && isBracketsToken(next, d) && lengths.size() < 64; next = nextToken())
        lengths.push_back(next); // typedef char Yes[1];
    attributes();
    if (!lengths.empty())
        statement->setLengthsToken(lengths.size() == 1 ? lengths.front()
                                                       : getDictionary()->addTokenGroup(lengths, 0));
    if (isCLike() && !next.isOperator(kOpSemicolon) && !next.isOperator(kOpComma) && !next.isEmpty()) {
        // The type's words were not read to the name: a macro for a type ("typedef
        // ICL_COMPARE_DOMAIN(C, D) name;"), template arguments over "#if" lines. The name is the
        // last word before the ";", the words before it are the type as written.
        ungetTokens(std::max(0, getTokenBuffer()->getReadPosition() - start - 1));
        if (writtenTypedef(*statement))
            return statement;
        ungetTokens(std::max(0, getTokenBuffer()->getReadPosition() - start - 1));
        next = nextToken();
        while (!next.isEmpty() && !next.isOperator(kOpSemicolon) && !isBraceToken(next))
            next = nextToken();
    }
    statement->setLines(line, std::max(line, readerLine()));
    if (next.isOperator(kOpComma)) {
        // typedef int A, *B; the next object reads "typedef int" again, then "*B": the first
        // declarator, its stars and the comma are taken out.
        removeTokensBefore(std::max(0, getTokenBuffer()->getReadPosition() - sharedEnd));
        ungetTokens(std::max(0, getTokenBuffer()->getReadPosition() - start));
        m_declaratorFollows = true;
    } else if (!next.isOperator(kOpSemicolon) && !next.isEmpty()) {
        ungetTokens(1);
    }
    return statement;
}

bool ParserMainC::writtenTypedef(TypedefStatementC& statement)
{
    const TokenDictionary& d = *getDictionary();
    std::vector<Token> words;
    constexpr std::size_t kMaxWords = 4096;
    int angles = 0; // template arguments the grouping left open ("A<\n#if X ... >")
    for (Token token = nextToken(); words.size() < kMaxWords; token = nextToken()) {
        if (token.isEmpty() || isBraceToken(token) || (token.isOperator(kOpComma) && angles <= 0))
            return false;
        if (token.isOperator(kOpSemicolon))
            break;
        angles += angleDepthChange(token);
        words.push_back(token);
    }
    // The name, then the lengths and attributes written after it.
    std::size_t name = words.size();
    while (name > 0 && !words[name - 1].isIdentifier())
        --name;
    if (name < 2)
        return false;
    --name;
    // "typedef T name BOOST_ATTRIBUTE_UNUSED;": a macro's word after the name is an attribute.
    if (name > 1 && isMacroLikeWord(words[name], d) && words[name - 1].isIdentifier() &&
        !isMacroLikeWord(words[name - 1], d))
        --name;
    for (std::size_t i = name + 1; i < words.size(); ++i)
        if (!isBracketsToken(words[i], d) && !isParenthesesToken(words[i], d) &&
            !isAttributeWord(words[i], d) && !isMacroLikeWord(words[i], d))
            return false;
    const std::vector<Token> type(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(name));
    const Ref<TypeBase> written = typeOfWords(*this, type);
    if (!written)
        return false;
    statement.setDataType(written.get());
    statement.setNameToken(words[name]);
    // "typedef M(a, b) name;": the first reading took the macro's arguments for a declarator.
    statement.setDeclaratorToken(Token());
    statement.setParamsToken(Token());
    statement.setLengthsToken(Token());
    if (name + 1 < words.size()) {
        const std::vector<Token> after(words.begin() + static_cast<std::ptrdiff_t>(name) + 1, words.end());
        statement.setLengthsToken(after.size() == 1 ? after.front()
                                                    : getDictionary()->addTokenGroup(after, 0));
    }
    statement.setLines(statement.getLineFirst(), std::max(statement.getLineFirst(), readerLine()));
    return true;
}

// --- runs of tokens ---------------------------------------------------------------------------

Ref<Object> ParserMainC::readRun(Token token)
{
    m_run.assign(1, token);
    while (!token.isOperator(kOpSemicolon) && !token.isOperator(kOpCloseBrace)) {
        token = nextToken();
        if (token.isEmpty())
            break;
        if (isBraceToken(token) || isDirectiveStart(token, false)) {
            ungetTokens(1);
            break;
        }
        m_run.push_back(token);
    }
    return tokenRun(m_run);
}

Ref<ObjectTokenArray> ParserMainC::tokenRun(const std::vector<Token>& tokens) const
{
    auto run = make<ObjectTokenArray>();
    TokenDictionary* dictionary = getDictionary();
    run->setTokens(dictionary, tokens.size() == 1 ? tokens.front() : dictionary->addTokenGroup(tokens, 0));
    return run;
}

bool ParserMainC::isDirectiveStart(Token token, bool firstOfInput) const
{
    // The tokenizer keeps a preprocessor word with its "#" ("#include"), or a lone "#". The
    // reader sees no line end before the input's first token, which starts its line all the same.
    if (token.isGroup() || (!isCLike() && !isCSharp()) || !(firstOfInput || isLastTokenFirstOnLine()))
        return false;
    const std::string_view text = getDictionary()->getText(token);
    return !text.empty() && text.front() == '#';
}

// --- placing objects ------------------------------------------------------------------------

bool ParserMainC::isInsideBlock() const
{
    // An "#if" chain is read as a block only for the common rest of a block its branches
    // opened, which a "}" closes.
    const auto closable = [](const ObjectBlock* block) {
        return block && !asKindOf<ObjectFileBlock>(block) &&
               (!isDirectiveBody(block) || asKindOf<BlockIfPre>(block));
    };
    if (closable(getCurrentContainer()))
        return true;
    for (const Ref<ObjectBlock>& block : m_stack->containers)
        if (closable(block.get()))
            return true;
    return false;
}

int ParserMainC::closableDepth() const
{
    const auto closable = [](const ObjectBlock* block) {
        return block && !asKindOf<ObjectFileBlock>(block) && !isDirectiveBody(block);
    };
    int depth = closable(getCurrentContainer()) ? 1 : 0;
    for (const Ref<ObjectBlock>& block : m_stack->containers)
        depth += closable(block.get()) ? 1 : 0;
    return depth;
}

bool ParserMainC::isInsideBranch() const
{
    if (isBranchBody(getCurrentContainer()))
        return true;
    for (const Ref<ObjectBlock>& block : m_stack->containers)
        if (isBranchBody(block.get()))
            return true;
    return false;
}

void ParserMainC::parseBody(ObjectBlock* block)
{
    parseBlock(block);
}

void ParserMainC::parseBlockBody(ObjectBlock* block)
{
    // A head without its "{" keeps what follows: it is read as the next statement.
    const Token open = nextToken();
    if (open.isOperator(kOpOpenBrace)) {
        parseBlock(block);
    } else if (!open.isEmpty()) {
        ungetTokens(1);
    }
}

Ref<Object> ParserMainC::parseConditionalBody(ConditionalC* conditional)
{
    Ref<Object> body = nextNonCommentObject();
    if (!body) {
        conditional->setState(1);
        // "#ifdef E\n if (e)\n#endif\n {...}": the branch ends before the body, which is the
        // statement after it, written without braces here.
        if (isCLike())
            conditional->setBraces(ConditionalC::kBracesLeftOut);
        return nullptr;
    }
    conditional->setBraces(body.get() == sharedBlockStart() ? ConditionalC::kBracesWritten
                                                            : ConditionalC::kBracesLeftOut);
    if (body.get() == sharedBlockStart()) {
        // "case 1 -> { ... }": the block's statements are the label's. A Java "case 1: { ... }"
        // keeps that its statements stood in a block, the scope of their variables.
        if (auto* label = asKindOf<SwitchCaseC>(conditional);
            label && label->getForm() == SwitchCaseC::kArrow)
            label->setForm(SwitchCaseC::kArrowBlock);
        else if (label && getLanguage() == SourceLanguage::Java)
            label->setForm(SwitchCaseC::kColonBlock);
        parseBlock(conditional);
        return nullptr;
    }
    if (body.get() == sharedBlockEnd()) {
        // The "}" belongs to the enclosing block (one that an "#if" branch closed is gone).
        if (getTokenBuffer()->previousToken().isOperator(kOpCloseBrace))
            ungetTokens(1);
        return nullptr;
    }
    if (asKindOf<SwitchCaseC>(body.get()))
        return body;
    if (body.get() == sharedEmptyStatement() && (isCLike() || getLanguage() == SourceLanguage::Java)) {
        // "for (...);": the loop's statement is the empty one, which prints as its ";" (a "{}"
        // would be another token).
        auto empty = make<EmptyStatementC>();
        empty->setDictionary(getDictionary());
        conditional->addChild(empty.get());
        return nullptr;
    }
    // An "else" after a nested single-statement "if" (or "else if") belongs to the nested one;
    // after a loop or an "else" it goes up to the "if" that waits for it. (A do loop takes its
    // closing "while (...)" itself.)
    for (Ref<Object> handled = body;;) {
        handleObject(handled.get());
        if (getPendingObject())
            break;
        const bool opensElse =
            asKindOf<IfConditionalC>(handled.get()) || asKindOf<ElseIfConditionalC>(handled.get());
        if (!(opensElse && peekToken().isKeyword(kKwElse)))
            break;
        handled = nextObject();
        if (!handled)
            break;
    }
    return nullptr;
}

void ParserMainC::handleConditional(ConditionalC* conditional)
{
    // Stacked case labels are placed one after the other here, never by nesting calls.
    for (Ref<ConditionalC> current = conditional; current;) {
        Ref<Object> label;
        {
            ParserMainC body(this);
            {
                const PushedContainer pushed(body, current.get());
                label = body.parseConditionalBody(current.get());
            }
            m_comment = body.m_comment;
            m_commentLine = body.m_commentLine;
            // "case 1: int a, b;": the label holds "a", and "b" after it goes on with it.
            if (getLanguage() == SourceLanguage::Java)
                m_declaratorFollows = body.m_declaratorFollows;
            if (!label && body.getPendingObject())
                setPendingObject(body.getPendingObject());
        }
        if (auto* loop = asKindOf<DoLoopC>(current.get());
            loop && !label && peekToken().isKeyword(kKwWhile)) {
            // "do ... while (c);": the condition closes the loop.
            nextToken();
            ParserConditionalC head(this);
            head.parseCondition(*loop);
            takeOperator(*this, kOpSemicolon);
        }
        current->compact();
        current.reset();
        if (auto* next = asKindOf<ConditionalC>(label.get())) {
            if (ObjectBlock* container = getCurrentContainer())
                container->addChild(next);
            current = next;
        }
    }
}

void ParserMainC::applyClassAccess(Object* object)
{
    // An "#if" branch in a class body: its labels and members are the class's, as they would be
    // with the branch taken.
    auto* owner = asKindOf<ClassC>(declarationScope());
    if (!owner)
        return;
    if (const auto* label = asKindOf<ScopeStatementC>(object)) {
        owner->setAccessLabel(label->getKeyword());
        return;
    }
    const Token access = owner->getAccessLabel();
    if (access.isEmpty())
        return;
    if (auto* method = asKindOf<MethodC>(object); method && method->getScope() == kScopeNone)
        method->setScope(access);
    else if (auto* field = asKindOf<VariableC>(object); field && field->getScope() == kScopeNone)
        field->setScope(access);
    else if (auto* statement = asKindOf<VariableStatementC>(object);
             statement && statement->getVariable() && statement->getVariable()->getScope() == kScopeNone)
        statement->getVariable()->setScope(access);
}

bool ParserMainC::handleObject(Object* object)
{
    const bool closes = placeObject(object);
    if (chainsEndedInside() > 0 && !closes && !getPendingObject()) {
        // The statement read last holds the "#else" and "#endif" of the chain whose branch is
        // being read: the branch, and with it the chain, ends after it.
        --chainsEndedInside();
        if (isInsideBranch()) {
            m_chainEndInside = make<EndifPre>();
            setPendingObject(m_chainEndInside.get());
        } else {
            chainsEndedInside() = 0;
        }
    }
    return closes;
}

bool ParserMainC::placeObject(Object* object)
{
    ObjectBlock* container = getCurrentContainer();
    if (!container || !object)
        return false;
    if (object == sharedBlockEnd()) {
        if (asKindOf<DefineBlockPre>(container))
            container->addChild(object);
        else if (isInsideBlock())
            return true;
        else
            container->addChild(object); // a "}" that closes nothing stays, and parsing goes on
        return false;
    }
    if (object == sharedBlockStart()) {
        auto block = make<StatementsBlockC>();
        block->setDictionary(getDictionary());
        block->setLineFirst(getCurrentLine());
        container->addChild(block.get());
        parseBlock(block.get());
        block->compact();
        return false;
    }
    if (asKindOf<EmptyStatementC>(object)) {
        // C and C++ keep the empty statement or member they wrote ("{ ... };", "f();;"): a
        // print without its ";" would be other tokens.
        if (isCLike()) {
            auto empty = make<EmptyStatementC>();
            empty->setDictionary(getDictionary());
            container->addChild(empty.get());
        }
        return false;
    }
    if (isBranchBody(container))
        applyClassAccess(object);
    container->addChild(object);
    noteDeclaration(object);
    auto* block = asKindOf<ObjectBlock>(object);
    if (!block)
        return false;
    block->compact();
    if (auto* completed = asKindOf<ClassC>(object)) {
        // A complete class may declare what earlier names were waiting for.
        resolvePendingAfter(completed);
    } else if (auto* conditional = asKindOf<ConditionalC>(object)) {
        handleConditional(conditional);
    } else if (asKindOf<MethodC>(object) || asKindOf<AsmBlockC>(object) || asKindOf<ObjectBlockPre>(object)) {
        // read already
    } else if (auto* space = asKindOf<NamespaceC>(object); space && space->isDeclarationOnly()) {
        // "namespace a;" has no body here
    } else {
        parseBlockBody(block);
        block->compact();
    }
    return false;
}

// --- preprocessor lines -----------------------------------------------------------------------

Ref<Object> ParserMainC::parsePreprocessorLine(Token directive)
{
    const int line = getCurrentLine();
    if (Ref<Object> c = classChosenByBranches(Token(), directive, line))
        return c;
    Ref<PreprocessorC> parsed;
    {
        ParserPre reader(this);
        parsed = reader.parseDirective(directive);
    }
    setCurrentLine(line);
    if (auto* branch = asKindOf<IfPre>(parsed.get()))
        return readIfChain(branch);
    if (handleConditionalDirective(getCurrentContainer(), parsed.get()))
        return nullptr;
    return parsed;
}

Ref<PreprocessorC> ParserMainC::addDirectiveInside(Token directive)
{
    const int line = getCurrentLine();
    setCurrentLine(readerLine());
    Ref<PreprocessorC> parsed;
    {
        ParserPre reader(this);
        parsed = reader.parseDirective(directive);
    }
    setCurrentLine(line);
    // Inside an enum's braces a conditional line has no branch to open; the others (an enum's
    // "#define" of its own constant) join the container ahead of the declaration.
    if (asKindOf<ConditionalPre>(parsed.get()) || asKindOf<EndifPre>(parsed.get()))
        return parsed;
    if (parsed)
        getCurrentContainer()->addChild(parsed.get());
    return nullptr;
}

bool ParserMainC::handleConditionalDirective(ObjectBlock* container, PreprocessorC* directive)
{
    const bool isBranch = asKindOf<ElsePre>(directive) || asKindOf<EndifPre>(directive);
    if (!getPendingObject() && isBranch && !asKindOf<IfPre>(directive)) {
        // Outside every "#if" it closes nothing: it stays where it stands.
        if (!isInsideBranch())
            return false;
        setPendingObject(directive);
        return true;
    }
    Ref<PreprocessorC> current = directive;
    while (auto* conditional = asKindOf<ConditionalPre>(current.get())) {
        setPendingObject(nullptr);
        container->addChild(conditional);
        auto branch = make<ObjectBlockPre>();
        branch->setDictionary(getDictionary());
        branch->setLineFirst(getCurrentLine());
        branch->linkParent(conditional);
        if (readExcludedBranch(*conditional, *branch)) {
            branch->compact();
            conditional->setDefBlock(branch.get());
            current = asKindOf<PreprocessorC>(getPendingObject());
            continue;
        }
        for (;;) {
            parseBlock(branch.get());
            if (getPendingObject() || branch->getState() == ObjectBlock::kStateNotClosed)
                break;
            // A "}" closed an enclosing block inside the branch: it is kept and the branch goes on.
            branch->addChild(sharedBlockEnd());
        }
        if (getPendingObject())
            branch->setState(0);
        branch->compact();
        conditional->setDefBlock(branch.get());
        current = asKindOf<PreprocessorC>(getPendingObject());
    }
    if (asKindOf<EndifPre>(current.get())) {
        setPendingObject(nullptr);
        if (current != m_chainEndInside)
            container->addChild(current.get());
    }
    return false;
}

bool isIfZero(const ConditionalPre& branch)
{
    const UnknownPre* condition = branch.getCondition();
    if (!asKindOf<IfPre>(&branch) || !condition)
        return false;
    std::string text = condition->toString().str();
    // "#if 0 /* not yet */": the comment says nothing to the compiler.
    text = text.substr(0, std::min(text.find("/*"), text.find("//")));
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
    return text == "#if0" || text == "0";
}

// The branch a compiler is taken to read: the first one, unless it is "#if 0", which keeps
// text out of the build.
const ObjectBlockPre* ParserMainC::takenBranch(const BlockIfPre& chain) const
{
    for (int i = 0; i < chain.getChildCount(); ++i) {
        const auto* branch = asKindOf<ConditionalPre>(chain.getChild(i));
        if (!branch)
            continue;
        if (!isIfZero(*branch))
            return branch->getDefBlock();
    }
    return nullptr;
}

int ParserMainC::braceBalance(const ObjectBlock* branch)
{
    if (!branch)
        return 0;
    int closes = 0;
    for (int i = 0; i < branch->getChildCount(); ++i)
        closes += branch->getChild(i) == sharedBlockEnd() ? 1 : 0;
    // The blocks left open at the branch's end: its last child, that one's last child, ...
    int opens = 0;
    for (const ObjectBlock* block = branch; block && block->getChildCount() > 0;) {
        const auto* last = asKindOf<ObjectBlock>(block->getChild(block->getChildCount() - 1));
        if (!last || last->getState() != ObjectBlock::kStateNotClosed)
            break;
        ++opens;
        block = last;
    }
    return opens - closes;
}

bool ParserMainC::readExcludedBranch(const ConditionalPre& conditional, ObjectBlockPre& branch)
{
    // "#if 0" keeps text out of the build, and it need not be code: a call cut off before the
    // "#endif" would swallow what follows. Its tokens stay in the branch as they are.
    if (!isCLike() || !isIfZero(conditional) || !isReaderAtBuffer())
        return false;
    const TokenDictionary& d = *getDictionary();
    const PushedContainer pushed(*this, &branch);
    std::vector<Token> tokens;
    int depth = 0;
    for (Token token = readUnfiltered(); !token.isEmpty(); token = readUnfiltered()) {
        const std::uint8_t gap = getSkippingReader()->getGapFlags();
        const bool firstOnLine = (gap & SkipWhiteSpaceTokenParser::kGapNewline) &&
                                 !(gap & SkipWhiteSpaceTokenParser::kGapContinuation);
        const std::string_view word = token.isGroup() ? std::string_view() : d.getText(token);
        if (!firstOnLine || word.empty() || word.front() != '#') {
            tokens.push_back(token);
            continue;
        }
        // Directive lines stay directives (a "#define" kept out of the build is still one).
        if (!tokens.empty())
            branch.addChild(tokenRun(tokens).get());
        tokens.clear();
        setCurrentLine(readerLine());
        const bool ends = depth == 0 && (token.isKeyword(kPreEndif) || token.isKeyword(kPreElse) ||
                                         token.isKeyword(kPreElif));
        if (token.isKeyword(kPreIf) || token.isKeyword(kPreIfdef) || token.isKeyword(kPreIfndef))
            ++depth;
        else if (token.isKeyword(kPreEndif) && depth > 0)
            --depth;
        Ref<PreprocessorC> line;
        {
            ParserPre reader(this);
            line = reader.parseDirective(token);
        }
        if (ends) {
            setPendingObject(line.get());
            return true;
        }
        if (line)
            branch.addChild(line.get());
    }
    if (!tokens.empty())
        branch.addChild(tokenRun(tokens).get());
    branch.setState(ObjectBlock::kStateNotClosed);
    return true;
}

Ref<Object> ParserMainC::readIfChain(IfPre* directive)
{
    auto chain = make<BlockIfPre>();
    chain->setDictionary(getDictionary());
    chain->setLineFirst(getCurrentLine());
    chain->linkParent(getCurrentContainer());
    handleConditionalDirective(chain.get(), directive);
    chain->setLineLast(getCurrentLine());
    if (getPendingObject())
        return chain;
    // Every branch was read from the same place; the braces count as a compiler sees them with
    // one branch taken, so the chain as a whole opens or closes what that branch does.
    const int balance = braceBalance(takenBranch(*chain));
    if (balance > 0) {
        // Branches that open blocks with different heads: the common rest of those blocks
        // lands in the chain, up to the "}" that closes the last of them.
        for (int open = balance; open > 0; --open) {
            parseBlock(chain.get());
            if (chain->getState() == ObjectBlock::kStateNotClosed || getPendingObject())
                break;
            if (open > 1)
                chain->addChild(sharedBlockEnd());
        }
        return chain;
    }
    if (balance < 0 && isInsideBlock()) {
        // The branch closed enclosing blocks: the chain stays, and they end here.
        if (ObjectBlock* container = getCurrentContainer())
            container->addChild(chain.get());
        // Never more than the blocks open around it: a branch of a thousand "}" closes what is.
        for (int more = std::min(-balance, closableDepth()) - 1; more > 0; --more)
            pushBackToken(Token(kOpCloseBrace, Token::kOperator));
        return sharedBlockEnd();
    }
    return chain;
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserMainC>;
