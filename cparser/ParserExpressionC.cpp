/*
 * Turns a token stream into expression trees for C-like code and Java by climbing operator levels.
 * Control runs from parseCommaList to parseBinary, parseLevel and parseOperand, which reads
 * prefixes, casts, lambdas and names and hands the result to parsePostfix for members, indexes and
 * calls. The steps share four pieces of state: the terminator that ends the current range, the
 * last token read, the nesting depth, and the pending entry of a call not yet bound to a method. A
 * node must take the pending entry before the next operand is read, since that may replace it.
 * Trial readings rewind the stream when they fail.
 */
#include "cparser/ParserHelperC.h"
#include "cparser/ParserMainC.h"
#include "cparser/TokenCategories.h"

#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/LambdaExpressions.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

// Binding levels of the operator table that the parser uses by name.
constexpr int kRelationalLevel = 18;
// A larger level binds more loosely. parseLevel takes operators up to its limit, so a limit of 32
// leaves an operator of level 34 to the caller.
constexpr int kConditionalLevel = 32;
constexpr int kAssignmentLevel = 34;

// One comparison is enough only while the preprocessor keywords hold the lowest ids, up to
// kLastPreKeywordId. A keyword numbered among them would be taken for a directive.
bool isPreprocessorKeyword(Token token)
{
    return token.isKeyword() && token.getId() <= kLastPreKeywordId;
}

// The level at which the token joins the operand before it to what follows; 0 when it does not.
int binaryLevel(Token token)
{
    // "instanceof" is a keyword and so has no entry in the operator table. It gets the relational
    // level here, which lets "o instanceof T && b" group as "(o instanceof T) && b".
    if (token.isKeyword(kKwInstanceof))
        return kRelationalLevel;
    if (token.isOperator(kOpQuestion))
        return kConditionalLevel;
    // The lookup may give null, and an operator may carry none of the three flags. Both cases
    // yield 0, which ends the loop in parseLevel and leaves the token unread.
    const CodeOperator* op = token.isOperator() ? getCodeOperator(token.getId()) : nullptr;
    if (!op || !(op->hasFlag(kOperatorBinary) || op->hasFlag(kOperatorComparison) ||
                 op->hasFlag(kOperatorAssignment)))
        return 0;
    return op->getPrecedence();
}

Ref<TokenArray> tokensOf(const TokenDictionary& dictionary, Token group)
{
    // The span only views the dictionary's storage. The tokens are copied into an array of their
    // own, which a nested parser can then read as its input.
    const std::span<const Token> tokens = dictionary.getGroupTokens(group);
    return make<TokenArray>(std::vector<Token>(tokens.begin(), tokens.end()));
}

// Sets a terminator for the life of the scope.
class TerminatorScope {
public:
    // The old terminator is saved in the initializer list, which runs before the body replaces it.
    // Swapping the two steps would save the new one and lose the outer terminator.
    TerminatorScope(ParserExpressionC& parser, Token terminator)
        : m_parser(parser), m_saved(parser.getTerminator())
    {
        parser.setTerminator(terminator);
    }
    // Restoring in the destructor also covers early returns and the exception that checkDepth
    // throws. Nested scopes unwind in reverse order, so each range gets back the terminator of the
    // range around it.
    ~TerminatorScope() { m_parser.setTerminator(m_saved); }
    // A copy would restore the terminator a second time when it went out of scope, perhaps in the
    // middle of another range.
    TerminatorScope(const TerminatorScope&) = delete;
    TerminatorScope& operator=(const TerminatorScope&) = delete;

private:
    ParserExpressionC& m_parser;
    Token m_saved;
};

} // namespace

