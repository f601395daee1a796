/*
 * Reads a decorated C++ symbol name (one starting with '?', perhaps behind "__imp_") and gives it
 * back as readable text or as a filled code-model method. The parser is a recursive descent over
 * m_text: name, enclosing scopes, then an encoding for data or a function, with types read into a
 * tree of Type nodes. Results gather in members, and only after a complete parse do fillMethod and
 * methodText use them. The two back-reference lists also live in the object and follow the order
 * of reading, so steps cannot be reordered. Scopes and parameters are appended, not reset, so each
 * name needs a fresh object.
 */
#include "native/NameUndecorator.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <string_view>

namespace olv::native {

using codemodel::DataTypeC;
using codemodel::MethodC;
using codemodel::VariableC;

// A type as the name spells it: enough to print it as C++ declares it and to give the code
// model its type.
struct NameUndecorator::Type {
    enum class Kind { Name, Pointer, Reference, RvalueReference, MemberPointer, Array, Function };
    Kind kind = Kind::Name;
    // Name: the type as written ("int", "outer::Deep", "enum Color", "Box<int>"), and the
    // runtime's basic type of that name, or a class, or neither (then only the text counts).
    String name;
    // At most one of the two flags is set. A basic type goes through TypeBase::getBasicType in
    // convertType and a class becomes a TypeBinary; with neither, as for "bool" or "signed char",
    // the model gets the spelled text.
    bool basic = false;
    bool isClass = false;
    // Name: the type's own cv; a pointer or member pointer: the pointer's.
    bool isConst = false;
    bool isVolatile = false;
    // A pointer marked __restrict; a type reached through an __unaligned pointer.
    bool isRestrict = false;
    // Set on the pointee, not on the pointer, which is where spell prints it: after the type's own
    // const and volatile.
    bool isUnaligned = false;
    TypeRef inner; // the pointee, the element, a function's return type
    // The qualified class before "::*"; filled for member pointers.
    String memberClass;
    // Bounds in source order, so {2, 3} prints as "[2][3]".
    std::vector<std::int64_t> dimensions;
    // Function.
    String callingConvention;
    std::vector<TypeRef> params;
    bool variadic = false;
    // The const, volatile and reference marks printed after the parameter list. Filled when the
    // function belongs to a member-function pointer; for the decorated function itself they are
    // held in m_thisConst, m_thisVolatile and m_thisReference.
    String thisQualifiers;
};

namespace {

using Type = NameUndecorator::Type;
using TypeRef = NameUndecorator::TypeRef;

constexpr std::string_view kImportPrefix = "__imp_";
// Both back-reference lists hold what the digits 0 to 9 can name.
constexpr std::size_t kMaxBackReferences = 10;
// Parameters, template arguments and array dimensions a name may have.
constexpr std::size_t kMaxItems = 256;

Token keyword(int id)
{
    return Token(id, Token::kKeyword);
}

// The runtime's spelling of a one-letter basic type ("_J" and "_K" arrive as 'j' and 'k'); the
// others that follow "_" spell as C++ does.
struct BasicSpelling {
    // Null for an unknown code, which makes parseBasicOrClass fail the whole name.
    const char* name;
    // Becomes Type::basic, so it must be true only for names that the runtime's own type lookup
    // should be asked for.
    bool runtime;
};

BasicSpelling basicType(int code)
{
    switch (code) {
    case 'C':
        return {"signed char", false};
    case 'D':
        return {"AsciiChar", true};
    case 'E':
        return {"byte", true};
    case 'F':
        return {"short", true};
    case 'G':
        return {"word", true};
    case 'H':
    case 'J':
        return {"int", true};
    case 'I':
    case 'K':
        return {"dword", true};
    case 'M':
        return {"float", true};
    case 'N':
        return {"double", true};
    case 'O':
        return {"long double", false};
    case 'X':
        return {"void", true};
    case 'j':
    case 'k':
        return {"long", true};
    default:
        return {nullptr, false};
    }
}

const char* extendedType(int code)
{
    // These codes follow "_". J and K are missing because parseBasicOrClass sends them to
    // basicType before it asks here. A null result fails the parse.
    switch (code) {
    case 'D':
        return "__int8";
    case 'E':
        return "unsigned __int8";
    case 'F':
        return "__int16";
    case 'G':
        return "unsigned __int16";
    case 'H':
        return "__int32";
    case 'I':
        return "unsigned __int32";
    case 'L':
        return "__int128";
    case 'M':
        return "unsigned __int128";
    case 'N':
        return "bool";
    case 'Q':
        return "char8_t";
    case 'S':
        return "char16_t";
    case 'U':
        return "char32_t";
    case 'W':
        return "wchar_t";
    default:
        return nullptr;
    }
}

// The operator of a code after "??"; 0 and 1 (constructor, destructor), B (conversion) and R
// (call) are told apart by the caller.
Token getOperatorToken(int code)
{
    using namespace parsing;
    // New and delete come back as keyword tokens, the rest as operator tokens. parseSpecialName
    // relies on that difference to write "operator new" with a blank but "operator+" without one.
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
        {'4', kOpAssign},       {'5', kOpShiftRight},  {'6', kOpShiftLeft},  {'7', kOpNot},
        {'8', kOpEqual},        {'9', kOpNotEqual},    {'A', kOpBrackets},   {'C', kOpArrow},
        {'D', kOpMultiply},     {'E', kOpIncrement},   {'F', kOpDecrement},  {'G', kOpMinus},
        {'H', kOpPlus},         {'I', kOpAnd},         {'J', kOpArrowStar},  {'K', kOpDivide},
        {'L', kOpModulo},       {'M', kOpLess},        {'N', kOpLessEqual},  {'O', kOpGreater},
        {'P', kOpGreaterEqual}, {'Q', kOpComma},       {'S', kOpComplement}, {'T', kOpXor},
        {'U', kOpOr},           {'V', kOpLogicalAnd},  {'W', kOpLogicalOr},  {'X', kOpMultiplyAssign},
        {'Y', kOpPlusAssign},   {'Z', kOpMinusAssign},
    };
    for (const auto& entry : kOperators)
        if (entry.code == code)
            return Token::operatorToken(entry.id);
    // An empty token tells the caller that the code names no operator, and the parse then fails.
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
    return Token::operatorToken(kAssignments[code - '0']);
}

// The special functions and tables "??_" names, as C++ compilers print them.
const char* underscoreName(int code)
{
    switch (code) {
    case '7':
        return "`vftable'";
    case '8':
        return "`vbtable'";
    case 'D':
        return "`vbase dtor'";
    case 'E':
        return "`vector deleting dtor'";
    case 'F':
        return "`default constructor closure'";
    case 'G':
        return "`scalar deleting dtor'";
    default:
        return nullptr;
    }
}

String cvText(bool isConst, bool isVolatile)
{
    String out;
    if (isConst)
        out += "const";
    if (isVolatile)
        out += isConst ? " volatile" : "volatile";
    return out;
}

String join(const String& a, const String& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + " " + b;
}

// `left` then `right`, a blank between them unless `right` starts with a pointer or
// reference mark, which keeps to what it follows: "int** p".
String attach(const String& left, const String& right)
{
    if (right.isEmpty())
        return left;
    if (left.isEmpty())
        return right;
    // front() needs a non-empty string, which the two returns above guarantee.
    const char first = right.view().front();
    return first == '*' || first == '&' ? left + right : left + " " + right;
}

// Declared ahead because spell, spellFunction and parameterList call one another.
String spell(const Type& type, const String& declarator);
String spellFunction(const Type& function, const String& declarator);

String parameterList(const Type& function)
{
    // Parameters are spelled without names and parted by a bare comma, unlike the list in
    // methodText. Only a variadic function with no other parameters leaves out the comma before
    // "...".
    String out("(");
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (i)
            out += ",";
        out += spell(*function.params[i], String());
    }
    if (function.variadic)
        out += function.params.empty() ? "..." : ",...";
    return out + ")";
}

