// Declarations of the main parser: what a statement that no keyword claims begins, told by a
// few tokens, and the bodies and tails of the classes, structs and enums it defines.
#include "cparser/ParserMainC.h"
#include "cparser/TokenCategories.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Methods.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <utility>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

// A directive's body or an "#if" branch.
bool isDirectiveBody(const ObjectBlock* block)
{
    return asKindOf<ObjectBlockPre>(block) != nullptr && !asKindOf<DefineBlockPre>(block);
}

// Words that take a parenthesised argument and say something of a type or a declaration,
// not name it: "__attribute__((packed))", "alignas(16)", "decltype(x)".
bool isTypeOperatorWord(Token token, const TokenDictionary& d)
{
    if (isAttributeWord(token, d))
        return true;
    if (!token.isIdentifier())
        return false;
    const std::string_view text = d.getText(token);
    return text == "alignas" || text == "_Alignas" || text == "decltype" || text == "__typeof__" ||
           text == "__typeof" || text == "typeof" || text == "__alignas";
}

// What may follow a C++ method's parameters beyond what endsMethodHead lists: noexcept,
// override and final; after a return type also a reference qualifier and "->".
bool isCppMethodTail(Token token, const TokenDictionary& d, bool typed)
{
    if (token.isKeyword(kKwOverride))
        return true;
    if (token.isIdentifier()) {
        const std::string_view text = d.getText(token);
        return text == "noexcept" || text == "override" || text == "final";
    }
    return typed &&
           (token.isOperator(kOpAnd) || token.isOperator(kOpLogicalAnd) || token.isOperator(kOpArrow));
}

// "(*f(int a))" of "void (*f(int a))(void)": a function that returns a function pointer. Its
// name and parameters; false for any other group.
bool isFunctionReturningPointer(Token parentheses, const TokenDictionary& d, Token& name, Token& parameters)
{
    if (groupKindOf(parentheses, d) != kGroupParentheses)
        return false;
    const std::span<const Token> inside = d.getGroupTokens(parentheses);
    std::size_t i = 0;
    while (i < inside.size() && inside[i].isIdentifier())
        ++i;
    if (i >= inside.size() || !inside[i].isOperator(kOpMultiply))
        return false;
    while (i < inside.size() && (inside[i].isOperator(kOpMultiply) || inside[i].isKeyword(kKwConst)))
        ++i;
    if (i + 2 != inside.size() || !isNameToken(inside[i], d) || !isParenthesesToken(inside[i + 1], d))
        return false;
    name = inside[i];
    parameters = inside[i + 1];
    return true;
}

// "operator+", "A::operator=": the names the grouping gives operator methods.
bool isOperatorName(Token name, const TokenDictionary& d)
{
    if (groupKindOf(name, d) != kGroupCompoundName)
        return false;
    const std::span<const Token> tokens = d.getGroupTokens(name);
    if (tokens.empty())
        return false;
    if (tokens.front().isKeyword(kKwOperator))
        return true;
    return groupKindOf(tokens.back(), d) == kGroupCompoundName && !d.getGroupTokens(tokens.back()).empty() &&
           d.getGroupTokens(tokens.back()).front().isKeyword(kKwOperator);
}

bool isFileLike(const ObjectBlock* block)
{
    return asKindOf<ObjectFileBlock>(block) || asKindOf<NamespaceC>(block) ||
           asKindOf<ExternCBlockC>(block) || asKindOf<DefineBlockPre>(block);
}

} // namespace

bool startsControlStatement(Token token)
{
    for (const int keyword : {kKwIf, kKwFor, kKwWhile, kKwDo, kKwSwitch, kKwReturn, kKwTry, kKwThrow,
                              kKwBreak, kKwContinue, kKwGoto})
        if (token.isKeyword(keyword))
            return true;
    return false;
}

bool isMacroLikeWord(Token token, const TokenDictionary& d)
{
    if (!token.isIdentifier())
        return false;
    const std::string_view text = d.getText(token);
    bool letter = false;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z')
            return false;
        letter = letter || (c >= 'A' && c <= 'Z');
    }
    return letter && text.size() > 1;
}

std::size_t pointerDeclaratorName(Token parentheses, const TokenDictionary& d)
{
    if (groupKindOf(parentheses, d) != kGroupParentheses)
        return 0;
    const std::span<const Token> inside = d.getGroupTokens(parentheses);
    // The class of a member pointer, "(C::*f)", grouped as one name ending in "::".
    const auto memberOf = [&d](Token t) {
        return groupKindOf(t, d) == kGroupCompoundName && !d.getGroupTokens(t).empty() &&
               d.getGroupTokens(t).back().isOperator(kOpScope);
    };
    std::size_t i = 0;
    while (i < inside.size() && (inside[i].isIdentifier() || memberOf(inside[i])) && i + 1 < inside.size() &&
           !inside[i + 1].isOperator(kOpComma) && !isParenthesesToken(inside[i + 1], d))
        ++i; // calling conventions before the "*"
    if (i >= inside.size() ||
        !(inside[i].isOperator(kOpMultiply) || inside[i].isOperator(kOpAnd) || inside[i].isOperator(kOpXor)))
        return 0;
    ++i;
    while (i < inside.size() && (inside[i].isOperator(kOpMultiply) || inside[i].isKeyword(kKwConst) ||
                                 inside[i].isKeyword(kKwVolatile)))
        ++i;
    if (i >= inside.size() || !isNameToken(inside[i], d))
        return 0;
    const std::size_t name = i++;
    while (i < inside.size() && isBracketsToken(inside[i], d))
        ++i;
    // "(*f(int a))": a function returning the pointer, not a pointer of its own.
    return i == inside.size() ? name : 0;
}

bool isAttributeWord(Token token, const TokenDictionary& d)
{
    if (!token.isIdentifier())
        return false;
    const std::string_view text = d.getText(token);
    return text == "__attribute__" || text == "__attribute" || text == "__declspec";
}

// --- the first tokens ---------------------------------------------------------------------------

bool ParserMainC::isAnnotationStart(Token token)
{
    if (getLanguage() != SourceLanguage::Java || token.isGroup() || !token.isSymbol() ||
        getDictionary()->getText(token) != "@")
        return false;
    const Token next = peekToken();
    return next.isIdentifier() || groupKindOf(next, *getDictionary()) == kGroupDottedName ||
           groupKindOf(next, *getDictionary()) == kGroupTemplate || next.isKeyword(kKwInterface);
}

// "@interface": an annotation type, read as an interface. The token after the "@" is looked at
// only after an "@": a look past a statement's end would take the comments after it.
static bool isAnnotationTypeStart(Token at, ParserC& parser, const TokenDictionary& d)
{
    return at.isSymbol() && !at.isGroup() && d.getText(at) == "@" &&
           parser.peekToken().isKeyword(kKwInterface);
}

Token ParserMainC::readAnnotation(Token at)
{
    TokenDictionary& d = *getDictionary();
    std::vector<Token> tokens{at};
    Token name = nextToken();
    if (name.isEmpty())
        return d.addTokenGroup(tokens, 0);
    if (groupKindOf(name, d) == kGroupTemplate) {
        // "@Override <A> A get()": the type's reading joined the annotation's name and the
        // method's type parameters; the parameters go back to be read after the annotation.
        const std::span<const Token> parts = d.getGroupTokens(name);
        const auto less =
            std::find_if(parts.begin(), parts.end(), [](Token t) { return t.isOperator(kOpLess); });
        if (less != parts.begin() && less != parts.end()) {
            const std::vector<Token> named(parts.begin(), less);
            const std::vector<Token> rest(less, parts.end());
            removeTokensBefore(1);
            for (auto it = rest.rbegin(); it != rest.rend(); ++it)
                pushBackToken(*it);
            name = named.size() == 1 ? named.front() : d.addTokenGroup(named, kGroupDottedName);
        }
    }
    tokens.push_back(name);
    const Token arguments = nextToken();
    if (isParenthesesToken(arguments, d))
        tokens.push_back(arguments);
    else if (!arguments.isEmpty())
        ungetTokens(1);
    return d.addTokenGroup(tokens, 0);
}

Token ParserMainC::readTypeParameters(Token open)
{
    std::vector<Token> tokens{open};
    int depth = 1;
    constexpr std::size_t kMaxTokens = 4096;
    while (depth > 0 && tokens.size() < kMaxTokens) {
        const Token token = nextToken();
        if (token.isEmpty() || token.isOperator(kOpSemicolon) || token.isOperator(kOpOpenBrace) ||
            token.isOperator(kOpCloseBrace)) {
            if (!token.isEmpty())
                ungetTokens(1);
            break;
        }
        tokens.push_back(token);
        depth += angleDepthChange(token);
    }
    return getDictionary()->addTokenGroup(tokens, 0);
}

