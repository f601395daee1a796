#include "native/NameUndecorator.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/SourceTypes.h"

#include <string_view>

namespace olv::native {

using codemodel::DataTypeC;
using codemodel::MethodC;
using codemodel::VariableC;

namespace {

constexpr std::string_view kImportPrefix = "__imp_";
constexpr int kTemplateGroup = 24;
// Both back-reference lists hold what the digits 0 to 9 can name.
constexpr std::size_t kMaxBackReferences = 10;

Token op(int id)
{
    return Token(id, Token::kOperator);
}

Token keyword(int id)
{
    return Token(id, Token::kKeyword);
}

// The runtime's basic type of a one-letter code ("_J" and "_K" arrive as 'j' and 'k').
String getBasicTypeName(int code)
{
    switch (code) {
    case 'D':
        return "AsciiChar";
    case 'E':
        return "byte";
    case 'F':
        return "short";
    case 'G':
        return "word";
    case 'H':
    case 'J':
        return "int";
    case 'I':
    case 'K':
        return "dword";
    case 'L':
        return "unknown";
    case 'M':
        return "float";
    case 'N':
        return "double";
    case 'X':
        return "void";
    case 'j':
    case 'k':
        return "long";
    default:
        return String();
    }
}

// The operator of a code after "??"; 0 and 1 (constructor, destructor) have none.
Token getOperatorToken(int code)
{
    using namespace parsing;
    switch (code) {
    case '2':
        return keyword(kKwNew);
    case '3':
        return keyword(kKwDelete);
    default:
        break;
    }
    static constexpr struct {
        char code;
        int id;
    } kOperators[] = {
        {'4', kOpAssign},       {'5', kOpShiftRight},  {'6', kOpShiftLeft},
        {'7', kOpNot},          {'8', kOpEqual},       {'9', kOpNotEqual},
        {'A', kOpBrackets},     {'B', kOpCall},        {'C', kOpArrow},
        {'D', kOpMultiply},     {'E', kOpIncrement},   {'F', kOpDecrement},
        {'G', kOpMinus},        {'H', kOpPlus},        {'I', kOpAnd},
        {'J', kOpArrowStar},    {'K', kOpDivide},      {'L', kOpModulo},
        {'M', kOpLess},         {'N', kOpLessEqual},   {'O', kOpGreater},
        {'P', kOpGreaterEqual}, {'Q', kOpComma},       {'R', kOpCall},
        {'S', kOpComplement},   {'T', kOpXor},         {'U', kOpOr},
        {'V', kOpLogicalAnd},   {'W', kOpLogicalOr},   {'X', kOpMultiplyAssign},
        {'Y', kOpPlusAssign},   {'Z', kOpMinusAssign},
    };
    for (const auto& entry : kOperators)
        if (entry.code == code)
            return op(entry.id);
    return Token();
}

// The compound assignment of a code after "??_".
Token getAssignOperatorToken(int code)
{
    using namespace parsing;
    static constexpr int kAssignments[] = {kOpDivideAssign,    kOpModuloAssign, kOpShiftRightAssign,
                                           kOpShiftLeftAssign, kOpAndAssign,    kOpOrAssign,
                                           kOpXorAssign};
    if (code < '0' || code > '6')
        return Token();
    return op(kAssignments[code - '0']);
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

} // namespace

class NameUndecorator::Nesting {
public:
    explicit Nesting(NameUndecorator& state) : m_depth(*state.m_depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool tooDeep() const { return m_depth > kMaxNesting; }

private:
    int& m_depth;
};

NameUndecorator::NameUndecorator() = default;

NameUndecorator::NameUndecorator(NameUndecorator& parent)
    : m_method(make<MethodC>()), m_dictionary(parent.m_dictionary), m_text(parent.m_text),
      m_position(parent.m_position), m_depth(parent.m_depth)
{
    m_method->setDictionary(m_dictionary);
}

// --- Entry points -----------------------------------------------------------------------------

String NameUndecorator::undecorate(const String& decoratedName)
{
    // Only these can undecorate; the rest (most symbols of C code) need no dictionary.
    if (!decoratedName.view().starts_with('?') && !decoratedName.view().starts_with(kImportPrefix))
        return decoratedName;
    const Ref<Object> created = globalRuntime().createObject("TokenDictionaryCpp");
    auto* dictionary = dynamic_cast<TokenDictionary*>(created.get());
    if (!dictionary)
        return decoratedName;
    NameUndecorator state;
    return state.undecorateText(decoratedName, dictionary);
}

String NameUndecorator::undecorateText(const String& decoratedName, TokenDictionary* dictionary)
{
    const Ref<MethodC> method = parseFunction(decoratedName, dictionary);
    if (!method)
        return decoratedName;
    if (m_qualifiers.isEmpty())
        return method->toString();
    return getQualifierText() + parsing::getOperatorText(parsing::kOpScope) + method->toString();
}

// The innermost qualifier comes first in the name and last in the text: ?f@B@A@@ is A::B::f.
String NameUndecorator::getQualifierText() const
{
    if (!m_dictionary || m_qualifiers.isEmpty())
        return String();
    if (m_qualifiers.isSingle())
        return m_dictionary->toString(m_qualifiers);
    const auto tokens = m_dictionary->getGroupTokens(m_qualifiers);
    StringBuffer out(64);
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it != tokens.rbegin())
            out.append(parsing::getOperatorText(parsing::kOpScope));
        out.append(m_dictionary->toString(*it));
    }
    return out.toString();
}

Ref<MethodC> NameUndecorator::parseFunction(const String& decoratedName, TokenDictionary* dictionary)
{
    if (!dictionary)
        return nullptr;
    auto method = make<MethodC>();
    method->setDictionary(dictionary);
    m_method = method;
    m_dictionary = dictionary;
    m_text = decoratedName;
    m_position = -1;
    return parseDecoratedName() ? method : nullptr;
}

bool NameUndecorator::parseInto(MethodC* target, const String& decoratedName)
{
    if (!target || !target->getDictionary())
        return false;
    m_method = target;
    m_dictionary = target->getDictionary();
    m_text = decoratedName;
    m_position = -1;
    if (parseDecoratedName())
        return true;
    target->setNamespace(nullptr);
    target->setNameToken(m_dictionary->getToken(decoratedName.view()));
    return false;
}

// --- Reading primitives -----------------------------------------------------------------------

int NameUndecorator::nextChar()
{
    if (m_position + 1 >= m_text.length())
        return kEnd;
    return static_cast<unsigned char>(m_text.view()[static_cast<std::size_t>(++m_position)]);
}

// Un-reads a character that nextChar gave; the end was never read, so nothing moves.
void NameUndecorator::stepBack(int c)
{
    if (c != kEnd)
        --m_position;
}

String NameUndecorator::nextPart(char separator)
{
    const int start = m_position + 1;
    const int end = start < m_text.length() ? m_text.indexOf(separator, start) : -1;
    if (end < 0) {
        m_position = m_text.length() - 1;
        return String();
    }
    m_position = end;
    return m_text.substring(start, end);
}

String NameUndecorator::nextParameterName()
{
    m_nameBuffer = StringBuffer(16);
    m_nameBuffer.append("param_").append(m_method->getParamCount() + 1);
    return m_nameBuffer.toString();
}

void NameUndecorator::addName(const String& name)
{
    const Token token = m_dictionary->getToken(name.view());
    const bool named = m_method->getNameToken().getType() != Token::kNone;
    if (named || m_method->isOperator() || m_method->isConstructor() || m_method->isDestructor())
        m_dictionary->addToGroup(m_qualifiers, token);
    else
        m_method->setNameToken(token);
}

// A name is remembered once, and only the first ten can be named again.
void NameUndecorator::rememberName(const String& name)
{
    if (m_backReferences.size() >= kMaxBackReferences)
        return;
    for (const String& known : m_backReferences)
        if (known == name)
            return;
    m_backReferences.push_back(name);
}

// --- The name ---------------------------------------------------------------------------------

bool NameUndecorator::parseDecoratedName()
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return false;
    if (m_position < 0 && m_text.view().starts_with(kImportPrefix)) {
        m_text = m_text.substring(static_cast<int>(kImportPrefix.size()));
        m_import = true;
    }
    if (nextChar() != '?')
        return false;
    int c = nextChar();
    if (c == '?') {
        c = nextChar();
        const bool special = c == '_' ? parseUnderscoreName(nextChar()) : parseSpecialName(c);
        if (!special)
            return false;
    } else {
        stepBack(c);
    }
    // A nested special or template name in the qualifiers refuses the name: read on, the
    // rest would give a nameless method or one of another's parts.
    if (!parseQualifiedName() && m_nestedName)
        return false;
    if (m_position + 1 >= m_text.length() || !parseFunctionClass())
        return false;
    // A constructor or destructor is named by its class, the innermost qualifier.
    if ((m_method->isConstructor() || m_method->isDestructor()) && !m_qualifiers.isEmpty())
        m_method->setNameToken(m_qualifiers.isSingle() ? m_qualifiers
                                                       : m_dictionary->getGroupTokens(m_qualifiers).front());
    return true;
}

