// Expressions, calls and assignments. Operators bind as VB binds them, tightest first and left
// to right within a level: ^; unary -; * and /; \; Mod; + and -; &; comparisons (=, <>, <, <=,
// >, >=, Like, Is); Not; And; Or; Xor; Eqv; Imp. The folding has made And, Or, Mod, Not and Is
// the operators "&&", "||", "%", "!" and "=="; Xor, Eqv, Imp and Like stay keywords.
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Calls.h"
#include "codemodel/Conditionals.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "parsing/VBDictionaries.h"

namespace olv::languages {

using namespace parsing;
using namespace codemodel;

namespace {

// A larger value binds tighter, and parseLevel compares the values as plain numbers, so the order
// here is the precedence table. It starts at 1 because binaryLevel returns 0 for a token that
// joins nothing. kNot and kNegation are prefix operators, which binaryLevel does not return: they
// hold their place in the order, and parseOperand reads their operands from the next tighter level
// up, kComparison and kPower.
enum Level : int {
    kImp = 1,
    kEqv,
    kXor,
    kOr,
    kAnd,
    kNot,
    kComparison,
    kConcatenation,
    kAddition,
    kModulo,
    kIntegerDivision,
    kMultiplication,
    kNegation,
    kPower,
};

// The level of a binary operator; 0 for a token that is none.
int binaryLevel(Token t)
{
    if (t.isKeyword()) {
        switch (t.getId()) {
        case kVbImp:
            return kImp;
        case kVbEqv:
            return kEqv;
        case kVbXor:
            return kXor;
        case kVbLike:
        case kVbIs:
            return kComparison;
        case kVbMod:
            return kModulo;
        default:
            return 0;
        }
    }
    if (!t.isOperator())
        return 0;
    switch (t.getId()) {
    case kOpLogicalOr:
        return kOr;
    case kOpLogicalAnd:
        return kAnd;
    // Within an expression "=" compares. The "=" of an assignment has been read before its right
    // side is parsed, so it does not come through here.
    case kOpAssign:
    case kOpEqual:
    case kOpNotEqual:
    case kOpLess:
    case kOpLessEqual:
    case kOpGreater:
    case kOpGreaterEqual:
        return kComparison;
    // This is the token "&", VB's concatenation; the logical And arrives as kOpLogicalAnd.
    case kOpAnd:
        return kConcatenation;
    case kOpPlus:
    case kOpMinus:
        return kAddition;
    case kOpModulo:
        return kModulo;
    case kOpBackslash:
        return kIntegerDivision;
    case kOpMultiply:
    case kOpDivide:
        return kMultiplication;
    // This is the token "^", VB's power; the logical Xor is the keyword above.
    case kOpXor:
        return kPower;
    default:
        return 0;
    }
}

} // namespace

// VB has no ";" operator: the tokenizer gives a symbol, which only Print's lists hold.
bool ParserVB::isSemicolon(Token t) const
{
    return t.isSymbol() && getDictionary()->getText(t) == ";";
}

// Tells whether t stops an expression, without putting it back; parseOperand does that itself. t
// must be the token read last, because the colon test peeks at the one after it.
bool ParserVB::isEndWord(Token t)
{
    if (t.isEmpty() || t.isOperator(kVbOpComment) || (vbKeywordFlags(t) & kVbStatementStart) ||
        isSemicolon(t))
        return true;
    // The whole list is searched, not just its last entry.
    if (std::find(m_terminators.begin(), m_terminators.end(), t) != m_terminators.end())
        return true;
    return t.isOperator(kOpColon) && separates(peekToken());
}

// A kDecimalGroup is a number held as a group of tokens. parseOperand builds such groups too, for
// a minus sign and its number.
bool ParserVB::isLiteral(Token t) const
{
    return t.isNumber() || t.isString() || (vbKeywordFlags(t) & kVbLiteral) ||
           (t.isGroup() && getDictionary()->getGroupType(t) == kDecimalGroup);
}

// --- the expression grammar ---------------------------------------------------------------

Ref<ExpressionC> ParserVB::parseExpression(Token terminator)
{
    // The terminator stops the operand and operator loops below. It is then consumed if it is the
    // next token; any other token is put back, so a missing terminator costs the caller nothing.
    pushTerminators({terminator});
    Ref<ExpressionC> e = parseBinary(Token());
    popToken();
    if (!atStatementEnd()) {
        if (const Token t = nextToken(); !(t == terminator))
            ungetTokens(1);
    }
    return e;
}

// Parses a whole expression or none of it: on failure the read position goes back to the start and
// the rest of the statement is kept as one unknown node. An empty first means the first token is
// still to be read; otherwise it must be the token read last. Parentheses and arguments come back
// through here with a failed flag of their own, so trouble inside them does not fail the
// expression around them.
Ref<ExpressionC> ParserVB::parseBinary(Token first)
{
    BufferedTokenParser& buffer = *getTokenBuffer();
    if (first.isEmpty())
        first = nextToken();
    // A token in hand lies one position back: with first at 7 the read position is 8 and start is
    // 7. At the end of the input no token was read, so nothing is subtracted.
    const int start = buffer.getReadPosition() - (first.isEmpty() ? 0 : 1);
    bool failed = false;
    Ref<ExpressionC> e = parseLevel(first, 0, failed);
    if (!failed && !atStatementEnd() && !isEndToken(nextToken())) {
        // Left where it stood: a token it cannot use (a name after a name).
        failed = true;
    }
    if (!failed)
        return e;
    // Operands already parsed are read again as tokens, so the unknown node holds the full text
    // and the half-built tree is dropped.
    buffer.ungetTokens(buffer.getReadPosition() - start);
    return newUnknown(readRestOfStatement(Token()));
}

// Precedence climbing: reads an operand, then takes operators for as long as their level is at
// least minLevel. In a + b * c the right side of "+" (9) is parsed with minLevel 10, so "*" (12)
// is taken inside it and the result is a + (b * c). The result counts only while failed is false.
Ref<ExpressionC> ParserVB::parseLevel(Token first, int minLevel, bool& failed)
{
    Ref<ExpressionC> left = parseOperand(first, failed);
    while (!failed && !atStatementEnd()) {
        const Token t = nextToken();
        if (isEndToken(t))
            break;
        const int level = binaryLevel(t);
        // A looser operator goes back for a caller further out. In a * b + c the right side of "*"
        // runs with minLevel 13, returns "+" (9), and the outer loop then uses it with a * b as
        // its left side.
        if (level == 0 || level < minLevel) {
            ungetTokens(1);
            break;
        }
        // An operator with nothing after it cannot form an expression.
        if (atStatementEnd()) {
            failed = true;
            break;
        }
        // level + 1 keeps equal operators out of the right side, which makes them group to the
        // left: a - b - c is (a - b) - c. If the right side fails, the node built below may hold a
        // null, but the loop ends and parseBinary discards it.
        const Ref<ExpressionC> right = parseLevel(nextToken(), level + 1, failed);
        Ref<BinaryExpressionC> binary;
        if (level <= kComparison)
            binary = newNode<LogicalExpressionC>();
        else
            binary = newNode<ArithmeticExpressionC>();
        binary->setLeft(left.get());
        // "=" and the keyword Mod are rewritten to the code model's equality and modulo operators;
        // other operators keep their own token.
        if (t.isOperator(kOpAssign))
            binary->setOperator(Token(kOpEqual, Token::kOperator));
        else if (t.isKeyword(kVbMod))
            binary->setOperator(Token(kOpModulo, Token::kOperator));
        else
            binary->setOperator(t);
        binary->setRight(right.get());
        left = binary;
    }
    return left;
}

// Reads one operand with its prefix operators; first has already been read. Whenever it sets
// failed, parseBinary gives up the whole expression and rewinds.
Ref<ExpressionC> ParserVB::parseOperand(Token first, bool& failed)
{
    // Parentheses, Not and signs nest by recursion: past the bound the expression is kept as
    // its tokens.
    const DepthGuard depth(m_expressionDepth);
    if (m_expressionDepth > kMaxExpressionDepth) {
        failed = true;
        return nullptr;
    }
    if (isEndWord(first)) {
        if (!first.isEmpty())
            ungetTokens(1);
        failed = true;
        return nullptr;
    }
    if (first.isOperator(kOpNot)) {
        // Not takes the comparison after it: Not a = b is a <> b.
        if (atStatementEnd()) {
            failed = true;
            return nullptr;
        }
        // Starting at kComparison leaves And and Or outside: Not a = b And c becomes (a <> b) And
        // c.
        const Ref<ExpressionC> operand = parseLevel(nextToken(), kComparison, failed);
        return failed ? nullptr : negateExpression(operand.get(), getDictionary());
    }
    if (first.isOperator(kOpMinus) || first.isOperator(kOpPlus)) {
        if (atStatementEnd()) {
            failed = true;
            return nullptr;
        }
        const Token next = nextToken();
        const bool number =
            next.isNumber() || (next.isGroup() && getDictionary()->getGroupType(next) == kDecimalGroup);
        // -5 is one constant, unless a power binds the number first: -2 ^ 2 is -(2 ^ 2).
        if (number && first.isOperator(kOpMinus) && (atStatementEnd() || !peekToken().isOperator(kOpXor))) {
            // The sign is joined to the number before conversion, so -2147483648 still fits in 32
            // bits, though 2147483648 alone would not.
            const Token parts[] = {first, next};
            const Token negative = getDictionary()->addTokenGroup(parts, kDecimalGroup);
            const String text = getDictionary()->toString(negative);
            ObjectPoolC& pool = *m_file->getObjectPool();
            try {
                if (next.isNumber())
                    return pool.getConstantInteger(Integer::parseInt(text));
                return pool.getConstantDouble(text);
            } catch (const NumberFormatException&) {
                // &H numbers and numbers beyond 32 bits stay as written.
            }
            return getConstant(negative);
        }
        // Only powers are taken into the operand: -a ^ b is -(a ^ b), while -a * b is (-a) * b. A
        // leading plus is dropped and leaves no node.
        const Ref<ExpressionC> operand = parseLevel(next, kPower, failed);
        if (failed || first.isOperator(kOpPlus))
            return operand;
        auto negation = newNode<PreUnaryExpressionC>();
        negation->setOperator(first);
        negation->setExpression(operand.get());
        return negation;
    }
    // The inner expression is returned as it is. Parentheses get no node, so the grouping lives
    // only in the shape of the tree.
    if (first.isOperator(kOpOpenParen))
        return parseExpression(Token(kOpCloseParen, Token::kOperator));
    if (first.isKeyword(kVbAddressOf)) {
        auto address = newNode<UnknownKeywordExpressionC>();
        address->setKeyword(first);
        address->setExpression(parseTerm().get());
        return address;
    }
    if (first.isKeyword(kVbNew)) {
        auto creation = newNode<NewObjectExpressionC>();
        creation->setDataType(newDataType(nextToken(), 0).get());
        return creation;
    }
    return parsePrimary(first);
}

// Reads a constant, a name, a call or an indexed name, with no binary operators. A token that fits
// none of these is kept as an unknown node and does not fail the expression.
Ref<ExpressionC> ParserVB::parsePrimary(Token t)
{
    if (t.isOperator() || t.isEmpty())
        return newUnknown(t);
    if (t.isGroup() && getDictionary()->getGroupType(t) == kSuffixGroup) {
        // x% is x as an Integer.
        const auto parts = getDictionary()->getGroupTokens(t);
        // The recursion also reads a following argument list, so for a suffixed name before "("
        // the cast wraps the whole call.
        return newSuffixCast(parsePrimary(parts[0]).get(), parts[1]);
    }
    if (isLiteral(t))
        return getConstant(t);
    const std::uint32_t flags = vbKeywordFlags(t);
    if (isName(t) || (flags & kVbFunctionName)) {
        if (!atStatementEnd() && peekToken().isOperator(kOpOpenParen)) {
            nextToken();
            return parseCallOrIndex(t);
        }
        // A built-in function's name without parentheses is still a call, one with no arguments
        // set.
        if (flags & kVbFunctionName) {
            auto call = newNode<CallExpressionC>();
            call->setNameToken(t);
            return call;
        }
        return resolveName(t);
    }
    if (flags & kVbRecordType)
        return resolveName(t);
    return newUnknown(t);
}

Ref<ExpressionC> ParserVB::parseTerm()
{
    return parsePrimary(nextToken());
}

// Unlike parsePrimary this drops the suffix without a cast, which lets resolveName give a bare
// name for an assignment's target.
Token ParserVB::withoutSuffix(Token t) const
{
    if (t.isGroup() && getDictionary()->getGroupType(t) == kSuffixGroup)
        return getDictionary()->getGroupTokens(t)[0];
    return t;
}

Ref<ExpressionC> ParserVB::newSuffixCast(ExpressionC* operand, Token suffix)
{
    auto cast = newNode<CastExpressionC>();
    cast->setExpression(operand);
    cast->setDataType(newDataType(Token(vbSuffixType(suffix), Token::kKeyword), 0).get());
    return cast;
}

// --- names, constants and calls -----------------------------------------------------------

Ref<ExpressionC> ParserVB::getConstant(Token t)
{
    ObjectPoolC& pool = *m_file->getObjectPool();
    // Null and Nothing both become the model's null, so the tree no longer tells them apart.
    if (t.isKeyword()) {
        // The literal words are the code model's own: true, false, null and this.
        switch (t.getId()) {
        case kVbTrue:
            return pool.getConstant(Token(kKwTrue, Token::kKeyword));
        case kVbFalse:
            return pool.getConstant(Token(kKwFalse, Token::kKeyword));
        case kVbNull:
        case kVbNothing:
            return pool.getConstant(Token(kKwNull, Token::kKeyword));
        case kVbMe:
            return pool.getConstant(Token(kKwThis, Token::kKeyword));
        default:
            return pool.getIdentifier(t);
        }
    }
    return pool.getConstant(t);
}

// Builds a node from the token alone and reads nothing further. A member group nests through its
// first part: [[a . b] . c] gives c, whose namespace is b, whose namespace is a.
Ref<ExpressionC> ParserVB::resolveName(Token t)
{
    t = withoutSuffix(t);
    if (t.isIdentifier())
        return m_file->getObjectPool()->getIdentifier(t);
    if (t.isKeyword())
        return getConstant(t);
    if (!t.isGroup() || getDictionary()->getGroupType(t) != kMemberGroup)
        return newUnknown(t);
    const auto parts = getDictionary()->getGroupTokens(t);
    if (parts.size() != 3)
        return newUnknown(t);
    // Me.x keeps only x, as the node type itself stands for the object; Me alone becomes the
    // constant this.
    if (parts[0].isKeyword(kVbMe)) {
        auto self = newNode<ThisIdentifierC>();
        self->setNameToken(parts[2]);
        return self;
    }
    auto member = newNode<ObjectIdentifierC>();
    member->setNameToken(parts[2]);
    member->setOperator(parts[1]);
    member->setNamespace(resolveName(parts[0]).get());
    return member;
}

// With an empty name, both the name and an optional "(" are read here. With a name given, the
// caller must already have read the "(", or it would be parsed as the start of a parenthesised
// first argument.
Ref<ExpressionC> ParserVB::parseCall(Token name)
{
    if (name.isEmpty()) {
        name = nextToken();
        if (!atStatementEnd() && peekToken().isOperator(kOpOpenParen))
            nextToken();
    }
    const bool member = name.isGroup() && getDictionary()->getGroupType(name) == kMemberGroup &&
                        getDictionary()->getGroupTokens(name).size() == 3;
    if (!member) {
        auto call = newNode<CallExpressionC>();
        call->setNameToken(name);
        call->setParams(parseArguments());
        return call;
    }
    const auto parts = getDictionary()->getGroupTokens(name);
    auto call = newNode<ObjectCallC>();
    call->setNameToken(parts[2]);
    call->setOperator(parts[1]);
    call->setObject(resolveName(parts[0]).get());
    call->setParams(parseArguments());
    return call;
}

// Serves calls with and without parentheses: it stops after consuming ")" or at the end of the
// statement. Separators are skipped, not counted, so f(1, , 3) gives two entries.
Ref<ObjectGroup> ParserVB::parseArguments()
{
    auto arguments = make<ObjectGroup>();
    // Without these terminators parseBinary would meet "," or ")" as a token it cannot use and
    // keep the rest of the statement as unknown.
    pushTerminators({Token(kOpCloseParen, Token::kOperator), Token(kOpComma, Token::kOperator)});
    while (!atStatementEnd()) {
        const Token t = nextToken();
        if (t.isOperator(kOpCloseParen))
            break;
        // Print's ";" separates its items as "," does; "#" marks a file number.
        if (t.isOperator(kOpComma) || isSemicolon(t) || t.isOperator(kOpHash) || t.isKeyword(kVbByVal) ||
            t.isKeyword(kVbByRef))
            continue;
        if (isEndToken(t))
            break;
        arguments->add(parseBinary(t).get());
    }
    popToken();
    return arguments;
}

// VB writes calls and array elements alike, so parsing makes a call first and this turns it into
// an element once the context shows it is one. The ObjectCallC test must come first, since such a
// node is a CallExpressionC too.
Ref<ExpressionC> ParserVB::newArrayElement(CallExpressionC* call)
{
    if (auto* member = asKindOf<ObjectCallC>(call)) {
        // a.b(1) = 5: the element of the member a.b.
        auto array = newNode<ObjectIdentifierC>();
        array->setNameToken(member->getNameToken());
        array->setOperator(member->getOperator());
        array->setNamespace(member->getObject());
        auto element = newNode<ArrayElementC>();
        element->setObject(array.get());
        if (const ObjectGroup* indexes = call->getParams())
            for (const Ref<Object>& index : *indexes)
                element->addIndex(asKindOf<ExpressionC>(index.get()));
        return element;
    }
    auto element = newNode<ArrayIdentifierC>();
    element->setNameToken(call->getNameToken());
    if (const ObjectGroup* indexes = call->getParams())
        for (const Ref<Object>& index : *indexes)
            element->addIndex(asKindOf<ExpressionC>(index.get()));
    return element;
}

// Puts object at the far left of member: f(1) and a.b give f(1).a.b, by recursion to the innermost
// namespace or object. Members that already have a place for an object are changed in place; a
// plain name or call gets a new node.
Ref<ExpressionC> ParserVB::attachObject(ExpressionC* object, ExpressionC* member)
{
    if (auto* chain = asKindOf<ObjectIdentifierC>(member)) {
        chain->setNamespace(chain->getNamespace() ? attachObject(object, chain->getNamespace()).get()
                                                  : object);
        return Ref<ExpressionC>(member);
    }
    if (auto* name = asKindOf<IdentifierExpressionC>(member)) {
        auto access = newNode<ObjectIdentifierC>();
        access->setNameToken(name->getNameToken());
        access->setOperator(Token(kOpDot, Token::kOperator));
        access->setNamespace(object);
        return access;
    }
    // Must precede the CallExpressionC test, which this node would also pass; a rebuilt call would
    // lose the object it already has.
    if (auto* objectCall = asKindOf<ObjectCallC>(member)) {
        objectCall->setObject(objectCall->getObject() ? attachObject(object, objectCall->getObject()).get()
                                                      : object);
        return Ref<ExpressionC>(member);
    }
    if (auto* call = asKindOf<CallExpressionC>(member)) {
        auto onObject = newNode<ObjectCallC>();
        onObject->setNameToken(call->getNameToken());
        onObject->setOperator(Token(kOpDot, Token::kOperator));
        onObject->setObject(object);
        // The new node shares the argument list of the old one; the cast only removes const.
        if (const ObjectGroup* params = call->getParams())
            onObject->setParams(Ref<ObjectGroup>(const_cast<ObjectGroup*>(params)));
        return onObject;
    }
    return Ref<ExpressionC>(member);
}

// Expects the "(" after name to have been read. Each "." that follows makes the result so far the
// object of the next member: a(1).b(2).c goes from the call a(1) to the element a(1), then the
// call b(2) on it, then the element b(2), which c is attached to.
Ref<ExpressionC> ParserVB::parseCallOrIndex(Token name)
{
    Ref<ExpressionC> call = parseCall(name);
    while (!atStatementEnd()) {
        const Token t = nextToken();
        if (t.isOperator(kOpDot)) {
            // f(1).x: a member of the element f(1); a keyword is a member's name there too.
            auto* asCall = asKindOf<CallExpressionC>(call.get());
            Ref<ExpressionC> element = asCall ? newArrayElement(asCall) : call;
            const Token member = nextToken();
            Ref<ExpressionC> after;
            if (!atStatementEnd() && peekToken().isOperator(kOpOpenParen)) {
                nextToken();
                after = parseCall(member);
            } else {
                after = member.isKeyword() ? m_file->getObjectPool()->getIdentifier(member)
                                           : parsePrimary(member);
            }
            call = attachObject(element.get(), after.get());
            continue;
        }
        ungetTokens(1);
        // The "=" has been put back for the caller to read. Only a call with arguments becomes an
        // element here; f() stays a call.
        if (t.isOperator(kOpAssign))
            if (auto* plain = asKindOf<CallExpressionC>(call.get()); plain && plain->getParamCount() > 0)
                return newArrayElement(plain);
        break;
    }
    return call;
}

Ref<ExpressionC> ParserVB::parseNameStatement(Token name)
{
    return parseCall(name);
}

// The caller must have consumed the "=" already, as newAssignment starts at once with the right
// side.
Ref<ExpressionC> ParserVB::parseAssignment(Token name)
{
    return newAssignment(resolveName(name).get());
}

// A further "=" belongs to the right side and compares: a = b = c assigns the result of b = c to
// a. A right side that cannot be parsed is kept as an unknown node, so the assignment itself
// stands.
Ref<ExpressionC> ParserVB::newAssignment(ExpressionC* target)
{
    auto assignment = newNode<AssignmentExpressionC>();
    assignment->setLeft(target);
    assignment->setOperator(Token(kOpAssign, Token::kOperator));
    assignment->setRight(parseBinary(Token()).get());
    return assignment;
}

// Needs the "(" after name already read. For a(1) = 5 parseCallOrIndex returns the element and
// leaves "=" to be consumed here; any other token goes back and the expression stands as a call
// statement.
Ref<ExpressionC> ParserVB::parseCallOrAssignment(Token name)
{
    const Ref<ExpressionC> e = parseCallOrIndex(name);
    if (!atStatementEnd()) {
        if (nextToken().isOperator(kOpAssign))
            return newAssignment(e.get());
        ungetTokens(1);
    }
    return e;
}

} // namespace olv::languages
