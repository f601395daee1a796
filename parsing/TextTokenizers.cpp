/*
 * Builds the vocabularies of SQL, plain text and VB project files, and the string rule of the
 * last. Each kind's tables are made on first use in a function-local static and handed to its
 * token dictionary, so all dictionaries of a kind refer to the same tables. The VB tables are
 * filled by way of KeywordSlots, which also let getVbpKeyword and getVbpOperator find an entry by
 * id.
 */
#include "parsing/TextTokenizers.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::parsing {

namespace {

// Matched as spelled, since the SQL dictionary sets no match options: "SELECT" is keyword 3, while
// "select" becomes a name.
constexpr TextRow kSqlWords[] = {
    {"CREATE", 1},  {"FROM", 2}, {"SELECT", 3},  {"TABLE", 4}, {"WHERE", 5},
    {"VARCHAR", 6}, {"CHAR", 7}, {"PRIMARY", 8}, {"KEY", 9},   {"REFERENCES", 10},
};

// "<>" has no row, so it comes out as the two operators "<" and ">".
constexpr TextRow kSqlOperators[] = {
    {"+", kOpPlus},       {"-", kOpMinus},         {"*", kOpMultiply},     {"/", kOpDivide},
    {"%", kOpModulo},     {"&&", kOpLogicalAnd},   {"||", kOpLogicalOr},   {"!", kOpNot},
    {"==", kOpEqual},     {"!=", kOpNotEqual},     {"<", kOpLess},         {"<=", kOpLessEqual},
    {">", kOpGreater},    {">=", kOpGreaterEqual}, {"=", kOpAssign},       {"(", kOpOpenParen},
    {")", kOpCloseParen}, {"[", kOpOpenBracket},   {"]", kOpCloseBracket}, {".", kOpDot},
};

// The C-family numbering without ">>>", ">>>=", "()" and "0x".
constexpr TextRow kEnglishOperators[] = {
    {"+", kOpPlus},
    {"-", kOpMinus},
    {"*", kOpMultiply},
    {"/", kOpDivide},
    {"%", kOpModulo},
    {"++", kOpIncrement},
    {"--", kOpDecrement},
    {"&", kOpAnd},
    {"|", kOpOr},
    {"^", kOpXor},
    {"~", kOpComplement},
    {"<<", kOpShiftLeft},
    {">>", kOpShiftRight},
    {"&&", kOpLogicalAnd},
    {"||", kOpLogicalOr},
    {"!", kOpNot},
    {"==", kOpEqual},
    {"!=", kOpNotEqual},
    {"<", kOpLess},
    {"<=", kOpLessEqual},
    {">", kOpGreater},
    {">=", kOpGreaterEqual},
    {"=", kOpAssign},
    {"+=", kOpPlusAssign},
    {"-=", kOpMinusAssign},
    {"*=", kOpMultiplyAssign},
    {"/=", kOpDivideAssign},
    {"%=", kOpModuloAssign},
    {"|=", kOpOrAssign},
    {"&=", kOpAndAssign},
    {"^=", kOpXorAssign},
    {">>=", kOpShiftRightAssign},
    {"<<=", kOpShiftLeftAssign},
    {"#", kOpHash},
    {"##", kOpHashHash},
    {"(", kOpOpenParen},
    {")", kOpCloseParen},
    {",", kOpComma},
    {":", kOpColon},
    {"::", kOpScope},
    {";", kOpSemicolon},
    {"{", kOpOpenBrace},
    {"}", kOpCloseBrace},
    {".", kOpDot},
    {".*", kOpDotStar},
    {"->", kOpArrow},
    {"->*", kOpArrowStar},
    {"[", kOpOpenBracket},
    {"[]", kOpBrackets},
    {"]", kOpCloseBracket},
    {"/*", kOpCommentStart},
    {"//", kOpLineComment},
    {"*/", kOpCommentEnd},
    {"\"", kOpDoubleQuote},
    {"'", kOpApostrophe},
    {"?", kOpQuestion},
    {"...", kOpEllipsis},
    {"\\", kOpBackslash},
};

// The id is also the entry's slot in vbpSlots(), so it may not exceed kLastVbpKeywordId; put()
// throws for a larger one.
constexpr TextRow kVbpWords[] = {
    {"Object", kVbpObject}, {"Form", kVbpForm},           {"Class", kVbpClass},
    {"Module", kVbpModule}, {"Reference", kVbpReference},
};

constexpr TextRow kVbpOperators[] = {
    {"(", kOpOpenParen},   {")", kOpCloseParen},   {"{", kOpOpenBrace}, {"}", kOpCloseBrace},
    {"[", kOpOpenBracket}, {"]", kOpCloseBracket}, {",", kOpComma},     {":", kOpColon},
    {";", kOpSemicolon},   {".", kOpDot},          {"=", kOpAssign},
};

// The last id of the operator range in all three kinds, even where the rows fill only part of it.
// It must stay one below kTextFirstNameId: 65 + 1 = 66.
constexpr int kLastTextOperatorId = 65;

const SharedDictionaries& sqlTables()
{
    static const SharedDictionaries tables = [] {
        SharedDictionaries t{make<KeywordDictionary>(16), make<OperatorDictionary>(32)};
        // Keyword and operator ids both start at 1, so an id alone does not tell which table it
        // belongs to; the token's type is needed too.
        fillByText(*t.keywords, 1, 100, kSqlWords);
        fillByText(*t.operators, 1, kLastTextOperatorId, kSqlOperators);
        return t;
    }();
    return tables;
}

const SharedDictionaries& englishTables()
{
    static const SharedDictionaries tables{make<EnglishKeywords>(), make<EnglishOperators>()};
    return tables;
}

// Both members count their slots from 0, which gives 5 for the keywords and 66 for the operators.
// Operator slot 0 stays outside the range the dictionary is filled with.
struct VbpSlots {
    KeywordSlots keywords{kLastVbpKeywordId};
    KeywordSlots operators{kLastTextOperatorId};
};

const VbpSlots& vbpSlots()
{
    static const VbpSlots slots = [] {
        VbpSlots built;
        for (const TextRow& row : kVbpWords)
            built.keywords.put(make<Keyword>(row.text, row.id, Keyword::kKeywordKind));
        for (const TextRow& row : kVbpOperators)
            built.operators.put(make<Keyword>(row.text, row.id, Keyword::kOperatorKind));
        return built;
    }();
    return slots;
}

const SharedDictionaries& vbpTables()
{
    static const SharedDictionaries tables = [] {
        SharedDictionaries t{make<KeywordDictionary>(8), make<OperatorDictionary>(16)};
        // The dictionary is given the slots' own entries, so vbpSlots() is built first, by this
        // call if nothing has asked for it before.
        vbpSlots().keywords.fill(*t.keywords, 0, 0);
        // Set before fill, which ends by marking the table shared; after that nothing changes it.
        t.operators->setContinuationText("_");
        vbpSlots().operators.fill(*t.operators, 1, 1);
        return t;
    }();
    return tables;
}

} // namespace