bool NameUndecorator::parseSpecialName(int c)
{
    if (c == '0') {
        m_method->setConstructor(true);
        return true;
    }
    if (c == '1') {
        m_method->setDestructor(true);
        return true;
    }
    const Token token = getOperatorToken(c);
    m_method->setNameToken(token);
    if (token.isEmpty())
        return false;
    m_method->setOperator(true);
    return true;
}

bool NameUndecorator::parseUnderscoreName(int c)
{
    if (const Token assign = getAssignOperatorToken(c); !assign.isEmpty()) {
        m_method->setNameToken(assign);
        m_method->setOperator(true);
        return true;
    }
    if (c == 'F') {
        m_method->setConstructor(true);
        return true;
    }
    m_method->setOperator(true);
    if (c == '7') {
        m_method->setNameToken(m_dictionary->getToken("vftable"));
    } else if (c == 'U' || c == 'V') {
        const Token tokens[] = {keyword(c == 'U' ? parsing::kKwNew : parsing::kKwDelete),
                                op(parsing::kOpBrackets)};
        m_method->setNameToken(m_dictionary->addTokenGroup(tokens, 0));
    } else {
        String name("_");
        if (c != kEnd)
            name += static_cast<char>(c);
        m_method->setNameToken(m_dictionary->getToken(name.view()));
    }
    return true;
}

