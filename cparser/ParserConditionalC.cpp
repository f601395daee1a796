#include "cparser/ParserHelperC.h"
#include "cparser/ParserMainC.h"

#include "codemodel/Conditionals.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

Ref<ConditionalC> blockFor(Token keyword)
{
    switch (keyword.isKeyword() ? keyword.getId() : -1) {
    case kKwIf:
        return make<IfConditionalC>();
    case kKwElse:
        return make<ElseConditionalC>();
    case kKwWhile:
        return make<WhileLoopC>();
    case kKwFor:
        return make<ForLoopC>();
    case kKwDo:
        return make<DoLoopC>();
    case kKwSwitch:
        return make<SwitchC>();
    case kKwCase:
        return make<SwitchCaseC>();
    case kKwDefault:
        return make<DefaultCaseC>();
    case kKwTry:
        return make<TryC>();
    case kKwCatch:
        return make<CatchC>();
    case kKwFinally:
        return make<FinallyC>();
    default:
        return make<ConditionalC>();
    }
}

Ref<TokenArray> groupArray(Token group, const TokenDictionary& d)
{
    const std::span<const Token> inside = d.getGroupTokens(group);
    return make<TokenArray>(std::vector<Token>(inside.begin(), inside.end()));
}

} // namespace

Ref<ConditionalC> ParserConditionalC::parseHead()
{
    const Token keyword = nextToken();
    if (keyword.isEmpty())
        return nullptr;
    Ref<ConditionalC> block = blockFor(keyword);
    if (keyword.isKeyword(kKwElse)) {
        const Token next = nextToken();
        if (next.isKeyword(kKwIf))
            block = make<ElseIfConditionalC>();
        else if (!next.isEmpty())
            ungetTokens(1);
    }
    block->setDictionary(getDictionary());
    block->setLineFirst(getCurrentLine());
    if (asKindOf<ForLoopC>(block.get())) {
        parseForHeader(static_cast<ForLoopC&>(*block));
    } else if (asKindOf<CatchC>(block.get())) {
        parseCatchVariable(static_cast<CatchC&>(*block));
    } else if (asKindOf<DefaultCaseC>(block.get())) {
        takeOperator(*this, kOpColon);
    } else if (asKindOf<SwitchCaseC>(block.get())) {
        ParserExpressionC reader(this);
        Ref<ExpressionC> condition = reader.parseUntil(Token(kOpColon, Token::kOperator));
        if (condition)
            block->setCondition(condition.get());
        reader.resolvePendingTo(condition.get());
    } else if (asKindOf<IfConditionalC>(block.get()) || asKindOf<ElseIfConditionalC>(block.get()) ||
               asKindOf<WhileLoopC>(block.get()) || asKindOf<SwitchC>(block.get())) {
        parseCondition(*block);
    }
    return block;
}

void ParserConditionalC::parseCondition(ConditionalC& block)
{
    ParserExpressionC reader(this);
    const Token open = reader.nextToken();
    Ref<ExpressionC> condition;
    if (open.isOperator(kOpOpenParen)) {
        condition = reader.parseUntil(Token(kOpCloseParen, Token::kOperator));
    } else if (isParenthesesToken(open, *getDictionary()) && !isEmptyParentheses(open)) {
        // Grouped already by a reader that looked ahead.
        Ref<StatementC> inside = parseTokensOrEmpty(groupArray(open, *getDictionary()).get());
        condition = ref_cast<ExpressionC>(inside);
    } else if (!open.isEmpty() && !isEmptyParentheses(open)) {
        reader.ungetTokens(1);
    }
    if (condition) {
        block.setCondition(condition.get());
        reader.resolvePendingTo(condition.get());
    }
}

void ParserConditionalC::parseForHeader(ForLoopC& loop)
{
    const Token header = nextToken();
    TokenDictionary& d = *getDictionary();
    if (header.isEmpty() || isEmptyParentheses(header))
        return;
    if (!isParenthesesToken(header, d)) {
        ungetTokens(1);
        return;
    }
    // The header's reader starts its own lines at 0; the loop's lines are the file's.
    const int line = getCurrentLine();
    Ref<TokenArray> tokens = groupArray(header, d);
    ParserMainC reader(this, tokens.get());
    reader.pushContainer(&loop);
    Ref<Object> init = reader.nextObject();
    if (init && !asKindOf<EmptyStatementC>(init.get())) {
        for (int chain = 1; reader.getTokenBuffer()->previousToken().isOperator(kOpComma); ++chain) {
            auto* left = asKindOf<ExpressionC>(init.get());
            Ref<Object> next = reader.nextObject();
            auto* right = asKindOf<ExpressionC>(next.get());
            if (!left || !right || chain > kMaxOpenContainers)
                break;
            auto comma = make<BinaryExpressionC>();
            comma->setDictionary(&d);
            comma->setLeft(left);
            comma->setOperator(Token(kOpComma, Token::kOperator));
            comma->setRight(right);
            init = comma;
        }
        loop.setInitStatement(init.get());
    }
    ParserExpressionC expressions(&reader);
    Ref<ExpressionC> condition = expressions.parseCommaList();
    if (condition)
        loop.setCondition(condition.get());
    expressions.resolvePendingTo(condition.get());
    Ref<ExpressionC> step = expressions.parseCommaList();
    if (step)
        loop.setEndExpression(step.get());
    expressions.resolvePendingTo(step.get());
    reader.popContainer();
    setCurrentLine(line);
}

void ParserConditionalC::parseCatchVariable(CatchC& block)
{
    const Token declared = nextToken();
    TokenDictionary& d = *getDictionary();
    if (!isParenthesesToken(declared, d) || isEmptyParentheses(declared)) {
        if (!declared.isEmpty() && !isEmptyParentheses(declared))
            ungetTokens(1);
        return;
    }
    const std::span<const Token> inside = d.getGroupTokens(declared);
    if (inside.empty())
        return;
    const Token name = inside.back();
    const std::vector<Token> prefixWords(inside.begin(), inside.end() - 1);
    const Token prefix = prefixWords.empty()       ? Token()
                         : prefixWords.size() == 1 ? prefixWords.front()
                                                   : d.addTokenGroup(prefixWords, 0);
    ParserVariableC reader(this);
    Ref<Object> variable = reader.parseVariable(prefix, name, Token());
    if (auto* declaredVariable = asKindOf<VariableC>(variable.get()))
        block.setVariable(declaredVariable);
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserConditionalC>;
