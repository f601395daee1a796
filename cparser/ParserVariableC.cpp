#include "cparser/ParserHelperC.h"
#include "cparser/TokenCategories.h"

#include "parsing/CodeKeywordTables.h"

#include <algorithm>

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

namespace {

std::vector<Token> wordsOf(Token prefix, const TokenDictionary& d)
{
    if (prefix.isGroup() && groupKindOf(prefix, d) == 0) {
        const std::span<const Token> tokens = d.getGroupTokens(prefix);
        return {tokens.begin(), tokens.end()};
    }
    return prefix.isEmpty() ? std::vector<Token>() : std::vector<Token>{prefix};
}

} // namespace

bool ParserVariableC::applyModifier(VariableC& variable, Token token)
{
    if (token.isKeyword(kKwStatic))
        variable.setStatic(true);
    else if (token.isKeyword(kKwVolatile))
        variable.setVolatile(true);
    else if (!isCLike() && token.isIdentifier() && getDictionary()->getText(token) == "volatile")
        variable.setVolatile(true); // a word, not a keyword, of the Java dictionary
    else if (token.isKeyword(kKwTransient))
        variable.setTransient(true);
    else if (token.isKeyword(kKwConst))
        variable.setConst(true);
    else if (token.isKeyword(kKwFinal))
        variable.setFinal(true);
    else if (token.isKeyword(kKwExtern) && isCLike())
        variable.setExtern(true);
    else if (isAccessKeyword(token))
        variable.setScope(token);
    else
        return false;
    return true;
}

DataTypeC& ParserVariableC::typeOf(VariableC& variable)
{
    if (auto* type = asKindOf<DataTypeC>(variable.getType()))
        return *type;
    auto type = make<DataTypeC>();
    type->setDictionary(getDictionary());
    variable.setType(type);
    return *type;
}