bool NameUndecorator::parseQualifiedName()
{
    for (;;) {
        const String part = nextPart('@');
        if (part.isEmpty())
            return false;
        const int c = nextChar();
        if (c == '?') {
            m_nestedName = true;
            return false;
        }
        rememberName(part);
        addName(part);
        if (c == '@')
            return true;
        stepBack(c);
    }
}

// The letter of a function tells its access and kind: A-H private, I-P protected, Q-X
// public; within each, AB normal, CD static, EF virtual; Y and Z a free function.
bool NameUndecorator::parseFunctionClass()
{
    const int c = nextChar();
    if (isDigit(c))
        return parseDataType(c);
    if (c < 'A' || c > 'Z')
        return false;
    const int k = c - 'A';
    const int group = k / 8;
    const int kind = (k % 8) / 2;
    if (group == 3)
        return parseFunctionType(3, 2);
    if (kind > 2)
        return false;
    return parseFunctionType(kind, group);
}

bool NameUndecorator::parseFunctionType(int kind, int access)
{
    static constexpr int kScopeKeywords[] = {parsing::kKwPrivate, parsing::kKwProtected, parsing::kKwPublic};
    if (kind != 3)
        m_method->setScope(keyword(kScopeKeywords[access]));
    int c = nextChar();
    if (kind == 1)
        m_method->setStatic(true);
    const bool member = kind == 0 || kind == 2;
    if (member) {
        // A 64-bit member function marks its this pointer before the qualifier; other markers
        // are refused.
        if (c == 'E')
            c = nextChar();
        else if (c == 'F' || c == 'I')
            return false;
        m_method->setConst(c == 'B');
        if (kind == 2)
            m_method->setVirtual(true);
        c = nextChar();
    }
    int callType = MethodC::kCallOther;
    Token other;
    switch (c) {
    case 'G':
        callType = MethodC::kCallStdcall;
        break;
    case 'A':
        callType = MethodC::kCallCdecl;
        break;
    case 'I':
        callType = MethodC::kCallFastcall;
        break;
    case 'E':
        callType = MethodC::kCallThiscall;
        break;
    default:
        if (c != kEnd)
            other = m_dictionary->getToken(String(1, static_cast<char>(c)).view());
        break;
    }
    m_method->setCallType(callType);
    m_method->setOther(other);

    c = nextChar();
    if (c != '@') {
        stepBack(c);
        Ref<TypeBase> returnType = parseType();
        if (!returnType)
            return false;
        m_method->setReturnType(returnType.get());
        // A member function's const mark is its this-qualifier's, not its return type's.
        if (!member)
            m_method->setConst(m_typeConst);
    }
    return parseParameters();
}