bool ParserMainC::isRecordStart(Token word)
{
    const TokenDictionary& d = *getDictionary();
    if (getLanguage() != SourceLanguage::Java || !isWord(word, d, "record"))
        return false;
    const Token name = nextToken();
    if (name.isEmpty())
        return false;
    const Token after = nextToken();
    ungetTokens(after.isEmpty() ? 1 : 2);
    return (name.isIdentifier() || groupKindOf(name, d) == kGroupTemplate) && isParenthesesToken(after, d);
}

Token ParserMainC::readDeclarationPrefix(Token first)
{
    TokenDictionary& d = *getDictionary();
    if (isAnnotationTypeStart(first, *this, d)) {
        m_annotationType = true;
        first = nextToken();
    }
    const bool typeParameters = getLanguage() == SourceLanguage::Java && first.isOperator(kOpLess);
    if ((first.isOperator() && !typeParameters) ||
        (isTypeDeclarationKeyword(first) && !isElaboratedTypeUse()) || isRecordStart(first))
        return first;
    std::vector<Token> group;
    group.reserve(8); // a prefix's few words without growing step by step
    if (isAnnotationStart(first))
        group.push_back(readAnnotation(first));
    else if (typeParameters)
        group.push_back(readTypeParameters(first));
    else
        group.push_back(first);
    if (isStandaloneMacroWord(first))
        return first;
    if (isCLike() && isTypeOperatorWord(first, d) && isParenthesesToken(peekToken(), d))
        group.push_back(nextToken());
    constexpr std::size_t kMaxWords = 256;
    while (group.size() < kMaxWords) {
        const Token token = nextToken();
        if (token.isEmpty())
            break;
        const bool java = getLanguage() == SourceLanguage::Java;
        if (java && isAnnotationTypeStart(token, *this, d)) {
            m_annotationType = true;
            continue;
        }
        if (isAnnotationStart(token)) {
            group.push_back(readAnnotation(token));
            continue;
        }
        if (java && token.isOperator(kOpLess)) {
            group.push_back(readTypeParameters(token));
            continue;
        }
        if (java && token.isOperator(kOpMinus) && isWord(group.back(), d, "non")) {
            // non-sealed: one modifier.
            const Token sealed = nextToken();
            if (isWord(sealed, d, "sealed"))
                continue;
            ungetTokens(sealed.isEmpty() ? 1 : 2);
            break;
        }
        if (isRecordStart(token)) {
            ungetTokens(1);
            break;
        }
        if (isCLike() && isDirectiveWord(token, d) && isLastTokenFirstOnLine()) {
            ungetTokens(1);
            break;
        }
        // "__BEGIN_DECLS\ntypedef void *iconv_t;", "Q_OBJECT\npublic:": the words before a
        // typedef or an access label stand alone.
        if (isCLike() && (token.isKeyword(kKwTypedef) || isAccessKeyword(token))) {
            ungetTokens(1);
            break;
        }
        if (isCLike() && isTypeOperatorWord(token, d) && isParenthesesToken(peekToken(), d)) {
            if (isAttributeWord(token, d) && group.size() > 1 && group.back().isIdentifier() &&
                !isTypeDeclarationKeyword(group[group.size() - 2])) {
                // "int v __attribute__((section("s")))": the attribute follows the declarator.
                ungetTokens(1);
                group.pop_back();
                ungetTokens(1);
                break;
            }
            // "__attribute__((packed))", "decltype(x)": the word and its arguments together.
            group.push_back(token);
            group.push_back(nextToken());
            continue;
        }
        if (isCLike() && isMacroLikeWord(token, d) && isParenthesesToken(peekToken(), d)) {
            // "Q_INVOKABLE Q_REVISION(6, 4) virtual bool f()": a macro call among the words.
            const Token arguments = nextToken();
            const Token after = isNextTokenOnNewLine() ? Token() : peekToken();
            if (!isNameBeforeMacroAndParameters(group, arguments) &&
                (isPrimitiveTypeKeyword(after) || isStorageModifierKeyword(after) ||
                 isMethodModifierKeyword(after) || after.isKeyword(kKwConst) || isNameToken(after, d))) {
                group.push_back(token);
                group.push_back(arguments);
                continue;
            }
            ungetTokens(1);
        }
        // extern "C" size_t f(const char *);: the linkage string is one of the words.
        const bool linkage = isCLike() && token.isString() && group.back().isKeyword(kKwExtern);
        if (linkage || isNameToken(token, d) || groupKindOf(token, d) == kGroupDottedName ||
            groupKindOf(token, d) == kGroupTemplate || isPrimitiveTypeKeyword(token) ||
            isStorageModifierKeyword(token) || isMethodModifierKeyword(token) ||
            isClassModifierKeyword(token) || isAccessKeyword(token) || token.isKeyword(kKwSynchronized) ||
            token.isOperator(kOpMultiply) || token.isOperator(kOpAnd) || token.isOperator(kOpLogicalAnd) ||
            (java && token.isKeyword(kKwDefault)) || (isCSharp() && token.isKeyword(kKwNew)) ||
            (isCLike() && (token.isKeyword(kKwFriend) || isAttributeGroup(token)))) {
            group.push_back(token);
            continue;
        }
        if (isTypeDeclarationKeyword(token)) {
            // "template <class T> class X;" declares a class template, it uses no type; so does
            // "template <class T> friend class X;" befriend one.
            const bool templateHead =
                isCLike() && (group.size() == 1 || (group.size() == 2 && group[1].isKeyword(kKwFriend))) &&
                isTemplateHeadGroup(group.front(), d);
            if (!templateHead && isElaboratedTypeUse()) {
                group.push_back(token);
                continue;
            }
            ungetTokens(1);
            break;
        }
        ungetTokens(1);
        if (isParenthesesToken(token, d) || isAssignmentOperator(token) || token.isOperator(kOpSemicolon) ||
            token.isOperator(kOpColon) || token.isOperator(kOpComma) || isBracketsToken(token, d) ||
            token.isOperator(kOpOpenBrace)) {
            // The name read last is the declarator's.
            if (group.size() > 1 && isNameToken(group.back(), d) && !isPrimitiveTypeKeyword(group.back())) {
                group.pop_back();
                ungetTokens(1);
            }
        }
        break;
    }
    return group.size() == 1 ? group.front() : d.addTokenGroup(group, 0);
}

bool ParserMainC::isElaboratedTypeUse()
{
    TokenDictionary& d = *getDictionary();
    int read = 0;
    const auto next = [&] {
        const Token token = nextToken();
        if (!token.isEmpty())
            ++read;
        return token;
    };
    const auto answer = [&](bool value) {
        ungetTokens(read);
        return value;
    };
    Token u = next();
    // enum class E, and attributes before the name.
    if (u.isKeyword(kKwClass) || u.isKeyword(kKwStruct) || isBracketsToken(u, d))
        u = next();
    if ((!isNameToken(u, d) && groupKindOf(u, d) != kGroupDottedName) || !hasMoreTokens())
        return answer(false);
    Token v = next();
    Token looked = v;
    if (isNameToken(v, d)) {
        if (isWord(v, d, "permits") || isWord(v, d, "final"))
            return answer(false);
        Token w = next();
        // class LLVM_GSL_POINTER LLVM_NODISCARD ArrayRef {: macros before the name.
        constexpr int kMaxWords = 8;
        for (int words = 0; isCLike() && words < kMaxWords && w.isIdentifier() && !isWord(w, d, "final") &&
                            (peekToken().isOperator(kOpOpenBrace) || peekToken().isOperator(kOpColon) ||
                             isWord(peekToken(), d, "final") || peekToken().isIdentifier());
             ++words)
            w = next();
        if (isWord(w, d, "final")) // class EXPORT Name final : Base
            return answer(false);
        if (isParenthesesToken(w, d) || w.isOperator(kOpAssign) || w.isOperator(kOpComma))
            return answer(true);
        looked = w;
    }
    if (looked.isOperator(kOpMultiply) || looked.isOperator(kOpAnd) || looked.isOperator(kOpSemicolon) ||
        isStorageModifierKeyword(looked))
        return answer(true);
    if (looked.isOperator(kOpColon) || looked.isOperator(kOpOpenBrace) || looked.isKeyword(kKwExtends) ||
        looked.isKeyword(kKwImplements) || isParenthesesToken(looked, d) || isDirectiveWord(looked, d) ||
        looked.isEmpty())
        return answer(false);
    return answer(true);
}

ObjectBlock* ParserMainC::declarationScope() const
{
    // Inside a preprocessor branch the block around it counts.
    ObjectBlock* container = getCurrentContainer();
    if (!isDirectiveBody(container))
        return container;
    for (auto it = m_stack->containers.rbegin();
         it != m_stack->containers.rend() && isDirectiveBody(container); ++it)
        container = it->get();
    return container;
}