// One level of nesting (an operand inside an operator, parentheses, an initializer), counted with
// the parser's open containers so that no input nests deeper than a parsed tree may.
class ParserExpressionC::Nesting {
public:
    explicit Nesting(ParserExpressionC& parser, int extra = 0) : m_parser(parser)
    {
        // The check comes before the increment. When it throws, the object was never built and its
        // destructor does not run, so m_depth stays balanced.
        checkDepth(parser, extra);
        ++parser.m_depth;
    }
    ~Nesting() { --m_parser.m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    // A chain of `extra` operators built on one operand nests as deep as that.
    static bool fits(const ParserExpressionC& parser, int extra)
    {
        // The 1 stands for the level about to be entered. With 3 open containers, a depth of 2 and
        // no extra operators the sum is 6, which must not exceed kMaxOpenContainers.
        return parser.getOpenContainerCount() + parser.m_depth + extra + 1 <= TextParser::kMaxOpenContainers;
    }
    static void checkDepth(const ParserExpressionC& parser, int extra)
    {
        if (fits(parser, extra))
            return;
        const TokenParser* reader = parser.getTokenReader();
        throw Exception(String::format("more than %d containers and groups nested, at line %d",
                                       TextParser::kMaxOpenContainers,
                                       (reader ? reader->getLineCount() : 0) + 1));
    }

private:
    ParserExpressionC& m_parser;
};

// --- reading ----------------------------------------------------------------------------------

Token ParserExpressionC::next()
{
    // The token is remembered because callers ask afterwards what ended a value: parseCommaList
    // and parseArguments go on only when m_last is a comma. Tokens read through nextToken directly
    // leave m_last alone.
    m_last = nextToken();
    return m_last;
}

void ParserExpressionC::back(Token token)
{
    // At the end of the input nothing was taken, so nothing may be given back: an unget would
    // rewind over the real token before it. The argument serves only this test, and m_last keeps
    // its value.
    if (!token.isEmpty())
        ungetTokens(1);
}

bool ParserExpressionC::isDirective(Token token) const
{
    // A "#" standing apart from its word ("# endif") or a word the dictionary does not know
    // begins a directive only first on its line; elsewhere it is a macro body's "#".
    return isPreprocessorKeyword(token) || (token.isPreString() && isLastTokenFirstOnLine());
}

bool ParserExpressionC::isStop(Token token) const
{
    // These tokens cannot start an operand. The test depends on the current terminator, so the
    // same ")" or "]" may be a stop in one range and not in another.
    return token.isEmpty() || token == m_terminator || token.isOperator(kOpSemicolon) ||
           token.isOperator(kOpComma) || isBraceToken(token);
}

void ParserExpressionC::resolvePendingTo(StatementC* holder)
{
    // The pending entry belongs to a call that could not be bound to a method yet. Passing null
    // drops the entry without giving it a holder, and in either case it is handled at most once.
    if (m_pendingHolder && holder)
        m_pendingHolder->setHolder(holder);
    m_pendingHolder.reset();
}

// --- the operator loop ------------------------------------------------------------------------

Ref<ExpressionC> ParserExpressionC::parseExpression()
{
    // With an empty terminator the expression runs to a ";", a ",", a brace, a directive or the
    // end of the input.
    return parseUntil(Token());
}

Ref<ExpressionC> ParserExpressionC::parseUntil(Token terminator)
{
    // The new terminator replaces the outer one instead of adding to it. parseBinary consumes it
    // when it ends the expression, so the caller continues right after it.
    const TerminatorScope scope(*this, terminator);
    return parseBinary(nullptr);
}

Ref<ExpressionC> ParserExpressionC::parseCommaListUntil(Token terminator)
{
    const TerminatorScope scope(*this, terminator);
    return parseCommaList();
}

Ref<ExpressionC> ParserExpressionC::parseBinary(const Object* context)
{
    // The first operand is read together with all operators up to assignments. What parseLevel
    // leaves in the stream is an end mark, a second operand or an operator that joins nothing.
    Ref<ExpressionC> root = parseLevel(context, kAssignmentLevel);
    if (!root) {
        // Without an operand the token that stopped it is still consumed unless a caller needs it.
        // In "()" the ")" is taken here, and in "f(,b)" the ",", which m_last then shows to
        // parseArguments. Braces, directives and a ";" inside a bounded range go back.
        const Token token = next();
        if (isBraceToken(token) || isDirective(token) ||
            (token.isOperator(kOpSemicolon) && !m_terminator.isEmpty() && !(token == m_terminator)))
            back(token);
        return nullptr;
    }
    for (int chain = 1;; ++chain) {
        const Token token = next();
        // The terminator and the comma are consumed and stay in m_last. This is how parseCommaList
        // tells "a, b" from an expression that simply ended.
        if (token.isEmpty() || token == m_terminator || token.isOperator(kOpComma))
            break;
        if (token.isOperator(kOpSemicolon)) {
            // Inside parentheses or brackets a ";" ends the statement, not just the expression.
            if (!m_terminator.isEmpty())
                back(token);
            break;
        }
        if (isBraceToken(token) || isDirective(token)) {
            // A brace or directive belongs to the statement around the expression, so it must
            // still be in the stream when that statement goes on.
            back(token);
            break;
        }
        if (!Nesting::fits(*this, chain)) {
            // Words side by side past the bound end the statement here; the next one goes on.
            back(token);
            break;
        }
        if (token.isOperator()) {
            // A stray ")", "]" or ":" is dropped; a unary operator left over follows the operand.
            if (isUnaryOperator(token) && !isBinaryOperatorToken(token)) {
                // The operator wraps everything read so far, not only the last operand, because
                // root already holds the whole tree.
                auto post = node<PostUnaryExpressionC>();
                post->setOperator(token);
                post->setExpression(root.get());
                resolvePendingTo(post.get());
                root = post;
            }
            continue;
        }
        // Two operands side by side.
        back(token);
        // The second operand is read with its own operators, so "a b + c" pairs "a" with "b + c".
        // The pair node gets no operator, which sets it apart from a comma expression, where one
        // is set.
        Ref<ExpressionC> right = parseLevel(nullptr, kAssignmentLevel);
        if (!right)
            break;
        auto pair = node<BinaryExpressionC>();
        pair->setLeft(root.get());
        pair->setRight(right.get());
        resolvePendingTo(pair.get());
        root = pair;
    }
    return root;
}

Ref<BinaryExpressionC> ParserExpressionC::binaryNode(Token op) const
{
    // Assignment is tested first, then comparison, and whatever remains is arithmetic. Only the
    // operator is filled in; the caller sets both sides.
    Ref<BinaryExpressionC> made;
    if (isAssignmentOperator(op))
        made = node<AssignmentExpressionC>();
    else if (isComparisonOperator(op))
        made = node<LogicalExpressionC>();
    else
        made = node<ArithmeticExpressionC>();
    made->setOperator(op);
    return made;
}

Ref<PreprocessorC> ParserExpressionC::readDirectiveLine(Token token)
{
    Ref<PreprocessorC> parsed;
    // The directive stands on its own line, while the expression around it keeps the line it began
    // on. The current line is therefore moved for the directive and put back afterwards.
    const int at = getCurrentLine();
    if (const TokenParser* reader = getTokenReader())
        setCurrentLine(reader->getLineCount());
    {
        ParserPre line(this);
        parsed = line.parseDirective(token);
    }
    setCurrentLine(at);
    return parsed;
}

bool ParserExpressionC::readLinesInside(std::vector<Ref<PreprocessorC>>& lines)
{
    // Lines are gathered only in a range closed by ")", as in call arguments or a condition read
    // from the stream. Elsewhere a directive stays unread and ends the expression.
    if (!isCLike() || !m_terminator.isOperator(kOpCloseParen))
        return false;
    for (Token token = peekToken(); isPreprocessorKeyword(token) || token.isPreString();
         token = peekToken()) {
        // The token is taken before it is judged because isLastTokenFirstOnLine speaks of the
        // token last read. A "#" in the middle of a line is put back and ends the gathering.
        next();
        if (!isDirective(token) || !isLastTokenFirstOnLine()) {
            back(token);
            break;
        }
        Ref<PreprocessorC> line = readDirectiveLine(token);
        if (!line)
            continue;
        lines.push_back(line);
        // m_linesOpen counts the conditionals opened inside the parentheses. For "#ifdef X", "b",
        // "#endif" it goes from 0 to 1 and back to 0. An "#else" met at 0 belongs to a chain begun
        // before the "(", so its other branches are read as raw text.
        if (asKindOf<IfPre>(line.get()))
            ++m_linesOpen;
        else if (asKindOf<EndifPre>(line.get()) && m_linesOpen > 0)
            --m_linesOpen;
        else if (asKindOf<ConditionalPre>(line.get()) && m_linesOpen == 0)
            readOtherBranches(lines);
    }
    // Lines the caller already had in the vector count too, so parseLevel clears it before asking
    // again.
    return !lines.empty();
}

void ParserExpressionC::readOtherBranches(std::vector<Ref<PreprocessorC>>& lines)
{
    TokenDictionary* d = getDictionary();
    std::vector<Token> code;
    // Closes the code gathered for one source line and stores it as an UnknownPre. With nothing
    // gathered it adds no entry, so two directives in a row leave no empty one between them.
    const auto endCode = [&] {
        if (code.empty())
            return;
        auto tokens = make<TokenArray>(code);
        auto written = make<UnknownPre>();
        written->setTokens(d, tokens.get());
        lines.push_back(written);
        code.clear();
    };
    int open = 0;
    // The bound of 65536 tokens keeps a chain that is never closed from swallowing the rest of a
    // long input.
    constexpr int kMaxTokens = 1 << 16;
    for (int read = 0; read < kMaxTokens; ++read) {
        const Token token = next();
        if (token.isEmpty())
            break;
        if (!isDirective(token) || !isLastTokenFirstOnLine()) {
            // A token that is first on its line closes the code before it, so the branch is kept
            // line by line.
            if (!code.empty() && isLastTokenFirstOnLine())
                endCode();
            code.push_back(token);
            continue;
        }
        endCode();
        Ref<PreprocessorC> line = readDirectiveLine(token);
        if (!line)
            continue;
        lines.push_back(line);
        // "open" counts the conditionals nested in the skipped branches. The test reads the count
        // before lowering it: an "#endif" at 1 closes an inner "#if" and leaves 0, and the next
        // one, at 0, closes the chain itself and ends the reading.
        if (asKindOf<IfPre>(line.get())) {
            ++open;
        } else if (asKindOf<EndifPre>(line.get()) && open-- == 0) {
            // The "#endif" consumed here closes a chain that was opened outside the parentheses,
            // so it is recorded. A parser that reads from a token array does not record it.
            if (!readsArray())
                ++chainsEndedInside();
            return;
        }
    }
    // Reached when the input or the token bound ends the loop; the code gathered since the last
    // line start would otherwise be lost.
    endCode();
}

Ref<ExpressionC> ParserExpressionC::withLinesAfter(Ref<ExpressionC> operand,
                                                   const std::vector<Ref<PreprocessorC>>& lines)
{
    // An operand that already carries lines keeps its wrapper, so lines before and after it share
    // one node instead of nesting two. The operand must not be null, which parseLevel has checked
    // before it calls.
    Ref<ExpressionLinesC> kept = ref_cast<ExpressionLinesC>(operand);
    if (!kept) {
        kept = make<ExpressionLinesC>();
        kept->setDictionary(operand->getDictionary());
        kept->setExpression(operand.get());
    }
    for (const Ref<PreprocessorC>& line : lines)
        kept->addLineAfter(line.get());
    return kept;
}

Ref<ExpressionC> ParserExpressionC::liftLines(Ref<BinaryExpressionC> joined) const
{
    Ref<ObjectGroup> before;
    Ref<ObjectGroup> after;
    // Lines before the left operand or after the right one surround the whole joined expression.
    // For "#if X", "a + b", "#endif" they move from "a" and "b" to a wrapper around "a + b". Lines
    // next to the operator stay with their operand.
    if (const Ref<ExpressionLinesC> left{asKindOf<ExpressionLinesC>(joined->getLeft())}) {
        before = left->takeLinesBefore();
        // A wrapper whose last lines were taken serves no purpose any more, so the bare expression
        // replaces it. One that still has lines on its inner side stays.
        if (!left->getLinesAfter())
            joined->setLeft(left->getExpression());
    }
    if (const Ref<ExpressionLinesC> right{asKindOf<ExpressionLinesC>(joined->getRight())}) {
        after = right->takeLinesAfter();
        if (!right->getLinesBefore())
            joined->setRight(right->getExpression());
    }
    // Without outer lines the binary node is returned as it is, so ordinary expressions get no
    // extra wrapper.
    if (!before && !after)
        return joined;
    auto kept = node<ExpressionLinesC>();
    kept->setExpression(joined.get());
    kept->setLinesBefore(before);
    kept->setLinesAfter(after);
    return kept;
}

Ref<ExpressionC> ParserExpressionC::parseLevel(const Object* context, int limit)
{
    // "f(a,\n#ifdef X\n b,\n#endif\n c)": lines before an operand and after one stay with it.
    std::vector<Ref<PreprocessorC>> lines;
    // Lines must be read before the operand: parseOperand puts a directive back and returns null,
    // which would end the expression at the first "#if".
    readLinesInside(lines);
    Ref<ExpressionC> left = parseOperand(context);
    if (!lines.empty()) {
        // The wrapper is made even when no operand followed, so lines already taken from the
        // stream are kept. In that case the result is not null although it holds no expression.
        auto kept = node<ExpressionLinesC>();
        for (const Ref<PreprocessorC>& line : lines)
            kept->addLineBefore(line.get());
        kept->setExpression(left.get());
        left = kept;
    }
    if (!left)
        return nullptr;
    // The tree grows to the left by one level per operator: "a + b + c + d" is three deep. The
    // chain count stands for that depth, which m_depth does not include.
    for (int chain = 1;; ++chain) {
        // The vector is reused from round to round, so it is emptied first; old lines would make
        // the call report success again and be attached twice.
        if (lines.clear(); readLinesInside(lines)) {
            left = withLinesAfter(left, lines);
            continue;
        }
        // The operator is only looked at until its level is known. One that binds more loosely
        // than the limit stays in the stream for the call further out.
        const Token token = peekToken();
        if (token.isEmpty() || token == m_terminator)
            break;
        const int level = binaryLevel(token);
        if (level == 0 || level > limit)
            break;
        // The bound is tested before the operator is taken. Unlike parseBinary, which ends the
        // statement for operands side by side, too long a chain of operators throws.
        Nesting::checkDepth(*this, chain);
        next();
        if (token.isOperator(kOpQuestion)) {
            left = parseQuestion(left.get());
            continue;
        }
        if (token.isKeyword(kKwInstanceof)) {
            left = parseInstanceof(left.get());
            continue;
        }
        Ref<BinaryExpressionC> joined = binaryNode(token);
        joined->setLeft(left.get());
        // The left side's pending entry must be settled before the right side is read, since an
        // unbound call there replaces it.
        resolvePendingTo(joined.get());
        // Assignments group to the right; every other operator to the left.
        Ref<ExpressionC> right;
        {
            // The right operand counts as one level only while it is read. The count drops again
            // before the loop goes on with the next operator of the same chain.
            const Nesting nesting(*this);
            // C++'s "s.storage = {p, n};": a brace list assigned; C's ".box = {0, 0}" in a list.
            const Token brace = token.isOperator(kOpAssign) && isCLike() ? next() : Token();
            if (brace.isOperator(kOpOpenBrace)) {
                right = parseInitStruct();
            } else {
                if (!brace.isEmpty())
                    back(brace);
                // An operator of level L reads its right side up to L - 1. In "a - b - c" the
                // second "-" is thus left to this loop, giving "(a - b) - c". An assignment passes
                // its own level, so "a = b = c" becomes "a = (b = c)".
                right = parseLevel(nullptr, isAssignmentOperator(token) ? level : level - 1);
            }
        }
        joined->setRight(right.get());
        resolvePendingTo(joined.get());
        left = liftLines(joined);
    }
    return left;
}

Ref<ExpressionC> ParserExpressionC::parseQuestion(ExpressionC* condition)
{
    // The "?" has been taken by the caller. This level covers both values, so a long run of
    // conditionals nested in the false value meets the depth bound.
    const Nesting nesting(*this);
    auto question = node<QuestionExpressionC>();
    question->setCondition(condition);
    resolvePendingTo(question.get());
    // The ":" is set as terminator and consumed with the value. In "a ? b ? c : d : e" the inner
    // question takes the first ":", and the outer terminator, restored by then, makes its "d" stop
    // before the second.
    Ref<ExpressionC> valueTrue = parseUntil(Token::operatorToken(kOpColon));
    question->setValueTrue(valueTrue.get());
    resolvePendingTo(question.get());
    // The value when false is a whole conditional expression: a ? b : c ? d : e nests right.
    Ref<ExpressionC> valueFalse = parseLevel(nullptr, kConditionalLevel);
    question->setValueFalse(valueFalse.get());
    resolvePendingTo(question.get());
    return question;
}

Ref<ExpressionC> ParserExpressionC::parseInstanceof(ExpressionC* object)
{
    auto test = node<InstanceofC>();
    // The tested object is attached and its pending entry settled before the type is read. The
    // result then acts as the left operand of whatever follows, as in "o instanceof T && b".
    test->setExpression(object);
    resolvePendingTo(test.get());
    test->setDataType(readType(true).get());
    // "o instanceof T t": a pattern's variable after the type.
    if (getLanguage() == SourceLanguage::Java && peekToken().isIdentifier())
        test->setBinding(next());
    return test;
}

// Reads a type and, on request, hands its array suffix to the caller. For "int[10]" the result is
// "int" with the "[10]" in arraySuffix, while "int[]" has no size and keeps its brackets in the
// type as well. Returns null when no type can be read.
Ref<TypeBase> ParserExpressionC::readType(bool allowArrays, std::vector<Token>* arraySuffix)
{
    ParserDataTypeC type(this);
    if (isCLike())
        type.keepLeadingWords();
    if (!type.parseType(allowArrays))
        return nullptr;
    if (arraySuffix) {
        *arraySuffix = type.getArraySuffix();
        const bool sized = std::any_of(arraySuffix->begin(), arraySuffix->end(), [&](Token t) {
            return !t.isOperator(kOpBrackets) && !getDictionary()->getGroupTokens(t).empty();
        });
        if (sized)
            type.clearArraySuffix();
    }
    return type.getTypeObject();
}

Ref<ExpressionC> ParserExpressionC::parseCommaList()
{
    // parseBinary consumes the comma that ended it, so m_last decides whether another value
    // follows. When the first value is missing the loop does not run, and the result is null even
    // if a comma was read.
    Ref<ExpressionC> left = parseBinary(nullptr);
    // The comma operator groups to the left, as C evaluates it.
    for (int chain = 1; left && m_last.isOperator(kOpComma); ++chain) {
        // Values past the bound (a table's hundreds of values under an "#if" among its braces)
        // end the statement here; the next one goes on with the values after the comma.
        if (isCLike() && !Nesting::fits(*this, chain))
            break;
        // C-like code has left the loop above when the bound is reached, so only another language
        // gets the exception here.
        Nesting::checkDepth(*this, chain);
        Ref<ExpressionC> right = parseBinary(nullptr);
        // The right side may be null, as after the comma in "a,". "a, b, c" becomes "(a, b), c".
        auto comma = node<BinaryExpressionC>();
        comma->setLeft(left.get());
        comma->setOperator(Token::operatorToken(kOpComma));
        comma->setRight(right.get());
        resolvePendingTo(comma.get());
        left = comma;
    }
    return left;
}

// --- operands ---------------------------------------------------------------------------------

Ref<ExpressionC> ParserExpressionC::parseOperand(const Object* context)
{
    // Covers the operand with its prefixes, casts and postfixes. Since these read further operands
    // through this method, a run such as "- - - x" is counted level by level.
    const Nesting nesting(*this);
    const Token token = next();
    TokenDictionary* d = getDictionary();
    // C++'s brace list as an argument: "insert({k, v})".
    if (token.isOperator(kOpOpenBrace) && isCLike() && !isPlainC(d) &&
        (m_terminator.isOperator(kOpComma) || m_terminator.isOperator(kOpCloseParen)))
        return parseInitStruct();
    // A designator is tried before a lambda, as both begin with "[". They differ in what follows
    // the "]": "=", "." or "[" for a designator, "(", "()" or "{" for a lambda. A failed try
    // leaves the stream for the next one.
    if (token.isOperator(kOpOpenBracket) && isCLike())
        if (Ref<ExpressionC> designator = tryDesignator(token))
            return designator;
    // The stopping token goes back so that the caller can judge it. parseBinary then decides
    // whether to consume it.
    if (isStop(token) || isDirective(token)) {
        back(token);
        return nullptr;
    }
    // Lambdas come before parentheses and names, because "(a, b) -> a" would otherwise be read as
    // a comma list and "x -> x" as a plain name.
    if (getLanguage() == SourceLanguage::Java)
        if (Ref<ExpressionC> lambda = tryLambda(token))
            return lambda;
    if (isCLike() && !isPlainC(d))
        if (Ref<ExpressionC> lambda = tryCppLambda(token))
            return lambda;
    if (token.isOperator(kOpOpenParen)) {
        // A cast has to be tried first: "(T) x" also reads as a parenthesised name beside another
        // operand. When it fails, tryCast has rewound to just after the "(".
        if (Ref<ExpressionC> cast = tryCast(token))
            return cast;
        Ref<ExpressionC> inner;
        {
            // The terminator applies to the inside only. It is restored before the postfix reader
            // looks at what follows the ")".
            const TerminatorScope scope(*this, Token::operatorToken(kOpCloseParen));
            inner = parseCommaList();
        }
        return inner ? parsePostfix(calledThrough(inner), context) : nullptr;
    }
    if (token.isString() && isCLike() && peekToken().isString()) {
        // "c && "a" "b"": adjacent strings are one literal, bound tighter than any operator.
        std::vector<Token> strings{token};
        // The literals become one group, held as written. The length is capped at 4096; strings
        // beyond that are left in the stream.
        while (peekToken().isString() && strings.size() < 4096)
            strings.push_back(next());
        auto written = node<UnknownExpressionC>();
        written->setToken(d, d->addTokenGroup(strings, 0));
        return written;
    }
    // A number may begin with its point, as ".5". Without a number behind it the "." falls through
    // to the prefix operators below.
    if (token.isOperator(kOpDot) && isNumberToken(peekToken(), *d))
        return parsePostfix(constantOrName(readNumber(token), context), context);
    if (token.isOperator(kOpScope) && peekToken().isIdentifier()) {
        const Token name = next();
        const Token after = peekToken();
        if (after.isOperator(kOpOpenParen) || isParenthesesToken(after, *d)) {
            next();
            // Joining "::" and the name into one group lets parseCall recognise the pair and make
            // a global call of it.
            const Token global = d->addTokenGroup(std::vector<Token>{token, name}, kGroupCompoundName);
            return parsePostfix(parseCall(global, after, context), context);
        }
        // "::x" without a call gives its name back, and the "::" is then read as a prefix operator
        // in front of that name.
        back(name);
    }
    if (token.isOperator())
        return parsePrefix(token);
    if (groupKindOf(token, *d) == kGroupParentheses) {
        // A type in parentheses casts what follows when that can start an operand.
        const Token after = peekToken();
        if ((isCLike() && after.isOperator(kOpOpenBrace)) ||
            (!isStop(after) && (!after.isOperator() || isUnaryOperator(after) ||
                                after.isOperator(kOpOpenParen) || castsLambda(after))))
            if (Ref<ExpressionC> cast = tryCast(token))
                return cast;
        Ref<ExpressionC> inner = parseGroup(token);
        return inner ? parsePostfix(calledThrough(inner), context) : nullptr;
    }
    // Everything else is a single word, a number or a name group. parsePostfix then adds the
    // members, indexes and calls that follow it.
    return parsePostfix(parsePrimary(token, context), context);
}

Ref<ExpressionC> ParserExpressionC::parsePrefix(Token op)
{
    // The operator takes one operand with its postfixes and nothing more: "-a[0] + b" is
    // "(-(a[0])) + b".
    Ref<ExpressionC> operand = parseOperand(nullptr);
    ObjectPoolC* pool = getObjectPool();
    if (op.isOperator(kOpMinus) && pool) {
        // A negated number is the pooled constant of its value, unless negating it overflows.
        if (const auto* integer = asKindOf<ConstantIntegerC>(operand.get());
            integer && integer->getValue() != INT_MIN)
            return pool->getConstantInteger(-integer->getValue());
        // A real number changes sign in its text, not in its value, so its digits are not rounded
        // again: "1.5" gives "-1.5", and "-1.5" gives "1.5".
        if (const auto* real = asKindOf<ConstantDoubleC>(operand.get())) {
            const std::string text = real->toString().str();
            try {
                return pool->getConstantDouble(String(text.starts_with('-') ? text.substr(1) : "-" + text));
            } catch (const NumberFormatException&) {
                // Written the long way below.
            }
        }
    }
    auto pre = node<PreUnaryExpressionC>();
    pre->setOperator(op);
    pre->setExpression(operand.get());
    resolvePendingTo(pre.get());
    return pre;
}

namespace {

// The parts of a name that a type's reading grouped with its indexes or dimensions ("data[i]",
// "int[1]"); none for any other token.
std::span<const Token> indexedNameParts(Token token, const TokenDictionary& d)
{
    // For "data[i]" the result is the name and the group "[i]". A group with another part among
    // its brackets, such as a "." or "::", gives an empty span. The span views the dictionary's
    // storage.
    if (groupKindOf(token, d) != kGroupCompoundName)
        return {};
    const std::span<const Token> inside = d.getGroupTokens(token);
    if (inside.size() < 2 || !(inside.front().isIdentifier() || isPrimitiveTypeKeyword(inside.front())) ||
        !std::all_of(inside.begin() + 1, inside.end(), [&d](Token t) { return isBracketsToken(t, d); }))
        return {};
    return inside;
}

} // namespace

Ref<ExpressionC> ParserExpressionC::parsePrimary(Token token, const Object* context)
{
    TokenDictionary* d = getDictionary();
    // Keywords with a syntax of their own must be caught before the name handling further down,
    // which would turn them into plain constants.
    if (token.isKeyword(kKwNew))
        return parseNew(context);
    if (token.isKeyword(kKwSwitch) && getLanguage() == SourceLanguage::Java)
        return parseSwitchExpression();
    if (token.isKeyword(kKwSizeof))
        return parseSizeof(context);
    if (isNumberToken(token, *d))
        return constantOrName(readNumber(token), context);
    // "ProcVector[op] (client)": the element of an array is called; its name and index read apart.
    if (isCLike() && (peekToken().isOperator(kOpOpenParen) || isParenthesesToken(peekToken(), *d)) &&
        !indexedNameParts(token, *d).empty())
        token = splitIndexedName(token);
    // The kind is taken only now because the step above may have replaced the token with the bare
    // name, leaving its indexes in the stream for parsePostfix.
    const int kind = groupKindOf(token, *d);
    if (kind == kGroupParentheses)
        return parenthesized(parseGroup(token));
    if (kind == kGroupBrackets)
        return parseGroup(token);
    // A name directly before parentheses is a call. Both forms count: an open "(" still in the
    // stream and a group the tokenizer has already closed.
    const Token after = peekToken();
    if (!isStop(after) && (after.isOperator(kOpOpenParen) || isParenthesesToken(after, *d))) {
        next();
        return parseCall(token, after, context);
    }
    if (Ref<ExpressionC> temporary = tryBracedTemporary(token))
        return temporary;
    if (token.isIdentifier() && !isStop(after) && !after.isOperator() &&
        groupKindOf(after, *d) != kGroupBrackets && !after.isKeyword(kKwInstanceof) &&
        !isPreprocessorKeyword(after) && Nesting::fits(*this, 1)) {
        // A word before an operand, as a macro before its argument: MACRO x.
        auto word = node<UnknownKeywordExpressionC>();
        word->setKeyword(token);
        // The word takes one operand, which may start with such a word itself: "A B x" nests as A
        // around B around x. At the depth bound the word is read as a plain name instead, and
        // parseBinary deals with the next one.
        Ref<ExpressionC> operand = parseOperand(nullptr);
        word->setExpression(operand.get());
        resolvePendingTo(word.get());
        return word;
    }
    return nameOperand(token, context);
}

Ref<ExpressionC> ParserExpressionC::tryBracedTemporary(Token type)
{
    // C++'s "T{a, b}", "int{}" and "std::vector<int>{1, 2}": the type's word before its brace
    // list on its line (a "{" that starts a line opens a block after a macro's word).
    TokenDictionary* d = getDictionary();
    const int kind = groupKindOf(type, *d);
    if (!isCLike() || isPlainC(d) || !peekToken().isOperator(kOpOpenBrace) ||
        !(type.isIdentifier() || isPrimitiveTypeKeyword(type) || kind == kGroupTemplate ||
          kind == kGroupCompoundName))
        return nullptr;
    // The brace has to be taken before its place on the line can be asked for, and it goes back
    // when it opens a block. parseInitStruct expects it to be consumed already.
    const Token brace = next();
    if (isLastTokenFirstOnLine()) {
        back(brace);
        return nullptr;
    }
    auto word = node<UnknownKeywordExpressionC>();
    word->setKeyword(type);
    // The brace list hangs under the type's word. makesCallable looks for exactly this pair to
    // tell an object "dev{}" from a macro's word before an operand.
    word->setExpression(parseInitStruct().get());
    return word;
}

Ref<ExpressionC> ParserExpressionC::nameOperand(Token name, const Object* context)
{
    TokenDictionary* d = getDictionary();
    const int kind = groupKindOf(name, *d);
    // Inside parentheses the grouping joins "a[i]" and "~x" into one name; as an operand they
    // are an index and an operator, read from the group's tokens. "this.table[i]" holds its
    // index a level deeper in Java.
    if (kind == kGroupCompoundName || kind == kGroupDottedName || kind == kGroupObjectName) {
        const std::span<const Token> parts = d->getGroupTokens(name);
        // The flat list serves two purposes: Java searches it for an index nested in an inner
        // name, and both languages read it again when one is found. Other languages search only
        // the group's own parts.
        std::vector<Token> flat = flatNameTokens(*d, name);
        const std::span<const Token> searched = getLanguage() == SourceLanguage::Java ? flat : parts;
        if (!parts.empty() && (parts.front().isOperator(kOpComplement) ||
                               std::any_of(searched.begin(), searched.end(), [d](Token part) {
                                   return groupKindOf(part, *d) == kGroupBrackets;
                               })))
            return parseTokens(std::move(flat));
    }
    // Any other token is one name or constant and needs no taking apart.
    if (kind != kGroupDottedName && kind != kGroupObjectName)
        return constantOrName(name, context);
    // a.b.c and p->next->value: member references nested to the left, as C groups them.
    const std::span<const Token> tokens = d->getGroupTokens(name);
    if (tokens.size() > 1 && isMemberAccessOperator(tokens.back()) && getLanguage() == SourceLanguage::Java) {
        // "Collections.<T>f()": the grouping stopped at the type arguments after the ".".
        const std::vector<Token> rest(tokens.begin(), tokens.end() - 1);
        // For "Collections.<T>f()" the group holds "Collections" and ".". The "." becomes the
        // reference's operator, and the member with its type arguments is read from the stream. A
        // remainder of one token is used directly instead of being grouped again.
        auto reference = node<ReferenceExpressionC>();
        Ref<ExpressionC> object =
            nameOperand(rest.size() == 1 ? rest.front() : d->addTokenGroup(rest, kind), context);
        reference->setLeft(object.get());
        reference->setOperator(tokens.back());
        resolvePendingTo(reference.get());
        Ref<ExpressionC> member = parseMember(reference.get());
        reference->setRight(member.get());
        resolvePendingTo(reference.get());
        return reference;
    }
    // A chain of references has an odd number of parts with an access operator at each odd place:
    // "a.b.c" has five, with "." at 1 and 3. A group of another shape is looked up as one name.
    bool alternates = tokens.size() % 2 == 1;
    for (std::size_t i = 1; alternates && i < tokens.size(); i += 2)
        alternates = isMemberAccessOperator(tokens[i]) && !tokens[i + 1].isOperator();
    if (!alternates)
        return constantOrName(name, context);
    // Half the part count, rounded down, is the number of references to build: five parts give
    // two. The bound is tested once, before any is made.
    Nesting::checkDepth(*this, static_cast<int>(tokens.size() / 2));
    Ref<ExpressionC> object = constantOrName(tokens[0], context);
    // The tree grows to the left: for "a.b.c" the first round builds "a.b" and the second puts
    // that on the left of ".c".
    for (std::size_t i = 1; i < tokens.size(); i += 2) {
        auto reference = node<ReferenceExpressionC>();
        reference->setLeft(object.get());
        reference->setOperator(tokens[i]);
        resolvePendingTo(reference.get());
        Ref<ExpressionC> member;
        if (isCLike() && groupKindOf(tokens[i + 1], *d) == kGroupParentheses)
            member = parenthesized(parseGroup(tokens[i + 1])); // "p->*(T::member(x))"
        // The reference is passed as context with its left side and operator already set, so the
        // member can be looked up in terms of the object before it. Setting them later would leave
        // that lookup without its object.
        if (!member)
            member = constantOrName(tokens[i + 1], reference.get());
        reference->setRight(member.get());
        resolvePendingTo(reference.get());
        object = reference;
    }
    return object;
}

// A plain name gives false: parsePrimary and parseMember take the parentheses after a name
// themselves, so only results of other expressions reach this question.
bool ParserExpressionC::makesCallable(const ExpressionC* operand) const
{
    // "std::less<T>()" reads as "std" and the call of "less<T>".
    while (const auto* scoped = asKindOf<ReferenceExpressionC>(operand))
        operand = scoped->getRight();
    // "dev{}": a type's brace list makes an object as well.
    if (const auto* typed = asKindOf<UnknownKeywordExpressionC>(operand);
        typed && asKindOf<InitStructC>(typed->getExpression()))
        return true;
    // "get()(a, b)": any call's result may be called in turn, a function or an object; so
    // may an element of an array of functions: "ProcVector[op](client)".
    return asKindOf<CallExpressionC>(operand) != nullptr || asKindOf<ArrayElementC>(operand) != nullptr;
}

Ref<ExpressionC> ParserExpressionC::parsePostfix(Ref<ExpressionC> operand, const Object* context)
{
    (void)context;
    TokenDictionary* d = getDictionary();
    // Each round wraps the operand in one more node, so "a.b[i]++" becomes the increment of an
    // element of the member "b". A null operand is returned at once, and the depth is checked
    // before a token is taken.
    for (int chain = 1; operand; ++chain) {
        const Token token = peekToken();
        if (isStop(token))
            break;
        // "TRAITS(char_type)::copy(s, n)": a macro's call names a class, a member of it follows
        // (the grouping holds "::copy" as one name).
        if (isCLike() && asKindOf<CallExpressionC>(operand.get()) &&
            groupKindOf(token, *d) == kGroupCompoundName && !d->getGroupTokens(token).empty() &&
            d->getGroupTokens(token).front().isOperator(kOpScope) && d->getGroupTokens(token).size() >= 2) {
            Nesting::checkDepth(*this, chain);
            next();
            // The group "::copy" is consumed and its tail pushed back without the "::".
            // parseMember can then read "copy" and its arguments as it would after an ordinary
            // access operator.
            const std::span<const Token> parts = d->getGroupTokens(token);
            const std::vector<Token> rest(parts.begin() + 1, parts.end());
            pushBackToken(rest.size() == 1 ? rest.front() : d->addTokenGroup(rest, kGroupCompoundName));
            auto reference = node<ReferenceExpressionC>();
            reference->setLeft(operand.get());
            reference->setOperator(parts.front());
            resolvePendingTo(reference.get());
            Ref<ExpressionC> member = parseMember(reference.get());
            reference->setRight(member.get());
            resolvePendingTo(reference.get());
            operand = reference;
            continue;
        }
        if (isMemberAccessOperator(token)) {
            Nesting::checkDepth(*this, chain);
            next();
            auto reference = node<ReferenceExpressionC>();
            reference->setLeft(operand.get());
            reference->setOperator(token);
            resolvePendingTo(reference.get());
            Ref<ExpressionC> member = parseMember(reference.get());
            reference->setRight(member.get());
            resolvePendingTo(reference.get());
            operand = reference;
        } else if (token.isOperator(kOpOpenBracket) || groupKindOf(token, *d) == kGroupBrackets) {
            Nesting::checkDepth(*this, chain);
            next();
            // The bracket is already consumed and passed along, since parseArrayElement must know
            // whether it is an open "[" or a closed group.
            operand = parseArrayElement(operand.get(), token);
        } else if (token.isOperator(kOpBrackets) && getLanguage() == SourceLanguage::Java) {
            // "long[].class", "String[]::new": an array type, an element without an index.
            Nesting::checkDepth(*this, chain);
            next();
            auto type = node<ArrayElementC>();
            type->setObject(operand.get());
            // An empty expression stands for the missing index, so the element still records one
            // dimension.
            type->addIndex(node<ExpressionC>().get());
            resolvePendingTo(type.get());
            operand = type;
        } else if (isCLike() && makesCallable(operand.get()) &&
                   (token.isOperator(kOpOpenParen) || isParenthesesToken(token, *d))) {
            // "std::less<T>()(a, b)", "getCallPtr()(p)": what the call gives is called in turn.
            Nesting::checkDepth(*this, chain);
            next();
            // The result is a call again, so "get()(a)(b)" goes round this branch once for each
            // further pair of parentheses.
            operand = indirectCall(operand.get(), token);
        } else if (token.isOperator(kOpIncrement) || token.isOperator(kOpDecrement) ||
                   (token.isOperator(kOpEllipsis) && isCLike())) {
            // "f(std::forward<Ts>(vs)...)": a pack expansion reads as a postfix operator.
            Nesting::checkDepth(*this, chain);
            next();
            // The postfix node becomes the operand of the next round, and anything read after it
            // applies to the whole.
            auto post = node<PostUnaryExpressionC>();
            post->setOperator(token);
            post->setExpression(operand.get());
            resolvePendingTo(post.get());
            operand = post;
        } else {
            break;
        }
    }
    return operand;
}

Ref<ExpressionC> ParserExpressionC::parseMember(ReferenceExpressionC* reference)
{
    // After "." a "<" may open type arguments or be a comparison. parseGenericCall decides, and
    // gives its tokens back when no call follows.
    if (getLanguage() == SourceLanguage::Java && peekToken().isOperator(kOpLess))
        if (Ref<ExpressionC> call = parseGenericCall(reference))
            return call;
    Token member = next();
    // In "this.data[i]" the member may arrive as one group with its index. It is split so that the
    // name is the member and parsePostfix applies the index to the whole reference.
    if (getLanguage() == SourceLanguage::Java)
        member = splitIndexedName(member);
    if (member.isOperator(kOpComplement) && isCLike() && peekToken().isIdentifier()) {
        // "p->~X()": the destructor's name.
        const Token parts[] = {member, next()};
        member = getDictionary()->addTokenGroup(parts, kGroupCompoundName);
    }
    // "p->*(T::member(x))": a pointer to a member, given by an expression in parentheses.
    const Token access = reference->getOperator();
    if (isCLike() && member.isOperator(kOpOpenParen) &&
        (access.isOperator(kOpArrowStar) || access.isOperator(kOpDotStar))) {
        Ref<ExpressionC> inner;
        {
            // The "(" is consumed, so the expression inside runs to its own ")", whatever
            // terminator the range around the reference has.
            const TerminatorScope scope(*this, Token::operatorToken(kOpCloseParen));
            inner = parseCommaList();
        }
        if (inner)
            return parenthesized(inner);
    }
    if (isCLike() && groupKindOf(member, *getDictionary()) == kGroupParentheses)
        if (Ref<ExpressionC> inner = parseGroup(member))
            return parenthesized(inner);
    // Not a member: the token goes back and the reference keeps an empty right side. The operators
    // and keywords valid in this place have been dealt with above.
    if (isStop(member) || member.isOperator() || isPreprocessorKeyword(member)) {
        back(member);
        return nullptr;
    }
    // "ArrayList::new" names a constructor; it creates nothing where it stands.
    if (member.isKeyword(kKwNew) && reference->getOperator().isOperator(kOpScope) &&
        getLanguage() == SourceLanguage::Java)
        return constantOrName(member, reference);
    // Covers a "new" after an object, as in "outer.new Inner()", where the created object becomes
    // the reference's right side.
    if (member.isKeyword(kKwNew))
        return parseNew(reference);
    const Token after = peekToken();
    if (!isStop(after) && (after.isOperator(kOpOpenParen) || isParenthesesToken(after, *getDictionary()))) {
        next();
        // The reference goes along as context, so the method is looked up through the object on
        // its left rather than only in the current container.
        return parseCall(member, after, reference);
    }
    // Only after "::" can the word be a type with a brace list. After "." or "->" a following "{"
    // is left for the statement around it.
    if (reference->getOperator().isOperator(kOpScope))
        if (Ref<ExpressionC> temporary = tryBracedTemporary(member))
            return temporary;
    return constantOrName(member, reference);
}

Ref<ExpressionC> ParserExpressionC::parseGenericCall(ReferenceExpressionC* reference)
{
    // "Collections.<String>emptyList()": the type arguments join the method's name; anything
    // else puts every token back.
    TokenDictionary* d = getDictionary();
    std::vector<Token> name;
    int depth = 0;
    for (Token token = next(); !token.isEmpty() && name.size() < 4096; token = next()) {
        name.push_back(token);
        // The depth follows the angle brackets: for "<String>" it goes 1, 1, 0 and the loop stops
        // there. A ";", a brace or an opening parenthesis ends the search while the depth is still
        // above 0, which makes the reading fail below.
        depth += angleDepthChange(token);
        if (token.isOperator(kOpSemicolon) || isBraceToken(token) || token.isOperator(kOpOpenParen) ||
            token.isOperator(kOpCall))
            break;
        if (depth <= 0)
            break;
    }
    const Token method = depth == 0 ? next() : Token();
    // The parentheses are only peeked at, so they do not count among the tokens given back; the
    // method's name does, once it has been read.
    const Token arguments = method.isIdentifier() ? peekToken() : Token();
    if (!(arguments.isOperator(kOpOpenParen) || isParenthesesToken(arguments, *d))) {
        ungetTokens(static_cast<int>(name.size()) + (method.isEmpty() ? 0 : 1));
        return nullptr;
    }
    next();
    name.push_back(method);
    // The type arguments and the method's name form one group, used as the name of the call. Kind
    // 0 marks it as plain tokens with no special reading.
    return parseCall(d->addTokenGroup(name, 0), arguments, reference);
}

// The tokens of a name group with the names nested in it spread out; brackets stay groups.
std::vector<Token> ParserExpressionC::flatNameTokens(const TokenDictionary& d, Token name)
{
    std::vector<Token> out;
    for (const Token part : d.getGroupTokens(name)) {
        const int kind = groupKindOf(part, d);
        if (kind == kGroupCompoundName || kind == kGroupDottedName || kind == kGroupObjectName) {
            // Names may be nested more than once, so the inner list is flattened first.
            // "this.table[i]", held as "this", "." and the group "table[i]", gives "this", ".",
            // "table" and "[i]".
            const std::vector<Token> inner = flatNameTokens(d, part);
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(part);
        }
    }
    return out;
}

Ref<ExpressionC> ParserExpressionC::parseTokens(std::vector<Token> tokens)
{
    Ref<TokenArray> array = make<TokenArray>(std::move(tokens));
    ParserExpressionC inner(this, array.get());
    // The nested parser starts at the depth reached here; starting from zero would let grouped
    // input nest beyond the bound.
    inner.m_depth = m_depth;
    inner.m_terminator = m_terminator;
    Ref<ExpressionC> result = inner.parseCommaList();
    // An unbound call at the end of the group left its pending entry in the nested parser. It is
    // handed over so that the node built next by the caller becomes its holder.
    setPendingHolder(inner.getPendingHolder());
    return result;
}

Ref<ExpressionC> ParserExpressionC::parenthesized(Ref<ExpressionC> inner)
{
    // The parentheses read are kept, so that a print gives them where they stood, and only them.
    if (!inner)
        return inner;
    // Empty parentheses have returned before this point, so the node never stands around nothing.
    auto group = node<ParenthesesExpressionC>();
    group->setExpression(inner.get());
    resolvePendingTo(group.get());
    return group;
}

Ref<ExpressionC> ParserExpressionC::calledThrough(Ref<ExpressionC> inner)
{
    // C and C++ call what a parenthesised expression gives: "(*pfn) (d, n)".
    TokenDictionary* d = getDictionary();
    // The arguments are only looked at here. In Java, or when no parentheses follow, the
    // expression is simply wrapped and the stream stays where it was.
    const Token arguments = peekToken();
    if (getLanguage() == SourceLanguage::Java ||
        !(arguments.isOperator(kOpOpenParen) || isParenthesesToken(arguments, *d) ||
          groupKindOf(arguments, *d) == kGroupParentheses))
        return parenthesized(inner);
    next();
    // The callee keeps its parentheses, because "(*pfn)(d)" and "*pfn(d)" mean different things.
    auto callee = node<ParenthesesExpressionC>();
    callee->setExpression(inner.get());
    return indirectCall(callee.get(), arguments);
}

Ref<ExpressionC> ParserExpressionC::indirectCall(ExpressionC* callee, Token arguments)
{
    auto call = node<IndirectCallC>();
    call->setCallee(callee);
    // Empty parentheses are skipped so that no placeholder argument appears. The arguments receive
    // the call as the holder of their pending entries while they are read.
    if (!isEmptyParentheses(arguments))
        for (const Ref<ExpressionC>& argument : parseArguments(arguments, call.get()))
            call->addParam(argument.get());
    call->compact();
    resolvePendingTo(call.get());
    return call;
}

Ref<ExpressionC> ParserExpressionC::parseGroup(Token group)
{
    // The operand that holds the group counted its level already.
    const std::span<const Token> tokens = getDictionary()->getGroupTokens(group);
    return parseTokens(std::vector<Token>(tokens.begin(), tokens.end()));
}

Ref<ExpressionC> ParserExpressionC::operandFromToken(Token token, const Object* context)
{
    TokenDictionary* d = getDictionary();
    if (token.isEmpty() || !d)
        return nullptr;
    token.compact(*d);
    // The "(" has been consumed by the caller, so the expression is read from the stream up to and
    // including its ")".
    if (token.isOperator(kOpOpenParen))
        return parseUntil(Token::operatorToken(kOpCloseParen));
    const int kind = groupKindOf(token, *d);
    // A single token is a name or constant. Pasted names, template names and multi-part numbers
    // are groups too, but they stand for one word and are looked up whole.
    if (!token.isGroup() || kind == kGroupPasted || kind == kGroupTemplate || kind == kGroupNumber)
        return constantOrName(token, context);
    // Groups of kind 0 are plain runs of tokens that no expression describes, so they are kept as
    // written.
    if (kind == 0) {
        auto unknown = node<UnknownExpressionC>();
        unknown->setToken(d, token);
        return unknown;
    }
    if (kind == kGroupDottedName || kind == kGroupObjectName)
        return nameOperand(token, context);
    return parseGroup(token);
}

Ref<ExpressionC> ParserExpressionC::loneLiteral(Token token)
{
    if (!token.isNumber() && !token.isString())
        return nullptr;
    // A shortcut for tables of values: a literal directly before "," or "}" needs no operator
    // loop. With anything else behind it, as in "1 + 2", null is returned and the caller reads the
    // value the long way.
    const Token after = peekToken();
    if (!after.isOperator(kOpComma) && !after.isOperator(kOpCloseBrace))
        return nullptr;
    Ref<ExpressionC> value;
    {
        // The depth the operand would be read at.
        const Nesting nesting(*this);
        value = constantOrName(token, nullptr);
    }
    // The value's end is read as the expression reader reads it: a "," is taken, a "}" left.
    if (const Token end = next(); !end.isOperator(kOpComma))
        back(end);
    return value;
}

Token ParserExpressionC::readNumber(Token first)
{
    TokenDictionary* d = getDictionary();
    if (first.isNumber()) {
        // Most numbers stand alone: nothing after them continues one (a ".", a sign, a suffix
        // or a number). The token after is read and put back as the loop below would.
        const Token after = peekToken();
        if (!after.isOperator(kOpDot) && !after.isOperator(kOpPlus) && !after.isOperator(kOpMinus) &&
            !after.isIdentifier() && !after.isNumber()) {
            // The loop below would read this token through next and put it back, leaving it in
            // m_last. The shortcut sets the same state so that callers cannot tell the two paths
            // apart.
            m_last = after;
            return first;
        }
    }
    std::vector<Token> parts{first};
    // expectNumber says that digits are still due, after a point or an exponent letter. dotSeen
    // admits one point only, so in "1.2.3" the second one ends the number.
    bool expectNumber = first.isOperator(kOpDot);
    bool dotSeen = expectNumber;
    // In a hexadecimal number "e" is a digit, so its exponent letter is "p". The prefix of the
    // first token decides for the whole number.
    const bool hex =
        first.isNumber() && (d->getText(first).starts_with("0x") || d->getText(first).starts_with("0X"));
    for (;;) {
        const Token token = next();
        // "0.f" and "1.e5": after a number's "." a suffix or an exponent may come at once.
        const bool afterPoint = expectNumber && parts.size() > 1 && parts.back().isOperator(kOpDot);
        // "1.e-10", "0x1.8p+2": an exponent's sign after its letter, the digits after it.
        const std::string_view lastText = d->getText(parts.back());
        // The last part must end in the exponent letter. "1.e-10" is gathered as 1, ".", "e", "-"
        // and 10; the sign joins only because a number follows it. In "a = 1 - 2" there is no such
        // letter, and the "-" stays an operator.
        const bool exponentOpen =
            parts.size() > 1 && !parts.back().isOperator() && !lastText.empty() &&
            (hex ? (lastText.back() == 'p' || lastText.back() == 'P')
                 : (lastText.back() == 'e' || lastText.back() == 'E') && !parts.back().isNumber());
        if (exponentOpen && (token.isOperator(kOpPlus) || token.isOperator(kOpMinus)) &&
            peekToken().isNumber()) {
            parts.push_back(token);
            parts.push_back(next());
            expectNumber = false;
            continue;
        }
        // "0x1.a37p+0": a hexadecimal fraction reads as a word after the point.
        if (hex && afterPoint && token.isIdentifier() &&
            std::all_of(d->getText(token).begin(), d->getText(token).end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == 'p' || c == 'P';
            })) {
            parts.push_back(token);
            expectNumber = false;
            continue;
        }
        // Where digits are due only a number goes on, with one exception: right after a number's
        // point a suffix or exponent may stand, so "1.f" is passed to the word test below.
        if (expectNumber && (token.isNumber() || !afterPoint)) {
            if (token.isNumber()) {
                parts.push_back(token);
                expectNumber = false;
                continue;
            }
        } else if (token.isOperator(kOpDot) && !dotSeen && parts.back().isNumber()) {
            parts.push_back(token);
            dotSeen = expectNumber = true;
            continue;
        } else if (token.isIdentifier()) {
            const std::string_view text = d->getText(token);
            // A single letter is taken as a suffix. The loop continues afterwards, and the next
            // token normally ends the number.
            if (text.size() == 1 && std::string_view("LlFfDd").find(text[0]) != std::string_view::npos) {
                parts.push_back(token);
                continue;
            }
            if (text == "E" || text == "e") {
                parts.push_back(token);
                expectNumber = true;
                continue;
            }
        }
        // The first token that does not continue the number is given back. At the end of the input
        // it is empty, and back then does nothing.
        back(token);
        break;
    }
    // A lone token needs no group. Several parts get the number kind, by which constantOrName
    // recognises them as a constant.
    if (parts.size() == 1)
        return first;
    return d->addTokenGroup(parts, kGroupNumber);
}