bool NameUndecorator::parseParameters()
{
    while (m_position + 1 < m_text.length()) {
        const int c = nextChar();
        if (c == '@' || c == 'X') {
            nextChar();
            return true;
        }
        Ref<TypeBase> type;
        bool isConst = false;
        if (c == 'Z') {
            nextChar();
            auto ellipsis = make<DataTypeC>();
            ellipsis->setType(m_dictionary);
            ellipsis->setTypeToken(op(parsing::kOpEllipsis));
            type = ellipsis;
        } else if (isDigit(c)) {
            // A digit repeats an earlier parameter type that took more than one code.
            const auto index = static_cast<std::size_t>(c - '0');
            if (index >= m_repeatedTypes.size())
                return false;
            type = m_repeatedTypes[index].type;
            isConst = m_repeatedTypes[index].isConst;
        } else {
            stepBack(c);
            const int start = m_position;
            type = parseType();
            if (!type)
                return false;
            isConst = m_typeConst;
            if (m_position - start > 1 && m_repeatedTypes.size() < kMaxBackReferences)
                m_repeatedTypes.push_back({type, isConst});
        }
        auto param = make<VariableC>();
        param->setType(type);
        param->setConst(isConst);
        param->setName(nextParameterName());
        m_method->addParam(param.get());
        if (c == 'Z')
            return true;
    }
    return true;
}

bool NameUndecorator::parseDataType(int code)
{
    if (code != '6') {
        Ref<TypeBase> type = parseType();
        if (!type)
            return false;
        m_method->setReturnType(type.get());
        m_method->setConst(m_typeConst);
    }
    const int c = nextChar();
    if (c == 'B')
        m_method->setConst(true);
    else if (c != 'A' && c != kEnd)
        m_method->setOther(m_dictionary->getToken(String(1, static_cast<char>(c)).view()));
    m_method->setCallType(kCallData);
    return true;
}

// --- Types ------------------------------------------------------------------------------------

Ref<TypeBase> NameUndecorator::parseType()
{
    m_typeConst = false;
    const Ref<DataTypeC> type = parseWrittenType();
    if (!type)
        return nullptr;
    return convertType(*type);
}

// A type as written (the current type while its codes are read), or none when refused.
Ref<DataTypeC> NameUndecorator::parseWrittenType()
{
    auto type = make<DataTypeC>();
    type->setType(m_dictionary);
    DataTypeC* outer = m_currentType;
    m_currentType = type.get();
    const bool parsed = parseTypeCode();
    m_currentType = outer;
    return parsed ? type : nullptr;
}