bool ParserMainC::isStandaloneMacroWord(Token word)
{
    const TokenDictionary& d = *getDictionary();
    if (!isCLike() || !isMacroLikeWord(word, d) || !isNextTokenOnNewLine())
        return false;
    const Token next = peekToken();
    if (const auto* c = asKindOf<ClassC>(declarationScope())) {
        // "BOOST_FUSION_GPU_ENABLED\n map(map const& rhs)": an attribute of the constructor.
        if (next.isIdentifier() && d.getText(next) == c->getName().view()) {
            nextToken();
            const Token after = nextToken();
            ungetTokens(after.isEmpty() ? 1 : 2);
            if (isParenthesesToken(after, d))
                return false;
        }
        return !next.isEmpty() && !isParenthesesToken(next, d) && !next.isOperator(kOpScope) &&
               !next.isOperator(kOpColon) && !next.isOperator(kOpSemicolon) && !next.isOperator(kOpLess) &&
               !isAssignmentOperator(next);
    }
    // "QT_BEGIN_NAMESPACE\nclass QString;": elsewhere only before a declaration's keyword. Before
    // "inline" it is an attribute of the function that follows ("LLVM_READONLY\ninline T f()").
    return isTypeDeclarationKeyword(next) || next.isKeyword(kKwTemplate) || isTemplateHeadGroup(next, d) ||
           next.isKeyword(kKwTypedef) || next.isKeyword(kKwNamespace) || next.isKeyword(kKwExtern) ||
           next.isKeyword(kKwStatic);
}

bool ParserMainC::isStatementMacroWord(Token word)
{
    // "BOOST_MATH_STD_USING // ADL\n static const char* f = ...;": in a function's body, a
    // macro's word alone on its line before a declaration's specifier, another such word or a
    // statement's keyword ("BOOST_MATH_STD_USING\n if (x <= 1)").
    const TokenDictionary& d = *getDictionary();
    if (!isCLike() || !isMacroLikeWord(word, d) || !isNextTokenOnNewLine())
        return false;
    const ObjectBlock* scope = declarationScope();
    if (!scope || asKindOf<ClassC>(scope) || isFileLike(scope))
        return false;
    const Token next = peekToken();
    if (next.isKeyword(kKwStatic) || next.isKeyword(kKwConst) || next.isKeyword(kKwTypedef) ||
        isWord(next, d, "using") || (isMacroLikeWord(next, d) && !isParenthesesToken(next, d)) ||
        startsControlStatement(next))
        return true;
    // "BOOST_ASIO_CORO_YIELD\n net::post(std::move(self));": before a qualified name's call.
    if (groupKindOf(next, d) != kGroupCompoundName)
        return false;
    nextToken();
    const Token after = nextToken();
    ungetTokens(after.isEmpty() ? 1 : 2);
    return isParenthesesToken(after, d) || after.isOperator(kOpOpenParen) || after.isOperator(kOpCall);
}

Ref<Object> ParserMainC::declarationOrExpression(Token first)
{
    TokenDictionary& d = *getDictionary();
    // "Arrays.<T>sort(a);": a call with type arguments, whose name's grouping stopped at the "."
    // before them, declares nothing.
    if (getLanguage() == SourceLanguage::Java && groupKindOf(first, d) == kGroupDottedName &&
        !d.getGroupTokens(first).empty() && d.getGroupTokens(first).back().isOperator(kOpDot)) {
        resetToMark();
        return expressionStatement();
    }
    // "::new(p) T;": a creation at the global operator new, no declaration.
    const auto isNewOrDelete = [](Token t) {
        return t.isKeyword(kKwNew) || t.isKeyword(kKwDelete);
    };
    if (isCLike() &&
        ((first.isOperator(kOpScope) && isNewOrDelete(peekToken())) ||
         (first.isGroup() && d.getGroupTokens(first).size() == 2 &&
          d.getGroupTokens(first)[0].isOperator(kOpScope) && isNewOrDelete(d.getGroupTokens(first)[1])))) {
        resetToMark();
        return expressionStatement();
    }
    if (isStatementMacroWord(first)) {
        auto macro = make<MacroC>();
        macro->setDictionary(&d);
        macro->setNameToken(first);
        macro->setWordAlone(true);
        macro->setEndsItsLine(true);
        return macro;
    }
    const Token t = readDeclarationPrefix(first);
    if (!hasMoreTokens()) {
        resetToMark();
        return expressionStatement();
    }
    if (isRecordStart(t))
        return parseRecord(Token());
    if ((t.isGroup() && groupKindOf(t, d) == 0) || isPrimitiveTypeKeyword(t) ||
        groupKindOf(t, d) == kGroupTemplate)
        return parseDeclaration(t);
    if (t == first && isStandaloneMacroWord(t) && !asKindOf<ClassC>(declarationScope())) {
        auto tokens = make<TokenArray>(std::vector<Token>{t});
        return parseTokensOrEmpty(tokens.get());
    }
    if (t == first && isStandaloneMacroWord(t)) {
        // "Q_OBJECT" alone on its line in a class body: a macro's use, not a return type, nor
        // a name to bind to a class a type of the same spelling made.
        auto macro = make<MacroC>();
        macro->setDictionary(&d);
        macro->setNameToken(t);
        macro->setWordAlone(true);
        macro->setEndsItsLine(true);
        return macro;
    }
    if (isNameToken(t, d) || groupKindOf(t, d) == kGroupDottedName) {
        const Token u = nextToken();
        if (isNameToken(u, d) || isPrimitiveTypeKeyword(u))
            return parseTypeAndName(t, u);
        if (u.isKeyword(kKwEnum))
            return parseEnum(false, t);
        if (isTypeDeclarationKeyword(u))
            return parseClassDefinition(Token(), t, u);
        if (isParenthesesToken(u, d))
            return parseNameAndParentheses(t, u);
        return parseNameAndToken(t, u);
    }
    if (isAccessKeyword(t) || isStorageModifierKeyword(t) || isMethodModifierKeyword(t) ||
        isClassModifierKeyword(t)) {
        const Token u = nextToken();
        if (isRecordStart(u))
            return parseRecord(t);
        if (isNameToken(u, d))
            return parseTypeAndName(t, u);
        if (isTypeDeclarationKeyword(u))
            return parseClassDefinition(Token(), t, u);
        resetToMark();
        return expressionStatement();
    }
    if (!isTypeDeclarationKeyword(t)) {
        resetToMark();
        return expressionStatement();
    }
    if (t.isKeyword(kKwEnum))
        return parseEnum(false);
    return parseClassDefinition(Token(), Token(), t);
}

// --- what follows the prefix --------------------------------------------------------------------

Ref<Object> ParserMainC::parseDeclaration(Token prefix)
{
    TokenDictionary& d = *getDictionary();
    const Token u = nextToken();
    if (isRecordStart(u))
        return parseRecord(prefix);
    if (isCLike() && u.isOperator(kOpColon) && asKindOf<ClassC>(declarationScope())) {
        const std::vector<Token> words = prefixWords(prefix, d);
        if (!words.empty() && isPrimitiveTypeKeyword(words.back()))
            return parseVariable(prefix, Token(), u); // "long : 32;": an unnamed bit-field pads
    }
    if (isCSharp() && (u.isKeyword(kKwGet) || u.isKeyword(kKwSet)) && isParenthesesToken(peekToken(), d))
        return parseTypeAndName(prefix, u); // a method named get or set, outside a property
    if (isNameToken(u, d) || u.isKeyword(kKwEnum) || groupKindOf(u, d) == kGroupDottedName) {
        if (u.isKeyword(kKwEnum))
            return parseEnum(prefix.isKeyword(kKwTypedef), prefix);
        return parseTypeAndName(prefix, u);
    }
    if (isTypeDeclarationKeyword(u))
        return parseClassDefinition(Token(), prefix, u);
    if (isCLike() && groupKindOf(prefix, d) == kGroupTemplate && isDirectiveStart(u, false))
        if (Ref<Object> c = classChosenByBranches(prefix, u, getCurrentLine()))
            return c;
    if (u.isOperator(kOpOpenBrace)) {
        ungetTokens(1);
        return newNamedBlock(prefix);
    }
    if (startsStatement(u, prefix)) {
        if (!u.isEmpty())
            ungetTokens(1);
        auto tokens = make<TokenArray>(prefixWords(prefix, d));
        return parseTokensOrEmpty(tokens.get());
    }
    if (isParenthesesToken(u, d)) {
        if (groupKindOf(prefix, d) == kGroupTemplate)
            return parseNameAndParentheses(prefix, u);
        if (!isEmptyParentheses(u)) {
            const Token v = nextToken();
            if (isParenthesesToken(v, d)) {
                if (Ref<Object> function = functionReturningPointer(prefix, u, v))
                    return function;
                // int (*f)(int): the type is the prefix and the parameters, the name the group;
                // "(C::*g)() const": with the qualifiers of the member function.
                std::vector<Token> typeParts{prefix, v};
                Token next = nextToken();
                for (; isCLike() && (next.isKeyword(kKwConst) || next.isKeyword(kKwVolatile)) &&
                       typeParts.size() < 8;
                     next = nextToken())
                    typeParts.push_back(next);
                return parseVariable(d.addTokenGroup(typeParts, 0), u, next);
            }
            if (!v.isEmpty())
                ungetTokens(1);
        }
    }
    resetToMark();
    return expressionStatement();
}