void ParserVariableC::setTypeAndModifiers(VariableC& variable, Token prefix)
{
    TokenDictionary* d = getDictionary();
    if (!d)
        return;
    std::vector<Token> words = wordsOf(prefix, *d);
    // A type written as a macro call, T(args): the arguments stand aside; so do a function
    // type's parameters and the qualifiers of a member function's ("(C::*f[])() const").
    std::vector<Token> aside;
    const auto qualifier = [](Token t) {
        return t.isKeyword(kKwConst) || t.isKeyword(kKwVolatile);
    };
    // "BOOST_ASIO_READ_HANDLER_CHECK(H, h) type_check;": a macro's call for the type stays whole.
    const bool macroCallType =
        isCLike() && words.size() == 2 && isMacroLikeWord(words[0], *d) && isParenthesesToken(words[1], *d);
    if (prefix.isGroup() && groupKindOf(prefix, *d) == 0 && words.size() >= 2 && !macroCallType &&
        !isTypeOfWord(words[0], *d) && // "decltype(auto) e = f();"
        isParenthesesToken(words[1], *d) && std::all_of(words.begin() + 2, words.end(), qualifier)) {
        aside.assign(words.begin() + 1, words.end());
        words = wordsOf(words[0], *d);
    }
    // The modifiers lead; words after the first of the type's own stay with the type as written:
    // "register const char *p", "char *const p".
    std::vector<Token> typeWords;
    std::vector<Token> annotations;
    const bool cLike = isCLike();
    for (std::size_t at = 0; at < words.size(); ++at) {
        const Token word = words[at];
        if (cLike && word.isKeyword(kKwExtern) && at + 1 < words.size() && words[at + 1].isString()) {
            // extern "C" int n;: the linkage stays as written, before the other words.
            annotations.push_back(word);
            annotations.push_back(words[++at]);
        } else if (isAnnotationGroup(word, *d) || (cLike && isTemplateHeadGroup(word, *d)))
            annotations.push_back(word); // "template <class R> template <class C> int A<R>::B<C>::n"
        else if (cLike && typeWords.empty() && isMacroLikeWord(word, *d) && at + 1 < words.size() &&
                 (words[at + 1].isKeyword(kKwExtern) || words[at + 1].isKeyword(kKwStatic)))
            annotations.push_back(word); // "SQLITE_API extern int x;": the macro before the storage words
        else if ((cLike && !typeWords.empty()) || !applyModifier(variable, word))
            typeWords.push_back(word);
        else if (cLike)
            annotations.push_back(word); // a storage word, in its place among the others
    }
    if (cLike) {
        // The printer writes these words, then extern, static, const and volatile from the flags.
        static constexpr std::string_view kFlagOrder[] = {"extern", "static", "const", "volatile"};
        keepSpecifiersInPlace(annotations, kFlagOrder, *d, false);
    }
    if (!annotations.empty())
        variable.setOther(annotations.size() == 1 ? annotations.front() : d->addTokenGroup(annotations, 0));
    // "LLVM_ATTRIBUTE_UNUSED bool added": a macro's word before a type's own word names no type.
    // "STATIC_IF_V3 const struct info ops[]", "__extension__ struct S s[n]": nor one before
    // qualifiers and a type's keyword.
    std::size_t qualified = 1;
    while (qualified < typeWords.size() &&
           (typeWords[qualified].isKeyword(kKwConst) || typeWords[qualified].isKeyword(kKwVolatile)))
        ++qualified;
    const bool keywordAfterQualifiers =
        qualified < typeWords.size() &&
        (isPrimitiveTypeKeyword(typeWords[qualified]) || isTypeDeclarationKeyword(typeWords[qualified]));
    Token macro;
    if (cLike && typeWords.size() >= 2 &&
        (isMacroLikeWord(typeWords[0], *d) || isWord(typeWords[0], *d, "__extension__")) &&
        (keywordAfterQualifiers || (typeWords[1].isIdentifier() && !isMacroLikeWord(typeWords[1], *d)))) {
        macro = typeWords.front();
        typeWords.erase(typeWords.begin());
    }
    const auto typeOfAt = [&](std::size_t i) {
        return i + 1 < typeWords.size() && isTypeOfWord(typeWords[i], *d) &&
               isParenthesesToken(typeWords[i + 1], *d);
    };
    bool typeOfWords = false;
    for (std::size_t i = 0; i < typeWords.size() && cLike; ++i)
        typeOfWords = typeOfWords || typeOfAt(i);
    // "static const BOOST_MATH_INT_TABLE_TYPE(T, boost::uint16_t) denom[6]": after the
    // modifiers, a macro's call for the type stays whole too.
    const bool macroCallAfterModifiers =
        cLike && macro.isEmpty() && typeWords.size() == 2 && isMacroLikeWord(typeWords[0], *d) &&
        isParenthesesToken(typeWords[1], *d) && !isEmptyParentheses(typeWords[1]);
    if (typeOfWords || (macroCallType && typeWords.size() == 2) || macroCallAfterModifiers) {
        variable.setType(writtenType(typeWords, *d)); // "typename decltype(r)::iterator p"
    } else if (typeWords.size() == 1 && macro.isEmpty()) {
        ParserDataTypeC type(this);
        type.setTypeName(typeWords.front());
        if (Ref<DataTypeC> made = type.newDataType())
            variable.setType(made);
    } else if (!typeWords.empty()) {
        for (;;) {
            auto tokens = make<TokenArray>(typeWords);
            ParserDataTypeC type(this, tokens.get());
            if (isCLike())
                type.keepLeadingWords();
            if (!macro.isEmpty())
                type.addLeadingWord(macro);
            type.parseType(true);
            // "_X_UNUSED CARD32 n": a word the type does not take is an attribute macro before it.
            if (cLike && type.hasMoreTokens() && macro.isEmpty() && typeWords.size() >= 2 &&
                typeWords.front().isIdentifier()) {
                macro = typeWords.front();
                typeWords.erase(typeWords.begin());
                continue;
            }
            // "T const BOOST_ATTRIBUTE_UNUSED arg1": an attribute macro after the type stays there.
            if (cLike && type.hasMoreTokens() && macro.isEmpty() && isMacroLikeWord(typeWords.back(), *d)) {
                variable.setType(writtenType(typeWords, *d));
                break;
            }
            if (Ref<DataTypeC> made = type.newDataType())
                variable.setType(made);
            if (!isCLike() && type.isConst())
                variable.setConst(true);
            break;
        }
    }
    for (const Token part : aside)
        typeOf(variable).addArray(part);
}

void ParserVariableC::setName(VariableC& variable, Token name)
{
    TokenDictionary* d = getDictionary();
    if (!d || name.isEmpty())
        return;
    if (!name.isGroup()) {
        variable.setName(d->toString(name));
        return;
    }
    const std::span<const Token> tokens = d->getGroupTokens(name);
    if (isCLike() && groupKindOf(name, *d) == kGroupParentheses)
        variable.setDeclarator(name); // "(*cb)": the name is its last word
    std::size_t end = tokens.size();
    if (groupKindOf(name, *d) == kGroupCompoundName) {
        while (end > 1 && isBracketsToken(tokens[end - 1], *d))
            --end;
        // m[2][3]: the dimensions in the order written.
        for (std::size_t i = end; i < tokens.size(); ++i)
            typeOf(variable).addArray(arrayDimension(tokens[i], *d));
        variable.setNameDimensions(static_cast<int>(tokens.size() - end));
    }
    if (end == 0)
        return;
    variable.setName(d->toString(tokens[end - 1]));
    if (end < 3)
        return;
    // A::count: the rest names the namespace that declares the variable.
    const std::vector<Token> rest(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(end - 2));
    const Token owner = rest.size() == 1 ? rest.front() : d->addTokenGroup(rest, kGroupDottedName);
    if (ObjectPoolC* pool = getObjectPool())
        variable.setNamespace(pool->getNamespace(owner).get());
}