// The function's return type, the declarator, its parameters and its own qualifiers.
String spellFunction(const Type& function, const String& declarator)
{
    // The parameters and qualifiers join the declarator before the return type is spelled, so a
    // return type with parts on both sides wraps around the whole function. This is what puts a
    // returned function pointer's own parameters after the inner parameter list.
    return spell(*function.inner, join(declarator + parameterList(function), function.thisQualifiers));
}

// The type as C++ declares a thing of it named `declarator`: the pointers and references
// around the name, a function's parameters and an array's bounds after it.
String spell(const Type& type, const String& declarator)
{
    // Works from the name outwards: each level adds its mark to the declarator and hands the
    // result to the type inside it. A pointer to a pointer to int named p grows from "p" to "* p",
    // then "** p", and the Name case ends it as "int** p".
    switch (type.kind) {
    case Type::Kind::Name:
        return attach(join(join(type.name, cvText(type.isConst, type.isVolatile)),
                           type.isUnaligned ? String("__unaligned") : String()),
                      declarator);
    case Type::Kind::Pointer:
    case Type::Kind::Reference:
    case Type::Kind::RvalueReference:
    case Type::Kind::MemberPointer: {
        String mark = type.kind == Type::Kind::Pointer           ? String("*")
                      : type.kind == Type::Kind::Reference       ? String("&")
                      : type.kind == Type::Kind::RvalueReference ? String("&&")
                                                                 : type.memberClass + "::*";
        String inner = attach(join(join(mark, cvText(type.isConst, type.isVolatile)),
                                   type.isRestrict ? String("__restrict") : String()),
                              declarator);
        const Type& target = *type.inner;
        // The parentheses bind the mark to the name, not to the return type, and the calling
        // convention goes inside them. A __cdecl function pointer p taking int and returning void
        // becomes "(__cdecl* p)", then "void (__cdecl* p)(int)".
        if (target.kind == Type::Kind::Function)
            return spellFunction(target, "(" + attach(target.callingConvention, inner) + ")");
        // Without the parentheses "int (* p)[3]", a pointer to an array, would read as an array of
        // pointers.
        if (target.kind == Type::Kind::Array)
            inner = "(" + inner + ")";
        return spell(target, inner);
    }
    case Type::Kind::Array: {
        String bounds = declarator;
        for (const std::int64_t n : type.dimensions)
            bounds += "[" + String::valueOf(static_cast<long long>(n)) + "]";
        return spell(*type.inner, bounds);
    }
    case Type::Kind::Function:
        // A function type of its own, as a template argument: "bool __cdecl(char)".
        return spellFunction(type, join(type.callingConvention, declarator));
    }
    return String();
}

std::shared_ptr<Type> named(String name, bool basic, bool isClass)
{
    auto type = std::make_shared<Type>();
    type->name = std::move(name);
    type->basic = basic;
    type->isClass = isClass;
    return type;
}

} // namespace