SQLTokenDictionary::SQLTokenDictionary() : TextKindDictionary(sqlTables(), 0, kTextFirstNameId) {}

EnglishKeywords::EnglishKeywords()
{
    // There are no rows to add, so fillByText is not used and only its last step, the shared mark,
    // is repeated here.
    setShared(true);
}

EnglishOperators::EnglishOperators() : Extends(static_cast<int>(std::size(kEnglishOperators)))
{
    fillByText(*this, 1, kLastTextOperatorId, kEnglishOperators);
}

EnglishTokenDictionary::EnglishTokenDictionary() : TextKindDictionary(englishTables(), 0, kTextFirstNameId) {}

VbpTokenDictionary::VbpTokenDictionary() : TextKindDictionary(vbpTables(), 0, kTextFirstNameId) {}

// With "-" as a name character, a text such as "my-form" is one name and not two names around an
// operator.
TokenizerVbp::TokenizerVbp() : TextKindTokenizer("_-")
{
    // The base constructor asks for no special codes. This call replaces that empty list with
    // kScanSymbol, without which makeToken would not be asked about the quote.
    setQuotes({{kScanSymbol, '"'}});
}

// Replaces the base's makeToken, which goes by the code alone. Many stray characters share
// kScanSymbol, so that rule would let "@" open a string running to the next double quote.
// Comparing the token's text first limits the rule to the quote itself, and the fallback goes
// straight to Tokenizer to keep the base's rule out.
Token TokenizerVbp::makeToken(int code)
{
    static constexpr QuoteRule kQuote[] = {{kScanSymbol, '"'}};
    if (code == kScanSymbol && getRowReader().getToken() == "\"")
        if (const Token string = quotedStringToken(*this, kQuote, code))
            return string;
    return Tokenizer::makeToken(code);
}

// The entry belongs to the process-wide slots, so the caller only borrows the pointer.
Keyword* getVbpKeyword(int id)
{
    return vbpSlots().keywords.get(id);
}

// An id within 1 to 65 that no VB operator uses also answers null, because its slot is empty.
Keyword* getVbpOperator(int id)
{
    return id >= 1 ? vbpSlots().operators.get(id) : nullptr;
}

void registerTextTokenizers()
{
    registerClass<SQLTokenDictionary>();
    registerClass<TokenizerSQL>();
    registerClass<EnglishTokenDictionary>();
    registerClass<TokenizerText>();
    registerClass<VbpTokenDictionary>();
    registerClass<TokenizerVbp>();
}

} // namespace olv::parsing

// Each of these matches an extern declaration in the header; a class added there needs its line
// here as well.
template class olv::ClassRecord<olv::parsing::SQLTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerSQL>;
template class olv::ClassRecord<olv::parsing::EnglishKeywords>;
template class olv::ClassRecord<olv::parsing::EnglishOperators>;
template class olv::ClassRecord<olv::parsing::EnglishTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerText>;
template class olv::ClassRecord<olv::parsing::VbpTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerVbp>;