Ref<Object> ParserMainC::functionReturningPointer(Token prefix, Token declarator, Token parameters)
{
    TokenDictionary& d = *getDictionary();
    Token name;
    Token own;
    if (!isCLike() || !isFunctionReturningPointer(declarator, d, name, own))
        return nullptr;
    // void (*f(int a))(void): f takes (int a) and returns "void (*)(void)", kept as written.
    const std::vector<Token> words = prefixWords(prefix, d);
    Ref<Object> made = parseMethod(prefix, name, own);
    std::vector<Token> returned;
    for (const Token word : words)
        if (!isStorageModifierKeyword(word) && !word.isKeyword(kKwInline) && !word.isKeyword(kKwExtern) &&
            !isTemplateHeadGroup(word, d))
            returned.push_back(word);
    returned.push_back(
        d.addTokenGroup(std::vector<Token>{Token(kOpMultiply, Token::kOperator)}, kGroupParentheses));
    returned.push_back(parameters);
    if (auto* method = asKindOf<MethodC>(made.get()))
        method->setReturnType(writtenType(returned, d).get());
    return made;
}

Ref<Object> ParserMainC::parseTypeAndName(Token prefix, Token name)
{
    TokenDictionary& d = *getDictionary();
    Token u = nextToken();
    // int v __attribute__((section("s"))) = f;: the attribute says nothing of the variable's
    // shape; a variable keeps it after its name as its declarator, as written.
    std::vector<Token> attributes{name};
    while (isCLike() && isAttributeWord(u, d) && isParenthesesToken(peekToken(), d)) {
        attributes.push_back(u);
        attributes.push_back(nextToken());
        u = nextToken();
    }
    if (isParenthesesToken(u, d))
        return parseTypeNameAndParentheses(prefix, name, u);
    if (isAssignmentOperator(u) || u.isOperator(kOpSemicolon) || u.isOperator(kOpColon) ||
        u.isOperator(kOpComma)) {
        Ref<Object> result = parseVariable(prefix, name, u);
        VariableC* declared = asKindOf<VariableC>(result.get());
        if (auto* statement = asKindOf<VariableStatementC>(result.get()))
            declared = statement->getVariable();
        if (declared && attributes.size() > 1 && declared->getDeclarator().isEmpty())
            declared->setDeclarator(d.addTokenGroup(attributes, 0));
        return result;
    }
    if (u.isOperator(kOpOpenBrace)) {
        ungetTokens(1);
        if (isCSharp() && asKindOf<ClassC>(getCurrentContainer())) {
            // A property: int X { get; set; }.
            const Token words[] = {prefix, name};
            Ref<BlockC> property = newNamedBlock(d.addTokenGroup(words, 0));
            return property;
        }
        if (isCLike()) {
            // int x{1}: a brace initialiser, the "{" read again.
            return parseVariable(prefix, name, u);
        }
        return parseVariable(prefix, name, Token());
    }
    if (u.isEmpty()) {
        resetToMark();
        return expressionStatement();
    }
    if (startsStatement(u, prefix)) {
        ungetTokens(1);
        return parseVariable(prefix, name, Token());
    }
    return parseVariable(prefix, name, u);
}

Ref<Object> ParserMainC::parseTypeNameAndParentheses(Token prefix, Token name, Token parentheses)
{
    TokenDictionary& d = *getDictionary();
    if (isAttributeWord(name, d) || (isCLike() && isMacroLikeWord(name, d))) {
        // "static void __attribute__ ((constructor)) init (void)": the attribute joins the prefix;
        // so does a macro that stands for one, "static void\n_X_ATTRIBUTE_PRINTF(1, 2)\nAudit(...)".
        const Token next = nextToken();
        if (isNameToken(next, d)) {
            const Token after = nextToken();
            if (isParenthesesToken(after, d)) {
                std::vector<Token> parts = prefixWords(prefix, d);
                parts.push_back(name);
                parts.push_back(parentheses);
                return parseTypeNameAndParentheses(d.addTokenGroup(parts, 0), next, after);
            }
            if (!after.isEmpty())
                ungetTokens(1);
        }
        if (!next.isEmpty())
            ungetTokens(1);
    }
    ObjectBlock* container = declarationScope();
    // "ar & boost::serialization::make_nvp(n, v);" in a body: a variable or parameter before
    // the "&" or "*" names no type, the statement is an expression.
    if (const std::vector<Token> words = prefixWords(prefix, d);
        isCLike() && words.size() == 2 && words[0].isIdentifier() &&
        (words[1].isOperator(kOpAnd) || words[1].isOperator(kOpMultiply)) && !asKindOf<ClassC>(container) &&
        !isFileLike(container) && findField(words[0], container)) {
        resetToMark();
        return expressionStatement();
    }
    // An operator's name and parentheses always declare a method: "T &operator>>(T &, U &);".
    const bool operatorName = isOperatorName(name, d);
    if (asKindOf<ClassC>(container) || prefix.isKeyword(kKwVoid) || operatorName)
        return parseMethod(prefix, name, parentheses);
    const std::vector<Token> words = prefixWords(prefix, d);
    for (const Token word : words) {
        if (word.isKeyword(kKwExtern) || word.isKeyword(kKwVoid))
            return parseMethod(prefix, name, parentheses);
        // After "template <…>" a name and parentheses declare a function template.
        if (word.isGroup() && !d.getGroupTokens(word).empty() &&
            d.getGroupTokens(word).front().isKeyword(kKwTemplate))
            return parseMethod(prefix, name, parentheses);
    }
    const Token u = nextToken();
    if (endsMethodHead(u) || (isCLike() && isCppMethodTail(u, d, true))) {
        ungetTokens(1);
        return parseMethod(prefix, name, parentheses);
    }
    // At file level "int f();" declares a function, as compilers read it; in C, which has no
    // constructors, so does "bool_t f(XDR *, u_int);".
    if (!asKindOf<MethodC>(container) && !asKindOf<ConditionalC>(container) &&
        !asKindOf<StatementsBlockC>(container) &&
        (isParameterList(parentheses) ||
         ((isEmptyParentheses(parentheses) && isFileLike(container)) ||
          (isPlainC(&d) && (isFileLike(container) || isDirectiveBody(container)))))) {
        if (!u.isEmpty())
            ungetTokens(1);
        return parseMethod(prefix, name, parentheses);
    }
    if (!u.isOperator(kOpSemicolon) && !u.isOperator(kOpComma) && !u.isEmpty())
        ungetTokens(1);
    Ref<Object> variable = parseVariable(prefix, name, parentheses);
    if (u.isOperator(kOpComma)) {
        pushBackSharedPrefix(prefix);
        m_declaratorFollows = true; // "T a(1), b(2);": b is a further declarator of a's declaration
    }
    return variable;
}