bool ParserExpressionC::lacksAnOperand(const ExpressionC* expression)
{
    // Operands looked at without recursion: an expression may nest deeper than any stack.
    std::vector<const ExpressionC*> open{expression};
    // The loop stops after 100000 nodes and then reports that nothing is missing, so an enormous
    // expression keeps the reading it already has.
    for (std::size_t seen = 0; !open.empty() && seen < 100000; ++seen) {
        const ExpressionC* e = open.back();
        open.pop_back();
        // Binary nodes are checked on both sides and other operator nodes on their single operand.
        // Nodes of other kinds count as complete, and their contents are not searched.
        if (const auto* binary = asKindOf<BinaryExpressionC>(e)) {
            if (!binary->getLeft() || !binary->getRight())
                return true;
            open.push_back(binary->getLeft());
            open.push_back(binary->getRight());
        } else if (const auto* unary = asKindOf<OperatorExpressionC>(e)) {
            if (!unary->getExpression())
                return true;
            open.push_back(unary->getExpression());
        }
    }
    return false;
}

Ref<ExpressionC> ParserExpressionC::parseSizeof(const Object* context)
{
    auto size = node<SizeofExpressionC>();
    const Token argument = next();
    if (argument.isOperator(kOpEllipsis) && isCLike()) {
        // "sizeof...(Ts)": the count of a pack, as written.
        std::vector<Token> words{Token(kKwSizeof, Token::kKeyword), argument};
        // The brackets are counted until they balance: "(" gives 1, "Ts" leaves it there and ")"
        // returns it to 0. If the first token is no open "(", as with a closed group, the depth is
        // 0 at once and the loop ends after that token.
        for (int depth = 0; words.size() < 64;) {
            const Token token = next();
            if (token.isEmpty())
                break;
            words.push_back(token);
            depth += token.isOperator(kOpOpenParen) ? 1 : token.isOperator(kOpCloseParen) ? -1 : 0;
            if (depth <= 0)
                break;
        }
        auto written = node<UnknownExpressionC>();
        written->setToken(getDictionary(), getDictionary()->addTokenGroup(words, 0));
        return written;
    }
    Ref<ExpressionC> operand;
    // "sizeof(Mask **)": a type that reads as operators without their operands stays as its
    // words.
    const auto asWords = [this](std::vector<Token> words) {
        auto written = node<UnknownExpressionC>();
        TokenDictionary* d = getDictionary();
        written->setToken(d, words.size() == 1 ? words.front() : d->addTokenGroup(words, 0));
        return written;
    };
    if (argument.isOperator(kOpOpenParen)) {
        BufferedTokenParser* buffer = getTokenBuffer();
        // The position right after the "(" is noted, because whether the contents are an
        // expression is known only once they have been parsed.
        const int start = buffer ? buffer->getReadPosition() : 0;
        {
            const TerminatorScope scope(*this, Token::operatorToken(kOpCloseParen));
            operand = parseCommaList();
        }
        if (isCLike() && buffer && lacksAnOperand(operand.get())) {
            // The distance read since the "(" is rewound, and the same tokens are then collected
            // as plain words.
            ungetTokens(buffer->getReadPosition() - start);
            std::vector<Token> words;
            for (int depth = 0; words.size() < 4096;) {
                const Token token = next();
                // A ")" at depth 0 closes the "sizeof" itself. It is consumed but not stored; a
                // ")" that matches an inner "(" lowers the depth and is kept.
                if (token.isEmpty() || (depth == 0 && token.isOperator(kOpCloseParen)))
                    break;
                depth += token.isOperator(kOpOpenParen) ? 1 : token.isOperator(kOpCloseParen) ? -1 : 0;
                words.push_back(token);
            }
            if (!words.empty())
                operand = asWords(std::move(words));
        }
    } else if (argument.isGroup()) {
        operand = operandFromToken(argument, size.get());
        if (isCLike() && lacksAnOperand(operand.get()) &&
            groupKindOf(argument, *getDictionary()) == kGroupParentheses) {
            // A closed group needs no rewinding, since its tokens can be fetched again from the
            // dictionary. They come without the outer parentheses, as in the other branch.
            const std::span<const Token> inner = getDictionary()->getGroupTokens(argument);
            if (!inner.empty())
                operand = asWords(std::vector<Token>(inner.begin(), inner.end()));
        }
    } else {
        back(argument);
        // Without parentheses only one operand belongs to it: "sizeof a + 1" adds 1 to the size of
        // "a".
        operand = parseOperand(context);
        size->setBare(true); // "sizeof *p"
    }
    size->setExpression(operand.get());
    resolvePendingTo(size.get());
    return size;
}

