#include "cparser/ParserHelperC.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <charconv>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

constexpr int kPointerDepths = DataTypeC::kMaxPointerDepth + 1;

// The runtime's basic type that a primitive keyword names, by language group.
const char* basicTypeOfKeyword(Token keyword, bool cLike)
{
    switch (keyword.getId()) {
    case kKwVoid:
        return "void";
    case kKwInt:
        return "int";
    case kKwShort:
        return "short";
    case kKwChar:
        return cLike ? "AsciiChar" : "char";
    case kKwLong:
        return "long";
    case kKwFloat:
        return "float";
    case kKwDouble:
        return "double";
    case kKwBoolean:
        return cLike ? nullptr : "boolean";
    case kKwByte:
        return cLike ? nullptr : "byte";
    default:
        return nullptr;
    }
}

// The element count a one-token array suffix gives: its number, 0 for "[]"; -1 for any other.
int arrayLength(Token suffix, const TokenDictionary& d)
{
    if (suffix.isOperator(kOpBrackets))
        return 0;
    Token number = suffix;
    if (suffix.isGroup()) {
        const std::span<const Token> inside = d.getGroupTokens(suffix);
        if (inside.empty())
            return 0;
        if (inside.size() != 1)
            return -1;
        number = inside.front();
    }
    if (!number.isNumber())
        return -1;
    const std::string_view text = d.getText(number);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A length written in another base, with a suffix or too long for the descriptor is no
    // descriptor's: the written type keeps it as it was written.
    if (text.size() > 1 && text.front() == '0')
        return -1;
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// Descriptors whose equality covers all they hold can be shared; the others (an object type or
// an array compares by its kind alone, a written type without its array suffix) stay as made.
// A written type holds its file's dictionary and equals types of that file only: the file's pool
// shares it, so the process keeps no dictionary of a file it no longer holds.
Ref<TypeBase> uniqueType(Ref<TypeBase> type, ObjectPoolC* pool)
{
    if (!type)
        return type;
    const TypeBase& held = *type;
    if (typeid(held) == typeid(TypeBase))
        return type;
    const auto* written = asKindOf<DataTypeC>(type.get());
    const bool comparable = (written && written->getArrays().isEmpty()) ||
                            asKindOf<TypePointer>(type.get()) || asKindOf<TypeBinary>(type.get()) ||
                            asKindOf<TypeCppReference>(type.get());
    if (!comparable)
        return type;
    if (written && pool)
        return pool->getUniqueType(type.get());
    return Ref<TypeBase>(static_cast<TypeBase*>(DataObject::getUnique(type.get()).get()));
}

// C++'s words before a variable's type that no flag of the model holds.
bool isStorageWord(Token token, const TokenDictionary& d)
{
    const std::string_view text = token.isIdentifier() ? d.getText(token) : std::string_view();
    return text == "constexpr" || text == "constinit" || text == "thread_local" || text == "__thread" ||
           text == "_Thread_local" || text == "mutable" || text == "_Noreturn";
}

// A word after a "*" that qualifies that pointer.
bool isPointerQualifier(Token token, const TokenDictionary& d)
{
    if (token.isKeyword(kKwConst) || token.isKeyword(kKwVolatile))
        return true;
    const std::string_view text = token.isIdentifier() ? d.getText(token) : std::string_view();
    return text == "__restrict" || text == "__restrict__" || text == "restrict";
}

} // namespace

bool ParserDataTypeC::endsDeclarator(Token token) const
{
    return token.isOperator(kOpSemicolon) || token.isOperator(kOpComma) || token.isOperator(kOpAssign) ||
           token.isOperator(kOpColon) || token.isOperator(kOpCloseParen) ||
           isBracketsToken(token, *getDictionary());
}

void ParserDataTypeC::setTypeName(Token token)
{
    TokenDictionary* d = getDictionary();
    if (token.isEmpty() || !d)
        return;
    const int kind = groupKindOf(token, *d);
    if ((token.isGroup() && (kind == 0 || kind == kGroupDottedName || kind == kGroupCompoundName)) ||
        isNameToken(token, *d) || isPrimitiveTypeKeyword(token) || (token.isKeyword(kKwAuto) && isCLike()))
        m_name = token;
}

bool ParserDataTypeC::parseType(bool allowArrays)
{
    return isCLike() ? parseTypeC(allowArrays) : parseTypeJava(allowArrays);
}