Ref<Object> ParserMainC::parseNameAndParentheses(Token name, Token parentheses)
{
    TokenDictionary& d = *getDictionary();
    ObjectBlock* container = declarationScope();
    const bool classBody = asKindOf<ClassC>(container) != nullptr;
    const bool fileLike = isFileLike(container);
    const bool endsLine = isNextTokenOnNewLine();
    const Token u = nextToken();
    const bool plain = name.isIdentifier();
    if (u.isEmpty()) {
        if (!plain)
            return parseMethod(Token(), name, parentheses);
        return macroCall(name, parentheses, endsLine);
    }
    const auto typedVariable = [&](Token declared, Token after) {
        const Token parts[] = {name, parentheses};
        return parseVariable(d.addTokenGroup(parts, 0), declared, after);
    };
    if (!isNameToken(name, d) || (!classBody && !fileLike)) {
        if (isCLike() && groupKindOf(u, d) == kGroupCompoundName && !d.getGroupTokens(u).empty() &&
            d.getGroupTokens(u).front().isOperator(kOpScope)) {
            resetToMark(); // "TRAITS(char_type)::copy(s, n);": a member of what the call names
            return expressionStatement();
        }
        if (u.isOperator(kOpCloseBrace) && plain && isCLike()) {
            // "ENTRY(a, b)\n}": a macro's call ends the block without ";".
            ungetTokens(1);
            return macroCall(name, parentheses, endsLine);
        }
        if (u.isOperator(kOpOpenBrace)) {
            if (plain) {
                ungetTokens(1);
                return macroCall(name, parentheses, endsLine);
            }
            // The tokens before the "{" are a statement of their own; the block is read next.
            resetToMark();
            return expressionStatement();
        }
        if (u.isOperator(kOpSemicolon) || u.isOperator(kOpComma)) {
            resetToMark();
            return expressionStatement();
        }
        if (u.isIdentifier()) {
            const Token v = nextToken();
            // "ICL_const_FORALL(T, it, c)\n  x = f(x);": a loop's macro ending its line heads
            // the assignment on the next, no declaration of x.
            if (endsLine && plain && isCLike() && isAssignmentOperator(v)) {
                ungetTokens(2);
                return macroCall(name, parentheses, endsLine);
            }
            if (v.isOperator(kOpSemicolon) || isAssignmentOperator(v))
                return typedVariable(u, v);
            if (!v.isEmpty())
                ungetTokens(1);
        } else if (isParenthesesToken(u, d) && isCLike() && isNameToken(name, d) &&
                   pointerDeclaratorName(parentheses, d) != 0) {
            // A local pointer to a function: "T (*fp)(int);".
            const Token typeParts[] = {name, u};
            return parseVariable(d.addTokenGroup(typeParts, 0), parentheses, nextToken());
        } else if (u.isOperator() ||
                   (isParenthesesToken(u, d) && isCLike() && plain && !classBody && !fileLike)) {
            // "X_PFX(free)(p);" in a body: the function a macro's call names, called.
            resetToMark();
            return expressionStatement();
        }
    } else {
        if (u.isOperator(kOpSemicolon)) {
            const auto* c = asKindOf<ClassC>(container);
            if (!plain || (c && d.getText(c->getNameToken()) == d.getText(name))) {
                ungetTokens(1);
                return parseMethod(Token(), name, parentheses);
            }
        } else if (endsMethodHead(u) || (isCLike() && isCppMethodTail(u, d, false))) {
            ungetTokens(1);
            return parseMethod(Token(), name, parentheses);
        } else if (isParenthesesToken(u, d)) {
            // T (*xRowid)(cursor*, T*): a pointer to a function whose return type is a name.
            if (isCLike() && pointerDeclaratorName(parentheses, d) != 0) {
                // "S (T::*ptr)(A) const;": a member function's qualifiers join its parameters.
                std::vector<Token> typeParts{name, u};
                Token after = nextToken();
                while ((after.isKeyword(kKwConst) || after.isKeyword(kKwVolatile)) && typeParts.size() < 8) {
                    typeParts.push_back(after);
                    after = nextToken();
                }
                return parseVariable(d.addTokenGroup(typeParts, 0), parentheses, after);
            }
            if (Ref<Object> function = functionReturningPointer(name, parentheses, u))
                return function;
            // operator ()(int x): the name and its own parentheses, then the parameters.
            if (!isParameterList(parentheses)) {
                const Token v = nextToken();
                if (v.isOperator(kOpSemicolon) || v.isOperator(kOpOpenBrace)) {
                    ungetTokens(1);
                    const Token parts[] = {name, parentheses};
                    return parseMethod(Token(), d.addTokenGroup(parts, kGroupCompoundName), u);
                }
                if (!v.isEmpty())
                    ungetTokens(1);
            }
        } else if (isNameToken(u, d)) {
            const Token v = nextToken();
            // "any() BOOST_NOEXCEPT : content(0) {}", "X(X &&) BOOST_NOEXCEPT_IF(c);": an attribute
            // macro after a constructor's parameters, or before its initialisers.
            const auto* owner = asKindOf<ClassC>(container);
            const std::span<const Token> parts =
                name.isGroup() ? d.getGroupTokens(name) : std::span<const Token>();
            const Token own = parts.size() == 2 && parts[0].isOperator(kOpComplement) ? parts[1] : name;
            // "class basic_format<C>::pump { ~pump() ... }": the class's own name is the last part.
            Token ownerName = owner ? owner->getNameToken() : Token();
            if (groupKindOf(ownerName, d) == kGroupCompoundName && !d.getGroupTokens(ownerName).empty())
                ownerName = d.getGroupTokens(ownerName).back();
            const bool constructor = owner && own.isIdentifier() && d.getText(own) == d.getText(ownerName);
            if (isCLike() && u.isIdentifier() && isMacroLikeWord(u, d) &&
                (constructor || (plain && v.isOperator(kOpColon)))) { // "~any() BOOST_NOEXCEPT {" too
                ungetTokens(v.isEmpty() ? 1 : 2);
                return parseMethod(Token(), name, parentheses);
            }
            if (u.isIdentifier() && (v.isOperator(kOpSemicolon) || isAssignmentOperator(v)))
                return typedVariable(u, v);
            // "PROFILE(char)\nPROFILE(short)\n": macro calls a line each, no prototype.
            const bool macroLines = endsLine && isMacroLikeWord(u, d) && isNextTokenOnNewLine();
            // "__attribute__ ((constructor))" on a line of its own before the function's name;
            // "XMLPARSEAPI(XML_Parser)" on its own before a prototype at file level.
            if ((!endsLine || isAttributeWord(name, d) || (fileLike && !classBody && isParameterList(v))) &&
                !macroLines && isParenthesesToken(v, d) && (isEmptyParentheses(v) || isParameterList(v))) {
                const Token parts[] = {name, parentheses};
                return parseMethod(d.addTokenGroup(parts, 0), u, v);
            }
            if (!v.isEmpty())
                ungetTokens(1);
        } else if (isDirectiveWord(u, d)) {
            if (!plain) {
                ungetTokens(1);
                return parseMethod(Token(), name, parentheses);
            }
        }
    }
    ungetTokens(1);
    if (!plain) {
        resetToMark();
        return expressionStatement();
    }
    return macroCall(name, parentheses, endsLine);
}

Ref<Object> ParserMainC::parseNameAndToken(Token name, Token next)
{
    if (next.isOperator(kOpOpenBrace)) {
        // "detail::relaxed_equal{}(a, b);", "std::vector<int>{1, 2}.size();": in a function's
        // body a qualified or template type before a brace list on its line makes a temporary.
        const TokenDictionary& d = *getDictionary();
        const ObjectBlock* scope = declarationScope();
        const int kind = groupKindOf(name, d);
        if (isCLike() && !isPlainC(&d) && (kind == kGroupCompoundName || kind == kGroupTemplate) &&
            !isLastTokenFirstOnLine() && scope && !asKindOf<ClassC>(scope) && !isFileLike(scope)) {
            resetToMark();
            return expressionStatement();
        }
        ungetTokens(1);
        return newNamedBlock(name);
    }
    if (next.isOperator(kOpColon) && isCLike() && asKindOf<ClassC>(getCurrentContainer()) &&
        (isWord(name, *getDictionary(), "Q_SIGNALS") || isWord(name, *getDictionary(), "signals"))) {
        // Qt's signal section: the macro stands for "public".
        auto scope = make<ScopeStatementC>();
        scope->setDictionary(getDictionary());
        scope->setKeyword(Token(kKwPublic, Token::kKeyword));
        scope->setMacro(name, true);
        return scope;
    }
    if (next.isOperator(kOpColon) && name.isIdentifier()) {
        auto label = make<LabelStatementC>();
        label->setDictionary(getDictionary());
        label->setLabel(name);
        if (peekToken().isOperator(kOpSemicolon)) {
            nextToken();
            label->setBeforeEmptyStatement(true);
        }
        return label;
    }
    if (isCLike() && name.isIdentifier() && (next.isOperator(kOpCloseBrace) || next.isEmpty()) &&
        !isFileLike(getCurrentContainer()) && !asKindOf<ClassC>(getCurrentContainer())) {
        // "BOOST_CATCH_END\n}": a macro's word alone ends the block, with no ";" of its own.
        if (!next.isEmpty())
            ungetTokens(1);
        auto macro = make<MacroC>();
        macro->setDictionary(getDictionary());
        macro->setNameToken(name);
        macro->setWordAlone(true);
        macro->setEndsItsLine(true);
        return macro;
    }
    if (isCLike() && (next.isKeyword(kKwTypedef) || next.isKeyword(kKwNamespace) ||
                      next.isKeyword(kKwTemplate) || isAccessKeyword(next))) {
        // "__BEGIN_DECLS\ntypedef void *iconv_t;", "Q_OBJECT\npublic:": a macro's word alone,
        // then the declaration or label.
        ungetTokens(1);
        auto tokens = make<TokenArray>(std::vector<Token>{name});
        return parseTokensOrEmpty(tokens.get());
    }
    resetToMark();
    return expressionStatement();
}