// --- casts, calls, indexes, initializers ------------------------------------------------------

Ref<ExpressionC> ParserExpressionC::tryCast(Token parentheses)
{
    Ref<TypeBase> type;
    if (parentheses.isOperator(kOpOpenParen)) {
        BufferedTokenParser* buffer = getTokenBuffer();
        // The type is read from the shared stream on trial. The position serves to rewind when the
        // parentheses turn out to hold something other than a type.
        const int start = buffer ? buffer->getReadPosition() : 0;
        ParserDataTypeC reader(this);
        if (isCLike())
            reader.keepLeadingWords(); // "(const char *) p" casts to a pointer to const
        bool cast = reader.parseType(true);
        if (cast)
            reader.readAdditionalBounds(); // "(Runnable & Serializable) () -> { }"
        // The ")" must follow the type directly. "(a + b)" fails here, since "a" reads as a type
        // but "+" stands where the ")" should be.
        cast = cast && reader.nextToken().isOperator(kOpCloseParen);
        if (cast) {
            // As for a parenthesised group: "(a) / b" and "(a);" are no casts. A brace list after
            // the type is C's compound literal: "(T) { .a = 1 }".
            const Token after = peekToken();
            cast = (isCLike() && after.isOperator(kOpOpenBrace)) ||
                   (!isStop(after) &&
                    (!after.isOperator() || isUnaryOperator(after) || after.isOperator(kOpOpenParen) ||
                     castsLambda(after)) &&
                    !signAfterReferenceType(reader, after));
        }
        if (!cast) {
            // The rewind covers the type, its bounds and the ")" if they were read. The "(" was
            // taken by the caller and stays consumed, as parseOperand expects.
            if (buffer)
                ungetTokens(buffer->getReadPosition() - start);
            return nullptr;
        }
        type = reader.getTypeObject();
    } else {
        // A closed group is read from a copy of its tokens, so a failure here leaves the stream
        // untouched. parseOperand has already looked at most of what may follow the parentheses.
        Ref<TokenArray> tokens = tokensOf(*getDictionary(), parentheses);
        ParserDataTypeC reader(this, tokens.get());
        if (isCLike())
            reader.keepLeadingWords();
        if (!reader.parseType(true))
            return nullptr;
        reader.readAdditionalBounds();
        // Tokens left over after the type show that the group holds an expression, such as "(a +
        // b)".
        if (reader.hasMoreTokens() || signAfterReferenceType(reader, peekToken()))
            return nullptr;
        type = reader.getTypeObject();
    }
    if (!type)
        return nullptr;
    auto cast = node<CastExpressionC>();
    cast->setDataType(type.get());
    Ref<ExpressionC> operand;
    // In C-like code a brace list directly after the type is the operand. Its "{" has to be
    // consumed first, as parseInitStruct starts behind it.
    if (isCLike() && peekToken().isOperator(kOpOpenBrace)) {
        next();
        operand = parseInitStruct();
    } else {
        // A cast takes a single operand, so "(int) a + b" casts only "a".
        operand = parseOperand(nullptr);
    }
    cast->setExpression(operand.get());
    resolvePendingTo(cast.get());
    return cast;
}

