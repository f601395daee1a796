#include "cparser/ParserHelperC.h"
#include "cparser/ParserMainC.h"

#include "codemodel/Classes.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <optional>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

Token groupOrToken(const std::vector<Token>& tokens, int kind, TokenDictionary& d)
{
    if (tokens.empty())
        return Token();
    return tokens.size() == 1 ? tokens.front() : d.addTokenGroup(tokens, kind);
}

std::vector<Token> groupTokensOf(Token group, const TokenDictionary& d)
{
    if (!group.isGroup())
        return group.isEmpty() ? std::vector<Token>() : std::vector<Token>{group};
    const std::span<const Token> tokens = d.getGroupTokens(group);
    return {tokens.begin(), tokens.end()};
}

// C++ words that change nothing the model keeps.
// "A::B<T>" → "B".
std::string lastNamePart(std::string name)
{
    name.resize(std::min(name.size(), name.find('<')));
    const auto cut = name.find_last_of(":.");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The "[", its tokens and the "]" of each length from `from` on made one group each, as the
// grouping leaves them loose inside a parameter list ("(*rows)[4]"); false when one is not closed.
bool groupLengths(std::vector<Token>& words, std::size_t from, TokenDictionary& d)
{
    std::vector<Token> out(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(from));
    for (std::size_t i = from; i < words.size(); ++i) {
        if (!words[i].isOperator(kOpOpenBracket)) {
            out.push_back(words[i]);
            continue;
        }
        std::vector<Token> inside;
        int depth = 1;
        for (++i; i < words.size(); ++i) {
            depth += words[i].isOperator(kOpOpenBracket) ? 1 : words[i].isOperator(kOpCloseBracket) ? -1 : 0;
            if (depth == 0)
                break;
            inside.push_back(words[i]);
        }
        if (depth != 0)
            return false;
        out.push_back(inside.empty() ? Token(kOpBrackets, Token::kOperator)
                                     : d.addTokenGroup(inside, kGroupBrackets));
    }
    words = std::move(out);
    return true;
}

bool isDroppedCppWord(Token token, const TokenDictionary& d)
{
    if (!token.isIdentifier())
        return false;
    const std::string_view text = d.getText(token);
    return text == "explicit" || text == "constexpr" || text == "consteval" || text == "constinit";
}

bool isDirectiveToken(Token token, const TokenDictionary& d)
{
    if (token.isPreString())
        return true;
    if (token.isGroup() || (!token.isKeyword() && !token.isIdentifier() && !token.isSymbol()))
        return false;
    const std::string_view text = d.getText(token);
    return !text.empty() && text.front() == '#';
}

bool isBranchDirective(Token token)
{
    return token.isKeyword(kPreElif) || token.isKeyword(kPreElse) || token.isKeyword(kPreEndif);
}

void appendFlat(Token token, const TokenDictionary& d, std::vector<Token>& out)
{
    if (groupKindOf(token, d) != kGroupParentheses) {
        out.push_back(token);
        return;
    }
    out.push_back(Token(kOpOpenParen, Token::kOperator));
    for (const Token inner : d.getGroupTokens(token))
        appendFlat(inner, d, out);
    out.push_back(Token(kOpCloseParen, Token::kOperator));
}

// Whether the words end in attribute words or macro words after a primitive type:
// "int ATTRIBUTE_PRINTF_3", "void __attribute__ ((unused))". A word after a primitive names
// no type.
bool macroWordsAfterType(const std::vector<Token>& words, const TokenDictionary& d)
{
    std::size_t rest = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (isPrimitiveTypeKeyword(words[i]) || words[i].isOperator(kOpMultiply) ||
            words[i].isKeyword(kKwConst))
            rest = i + 1;
    for (std::size_t i = 1; i < words.size() && rest == 0; ++i)
        if (isAttributeWord(words[i], d))
            rest = i;
    // "boost::winapi::VOID_ BOOST_WINAPI_WINAPI_CC": a calling convention's macro after a
    // qualified or lower-case type name.
    std::size_t macros = words.size();
    while (rest == 0 && macros > 1 && isMacroLikeWord(words[macros - 1], d))
        --macros;
    if (rest == 0 && macros < words.size() && macros > 0 && !isMacroLikeWord(words[macros - 1], d) &&
        (words[macros - 1].isIdentifier() || words[macros - 1].isGroup()))
        rest = macros;
    if (rest == 0 || rest >= words.size() || !words[rest].isIdentifier())
        return false;
    return std::all_of(words.begin() + static_cast<std::ptrdiff_t>(rest), words.end(),
                       [&](Token t) { return t.isIdentifier() || isParenthesesToken(t, d); });
}

} // namespace

Ref<DataTypeC> writtenType(const std::vector<Token>& words, TokenDictionary& d)
{
    std::vector<Token> flat;
    for (const Token word : words)
        appendFlat(word, d, flat);
    if (flat.empty())
        return nullptr;
    auto type = make<DataTypeC>();
    type->setDictionary(&d);
    type->setTypeToken(flat.size() == 1 ? flat.front() : d.addTokenGroup(flat, 0));
    return type;
}

bool isTypeOfWord(Token token, const TokenDictionary& d)
{
    if (!token.isIdentifier())
        return false;
    const std::string_view text = d.getText(token);
    return text == "decltype" || text == "__typeof__" || text == "__typeof" || text == "typeof";
}

std::vector<Token> prefixWords(Token prefix, const TokenDictionary& d)
{
    if (prefix.isGroup() && groupKindOf(prefix, d) == 0 && !isAnnotationGroup(prefix, d)) {
        const std::span<const Token> tokens = d.getGroupTokens(prefix);
        return {tokens.begin(), tokens.end()};
    }
    return prefix.isEmpty() ? std::vector<Token>() : std::vector<Token>{prefix};
}