void ParserDataTypeC::readArraySuffix(Token first, bool allowArrays)
{
    if (!allowArrays) {
        ungetTokens(1);
        return;
    }
    TokenDictionary* d = getDictionary();
    m_arrays.push_back(first);
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (!isBracketsToken(token, *d)) {
            ungetTokens(1);
            break;
        }
        m_arrays.push_back(token);
    }
}

bool ParserDataTypeC::parseTypeC(bool allowArrays)
{
    TokenDictionary* d = getDictionary();
    std::vector<Token> words;
    bool typeSeen = false;
    bool nameSeen = false;
    bool primitiveSeen = false;
    while (hasMoreTokens()) {
        const Token token = nextToken();
        if (token.isEmpty())
            break;
        if (!typeSeen) {
            if ((isStorageWord(token, *d) || (token.isKeyword(kKwStatic) && !m_leadingWords.empty())) &&
                m_keepLeadingWords && hasMoreTokens()) {
                m_leadingWords.push_back(token); // "static constexpr T x", "constexpr static T x"
            } else if (token.isIdentifier() &&
                       (d->getText(token) == "alignas" || d->getText(token) == "_Alignas") &&
                       m_keepLeadingWords && isParenthesesToken(peekToken(), *d)) {
                m_leadingWords.push_back(token); // "alignas(T) char buffer[n]"
                m_leadingWords.push_back(nextToken());
            } else if (token.isIdentifier() && d->getText(token) == "typename" && isCLike() &&
                       hasMoreTokens()) {
                words.push_back(token); // "typename M::iterator i": the dependent name follows
            } else if (isNameToken(token, *d)) {
                words.push_back(token);
                typeSeen = nameSeen = true;
            } else if (isPrimitiveTypeKeyword(token)) {
                words.push_back(token);
                typeSeen = true;
                primitiveSeen = !token.isKeyword(kKwSigned) && !token.isKeyword(kKwUnsigned);
            } else if (token.isKeyword(kKwRegister) || token.isKeyword(kKwInline)) {
                m_leadingWords.push_back(token); // "register char *p", "inline int x"
            } else if (isTypeDeclarationKeyword(token) || (token.isKeyword(kKwEnum) && isCLike())) {
                words.push_back(token); // "struct S *p", "enum E e"
            } else if (token.isKeyword(kKwAuto)) {
                words.push_back(token); // C++'s deduced type, C's automatic storage before one
                typeSeen = true;
            } else if (token.isKeyword(kKwConst)) {
                m_const = true;
                m_leadingWords.push_back(token);
            } else if (token.isKeyword(kKwVolatile) && m_keepLeadingWords) {
                m_leadingWords.push_back(token); // "volatile int *p"
            } else {
                ungetTokens(1);
                return false;
            }
            continue;
        }
        if (groupKindOf(token, *d) == kGroupCompoundName &&
            d->getGroupTokens(token).front().isOperator(kOpScope)) {
            // "::name" grouped by the type filter: the name goes on.
            for (const Token part : d->getGroupTokens(token))
                words.push_back(part);
        } else if (token.isOperator(kOpScope)) {
            words.push_back(token);
            const Token after = nextToken();
            if (!after.isEmpty())
                words.push_back(after);
        } else if (isBracketsToken(token, *d)) {
            readArraySuffix(token, allowArrays);
            break;
        } else if (m_pointer > 0 && isPointerQualifier(token, *d)) {
            // "char *const p", "char *__restrict d": the pointer's own, not the pointee's.
            m_pointerWords.push_back(token);
            m_qualifiedPointer = true;
        } else if (token.isKeyword(kKwConst)) {
            // "char const *p" means "const char *p" and keeps its word where it was written.
            m_const = true;
            words.push_back(token);
        } else if (token.isKeyword(kKwVolatile) && isCLike()) {
            words.push_back(token); // "int volatile *p" likewise

        } else if (isStorageWord(token, *d) && isCLike()) {
            words.push_back(token); // "auto constexpr n = 2;" likewise
        } else if (token.isOperator(kOpMultiply)) {
            m_pointer = (m_pointer + 1) % kPointerDepths;
            m_pointerWords.push_back(token);
        } else if (token.isOperator(kOpAnd) && !m_reference && !m_rvalueReference) {
            m_reference = true; // "char *&p": a reference to the pointer
        } else if (token.isOperator(kOpLogicalAnd) && m_pointer == 0 && !m_reference && !m_rvalueReference) {
            m_rvalueReference = true;
        } else if (isPrimitiveTypeKeyword(token)) {
            words.push_back(token);
            primitiveSeen = true;
        } else if (token.isIdentifier() && !nameSeen && !primitiveSeen && hasMoreTokens() &&
                   !endsDeclarator(peekToken())) {
            // The second word of a two-word type (unsigned T, struct S); in "typedef unsigned X;"
            // the word is the declarator.
            words.push_back(token);
            nameSeen = true;
        } else {
            ungetTokens(1);
            break;
        }
    }
    if (!typeSeen)
        return false;
    setTypeName(words.size() == 1 ? words.front() : d->addTokenGroup(words, kGroupCompoundName));
    return true;
}