// Counts how deep the recursive parse functions are. The destructor takes the count back on each
// way out, early returns included, so failed branches leave m_depth as they found it. The caller
// must test tooDeep itself; creating the guard stops nothing.
class NameUndecorator::Nesting {
public:
    explicit Nesting(NameUndecorator& state) : m_depth(state.m_depth) { ++m_depth; }
    ~Nesting() { --m_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool tooDeep() const { return m_depth > kMaxNesting; }

private:
    int& m_depth;
};

NameUndecorator::NameUndecorator() = default;
NameUndecorator::~NameUndecorator() = default;

// --- Entry points -----------------------------------------------------------------------------

String NameUndecorator::undecorate(const String& decoratedName)
{
    // Only these can undecorate; the rest (most symbols of C code) need no dictionary.
    if (!mayBeDecorated(decoratedName.view()))
        return decoratedName;
    // `created` keeps the dictionary alive for the raw pointer that the parser borrows. It is
    // declared before `state` and therefore outlives it.
    const Ref<Object> created = globalRuntime().createObject("TokenDictionaryCpp");
    auto* dictionary = dynamic_cast<TokenDictionary*>(created.get());
    if (!dictionary)
        return decoratedName;
    NameUndecorator state;
    return state.undecorateText(decoratedName, dictionary);
}

bool NameUndecorator::mayBeDecorated(std::string_view name)
{
    // This is only a cheap filter on the first characters. An import such as "__imp_foo" passes it
    // and fails later, when no '?' follows the prefix.
    return name.starts_with('?') || name.starts_with(kImportPrefix);
}

void NameUndecorator::keepWhole(MethodC* target, const String& name)
{
    if (!target || !target->getDictionary())
        return;
    // The whole symbol becomes the name, so a namespace left on the target would wrongly qualify
    // it.
    target->setNamespace(nullptr);
    target->setNameToken(target->getDictionary()->getToken(name.view()));
}

String NameUndecorator::undecorateText(const String& decoratedName, TokenDictionary* dictionary)
{
    // The method serves here only as the sign that parsing worked; the text comes from the members
    // the parse filled.
    const Ref<MethodC> method = parseFunction(decoratedName, dictionary);
    if (!method)
        return decoratedName;
    return methodText();
}

// The innermost qualifier comes first in the name and last in the text: ?f@B@A@@ is A::B::f.
String NameUndecorator::getQualifierText() const
{
    return qualifiedText(m_scope);
}

String NameUndecorator::qualifiedText(const std::vector<String>& components) const
{
    if (components.empty())
        return String();
    StringBuffer out(64);
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        if (it != components.rbegin())
            out.append(parsing::getOperatorText(parsing::kOpScope));
        out.append(*it);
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
    // m_position is the index of the last character read, so -1 means that nothing has been read
    // and peek looks at index 0.
    m_position = -1;
    if (!parseDecoratedName())
        return nullptr;
    fillMethod();
    return method;
}

// Fills the caller's method instead of a new one. Parsing itself does not touch the target: it is
// written by fillMethod on success, or by keepWhole when the name is not decorated or cannot be
// read. A null target or one without a dictionary is left alone, and false is returned.
bool NameUndecorator::parseInto(MethodC* target, const String& decoratedName)
{
    if (!target || !target->getDictionary())
        return false;
    if (!mayBeDecorated(decoratedName.view())) {
        keepWhole(target, decoratedName);
        return false;
    }
    m_method = target;
    m_dictionary = target->getDictionary();
    m_text = decoratedName;
    m_position = -1;
    if (parseDecoratedName()) {
        fillMethod();
        return true;
    }
    // Uses the argument, not m_text, because the parse may already have cut the import prefix from
    // m_text.
    keepWhole(target, decoratedName);
    return false;
}

// --- Reading primitives -----------------------------------------------------------------------

int NameUndecorator::peek() const
{
    if (m_position + 1 >= m_text.length())
        return kEnd;
    // The cast through unsigned char keeps bytes above 0x7F from turning into negative values.
    return static_cast<unsigned char>(m_text.view()[static_cast<std::size_t>(m_position + 1)]);
}

int NameUndecorator::nextChar()
{
    const int c = peek();
    if (c != kEnd)
        ++m_position;
    return c;
}

bool NameUndecorator::consume(char c)
{
    if (peek() != static_cast<unsigned char>(c))
        return false;
    ++m_position;
    return true;
}

bool NameUndecorator::consume(std::string_view text)
{
    // substr throws when its start lies beyond the end. That cannot happen because the reading
    // functions never move m_position past the last character, so the start is at most the length.
    const std::string_view rest = m_text.view().substr(static_cast<std::size_t>(m_position + 1));
    if (!rest.starts_with(text))
        return false;
    m_position += static_cast<int>(text.size());
    return true;
}

// The text up to the next separator, which is consumed; empty (and nothing consumed) when
// there is none.
String NameUndecorator::nextPart(char separator)
{
    // An empty result can also mean that the separator came at once, in which case it has been
    // consumed. parseSimpleName treats both cases as failure.
    const int start = m_position + 1;
    const int end = start < m_text.length() ? m_text.indexOf(separator, start) : -1;
    if (end < 0)
        return String();
    m_position = end;
    return m_text.substring(start, end);
}

// A name is remembered once, and only the first ten can be named again.
void NameUndecorator::rememberName(const String& name)
{
    // Duplicates must be skipped, since the digits in a name count distinct entries; storing one
    // twice would shift the later ones. Once ten are held, further names are dropped without an
    // error.
    if (m_backReferences.names.size() < kMaxBackReferences &&
        std::find(m_backReferences.names.begin(), m_backReferences.names.end(), name) ==
            m_backReferences.names.end())
        m_backReferences.names.push_back(name);
}

// Reads an optional '?' for minus, then either one digit or a run of letters up to '@'. "2" is 3,
// "?0" is -1, "A@" is 0 and "BA@" is 16.
bool NameUndecorator::parseNumber(std::int64_t& value)
{
    const bool negative = consume('?');
    const int c = nextChar();
    if (isAsciiDigit(c)) {
        // A digit stands for its value plus one, so '0' to '9' cover 1 to 10; zero needs the
        // letter form.
        value = c - '0' + 1;
    } else {
        std::uint64_t n = 0;
        int digits = 0;
        for (int d = c; d != '@'; d = nextChar()) {
            // Sixteen letters of four bits each fill the 64-bit value. The limit also ends the
            // loop when the text stops before an '@'.
            if (d < 'A' || d > 'P' || ++digits > 16)
                return false;
            // 'A' to 'P' are the hexadecimal digits 0 to 15: "EA@" is 4 * 16 + 0 = 64.
            n = n * 16 + static_cast<std::uint64_t>(d - 'A');
        }
        if (digits == 0)
            return false;
        value = static_cast<std::int64_t>(n);
    }
    if (negative)
        value = -value;
    return true;
}

// --- The name ---------------------------------------------------------------------------------

bool NameUndecorator::parseDecoratedName()
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return false;
    // The position test limits this to the start of the text. An embedded name starts later in the
    // same text, where cutting the front would shift the index.
    if (m_position < 0 && m_text.view().starts_with(kImportPrefix)) {
        m_text = m_text.substring(static_cast<int>(kImportPrefix.size()));
        m_import = true;
    }
    if (nextChar() != '?')
        return false;
    if (peek() == '?') {
        nextChar();
        // "??$": a function template's name; otherwise a special name.
        if (peek() == '$') {
            // A function template's own name is not one the back-references can repeat.
            if (!parseTemplateName(m_name, false))
                return false;
        } else if (!parseSpecialName()) {
            return false;
        }
    } else if (!parseSimpleName(m_name)) {
        return false;
    }
    // A type descriptor is its type's, with no scope of its own.
    if (m_typeDescriptor)
        return m_embedded || peek() == kEnd;
    if (!parseQualifiers(m_scope))
        return false;
    if (m_special == Special::Constructor || m_special == Special::Destructor) {
        if (m_scope.empty())
            return false;
        m_name = (m_special == Special::Destructor ? "~" : "") + m_scope.front();
    }
    // A name of its own must use up the text, and leftovers make it invalid. An embedded one ends
    // inside its template argument, and the outer parser goes on from there.
    return parseEncoding() && (m_embedded || peek() == kEnd);
}

bool NameUndecorator::parseEmbeddedName()
{
    m_embedded = true;
    return parseDecoratedName();
}

bool NameUndecorator::parseSpecialName()
{
    const int c = nextChar();
    if (c == '0' || c == '1') {
        // m_name stays empty for now; parseDecoratedName sets it once the scope is known.
        m_special = c == '0' ? Special::Constructor : Special::Destructor;
        return true;
    }
    if (c == 'B') {
        // The target type is the function's return type, so parseFunction completes m_name after
        // reading it.
        m_special = Special::Conversion;
        m_operator = Token::operatorToken(parsing::kOpCall);
        return true;
    }
    if (c == 'R') {
        m_special = Special::Call;
        m_operator = m_dictionary->getToken("()");
        m_name = "operator()";
        return true;
    }
    if (c == '_')
        return parseUnderscoreName(nextChar());
    const Token token = getOperatorToken(c);
    if (token.isEmpty())
        return false;
    m_special = Special::Operator;
    m_operator = token;
    m_name = "operator" + m_dictionary->toString(token);
    // A keyword needs the blank; without it the name would be "operatornew".
    if (token.getType() == Token::kKeyword)
        m_name = "operator " + m_dictionary->toString(token);
    return true;
}