bool isAnnotationGroup(Token token, const TokenDictionary& d)
{
    if (!token.isGroup() || groupKindOf(token, d) != 0)
        return false;
    const std::span<const Token> tokens = d.getGroupTokens(token);
    return !tokens.empty() && !tokens.front().isGroup() && d.getText(tokens.front()) == "@";
}

std::vector<Token> withAnnotationGroups(const std::vector<Token>& tokens, TokenDictionary& d)
{
    std::vector<Token> out;
    out.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token token = tokens[i];
        if (token.isSymbol() && !token.isGroup() && d.getText(token) == "@" && i + 1 < tokens.size()) {
            std::vector<Token> annotation{token, tokens[++i]};
            if (i + 1 < tokens.size() && isParenthesesToken(tokens[i + 1], d))
                annotation.push_back(tokens[++i]);
            out.push_back(d.addTokenGroup(annotation, 0));
            continue;
        }
        out.push_back(token);
    }
    return out;
}

void splitTemplateArguments(Token group, TemplateArgumentsC& arguments, const TokenDictionary& d)
{
    const std::vector<Token> tokens = groupTokensOf(group, d);
    std::vector<Token> part;
    int depth = 0;
    const auto flush = [&] {
        if (!part.empty())
            arguments.addArgument(TokenArray(part));
        part.clear();
    };
    // After the name (or "template") and the "<"; Java's "<T>" has no name.
    std::size_t start = 0;
    while (start < tokens.size() && !tokens[start].isOperator(kOpLess))
        ++start;
    for (std::size_t i = start + 1; i < tokens.size(); ++i) {
        const Token token = tokens[i];
        // ">>" and ">>>" close two and three levels: those past the argument's own end the list.
        const int closes = std::max(0, -angleDepthChange(token));
        if (token.isOperator(kOpLess)) {
            ++depth;
        } else if (closes > 0 && depth >= closes) {
            depth -= closes;
        } else if (closes > 0 && depth > 0) {
            if (closes == depth + 1 && isCLike(&d)) {
                // C++'s "A<T>>" keeps its ">>": written "A<T> >", the argument would end in ">".
                part.push_back(token);
                flush();
                break;
            }
            for (; depth > 0; --depth)
                part.push_back(Token(kOpGreater, Token::kOperator));
            flush();
            break;
        } else if (depth == 0 && (token.isOperator(kOpComma) || closes > 0)) {
            flush();
            continue;
        }
        part.push_back(token);
    }
    flush();
}

Ref<MethodC> ParserMethodC::parseMethodHead(Token prefix, Token name, Token parameters)
{
    TokenDictionary& d = *getDictionary();
    Token templateGroup;
    // A template head: "template <...>", or Java's "<T>"; "basic_streambuf<C, T>*" is a type.
    const auto isHead = [&](Token group) {
        const std::span<const Token> inner = d.getGroupTokens(group);
        return !inner.empty() && (inner.front().isKeyword(kKwTemplate) || inner.front().isOperator(kOpLess));
    };
    // A Java return type "List<T>" is a template group too, which begins with its name.
    const auto startsWithLess = [&](Token group) {
        const std::span<const Token> inner = d.getGroupTokens(group);
        return !inner.empty() && inner.front().isOperator(kOpLess);
    };
    if (groupKindOf(prefix, d) == kGroupTemplate && (isCLike() ? isHead(prefix) : startsWithLess(prefix))) {
        templateGroup = prefix;
        prefix = Token();
    } else if (prefix.isGroup() && groupKindOf(prefix, d) == 0) {
        std::vector<Token> words = groupTokensOf(prefix, d);
        // template <...> first, or Java's <T> after the modifiers.
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Java's type parameters after an annotation ("@Override <A> A get()") are read as
            // a group of their own.
            const bool javaTypeParameters =
                !isCLike() && words[i].isGroup() && groupKindOf(words[i], d) == 0 && startsWithLess(words[i]);
            if (groupKindOf(words[i], d) != kGroupTemplate && !javaTypeParameters)
                continue;
            const std::span<const Token> inner = d.getGroupTokens(words[i]);
            if ((i == 0 && (isHead(words[i]) || !isCLike())) ||
                (!inner.empty() && inner.front().isOperator(kOpLess))) {
                templateGroup = words[i];
                words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
                prefix = groupOrToken(words, 0, d);
            }
            break;
        }
    }
    Ref<MethodC> method;
    if (!templateGroup.isEmpty()) {
        auto templated = make<TemplateMethodC>();
        splitTemplateArguments(templateGroup, *templated->getTemplateArguments(), d);
        method = templated;
    } else {
        method = make<MethodC>();
    }
    method->setDictionary(&d);
    if (!prefix.isEmpty())
        setReturnTypeAndModifiers(*method, prefix);
    setName(*method, name);
    if (!parameters.isEmpty() && !isEmptyParentheses(parameters))
        parseParameters(*method, parameters);
    if (hasMoreTokens() && !parseTail(*method) && !prefix.isEmpty())
        pushBackToken(prefix); // int f(), g(); reads g with the same prefix
    if (const auto* written = asKindOf<DataTypeC>(method->getReturnType())) {
        ParserDataTypeC type(this);
        type.copyTypeRecord(*written);
        if (Ref<TypeBase> object = type.getTypeObject())
            method->setReturnType(object.get());
    }
    return method;
}

