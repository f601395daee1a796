/*
 * Turns the head of a control statement into a codemodel block: the keyword, its condition, header
 * or label, but not the body. parseHead takes the keyword, lets the tokens after it refine the
 * choice of block, then hands the block to the reader for its kind. A header that is already one
 * parentheses token is copied out of the dictionary and read by a nested parser. A token that
 * turns out not to belong to the head goes back to the stream, so the caller meets it next.
 */
#include "cparser/ParserHelperC.h"
#include "cparser/ParserMainC.h"

#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

// Decides by the keyword alone, so "for", "try" and "else" get their plain block here; parseHead
// swaps in a more special one after a look at what follows. A token that is no keyword becomes -1
// and ends, like an unlisted keyword, in a bare ConditionalC, so the result is not null.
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

// Copies the group's tokens because a nested parser reads from a TokenArray, not from the
// dictionary's span.
Ref<TokenArray> groupArray(Token group, const TokenDictionary& d)
{
    const std::span<const Token> inside = d.getGroupTokens(group);
    return make<TokenArray>(std::vector<Token>(inside.begin(), inside.end()));
}

// Where the ":" of "for (T x : values)" stands in the header's tokens: the first one outside
// a conditional expression, in a header without ";". The header's size when there is none.
std::size_t forEachColon(std::span<const Token> header)
{
    for (std::size_t i = 0; i < header.size(); ++i) {
        // A "?" met before any ":" means that the colon to come belongs to a conditional
        // expression. In "T x : a ? b : c" the first colon comes earlier, at index 2, and is the
        // answer.
        if (header[i].isOperator(kOpSemicolon) || header[i].isOperator(kOpQuestion))
            return header.size();
        if (header[i].isOperator(kOpColon)) {
            // A ";" after the colon still makes this a three-part header, so the rest has to be
            // searched before the colon counts.
            for (std::size_t j = i + 1; j < header.size(); ++j)
                if (header[j].isOperator(kOpSemicolon))
                    return header.size();
            return i;
        }
    }
    return header.size();
}

// The commas between the declarators of a for header's init part ("int i = 0, j = n;"),
// outside the braces and groups of their initialisers.
int declaratorCommas(std::span<const Token> header)
{
    int commas = 0;
    int braces = 0;
    for (const Token token : header) {
        // Only the init part counts: "int i = 0, j = n; i < j; i++, j--" gives 1, as the step's
        // comma lies beyond the first ";".
        if (token.isOperator(kOpSemicolon))
            break;
        // Braces are counted so that "int a[] = {1, 2}, n = 2;" gives 1 and not 2.
        if (token.isOperator(kOpOpenBrace))
            ++braces;
        else if (token.isOperator(kOpCloseBrace))
            --braces;
        else if (braces == 0 && token.isOperator(kOpComma))
            ++commas;
    }
    return commas;
}

// Whether the token can stand in a declaration's type and declarator before its "=":
// "const A<K, 2> *e", "unsigned long n", "T &&r".
bool isDeclarationWord(Token token, const TokenDictionary& d, int angles)
{
    // angles is the number of template brackets open at this token. Numbers and commas pass only
    // inside them; outside, they show that the tokens are an expression.
    return isNameToken(token, d) || isPrimitiveTypeKeyword(token) || token.isKeyword(kKwConst) ||
           token.isKeyword(kKwVolatile) || token.isKeyword(kKwAuto) || token.isOperator(kOpMultiply) ||
           token.isOperator(kOpAnd) || token.isOperator(kOpLogicalAnd) || token.isOperator(kOpScope) ||
           (angles > 0 && (token.isNumber() || token.isOperator(kOpComma)));
}