bool NameUndecorator::parseUnderscoreName(int c)
{
    if (const Token assign = getAssignOperatorToken(c); !assign.isEmpty()) {
        m_special = Special::Operator;
        m_operator = assign;
        m_name = "operator" + m_dictionary->toString(assign);
        return true;
    }
    if (c == 'U' || c == 'V') {
        // new[] and delete[] have no single token, so the keyword and the brackets are combined
        // into one group for the method's name.
        const Token tokens[] = {keyword(c == 'U' ? parsing::kKwNew : parsing::kKwDelete),
                                Token::operatorToken(parsing::kOpBrackets)};
        m_special = Special::Operator;
        m_operator = m_dictionary->addTokenGroup(tokens, 0);
        m_name = c == 'U' ? "operator new[]" : "operator delete[]";
        return true;
    }
    if (c == 'R') {
        // The run-time type information of a class.
        const int kind = nextChar();
        m_special = Special::Named;
        m_rtti = true;
        switch (kind) {
        case '0': {
            // "??_R0" and the type it describes, then "@8".
            TypeRef described = parseType();
            if (!described || !consume("@8"))
                return false;
            m_name = spell(*described, "`RTTI Type Descriptor'");
            m_isData = true;
            // Tells parseDecoratedName to stop here, since the "@8" just read takes the place of a
            // scope and an encoding.
            m_typeDescriptor = true;
            return true;
        }
        case '1': {
            // All four numbers come before the class name: "A@?0A@EA@" reads as (0, -1, 0, 64).
            std::int64_t a = 0, b = 0, c2 = 0, d = 0;
            if (!parseNumber(a) || !parseNumber(b) || !parseNumber(c2) || !parseNumber(d))
                return false;
            m_name = "`RTTI Base Class Descriptor at (" + String::valueOf(static_cast<long long>(a)) + ", " +
                     String::valueOf(static_cast<long long>(b)) + ", " +
                     String::valueOf(static_cast<long long>(c2)) + ", " +
                     String::valueOf(static_cast<long long>(d)) + ")'";
            return true;
        }
        case '2':
            m_name = "`RTTI Base Class Array'";
            return true;
        case '3':
            m_name = "`RTTI Class Hierarchy Descriptor'";
            return true;
        case '4':
            m_name = "`RTTI Complete Object Locator'";
            return true;
        default:
            return false;
        }
    }
    const char* name = underscoreName(c);
    if (!name)
        return false;
    m_special = Special::Named;
    m_name = name;
    // A token in m_operator makes fillMethod mark the method as an operator named "vftable". The
    // other special names keep an empty token there and are stored under their quoted text.
    if (c == '7')
        m_operator = m_dictionary->getToken("vftable");
    return true;
}

bool NameUndecorator::parseQualifiers(std::vector<String>& components)
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return false;
    // Appends the components, innermost first, until the '@' that closes the list. A global name
    // has that '@' at once and leaves the list empty. Text that stops early fails in
    // parseNameComponent, so the loop ends.
    while (!consume('@')) {
        if (components.size() >= kMaxItems)
            return false;
        String component;
        if (!parseNameComponent(component, false))
            return false;
        components.push_back(component);
    }
    return true;
}

bool NameUndecorator::parseNameComponent(String& text, bool first)
{
    const int c = peek();
    if (c == kEnd)
        return false;
    if (isAsciiDigit(c)) {
        nextChar();
        const auto index = static_cast<std::size_t>(c - '0');
        // A digit may only name an entry already remembered; "2" with two names in the list is
        // malformed.
        if (index >= m_backReferences.names.size())
            return false;
        text = m_backReferences.names[index];
        return true;
    }
    if (c == '?') {
        nextChar();
        if (peek() == '$')
            return parseTemplateName(text, true);
        if (consume('A')) {
            // An anonymous namespace: "?A0x" and a hash, or "?A" alone, up to its "@".
            const int at = m_text.indexOf('@', m_position + 1);
            if (at < 0)
                return false;
            // Steps over the hash and onto its '@', which ends this component just as the
            // separator ends a simple name.
            m_position = at;
            text = "`anonymous namespace'";
            rememberName(text);
            return true;
        }
        // A function's local scope ("?1??f@@YAXXZ") or another nested name: not read.
        m_nestedName = true;
        return false;
    }
    (void)first;
    return parseSimpleName(text);
}

bool NameUndecorator::parseSimpleName(String& text)
{
    text = nextPart('@');
    if (text.isEmpty())
        return false;
    // A '?' or '$' before the separator means that a special or template form was cut as if it
    // were plain, so the name is refused instead of printed raw.
    for (const char ch : text.view())
        if (ch == '?' || ch == '$')
            return false;
    rememberName(text);
    return true;
}

// "?$" name, arguments, "@": the arguments have back-references of their own, and the whole
// instance is one name of the enclosing ones.
bool NameUndecorator::parseTemplateName(String& text, bool remember)
{
    const Nesting nesting(*this);
    if (nesting.tooDeep() || !consume('$'))
        return false;
    // Digits among the arguments count from a fresh list whose entry 0 is the template's own name,
    // remembered by parseSimpleName below. Sharing the outer list would make digits on both sides
    // name the wrong entries.
    BackReferences outer = std::move(m_backReferences);
    m_backReferences = BackReferences();
    String name;
    bool parsed = parseSimpleName(name);
    String arguments;
    std::size_t count = 0;
    while (parsed && !consume('@')) {
        if (peek() == kEnd || ++count > kMaxItems) {
            parsed = false;
            break;
        }
        String argument;
        bool present = true;
        if (!parseTemplateArgument(argument, present)) {
            parsed = false;
            break;
        }
        // An empty pack adds neither text nor a comma, so a template with nothing but an empty
        // pack prints as "name<>".
        if (present)
            arguments += (arguments.isEmpty() ? "" : ", ") + argument;
    }
    // Put back before the result is tested, so a failed template also leaves the outer list
    // intact.
    m_backReferences = std::move(outer);
    if (!parsed)
        return false;
    // A closing bracket after another one stays apart from it.
    text = name + "<" + arguments + (arguments.view().ends_with('>') ? " >" : ">");
    if (remember)
        rememberName(text);
    return true;
}