bool ParserMethodC::applyModifier(MethodC& method, Token token)
{
    if (token.isKeyword(kKwVirtual))
        method.setVirtual(true);
    else if (token.isKeyword(kKwStatic))
        method.setStatic(true);
    else if (isAccessKeyword(token))
        method.setScope(token);
    else if (token.isKeyword(kKwAbstract))
        method.setAbstract(true);
    else if (token.isKeyword(kKwFinal))
        method.setFlag(MethodC::kFinal, true);
    else if (token.isKeyword(kKwNative))
        method.setFlag(MethodC::kNative, true);
    else if (token.isKeyword(kKwInline))
        method.setFlag(MethodC::kInline, true);
    else if (token.isKeyword(kKwSynchronized))
        method.setFlag(MethodC::kSynchronized, true);
    else if (token.isKeyword(kKwStrictfp))
        method.setFlag(MethodC::kStrict, true);
    else if (token.isKeyword(kKwExtern))
        method.setFlag(MethodC::kExtern, true);
    else if (isCLike() && token.isIdentifier() && getDictionary()->getText(token) == "explicit")
        method.setFlag(MethodC::kExplicit, true);
    else if (isCLike() && token.isIdentifier() &&
             (getDictionary()->getText(token) == "constexpr" ||
              getDictionary()->getText(token) == "consteval"))
        method.setFlag(MethodC::kConstexpr, true);
    else if (token.isKeyword(kKwFriend))
        method.setFlag(MethodC::kFriend, true);
    else if (token.isKeyword(kKwOverride) || token.isKeyword(kKwSealed) || token.isKeyword(kKwDefault) ||
             (isCSharp() && token.isKeyword(kKwNew)))
        return true; // accepted and dropped
    else
        return false;
    return true;
}