Ref<Object> ParserMainC::macroCall(Token name, Token arguments, bool endsLine)
{
    ParserExpressionC reader(this);
    Ref<StatementC> statement = reader.parseMacroCall(name, arguments);
    // "PROFILE(char)" at the end of its line, no ";" after it, a loop's macro before the block
    // it heads ("list_for_each(p, &head) {") or the last statement of a block: a ";" printed
    // would be new.
    const Token after = peekToken();
    // "BGL_FORALL_VERTICES_T(v, G, Graph) put(color, v, c);": a loop's macro before the
    // statement it heads on the same line, in a function's body.
    const ObjectBlock* scope = declarationScope();
    const bool heads = isMacroLikeWord(name, *getDictionary()) && scope && !asKindOf<ClassC>(scope) &&
                       !isFileLike(scope) && (after.isIdentifier() || startsControlStatement(after));
    if (auto* macro = asKindOf<MacroC>(statement.get());
        macro && isCLike() && !after.isOperator(kOpSemicolon) &&
        (endsLine || heads || after.isOperator(kOpOpenBrace) || after.isOperator(kOpCloseBrace) ||
         after.isEmpty()))
        macro->setEndsItsLine(true);
    takeOperator(*this, kOpSemicolon);
    return statement;
}

// --- the sub-parsers ----------------------------------------------------------------------------

Ref<Object> ParserMainC::parseVariable(Token prefix, Token name, Token next)
{
    ParserVariableC reader(this);
    Ref<Object> result = reader.parseVariable(prefix, name, next);
    m_declaratorFollows = reader.isDeclaratorFollowing();
    VariableC* declared = asKindOf<VariableC>(result.get());
    if (auto* statement = asKindOf<VariableStatementC>(result.get()))
        declared = statement->getVariable();
    if (declared)
        declared->setDeclaredWithPrevious(std::exchange(m_furtherDeclarator, false));
    if (auto* statement = asKindOf<VariableStatementC>(result.get()); statement && statement->getVariable())
        statement->getVariable()->setLineNumber(getCurrentLine());
    if (auto* variable = asKindOf<VariableC>(result.get())) {
        variable->setLineNumber(getCurrentLine());
        if (!asKindOf<ClassC>(getCurrentContainer())) {
            auto statement = make<VariableStatementC>();
            statement->setVariable(variable);
            return statement;
        }
    }
    return result;
}

Ref<Object> ParserMainC::parseMethod(Token prefix, Token name, Token parameters)
{
    const int line = getCurrentLine();
    Ref<MethodC> method;
    {
        ParserMethodC reader(this);
        method = reader.parseMethodHead(prefix, name, parameters);
        if (reader.getPendingObject() && !getPendingObject())
            setPendingObject(reader.getPendingObject());
    }
    method->setLineFirst(line);
    // A prototype ends at its ";", lines after a template head or a long parameter list.
    method->setLineLast(std::max(getCurrentLine(), readerLine()));
    if (!method->isDeclarationOnly()) {
        ObjectBlock* container = getCurrentContainer();
        method->linkParent(container);
        parseBlockBody(method.get());
        if (auto* owner = asKindOf<ClassC>(method->getNamespace()); owner && owner != container)
            owner->addChild(method.get());
    }
    method->compact();
    return method;
}

Ref<Object> ParserMainC::parseClassDefinition(Token extra, Token prefix, Token keyword)
{
    if (keyword.isKeyword(kKwEnum))
        return parseEnum(prefix.isKeyword(kKwTypedef), prefix);
    int line = getCurrentLine();
    Ref<ClassC> c;
    {
        ParserClassC reader(this);
        reader.setAnnotationType(std::exchange(m_annotationType, false) && keyword.isKeyword(kKwInterface));
        c = reader.parseClass(extra, prefix, keyword);
    }
    if (!c) {
        resetToMark();
        return expressionStatement();
    }
    if (const Ref<BlockIfPre> chain = std::exchange(m_headChain, nullptr)) {
        c->addChild(chain.get());
        line = std::min(line, m_headChainLine);
    }
    c->setLineFirst(line);
    ObjectPoolC* pool = getObjectPool();
    if (pool && !c->getNameToken().isEmpty())
        pool->getNamespace(c->getNameToken());
    if (c->isDeclarationOnly()) {
        c->setLineLast(line);
        return c;
    }
    readClassTail(*c, prefix);
    if (isCLike() && !asKindOf<InterfaceC>(c.get()) && ClassC::isInterfaceCandidate(*c)) {
        auto interface = make<InterfaceC>();
        interface->copyFrom(*c);
        interface->linkParent(getCurrentContainer());
        // The members taken over must not point to the class that is dropped.
        for (int i = 0; i < interface->getChildCount(); ++i)
            if (auto* member = asKindOf<ObjectTokenized>(interface->getChild(i));
                member && member->getParent() == c.get())
                member->linkParent(interface.get());
        if (pool)
            pool->replaceUnresolvedBlock(c.get(), interface.get());
        c = interface;
    }
    c->compact();
    return c;
}

void ParserMainC::readClassTail(ClassC& c, Token prefix)
{
    TokenDictionary& d = *getDictionary();
    c.linkParent(getCurrentContainer());
    parseBlockBody(&c);
    // No declarator follows a Java or C# class's body; reading on would take the comments
    // after it into the container ahead of the class.
    if (!isCLike())
        return;
    Token u = nextToken();
    // "} __attribute__((packed)) Name;": the attribute is the type's, the names follow.
    while (isAttributeWord(u, d) && isParenthesesToken(peekToken(), d)) {
        nextToken();
        u = nextToken();
    }
    if (u.isEmpty() || u.isOperator(kOpSemicolon))
        return;
    if (isCLike() && (u.isOperator(kOpMultiply) || u.isOperator(kOpAnd))) {
        readPointerDeclaratorsAfterBody(c, prefix);
        return;
    }
    // "} rows[2];" reads as one name group whose first word is the declarator's name.
    const std::span<const Token> parts =
        u.isGroup() && isNameToken(u, d) ? d.getGroupTokens(u) : std::span<const Token>();
    const Token word = !parts.empty() && parts.front().isIdentifier() ? parts.front() : u;
    if (!word.isIdentifier() || !isCLike() || (word != u && prefix.isKeyword(kKwTypedef))) {
        ungetTokens(1);
        return;
    }
    if (!c.getNameToken().isEmpty()) {
        ungetTokens(1);
        pushBackToken(c.getNameToken());
        pushBackStorageWords(prefix);
        m_declaratorFollows = true; // "struct S { } s;": s is declared with the struct
        return;
    }
    auto* structure = asKindOf<StructC>(&c);
    if (!structure) {
        pushBackToken(u);
        pushBackToken(Token());
        return;
    }
    if (prefix.isKeyword(kKwTypedef)) {
        structure->setNameToken(u);
        const Token v = nextToken();
        if (v.isOperator(kOpSemicolon))
            return;
        if (v.isOperator(kOpComma)) {
            // typedef struct { } A, *PA;: "typedef A *PA;" is read next, as a further declarator.
            pushBackToken(u);
            pushBackToken(Token(kKwTypedef, Token::kKeyword));
            m_declaratorFollows = true;
            return;
        }
        if (v.isIdentifier()) {
            ungetTokens(1);
            pushBackToken(u);
            return;
        }
        if (!v.isEmpty())
            ungetTokens(1);
        return;
    }
    const std::string named = std::string(d.getText(word)) + "_Struct";
    structure->setNameToken(d.getToken(named));
    ungetTokens(1);
    pushBackToken(structure->getNameToken());
    pushBackStorageWords(prefix);
    m_declaratorFollows = true;
}

void ParserMainC::pushBackStorageWords(Token prefix)
{
    const TokenDictionary& d = *getDictionary();
    std::vector<Token> words;
    if (prefix.isGroup() && d.getGroupType(prefix) == 0) {
        const std::span<const Token> tokens = d.getGroupTokens(prefix);
        words.assign(tokens.begin(), tokens.end());
    } else if (!prefix.isEmpty()) {
        words.push_back(prefix);
    }
    // Pushed last to first: each goes in before the one pushed before it.
    for (auto word = words.rbegin(); word != words.rend(); ++word)
        if (isStorageModifierKeyword(*word) || word->isKeyword(kKwConst) || word->isKeyword(kKwVolatile))
            pushBackToken(*word);
}

void ParserMainC::readPointerDeclaratorsAfterBody(ClassC& c, Token prefix)
{
    TokenDictionary& d = *getDictionary();
    // "} *p, q[4];": the name after the stars names an anonymous type, as a plain declarator does.
    int read = 1;
    Token declared;
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        ++read;
        if (token.isOperator(kOpMultiply) || token.isOperator(kOpAnd) || token.isKeyword(kKwConst))
            continue;
        if (isNameToken(token, d))
            declared = token;
        break;
    }
    ungetTokens(read);
    const std::span<const Token> parts = d.getGroupTokens(declared);
    const Token word = declared.isGroup() && !parts.empty() ? parts.front() : declared;
    if (!word.isIdentifier())
        return;
    if (c.getNameToken().isEmpty())
        c.setNameToken(d.getToken(std::string(d.getText(word)) + "_Struct"));
    pushBackToken(c.getNameToken());
    if (prefix.isKeyword(kKwTypedef)) {
        pushBackToken(Token(kKwTypedef, Token::kKeyword)); // typedef struct { } *PX;
        return;
    }
    // "static struct S { } *p;": p is declared with the struct, with its storage words.
    pushBackStorageWords(prefix);
    m_declaratorFollows = true;
}