// A basic type by its runtime name, else a block named by it (a class, a structure).
Ref<TypeBase> NameUndecorator::typeOfName(const String& name) const
{
    if (Ref<TypeBase> basic = TypeBase::getBasicType(name.view()))
        return basic;
    auto binary = make<TypeBinary>();
    binary->setClass(name);
    return binary;
}

Ref<TypeBase> NameUndecorator::convertType(DataTypeC& type) const
{
    const Token token = type.getTypeToken();
    const int pointer = type.getPointer();
    const bool reference = type.isReference();
    if (token.isSingle()) {
        const String text = m_dictionary->toString(token);
        if (reference && pointer == 0)
            return make<TypeCppReference>(typeOfName(text));
        if (reference)
            return Ref<TypeBase>(&type);
        if (pointer == 0)
            return typeOfName(text);
        return make<TypePointer>(typeOfName(text), pointer);
    }
    if (pointer > 0 || reference)
        return Ref<TypeBase>(&type);
    const auto tokens = m_dictionary->getGroupTokens(token);
    if (m_dictionary->getGroupType(token) == kTemplateGroup && tokens.size() > 3) {
        auto instance = make<TypeTemplate>(m_dictionary->toString(tokens[0]));
        for (std::size_t i = 2; i + 1 < tokens.size(); i += 2)
            instance->addArgument(typeOfName(m_dictionary->toString(tokens[i])));
        return instance;
    }
    return Ref<TypeBase>(&type);
}

bool NameUndecorator::parseTypeCode()
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return false;
    int c = nextChar();
    if (isDigit(c)) {
        m_currentType->setTypeToken(m_dictionary->getToken(String(1, static_cast<char>(c)).view()));
        return true;
    }
    switch (c) {
    case '?':
    case 'A':
    case 'P':
    case 'Q':
        return parseModifier(c);
    case 'U':
    case 'V': {
        // A struct reads as a class.
        const Token name = parseClassName();
        m_currentType->setTypeToken(name);
        return !name.isEmpty();
    }
    case 'W': {
        if (nextChar() != '4')
            return false;
        const Token name = parseClassName();
        if (name.isEmpty())
            return false;
        Token group;
        m_dictionary->addToGroup(group, keyword(parsing::kKwEnum));
        m_dictionary->addToGroup(group, name);
        m_currentType->setTypeToken(group);
        return true;
    }
    case '_':
        c = nextChar();
        if (c != 'J' && c != 'K')
            return false;
        c = c == 'J' ? 'j' : 'k';
        break;
    default:
        break;
    }
    const String name = getBasicTypeName(c);
    if (name.isEmpty())
        return false;
    m_currentType->setTypeToken(m_dictionary->getToken(name.view()));
    return true;
}

// A pointer, reference or array code and what it refers to.
bool NameUndecorator::parseModifier(int c)
{
    int c2 = nextChar();
    // A 64-bit pointer or reference is marked; other markers are refused.
    if (c != '?' && c2 == 'E')
        c2 = nextChar();
    if (c2 == '8' || c2 == '6') {
        if (!parseNestedFunction(c2 == '8'))
            return false;
    } else {
        if (c2 == kEnd || c2 == 'F' || c2 == 'I')
            return false;
        m_typeConst = c2 == 'B';
        const bool referencedConst = m_typeConst;
        if (!parseTypeCode())
            return false;
        m_typeConst = referencedConst;
    }
    switch (c) {
    case 'P':
        if (m_currentType->getPointer() >= DataTypeC::kMaxPointerDepth)
            return false;
        m_currentType->setPointer(m_currentType->getPointer() + 1);
        break;
    case 'A':
        m_currentType->setReference(!m_currentType->isReference());
        break;
    case 'Q':
        m_currentType->addArray(op(parsing::kOpBrackets));
        break;
    default:
        break;
    }
    return true;
}