void ParserMethodC::setReturnTypeAndModifiers(MethodC& method, Token prefix)
{
    TokenDictionary& d = *getDictionary();
    const bool cLike = isCLike();
    // The words that are no part of the type, each with its place among the prefix's words: C
    // and C++ keep all of them, specifier keywords among the macros, in the order written
    // ("static BOOST_FORCEINLINE", "inline static", "extern _X_EXPORT"); Java and C# their
    // annotations.
    std::vector<std::pair<std::size_t, Token>> annotations;
    std::vector<Token> typeWords;
    std::vector<std::size_t> typeAt; // each type word's place
    bool attribute = false;
    const std::vector<Token> words = prefixWords(prefix, d);
    typeWords.reserve(words.size());
    typeAt.reserve(words.size());
    const auto toType = [&](std::size_t at) {
        typeWords.push_back(words[at]);
        typeAt.push_back(at);
    };
    // The type's first word is an attribute macro before it after all.
    const auto frontToAnnotations = [&] {
        annotations.emplace_back(typeAt.front(), typeWords.front());
        typeWords.erase(typeWords.begin());
        typeAt.erase(typeAt.begin());
    };
    for (std::size_t at = 0; at < words.size(); ++at) {
        const Token word = words[at];
        // extern "C": the linkage stays where it was written, before the other words.
        if (word.isKeyword(kKwExtern) && at + 1 < words.size() && words[at + 1].isString() && cLike) {
            annotations.emplace_back(at, word);
            ++at;
            annotations.emplace_back(at, words[at]);
            continue;
        }
        // "template <class K> template <class N> bool A<K>::f()": the member's own head.
        if (cLike && isTemplateHeadGroup(word, d)) {
            annotations.emplace_back(at, word);
            continue;
        }
        // __attribute__ ((constructor)) and its arguments say nothing of the type.
        const bool argumentsOfAttribute = attribute && isParenthesesToken(word, d);
        attribute =
            word.isIdentifier() && (d.getText(word) == "__attribute__" || d.getText(word) == "__declspec");
        // After the type it stays where it was written: "void __attribute__ ((unused)) f()".
        if ((attribute || argumentsOfAttribute) && cLike && !typeWords.empty()) {
            toType(at);
            continue;
        }
        if (attribute || argumentsOfAttribute) {
            if (cLike)
                annotations.emplace_back(at, word);
            continue;
        }
        if (isAnnotationGroup(word, d) || (isBracketsToken(word, d) && !isCSharp() && typeWords.empty()))
            annotations.emplace_back(at, word);
        else if (isBracketsToken(word, d) && isCSharp())
            annotations.emplace_back(at, word);
        else if (applyModifier(method, word) || isDroppedCppWord(word, d) ||
                 (cLike && word.isIdentifier() && d.getText(word) == "_Noreturn")) {
            if (cLike)
                annotations.emplace_back(at, word); // a function specifier, where it was written
        } else
            toType(at);
    }
    // "BOOST_CONSTEXPR BOOST_FUSION_GPU_ENABLED explicit A(T& t)": macros' words before a
    // specifier are attributes of a constructor, which has no type.
    if (cLike && !typeWords.empty() &&
        std::all_of(typeWords.begin(), typeWords.end(), [&](Token t) { return isMacroLikeWord(t, d); }) &&
        std::any_of(annotations.begin(), annotations.end(),
                    [&](const auto& a) { return a.first > typeAt.back(); }))
        while (!typeWords.empty())
            frontToAnnotations();
    // "ReturnType static inline apply(...)", "Bool inline f(...)": specifiers written after the
    // type keep their place; the words stay in the order written, with no type of their own.
    const auto specifierAfterType = [&] {
        return std::any_of(annotations.begin(), annotations.end(), [&](const auto& a) {
            return a.first > typeAt.back() &&
                   (a.second.isKeyword(kKwStatic) || a.second.isKeyword(kKwInline) ||
                    a.second.isKeyword(kKwVirtual) || a.second.isKeyword(kKwExtern) ||
                    isWord(a.second, d, "constexpr") || isWord(a.second, d, "explicit"));
        });
    };
    if (cLike && !typeWords.empty() && specifierAfterType())
        while (!typeWords.empty())
            frontToAnnotations();
    Ref<DataTypeC> type;
    while (!typeWords.empty()) {
        if (typeWords.size() > 1 && isTypeOfWord(typeWords.front(), d) &&
            isParenthesesToken(typeWords[1], d)) {
            type = writtenType(typeWords, d); // decltype(x)
            break;
        }
        if (typeWords.size() == 2 && typeWords[0].isIdentifier() && isParenthesesToken(typeWords[1], d) &&
            !isEmptyParentheses(typeWords[1]) && cLike) {
            // "XMLPARSEAPI(XML_Parser) f(...)", "BOOST_ASIO_INITFN_RESULT_TYPE(H, void(int)) f(...)":
            // the macro's call is the type, kept whole as written.
            type = writtenType(typeWords, d);
            break;
        }
        std::size_t primitive = 1;
        while (primitive < typeWords.size() &&
               (typeWords[primitive].isKeyword(kKwConst) || typeWords[primitive].isKeyword(kKwVolatile)))
            ++primitive;
        if (primitive < typeWords.size() && typeWords[0].isIdentifier() &&
            isPrimitiveTypeKeyword(typeWords[primitive]) && cLike) {
            // "SQLITE_PRIVATE void": no type has a name before a primitive word.
            frontToAnnotations();
            continue;
        }
        if (typeWords.size() == 1) {
            ParserDataTypeC reader(this);
            reader.setTypeName(typeWords.front());
            type = reader.newDataType();
            break;
        }
        if (cLike && macroWordsAfterType(typeWords, d)) {
            type = writtenType(typeWords, d); // "static int ATTRIBUTE_PRINTF_3 checkit (...)"
            break;
        }
        auto tokens = make<TokenArray>(typeWords);
        ParserDataTypeC reader(this, tokens.get());
        reader.keepLeadingWords();
        reader.parseType(true);
        // "LLVM_NODISCARD bool": a word the type does not take is an attribute macro before it.
        if (reader.hasMoreTokens() && cLike &&
            (typeWords.front().isIdentifier() || isParenthesesToken(typeWords.front(), d))) {
            frontToAnnotations();
            continue;
        }
        // "const _Tp& min BOOST_PREVENT_MACRO_SUBSTITUTION (...)": the function's name before a
        // macro's word the parser took for the name; every word stays, as written.
        type = reader.hasMoreTokens() && cLike ? writtenType(typeWords, d) : reader.newDataType();
        break;
    }
    std::stable_sort(annotations.begin(), annotations.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Token> other;
    for (const auto& [at, word] : annotations)
        other.push_back(word);
    if (cLike) {
        // The printer writes a leading "friend", these words, then the specifiers of the flags.
        static constexpr std::string_view kFlagOrder[] = {"extern",   "static",    "inline",   "virtual",
                                                          "explicit", "constexpr", "consteval"};
        keepSpecifiersInPlace(other, kFlagOrder, d, true);
    }
    if (!other.empty())
        method.setOther(groupOrToken(other, 0, d));
    if (type)
        method.setReturnType(type.get());
}

void ParserMethodC::setName(MethodC& method, Token name)
{
    TokenDictionary& d = *getDictionary();
    if (groupKindOf(name, d) == kGroupCompoundName) {
        std::vector<Token> tokens = groupTokensOf(name, d);
        if (!tokens.empty() && tokens.front().isKeyword(kKwOperator)) {
            tokens.erase(tokens.begin());
            // The call operator is "(" and ")" apart: the model reads a name "()" alone as a
            // conversion operator, named after its return type.
            if (tokens.size() == 1 && tokens.front().isOperator(kOpCall))
                tokens = {Token(kOpOpenParen, Token::kOperator), Token(kOpCloseParen, Token::kOperator)};
            method.setNameToken(groupOrToken(tokens, kGroupDottedName, d));
            method.setOperator(true);
        } else if (!tokens.empty() && tokens.front().isOperator(kOpComplement)) {
            method.setNameToken(tokens.back());
            method.setDestructor(true);
        } else if (tokens.size() > 2) {
            // A::B::f: what follows the last "::" is the name, what stands before names the owner.
            std::size_t scope = tokens.size();
            for (std::size_t i = tokens.size(); i-- > 0;)
                if (tokens[i].isOperator(kOpScope)) {
                    scope = i;
                    break;
                }
            if (scope == tokens.size() || scope == 0 || scope + 1 >= tokens.size()) {
                method.setNameToken(tokens.back());
            } else {
                const std::vector<Token> last(tokens.begin() + static_cast<std::ptrdiff_t>(scope + 1),
                                              tokens.end());
                setName(method, groupOrToken(last, kGroupCompoundName, d));
                const std::vector<Token> rest(tokens.begin(),
                                              tokens.begin() + static_cast<std::ptrdiff_t>(scope));
                const Token owner = groupOrToken(rest, kGroupDottedName, d);
                NamespaceC* found = nullptr;
                if (const ObjectBlock* container = getCurrentContainer()) {
                    const std::string_view ownerText = d.getText(owner);
                    for (int i = 0; i < container->getChildCount() && !found; ++i)
                        if (auto* c = asKindOf<ClassC>(container->getChild(i));
                            c && !c->isDeclarationOnly() && !owner.isGroup() &&
                            d.getText(c->getNameToken()) == ownerText)
                            found = c;
                }
                if (found)
                    method.setNamespace(found);
                else if (ObjectPoolC* pool = getObjectPool())
                    method.setNamespace(pool->getNamespace(owner).get());
            }
        } else {
            method.setNameToken(name);
        }
    } else {
        method.setNameToken(name);
    }
    if (!method.getNamespace())
        if (auto* space = asKindOf<NamespaceC>(getCurrentContainer()))
            method.setNamespace(space);
    // A method named after its class constructs it (C has no constructors).
    if (const NamespaceC* owner = method.getNamespace();
        owner && !isPlainC(&d) && !method.isDestructor() && !method.isOperator() &&
        !method.getNameToken().isEmpty() &&
        lastNamePart(owner->getName().str()) == d.getText(method.getNameToken()))
        method.setConstructor(true);
}

void ParserMethodC::parseParameters(MethodC& method, Token parameters)
{
    TokenDictionary& d = *getDictionary();
    // Each parameter's words, and after a "=" its default argument's.
    std::vector<Token> collected;
    std::vector<Token> declaration;
    bool defaulted = false;
    // Preprocessor lines among them: each ends the parameter before it, and the parameters of
    // an "#else" or "#elif" branch stand for those of the branch before (the model keeps the
    // first branch's).
    std::vector<bool> alternatives; // per "#if" open here: whether an "#else" or "#elif" was met
    bool written = false;
    const auto skipping = [&] {
        return std::find(alternatives.begin(), alternatives.end(), true) != alternatives.end();
    };
    for (const Token token : groupTokensOf(parameters, d)) {
        if (groupKindOf(token, d) == kGroupDirective) {
            written = true;
            if (!collected.empty() && !skipping())
                parseParameter(method, defaulted ? declaration : collected, defaulted ? &collected : nullptr);
            defaulted = false;
            collected.clear();
            const std::span<const Token> line = d.getGroupTokens(token);
            std::string word = line.empty() ? std::string() : std::string(d.getText(line.front()));
            if (word == "#" && line.size() > 1)
                word += d.getText(line[1]);
            if (word.starts_with("#if"))
                alternatives.push_back(false);
            else if ((word == "#else" || word == "#elif") && !alternatives.empty())
                alternatives.back() = true;
            else if (word == "#endif" && !alternatives.empty())
                alternatives.pop_back();
            continue;
        }
        if (token.isOperator(kOpCloseParen))
            continue; // a branch's own ")"
        if (skipping())
            continue;
        if (token.isOperator(kOpComma)) {
            parseParameter(method, defaulted ? declaration : collected, defaulted ? &collected : nullptr);
            defaulted = false;
            collected.clear();
        } else if (token.isComment()) {
            continue;
        } else if (token.isOperator(kOpAssign) && !defaulted) {
            declaration = std::move(collected);
            collected.clear();
            defaulted = true;
        } else {
            collected.push_back(token);
        }
    }
    if (!written || !collected.empty())
        parseParameter(method, defaulted ? declaration : collected, defaulted ? &collected : nullptr);
    // C and C++ lists are kept as written too: words after a name ("int fd __unused"), unnamed
    // parameters with default values and the like print as the source has them.
    if (written || isCLike()) {
        auto list = make<UnknownExpressionC>();
        list->setToken(&d, parameters);
        method.setWrittenParams(list.get());
    }
}

void ParserMethodC::parseParameter(MethodC& method, const std::vector<Token>& tokens,
                                   const std::vector<Token>* defaultValue)
{
    if (tokens.size() == 1 && tokens.front().isKeyword(kKwVoid)) {
        method.setFlag(MethodC::kVoidParameters, true); // f(void): no parameter
        return;
    }
    Ref<VariableC> variable = readParameter(tokens);
    if (!variable)
        return;
    // The default argument as written: it is no statement of the body.
    if (defaultValue && !defaultValue->empty())
        variable->setDefaultValue(defaultValue->size() == 1
                                      ? defaultValue->front()
                                      : getDictionary()->addTokenGroup(*defaultValue, 0));
    method.addParam(variable.get());
}

Ref<VariableC> ParserMethodC::readParameter(const std::vector<Token>& tokens)
{
    TokenDictionary& d = *getDictionary();
    Ref<VariableC> variable;
    if (isCLike() && tokens.size() == 1 && tokens.front().isOperator(kOpEllipsis)) {
        // "f(const char *format, ...)": the variable arguments, a parameter named by the mark.
        variable = make<VariableC>();
        variable->setName(d.toString(tokens.front()));
        return variable;
    }
    {
        // Annotations, "final" and a varargs mark are no part of the type's words. Inside the
        // parameters' parentheses an annotation stands as its tokens.
        std::vector<Token> words;
        words.reserve(tokens.size());
        std::vector<Token> annotations;
        bool isConst = false;
        bool varargs = false;
        Token pack;
        for (const Token token : withAnnotationGroups(tokens, d)) {
            if (isAnnotationGroup(token, d)) {
                annotations.push_back(token);
                continue;
            }
            if (token.isOperator(kOpEllipsis)) {
                if (isCLike())
                    pack = token; // C++'s parameter pack: "Ts &&... args"
                else
                    varargs = true;
                continue;
            }
            if (token.isKeyword(kKwFinal)) {
                isConst = true;
                continue;
            }
            words.push_back(token);
        }
        if (words.size() == 1 && words.front().isKeyword(kKwVoid))
            return nullptr; // f(void): no parameter
        if (words.empty())
            return nullptr;
        variable = make<VariableC>();
        // "decltype(I->next()) * = nullptr": a type written through decltype, with no name after
        // its stars, is kept as written.
        if (isCLike() && words.size() >= 2 && isTypeOfWord(words.front(), d) &&
            isParenthesesToken(words[1], d) && std::all_of(words.begin() + 2, words.end(), [](Token t) {
                return t.isOperator(kOpMultiply) || t.isOperator(kOpAnd) || t.isOperator(kOpLogicalAnd) ||
                       t.isKeyword(kKwConst);
            })) {
            variable->setType(writtenType(words, d));
            variable->setConst(isConst);
            return variable;
        }
        // "void *p ATTRIBUTE_UNUSED", "int x __attribute__((unused))": attribute words after the
        // name stay with it as written.
        std::vector<Token> trailing; // from the last word back
        // A type and a name must stay before the words taken: "const F RHS" has no attribute.
        const auto typeAndName = [&words] {
            return std::count_if(words.begin(), words.end() - 1, [](Token t) {
                       return !t.isKeyword(kKwConst) && !t.isKeyword(kKwVolatile);
                   }) >= 2;
        };
        while (isCLike() && words.size() >= 3 && typeAndName()) {
            const Token last = words.back();
            const Token before = words[words.size() - 2];
            if (isParenthesesToken(last, d) && before.isIdentifier() && isAttributeWord(before, d)) {
                trailing.insert(trailing.end(), {last, before});
                words.resize(words.size() - 2);
            } else if (last.isIdentifier() && before.isIdentifier() && isMacroLikeWord(last, d)) {
                trailing.push_back(last);
                words.pop_back();
            } else {
                break;
            }
        }
        // "int (*cmp)(const void *, const void *)", "int (&v)[3]": a declarator in parentheses
        // names the parameter; the parameter list or lengths after it belong to the type.
        Token declarator;
        std::vector<Token> suffix;
        if (isCLike() && words.size() >= 2 && groupKindOf(words.back(), d) == kGroupCompoundName) {
            // "(*rows)[4]" is grouped as one name with its lengths.
            const std::vector<Token> parts = groupTokensOf(words.back(), d);
            if (parts.size() >= 2 && pointerDeclaratorName(parts.front(), d) != 0) {
                words.pop_back();
                words.insert(words.end(), parts.begin(), parts.end());
            }
        }
        // "T (&)[N]": a declarator without a name.
        const auto unnamed = [&d](Token group) {
            if (groupKindOf(group, d) != kGroupParentheses)
                return false;
            const std::span<const Token> inside = d.getGroupTokens(group);
            return !inside.empty() && std::all_of(inside.begin(), inside.end(), [](Token t) {
                return t.isOperator(kOpMultiply) || t.isOperator(kOpAnd) || t.isOperator(kOpLogicalAnd) ||
                       t.isKeyword(kKwConst) || t.isKeyword(kKwVolatile);
            });
        };
        bool nameless = false;
        for (std::size_t k = 1; isCLike() && trailing.empty() && k + 1 < words.size() && declarator.isEmpty();
             ++k) {
            if (pointerDeclaratorName(words[k], d) == 0 && !unnamed(words[k]))
                continue;
            std::vector<Token> grouped = words;
            if (!groupLengths(grouped, k + 1, d) ||
                !std::all_of(grouped.begin() + static_cast<std::ptrdiff_t>(k) + 1, grouped.end(),
                             [&](Token t) { return isParenthesesToken(t, d) || isBracketsToken(t, d); }))
                continue;
            declarator = grouped[k];
            nameless = unnamed(declarator);
            suffix.assign(grouped.begin() + static_cast<std::ptrdiff_t>(k) + 1, grouped.end());
            grouped.resize(k);
            words = std::move(grouped);
            variable->setDeclarator(declarator);
        }
        // "u8 X86EMU_UNUSED(op1)": a macro that wraps the parameter's name is its declarator.
        if (isCLike() && declarator.isEmpty() && trailing.empty() && words.size() >= 3 &&
            words[words.size() - 2].isIdentifier() && isMacroLikeWord(words[words.size() - 2], d) &&
            groupKindOf(words.back(), d) == kGroupParentheses && d.getGroupTokens(words.back()).size() == 1 &&
            d.getGroupTokens(words.back()).front().isIdentifier()) {
            const Token parts[] = {words[words.size() - 2], words.back()};
            declarator = d.addTokenGroup(parts, 0);
            variable->setDeclarator(declarator);
            words.resize(words.size() - 2);
        }
        // A lone word in a C or C++ parameter list names a type: "f(size_t, int)"; so do a tag
        // and its name, and words that end in a primitive type: "f(enum E, unsigned int)".
        const bool typeOnly = isCLike() && declarator.isEmpty() &&
                              (words.size() == 1 || isPrimitiveTypeKeyword(words.back()) ||
                               (words.size() == 2 && (isTypeDeclarationKeyword(words.front()) ||
                                                      words.front().isKeyword(kKwEnum))));
        // "BOOST_RV_REF(T)" alone, "BOOST_PP_ENUM_BINARY_PARAMS(N, typename T, a)": a macro's call
        // that gives a parameter's type, or the parameters, without a name after it.
        const bool macroCall = isCLike() && declarator.isEmpty() && words.size() == 2 &&
                               words[0].isIdentifier() && isMacroLikeWord(words[0], d) &&
                               isParenthesesToken(words[1], d);
        // "Args&&...": a pack without a name ends in its type's "&&".
        const bool unnamedPack = !pack.isEmpty() && declarator.isEmpty() && words.back().isOperator();
        Token name = !declarator.isEmpty()                  ? declarator
                     : typeOnly || macroCall || unnamedPack ? Token()
                                                            : words.back();
        if (!name.isEmpty() && declarator.isEmpty())
            words.pop_back();
        // "BOOST_RV_REF(T) other", "BOOST_ASIO_MOVE_ARG(Args)... args": a macro's call gives
        // the type, as written.
        for (std::size_t k = 0; isCLike() && k + 1 < words.size() && !variable->getType(); ++k)
            if (words[k].isIdentifier() && isMacroLikeWord(words[k], d) &&
                isParenthesesToken(words[k + 1], d))
                variable->setType(writtenType(words, d));
        if (!trailing.empty() && !name.isEmpty()) {
            trailing.push_back(name);
            std::reverse(trailing.begin(), trailing.end());
            variable->setDeclarator(d.addTokenGroup(trailing, 0));
        }
        Ref<TokenArray> wordArray;
        // In place: a parser for every parameter would otherwise cost an allocation each.
        std::optional<ParserDataTypeC> reader;
        if (words.size() > 1) {
            wordArray = make<TokenArray>(words);
            reader.emplace(this, wordArray.get());
            if (isCLike())
                reader->keepLeadingWords();
            reader->parseType(true);
        } else {
            reader.emplace(this);
            if (!words.empty())
                reader->setTypeName(words.front());
        }
        if (groupKindOf(name, d) == kGroupCompoundName) {
            std::vector<Token> parts = groupTokensOf(name, d);
            std::size_t end = parts.size();
            while (end > 1 && isBracketsToken(parts[end - 1], d))
                --end;
            if (end < parts.size() && !words.empty()) {
                const std::vector<Token> kept(parts.begin(),
                                              parts.begin() + static_cast<std::ptrdiff_t>(end));
                Ref<DataTypeC> written = reader->newDataType();
                if (written)
                    for (std::size_t i = end; i < parts.size(); ++i)
                        written->addArray(arrayDimension(parts[i], d));
                name = groupOrToken(kept, kGroupCompoundName, d);
                variable->setNameDimensions(static_cast<int>(parts.size() - end));
                if (written) {
                    ParserDataTypeC copy(this);
                    copy.copyTypeRecord(*written);
                    variable->setType(copy.getTypeObject());
                }
            }
        }
        if (!words.empty() && !variable->getType() && !suffix.empty()) {
            if (Ref<DataTypeC> written = reader->newDataType()) {
                for (const Token group : suffix)
                    written->addArray(arrayDimension(group, d));
                variable->setType(written);
            }
        }
        if (!words.empty() && !variable->getType())
            variable->setType(reader->getTypeObject());
        // C and C++ keep a const of the type's own words with the type, where it was written.
        variable->setConst((reader->isConst() && !isCLike()) || isConst);
        variable->setVarargs(varargs);
        if (!annotations.empty())
            variable->setOther(groupOrToken(annotations, 0, d));
        if (!name.isEmpty() && !nameless)
            variable->setName(d.toString(name.isGroup() ? groupTokensOf(name, d).back() : name));
        if (!pack.isEmpty()) {
            const Token parts[] = {pack, name};
            variable->setDeclarator(name.isEmpty() ? pack : d.addTokenGroup(parts, 0));
        }
    }
    return variable;
}

void ParserMethodC::collectInitializers(MethodC& method, bool memberList)
{
    TokenDictionary& d = *getDictionary();
    // Without a ":" before them the words are no member initialisers: in C and C++ they stay
    // after the head as written ("X_PFX(add) (x_list *lst)", a macro's call naming the function).
    const auto add = [&](Token token) {
        if (!memberList && isCLike())
            method.addTrailing(token);
        else
            method.addInitializer(token);
    };
    Token previous;
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpSemicolon) || (isCLike() && isDirectiveToken(token, d))) {
            ungetTokens(1);
            return;
        }
        if (token.isOperator(kOpOpenBrace)) {
            // m_a{1}, base_::type_{p}: a brace initialiser after a member's or a base's name, not
            // the body.
            if (!memberList || !(previous.isIdentifier() || groupKindOf(previous, d) == kGroupTemplate ||
                                 groupKindOf(previous, d) == kGroupCompoundName)) {
                ungetTokens(1);
                return;
            }
            int depth = 1;
            add(token);
            while (depth > 0) {
                token = nextToken();
                if (token.isEmpty())
                    return;
                if (token.isOperator(kOpOpenBrace))
                    ++depth;
                else if (token.isOperator(kOpCloseBrace))
                    --depth;
                add(token);
            }
            previous = token;
            continue;
        }
        add(token);
        previous = token;
    }
}