bool ParserMainC::branchesHoldClassHeads(bool templateHeadRead)
{
    // Read ahead on the plain reader, which still holds the lines as written; nothing moves.
    const TokenDictionary& d = *getDictionary();
    const SkipWhiteSpaceTokenParser* skipper = getSkippingReader();
    const TokenParser* raw = skipper ? skipper->getSource() : nullptr;
    if (!raw || !isReaderAtBuffer())
        return false;
    constexpr int kMaxTokens = 4096;
    int at = 0;
    // The significant tokens of the next line with any; false at the end of the input.
    std::vector<Token> line;
    const auto nextLine = [&] {
        line.clear();
        bool comment = false; // inside a block comment
        for (; at < kMaxTokens; ++at) {
            const Token token = raw->peekAt(at);
            if (token.isEmpty())
                return !line.empty();
            if (token.isLineContinuation() && raw->peekAt(at + 1).isNewline()) {
                ++at;
                continue;
            }
            if (token.isNewline() && !line.empty()) {
                ++at;
                return true;
            }
            if (token.isOperator(kOpLineComment)) {
                while (!raw->peekAt(at + 1).isEmpty() && !raw->peekAt(at + 1).isNewline())
                    ++at;
                continue;
            }
            comment = token.isComment() || (comment && !token.isNewline());
            if (!comment && !token.isWhiteSpace() && !token.isNewline())
                line.push_back(token);
        }
        return false;
    };
    // A directive line's word: "else" of "#else" or of "#" and "else" apart; empty for any
    // other line.
    const auto directive = [&]() -> std::string_view {
        if (line.empty())
            return {};
        const std::string_view text = d.getText(line.front());
        if (text == "#" || line.front().isPreString())
            return line.size() > 1 ? d.getText(line[1]) : std::string_view();
        return text.size() > 1 && text.front() == '#' ? text.substr(1) : std::string_view();
    };
    if (!nextLine()) // the rest of the "#if" line
        return false;
    int branches = 0;
    int words = 0; // lines of the branch so far
    bool keyword = false;
    while (nextLine()) {
        const std::string_view word = directive();
        if (!word.empty()) {
            if (words == 0 || !keyword)
                return false;
            ++branches;
            words = 0;
            keyword = false;
            if (word == "else" || word == "elif")
                continue;
            if (word != "endif" || !nextLine()) // a chain inside, or another directive
                return false;
            return branches >= 2 && directive().empty() && line.front().isOperator(kOpOpenBrace);
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            const Token token = line[i];
            if (token.isOperator(kOpSemicolon) || token.isOperator(kOpOpenBrace) ||
                token.isOperator(kOpCloseBrace))
                return false;
            const bool opens =
                token.isKeyword(kKwClass) || token.isKeyword(kKwStruct) || token.isKeyword(kKwUnion);
            if (words == 0 && i == 0 && !opens && (templateHeadRead || !token.isKeyword(kKwTemplate)))
                return false;
            keyword = keyword || opens;
        }
        ++words;
    }
    return false;
}

Ref<Object> ParserMainC::classChosenByBranches(Token prefix, Token directive, int line)
{
    TokenDictionary& d = *getDictionary();
    const bool opens =
        directive.isKeyword(kPreIf) || directive.isKeyword(kPreIfdef) || directive.isKeyword(kPreIfndef);
    if (!isCLike() || m_headChain || !opens || !branchesHoldClassHeads(!prefix.isEmpty()))
        return nullptr;
    Ref<PreprocessorC> parsed;
    {
        ParserPre reader(this);
        parsed = reader.parseDirective(directive);
    }
    auto* opening = asKindOf<IfPre>(parsed.get());
    if (!opening)
        return parsed;
    {
        ParserClassC reader(this);
        m_headChain = reader.readHeadChain(*opening);
    }
    m_headChainLine = line;
    Token keyword = nextToken();
    if (prefix.isEmpty() && isTemplateHeadGroup(keyword, d)) {
        prefix = keyword;
        keyword = nextToken();
    }
    Ref<Object> c = parseClassDefinition(Token(), prefix, keyword);
    m_headChain = nullptr;
    return c;
}

Ref<Object> ParserMainC::parseEnum(bool isTypedef, Token prefix)
{
    if (getLanguage() == SourceLanguage::Java)
        return parseJavaEnum(prefix);
    TokenDictionary& d = *getDictionary();
    const int line = getCurrentLine();
    auto values = make<EnumC>();
    values->setDictionary(&d);
    // The words from "enum" to the "{" as written ("class E : int"), for printers.
    std::vector<Token> head;
    const auto next = [&] {
        const Token read = nextToken();
        head.push_back(read);
        return read;
    };
    Token t = next();
    while (isCLike() && isAttributeWord(t, d) && isParenthesesToken(peekToken(), d)) {
        next();
        t = next();
    }
    if (t.isKeyword(kKwClass) || t.isKeyword(kKwStruct))
        t = next(); // enum class
    while (isBracketsToken(t, d))
        t = next();
    if (isNameToken(t, d) || groupKindOf(t, d) == kGroupDottedName) {
        if (isTypedef)
            values->setTag(t);
        else
            values->setNameToken(t);
        t = next();
    }
    // The underlying type (enum E : int) or the interfaces of a Java enum.
    if (t.isOperator(kOpColon) || t.isKeyword(kKwImplements)) {
        constexpr int kMaxTypeTokens = 256;
        for (int i = 0;
             i < kMaxTypeTokens && !t.isEmpty() && !t.isOperator(kOpOpenBrace) && !t.isOperator(kOpSemicolon);
             ++i)
            t = next();
    }
    head.pop_back();
    if (isCLike()) {
        values->setHead(head.empty() ? Token() : head.size() == 1 ? head.front() : d.addTokenGroup(head, 0));
        values->setTypedef(isTypedef);
    }
    values->setLines(line, line);
    if (t.isOperator(kOpSemicolon) || t.isEmpty())
        return values;
    if (!t.isOperator(kOpOpenBrace)) {
        ungetTokens(1);
        return values;
    }
    Token pending;
    bool added = true;
    bool afterComma = false;
    bool commaOwed = false; // a name was added before a line, and no comma read after it yet
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpCloseBrace)) {
            if (!added)
                values->addValue(pending, nullptr);
            added = true;
            values->setLastComma(afterComma);
            break;
        }
        if (isDirectiveStart(token, false)) {
            if (const Ref<PreprocessorC> line = addDirectiveInside(token)) {
                if (!added)
                    values->addValue(pending, nullptr);
                commaOwed = commaOwed || !added;
                added = true;
                values->addLine(line.get());
            }
            continue;
        }
        afterComma = token.isOperator(kOpComma);
        if (token.isIdentifier()) {
            if (!added)
                values->addValue(pending, nullptr);
            pending = token;
            added = false;
            commaOwed = false;
        } else if (token.isOperator(kOpComma)) {
            if (!added)
                values->addValue(pending, nullptr);
            else if (commaOwed)
                values->setCommaAfterLastLine(); // "a\n#ifdef X\n, b"
            added = true;
            commaOwed = false;
        } else if (token.isOperator(kOpAssign)) {
            ParserExpressionC reader(this);
            Ref<ExpressionC> value = reader.parseExpression();
            if (!added)
                values->addValue(pending, value.get());
            added = true;
            afterComma = reader.getLastToken().isOperator(kOpComma);
            commaOwed = !afterComma;
        }
    }
    values->setLines(line, std::max(line, readerLine()));
    Token u = nextToken();
    while (isCLike() && isAttributeWord(u, d) && isParenthesesToken(peekToken(), d)) {
        nextToken();
        u = nextToken();
    }
    if (u.isEmpty() || u.isOperator(kOpSemicolon))
        return values;
    if (!isNameToken(u, d) || !isCLike()) {
        ungetTokens(1);
        return values;
    }
    if (isTypedef) {
        values->setNameToken(u);
        const Token after = nextToken();
        if (after.isOperator(kOpComma)) {
            // typedef enum { } E, *PE;: "typedef E *PE;" is read next, as a further declarator.
            pushBackToken(u);
            pushBackToken(Token(kKwTypedef, Token::kKeyword));
            m_declaratorFollows = true;
        } else if (!after.isOperator(kOpSemicolon) && !after.isEmpty()) {
            ungetTokens(2);
        }
        return values;
    }
    if (values->getNameToken().isEmpty())
        values->setNameToken(d.getToken(std::string(d.getText(u)) + "_Enum"));
    ungetTokens(1);
    pushBackToken(values->getNameToken());
    pushBackToken(Token(kKwEnum, Token::kKeyword));
    pushBackStorageWords(prefix);
    m_declaratorFollows = true;
    return values;
}