bool NameUndecorator::parseTemplateArgument(String& text, bool& present)
{
    if (consume("$$V") || consume("$$Z") || consume("$$$V")) {
        present = false; // an empty parameter pack
        return true;
    }
    if (consume("$0")) {
        std::int64_t value = 0;
        if (!parseNumber(value))
            return false;
        text = String::valueOf(static_cast<long long>(value));
        return true;
    }
    if (consume("$1")) {
        // The address of a function or object, itself a decorated name.
        NameUndecorator inner;
        // A second parser reads the embedded name from the same text and position, with its own
        // scope, special kind and back-reference lists, so nothing here is overwritten. It needs
        // the dictionary because operator names are looked up while parsing.
        inner.m_dictionary = m_dictionary;
        inner.m_text = m_text;
        inner.m_position = m_position;
        // The depth is carried over, since a new parser counting from zero would let nested names
        // get round the limit.
        inner.m_depth = m_depth + 1;
        inner.m_method = make<MethodC>();
        inner.m_method->setDictionary(m_dictionary);
        if (inner.m_depth > kMaxNesting || !inner.parseEmbeddedName())
            return false;
        // Continue after the embedded name; until now this parser has not moved past "$1".
        m_position = inner.m_position;
        // Only the qualified name is kept: "$1?g@A@@YAXXZ" becomes "&A::g", without its
        // parameters.
        text = "&" + (inner.m_scope.empty() ? inner.m_name
                                            : inner.qualifiedText(inner.m_scope) + "::" + inner.m_name);
        return true;
    }
    if (peek() == '$' && !(m_text.view().substr(static_cast<std::size_t>(m_position + 1)).starts_with("$$")))
        return false;
    const TypeRef type = parseType();
    if (!type)
        return false;
    text = spell(*type, String());
    return true;
}

// --- Encodings --------------------------------------------------------------------------------

bool NameUndecorator::parseEncoding()
{
    const int c = nextChar();
    if (c == kEnd)
        return false;
    // The first character settles the kind: a digit starts data or a table, a capital letter a
    // function.
    if (isAsciiDigit(c))
        return parseData(c);
    if (c < 'A' || c > 'Z')
        return false;
    return parseFunction(c);
}

// The letter of a function tells its access and kind: A-H private, I-P protected, Q-X
// public; within each, AB normal, CD static, EF virtual, GH an adjusting thunk; Y and Z a
// free function.
bool NameUndecorator::parseFunction(int c)
{
    // Eight letters make an access group and each pair in it a kind. 'Q' is 16: group 2, kind 0, a
    // plain public member. 'U' is 20: group 2, kind 2, virtual. 'Y' and 'Z' fall in group 3 and
    // skip the member part. In "?f@C@@QEBAHXZ" the rest reads as const this (EB), __cdecl (A), int
    // (H), no parameters (X) and the end (Z).
    const int k = c - 'A';
    const int group = k / 8;
    const int kind = (k % 8) / 2;
    m_isFunction = true;
    if (m_special == Special::Named && m_rtti)
        return false;
    if (group < 3) {
        m_access = group;
        m_static = kind == 1;
        m_virtual = kind == 2 || kind == 3;
        if (kind == 3) {
            // The thunk's offset stands before the this-qualifiers, so it has to be read first.
            std::int64_t adjustment = 0;
            if (!parseNumber(adjustment))
                return false;
            m_nameSuffix = "`adjustor{" + String::valueOf(static_cast<long long>(adjustment)) + "}'";
        }
        // A static member has no this pointer and so no such letters; reading them would swallow
        // its calling convention.
        if (kind != 1 && !parseThisQualifiers(m_thisConst, m_thisVolatile, m_thisReference))
            return false;
    }
    m_callType = parseCallingConvention();
    if (m_callType < 0)
        return false;
    if (!parseReturnType(m_returnType))
        return false;
    // The '@' that stands for "no return type" must appear for constructors and destructors and
    // nowhere else, so a mismatch either way is refused.
    if ((m_special == Special::Constructor || m_special == Special::Destructor) != !m_returnType)
        return false;
    if (m_special == Special::Conversion) {
        if (!m_returnType)
            return false;
        m_name = "operator " + spell(*m_returnType, String());
    }
    if (!parseParameters(m_params, m_variadic))
        return false;
    // The list of exceptions it throws: "Z" for none.
    return consume('Z') || consume("_E");
}

bool NameUndecorator::parseThisQualifiers(bool& isConst, bool& isVolatile, String& reference)
{
    bool isRestrict = false, isUnaligned = false;
    // The modifier letters may come in any order and number; the first other letter has to be the
    // cv code.
    for (;;) {
        const int m = peek();
        if (m == 'E' || m == 'I' || m == 'F') {
            // 64-bit (not written), __restrict and __unaligned this pointers.
            nextChar();
            isRestrict = isRestrict || m == 'I';
            isUnaligned = isUnaligned || m == 'F';
        } else if (m == 'G' || m == 'H') {
            nextChar();
            reference = m == 'G' ? "&" : "&&";
        } else {
            break;
        }
    }
    const int cv = nextChar();
    if (cv < 'A' || cv > 'D')
        return false;
    isConst = cv == 'B' || cv == 'D';
    isVolatile = cv == 'C' || cv == 'D';
    // What follows the cv after the parameters: "const __restrict &".
    reference = join(
        join(isUnaligned ? String("__unaligned") : String(), isRestrict ? String("__restrict") : String()),
        reference);
    return true;
}

int NameUndecorator::parseCallingConvention()
{
    const int c = nextChar();
    // Kept because kCallOther covers several conventions; fillMethod stores the letter to tell
    // them apart.
    m_callLetter = c == kEnd ? String() : String(1, static_cast<char>(c));
    switch (c) {
    case 'A':
    case 'B':
        return MethodC::kCallCdecl;
    case 'E':
    case 'F':
        return MethodC::kCallThiscall;
    case 'G':
    case 'H':
        return MethodC::kCallStdcall;
    case 'I':
    case 'J':
        return MethodC::kCallFastcall;
    case 'C':
    case 'D':
    case 'Q':
        return MethodC::kCallOther;
    default:
        return -1;
    }
}

bool NameUndecorator::parseReturnType(TypeRef& type)
{
    // The '@' succeeds with a null type, so callers must test the type as well as the result.
    if (consume('@')) {
        type = nullptr;
        return true;
    }
    // "?A" or "?B": a class returned by value, const or not.
    bool isConst = false;
    // The empty branch only eats the "?A". "?BVFoo@@" goes on to mark the class const and prints
    // "Foo const".
    if (consume("?A")) {
    } else if (consume("?B")) {
        isConst = true;
    }
    type = parseType();
    if (type && isConst) {
        // Changes go to a copy, so a node is never altered after the function that built it has
        // returned it.
        auto copy = std::make_shared<Type>(*type);
        copy->isConst = true;
        type = copy;
    }
    return type != nullptr;
}