Ref<ExpressionC> ParserExpressionC::parseCall(Token name, Token arguments, const Object* context)
{
    TokenDictionary* d = getDictionary();
    bool global = false;
    // A grouped name is taken apart by its shape: one token is unwrapped, "::f" marks a global
    // call, "~X" is a destructor, and a name with an access operator before its last part is a
    // call through an object.
    if (name.isGroup()) {
        const std::span<const Token> tokens = d->getGroupTokens(name);
        if (tokens.size() == 1) {
            name = tokens.front();
        } else if (tokens.size() == 2 && tokens[0].isOperator(kOpScope)) {
            global = true;
            name = tokens[1];
        } else if (tokens.size() == 2 && tokens[0].isOperator(kOpComplement)) {
            // "p->~X()" calls the destructor; "~X()" alone is no call of a name.
            if (!asKindOf<ReferenceExpressionC>(context))
                return operandFromToken(name, context);
        } else if (tokens.size() > 2 && isMemberAccessOperator(tokens[tokens.size() - 2])) {
            // obj.run(a): a reference whose member is the call.
            const std::vector<Token> rest(tokens.begin(), tokens.end() - 2);
            const Token object = rest.size() == 1 ? rest.front() : d->addTokenGroup(rest, kGroupObjectName);
            const Token op = tokens[tokens.size() - 2];
            const Token method = tokens.back();
            auto reference = node<ReferenceExpressionC>();
            // For "a.b.run(x)" the object "a.b" becomes the left side and "run" the method. The
            // call is then read by this same method with a single token as its name, so the
            // recursion goes one step deep for this shape.
            Ref<ExpressionC> left = nameOperand(object, context);
            reference->setLeft(left.get());
            reference->setOperator(op);
            resolvePendingTo(reference.get());
            Ref<ExpressionC> call = parseCall(method, arguments, reference.get());
            reference->setRight(call.get());
            // The inner call's entry already knows the reference as its parent, so no outer node
            // should become its holder as well.
            setPendingHolder(nullptr);
            return reference;
        }
    }
    Ref<CallExpressionC> call = global ? Ref<CallExpressionC>(node<GlobalCallC>()) : node<CallExpressionC>();
    call->setNameToken(name);
    // The arguments are read before the method is looked up, because their number is part of the
    // lookup.
    if (!isEmptyParentheses(arguments))
        for (const Ref<ExpressionC>& argument : parseArguments(arguments, call.get()))
            call->addParam(argument.get());
    // Global calls are not looked up in any scope. For the others findScope starts from the object
    // in the context or from the current container, and without a scope the call stays unbound.
    if (!global)
        if (ObjectBlock* scope = findScope(context, getCurrentContainer()))
            call->setMethod(resolveMethod(name, call->getParamCount(), scope, !context));
    call->compact();
    // A bound call needs no holder. An unbound one is registered with the pool and its entry left
    // pending, so that the node which next takes this call becomes its holder.
    if (call->getMethod()) {
        setPendingHolder(nullptr);
    } else if (ObjectPoolC* pool = getObjectPool()) {
        Ref<UnresolvedObjectC> entry = pool->addUnresolved(call.get(), getCurrentContainer());
        // The context arrives as const because it serves mainly for lookups, while the entry
        // stores a pointer through which the parent may be changed.
        if (auto* reference = asKindOf<ReferenceExpressionC>(context))
            entry->setExpressionParent(const_cast<ReferenceExpressionC*>(reference));
        setPendingHolder(entry.get());
    }
    return call;
}