bool ParserMethodC::readCppSpecifier(MethodC& method, Token token)
{
    TokenDictionary& d = *getDictionary();
    const std::string_view word = token.isIdentifier() ? d.getText(token) : std::string_view();
    if (word == "noexcept") {
        method.setFlag(MethodC::kNoexcept, true);
        // noexcept(expr): the condition stands where a dynamic exception list would.
        const Token condition = nextToken();
        if (isParenthesesToken(condition, d) && !isEmptyParentheses(condition))
            method.setExceptions(condition);
        else if (!condition.isEmpty())
            ungetTokens(1);
        return true;
    }
    if (word == "override" || token.isKeyword(kKwOverride)) {
        method.setFlag(MethodC::kOverride, true);
        return true;
    }
    if (word == "final" || token.isKeyword(kKwFinal)) {
        method.setFlag(MethodC::kFinal, true);
        return true;
    }
    if (token.isOperator(kOpAnd) || token.isOperator(kOpLogicalAnd)) {
        method.setFlag(token.isOperator(kOpAnd) ? MethodC::kLvalueRef : MethodC::kRvalueRef, true);
        return true;
    }
    if (token.isOperator(kOpArrow)) {
        // The trailing return type: its words up to the body, the ";", "=" or a specifier.
        std::vector<Token> words;
        for (Token next = nextToken(); !next.isEmpty(); next = nextToken()) {
            const std::string_view text = next.isIdentifier() ? d.getText(next) : std::string_view();
            if (next.isOperator(kOpOpenBrace) || next.isOperator(kOpSemicolon) ||
                next.isOperator(kOpAssign) || next.isKeyword(kKwOverride) || text == "override" ||
                text == "final" || isDirectiveToken(next, d)) {
                ungetTokens(1);
                break;
            }
            words.push_back(next);
        }
        if (isCLike() && !method.getReturnType()) {
            // "vector(It, It) -> vector<T>;": a deduction guide, with no "auto" before its name;
            // the type it names stays after its parameters, as written.
            method.addTrailing(token);
            for (const Token word : words)
                method.addTrailing(word);
            return true;
        }
        if (const Ref<TypeBase> type = typeOfWords(*this, words))
            method.setReturnType(type.get());
        method.setFlag(MethodC::kTrailingReturn, true);
        return true;
    }
    return false;
}