bool NameUndecorator::parseParameters(std::vector<TypeRef>& params, bool& variadic)
{
    // X alone means an empty list and has no '@' after it. Otherwise types follow until '@', or
    // until 'Z' for a variadic function: "H@" is (int) and "HZ" is (int, ...). The 'Z' that ends
    // the whole function is read by the caller.
    if (consume('X'))
        return true;
    for (;;) {
        if (consume('@'))
            return true;
        if (consume('Z')) {
            variadic = true;
            return true;
        }
        if (params.size() >= kMaxItems)
            return false;
        const int c = peek();
        if (isAsciiDigit(c)) {
            // A digit repeats an earlier parameter type that took more than one code.
            nextChar();
            const auto index = static_cast<std::size_t>(c - '0');
            if (index >= m_backReferences.types.size())
                return false;
            params.push_back(m_backReferences.types[index]);
            continue;
        }
        const int start = m_position;
        TypeRef type = parseType();
        if (!type)
            return false;
        // An empty list is written as the X handled above, so void among other parameters is
        // malformed.
        if (type->kind == Type::Kind::Name && type->name == "void")
            return false;
        // Only types longer than one character are remembered. In "PEADH0@" the pointer takes four
        // and becomes entry 0, H takes one and is not stored, and 0 repeats the pointer. A
        // function pointer's own parameters enter the list before the pointer does, because this
        // runs after parseType returns.
        if (m_position - start > 1 && m_backReferences.types.size() < kMaxBackReferences)
            m_backReferences.types.push_back(type);
        params.push_back(type);
    }
}

bool NameUndecorator::parseStorageClass(bool& isConst, bool& isVolatile)
{
    // The pointer modifiers are dropped here; only the A to D letter after them counts: plain,
    // const, volatile or both.
    while (peek() == 'E' || peek() == 'I' || peek() == 'F')
        nextChar();
    const int cv = nextChar();
    if (cv < 'A' || cv > 'D')
        return false;
    isConst = cv == 'B' || cv == 'D';
    isVolatile = cv == 'C' || cv == 'D';
    return true;
}

// Data: 0 to 2 a static member (private, protected, public), 3 a global; 6 and 7 the virtual
// function and base tables, 8 an RTTI record.
bool NameUndecorator::parseData(int c)
{
    m_isData = true;
    bool isVolatile = false;
    if (c >= '0' && c <= '3') {
        if (m_special == Special::Constructor || m_special == Special::Destructor ||
            m_special == Special::Operator || m_special == Special::Conversion || m_special == Special::Call)
            return false;
        if (c != '3') {
            m_access = c - '0';
            m_static = true;
        }
        // The type of the data goes into m_returnType, and fillMethod passes it on as the method's
        // return type. "?count@A@@2HA" is public static, of type int, with storage A for neither
        // const nor volatile.
        m_returnType = parseType();
        return m_returnType && parseStorageClass(m_dataConst, isVolatile);
    }
    if (c == '6' || c == '7') {
        if (m_special != Special::Named || !parseStorageClass(m_dataConst, isVolatile))
            return false;
        // "{for `Base'}" when the table is one of several.
        if (consume('@'))
            return true;
        std::vector<String> base;
        if (!parseQualifiers(base) || !consume('@'))
            return false;
        m_nameSuffix = "{for `" + qualifiedText(base) + "'}";
        return true;
    }
    if (c == '8')
        return m_special == Special::Named && m_rtti;
    return false;
}

// --- Types ------------------------------------------------------------------------------------

TypeRef NameUndecorator::parseType()
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return nullptr;
    const int c = nextChar();
    switch (c) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
    case 'A':
    case 'B':
        return parsePointer(c);
    case '?':
        // A type with its own cv, as template arguments and returned classes have it.
        return parseQualifiedType();
    case '$':
        if (consume("$Q") || consume("$R")) {
            // consume left m_position on the letter it matched, so this tells "$$R" (volatile)
            // from "$$Q".
            const bool isVolatile = m_text.view()[static_cast<std::size_t>(m_position)] == 'R';
            // An rvalue reference has the same layout as an ordinary one, so it is read as 'A' and
            // its kind changed on a copy.
            TypeRef pointer = parsePointer('A');
            if (!pointer)
                return nullptr;
            auto copy = std::make_shared<Type>(*pointer);
            copy->kind = Type::Kind::RvalueReference;
            copy->isVolatile = copy->isVolatile || isVolatile;
            return copy;
        }
        if (consume("$T"))
            return named("std::nullptr_t", false, false);
        if (consume("$A6"))
            return parseFunctionType(String());
        if (consume("$B"))
            return parseArray();
        if (consume("$C"))
            return parseQualifiedType();
        return nullptr;
    default:
        return parseBasicOrClass(c);
    }
}

TypeRef NameUndecorator::parseQualifiedType()
{
    bool isConst = false, isVolatile = false;
    if (!parseStorageClass(isConst, isVolatile))
        return nullptr;
    TypeRef type = parseType();
    // Only named types can take these letters here; a pointer carries its own cv in its P to S
    // code.
    if (!type || type->kind != Type::Kind::Name)
        return nullptr;
    auto copy = std::make_shared<Type>(*type);
    copy->isConst = isConst;
    copy->isVolatile = isVolatile;
    return copy;
}

bool NameUndecorator::parseClassName(String& text)
{
    std::vector<String> components;
    String first;
    if (!parseNameComponent(first, true))
        return false;
    // The class's own name comes first and its scopes after it, the order qualifiedText reverses:
    // "Deep@outer@@" becomes "outer::Deep".
    components.push_back(first);
    if (!parseQualifiers(components))
        return false;
    text = qualifiedText(components);
    return true;
}

TypeRef NameUndecorator::parseBasicOrClass(int c)
{
    String name;
    // The three class-like codes lose their keyword; just the qualified name is kept.
    if (c == 'T' || c == 'U' || c == 'V')
        return parseClassName(name) ? named(name, false, true) : nullptr;
    if (c == 'W') {
        // The digit is checked but not kept. "W4Color@@" becomes "enum Color" and goes to the code
        // model as a class of that name.
        const int size = nextChar();
        if (size < '0' || size > '7')
            return nullptr;
        return parseClassName(name) ? named("enum " + name, false, true) : nullptr;
    }
    if (c == '_') {
        const int d = nextChar();
        if (d == 'J' || d == 'K') {
            const BasicSpelling spelling = basicType(d == 'J' ? 'j' : 'k');
            return named(spelling.name, true, false);
        }
        const char* name = extendedType(d);
        return name ? named(name, false, false) : nullptr;
    }
    const BasicSpelling spelling = basicType(c);
    if (!spelling.name)
        return nullptr;
    return named(spelling.name, spelling.runtime, false);
}

