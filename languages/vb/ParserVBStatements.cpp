// The executable statements. Each handler reads its statement after the keyword; a block
// statement answers its block, whose body the parser then reads up to the statement that closes
// it: End ..., Next, Loop, Wend, or the Case, Else or ElseIf that starts the next part.
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Calls.h"
#include "codemodel/Conditionals.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "parsing/VBDictionaries.h"

namespace olv::languages {

using namespace parsing;
using namespace codemodel;

// The tokens up to the keyword `stop` (read, not kept) or the end of the statement; `stopped`
// tells whether the keyword came.
Token ParserVB::readHead(int stop, bool* stopped)
{
    std::vector<Token> tokens;
    bool found = false;
    while (!atStatementEnd()) {
        const Token t = nextToken();
        if (stop && t.isKeyword(stop)) {
            found = true;
            break;
        }
        tokens.push_back(t);
    }
    if (stopped)
        *stopped = found;
    if (tokens.empty())
        return Token();
    return tokens.size() == 1 ? tokens[0] : getDictionary()->addTokenGroup(tokens, 0);
}

// --- If, ElseIf, Else ---------------------------------------------------------------------

Ref<Object> ParserVB::parseIf()
{
    auto block = newNode<IfConditionalC>();
    block->setCondition(parseExpression(Token(kVbThen, Token::kKeyword)).get());
    return block;
}

// After Then: the lines up to the Else, ElseIf or End If that closes the block, or, with a
// statement on the same line, that line's statements (":" between them); an Else on the line
// starts the single-line If's else part.
void ParserVB::parseIfBody(IfConditionalC* block)
{
    // A comment after Then belongs to the block it opens.
    pushContainer(block);
    const bool blockForm = atLineEnd();
    popContainer();
    if (blockForm) {
        placeBlock(block);
        return;
    }
    block->setLineFirst(getCurrentLine());
    const Ref<ParserVB> helper = make<ParserVB>(this);
    ObjectBlock* container = getCurrentContainer();
    Ref<ObjectBlock> target(block);
    helper->pushContainer(target.get());
    while (!atLineEnd()) {
        const Token t = nextToken();
        if (t.isOperator(kOpColon))
            continue;
        if (t.isKeyword(kVbElse)) {
            helper->popContainer();
            auto otherwise = newNode<ElseConditionalC>();
            otherwise->setLineFirst(getCurrentLine());
            container->addChild(otherwise.get());
            target->setLineLast(getCurrentLine());
            target = otherwise;
            helper->pushContainer(target.get());
            continue;
        }
        ungetTokens(1);
        const Ref<Object> object = helper->nextObject();
        if (!object || object == m_blockEnd.get())
            break;
        helper->handleObject(object.get());
    }
    helper->popContainer();
    target->setLineLast(getCurrentLine());
}

bool ParserVB::closesOnFirstVisit()
{
    if (m_elseFlag) {
        m_elseFlag = false;
        return false;
    }
    m_elseFlag = true;
    resetToMark();
    return true;
}

Ref<Object> ParserVB::parseElseIf()
{
    if (closesOnFirstVisit())
        return nullptr;
    auto block = newNode<ElseIfConditionalC>();
    block->setCondition(parseExpression(Token(kVbThen, Token::kKeyword)).get());
    return block;
}

Ref<Object> ParserVB::parseElse()
{
    if (closesOnFirstVisit())
        return nullptr;
    return newNode<ElseConditionalC>();
}

// --- Select Case --------------------------------------------------------------------------

Ref<Object> ParserVB::parseSelect()
{
    if (!atStatementEnd() && peekToken().isKeyword(kVbCase))
        nextToken();
    auto block = newNode<SwitchC>();
    block->setCondition(parseBinary(Token()).get());
    return block;
}

// One value of a Case list: an expression, or "1 To 5" and "Is > 3" kept as their tokens.
Ref<ExpressionC> ParserVB::parseCaseValue()
{
    std::vector<Token> tokens;
    int depth = 0;
    bool range = false;
    while (!atStatementEnd()) {
        const Token t = nextToken();
        if (depth == 0 && t.isOperator(kOpComma)) {
            ungetTokens(1);
            break;
        }
        if (t.isOperator(kOpOpenParen))
            ++depth;
        else if (t.isOperator(kOpCloseParen))
            --depth;
        range = range || (depth == 0 && (t.isKeyword(kVbTo) || (tokens.empty() && t.isKeyword(kVbIs))));
        tokens.push_back(t);
    }
    if (tokens.empty())
        return nullptr;
    if (range)
        return newUnknown(tokens.size() == 1 ? tokens[0] : getDictionary()->addTokenGroup(tokens, 0));
    // Read again as an expression.
    ungetTokens(static_cast<int>(tokens.size()));
    pushTerminators({Token(kOpComma, Token::kOperator)});
    Ref<ExpressionC> value = parseBinary(Token());
    popToken();
    return value;
}

Ref<Object> ParserVB::parseCase()
{
    if (auto* previous = asKindOf<SwitchCaseC>(getCurrentContainer())) {
        // The case before this one ends here; its Select reads this Case again.
        resetToMark();
        previous->addChild(newNode<BreakStatementC>().get());
        return nullptr;
    }
    if (!atStatementEnd() && peekToken().isKeyword(kVbElse)) {
        nextToken();
        return newNode<DefaultCaseC>();
    }
    // Case 1, 2: an empty case for 1 and the case for 2 that holds the body.
    Ref<SwitchCaseC> item = newNode<SwitchCaseC>();
    item->setCondition(parseCaseValue().get());
    while (!atStatementEnd() && peekToken().isOperator(kOpComma)) {
        nextToken();
        getCurrentContainer()->addChild(item.get());
        item = newNode<SwitchCaseC>();
        item->setCondition(parseCaseValue().get());
    }
    return item;
}

// --- loops --------------------------------------------------------------------------------

Ref<Object> ParserVB::parseFor()
{
    auto loop = newNode<ForLoopC>();
    if (atStatementEnd())
        return loop;
    const Token t = nextToken();
    if (t.isKeyword(kVbEach)) {
        // For Each v In items: the collection as the start, the variable as the condition.
        const Token variable = atStatementEnd() ? Token() : nextToken();
        if (!atStatementEnd() && peekToken().isKeyword(kVbIn))
            nextToken();
        if (!atStatementEnd())
            loop->setInitStatement(parseBinary(Token()).get());
        loop->setCondition(resolveName(variable).get());
        return loop;
    }
    if (isName(t) && !atStatementEnd() && peekToken().isOperator(kOpAssign)) {
        nextToken();
        pushTerminators({Token(kVbTo, Token::kKeyword)});
        loop->setInitStatement(parseAssignment(t).get());
        popToken();
        if (!atStatementEnd() && peekToken().isKeyword(kVbTo))
            nextToken();
        pushTerminators({Token(kVbStep, Token::kKeyword)});
        loop->setCondition(parseBinary(Token()).get());
        popToken();
        if (!atStatementEnd() && peekToken().isKeyword(kVbStep)) {
            nextToken();
            loop->setEndExpression(parseBinary(Token()).get());
        } else {
            loop->setEndExpression(m_file->getObjectPool()->getConstantInteger(1).get());
        }
        return loop;
    }
    loop->setCondition(parseBinary(t).get());
    return loop;
}

Ref<Object> ParserVB::parseNext()
{
    readHead(0, nullptr);
    return nullptr;
}

// Do While x: a while loop; Do Until x: a while loop on the opposite of x; Do alone: a do loop
// whose condition the Loop gives.
Ref<Object> ParserVB::parseDo()
{
    if (atStatementEnd())
        return newNode<DoLoopC>();
    const bool until = nextToken().isKeyword(kVbUntil);
    auto loop = newNode<WhileLoopC>();
    loop->setCondition(parseBinary(Token()).get());
    if (until)
        loop->negateCondition();
    return loop;
}

Ref<Object> ParserVB::parseWhile()
{
    ungetTokens(1);
    return parseDo();
}

Ref<Object> ParserVB::parseLoop()
{
    ObjectBlock* container = getCurrentContainer();
    if (asKindOf<WhileLoopC>(container)) {
        readHead(0, nullptr);
        return nullptr;
    }
    if (auto* loop = asKindOf<DoLoopC>(container)) {
        if (!atStatementEnd()) {
            const bool until = nextToken().isKeyword(kVbUntil);
            loop->setCondition(parseBinary(Token()).get());
            if (until)
                loop->negateCondition();
        }
        return nullptr;
    }
    // A Loop that closes no loop keeps its place as it stands.
    return atFileLevel() ? nullptr : unknownStatement();
}

Ref<Object> ParserVB::parseWend()
{
    readHead(0, nullptr);
    return nullptr;
}

// --- End ----------------------------------------------------------------------------------

Ref<Object> ParserVB::parseEnd()
{
    if (atFileLevel())
        return nullptr;
    if (atStatementEnd()) {
        // A bare End ends a designer block; in code it is the statement that ends the program.
        if (isDesignerBlock(getCurrentContainer()))
            return nullptr;
        return newUnknown(Token(kVbEnd, Token::kKeyword));
    }
    const Token word = nextToken();
    if (word.isKeyword(kVbSelect) && asKindOf<SwitchCaseC>(getCurrentContainer())) {
        // The case ends here; the same End Select then ends the Select.
        resetToMark();
        getCurrentContainer()->addChild(newNode<BreakStatementC>().get());
        return nullptr;
    }
    readHead(0, nullptr);
    return nullptr;
}

Ref<Object> ParserVB::parseEndProperty()
{
    return nullptr;
}

// END alone ends the class-module header (and a designer block); END followed by a word, or in
// code, is End as written in capitals.
Ref<Object> ParserVB::parseHeaderEnd()
{
    if (atStatementEnd() && isDesignerBlock(getCurrentContainer()))
        return nullptr;
    return parseEnd();
}

// --- With ---------------------------------------------------------------------------------

Ref<Object> ParserVB::parseWith()
{
    auto with = newNode<WithBlockVB>();
    with->setNameToken(atStatementEnd() ? Token() : nextToken());
    // The With object counts from the next token on; the block's end gives the outer one back.
    m_withOuter.push_back(m_withObject);
    m_withObject = with->getNameToken();
    const Token rest = readHead(0, nullptr);
    if (!rest.isEmpty())
        with->addChild(newUnknown(rest).get());
    return with;
}

// --- jumps and error handling -------------------------------------------------------------

Ref<Object> ParserVB::parseExit()
{
    const Token word = atStatementEnd() ? Token() : nextToken();
    if (word.isKeyword(kVbFunction) || word.isKeyword(kVbSub) || word.isKeyword(kVbProperty))
        return newNode<ReturnStatementC>();
    if (word.isKeyword(kVbFor) || word.isKeyword(kVbDo))
        return newNode<BreakStatementC>();
    return unknownStatement();
}

Ref<Object> ParserVB::parseGoTo()
{
    auto jump = newNode<GotoStatementC>();
    jump->setLabel(atStatementEnd() ? Token() : nextToken());
    return jump;
}

Ref<Object> ParserVB::parseResume()
{
    if (atStatementEnd()) {
        auto resume = newNode<ScopeStatementC>();
        resume->setKeyword(Token(kVbResume, Token::kKeyword));
        return resume;
    }
    const Token t = nextToken();
    if (t.isIdentifier() || t.isNumber()) {
        auto jump = newNode<GotoStatementC>();
        jump->setLabel(t);
        return jump;
    }
    if (t.isKeyword(kVbNext)) {
        auto next = newNode<ContinueLabelStatementC>();
        next->setLabel(t);
        return next;
    }
    return unknownStatement();
}

// On [Local] Error Resume Next: one unknown statement; On Error GoTo 0: the unknown On Error,
// then the GoTo.
Ref<Object> ParserVB::parseOn()
{
    std::vector<Token> tokens{Token(kVbOn, Token::kKeyword)};
    if (!atStatementEnd() && peekToken().isKeyword(kVbLocal))
        tokens.push_back(nextToken());
    if (!atStatementEnd())
        tokens.push_back(nextToken());
    if (!atStatementEnd() && peekToken().isKeyword(kVbResume)) {
        tokens.push_back(nextToken());
        if (!atStatementEnd())
            tokens.push_back(nextToken());
    }
    return newUnknown(getDictionary()->addTokenGroup(tokens, 0));
}

// --- calls and assignments ----------------------------------------------------------------

Ref<Object> ParserVB::parseCallStatement()
{
    return parseCall(Token());
}

Ref<Object> ParserVB::parseSetLet()
{
    const Token name = atStatementEnd() ? Token() : nextToken();
    if (!isName(name))
        return unknownStatement();
    Ref<ExpressionC> target;
    if (!atStatementEnd() && peekToken().isOperator(kOpOpenParen)) {
        nextToken();
        target = parseCallOrIndex(name);
        if (auto* call = asKindOf<CallExpressionC>(target.get()))
            target = newArrayElement(call);
    } else {
        target = resolveName(name);
    }
    if (atStatementEnd() || !nextToken().isOperator(kOpAssign))
        return unknownStatement();
    auto assignment = newNode<AssignmentExpressionC>();
    assignment->setLeft(target.get());
    assignment->setOperator(Token(kOpAssign, Token::kOperator));
    assignment->setRight(parseBinary(Token()).get());
    return assignment;
}

// --- file statements ----------------------------------------------------------------------

Ref<CallExpressionC> ParserVB::newKeywordCall(int keyword)
{
    auto call = newNode<CallExpressionC>();
    call->setNameToken(Token(keyword, Token::kKeyword));
    return call;
}

// Open file For mode [Access access] [lock] As [#]number [Len = length]: the call
// Open(file, mode, access or Shared, lock, number, length) with the parts that stand there.
Ref<Object> ParserVB::parseOpen()
{
    const Ref<CallExpressionC> call = newKeywordCall(kVbOpen);
    pushTerminators({Token(kVbFor, Token::kKeyword), Token(kVbAs, Token::kKeyword)});
    call->addParam(parseBinary(Token()).get());
    popToken();
    // The words between For and As: the mode, Access and its words, the lock words.
    std::vector<Token> access;
    std::vector<Token> lock;
    Token mode;
    bool accessWords = false;
    while (!atStatementEnd() && !peekToken().isKeyword(kVbAs)) {
        const Token t = nextToken();
        if (t.isKeyword(kVbFor))
            continue;
        if (t.isKeyword(kVbAccess)) {
            accessWords = true;
        } else if (t.isKeyword(kVbLock) || t.isKeyword(kVbShared)) {
            accessWords = false;
            lock.push_back(t);
        } else if (mode.isEmpty() && !accessWords) {
            mode = t;
        } else if (accessWords) {
            access.push_back(t);
        } else {
            lock.push_back(t);
        }
    }
    const auto words = [this](const std::vector<Token>& tokens) {
        return getConstant(tokens.size() == 1 ? tokens[0] : getDictionary()->addTokenGroup(tokens, 0));
    };
    call->addParam(mode.isEmpty() ? nullptr : getConstant(mode).get());
    call->addParam(access.empty() ? getConstant(Token(kVbShared, Token::kKeyword)).get()
                                  : words(access).get());
    if (!lock.empty())
        call->addParam(words(lock).get());
    if (!atStatementEnd() && peekToken().isKeyword(kVbAs)) {
        nextToken();
        if (!atStatementEnd() && peekToken().isOperator(kOpHash))
            nextToken();
        pushTerminators({Token(kVbLen, Token::kKeyword)});
        call->addParam(parseBinary(Token()).get());
        popToken();
    }
    if (!atStatementEnd() && peekToken().isKeyword(kVbLen)) {
        nextToken();
        if (!atStatementEnd() && peekToken().isOperator(kOpAssign))
            nextToken();
        call->addParam(parseBinary(Token()).get());
    }
    return call;
}

// Line Input #1, s: the call Line(1, s). A Line with no Input after it (the graphics method
// on a form) keeps its arguments as written.
Ref<Object> ParserVB::parseLine()
{
    if (atStatementEnd() || !peekToken().isKeyword(kVbInput))
        return unknownStatement();
    nextToken();
    if (!atStatementEnd() && peekToken().isOperator(kOpHash))
        nextToken();
    const Ref<CallExpressionC> call = newKeywordCall(kVbLine);
    call->setParams(parseArguments());
    return call;
}

// Print #1, "a": the call Print(1, "a").
Ref<Object> ParserVB::parsePrint()
{
    if (!atStatementEnd() && peekToken().isOperator(kOpHash))
        nextToken();
    const Ref<CallExpressionC> call = newKeywordCall(kVbPrint);
    call->setParams(parseArguments());
    return call;
}

// Close #1: the call Close(1); Close alone closes every file.
Ref<Object> ParserVB::parseClose()
{
    if (!atStatementEnd() && peekToken().isOperator(kOpHash))
        nextToken();
    const Ref<CallExpressionC> call = newKeywordCall(kVbClose);
    call->setParams(parseArguments());
    return call;
}

} // namespace olv::languages