// A function type behind a pointer: a member function's (with its class) or a free one's.
bool NameUndecorator::parseNestedFunction(bool member)
{
    NameUndecorator nested(*this);
    if (member && !nested.parseQualifiedName())
        return false;
    if (!nested.parseFunctionType(member ? 0 : 3, 2))
        return false;
    m_position = nested.m_position;
    return true;
}

Token NameUndecorator::parseClassName()
{
    const int c = nextChar();
    if (c == '?')
        return parseTemplate();
    stepBack(c);
    const Token name = parseNameComponent();
    return name.getType() == Token::kNone ? Token() : name;
}

// "?$" name, template arguments "@": a group name "<" arguments ">".
Token NameUndecorator::parseTemplate()
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return Token();
    nextChar();
    const String name = nextPart('@');
    if (name.isEmpty())
        return Token();
    Token group;
    m_dictionary->addToGroup(group, m_dictionary->getToken(name.view()));
    m_dictionary->addToGroup(group, op(parsing::kOpLess));
    if (!parseTemplateArguments(group))
        return Token();
    m_dictionary->addToGroup(group, op(parsing::kOpGreater));
    m_dictionary->setGroupType(group, kTemplateGroup);
    return group;
}

Token NameUndecorator::parseNameComponent()
{
    String part = nextPart('@');
    if (part.isEmpty())
        return Token();
    if (isDigit(static_cast<unsigned char>(part.view()[0]))) {
        if (part.length() == 1) {
            // A name back-reference must name a name already read.
            const auto index = static_cast<std::size_t>(part.view()[0] - '0');
            if (index >= m_backReferences.size())
                return Token();
            part = m_backReferences[index];
        }
    } else {
        rememberName(part);
        int c = nextChar();
        if (c != '@') {
            c = nextChar();
            if (c != '@')
                return Token();
        }
    }
    return m_dictionary->getToken(part.view());
}

bool NameUndecorator::parseTemplateArguments(Token& group)
{
    while (m_position + 1 < m_text.length()) {
        const int c = nextChar();
        if (c == '@') {
            return nextChar() == '@';
        }
        if (c == '$') {
            if (nextChar() != '1' || !parseAddressArgument(group))
                return false;
            continue;
        }
        stepBack(c);
        const Token argument = parseTemplateArgument();
        if (argument.isEmpty())
            return false;
        if (m_dictionary->getGroupTokens(group).size() > 2)
            m_dictionary->addToGroup(group, op(parsing::kOpComma));
        m_dictionary->addToGroup(group, argument);
    }
    return false;
}

// A type argument is a type of its own: its pointers and references stay with it rather
// than with the type that the template names.
Token NameUndecorator::parseTemplateArgument()
{
    const Ref<DataTypeC> argument = parseWrittenType();
    if (!argument)
        return Token();
    if (argument->getPointer() == 0 && !argument->isReference() && argument->getArrayCount() == 0)
        return argument->getTypeToken();
    return m_dictionary->getToken(argument->toString().view());
}

// "$1" and a decorated name: the address of a function or object as a template argument. Its
// qualifiers stay its own.
bool NameUndecorator::parseAddressArgument(Token& group)
{
    const Ref<MethodC> outerMethod = m_method;
    DataTypeC* outerType = m_currentType;
    const Token outerQualifiers = m_qualifiers;
    auto method = make<MethodC>();
    method->setDictionary(m_dictionary);
    m_method = method;
    m_qualifiers = Token();
    const bool parsed = parseDecoratedName();
    m_method = outerMethod;
    m_currentType = outerType;
    m_qualifiers = outerQualifiers;
    if (!parsed)
        return false;
    if (m_dictionary->getGroupTokens(group).size() > 2)
        m_dictionary->addToGroup(group, op(parsing::kOpComma));
    m_dictionary->addToGroup(group, method->getNameToken());
    return true;
}

} // namespace olv::native