// P, Q, R, S: a pointer, itself plain, const, volatile or both; A, B: a reference (B to
// volatile). What it points to follows its modifiers.
TypeRef NameUndecorator::parsePointer(int c)
{
    auto pointer = std::make_shared<Type>();
    pointer->kind = c == 'A' || c == 'B' ? Type::Kind::Reference : Type::Kind::Pointer;
    pointer->isConst = c == 'Q' || c == 'S';
    pointer->isVolatile = c == 'R' || c == 'S' || c == 'B';
    if (pointer->kind == Type::Kind::Reference)
        pointer->isVolatile = false;
    // 64-bit (not written), __restrict and __unaligned pointers.
    bool unaligned = false;
    // These letters sit between the pointer code and the target: in "PEBD" the E is skipped, B
    // makes the target const and D names it, giving "AsciiChar const*". An 'F' is put aside until
    // the target has been read.
    for (int m = peek(); m == 'E' || m == 'I' || m == 'F'; m = peek()) {
        nextChar();
        pointer->isRestrict = pointer->isRestrict || m == 'I';
        unaligned = unaligned || m == 'F';
    }
    const int t = peek();
    if (t == '6') {
        nextChar();
        // After "6" comes a function: "P6AXH@Z" is __cdecl (A), returns void (X) and takes int,
        // which prints as "void (__cdecl*)(int)".
        pointer->inner = parseFunctionType(String());
    } else if (t == '8') {
        nextChar();
        if (!parseClassName(pointer->memberClass))
            return nullptr;
        pointer->kind = Type::Kind::MemberPointer;
        // The non-empty class name tells parseFunctionType to expect this-qualifiers first, as in
        // "P8Foo@@EAAXXZ", where "EA" stands before the convention.
        pointer->inner = parseFunctionType(pointer->memberClass);
    } else if (t == 'Q' || t == 'R' || t == 'S' || t == 'T') {
        // A pointer to a data member of a class.
        nextChar();
        // Class first, then the member's type: "PEQFoo@@H" is "int Foo::*". The letter before the
        // class holds the member's cv.
        if (!parseClassName(pointer->memberClass))
            return nullptr;
        pointer->kind = Type::Kind::MemberPointer;
        TypeRef target = parseType();
        if (!target)
            return nullptr;
        auto copy = std::make_shared<Type>(*target);
        if (copy->kind != Type::Kind::Name)
            return nullptr;
        copy->isConst = t == 'R' || t == 'T';
        copy->isVolatile = t == 'S' || t == 'T';
        pointer->inner = copy;
    } else {
        bool isConst = false, isVolatile = false;
        pointer->inner = parsePointee(isConst, isVolatile);
    }
    if (!pointer->inner)
        return nullptr;
    if (unaligned) {
        // The mark is printed only with a named type, so any other target is refused instead of
        // losing it silently.
        if (pointer->inner->kind != Type::Kind::Name)
            return nullptr;
        auto copy = std::make_shared<Type>(*pointer->inner);
        copy->isUnaligned = true;
        pointer->inner = copy;
    }
    return pointer;
}

// The cv letter of what a pointer points to, then its type (an array with "Y").
TypeRef NameUndecorator::parsePointee(bool& isConst, bool& isVolatile)
{
    const int cv = nextChar();
    if (cv < 'A' || cv > 'D')
        return nullptr;
    isConst = cv == 'B' || cv == 'D';
    isVolatile = cv == 'C' || cv == 'D';
    TypeRef target;
    // The 'Y' follows the cv letter. "PEAY02H" reads as plain (A), one dimension ("0"), bound 3
    // ("2") and int, which is "int (*)[3]".
    if (consume('Y'))
        target = parseArray();
    else
        target = parseType();
    if (!target)
        return nullptr;
    if (!isConst && !isVolatile)
        return target;
    auto copy = std::make_shared<Type>(*target);
    if (copy->kind == Type::Kind::Name) {
        copy->isConst = isConst;
        copy->isVolatile = isVolatile;
    } else if (copy->kind == Type::Kind::Array && copy->inner->kind == Type::Kind::Name) {
        // A const array is an array of const elements, so the cv moves to the element, where spell
        // can print it.
        auto element = std::make_shared<Type>(*copy->inner);
        element->isConst = isConst;
        element->isVolatile = isVolatile;
        copy->inner = element;
    } else if (copy->kind == Type::Kind::Pointer || copy->kind == Type::Kind::MemberPointer) {
        // A pointer to a pointer that is itself const or volatile.
        copy->isConst = copy->isConst || isConst;
        // The inner pointer may state its own cv as well, so the two are merged, not replaced:
        // "PEBQEAH" says const twice and prints "int* const*".
        copy->isVolatile = copy->isVolatile || isVolatile;
    } else {
        // A function or a reference cannot be const or volatile here, so the name is malformed.
        return nullptr;
    }
    return copy;
}

// An array: its dimension count, each dimension, then the element type.
TypeRef NameUndecorator::parseArray()
{
    std::int64_t count = 0;
    // At least one dimension is needed, and the upper limit stops a huge count from growing the
    // list.
    if (!parseNumber(count) || count <= 0 || count > static_cast<std::int64_t>(kMaxItems))
        return nullptr;
    auto array = std::make_shared<Type>();
    array->kind = Type::Kind::Array;
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t n = 0;
        // Counts and bounds share parseNumber's plus-one digits: "112H" is two dimensions, 2 and
        // 3, of int.
        if (!parseNumber(n))
            return nullptr;
        array->dimensions.push_back(n);
    }
    array->inner = parseType();
    if (!array->inner || array->inner->kind == Type::Kind::Function)
        return nullptr;
    return array;
}

// A function type behind a pointer: a member function's this qualifiers (after its class),
// its calling convention, return type and parameters.
TypeRef NameUndecorator::parseFunctionType(const String& memberClass)
{
    const Nesting nesting(*this);
    if (nesting.tooDeep())
        return nullptr;
    auto function = std::make_shared<Type>();
    function->kind = Type::Kind::Function;
    if (!memberClass.isEmpty()) {
        bool isConst = false, isVolatile = false;
        String reference;
        if (!parseThisQualifiers(isConst, isVolatile, reference))
            return nullptr;
        function->thisQualifiers = join(cvText(isConst, isVolatile), reference);
    }
    // Indexed by the letter from 'A', two letters for each convention, so the pairs must stay in
    // this order. 'Q' lies outside the table and is handled apart.
    static const char* const kConventions[] = {"__cdecl",    "__cdecl",    "__pascal",  "__pascal",
                                               "__thiscall", "__thiscall", "__stdcall", "__stdcall",
                                               "__fastcall", "__fastcall"};
    const int c = nextChar();
    if (c >= 'A' && c <= 'J')
        function->callingConvention = kConventions[c - 'A'];
    else if (c == 'Q')
        function->callingConvention = "__vectorcall";
    else
        return nullptr;
    TypeRef returned;
    // A function type must return something; the '@' that constructors use gives a null type and
    // is refused, since spell follows `inner` without a check.
    if (!parseReturnType(returned) || !returned)
        return nullptr;
    function->inner = returned;
    // Shares the back-reference lists of the enclosing name, so types stored here can be repeated
    // by a digit further on.
    if (!parseParameters(function->params, function->variadic))
        return nullptr;
    if (!consume('Z') && !consume("_E"))
        return nullptr;
    return function;
}

// --- The method -------------------------------------------------------------------------------