// "while (A<K, V> *e = last)": where the "=" after the name a C++ condition declares stands;
// the tokens' size when they declare nothing. Read as an expression, the template arguments
// would be comparisons and a comma.
std::size_t declaredInCondition(std::span<const Token> tokens, const TokenDictionary& d)
{
    // Walks to the first "=" outside angle brackets and gives up at a word no declaration could
    // hold. In "A<B<int>> *e = p" the depth goes 1, 2, then 0 at ">>", and the "=" is found at
    // index 8.
    int angles = 0;
    std::size_t at = 0;
    for (; at < tokens.size(); ++at) {
        const Token token = tokens[at];
        if (token.isOperator(kOpAssign) && angles == 0)
            break;
        if (token.isOperator(kOpLess))
            ++angles;
        else if (token.isOperator(kOpGreater) || token.isOperator(kOpShiftRight))
            angles -= token.isOperator(kOpGreater) ? 1 : 2;
        else if (!isDeclarationWord(token, d, angles))
            return tokens.size();
        // A ">" with no "<" before it is a comparison, as in "a > b".
        if (angles < 0)
            return tokens.size();
    }
    // A declaration needs a type and a name before the "=", so "x = 5" stops here with at equal to
    // 1 and stays an assignment. This test also keeps front() and the index at - 2 below within
    // the tokens, an empty span included.
    if (at == tokens.size() || at < 2 || angles != 0 || !tokens[at - 1].isIdentifier())
        return tokens.size();
    const Token first = tokens.front();
    const Token before = tokens[at - 2];
    // Both ends of the type are checked. "*p = q" has enough tokens but starts with "*", so it is
    // an assignment through a pointer and not a declaration.
    const bool typeFirst = isNameToken(first, d) || isPrimitiveTypeKeyword(first) ||
                           first.isKeyword(kKwConst) || first.isKeyword(kKwVolatile) ||
                           first.isKeyword(kKwAuto) || first.isOperator(kOpScope);
    // The token before the name must be able to end a type; const alone does not qualify, since
    // "const n = 1" names no type.
    const bool typeBefore = isNameToken(before, d) || isPrimitiveTypeKeyword(before) ||
                            before.isKeyword(kKwAuto) || before.isOperator(kOpGreater) ||
                            before.isOperator(kOpShiftRight) || before.isOperator(kOpMultiply) ||
                            before.isOperator(kOpAnd) || before.isOperator(kOpLogicalAnd);
    return typeFirst && typeBefore ? at : tokens.size();
}

} // namespace