bool ParserDataTypeC::parseTypeJava(bool allowArrays)
{
    TokenDictionary* d = getDictionary();
    Token first = nextToken();
    if (first.isKeyword(kKwFinal)) {
        m_const = true;
        first = nextToken();
    }
    // Only a name or a primitive type begins a type: "(5) + x" casts nothing.
    if (first.isEmpty() || !(isNameToken(first, *d) || isPrimitiveTypeKeyword(first) ||
                             groupKindOf(first, *d) == kGroupDottedName)) {
        if (!first.isEmpty())
            ungetTokens(1);
        return false;
    }
    std::vector<Token> words{readTypeArguments(first)};
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpDot)) {
            const Token after = nextToken();
            if (after.isIdentifier()) {
                words.push_back(token);
                words.push_back(readTypeArguments(after));
                continue;
            }
            ungetTokens(after.isEmpty() ? 1 : 2);
        } else if (isBracketsToken(token, *d)) {
            readArraySuffix(token, allowArrays);
        } else {
            ungetTokens(1);
        }
        break;
    }
    setTypeName(words.size() == 1 ? words.front() : d->addTokenGroup(words, kGroupDottedName));
    return true;
}

Token ParserDataTypeC::readTypeArguments(Token name)
{
    TokenDictionary* d = getDictionary();
    if (!name.isIdentifier())
        return name;
    const Token after = peekToken();
    if (groupKindOf(after, *d) == kGroupTemplate && !d->getGroupTokens(after).empty() &&
        d->getGroupTokens(after).front().isOperator(kOpLess)) {
        // The type filter grouped the arguments on their own ("<T>"): they join the name.
        nextToken();
        std::vector<Token> tokens{name};
        const std::span<const Token> arguments = d->getGroupTokens(after);
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return d->addTokenGroup(tokens, kGroupTemplate);
    }
    if (!after.isOperator(kOpLess))
        return name;
    // "HashMap<>", "Map<K, List<V>>", "Class<? extends T[]>": what may stand between the
    // brackets of a Java type's arguments. Anything else is no type argument ("i < n"), and
    // every token read goes back.
    std::vector<Token> tokens{name};
    int depth = 0;
    constexpr std::size_t kMaxTokens = 4096;
    while (tokens.size() < kMaxTokens) {
        const Token token = nextToken();
        if (token.isEmpty())
            break;
        tokens.push_back(token);
        if (const int change = angleDepthChange(token)) {
            depth += change;
            if (depth == 0)
                return d->addTokenGroup(tokens, kGroupTemplate);
            if (depth < 0)
                break;
            continue;
        }
        const bool inside =
            token.isIdentifier() || isPrimitiveTypeKeyword(token) || token.isOperator(kOpDot) ||
            token.isOperator(kOpComma) || token.isOperator(kOpQuestion) || token.isOperator(kOpAnd) ||
            token.isKeyword(kKwExtends) || token.isKeyword(kKwSuper) || isBracketsToken(token, *d) ||
            groupKindOf(token, *d) == kGroupDottedName || groupKindOf(token, *d) == kGroupTemplate ||
            (token.isSymbol() && !token.isGroup() && d->getText(token) == "@");
        if (!inside)
            break;
    }
    ungetTokens(static_cast<int>(tokens.size()) - 1);
    return name;
}

