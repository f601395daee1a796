// The declaration handlers: variables and constants (every declarator of the statement),
// ReDim, procedures, events, Declare, record types and enumerations, and the VB types as the
// runtime's descriptors: Integer "short", Long "int", Byte "byte", Boolean "boolean", Single
// "float", Double "double", String "String", Date "Date", Decimal and Currency "Decimal".
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Calls.h"
#include "codemodel/Methods.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "parsing/VBDictionaries.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <climits>
#include <optional>

namespace olv::languages {

using namespace parsing;
using namespace codemodel;

namespace {

// The group type of an array bound written "lower To upper" in numbers, and of the length of a
// fixed-length string ("String * 40"), which counts from 1.
constexpr int kBoundsGroup = 32;
constexpr int kLengthGroup = 33;

// The runtime's name of a VB type keyword; empty for Variant and the words that are no type.
const char* runtimeTypeName(int keyword)
{
    // VB's Integer has 16 bits and its Long 32, so they map to "short" and "int" and not to the
    // runtime names that look alike.
    switch (keyword) {
    case kVbString:
        return "String";
    case kVbInteger:
        return "short";
    case kVbLong:
        return "int";
    case kVbByte:
        return "byte";
    case kVbBoolean:
        return "boolean";
    case kVbSingle:
        return "float";
    case kVbDouble:
        return "double";
    case kVbDecimal:
    case kVbCurrency:
        return "Decimal";
    case kVbDate:
        return "Date";
    default:
        return "";
    }
}

// The runtime has no decimal type of its own: VB's scaled decimals and currency share one,
// registered with the basic types once.
Ref<TypeBase> basicType(std::string_view name)
{
    // The static's initializer runs once, on the first call, and before the look-up below, so
    // "Decimal" is registered by the time it is asked for.
    static const bool registered = [] {
        TypeBase::registerBasicType(make<TypeBase>("Decimal", BasicType::Other, 16));
        return true;
    }();
    (void)registered;
    // An empty name, which runtimeTypeName gives for Variant, yields null: the callers read that
    // as "no basic type".
    return name.empty() ? nullptr : TypeBase::getBasicType(name);
}

// A number written as digits, with the "-" before it when there is one; none for anything else
// and beyond 64 bits.
std::optional<long long> signedNumber(const TokenDictionary& d, std::span<const Token> tokens)
{
    bool negative = false;
    if (!tokens.empty() && tokens[0].isOperator(kOpMinus)) {
        negative = true;
        tokens = tokens.subspan(1);
    }
    // After the sign exactly one number token must remain, so "2 + 3" or a constant's name gives
    // none.
    if (tokens.size() != 1 || !tokens[0].isNumber())
        return std::nullopt;
    const std::string_view text = d.getText(tokens[0]);
    // At most 12 characters are taken, so the value stays below 10^12 and the sum in the loop
    // cannot overflow.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        // A number with any other character in its text, such as a decimal point, is refused as a
        // whole. For "-12" the loop goes 1, then 1 * 10 + 2 = 12, and the sign is put back at the
        // end.
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

// Without a modifier, or with Public, the place decides: local inside a procedure, public outside.
// Private holds in both places, and any other modifier gives kScopeNone.
int ParserVB::getScope(Token modifier) const
{
    if (modifier.isEmpty() || modifier.isKeyword(kVbPublic))
        return isInMethod() ? kScopeLocal : kScopePublic;
    if (modifier.isKeyword(kVbPrivate))
        return kScopePrivate;
    return kScopeNone;
}

// Walks outward from the current container through its parents, so code in a block nested in a
// procedure counts as inside it too.
bool ParserVB::isInMethod() const
{
    for (const ObjectTokenized* c = getCurrentContainer(); c; c = c->getParent())
        if (asKindOf<MethodC>(c))
            return true;
    return false;
}

// Adds nothing when the file describes no form object or when the parser is below file level,
// which keeps a procedure's locals out of the form's members.
void ParserVB::addToFormObject(Object* object)
{
    if (m_form && atFileLevel())
        m_form->addChild(object);
}

// --- types --------------------------------------------------------------------------------

Ref<TypeBase> ParserVB::toRuntimeType(const DataTypeC& type) const
{
    // Null from this method means that no descriptor fits. internType then goes on with the
    // written DataTypeC, so null is a normal result here and not a failure.
    const Token name = type.getTypeToken();
    const String text = getDictionary()->toString(name);
    // A keyword is translated first. Any other name is looked up by its own text, which is how the
    // "char" that parseAsClause writes can reach a basic type.
    const Ref<TypeBase> basic =
        name.isKeyword() ? basicType(runtimeTypeName(name.getId())) : basicType(text.view());
    const int entries = type.getArrayCount();
    // One pointer level without an array is what parseParameters writes for a ByRef parameter. A
    // name that is no basic type becomes an object type and is then pointed to.
    if (entries == 0 && type.getPointer() == 1) {
        Ref<TypeBase> pointed = basic;
        if (!pointed && name.isIdentifier())
            pointed = make<TypeObject>(BasicType::Object, text);
        return make<TypePointer>(pointed);
    }
    // What is left with a pointer or reference, such as a pointer combined with an array, has no
    // descriptor here and keeps its written type.
    if (type.getPointer() != 0 || type.isReference())
        return nullptr;
    if (entries == 0) {
        // A keyword without a basic type, such as Variant, returns null here and must not become
        // an object type named after the keyword.
        if (basic || name.isKeyword())
            return basic;
        if (name.isIdentifier())
            return make<TypeObject>(BasicType::Object, text);
        return nullptr;
    }
    // Only one dimension is turned into a runtime array; with two or more the written type stays.
    if (entries != 1)
        return nullptr;
    const Token entry = getDictionary()->getGroupTokens(type.getArrays())[0];
    long long count = 0;
    if (entry.isOperator(kOpBrackets)) {
        // An open dimension, "()", has no length yet and counts as 0.
        count = 0;
    } else if (entry.isGroup() && getDictionary()->getGroupType(entry) == kLengthGroup) {
        // The length of "String * 40" is a count already, so unlike an upper bound it gets no
        // correction for the array base.
        count = getDictionary()->getIntValue(getDictionary()->getGroupTokens(entry)[0]);
    } else if (const auto upper = signedNumber(*getDictionary(), std::span(&entry, 1))) {
        // A lone number is the upper bound, counted from m_arrayBase: a(10) has 10 + 1 - 0 = 11
        // elements with base 0 and 10 with base 1.
        count = *upper + 1 - m_arrayBase;
    } else if (entry.isGroup() && getDictionary()->getGroupType(entry) == kBoundsGroup) {
        const auto bounds = getDictionary()->getGroupTokens(entry);
        // parseBounds uses this group type only for tokens that hold a To with a number on each
        // side, so the search succeeds and `to + 1` is inside the group.
        const auto to = std::find(bounds.begin(), bounds.end(), Token(kVbTo, Token::kKeyword));
        const auto lower = signedNumber(*getDictionary(), std::span(bounds.begin(), to));
        const auto upper = signedNumber(*getDictionary(), std::span(to + 1, bounds.end()));
        if (!lower || !upper)
            return nullptr;
        // Both bounds belong to the array: 1 To 10 gives 10 - 1 + 1 = 10 elements, -5 To 5 gives 5
        // + 5 + 1 = 11.
        count = *upper - *lower + 1;
    } else {
        // A bound written as an expression or a constant's name has no length known here, so the
        // written type is kept.
        return nullptr;
    }
    // A bound that would make no length of the runtime's keeps the written type.
    if (count < 0 || count > INT_MAX)
        return nullptr;
    Ref<TypeBase> element = basic;
    if (!element && name.isIdentifier())
        element = make<TypeObject>(BasicType::Object, text);
    if (!element) {
        // Variant elements, or a type written with a member access (a library's class).
        const Ref<DataTypeC> written = newNode<DataTypeC>();
        // The element is written anew without the array entries. An empty name stands for no type
        // given, which in VB means Variant.
        written->setTypeToken(name.isEmpty() ? Token(kVbVariant, Token::kKeyword) : name);
        element = m_file->getObjectPool()->getUniqueType(written.get());
    }
    // The check against INT_MAX above is what makes this narrowing lossless.
    return make<TypeArray>(element, static_cast<int>(count));
}

// Gives the type object a declaration should hold: the runtime's descriptor when toRuntimeType
// finds one, else the written type. Either is replaced by the pool's unique object, except arrays,
// which are returned as they are. Null stays null.
Ref<TypeBase> ParserVB::internType(TypeBase* type)
{
    if (!type)
        return nullptr;
    if (auto* written = asKindOf<DataTypeC>(type)) {
        // The recursion is one step deep: a descriptor is not a DataTypeC, so the second call goes
        // straight to the array check and the pool.
        if (const Ref<TypeBase> descriptor = toRuntimeType(*written))
            return internType(descriptor.get());
        // Arrays compare by kind alone: each declaration keeps its own.
        if (written->getArrayCount() > 0)
            return Ref<TypeBase>(type);
    }
    if (asKindOf<TypeArray>(type))
        return Ref<TypeBase>(type);
    return m_file->getObjectPool()->getUniqueType(type);
}

// An empty token is allowed: parseAsClause creates the type that way when the bounds come before
// the type's name, and sets the name later.
Ref<DataTypeC> ParserVB::newDataTypeC(Token typeName)
{
    auto type = newNode<DataTypeC>();
    type->setTypeToken(typeName);
    return type;
}

// The dimensions are open ones, without bounds; parseMethod asks for one when a function returns
// an array. With 0 the type is a plain one.
Ref<TypeBase> ParserVB::newDataType(Token typeName, int dimensions)
{
    const Ref<DataTypeC> type = newDataTypeC(typeName);
    if (dimensions > 0)
        type->addArrayDimensions(dimensions);
    return internType(type.get());
}

// The dimensions after "(" up to ")": nothing (an open dimension), a number, numbers
// "lower To upper", or anything else, kept as its tokens. The first dimension's written lower
// bound goes to `lowerBound`.
void ParserVB::parseBounds(DataTypeC& type, Ref<ExpressionC>* lowerBound)
{
    // The "(" must have been read by the caller. Each pass of the outer loop takes one dimension:
    // for (1 To 10, 5) the first adds the group "1 To 10" and the second the number 5, and the ")"
    // is consumed with it.
    TokenDictionary& d = *getDictionary();
    for (int dimension = 0; !atStatementEnd(); ++dimension) {
        std::vector<Token> tokens;
        int depth = 0;
        Token t;
        while (!atStatementEnd()) {
            t = nextToken();
            // Only a comma or ")" at depth 0 ends a dimension, so the comma in a bound such as
            // f(1, 2) does not split it.
            if (depth == 0 && (t.isOperator(kOpComma) || t.isOperator(kOpCloseParen)))
                break;
            if (t.isOperator(kOpOpenParen))
                ++depth;
            else if (t.isOperator(kOpCloseParen))
                --depth;
            tokens.push_back(t);
            // Cleared after each token kept, so that `t` holds a comma or ")" only when one ended
            // the dimension. When the statement ends first it is empty, and the outer loop stops.
            t = Token();
        }
        const auto to = std::find(tokens.begin(), tokens.end(), Token(kVbTo, Token::kKeyword));
        if (tokens.empty()) {
            type.addArrayDimensions(1);
        } else if (tokens.size() == 1 && tokens[0].isNumber()) {
            // A lone number is the upper bound; toRuntimeType applies the array base to it.
            type.addArray(tokens[0]);
        } else if (to != tokens.end() && signedNumber(d, std::span(tokens.begin(), to)) &&
                   signedNumber(d, std::span(to + 1, tokens.end()))) {
            // The short-circuit order of the condition matters: `to + 1` is formed only once To
            // was found. The whole "lower To upper" is stored as one entry, which toRuntimeType
            // takes apart again.
            type.addArray(d.addTokenGroup(tokens, kBoundsGroup));
            // Only the first dimension reports its lower bound, and only when both bounds are
            // numbers; declareVariable relies on this when it looks for the To in the first entry.
            if (dimension == 0 && lowerBound)
                *lowerBound = getConstant(d.addTokenGroup(std::span(tokens.begin(), to), kDecimalGroup));
        } else {
            type.addArray(d.addTokenGroup(tokens, 0));
        }
        if (!t.isOperator(kOpComma))
            break;
    }
}

// Reads what may follow a name, in the order bounds, then "As" type. A written As wins over a
// suffix, and a suffix over a name ending in "$". Null means that nothing named a type and there
// were no bounds; the callers then choose the type themselves. With "As New" the flag is set and
// the creation is left to the caller.
Ref<DataTypeC> ParserVB::parseAsClause(Token name, Ref<ExpressionC>* lowerBound, bool* newInstance)
{
    // x% and the like: the suffix gives the type.
    const int suffix =
        withoutSuffix(name) == name ? 0 : vbSuffixType(getDictionary()->getGroupTokens(name)[1]);
    Ref<DataTypeC> type;
    Token t = atStatementEnd() ? Token() : nextToken();
    if (t.isOperator(kOpOpenParen)) {
        // The bounds come before the type's name, so they are collected in a type without a name,
        // which one of the branches below fills in.
        type = newDataTypeC(Token());
        parseBounds(*type, lowerBound);
        t = atStatementEnd() ? Token() : nextToken();
    }
    if (t.isKeyword(kVbAs) && !atStatementEnd()) {
        Token typeName = nextToken();
        if (typeName.isKeyword(kVbNew) && !atStatementEnd()) {
            if (newInstance)
                *newInstance = true;
            typeName = nextToken();
        }
        if (!type)
            type = newDataTypeC(typeName);
        else
            type->setTypeToken(typeName);
        // "As String * 40": a string of 40 characters.
        if (typeName.isKeyword(kVbString) && !atStatementEnd() && peekToken().isOperator(kOpMultiply)) {
            nextToken();
            // The length is consumed whether or not it can be used, so that the caller finds the
            // next comma or the end of the statement.
            const Token length = atStatementEnd() ? Token() : nextToken();
            // With bounds present the one array entry is already taken: s(5) As String * 40 stays
            // an array of String and the length is dropped. Without them the type becomes char
            // with a length entry, an array of 40 characters for toRuntimeType.
            if (!type->getArrayCount() && length.isNumber()) {
                type->setTypeToken(getDictionary()->getToken("char"));
                type->addArray(getDictionary()->addTokenGroup(std::span(&length, 1), kLengthGroup));
            }
        }
        return type;
    }
    // The token read ahead belongs to the caller, for instance the "=" of an initial value or the
    // comma before the next name.
    if (!t.isEmpty())
        ungetTokens(1);
    if (suffix) {
        if (!type)
            type = newDataTypeC(Token());
        type->setTypeToken(Token(suffix, Token::kKeyword));
        return type;
    }
    const String text = getDictionary()->toString(name);
    if (text.view().ends_with("$")) {
        // A name ending in "$" holds text: a character pointer.
        if (!type)
            type = newDataTypeC(Token());
        type->setTypeToken(getDictionary()->getToken("char"));
        type->setPointer(1);
        return type;
    }
    // Bounds without a type make an array of Variant. Without bounds `type` is still null and is
    // returned so.
    if (type)
        type->setTypeToken(Token(kVbVariant, Token::kKeyword));
    return type;
}

// --- variables and constants --------------------------------------------------------------

Ref<Object> ParserVB::parseVariable(Token modifier)
{
    return declareVariable(modifier, false);
}

Ref<Object> ParserVB::parseConst(Token modifier)
{
    return declareVariable(modifier, true);
}

// Reads every declarator of one statement. The last one is returned and the earlier ones are added
// to the current container here, so for "Dim a, b" the caller receives b and must not add a again.
// A constant differs in its flags and in how a missing type is found.
Ref<Object> ParserVB::declareVariable(Token modifier, bool constant)
{
    TokenDictionary& d = *getDictionary();
    Ref<Object> declared;
    while (true) {
        Token name = atStatementEnd() ? Token() : nextToken();
        const bool withEvents = name.isKeyword(kVbWithEvents);
        if (withEvents)
            name = atStatementEnd() ? Token() : nextToken();
        // Keywords pass as names too. Anything else is put back: as the first thing in the
        // statement it makes it unknown, while after a comma the declarators read so far stand.
        if (!name.isIdentifier() && !name.isKeyword() && !isName(name)) {
            if (!name.isEmpty())
                ungetTokens(1);
            if (!declared)
                return unknownStatement();
            break;
        }
        auto variable = make<VariableC>();
        variable->setName(d.toString(withoutSuffix(name)));
        // Records the variable as a source of events, so that eventSplit can later recognize a
        // procedure called name_event.
        if (withEvents)
            addEventSource(variable->getName().view());
        variable->setLineNumber(getCurrentLine());
        // Static takes the place of a scope: such a variable gets the flag and no setScope call.
        if (modifier.isKeyword(kVbStatic))
            variable->setStatic(true);
        else
            variable->setScope(getScope(modifier));
        if (constant) {
            variable->setConst(true);
            variable->setStatic(true);
        }
        Ref<ExpressionC> lower;
        bool newInstance = false;
        Ref<DataTypeC> type = parseAsClause(name, &lower, &newInstance);
        Ref<ExpressionC> value;
        if (!atStatementEnd()) {
            if (nextToken().isOperator(kOpAssign)) {
                // Only peeked at, and before the value is parsed, because the type of an untyped
                // constant is chosen from this token below.
                const Token first = atStatementEnd() ? Token() : peekToken();
                value = parseBinary(Token());
                if (constant && !type) {
                    // Typed from the value: a suffix cast's type, else its first token's.
                    if (auto* cast = asKindOf<CastExpressionC>(value.get())) {
                        // The cast is taken apart: its type goes to the variable and the bare
                        // expression stays as the value. `type` remains null, which is why the
                        // default further down also asks the variable.
                        variable->setType(Ref<TypeBase>(cast->getDataType()));
                        value = Ref<ExpressionC>(cast->getExpression());
                    } else {
                        // So 5 makes a Long, a decimal such as 1.5 a Double and a quoted text a
                        // String. A value that starts with anything else leaves the constant a
                        // Variant.
                        int keyword = kVbVariant;
                        if (first.isNumber())
                            keyword = kVbLong;
                        else if (first.isGroup() && d.getGroupType(first) == kDecimalGroup)
                            keyword = kVbDouble;
                        else if (first.isString())
                            keyword = kVbString;
                        type = newDataTypeC(Token(keyword, Token::kKeyword));
                    }
                }
            } else {
                // Not an initial value: the token goes back so that the check for a comma at the
                // end of the loop can see it.
                ungetTokens(1);
            }
        }
        // "As New T" is modelled as an initial value that creates a T, and it replaces any value
        // read above.
        if (newInstance) {
            auto creation = make<NewObjectExpressionC>();
            creation->setDictionary(&d);
            creation->setDataType(type ? internType(type.get()).get() : nullptr);
            value = creation;
        }
        // Variant is the last resort. The variable's own type is asked as well, so that one taken
        // from a suffix cast is not overwritten.
        if (!type && !variable->getType())
            type = newDataTypeC(Token(kVbVariant, Token::kKeyword));
        if (type)
            variable->setType(internType(type.get()));
        Ref<Object> result = variable;
        if (value) {
            auto initializer = make<VariableInitializerC>();
            initializer->setDictionary(&d);
            initializer->setVariable(variable.get());
            initializer->setExpression(value.get());
            result = initializer;
        } else if (lower) {
            // Dim a(1 To 10): both bounds stay in the declaration.
            auto bounded = make<VariableConstructorC>();
            bounded->setDictionary(&d);
            bounded->setVariable(variable.get());
            bounded->addParam(lower.get());
            // `lower` is set only when the first entry is a bounds group, so `type` is not null
            // here and the To is found. For a(1 To 10) the parameters are 1 and 10.
            const auto bounds = d.getGroupTokens(d.getGroupTokens(type->getArrays())[0]);
            const auto to = std::find(bounds.begin(), bounds.end(), Token(kVbTo, Token::kKeyword));
            bounded->addParam(
                getConstant(d.addTokenGroup(std::span(to + 1, bounds.end()), kDecimalGroup)).get());
            result = bounded;
        }
        // At file level the object that wraps the variable is added, not the bare variable, so the
        // value or the bounds are kept with it.
        addToFormObject(result.get());
        // `declared` is still the previous declarator here. It goes to the container only once
        // another one follows, which leaves the last for the caller.
        if (declared && getCurrentContainer())
            getCurrentContainer()->addChild(declared.get());
        declared = result;
        if (atStatementEnd() || !peekToken().isOperator(kOpComma))
            break;
        nextToken();
    }
    return declared;
}

Ref<Object> ParserVB::parseDim()
{
    return parseVariable(Token());
}

Ref<Object> ParserVB::parseWithEvents()
{
    // WithEvents was already read as the statement's first word; it is put back because
    // declareVariable looks for it before the name.
    ungetTokens(1);
    return parseVariable(Token());
}

Ref<Object> ParserVB::parseConstStatement()
{
    return parseConst(Token());
}

// ReDim [Preserve] a(lower To upper, ...): the call a.ReDim(lower, upper, ...), a missing lower
// bound being 0.
Ref<Object> ParserVB::parseReDim()
{
    Token name = atStatementEnd() ? Token() : nextToken();
    if (name.isKeyword(kVbPreserve))
        name = atStatementEnd() ? Token() : nextToken();
    // Without a name and an opening parenthesis there is no call to build, and the statement is
    // kept as unknown.
    if (!isName(name) || atStatementEnd() || !nextToken().isOperator(kOpOpenParen))
        return unknownStatement();
    auto call = newNode<ObjectCallC>();
    call->setNameToken(Token(kVbReDim, Token::kKeyword));
    call->setOperator(Token(kOpDot, Token::kOperator));
    call->setObject(resolveName(name).get());
    auto arguments = make<ObjectGroup>();
    const Token to(kVbTo, Token::kKeyword);
    const Token comma(kOpComma, Token::kOperator);
    const Token close(kOpCloseParen, Token::kOperator);
    while (!atStatementEnd()) {
        // The terminators make parseBinary stop before To, a comma or the closing parenthesis.
        // Each push is matched by one popToken, so the enclosing expression's terminators come
        // back.
        pushTerminators({to, comma, close});
        Ref<ExpressionC> first = parseBinary(Token());
        popToken();
        Ref<ExpressionC> lower = getConstant(getDictionary()->getToken("0"));
        Ref<ExpressionC> upper = first;
        Token after = atStatementEnd() ? Token() : nextToken();
        // With To, the expression just read was the lower bound and the upper one follows. ReDim
        // a(5, 1 To 3) thus passes 0, 5, 1, 3: always a pair for each dimension.
        if (after == to) {
            pushTerminators({comma, close});
            lower = first;
            upper = parseBinary(Token());
            popToken();
            after = atStatementEnd() ? Token() : nextToken();
        }
        arguments->add(lower.get());
        arguments->add(upper.get());
        // The closing parenthesis, or the end of the statement, ends the list.
        if (!(after == comma))
            break;
    }
    call->setParams(arguments);
    // "As Long" after the bounds names the type the array had already.
    if (!atStatementEnd() && peekToken().isKeyword(kVbAs)) {
        nextToken();
        if (!atStatementEnd())
            nextToken();
    }
    return call;
}

// --- procedures ---------------------------------------------------------------------------

Ref<Object> ParserVB::parseSub()
{
    return parseMethod(Token(), false);
}

Ref<Object> ParserVB::parseFunction()
{
    return parseMethod(Token(), true);
}

Ref<Object> ParserVB::parseEventStatement()
{
    return parseEvent(Token());
}

Ref<Object> ParserVB::parseTypeStatement()
{
    return parseType(Token());
}

Ref<Object> ParserVB::parseEnumStatement()
{
    return parseEnum(Token());
}

Ref<Object> ParserVB::parseDeclareStatement()
{
    return parseDeclare(Token());
}

Ref<Object> ParserVB::parsePropertyStatement()
{
    return parseProperty(Token());
}

namespace {

// The words that name the form, user control or class a file describes in its event procedures.
bool isFileObjectWord(std::string_view object)
{
    return object == "Form" || object == "MDIForm" || object == "UserControl" || object == "Class";
}

// Whether the word names the kind of object the file describes: Form a form (MDIForm one whose
// Begin type the parser does not know as a form), UserControl a user control, Class a class.
bool namesFileObject(std::string_view word, const ClassVB* object)
{
    // With no object no word matches, so eventSplit never returns a split at one of these words
    // while m_form is null. parseMethod depends on that when it adds to m_form without a check.
    if (!object)
        return false;
    const bool form = asKindOf<FormVB>(object) != nullptr;
    const bool userControl = asKindOf<UserControlVB>(object) != nullptr;
    const bool control = asKindOf<ControlVB>(object) != nullptr;
    if (word == "Form")
        return form;
    if (word == "MDIForm")
        return form || control;
    if (word == "UserControl")
        return userControl;
    // "Class" is the word left over: it fits an object that is none of the three kinds above.
    return !form && !userControl && !control;
}

} // namespace

void ParserVB::addEventSource(std::string_view name)
{
    // Stored in lower case because VB names ignore case; eventSplit lowers the prefix in the same
    // way before it looks.
    if (!name.empty())
        m_eventSources->insert(asciiLowerCase(name));
}

std::size_t ParserVB::eventSplit(std::string_view name) const
{
    // A name has at most 255 characters: a longer prefix names no object, and a name of many
    // underscores costs a look-up for each of its first ones only.
    constexpr std::size_t kMaxObjectName = 255;
    // Goes from the last underscore to the first, so the longest known object name wins: in
    // cmd_Ok_Click, cmd_Ok is tried before cmd. Stopping below 1 refuses an empty object name and
    // keeps `at - 1` from wrapping round.
    for (std::size_t at = name.rfind('_', kMaxObjectName); at != std::string_view::npos && at >= 1;
         at = name.rfind('_', at - 1)) {
        // Nothing follows this underscore, so there would be no event name.
        if (at + 1 >= name.size())
            continue;
        const std::string_view object = name.substr(0, at);
        // The reserved words are judged by the kind of object the file describes and are not
        // looked up among the event sources.
        if (isFileObjectWord(object) ? namesFileObject(object, m_form.get())
                                     : m_eventSources->count(asciiLowerCase(object)) > 0)
            return at;
    }
    return std::string_view::npos;
}

Ref<Object> ParserVB::parseMethod(Token modifier, bool function)
{
    TokenDictionary& d = *getDictionary();
    // Kept beside the bare name: where the two differ, the name had a type suffix, which gives a
    // function's return type when no As does.
    const Token written = atStatementEnd() ? Token() : nextToken();
    const Token name = withoutSuffix(written);
    if (name.isEmpty())
        return unknownStatement();
    auto method = make<MethodC>();
    method->setDictionary(&d);
    // A procedure with a body is assumed; parseEvent and parseDeclare turn the flag on afterwards.
    method->setDeclarationOnly(false);
    method->setScope(getScope(modifier));
    // A copy: adding the event's name to the dictionary may move the dictionary's texts.
    const std::string text(d.getText(name));
    // Only identifiers are split. npos means an ordinary procedure, which keeps its whole name
    // even if it has underscores.
    const std::size_t underscore = name.isIdentifier() ? eventSplit(text) : std::string::npos;
    if (underscore != std::string::npos) {
        // An event procedure, object_event: the event in the object's namespace, or in the
        // form or class the file describes.
        method->setNameToken(d.getToken(text.substr(underscore + 1)));
        const std::string object = text.substr(0, underscore);
        if (isFileObjectWord(object)) {
            // m_form cannot be null here: eventSplit accepts these words only when the file's
            // object is of the matching kind.
            m_form->addChild(method.get());
        } else {
            const Ref<NamespaceC> control = m_file->getObjectPool()->getNamespace(d.getToken(object));
            control->addChild(method.get());
            method->setNamespace(control.get());
        }
    } else {
        method->setNameToken(name);
        if (m_form)
            m_form->addChild(method.get());
    }
    // Lib and Alias may come before the parameters in a Declare, and each is kept with the token
    // after it as an unknown child. An opening parenthesis or any other token ends the loop, and
    // the latter is put back for the code below.
    for (bool more = true; more && !atStatementEnd();) {
        const Token t = nextToken();
        if (t.isKeyword(kVbLib) || t.isKeyword(kVbAlias)) {
            const Token parts[] = {t, atStatementEnd() ? Token() : nextToken()};
            method->addChild(newUnknown(d.addTokenGroup(parts, 0)).get());
        } else if (t.isOperator(kOpOpenParen)) {
            parseParameters(method.get());
            more = false;
        } else {
            ungetTokens(1);
            more = false;
        }
    }
    if (function && !atStatementEnd()) {
        if (nextToken().isKeyword(kVbAs) && !atStatementEnd()) {
            const Token type = nextToken();
            int dimensions = 0;
            // As String(): an array.
            if (!atStatementEnd() && peekToken().isOperator(kOpOpenParen)) {
                nextToken();
                // A missing closing parenthesis is tolerated; the return type counts as a
                // one-dimensional array either way.
                if (!atStatementEnd() && peekToken().isOperator(kOpCloseParen))
                    nextToken();
                dimensions = 1;
            }
            method->setReturnType(newDataType(type, dimensions).get());
        } else {
            ungetTokens(1);
        }
    }
    // Function F&() and Function F$(): the suffix types what it returns.
    if (function && !method->getReturnType() && !(written == name))
        method->setReturnType(
            newDataType(Token(vbSuffixType(d.getGroupTokens(written)[1]), Token::kKeyword), 0).get());
    // Reached without a type only when there was neither an As clause nor a separate suffix, but
    // the name's own text ends in "$".
    if (function && !method->getReturnType() && d.getText(name).ends_with("$"))
        method->setReturnType(newDataType(Token(kVbString, Token::kKeyword), 0).get());
    return method;
}

// The caller has read the "(", and the matching ")" is consumed here. Parameters are added in
// written order, and one without a type becomes a Variant.
void ParserVB::parseParameters(MethodC* method)
{
    TokenDictionary& d = *getDictionary();
    // Pushed for the default values further down: they must stop at the comma or the closing
    // parenthesis. Every way out of the loop leads to the popToken after it.
    pushTerminators({Token(kOpComma, Token::kOperator), Token(kOpCloseParen, Token::kOperator)});
    while (!atStatementEnd()) {
        Token t = nextToken();
        if (t.isOperator(kOpCloseParen))
            break;
        if (t.isOperator(kOpComma))
            continue;
        bool byReference = false;
        // The modifiers may come in any order and number; of them only ByRef leaves a trace, in
        // the pointer count of the type.
        while (t.isKeyword(kVbOptional) || t.isKeyword(kVbByVal) || t.isKeyword(kVbByRef) ||
               t.isKeyword(kVbParamArray)) {
            byReference = byReference || t.isKeyword(kVbByRef);
            if (atStatementEnd())
                break;
            t = nextToken();
        }
        // A token that cannot be a name is skipped, and the loop goes on with the next one.
        if (!t.isIdentifier() && !t.isKeyword() && !isName(t))
            continue;
        auto parameter = make<VariableC>();
        parameter->setName(d.toString(withoutSuffix(t)));
        Ref<DataTypeC> type = parseAsClause(t, nullptr, nullptr);
        if (!type)
            type = newDataTypeC(Token(kVbVariant, Token::kKeyword));
        // Low six bits of the written type: 1 for a parameter passed by reference.
        if (type->getArrayCount() == 0)
            type->setPointer(byReference ? 1 : 0);
        parameter->setType(internType(type.get()));
        method->addParam(parameter.get());
        if (!atStatementEnd() && peekToken().isOperator(kOpAssign)) {
            // A default value: read, and left out of the model.
            nextToken();
            parseBinary(Token());
        }
    }
    popToken();
}

Ref<Object> ParserVB::parseProperty(Token modifier)
{
    const Token accessor = atStatementEnd() ? Token() : peekToken();
    // The accessor is consumed only when it is one of the three words; otherwise the token is left
    // as the procedure's name. Only Get returns a value, so only Get is parsed as a function.
    if (accessor.isKeyword(kVbGet) || accessor.isKeyword(kVbLet) || accessor.isKeyword(kVbSet))
        nextToken();
    return parseMethod(modifier, accessor.isKeyword(kVbGet));
}

Ref<Object> ParserVB::parseEvent(Token modifier)
{
    const Ref<Object> method = parseMethod(modifier, false);
    // parseMethod may hand back an unknown statement instead of a method, hence the cast before
    // the flag is set.
    if (auto* m = asKindOf<MethodC>(method.get()))
        m->setDeclarationOnly(true);
    return method;
}

Ref<Object> ParserVB::parseDeclare(Token modifier)
{
    const Token kind = atStatementEnd() ? Token() : nextToken();
    // A Declare must say Sub or Function, since that decides whether a return type is read.
    if (!kind.isKeyword(kVbSub) && !kind.isKeyword(kVbFunction))
        return unknownStatement();
    const Ref<Object> method = parseMethod(modifier, kind.isKeyword(kVbFunction));
    if (auto* m = asKindOf<MethodC>(method.get()))
        m->setDeclarationOnly(true);
    return method;
}

// --- record types and enumerations --------------------------------------------------------

Ref<Object> ParserVB::parseType(Token modifier)
{
    const Token name = atStatementEnd() ? Token() : nextToken();
    if (name.isEmpty())
        return unknownStatement();
    // Only the name is read here; the record is returned without members.
    auto record = newNode<ClassC>();
    record->setDeclarationOnly(false);
    record->setNameToken(name);
    record->setScope(getScope(modifier));
    addToFormObject(record.get());
    // Also registered with the pool as a namespace, in addition to being a member of the form
    // object at file level.
    m_file->getObjectPool()->addNamespace(record.get());
    return record;
}

// Enum E: A = 1, B, C = 3: every member is recorded, one without "=" one more than the one
// before (the first 0).
Ref<Object> ParserVB::parseEnum(Token)
{
    TokenDictionary& d = *getDictionary();
    auto enumeration = make<EnumC>();
    enumeration->setDictionary(&d);
    const int first = getCurrentLine();
    enumeration->setNameToken(atStatementEnd() ? Token() : nextToken());
    // A member's value must stop before a comma or the End that closes the enumeration.
    pushTerminators({Token(kVbEnd, Token::kKeyword), Token(kOpComma, Token::kOperator)});
    // The value for the next member without "=". It is empty while that value cannot be known.
    std::optional<long long> next = 0;
    int last = first;
    // Runs on tokens and not up to atStatementEnd, because the members stand in statements of
    // their own. An empty token ends the loop as well.
    for (Token t = nextToken(); !t.isEmpty(); t = nextToken()) {
        if (t.isKeyword(kVbEnd)) {
            // The last line is noted as soon as End is read, before the Enum after it is consumed.
            last = getTokenReader()->getLineCount();
            if (!atStatementEnd() && !nextToken().isKeyword(kVbEnum))
                ungetTokens(1);
            break;
        }
        if (t.isOperator(kOpComma) || t.isOperator(kOpColon))
            continue;
        // Something that is no member ends the enumeration and is left for the caller; `last` then
        // still equals the first line.
        if (!t.isIdentifier()) {
            ungetTokens(1);
            break;
        }
        Ref<ExpressionC> value;
        if (!atStatementEnd() && peekToken().isOperator(kOpAssign)) {
            nextToken();
            value = parseBinary(Token());
            const auto* number = asKindOf<ConstantIntegerC>(value.get());
            // A value that is no integer constant empties the count, so the members after it get
            // no value until one is written as an integer again.
            next = number ? std::optional<long long>(number->getValue()) : std::nullopt;
        } else if (next && *next >= INT_MIN && *next <= INT_MAX) {
            // The pool's constants are ints: a count outside that range gives the member no value,
            // though the counting goes on.
            value = m_file->getObjectPool()->getConstantInteger(static_cast<int>(*next));
        }
        enumeration->addValue(t, value.get());
        // For A = 1, B, C = 3 the count goes to 2 after A, B takes 2, and the written 3 replaces
        // the count for C.
        if (next)
            next = *next + 1;
    }
    popToken();
    enumeration->setLines(first, last);
    return enumeration;
}

} // namespace olv::languages