Ref<Object> ParserMainC::parseJavaEnum(Token prefix)
{
    TokenDictionary& d = *getDictionary();
    const int line = getCurrentLine();
    // The enum is a class of its own: its modifiers, annotations, name and interfaces as a
    // class has them; its constants first among its children.
    auto owner = make<EnumClassC>();
    owner->setDictionary(&d);
    owner->setLineFirst(line);
    {
        ParserClassC reader(this);
        if (!prefix.isEmpty())
            reader.applyModifiers(*owner, prefix);
        reader.parseClassHead(*owner);
    }
    auto values = make<EnumC>();
    values->setDictionary(&d);
    values->setNameToken(owner->getNameToken());
    if (ObjectPoolC* pool = getObjectPool(); pool && !owner->getNameToken().isEmpty())
        pool->getNamespace(owner->getNameToken());
    owner->linkParent(getCurrentContainer());
    owner->addChild(values.get());
    if (owner->isDeclarationOnly() || !nextToken().isOperator(kOpOpenBrace)) {
        owner->compact();
        return owner;
    }
    // The constants: a name, its constructor's arguments, a body of its own; up to the ";"
    // that the members follow, or the "}" that ends the enum.
    if (readEnumConstants(*owner, *values)) {
        owner->setLineLast(getCurrentLine());
        owner->compact();
        return owner;
    }
    owner->setConstantsEnd(true);
    parseBlock(owner.get());
    owner->compact();
    return owner;
}

bool ParserMainC::readEnumConstants(EnumClassC& owner, EnumC& values)
{
    TokenDictionary& d = *getDictionary();
    const PushedContainer pushed(*this, &owner);
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpCloseBrace))
            return true;
        if (token.isOperator(kOpSemicolon))
            return false;
        if (isAnnotationStart(token)) {
            readAnnotation(token);
            continue;
        }
        if (!token.isIdentifier())
            continue;
        const Token arguments = isParenthesesToken(peekToken(), d) ? nextToken() : Token();
        const bool body = peekToken().isOperator(kOpOpenBrace);
        if (arguments.isEmpty() && !body) {
            values.addValue(token, nullptr);
            continue;
        }
        Ref<CallExpressionC> constructor;
        if (!arguments.isEmpty()) {
            constructor = make<CallExpressionC>();
            constructor->setDictionary(&d);
            constructor->setNameToken(token);
            if (!isEmptyParentheses(arguments)) {
                ParserExpressionC reader(this);
                for (const Ref<ExpressionC>& argument : reader.parseArguments(arguments, constructor.get()))
                    constructor->addParam(argument.get());
            }
        }
        if (!body) {
            values.addValue(token, constructor.get());
            continue;
        }
        nextToken();
        auto created = make<NewClassExpressionC>();
        created->setDictionary(&d);
        created->setConstructor(constructor.get());
        auto anonymous = make<ClassC>();
        anonymous->setDictionary(&d);
        anonymous->setNameToken(d.getIdentifierToken(d.toString(token).str() + "_Impl"));
        anonymous->setBaseClass(owner.getNameToken());
        anonymous->setDeclarationOnly(false);
        anonymous->setParent(&owner, &d);
        {
            ParserMainC bodyParser(this);
            bodyParser.parseBody(anonymous.get());
        }
        created->setBody(anonymous.get());
        values.addValue(token, created.get());
    }
    return true;
}

Ref<Object> ParserMainC::parseRecord(Token prefix)
{
    TokenDictionary& d = *getDictionary();
    const int line = getCurrentLine();
    auto record = make<RecordC>();
    record->setDictionary(&d);
    {
        ParserClassC reader(this);
        reader.applyModifiers(*record, prefix);
    }
    record->setLineFirst(line);
    const Token name = nextToken();
    record->setNameToken(name);
    const Token components = nextToken();
    if (!isEmptyParentheses(components)) {
        // Each component is a parameter of the record's head and a field of its body: split at
        // the top-level commas.
        std::vector<Token> part;
        const std::span<const Token> tokens = d.getGroupTokens(components);
        const auto field = [&] {
            if (part.size() < 2) {
                part.clear();
                return;
            }
            ParserMethodC reader(this);
            Ref<VariableC> variable = reader.readParameter(part);
            part.clear();
            if (variable) {
                variable->setLineNumber(line);
                record->addComponent(variable.get());
                record->addChild(variable.get());
            }
        };
        for (const Token token : tokens) {
            if (token.isOperator(kOpComma))
                field();
            else
                part.push_back(token);
        }
        field();
    }
    if (ObjectPoolC* pool = getObjectPool(); pool && !name.isEmpty())
        pool->getNamespace(name);
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpOpenBrace)) {
            ungetTokens(1);
            record->setDeclarationOnly(false);
            break;
        }
        if (token.isKeyword(kKwImplements) || token.isOperator(kOpComma))
            continue;
        if (isNameToken(token, d) || groupKindOf(token, d) == kGroupDottedName) {
            auto entry = make<ClassInterfaceC>();
            entry->setDictionary(&d);
            entry->setNameToken(token);
            record->addInterface(entry.get());
            continue;
        }
        ungetTokens(1);
        break;
    }
    if (!record->isDeclarationOnly()) {
        record->linkParent(getCurrentContainer());
        parseBlockBody(record.get());
    }
    record->compact();
    return record;
}

// --- tests on tokens ------------------------------------------------------------------------------

bool ParserMainC::isNameBeforeMacroAndParameters(const std::vector<Token>& words, Token parentheses) const
{
    // "static I min BOOST_PREVENT_MACRO_SUBSTITUTION () BOOST_NOEXCEPT {": a function's name,
    // after its type, then a macro's word and the parameters; a macro's call among the words
    // ("Q_INVOKABLE Q_REVISION(6, 4) virtual bool f()") follows no such name.
    const TokenDictionary& d = *getDictionary();
    if (words.size() < 2 || !words.back().isIdentifier() || isMacroLikeWord(words.back(), d) ||
        !(isEmptyParentheses(parentheses) || isParameterList(parentheses)))
        return false;
    const Token type = words[words.size() - 2];
    return isPrimitiveTypeKeyword(type) || type.isKeyword(kKwConst) || type.isOperator(kOpMultiply) ||
           type.isOperator(kOpAnd) || type.isOperator(kOpLogicalAnd) ||
           groupKindOf(type, d) == kGroupDottedName || groupKindOf(type, d) == kGroupTemplate ||
           (type.isIdentifier() && !isAttributeWord(type, d));
}

bool ParserMainC::isParameterList(Token parentheses) const
{
    const TokenDictionary& d = *getDictionary();
    if (isEmptyParentheses(parentheses) || !parentheses.isGroup())
        return false;
    const std::span<const Token> tokens = d.getGroupTokens(parentheses);
    if (tokens.empty())
        return false;
    const Token first = tokens.front();
    const auto typeKeyword = [](Token token) {
        return isPrimitiveTypeKeyword(token) || token.isKeyword(kKwConst) || isTypeDeclarationKeyword(token);
    };
    if (first.isKeyword())
        return typeKeyword(first);
    if (tokens.size() == 1)
        return false;
    if (!isNameToken(first, d) && groupKindOf(first, d) != kGroupDottedName &&
        groupKindOf(first, d) != kGroupTemplate)
        return false;
    bool nameMayFollow = true;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token token = tokens[i];
        const int kind = groupKindOf(token, d);
        if (kind == kGroupDottedName || kind == kGroupTemplate) {
            if (nameMayFollow)
                return false;
            nameMayFollow = true;
        } else if (isNameToken(token, d)) {
            if (nameMayFollow)
                return token.isIdentifier();
            nameMayFollow = true;
        } else if (token.isOperator(kOpMultiply) || token.isOperator(kOpAnd)) {
            if (!nameMayFollow)
                return false;
        } else if (token.isOperator(kOpComma)) {
            nameMayFollow = false;
        } else if (token.isOperator(kOpEllipsis)) {
            return true;
        } else if (token.isOperator()) {
            return false;
        } else {
            return typeKeyword(token);
        }
    }
    return false;
}

bool ParserMainC::startsStatement(Token token, Token before) const
{
    if (token.isOperator(kOpOpenBrace) || token.isOperator(kOpCloseBrace))
        return true;
    if (isBlockStatementKeyword(token) || isCaseLabelKeyword(token) || isSimpleStatementKeyword(token) ||
        isAccessKeyword(token) || token.isKeyword(kKwTemplate) || token.isKeyword(kKwAsm) ||
        token.isKeyword(kKwNamespace))
        return true;
    if (isTypeDeclarationKeyword(token))
        return !isStorageModifierKeyword(before) && !isMethodModifierKeyword(before);
    return isDirectiveWord(token, *getDictionary());
}

} // namespace olv::cparser