bool ParserDataTypeC::readAdditionalBounds()
{
    if (isCLike() || m_name.isEmpty() || !m_arrays.empty())
        return false;
    TokenDictionary* d = getDictionary();
    std::vector<Token> bounds;
    while (peekToken().isOperator(kOpAnd)) {
        nextToken();
        const Token first = peekToken();
        if (!(isNameToken(first, *d) || groupKindOf(first, *d) == kGroupDottedName)) {
            ungetTokens(1); // a "&" no type follows is no bound
            break;
        }
        // A bound is a class or interface type, with its type arguments and qualifiers.
        std::vector<Token> words{readTypeArguments(nextToken())};
        while (peekToken().isOperator(kOpDot)) {
            const Token dot = nextToken();
            if (!peekToken().isIdentifier()) {
                ungetTokens(1);
                break;
            }
            words.push_back(dot);
            words.push_back(readTypeArguments(nextToken()));
        }
        bounds.push_back(words.size() == 1 ? words.front() : d->addTokenGroup(words, kGroupDottedName));
    }
    m_bounds.insert(m_bounds.end(), bounds.begin(), bounds.end());
    return !bounds.empty();
}

void ParserDataTypeC::splitArraySuffix()
{
    TokenDictionary* d = getDictionary();
    if (!m_name.isGroup() || !d)
        return;
    std::span<const Token> tokens = d->getGroupTokens(m_name);
    std::size_t keep = tokens.size();
    while (keep > 0 && isBracketsToken(tokens[keep - 1], *d))
        --keep;
    if (keep == tokens.size() || keep == 0)
        return;
    // Suffixes taken off the name stand before those read after it, in the order written.
    m_arrays.insert(m_arrays.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(keep), tokens.end());
    const std::vector<Token> rest(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(keep));
    m_name = rest.size() == 1 ? rest.front() : d->addTokenGroup(rest, kGroupCompoundName);
}

const std::vector<Token>& ParserDataTypeC::getArraySuffix()
{
    splitArraySuffix();
    return m_arrays;
}

Ref<DataTypeC> ParserDataTypeC::newDataType()
{
    TokenDictionary* d = getDictionary();
    if (m_name.isEmpty() || !d)
        return nullptr;
    splitArraySuffix();
    auto type = make<DataTypeC>();
    type->setDictionary(d);
    type->setTypeToken(m_name);
    type->setPointer(m_pointer);
    type->setReference(m_reference);
    type->setRvalueReference(m_rvalueReference);
    for (const Token suffix : m_arrays)
        type->addArray(arrayDimension(suffix, *d));
    if (m_keepLeadingWords && !m_leadingWords.empty())
        type->setQualifiers(m_leadingWords.size() == 1 ? m_leadingWords.front()
                                                       : d->addTokenGroup(m_leadingWords, 0));
    if (m_qualifiedPointer && !m_pointerWords.empty())
        type->setPointerWords(m_pointerWords.size() == 1 ? m_pointerWords.front()
                                                         : d->addTokenGroup(m_pointerWords, 0));
    return type;
}

Ref<TypeBase> typeOfWords(ParserHelperC& parser, const std::vector<Token>& words)
{
    TokenDictionary* d = parser.getDictionary();
    if (words.empty() || !d)
        return nullptr;
    auto tokens = make<TokenArray>(words);
    ParserDataTypeC reader(&parser, tokens.get());
    if (parser.isCLike())
        reader.keepLeadingWords(); // "using P = const T *;"
    if (reader.parseType(true) && !reader.hasMoreTokens())
        if (Ref<TypeBase> type = reader.getTypeObject())
            return type;
    return writtenType(words, *d);
}

Token arrayDimension(Token suffix, const TokenDictionary& d)
{
    // A function type's parameter list keeps its parentheses: "(int)" is no size.
    if (!suffix.isGroup() || groupKindOf(suffix, d) == kGroupParentheses)
        return suffix;
    const std::span<const Token> inside = d.getGroupTokens(suffix);
    if (inside.empty())
        return Token(kOpBrackets, Token::kOperator);
    return inside.size() == 1 ? inside.front() : suffix;
}