bool ParserMethodC::attributeCallEndsHead()
{
    // After the parentheses of the macro's call: what ends a method's head or goes on with it.
    nextToken();
    const Token after = peekToken();
    const TokenDictionary& d = *getDictionary();
    ungetTokens(1);
    return after.isOperator(kOpSemicolon) || after.isOperator(kOpOpenBrace) || after.isOperator(kOpAssign) ||
           after.isOperator(kOpColon) || after.isKeyword(kKwConst) || after.isOperator(kOpArrow) ||
           (after.isIdentifier() && (d.getText(after) == "noexcept" || isMacroLikeWord(after, d)));
}

bool ParserMethodC::parseTail(MethodC& method)
{
    TokenDictionary& d = *getDictionary();
    for (Token token = nextToken(); !token.isEmpty(); token = nextToken()) {
        if (token.isOperator(kOpSemicolon))
            return true;
        if (token.isOperator(kOpOpenBrace)) {
            ungetTokens(1);
            method.setDeclarationOnly(false);
            return true;
        }
        if (isCLike() && groupKindOf(token, d) == kGroupObjectName) {
            // "LLVM_LVALUE_FUNCTION -> T" read as one member access: the macro's word, then the
            // trailing return type.
            const std::span<const Token> parts = d.getGroupTokens(token);
            if (parts.size() >= 3 && parts[0].isIdentifier() && isMacroLikeWord(parts[0], d) &&
                parts[1].isOperator(kOpArrow)) {
                method.addTrailing(parts[0]);
                const std::vector<Token> rest(parts.begin() + 2, parts.end());
                pushBackToken(rest.size() == 1 ? rest.front() : d.addTokenGroup(rest, kGroupCompoundName));
                pushBackToken(parts[1]);
                continue;
            }
        }
        if (token.isKeyword(kKwConst)) {
            method.setConst(true);
        } else if (isCLike() && readCppSpecifier(method, token)) {
            continue;
        } else if (token.isKeyword(kKwDefault) && !isCLike()) {
            // An annotation element's default value, up to its ";", kept as written.
            for (int depth = 0;;) {
                const Token value = nextToken();
                if (value.isEmpty() || (depth == 0 && value.isOperator(kOpSemicolon)))
                    return true;
                if (value.isOperator(kOpOpenBrace))
                    ++depth;
                else if (value.isOperator(kOpCloseBrace) && --depth < 0) {
                    ungetTokens(1);
                    return true;
                }
                method.addInitializer(value);
            }
        } else if (token.isOperator(kOpAssign)) {
            const Token value = nextToken();
            if (value.isEmpty())
                return true;
            if (value.isKeyword(kKwDefault))
                method.setFlag(MethodC::kDefaulted, true);
            else if (value.isKeyword(kKwDelete))
                method.setFlag(MethodC::kDeleted, true);
            else if (d.getText(value) == "0")
                method.setAbstract(true);
        } else if (token.isOperator(kOpColon)) {
            collectInitializers(method, true);
        } else if (token.isKeyword(kKwThrows)) {
            for (Token type = nextToken(); !type.isEmpty(); type = nextToken()) {
                if (type.isOperator(kOpSemicolon) || type.isOperator(kOpOpenBrace)) {
                    ungetTokens(1);
                    break;
                }
                if (!type.isOperator(kOpComma))
                    method.addException(type);
            }
        } else if (token.isKeyword(kKwThrow)) {
            const Token what = nextToken();
            if (isCLike() && (groupKindOf(what, d) == kGroupParentheses || isEmptyParentheses(what))) {
                // "throw()", "throw(A, B)": as written, in its place among the words after the
                // parameters ("throw() BOOST_OVERRIDE").
                method.addTrailing(token);
                method.addTrailing(what);
            } else if (groupKindOf(what, d) == kGroupParentheses) {
                for (const Token type : groupTokensOf(what, d))
                    method.addException(type);
            } else if (!isEmptyParentheses(what)) {
                method.addException(token);
                if (!what.isEmpty())
                    ungetTokens(1);
            }
        } else if (isBracketsToken(token, d)) {
            auto* type = asKindOf<DataTypeC>(method.getReturnType());
            if (!type) {
                auto made = make<DataTypeC>();
                made->setDictionary(&d);
                method.setReturnType(made.get());
                type = made.get();
            }
            type->addArray(arrayDimension(token, d));
        } else if (isBranchDirective(token)) {
            ungetTokens(1);
            if (isCLike())
                method.setHeadEndsBranch(true);
            return true;
        } else if (isDirectiveToken(token, d) && isCLike()) {
            Ref<Object> line;
            pushContainer(&method);
            try {
                ParserMainC reader(this);
                line = reader.parsePreprocessorLine(token);
                if (!line && reader.getPendingObject())
                    setPendingObject(reader.getPendingObject());
            } catch (...) {
                popContainer();
                throw;
            }
            popContainer();
            if (!line)
                return true;
            method.addChild(line.get());
            if (const auto* chain = asKindOf<BlockIfPre>(line.get());
                chain && chain->firstBranchEndsWithoutBlockStart())
                return true;
        } else if (isCLike() && isAttributeWord(token, d) && isParenthesesToken(peekToken(), d)) {
            method.addTrailing(token); // "f() __attribute__((pure));"
            method.addTrailing(nextToken());
        } else if (isCLike() && token.isIdentifier() && isMacroLikeWord(token, d) &&
                   isParenthesesToken(peekToken(), d) && attributeCallEndsHead()) {
            // "f(...) _X_ATTRIBUTE_PRINTF(3, 4);", "g() BOOST_NOEXCEPT_IF(c) : a(1) {"
            method.addTrailing(token);
            method.addTrailing(nextToken());
        } else if (isCLike() && token.isIdentifier() && isMacroLikeWord(token, d) &&
                   (peekToken().isOperator(kOpSemicolon) || peekToken().isOperator(kOpOpenBrace) ||
                    peekToken().isOperator(kOpAssign) || peekToken().isKeyword(kKwConst) ||
                    peekToken().isOperator(kOpColon) || peekToken().isOperator(kOpArrow) ||
                    (peekToken().isIdentifier() && d.getText(peekToken()) == "noexcept") ||
                    (peekToken().isIdentifier() && isMacroLikeWord(peekToken(), d)))) {
            method.addTrailing(token); // "f() LLVM_READNONE;", "g() const LLVM_LVALUE_FUNCTION {"
        } else if (token.isIdentifier()) {
            const Token next = nextToken();
            if (next.isOperator(kOpSemicolon)) {
                // "int f(void *p) __attribute_pure__;": C and C++ keep the word where it stands.
                if (isCLike())
                    method.addTrailing(token);
                else
                    method.setOther(token);
                return true;
            }
            ungetTokens(next.isEmpty() ? 1 : 2);
            collectInitializers(method, false);
        } else if (token.isOperator(kOpComma)) {
            return false;
        } else if (isCLike() && isAccessKeyword(token)) {
            ungetTokens(1); // "Q_PROPERTY(…)\npublic:": a macro call without ";" ends there
            return true;
        } else {
            ungetTokens(1);
            collectInitializers(method, false);
        }
    }
    return true;
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserMethodC>;