Ref<TypeBase> NameUndecorator::convertType(const Type& type) const
{
    // The model's own type classes have no place for cv or __unaligned, so only unmarked basic
    // types and classes count as simple.
    const auto simple = [](const Type& t) {
        return t.kind == Type::Kind::Name && !t.isConst && !t.isVolatile && !t.isUnaligned &&
               (t.basic || t.isClass);
    };
    const auto of = [](const Type& t) -> Ref<TypeBase> {
        // A basic name the runtime does not return a type for falls through to a TypeBinary of
        // that name.
        if (t.basic)
            if (Ref<TypeBase> basic = TypeBase::getBasicType(t.name.view()))
                return basic;
        auto binary = make<TypeBinary>();
        binary->setClass(t.name);
        return binary;
    };
    if (simple(type))
        return of(type);
    if (type.kind == Type::Kind::Reference && !type.isConst && simple(*type.inner))
        return make<TypeCppReference>(of(*type.inner));
    // Unmarked pointers are folded into one node with a depth: "PEAPEAH" becomes int with depth 2.
    // A mark on any level stops the walk, and the whole type is written as text, as for "PEBH",
    // which is "int const*".
    if (type.kind == Type::Kind::Pointer && !type.isConst && !type.isVolatile && !type.isRestrict) {
        int depth = 1;
        const Type* target = type.inner.get();
        while (target->kind == Type::Kind::Pointer && !target->isConst && !target->isVolatile &&
               !target->isRestrict) {
            ++depth;
            target = target->inner.get();
        }
        if (simple(*target))
            return make<TypePointer>(of(*target), depth);
    }
    // Anything else is its C++ text.
    auto written = make<DataTypeC>();
    written->setType(m_dictionary);
    written->setTypeToken(m_dictionary->getToken(spell(type, String()).view()));
    return written;
}

void NameUndecorator::fillMethod()
{
    static constexpr int kScopeKeywords[] = {parsing::kKwPrivate, parsing::kKwProtected, parsing::kKwPublic};
    MethodC& method = *m_method;
    m_qualifiers = Token();
    // The group keeps m_scope's order, innermost first; only the text functions reverse it.
    for (const String& component : m_scope)
        m_dictionary->addToGroup(m_qualifiers, m_dictionary->getToken(component.view()));
    switch (m_special) {
    case Special::Constructor:
        method.setConstructor(true);
        // The name is the innermost scope, present because parseDecoratedName refuses these kinds
        // without one. The destructor's token below has no '~'; the flag marks it.
        method.setNameToken(m_dictionary->getToken(m_scope.front().view()));
        break;
    case Special::Destructor:
        method.setDestructor(true);
        method.setNameToken(m_dictionary->getToken(m_scope.front().view()));
        break;
    case Special::Operator:
    case Special::Conversion:
    case Special::Call:
        method.setOperator(true);
        method.setNameToken(m_operator);
        break;
    case Special::Named:
        // Of the named kinds, only the vftable has a token here. Its "{for ...}" suffix is left
        // out of the name token, though methodText prints it.
        if (!m_operator.isEmpty()) {
            method.setOperator(true);
            method.setNameToken(m_operator);
        } else {
            method.setNameToken(m_dictionary->getToken((m_name + m_nameSuffix).view()));
        }
        break;
    case Special::None:
        method.setNameToken(m_dictionary->getToken(m_name.view()));
        break;
    }
    // The access value is also the table index, so this test keeps free functions and globals,
    // which have none, from reading outside the table.
    if (m_access >= 0)
        method.setScope(keyword(kScopeKeywords[m_access]));
    method.setStatic(m_static);
    method.setVirtual(m_virtual);
    if (m_isData) {
        method.setCallType(kCallData);
        method.setConst(m_dataConst);
    } else {
        method.setCallType(m_callType);
        // A member function's const mark is its this-qualifier's; a free function's follows
        // what its return type refers to.
        const bool member = m_access >= 0 && !m_static;
        // For a pointer or reference the const that counts is the one on its target: a free
        // function returning "AsciiChar const*" is marked const here.
        const Type* returned = !m_returnType                            ? nullptr
                               : m_returnType->kind == Type::Kind::Name ? m_returnType.get()
                                                                        : m_returnType->inner.get();
        method.setConst(member ? m_thisConst : returned && returned->isConst);
        method.setOther(m_callType == MethodC::kCallOther ? m_dictionary->getToken(m_callLetter.view())
                                                          : Token());
    }
    if (m_returnType)
        method.setReturnType(convertType(*m_returnType).get());
    for (const TypeRef& param : m_params) {
        auto variable = make<VariableC>();
        variable->setType(convertType(*param));
        // As with the return type, the mark reports a const target: "AsciiChar const*" counts as
        // const, "AsciiChar* const" does not.
        const Type* target = param->kind == Type::Kind::Name ? param.get() : param->inner.get();
        variable->setConst(target && target->isConst);
        // The number comes from the parameters already added, so each variable must be added
        // before the next one is named.
        variable->setName("param_" + String::valueOf(method.getParamCount() + 1));
        method.addParam(variable.get());
    }
    if (m_variadic) {
        // The ellipsis is stored as one more parameter whose type is the "..." token, so a
        // variadic method has one parameter more than m_params.
        auto ellipsis = make<DataTypeC>();
        ellipsis->setType(m_dictionary);
        ellipsis->setTypeToken(Token::operatorToken(parsing::kOpEllipsis));
        auto variable = make<VariableC>();
        variable->setType(ellipsis);
        variable->setName("param_" + String::valueOf(method.getParamCount() + 1));
        method.addParam(variable.get());
    }
}

// The qualified name, then a function's parameters (each named "param_" N) and qualifiers.
String NameUndecorator::methodText() const
{
    String name = m_name + m_nameSuffix;
    if (!m_scope.empty())
        name = qualifiedText(m_scope) + "::" + name;
    // Data, tables and type descriptors have no parameter list, so their name is the whole text.
    if (m_isData || !m_isFunction)
        return name;
    StringBuffer out(128);
    out.append(name).append("(");
    int index = 0;
    for (const TypeRef& param : m_params) {
        if (index)
            out.append(", ");
        // Passing the name as the declarator puts it where C++ needs it, inside a function pointer
        // for example. "?f@B@A@@QEBAHH@Z" comes out as "A::B::f(int param_1) const"; the return
        // type and access are not printed.
        out.append(spell(*param, "param_" + String::valueOf(++index)));
    }
    if (m_variadic)
        out.append(index ? ", ..." : "...");
    out.append(")");
    const String qualifiers = cvText(m_thisConst, m_thisVolatile);
    if (!qualifiers.isEmpty())
        out.append(" ").append(qualifiers);
    if (!m_thisReference.isEmpty())
        out.append(" ").append(m_thisReference);
    return out.toString();
}

} // namespace olv::native