void ParserDataTypeC::copyTypeRecord(const DataTypeC& type)
{
    m_name = Token();
    setTypeName(type.getTypeToken());
    m_pointer = type.getPointer();
    m_reference = type.isReference();
    m_rvalueReference = type.isRvalueReference();
    m_leadingWords.clear();
    if (!type.getQualifiers().isEmpty())
        m_leadingWords.push_back(type.getQualifiers());
    m_keepLeadingWords = !m_leadingWords.empty();
    m_pointerWords.clear();
    m_qualifiedPointer = !type.getPointerWords().isEmpty();
    if (m_qualifiedPointer)
        m_pointerWords = {type.getPointerWords()};
    m_arrays.clear();
    const Token arrays = type.getArrays();
    TokenDictionary* d = getDictionary();
    if (arrays.isGroup() && d) {
        const std::span<const Token> suffix = d->getGroupTokens(arrays);
        m_arrays.assign(suffix.begin(), suffix.end());
    } else if (!arrays.isEmpty()) {
        m_arrays.push_back(arrays);
    }
}

Ref<TypeBase> ParserDataTypeC::arrayOf(Ref<TypeBase> element)
{
    TokenDictionary* d = getDictionary();
    const int length = m_arrays.size() == 1 ? arrayLength(m_arrays.front(), *d) : -1;
    if (length < 0)
        return nullptr;
    if (!element)
        element = make<TypeBinary>(d->toString(m_name), 0);
    return make<TypeArray>(element, length);
}

Ref<TypeBase> ParserDataTypeC::descriptorC()
{
    TokenDictionary* d = getDictionary();
    const String text = d->toString(m_name);
    if (m_arrays.empty() && m_pointer == 0 && !m_reference && !m_rvalueReference && !m_name.isGroup()) {
        if (const char* basic = m_name.isKeyword() ? basicTypeOfKeyword(m_name, true) : nullptr)
            return TypeBase::getBasicType(basic);
        return make<TypeBinary>(text, 0);
    }
    // A pointer to a type the runtime knows; any other pointer stays written as it was, so that
    // "struct X *" keeps its X.
    if (m_arrays.empty() && m_pointer == 1 && !m_reference && !m_rvalueReference) {
        Ref<TypeBase> basic = TypeBase::getBasicType(text.view());
        return basic ? make<TypePointer>(basic, 1) : nullptr;
    }
    if (m_pointer == 0 && !m_reference && !m_rvalueReference)
        return arrayOf(TypeBase::getBasicType(text.view()));
    return nullptr;
}

Ref<TypeBase> ParserDataTypeC::descriptorJava()
{
    TokenDictionary* d = getDictionary();
    String text = d->toString(m_name);
    if (!m_bounds.empty()) {
        // An intersection type ("Runnable & Serializable") stands for Object, named as written.
        for (const Token bound : m_bounds)
            text += " & " + d->toString(bound);
        return make<TypeObject>(BasicType::Object, text);
    }
    const auto named = [&]() -> Ref<TypeBase> {
        if (m_name.isKeyword())
            if (const char* basic = basicTypeOfKeyword(m_name, false))
                return TypeBase::getBasicType(basic);
        if (!m_name.isGroup() && (text == "String" || text == "Date"))
            return TypeBase::getBasicType(text.view());
        const int kind = groupKindOf(m_name, *d);
        if (!m_name.isGroup() || kind == kGroupDottedName || kind == kGroupCompoundName)
            return make<TypeObject>(BasicType::Object, text);
        return nullptr;
    };
    if (m_arrays.empty())
        return named();
    return arrayOf(named());
}

Ref<TypeBase> ParserDataTypeC::getTypeObject()
{
    if (m_name.isEmpty() || !getDictionary())
        return nullptr;
    splitArraySuffix();
    // A qualified pointer has no descriptor: only the written type keeps its words.
    const bool qualified = m_qualifiedPointer || (m_keepLeadingWords && !m_leadingWords.empty());
    // A plain name's type depends on its word alone: unique, and added to the pool once.
    const bool plain = !qualified && isCLike() && m_arrays.empty() && m_pointer == 0 && !m_reference &&
                       !m_rvalueReference && !m_name.isGroup();
    if (plain)
        if (TypeBase* known = knownPlainType(m_name))
            return Ref<TypeBase>(known);
    Ref<TypeBase> type = qualified ? nullptr : isCLike() ? descriptorC() : descriptorJava();
    if (!type)
        type = newDataType();
    ObjectPoolC* pool = getObjectPool();
    type = uniqueType(type, pool);
    if (pool && type)
        pool->addDataType(type.get());
    if (plain && type)
        rememberPlainType(m_name, type.get());
    return type;
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserDataTypeC>;