bool ParserExpressionC::holdsOperandColons(std::span<const Token> tokens)
{
    // A ":" that no "?" before it takes, outside the groups: what no expression holds.
    int questions = 0;
    // Each "?" makes room for one ":". "a ? b : c" counts 1, then 0, and passes; in "x : y" the
    // count falls to -1 and the answer is true.
    for (const Token t : tokens) {
        if (t.isOperator(kOpQuestion))
            ++questions;
        else if (t.isOperator(kOpColon) && --questions < 0)
            return true;
    }
    return false;
}

std::vector<Ref<ExpressionC>> ParserExpressionC::parseArguments(Token arguments, StatementC* holder)
{
    std::vector<Ref<ExpressionC>> list;
    TokenDictionary* d = getDictionary();
    // A missing argument is kept as an empty expression so that the others hold their positions:
    // "f(a,,b)" has three arguments.
    const auto emptyArgument = [&] {
        return node<ExpressionC>();
    };
    if (arguments.isOperator(kOpOpenParen)) {
        const TerminatorScope scope(*this, Token::operatorToken(kOpCloseParen));
        for (;;) {
            Ref<ExpressionC> argument = parseBinary(nullptr);
            // parseBinary consumed whatever ended the argument, and m_last tells which token it
            // was. It has to be read before another call changes it.
            const bool more = m_last.isOperator(kOpComma);
            if (argument) {
                list.push_back(argument);
                // The entry is settled argument by argument, since reading the next one may
                // replace it.
                resolvePendingTo(holder);
            } else if (!list.empty() || more) {
                // In "f()" nothing was read and no comma was seen, so the list stays empty. In
                // "f(,b)" the comma shows that the first argument is there but empty.
                list.push_back(emptyArgument());
            }
            // ")" ends the list, and so does whatever else ended the argument.
            if (!more)
                break;
        }
    } else if (Ref<ExpressionC> statements = statementsArgument(arguments)) {
        list.push_back(statements);
    } else if (isCLike() && groupKindOf(arguments, *d) == kGroupParentheses &&
               holdsOperandColons(d->getGroupTokens(arguments))) {
        // "__asm__ ("pop %%gs" : "=a" (r) : "a" (n))": the operand lists stay as written.
        auto written = node<UnknownExpressionC>();
        const std::span<const Token> inner = d->getGroupTokens(arguments);
        written->setToken(d, d->addTokenGroup(std::vector<Token>(inner.begin(), inner.end()), 0));
        list.push_back(written);
    } else if (groupKindOf(arguments, *d) == kGroupParentheses) {
        Ref<TokenArray> tokens = tokensOf(*d, arguments);
        ParserExpressionC inner(this, tokens.get());
        // The nested parser was not entered through a Nesting object, so its depth is set by hand,
        // one above this one, and checked just below.
        inner.m_depth = m_depth + 1;
        // The comma, as terminator, is consumed with each argument, so a round begins at the first
        // token of the next one.
        inner.m_terminator = Token::operatorToken(kOpComma);
        Nesting::checkDepth(inner, 0);
        BufferedTokenParser* buffer = inner.getTokenBuffer();
        while (inner.hasMoreTokens()) {
            // The position is noted to detect a round that consumed nothing. Without the skip at
            // the end of the loop such a token would be met again forever.
            const int start = buffer->getReadPosition();
            // Type words are tried first; on failure they have been put back and the argument is
            // read as an expression.
            if (Ref<ExpressionC> type = inner.typeWordsArgument()) {
                list.push_back(type);
                continue;
            }
            Ref<ExpressionC> argument = inner.parseBinary(nullptr);
            list.push_back(argument ? argument : emptyArgument());
            inner.resolvePendingTo(holder);
            // A brace or ";" that no argument takes is passed over.
            if (buffer->getReadPosition() == start)
                inner.nextToken();
        }
    } else if (!arguments.isEmpty() && !isEmptyParentheses(arguments)) {
        // Neither an open "(" nor a closed group of parentheses: the token itself is the one
        // argument.
        Ref<ExpressionC> argument = operandFromToken(arguments, nullptr);
        if (argument) {
            list.push_back(argument);
            resolvePendingTo(holder);
        }
    }
    return list;
}

Ref<ExpressionC> ParserExpressionC::typeWordsArgument()
{
    // "PROFILE(unsigned long long)": a type of a macro's argument, which no cast reads.
    if (!isCLike() || !isPrimitiveTypeKeyword(peekToken()))
        return nullptr;
    std::vector<Token> words;
    // The words are read up to a comma, which is consumed, or the end of the argument list.
    // nextToken is used directly, so m_last does not change.
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpComma))
            break;
        if (!isPrimitiveTypeKeyword(token) && !token.isKeyword(kKwConst) && !token.isKeyword(kKwVolatile) &&
            !token.isOperator(kOpMultiply) && !token.isOperator(kOpAnd)) {
            // The word that does not fit was read but not stored, hence the 1. For "int (x)" one
            // word and the failing token go back, two in all.
            ungetTokens(static_cast<int>(words.size()) + 1);
            return nullptr;
        }
        words.push_back(token);
    }
    auto written = node<UnknownExpressionC>();
    written->setToken(getDictionary(), getDictionary()->addTokenGroup(words, 0));
    return written;
}

Ref<ExpressionC> ParserExpressionC::statementsArgument(Token arguments)
{
    TokenDictionary* d = getDictionary();
    if (!isCLike() || groupKindOf(arguments, *d) != kGroupParentheses)
        return nullptr;
    // "DEBUG(errs() << x; for (...) { ... })": a macro's argument that holds statements stays as
    // written; no expression reads a ";" outside braces.
    const std::span<const Token> inside = d->getGroupTokens(arguments);
    // Only a ";" outside braces counts. A lambda passed as an argument has its statements inside
    // braces and is still read as an expression.
    int braces = 0;
    bool statements = false;
    for (const Token token : inside) {
        braces += token.isOperator(kOpOpenBrace) ? 1 : token.isOperator(kOpCloseBrace) ? -1 : 0;
        statements = statements || (braces == 0 && token.isOperator(kOpSemicolon));
    }
    if (!statements)
        return nullptr;
    auto written = node<UnknownExpressionC>();
    written->setToken(d, d->addTokenGroup(inside, 0));
    return written;
}

Ref<ExpressionC> ParserExpressionC::parseArrayElement(ExpressionC* array, Token first)
{
    TokenDictionary* d = getDictionary();
    auto element = node<ArrayElementC>();
    element->setObject(array);
    resolvePendingTo(element.get());
    Token token = first;
    {
        const TerminatorScope scope(*this, Token::operatorToken(kOpCloseBracket));
        // Indexes that follow one another go into one element: "a[i][j]" is a single node with two
        // indexes, not an element of an element.
        for (int chain = 1;; ++chain) {
            // For an open "[" the index is read from the stream, and the "]" is consumed as the
            // terminator. A closed group is read from its own tokens.
            Ref<ExpressionC> index =
                token.isOperator(kOpOpenBracket) ? parseCommaList() : operandFromToken(token, nullptr);
            // An empty pair of brackets still adds an index, so the number of indexes equals the
            // number of dimensions written.
            element->addIndex(index ? index.get() : node<ExpressionC>().get());
            resolvePendingTo(element.get());
            token = next();
            if (!token.isOperator(kOpOpenBracket) && groupKindOf(token, *d) != kGroupBrackets)
                break;
            Nesting::checkDepth(*this, chain);
        }
    }
    // The token that ended the run was read only to look for another "[". It goes back for
    // parsePostfix to judge.
    back(token);
    return element;
}

Ref<InitStructC> ParserExpressionC::parseInitStruct()
{
    // The "{" has been consumed by the caller. Inner brace lists come through here again, so their
    // depth is counted and bounded.
    const Nesting nesting(*this);
    auto init = node<InitStructC>();
    init->setCommasKnown(isCLike());
    // The terminator of the range outside must not apply between the braces: in "f({a, b})" it
    // would be the ")". Values end at commas and braces without one.
    const TerminatorScope scope(*this, Token());
    bool afterComma = false;
    for (;;) {
        const Token token = next();
        // Tells "{1, 2,}" from "{1, 2}". The comma counts as trailing only when a value came
        // before it, so "{,}" has none.
        if (token.isOperator(kOpCloseBrace))
            init->setLastComma(afterComma && init->getCount() > 0);
        if (token.isEmpty() || token.isOperator(kOpCloseBrace))
            break;
        // Commas after a value are usually consumed with it. This branch sees the others, such as
        // the one after an inner list in "{{1}, {2}}".
        if (token.isOperator(kOpComma)) {
            afterComma = true;
            init->markCommaAfterLast();
            continue;
        }
        if (token.isOperator(kOpOpenBrace)) {
            // The inner call consumes its own "}", so the next token is the separator or the end
            // of this list.
            init->addValue(parseInitStruct().get());
            afterComma = false;
            continue;
        }
        if (isDirective(token) && isLastTokenFirstOnLine()) {
            // "#if X" between the values: the line stays in its place and the values of every
            // branch stay. Any other line ("#define" of a value's macro) joins the container
            // ahead of the declaration, as in an enum's braces.
            const Ref<PreprocessorC> parsed = readDirectiveLine(token);
            // Conditional lines must keep their place among the values. A directive that gave no
            // node is passed over.
            if (parsed && (asKindOf<ConditionalPre>(parsed.get()) || asKindOf<EndifPre>(parsed.get())))
                init->addLine(parsed.get());
            else if (ObjectBlock* container = parsed ? getCurrentContainer() : nullptr)
                container->addChild(parsed.get());
            continue;
        }
        if (token.isOperator(kOpSemicolon) || isPreprocessorKeyword(token)) {
            // The list was never closed: the statement ends here.
            back(token);
            break;
        }
        Ref<ExpressionC> value = loneLiteral(token);
        if (!value) {
            // loneLiteral leaves the stream unchanged when it declines, so putting back this one
            // token restores the start of the value.
            back(token);
            value = parseBinary(nullptr);
        }
        // No value could be read at this token. The loop ends, since going round again might stand
        // still.
        if (!value)
            break;
        init->addValue(value.get());
        afterComma = getLastToken().isOperator(kOpComma); // the value's end, when it took one
        if (afterComma)
            init->markCommaAfterLast();
        resolvePendingTo(init.get());
    }
    return init;
}