// Returns null only when no token is left. Otherwise the keyword is used up and the block comes
// back even if its header is missing or malformed, just without the parts that could not be read.
Ref<ConditionalC> ParserConditionalC::parseHead()
{
    const Token keyword = nextToken();
    if (keyword.isEmpty())
        return nullptr;
    Ref<ConditionalC> block = blockFor(keyword);
    if (keyword.isKeyword(kKwFor)) {
        // The header is only peeked at, since parseForHeader still has to take it from the stream.
        const Token header = peekToken();
        if (isParenthesesToken(header, *getDictionary()) && !isEmptyParentheses(header)) {
            const std::span<const Token> inside = getDictionary()->getGroupTokens(header);
            if (forEachColon(inside) < inside.size())
                block = make<ForEachLoopC>();
        }
    }
    // Resources exist only in Java. "try" without parentheses, or with empty ones, keeps the plain
    // TryC.
    if (keyword.isKeyword(kKwTry) && getLanguage() == SourceLanguage::Java) {
        const Token header = peekToken();
        if (isParenthesesToken(header, *getDictionary()) && !isEmptyParentheses(header))
            block = make<TryWithResourcesC>();
    }
    // "else if" is one head, so the "if" is used up here. Any other token begins the body of the
    // else and is put back.
    if (keyword.isKeyword(kKwElse)) {
        const Token next = nextToken();
        if (next.isKeyword(kKwIf))
            block = make<ElseIfConditionalC>();
        else if (!next.isEmpty())
            ungetTokens(1);
    }
    // The first line is recorded before the header is read, because a header can run over several
    // lines.
    block->setDictionary(getDictionary());
    block->setLineFirst(getCurrentLine());
    // The order of these tests matters: a default label is also a SwitchCaseC and must be caught
    // before the case branches, which would look for a value it does not have.
    if (auto* resources = asKindOf<TryWithResourcesC>(block.get())) {
        parseResources(*resources);
    } else if (asKindOf<ForLoopC>(block.get())) {
        parseForHeader(static_cast<ForLoopC&>(*block));
    } else if (asKindOf<CatchC>(block.get())) {
        parseCatchVariable(static_cast<CatchC&>(*block));
    } else if (asKindOf<DefaultCaseC>(block.get())) {
        // "default ->" is accepted only in Java; otherwise the label ends at its ":".
        if (getLanguage() == SourceLanguage::Java && takeOperator(*this, kOpArrow))
            static_cast<SwitchCaseC&>(*block).setForm(SwitchCaseC::kArrow);
        else
            takeOperator(*this, kOpColon);
    } else if (asKindOf<SwitchCaseC>(block.get()) && getLanguage() == SourceLanguage::Java) {
        parseJavaCaseLabel(static_cast<SwitchCaseC&>(*block));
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

// The opening parenthesis can arrive as a bare "(" whose contents are still in the stream, or as
// one token that holds the whole group. The first form is read up to its ")", the second from a
// copy of the group's tokens.
void ParserConditionalC::parseCondition(ConditionalC& block)
{
    ParserExpressionC reader(this);
    Token open = reader.nextToken();
    // "constexpr" is compared by its text because it arrives as an identifier, not as a keyword.
    // The language test leaves the word an ordinary name in Java.
    if (isCLike() && open.isIdentifier() && getDictionary()->getText(open) == "constexpr" &&
        (asKindOf<IfConditionalC>(&block) || asKindOf<ElseIfConditionalC>(&block))) {
        block.setConstexpr(true); // "if constexpr (...)"
        open = reader.nextToken();
    }
    Ref<ExpressionC> condition;
    if (open.isOperator(kOpOpenParen)) {
        // Tried first, because "A<K, V> *e = last" would also parse as an expression, but with the
        // wrong meaning.
        if (Ref<ExpressionC> declared = parseDeclarationCondition(reader)) {
            block.setCondition(declared.get());
            return;
        }
        condition = reader.parseCommaListUntil(Token(kOpCloseParen, Token::kOperator));
    } else if (isParenthesesToken(open, *getDictionary()) && !isEmptyParentheses(open)) {
        // Grouped already by a reader that looked ahead.
        Ref<StatementC> inside = parseTokensOrEmpty(groupArray(open, *getDictionary()).get());
        condition = ref_cast<ExpressionC>(inside);
    } else if (!open.isEmpty() && !isEmptyParentheses(open)) {
        // A token that opens no condition goes back for the next reader. Empty parentheses are
        // used up and leave the condition unset.
        reader.ungetTokens(1);
    }
    if (condition) {
        block.setCondition(condition.get());
        reader.resolvePendingTo(condition.get());
    }
}

// Expects the "(" to be taken already. For "auto *p = find(x))" it returns an assignment whose
// left side is the text "auto *p" and whose right side is the parsed call, and the closing ")" is
// used up. When the words declare nothing, it puts them back and returns null, so parseCondition
// can read them as an expression.
Ref<ExpressionC> ParserConditionalC::parseDeclarationCondition(ParserExpressionC& reader)
{
    TokenDictionary& d = *getDictionary();
    if (!isCLike())
        return nullptr;
    // The words up to the "=", no further: most conditions are expressions, read again.
    std::vector<Token> head;
    // Counts angle brackets in the same way as declaredInCondition, so both stop at the same "=".
    // The token that ends the loop is kept in head as well.
    for (int angles = 0;;) {
        const Token token = reader.nextToken();
        if (token.isEmpty())
            break;
        head.push_back(token);
        if (token.isOperator(kOpLess))
            ++angles;
        else if (token.isOperator(kOpGreater) || token.isOperator(kOpShiftRight))
            angles -= token.isOperator(kOpGreater) ? 1 : 2;
        else if ((token.isOperator(kOpAssign) && angles == 0) || !isDeclarationWord(token, d, angles))
            break;
    }
    const std::size_t assign = declaredInCondition(head, d);
    // Holds only if the "=" is the last token read. When nothing is declared, assign equals
    // head.size() and the test fails. For "n < max)" the loop stops at ")" with four tokens in
    // head, and all four go back.
    if (assign + 1 != head.size()) {
        reader.ungetTokens(static_cast<int>(head.size()));
        return nullptr;
    }
    // The declaration as written, then its value as an expression.
    auto declaration = make<UnknownExpressionC>();
    // first(assign) leaves out the "="; the assignment below carries it as its operator.
    declaration->setToken(&d, d.addTokenGroup(std::span<const Token>(head).first(assign), 0));
    Ref<ExpressionC> value = reader.parseUntil(Token(kOpCloseParen, Token::kOperator));
    if (!value)
        return nullptr;
    reader.resolvePendingTo(value.get());
    auto assignment = make<AssignmentExpressionC>();
    assignment->setDictionary(&d);
    assignment->setOperator(head[assign]);
    assignment->setLeft(declaration.get());
    assignment->setRight(value.get());
    return assignment;
}

// Reads the three parts in the order written, all from one nested reader: the init through
// nextObject, then the condition and the step as comma lists. A part left empty stays unset, so
// "for (;;)" yields a loop with none of them.
void ParserConditionalC::parseForHeader(ForLoopC& loop)
{
    const Token header = nextToken();
    TokenDictionary& d = *getDictionary();
    // "()" is used up here and leaves the loop without parts; a token that is no parentheses group
    // goes back instead.
    if (header.isEmpty() || isEmptyParentheses(header))
        return;
    if (!isParenthesesToken(header, d)) {
        ungetTokens(1);
        return;
    }
    if (auto* each = asKindOf<ForEachLoopC>(&loop))
        return parseForEachHeader(*each, d.getGroupTokens(header));
    // The header's reader starts its own lines at 0; the loop's lines are the file's.
    const int line = getCurrentLine();
    Ref<TokenArray> tokens = groupArray(header, d);
    ParserMainC reader(this, tokens.get());
    // The loop is the open container while its header is read. popContainer below must match this
    // call, so no return may be put in between.
    reader.pushContainer(&loop);
    Ref<Object> init = reader.nextObject();
    if (asKindOf<VariableStatementC>(init.get())) {
        // "int i = 0, j = n": each further declarator is read as a declaration of its own, and
        // the loop keeps them in a block of their own.
        const int more = declaratorCommas(d.getGroupTokens(header));
        Ref<StatementsBlockC> declarations;
        for (int i = 0; i < more && i < kMaxOpenContainers; ++i) {
            Ref<Object> next = reader.nextObject();
            if (!asKindOf<VariableStatementC>(next.get()))
                break;
            if (!declarations) {
                declarations = make<StatementsBlockC>();
                declarations->setDictionary(&d);
                declarations->addChild(init.get());
            }
            declarations->addChild(next.get());
        }
        if (declarations)
            init = declarations;
        loop.setInitStatement(init.get());
    } else if (init && !asKindOf<EmptyStatementC>(init.get())) {
        // An init such as "i = 0, j = 1, k = 2" is delivered one expression at a time; a comma as
        // the last token read shows that another follows. Each round makes the result so far the
        // left operand, giving ((i = 0, j = 1), k = 2).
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
    // Built on the nested reader, not on this parser, so it goes on where the init part ended.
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

void ParserConditionalC::parseForEachHeader(ForEachLoopC& loop, std::span<const Token> header)
{
    TokenDictionary& d = *getDictionary();
    const std::size_t colon = forEachColon(header);
    // With the colon at 0 there is no name before it, and header[colon - 1] would lie outside the
    // header.
    if (colon == 0 || colon >= header.size())
        return;
    // The element variable: its modifiers and type, then its name.
    const Token name = header[colon - 1];
    const std::vector<Token> words = withAnnotationGroups(
        std::vector<Token>(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(colon - 1)), d);
    // A single word is passed as it is; only several words need a group to travel as one token.
    const Token prefix = words.empty()       ? Token()
                         : words.size() == 1 ? words.front()
                                             : d.addTokenGroup(words, 0);
    ParserVariableC declaration(this);
    Ref<Object> variable = declaration.parseVariable(prefix, name, Token());
    if (auto* declared = asKindOf<VariableC>(variable.get())) {
        declared->setLineNumber(getCurrentLine());
        auto statement = make<VariableStatementC>();
        statement->setVariable(declared);
        loop.setInitStatement(statement.get());
    }
    // The values, read in the block around the loop.
    const auto values = make<TokenArray>(
        std::vector<Token>(header.begin() + static_cast<std::ptrdiff_t>(colon + 1), header.end()));
    ParserExpressionC expressions(this, values.get());
    Ref<ExpressionC> collection = expressions.parseCommaList();
    if (collection)
        loop.setValues(collection.get());
    expressions.resolvePendingTo(collection.get());
}

// Collects the label's tokens first and parses them afterwards, because where the label ends
// depends on brackets and "?" counts that have to be followed token by token.
void ParserConditionalC::parseJavaCaseLabel(SwitchCaseC& label)
{
    // The values up to the ":" or "->" outside brackets and conditional expressions: one
    // value or several ("case 1, 2 ->").
    std::vector<Token> values;
    int depth = 0;
    int questions = 0;
    for (Token token = nextToken(); !token.isEmpty() && values.size() < 4096; token = nextToken()) {
        // The depth test keeps the arrow of a lambda inside parentheses from ending the label. The
        // closing arrow is used up and does not join the values.
        if (depth == 0 && token.isOperator(kOpArrow)) {
            label.setForm(SwitchCaseC::kArrow);
            break;
        }
        // Each colon is matched with an earlier "?". For "a ? 1 : 2:" the first colon finds
        // questions at 1, lowers it to 0 and is kept as a value token; the second finds 0 and ends
        // the label.
        if (depth == 0 && token.isOperator(kOpColon) && questions-- == 0)
            break;
        // These tokens cannot stand in a label, so one without its ":" or "->" ends before them,
        // and the token stays for whoever reads the body.
        if (depth == 0 && (token.isOperator(kOpSemicolon) || token.isOperator(kOpOpenBrace) ||
                           token.isOperator(kOpCloseBrace))) {
            ungetTokens(1);
            break;
        }
        if (token.isOperator(kOpOpenParen) || token.isOperator(kOpOpenBracket))
            ++depth;
        else if (token.isOperator(kOpCloseParen) || token.isOperator(kOpCloseBracket))
            --depth;
        else if (token.isOperator(kOpQuestion))
            ++questions;
        values.push_back(token);
    }
    // A label without values keeps its condition unset, though an arrow form found above has been
    // recorded already.
    if (values.empty())
        return;
    const auto tokens = make<TokenArray>(std::move(values));
    ParserExpressionC reader(this, tokens.get());
    Ref<ExpressionC> condition = reader.parseCommaList();
    if (condition)
        label.setCondition(condition.get());
    reader.resolvePendingTo(condition.get());
}

// Takes the header without checking it, which relies on parseHead creating this block only after
// it has peeked at parentheses that are not empty.
void ParserConditionalC::parseResources(TryWithResourcesC& block)
{
    TokenDictionary& d = *getDictionary();
    const Token header = nextToken();
    // The nested reader counts lines of its own, as in parseForHeader, so the file's line is kept
    // here and put back after it.
    const int line = getCurrentLine();
    auto resources = make<StatementsBlockC>();
    resources->setDictionary(&d);
    // Each resource is a statement of the header, ";" after all but the last.
    Ref<TokenArray> tokens = groupArray(header, d);
    ParserMainC reader(this, tokens.get());
    reader.pushContainer(resources.get());
    for (int i = 0; reader.hasMoreTokens() && i < kMaxOpenContainers; ++i) {
        Ref<Object> resource = reader.nextObject();
        if (!resource)
            break;
        // A stray ";" yields an empty statement, which is no resource.
        if (!asKindOf<EmptyStatementC>(resource.get()))
            resources->addChild(resource.get());
    }
    reader.popContainer();
    setCurrentLine(line);
    block.setResources(resources.get());
}

void ParserConditionalC::parseCatchVariable(CatchC& block)
{
    const Token declared = nextToken();
    TokenDictionary& d = *getDictionary();
    // "catch ()" is used up and declares nothing, while any other token that is not parentheses is
    // put back.
    if (!isParenthesesToken(declared, d) || isEmptyParentheses(declared)) {
        if (!declared.isEmpty() && !isEmptyParentheses(declared))
            ungetTokens(1);
        return;
    }
    const std::span<const Token> inside = d.getGroupTokens(declared);
    if (inside.empty())
        return;
    // The name is the last token and everything before it is modifiers and type: "final
    // IOException e" gives "e" and the words "final IOException".
    const Token name = inside.back();
    std::vector<Token> prefixWords =
        withAnnotationGroups(std::vector<Token>(inside.begin(), inside.end() - 1), d);
    // "catch (A | B e)": the alternatives are one type, written as they stand.
    Token alternatives;
    // For "final A | B e" the words split into the types "A | B" and the modifier "final".
    // parseVariable then gets only "final" as its prefix, and the type is set on the finished
    // variable below.
    if (std::any_of(prefixWords.begin(), prefixWords.end(), [](Token t) { return t.isOperator(kOpOr); })) {
        std::vector<Token> types;
        std::vector<Token> modifiers;
        for (const Token word : prefixWords)
            (word.isKeyword(kKwFinal) || isAnnotationGroup(word, d) ? modifiers : types).push_back(word);
        alternatives = d.addTokenGroup(types, 0);
        prefixWords = modifiers;
    }
    const Token prefix = prefixWords.empty()       ? Token()
                         : prefixWords.size() == 1 ? prefixWords.front()
                                                   : d.addTokenGroup(prefixWords, 0);
    ParserVariableC reader(this);
    Ref<Object> variable = reader.parseVariable(prefix, name, Token());
    if (auto* declaredVariable = asKindOf<VariableC>(variable.get())) {
        if (!alternatives.isEmpty()) {
            ParserDataTypeC type(this);
            // setTypeName accepts this token because the alternatives were grouped with kind 0.
            // With a kind it does not list, the name would stay empty and newDataType would return
            // null.
            type.setTypeName(alternatives);
            declaredVariable->setType(type.newDataType());
        }
        block.setVariable(declaredVariable);
    }
}

} // namespace olv::cparser

// Explicit instantiation: the members of this class's ClassRecord are generated in this
// translation unit.
template class olv::ClassRecord<olv::cparser::ParserConditionalC>;
