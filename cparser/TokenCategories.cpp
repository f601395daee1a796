/*
 * Answers yes-or-no questions about one token by looking up its id in the shared keyword and
 * operator tables, or its group kind in the dictionary that made it. The language tests work
 * differently: they ask which keywords a dictionary knows, and a null dictionary knows none. One
 * function edits instead of asking: it trims from a word list the specifiers that a printer will
 * write from flags. Nothing here keeps state, so calls may come in any order.
 */
#include "cparser/TokenCategories.h"

#include "parsing/CodeKeywordTables.h"

#include <algorithm>

namespace olv::cparser {

using namespace parsing;

namespace {

bool keywordHas(Token token, std::uint32_t category)
{
    if (!token.isKeyword())
        return false;
    const CodeKeyword* keyword = getCodeKeyword(token.getId());
    // An id without a table entry belongs to no category.
    return keyword && keyword->hasFlag(category);
}

bool operatorHas(Token token, std::uint16_t flag)
{
    if (!token.isOperator())
        return false;
    const CodeOperator* op = getCodeOperator(token.getId());
    return op && op->hasFlag(flag);
}

bool isGroupOf(Token token, const TokenDictionary& dictionary, int kind)
{
    return groupKindOf(token, dictionary) == kind;
}

bool knowsKeyword(const TokenDictionary* dictionary, int id)
{
    const KeywordDictionary* keywords = dictionary ? dictionary->getKeywords() : nullptr;
    return keywords && keywords->getKeyword(id);
}

} // namespace

bool isSimpleStatementKeyword(Token token)
{
    return keywordHas(token, kKeywordStatement);
}

bool isTypeDeclarationKeyword(Token token)
{
    return keywordHas(token, kKeywordTypeDeclaration);
}

bool isAccessKeyword(Token token)
{
    return keywordHas(token, kKeywordAccess);
}

bool isBlockStatementKeyword(Token token)
{
    return keywordHas(token, kKeywordBlockStatement);
}

bool isPrimitiveTypeKeyword(Token token)
{
    return keywordHas(token, kKeywordPrimitiveType);
}

bool isStorageModifierKeyword(Token token)
{
    return keywordHas(token, kKeywordStorageModifier);
}

bool isMethodModifierKeyword(Token token)
{
    return keywordHas(token, kKeywordMethodModifier);
}

bool isClassModifierKeyword(Token token)
{
    return keywordHas(token, kKeywordClassModifier);
}

bool isCaseLabelKeyword(Token token)
{
    return token.isKeyword(kKwCase) || token.isKeyword(kKwDefault);
}

bool isSelfKeyword(Token token)
{
    return token.isKeyword(kKwThis) || token.isKeyword(kKwSuper) || token.isKeyword(kKwBase);
}

bool isNameToken(Token token, const TokenDictionary& dictionary)
{
    if (token.isIdentifier())
        return true;
    // A token that is no group has kind 0, which matches none of the kinds below.
    const int kind = groupKindOf(token, dictionary);
    return kind == kGroupPasted || kind == kGroupTemplate || kind == kGroupCompoundName;
}

bool isParenthesesToken(Token token, const TokenDictionary& dictionary)
{
    // An empty pair is a single operator token, while a pair with content is a group, so both
    // forms must be tested.
    return token.isOperator(kOpCall) || isGroupOf(token, dictionary, kGroupParentheses);
}

bool isTemplateHeadGroup(Token token, const TokenDictionary& dictionary)
{
    if (groupKindOf(token, dictionary) != kGroupTemplate)
        return false;
    // Template arguments and template heads share one group kind; the first token tells them
    // apart. "vector<int>" fails here and "template <class T>" passes.
    const std::span<const Token> inner = dictionary.getGroupTokens(token);
    return !inner.empty() && inner.front().isKeyword(kKwTemplate);
}

bool isBracketsToken(Token token, const TokenDictionary& dictionary)
{
    return token.isOperator(kOpBrackets) || isGroupOf(token, dictionary, kGroupBrackets);
}

bool isNumberToken(Token token, const TokenDictionary& dictionary)
{
    return token.isNumber() || isGroupOf(token, dictionary, kGroupNumber);
}

bool isEmptyParentheses(Token token)
{
    return token.isOperator(kOpCall);
}

bool isBraceToken(Token token)
{
    return token.isOperator(kOpOpenBrace) || token.isOperator(kOpCloseBrace);
}

bool isBinaryOperatorToken(Token token)
{
    return operatorHas(token, kOperatorBinary);
}

bool isAssignmentOperator(Token token)
{
    return operatorHas(token, kOperatorAssignment);
}

bool isComparisonOperator(Token token)
{
    return operatorHas(token, kOperatorComparison);
}

bool isMemberAccessOperator(Token token)
{
    return operatorHas(token, kOperatorMemberAccess);
}

int angleDepthChange(Token token)
{
    if (!token.isOperator())
        return 0;
    switch (token.getId()) {
    case kOpLess:
        return 1;
    case kOpGreater:
        return -1;
    // "A<B<int>>" sums to 1 + 1 - 2 = 0. A shift operator in an expression also gives -2, so the
    // caller must know it is inside type arguments.
    case kOpShiftRight:
        return -2;
    case kOpUnsignedShiftRight:
        return -3;
    default:
        return 0;
    }
}

bool isUnaryOperator(Token token)
{
    return operatorHas(token, kOperatorUnary);
}

bool isDirectiveWord(Token token, const TokenDictionary& dictionary)
{
    if (token.isPreString())
        return true;
    // These kinds are turned away before their text is looked up.
    if (token.isGroup() || token.isEmpty() || token.isOperator())
        return false;
    const std::string_view text = dictionary.getText(token);
    // The emptiness test must come first, because front() on an empty view is undefined.
    return !text.empty() && text.front() == '#';
}

bool endsMethodHead(Token token)
{
    return token.isOperator(kOpOpenBrace) || token.isOperator(kOpAssign) || token.isOperator(kOpColon) ||
           token.isKeyword(kKwConst) || token.isKeyword(kKwThrows) || token.isKeyword(kKwThrow);
}

bool isCLike(const TokenDictionary* dictionary)
{
    return knowsKeyword(dictionary, kKwVolatile);
}

void keepSpecifiersInPlace(std::vector<Token>& words, std::span<const std::string_view> order,
                           const TokenDictionary& dictionary, bool leadingFriend)
{
    // The position of a word in the printer's order, or -1 for a word the printer does not write.
    // Spelling decides, so an identifier ranks like a keyword with the same text.
    const auto rank = [&](Token word) {
        if (!word.isKeyword() && !word.isIdentifier())
            return -1;
        const auto at = std::find(order.begin(), order.end(), dictionary.getText(word));
        return at == order.end() ? -1 : static_cast<int>(at - order.begin());
    };
    const std::size_t first = leadingFriend && !words.empty() && words.front().isKeyword(kKwFriend) ? 1 : 0;
    std::size_t tail = words.size();
    // Walks back while ranks strictly rise towards the end. With the order extern, static, const,
    // volatile, "static const" is taken whole, but "const static" loses only "static", since const
    // (2) does not rank below static (1). A repeated word stops the walk too, so one copy stays.
    while (tail > first && rank(words[tail - 1]) >= 0 &&
           (tail == words.size() || rank(words[tail - 1]) < rank(words[tail])))
        --tail;
    // The tail goes first: erasing the front would shift the index it starts at.
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(tail), words.end());
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(first, words.size())));
}

bool isPlainC(const TokenDictionary* dictionary)
{
    // The C-like test is needed as well, since lacking "class" alone would also accept a null
    // dictionary.
    return isCLike(dictionary) && !knowsKeyword(dictionary, kKwClass);
}

bool isCSharp(const TokenDictionary* dictionary)
{
    return knowsKeyword(dictionary, kKwBase);
}

SourceLanguage sourceLanguageOf(const TokenDictionary* dictionary)
{
    // C is tested first, so a dictionary knowing both "volatile" and "base" counts as C; a null
    // one falls through to Java.
    if (isCLike(dictionary))
        return SourceLanguage::C;
    return isCSharp(dictionary) ? SourceLanguage::CSharp : SourceLanguage::Java;
}

} // namespace olv::cparser