Ref<ExpressionC> ParserExpressionC::parseNew(const Object* context)
{
    (void)context;
    TokenDictionary* d = getDictionary();
    std::vector<Ref<ExpressionC>> placement;
    // Parentheses right after "new" hold placement arguments, as in "new (buffer) T". They are
    // read with a null holder, which drops the pending entries of calls among them.
    Token token = next();
    if (token.isOperator(kOpOpenParen) || isParenthesesToken(token, *d) ||
        groupKindOf(token, *d) == kGroupParentheses)
        placement = parseArguments(token, nullptr);
    else
        back(token);
    std::vector<Token> suffix;
    ParserDataTypeC reader(this);
    Ref<TypeBase> type;
    Token typeName;
    if (reader.parseType(true)) {
        // The suffix and the name are copied before the type object is made, because a suffix with
        // sizes is cleared from the reader. "new int[3]" then has the type "int" with 3 as a
        // dimension, while "new int[]" keeps the brackets in the type.
        suffix = reader.getArraySuffix();
        typeName = reader.getTypeName();
        const bool sized = std::any_of(suffix.begin(), suffix.end(), [&](Token t) {
            return !t.isOperator(kOpBrackets) && !d->getGroupTokens(t).empty();
        });
        if (sized)
            reader.clearArraySuffix();
        type = reader.getTypeObject();
    }
    const auto addPlacement = [&](NewExpressionC& made) {
        for (const Ref<ExpressionC>& argument : placement)
            made.addParam(argument.get());
    };
    // An array suffix makes it an array creation. Either a brace list gives the contents, or the
    // suffix gives the dimensions.
    if (type && !suffix.empty()) {
        auto array = node<NewArrayExpressionC>();
        array->setDataType(type.get());
        addPlacement(*array);
        token = next();
        if (token.isOperator(kOpOpenBrace)) {
            array->setInitStruct(parseInitStruct().get());
        } else {
            back(token);
            for (const Token dimension : suffix) {
                // A dimension without a size becomes an empty expression: "new int[3][]" records 3
                // and then a placeholder, which keeps the rank.
                Ref<ExpressionC> size =
                    dimension.isOperator(kOpBrackets) || d->getGroupTokens(dimension).empty()
                        ? node<ExpressionC>()
                        : operandFromToken(dimension, nullptr);
                array->addArray(size ? size.get() : node<ExpressionC>().get());
            }
        }
        return array;
    }
    if (!type) {
        // No type could be read, so only the "new" and its placement arguments remain.
        auto bare = node<NewExpressionC>();
        addPlacement(*bare);
        return bare;
    }
    auto created = node<NewClassExpressionC>();
    created->setDataType(type.get());
    addPlacement(*created);
    // The constructor is a call named after the type. It owns the arguments, while the placement
    // arguments belong to the creation itself.
    auto constructor = node<CallExpressionC>();
    constructor->setNameToken(typeName);
    created->setConstructor(constructor.get());
    token = next();
    // Arguments that hold a block, such as a lambda's or an anonymous class's body, are put back
    // into the stream ungrouped, because the body parser reads from there.
    if (getLanguage() == SourceLanguage::Java && groupKindOf(token, *d) == kGroupParentheses)
        token = ungroupBlockArguments(token);
    if (token.isOperator(kOpOpenParen) || isParenthesesToken(token, *d)) {
        if (!isEmptyParentheses(token))
            for (const Ref<ExpressionC>& argument : parseArguments(token, constructor.get()))
                constructor->addParam(argument.get());
        // Moves past the arguments, so that the test below can see a "{" that opens a class body.
        token = next();
    } else if (isCLike() && !token.isOperator(kOpOpenBrace)) {
        created->setWithoutArguments(true); // "new T;"
    } else if (isCLike()) {
        created->setWithoutArguments(true); // "new T{a, b}"
        created->setList(parseInitStruct().get());
        return created;
    }
    // No body follows. The token that was read to find out goes back.
    if (!token.isOperator(kOpOpenBrace)) {
        back(token);
        return created;
    }
    // An anonymous class: a class type gets a class named after it that extends it.
    Ref<BlockC> body;
    // "new Runnable() { }" creates a class named "Runnable_Impl" with the base class "Runnable". A
    // built-in type cannot be extended and gets a plain block instead.
    if (asKindOf<TypeReference>(type.get()) || asKindOf<TypeObject>(type.get()) ||
        (asKindOf<DataTypeC>(type.get()) && !static_cast<DataTypeC*>(type.get())->isBuiltInType())) {
        auto anonymous = make<ClassC>();
        anonymous->setNameToken(d->getIdentifierToken(d->toString(typeName).str() + "_Impl"));
        anonymous->setBaseClass(typeName);
        anonymous->setDeclarationOnly(false);
        body = anonymous;
    } else {
        body = make<BlockC>();
    }
    body->setDictionary(d);
    // The parent is set before the body is parsed, so the body is already tied to the container
    // around it when its contents are read.
    body->setParent(getCurrentContainer(), d);
    ParserMainC bodyParser(this);
    bodyParser.parseBody(body.get());
    created->setBody(body.get());
    return created;
}

Token ParserExpressionC::splitIndexedName(Token name)
{
    const std::span<const Token> parts = indexedNameParts(name, *getDictionary());
    if (parts.empty() || !parts.front().isIdentifier())
        return name;
    // The parts are copied first; the stream and its tokens are changed below.
    const std::vector<Token> tokens(parts.begin(), parts.end());
    // The group must be the token last read, since this removes exactly that one. Its parts are
    // pushed back last to first, so that they come out in order: for "data[i]" the call returns
    // "data" and leaves "[i]" to be read.
    removeTokensBefore(1);
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        pushBackToken(*it);
    return next();
}

Token ParserExpressionC::ungroupBlockArguments(Token group)
{
    TokenDictionary* d = getDictionary();
    const std::span<const Token> inside = d->getGroupTokens(group);
    // Without a brace among the tokens the group can be read as it is, and the stream is not
    // touched.
    if (std::none_of(inside.begin(), inside.end(), [](Token t) { return t.isOperator(kOpOpenBrace); }))
        return group;
    // Read from the stream, a name with its indexes or dimensions is read in parts again, and
    // an index or dimension ("[1]") as the one group the stream's reading makes of it.
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const std::span<const Token> parts = indexedNameParts(inside[i], *d);
        if (!parts.empty()) {
            tokens.insert(tokens.end(), parts.begin(), parts.end());
            continue;
        }
        if (!inside[i].isOperator(kOpOpenBracket)) {
            tokens.push_back(inside[i]);
            continue;
        }
        std::size_t close = i;
        // Finds the "]" that matches this "[", passing over inner pairs: in "[a[1]]" the depth
        // goes 1, 2, 1, 0.
        for (int depth = 0; close < inside.size(); ++close) {
            if (inside[close].isOperator(kOpOpenBracket))
                ++depth;
            else if (inside[close].isOperator(kOpCloseBracket) && --depth == 0)
                break;
        }
        if (close >= inside.size())
            return group; // unbalanced: read as it was
        const std::vector<Token> index(inside.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       inside.begin() + static_cast<std::ptrdiff_t>(close));
        // The index becomes one group without its brackets. Setting i to the "]" lets the loop's
        // own step move past it.
        tokens.push_back(d->addTokenGroup(index, kGroupBrackets));
        i = close;
    }
    removeTokensBefore(1);
    // Tokens pushed back come out in reverse, so the ")" goes in first and the "(" last. The "("
    // is returned as read, which sends parseArguments down its path for open parentheses.
    pushBackToken(Token::operatorToken(kOpCloseParen));
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        pushBackToken(*it);
    pushBackToken(Token::operatorToken(kOpOpenParen));
    return next();
}

// --- switch expressions ---------------------------------------------------------------------

Ref<ExpressionC> ParserExpressionC::parseSwitchExpression()
{
    // The switch's head and block as a statement reads them, the block in the scope around.
    back(Token(kKwSwitch, Token::kKeyword));
    Ref<ConditionalC> head;
    {
        ParserConditionalC heads(this);
        head = heads.parseHead();
    }
    // "block" is a plain pointer into the object that "head" owns, so "head" has to live until the
    // switch expression has taken it.
    auto* block = asKindOf<SwitchC>(head.get());
    if (!block)
        return nullptr;
    TokenDictionary* d = getDictionary();
    // The enclosing container becomes the parent before the body is read, as for a switch
    // statement in that place.
    block->setParent(getCurrentContainer(), d);
    if (next().isOperator(kOpOpenBrace)) {
        ParserMainC bodyParser(this);
        bodyParser.parseBody(block);
    } else {
        // The token was tested without being stored, and m_last still holds it, so it can be put
        // back.
        back(m_last);
    }
    block->compact();
    auto value = node<SwitchExpressionC>();
    value->setSwitch(block);
    return value;
}

// --- lambdas ---------------------------------------------------------------------------------

namespace {

// What may stand between the parentheses of a lambda's parameters: names, types, modifiers,
// annotations. Anything else ("a + b", a call) makes the parentheses an expression's.
bool isLambdaParameterToken(Token token, const TokenDictionary& d)
{
    if (token.isIdentifier() || isPrimitiveTypeKeyword(token) || token.isKeyword(kKwFinal) ||
        token.isKeyword(kKwExtends) || token.isKeyword(kKwSuper))
        return true;
    // ">>" and ">>>" are listed because nested type arguments may end in them, as in "Map<K,
    // List<V>>", and "..." for a variable number of parameters.
    if (token.isOperator())
        return token.isOperator(kOpComma) || token.isOperator(kOpDot) || token.isOperator(kOpLess) ||
               token.isOperator(kOpGreater) || token.isOperator(kOpShiftRight) ||
               token.isOperator(kOpUnsignedShiftRight) || token.isOperator(kOpQuestion) ||
               token.isOperator(kOpBrackets) || token.isOperator(kOpEllipsis) || token.isOperator(kOpAnd);
    const int kind = groupKindOf(token, d);
    return kind == kGroupDottedName || kind == kGroupTemplate || kind == kGroupBrackets ||
           (token.isSymbol() && !token.isGroup() && d.getText(token) == "@");
}

} // namespace

bool ParserExpressionC::signAfterReferenceType(ParserDataTypeC& type, Token after)
{
    // Java casts only to a primitive type what begins with a sign or "++"/"--": "(a) - b"
    // subtracts, "(int) -b" casts. "*" and "&" are never unary there: "(a) * b" multiplies.
    if (getLanguage() != SourceLanguage::Java)
        return false;
    if (after.isOperator(kOpMultiply) || after.isOperator(kOpAnd) || after.isOperator(kOpLogicalAnd))
        return true;
    if (!(after.isOperator(kOpPlus) || after.isOperator(kOpMinus) || after.isOperator(kOpIncrement) ||
          after.isOperator(kOpDecrement)))
        return false;
    // Reached only for a sign or "++"/"--" in Java. An array of a primitive type is a reference
    // type as well, so "(int[]) -b" is no cast either.
    return !isPrimitiveTypeKeyword(type.getTypeName()) || !type.getArraySuffix().empty();
}

bool ParserExpressionC::castsLambda(Token after)
{
    // "(Runnable) () -> run()": a cast of a lambda without parameters.
    return getLanguage() == SourceLanguage::Java && after.isOperator(kOpCall);
}

Ref<ExpressionC> ParserExpressionC::tryLambda(Token first)
{
    TokenDictionary& d = *getDictionary();
    std::vector<Token> parameters;
    // A single name, "()" or a closed group is one token, so the "->" must come next. It is only
    // peeked at, and a failure has nothing to put back.
    if (first.isIdentifier() || first.isOperator(kOpCall) || groupKindOf(first, d) == kGroupParentheses) {
        if (!peekToken().isOperator(kOpArrow))
            return nullptr;
        if (groupKindOf(first, d) == kGroupParentheses) {
            const std::span<const Token> inside = d.getGroupTokens(first);
            parameters.assign(inside.begin(), inside.end());
        } else if (first.isIdentifier()) {
            parameters.push_back(first);
        }
        next();
        // A bare name is recorded as written without parentheses; the other two forms had them.
        return parseLambda(parameters, !first.isIdentifier());
    }
    if (!first.isOperator(kOpOpenParen))
        return nullptr;
    // "(a, b) ->": the tokens up to the ")" are parameters when only parameters' tokens stand
    // there and "->" follows; otherwise every token read goes back.
    int read = 0;
    bool lambda = false;
    for (Token token = next();; token = next()) {
        if (token.isEmpty())
            break;
        // The token is counted before it is judged, so the one that ends the attempt goes back
        // with the rest. The "(" itself was read by the caller and is not counted.
        ++read;
        if (token.isOperator(kOpCloseParen)) {
            lambda = peekToken().isOperator(kOpArrow);
            break;
        }
        if (!isLambdaParameterToken(token, d) || read > 4096)
            break;
        parameters.push_back(token);
    }
    if (!lambda) {
        ungetTokens(read);
        return nullptr;
    }
    next();
    return parseLambda(parameters, true);
}