bool ParserVariableC::parseInitializer(VariableC& variable, Token token)
{
    (void)variable;
    TokenDictionary* d = getDictionary();
    if (!d)
        return false;
    if (isParenthesesToken(token, *d) || token.isOperator(kOpOpenParen)) {
        auto arguments = make<ObjectGroup>();
        if (!isEmptyParentheses(token)) {
            ParserExpressionC reader(this);
            for (const Ref<ExpressionC>& argument : reader.parseArguments(token, nullptr))
                arguments->add(argument);
            setPendingHolder(reader.getPendingHolder());
        }
        m_constructorArguments = arguments;
        // The declaration goes on after the arguments: "int a(1), b(2);".
        m_last = nextToken();
        if (!m_last.isOperator(kOpSemicolon) && !m_last.isOperator(kOpComma) && !m_last.isEmpty())
            ungetTokens(1);
        return true;
    }
    if (token.isOperator(kOpOpenBrace) && isCLike()) {
        // "int x{1}": the list follows the name without a "=".
        nextToken();
        ParserExpressionC reader(this);
        Ref<InitStructC> list = reader.parseInitStruct();
        list->setDirect(true);
        m_initializer = list;
        m_last = nextToken();
        if (!m_last.isOperator(kOpSemicolon) && !m_last.isOperator(kOpComma) && !m_last.isEmpty())
            ungetTokens(1);
        setPendingHolder(reader.getPendingHolder());
        return true;
    }
    if (isAssignmentOperator(token)) {
        const Token first = nextToken();
        if (first.isEmpty())
            return true;
        ParserExpressionC reader(this);
        if (first.isOperator(kOpOpenBrace)) {
            m_initializer = reader.parseInitStruct();
            m_last = nextToken();
            if (!m_last.isOperator(kOpSemicolon) && !m_last.isOperator(kOpComma) && !m_last.isEmpty())
                ungetTokens(1);
        } else {
            ungetTokens(1);
            m_initializer = reader.parseBinary(nullptr);
            m_last = reader.getLastToken();
        }
        setPendingHolder(reader.getPendingHolder());
        return true;
    }
    if (token.isOperator(kOpColon)) {
        ParserExpressionC reader(this);
        m_bitfieldWidth = reader.parseBinary(nullptr);
        m_last = reader.getLastToken();
        setPendingHolder(reader.getPendingHolder());
        return true;
    }
    return false;
}

Ref<Object> ParserVariableC::parseVariable(Token prefix, Token name, Token next)
{
    m_constructorArguments.reset();
    m_initializer.reset();
    m_bitfieldWidth.reset();
    m_pendingHolder.reset();
    m_last = Token();
    m_declaratorFollows = false;
    auto variable = make<VariableC>();
    setTypeAndModifiers(*variable, prefix);
    setName(*variable, name);
    if (const auto* written = asKindOf<DataTypeC>(variable->getType())) {
        ParserDataTypeC type(this);
        type.copyTypeRecord(*written);
        if (Ref<TypeBase> object = type.getTypeObject())
            variable->setType(object);
    }
    if (next.isOperator(kOpComma)) {
        pushBackSharedPrefix(prefix);
        m_declaratorFollows = true;
    } else if (!next.isOperator(kOpSemicolon) && !next.isEmpty()) {
        if (!parseInitializer(*variable, next)) {
            ungetTokens(1);
        } else if (m_last.isOperator(kOpComma)) {
            pushBackSharedPrefix(prefix);
            m_declaratorFollows = true;
        }
    }
    const auto hold = [&](StatementC* statement) {
        if (m_pendingHolder)
            m_pendingHolder->setHolder(statement);
        m_pendingHolder.reset();
    };
    if (auto* arguments = asKindOf<ObjectGroup>(m_constructorArguments.get())) {
        auto statement = make<VariableConstructorC>();
        statement->setVariable(variable.get());
        for (int i = 0; i < arguments->size(); ++i)
            statement->addParam(asKindOf<ExpressionC>(arguments->get(i)));
        hold(statement.get());
        return statement;
    }
    if (auto* initializer = asKindOf<ExpressionC>(m_initializer.get())) {
        auto statement = make<VariableInitializerC>();
        statement->setVariable(variable.get());
        statement->setExpression(initializer);
        hold(statement.get());
        return statement;
    }
    if (auto* width = asKindOf<ExpressionC>(m_bitfieldWidth.get())) {
        auto statement = make<VariableBitfieldC>();
        statement->setVariable(variable.get());
        statement->setWidth(width);
        hold(statement.get());
        return statement;
    }
    return variable;
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserVariableC>;