void ParserExpressionC::addLambdaParameters(LambdaBodyC& body, const std::vector<Token>& parameters)
{
    // Split at the commas outside their types' arguments.
    std::vector<Token> part;
    int angles = 0;
    // Turns the tokens gathered so far into one declared parameter. An empty part, or one that
    // cannot be read as a parameter, adds nothing.
    const auto parameter = [&] {
        if (!part.empty()) {
            ParserMethodC reader(this);
            if (Ref<VariableC> declared = reader.readParameter(part))
                body.addParam(declared.get());
        }
        part.clear();
    };
    for (const Token token : parameters) {
        // The depth is updated before the comma is tested. In "Map<K, V> m, int n" the first comma
        // stands at depth 1 and stays in the type; the second, at 0, separates the parameters.
        angles += angleDepthChange(token);
        if (token.isOperator(kOpComma) && angles <= 0) {
            parameter();
            continue;
        }
        part.push_back(token);
    }
    // The last parameter has no comma behind it and is closed here.
    parameter();
}

Ref<ExpressionC> ParserExpressionC::tryDesignator(Token open)
{
    // "[PRIVATE_SCREEN] = TRUE", "[1 ... 3] = 0", "[2].x = 1": an element's designator in a
    // brace list, kept as written with its brackets.
    TokenDictionary& d = *getDictionary();
    // Room for the usual "[NAME]" or "[1 ... 3]" at once: long tables hold thousands of them.
    std::vector<Token> words;
    words.reserve(8);
    words.push_back(open);
    // The opening "[" counts as 1, so the loop ends at its own "]" even when the index holds
    // brackets of its own.
    int depth = 1;
    for (Token token = next(); !token.isEmpty() && words.size() < 4096; token = next()) {
        words.push_back(token);
        depth += token.isOperator(kOpOpenBracket) ? 1 : token.isOperator(kOpCloseBracket) ? -1 : 0;
        if (depth == 0)
            break;
    }
    const Token after = peekToken();
    if (depth != 0 ||
        !(after.isOperator(kOpAssign) || after.isOperator(kOpDot) || after.isOperator(kOpOpenBracket))) {
        // The first word is the "[" that the caller read, so it is not among the tokens given
        // back.
        ungetTokens(static_cast<int>(words.size()) - 1);
        return nullptr;
    }
    auto designator = node<UnknownExpressionC>();
    designator->setToken(&d, d.addTokenGroup(words, 0));
    return designator;
}

Ref<ExpressionC> ParserExpressionC::tryCppLambda(Token first)
{
    TokenDictionary& d = *getDictionary();
    int read = 0;
    // Read ungrouped, "[" and ")" close what they open: the tokens between become a group.
    const auto readGroup = [&](int close, int kind) {
        // Gathers tokens until the closing one is met with no inner bracket open, and returns them
        // as a group without the outer pair. An empty token means that the end never came.
        std::vector<Token> inside;
        int depth = 0;
        for (Token token = next(); !token.isEmpty() && read < 4096; token = next()) {
            ++read;
            if (token.isOperator(close) && depth == 0)
                return d.addTokenGroup(inside, kind);
            depth += token.isOperator(kOpOpenBracket) || token.isOperator(kOpOpenParen)     ? 1
                     : token.isOperator(kOpCloseBracket) || token.isOperator(kOpCloseParen) ? -1
                                                                                            : 0;
            inside.push_back(token);
        }
        return Token();
    };
    if (first.isOperator(kOpOpenBracket)) {
        // The captures become a group, so the rest of the method treats both forms of "[...]"
        // alike. What follows must be able to continue a lambda, or the tokens are given back.
        first = readGroup(kOpCloseBracket, kGroupBrackets);
        if (first.isEmpty() ||
            !(peekToken().isOperator(kOpOpenParen) || peekToken().isOperator(kOpOpenBrace) ||
              peekToken().isOperator(kOpCall) || isParenthesesToken(peekToken(), d))) {
            ungetTokens(read);
            return nullptr;
        }
    }
    if (groupKindOf(first, d) != kGroupBrackets && !first.isOperator(kOpBrackets))
        return nullptr;
    // "[&](const T &x) mutable -> bool {": the words a lambda's head may hold up to its "{".
    std::vector<Token> head{first};
    std::vector<Token> parameters;
    bool lambda = false;
    for (int words = 0; words < 256; ++words) {
        // The "{" is consumed but kept out of the head and out of the count. That is correct
        // because a lambda has been found and nothing will be rewound.
        if (peekToken().isOperator(kOpOpenBrace)) {
            next();
            lambda = true;
            break;
        }
        Token token = next();
        if (token.isEmpty())
            break;
        ++read;
        if (token.isOperator(kOpOpenParen))
            token = readGroup(kOpCloseParen, kGroupParentheses);
        const bool isWord =
            token.isIdentifier() || token.isKeyword() || token.isOperator(kOpArrow) ||
            token.isOperator(kOpScope) || token.isOperator(kOpMultiply) || token.isOperator(kOpAnd) ||
            token.isOperator(kOpLogicalAnd) || groupKindOf(token, d) == kGroupTemplate ||
            groupKindOf(token, d) == kGroupCompoundName || groupKindOf(token, d) == kGroupDottedName;
        // Parameters are accepted only as the first thing after the captures. Later parentheses,
        // as in "noexcept(true)", go into the head without being declared.
        if (words == 0 && (isParenthesesToken(token, d) || token.isOperator(kOpCall))) {
            if (isParenthesesToken(token, d)) {
                const std::span<const Token> inside = d.getGroupTokens(token);
                parameters.assign(inside.begin(), inside.end());
            }
        } else if (words == 0 || !(isWord || isParenthesesToken(token, d) || token.isOperator(kOpCall))) {
            break; // no parameters, or a word no head holds: "a[i] (x)" indexes
        }
        head.push_back(token);
    }
    if (!lambda) {
        // Rewinds what was read from the stream, including tokens that were joined into groups
        // here; the stream still holds them singly.
        ungetTokens(read);
        return nullptr;
    }
    auto expression = node<LambdaC>();
    expression->setHead(head.size() == 1 ? head.front() : d.addTokenGroup(head, 0));
    auto body = make<LambdaBodyC>();
    body->setDictionary(&d);
    body->setParent(getCurrentContainer(), &d);
    body->setLineFirst(getCurrentLine());
    // The parameters are added before the body is parsed, so their names are already declared when
    // the body uses them.
    addLambdaParameters(*body, parameters);
    expression->setBody(body.get());
    ParserMainC bodyParser(this);
    bodyParser.parseBody(body.get());
    body->compact();
    return expression;
}

Ref<ExpressionC> ParserExpressionC::parseLambda(const std::vector<Token>& parameters, bool parenthesized)
{
    TokenDictionary* d = getDictionary();
    auto lambda = node<LambdaC>();
    // The "->" has been consumed by the caller. The flag keeps "x -> x" and "(x) -> x" apart.
    lambda->setParenthesized(parenthesized);
    auto body = make<LambdaBodyC>();
    body->setDictionary(d);
    body->setParent(getCurrentContainer(), d);
    body->setLineFirst(getCurrentLine());
    addLambdaParameters(*body, parameters);
    lambda->setBody(body.get());
    // A block body is read as statements and the lambda keeps no separate expression. Otherwise
    // the single expression is stored beside a body that holds only the parameters.
    if (peekToken().isOperator(kOpOpenBrace)) {
        next();
        ParserMainC bodyParser(this);
        bodyParser.parseBody(body.get());
        body->compact();
        return lambda;
    }
    // An expression body reaches as far as an assignment's right side would, in the scope of
    // the parameters.
    Ref<ExpressionC> expression;
    {
        // Makes the lambda's body the current container while the expression is read, so that
        // names in it can be found among the parameters. The block restores the former container
        // before anything else is read.
        const PushedContainer scope(*this, body.get());
        // Reading stops before a comma, which no operator level takes, so in "f(x -> x + 1, y)"
        // the "y" is the next argument of the call.
        expression = parseLevel(nullptr, kAssignmentLevel);
    }
    lambda->setExpression(expression.get());
    resolvePendingTo(lambda.get());
    return lambda;
}

// --- macros ----------------------------------------------------------------------------------

Ref<StatementC> ParserExpressionC::parseMacroCall(Token name, Token arguments)
{
    TokenDictionary* d = getDictionary();
    // Four macro names have a meaning of their own, and only directly inside a class. Elsewhere,
    // or with arguments of another shape, they are kept as ordinary macros.
    if (auto* owner = asKindOf<ClassC>(getCurrentContainer()); owner && d) {
        const std::string_view word = d->getText(name);
        const std::string_view className = d->getText(owner->getNameToken());
        std::vector<Token> inside;
        // The arguments may come as a closed group or as one token; both are brought into a single
        // list so that the tests below can count them.
        if (groupKindOf(arguments, *d) == kGroupParentheses) {
            const std::span<const Token> tokens = d->getGroupTokens(arguments);
            inside.assign(tokens.begin(), tokens.end());
        } else if (!arguments.isEmpty() && !arguments.isOperator()) {
            inside.push_back(arguments);
        }
        // The expected form has three tokens: the name of the enclosing class, a comma and the
        // name of an interface. Another class's name in the first place fails the test.
        const bool isPublic = word == "Public_Interface";
        if ((isPublic || word == "Private_Interface") && inside.size() == 3 &&
            inside[1].isOperator(kOpComma) && d->getText(inside[0]) == className &&
            inside[2].isIdentifier()) {
            auto entry = make<ClassInterfaceC>();
            entry->setDictionary(d);
            entry->setNameToken(inside[2]);
            if (!isPublic)
                entry->setScope(3);
            owner->addInterface(entry.get());
            if (ObjectPoolC* pool = getObjectPool())
                pool->getNamespace(inside[2]);
            // The class has recorded the interface, so an empty statement is returned in place of
            // the macro.
            return node<EmptyStatementC>();
        }
        if ((word == "Declare_Object" || word == "Declare_Serial_Object") && inside.size() == 1 &&
            d->getText(inside[0]) == className)
            return node<EmptyStatementC>();
    }
    // The macro node is the holder of its arguments' pending entries, as a call is in parseCall.
    auto macro = node<MacroC>();
    macro->setNameToken(name);
    if (!isEmptyParentheses(arguments))
        for (const Ref<ExpressionC>& argument : parseArguments(arguments, macro.get()))
            macro->addParam(argument.get());
    macro->compact();
    return macro;
}

// --- the entries of every parser --------------------------------------------------------------

Ref<ExpressionC> ParserHelperC::constantOrName(Token token, const Object* context)
{
    TokenDictionary* d = getDictionary();
    ObjectPoolC* pool = getObjectPool();
    if (token.isEmpty() || !d)
        return nullptr;
    // Keywords and operators count as constants too, as do numbers made of several tokens. They
    // are taken from the pool and never looked up as names.
    const bool constant = token.isNumber() || token.isString() || token.isKeyword() || token.isOperator() ||
                          groupKindOf(token, *d) == kGroupNumber;
    if (!pool) {
        // Without a file there is nothing to bind to: the token stands as written.
        auto unknown = make<UnknownExpressionC>();
        unknown->setToken(d, token);
        return unknown;
    }
    if (constant)
        return pool->getConstant(token);
    // The context narrows the lookup for a member after "." or "::"; a plain name comes with the
    // context its caller was given, often null.
    return resolveName(token, context);
}

namespace {

// The expression the reader reads, holding its pending name; an empty statement without one.
Ref<StatementC> expressionOrEmpty(ParserExpressionC& reader, bool readable, TokenDictionary* dictionary)
{
    // When there is nothing to read the reader is not touched, and the result is the empty
    // statement.
    Ref<ExpressionC> expression = readable ? reader.parseCommaList() : nullptr;
    if (expression) {
        // A pending entry that no node inside took belongs to the expression itself, for example a
        // lone call "f(x)". No caller further out would settle it.
        reader.resolvePendingTo(expression.get());
        return expression;
    }
    auto empty = make<EmptyStatementC>();
    empty->setDictionary(dictionary);
    return empty;
}

} // namespace

Ref<StatementC> ParserHelperC::parseExpressionOrEmpty()
{
    // The reader is built on this parser and reads on from where it stands, up to the end of the
    // comma list.
    ParserExpressionC reader(this);
    return expressionOrEmpty(reader, true, getDictionary());
}

Ref<StatementC> ParserHelperC::parseTokensOrEmpty(TokenArray* tokens)
{
    ParserExpressionC reader(this, tokens);
    // A null array yields an empty statement, so the caller always receives a node.
    return expressionOrEmpty(reader, tokens != nullptr, getDictionary());
}

} // namespace olv::cparser

// The explicit instantiation makes the compiler generate the template's members for this parser in
// this translation unit.
template class olv::ClassRecord<olv::cparser::ParserExpressionC>;
