/*
 * Turns resource-script text into tokens. The constant rows fill one keyword and one operator
 * dictionary, which rcTables() builds on first use and each RCTokenDictionary then refers to.
 * NestedTokenizerRC names the operator codes it wants to see, and its makeToken gathers quoted
 * texts, comments and directives into single tokens, leaving the rest to Tokenizer.
 */
#include "parsing/ResourceScriptTokenizer.h"

namespace olv::parsing {

namespace {

// The directives carry their "#" because makeToken looks up the sign and the word as one text. The
// ids must agree with RcWordId, which names only some of the words: "#error" 4 has no constant
// there.
constexpr TextRow kRcWords[] = {
    {"#define", 0},      {"#elif", 1},        {"#else", 2},          {"#endif", 3},
    {"#error", 4},       {"#if", 5},          {"#ifdef", 6},         {"#ifndef", 7},
    {"#include", 8},     {"#pragma", 9},      {"#undef", 10},        {"BEGIN", 11},
    {"BITMAP", 12},      {"BLOCK", 13},       {"BOTTOMMARGIN", 14},  {"CAPTION", 15},
    {"COMBOBOX", 16},    {"CONTROL", 17},     {"DEFPUSHBUTTON", 18}, {"DESIGNINFO", 19},
    {"DIALOG", 20},      {"DISCARDABLE", 21}, {"DLGINIT", 22},       {"EDITTEXT", 23},
    {"END", 24},         {"FILEFLAGS", 25},   {"FILEFLAGSMASK", 26}, {"FILEOS", 27},
    {"FILESUBTYPE", 28}, {"FILETYPE", 29},    {"FILEVERSION", 30},   {"FONT", 31},
    {"LANGUAGE", 32},    {"LEFTMARGIN", 33},  {"LTEXT", 34},         {"MENU", 35},
    {"MENUITEM", 36},    {"MOVEABLE", 37},    {"POPUP", 38},         {"PRODUCTVERSION", 39},
    {"PURE", 40},        {"PUSHBUTTON", 41},  {"RIGHTMARGIN", 42},   {"SEPARATOR", 43},
    {"STRINGTABLE", 44}, {"STYLE", 45},       {"TEXTINCLUDE", 46},   {"TOPMARGIN", 47},
    {"VALUE", 48},       {"VERSIONINFO", 49},
};

constexpr TextRow kRcOperators[] = {
    {"\"", kRcQuote},        {"#", kRcHash},         {"'", kRcApostrophe},
    {"(", kRcOpenParen},     {")", kRcCloseParen},   {",", kRcComma},
    {"/*", kRcCommentStart}, {"//", kRcLineComment}, {"|", kRcBar},
};

constexpr QuoteRule kRcQuotes[] = {{kRcQuote, '"'}, {kRcApostrophe, '\''}};

const SharedDictionaries& rcTables()
{
    static const SharedDictionaries tables{make<RCKeywords>(), make<RCOperators>()};
    return tables;
}

} // namespace

RCKeywords::RCKeywords() : Extends(64)
{
    fillByText(*this, 0, kRcLastWord, kRcWords);
}

RCOperators::RCOperators() : Extends(16)
{
    fillByText(*this, kRcQuote, kRcLastOperator, kRcOperators);
}

// Match options 0 keep words as spelled: "BEGIN" is keyword 11, while "begin" becomes a name.
RCTokenDictionary::RCTokenDictionary() : TextKindDictionary(rcTables(), 0) {}

Ref<TokenDictionary> makeResourceScriptDictionary()
{
    return make<RCTokenDictionary>();
}

TokenizerRC::TokenizerRC() : Extends(makeResourceScriptDictionary()) {}

String TokenizerRC::readBlockComment()
{
    return parseMultiLineText("*/");
}

NestedTokenizerRC::NestedTokenizerRC()
{
    setContinuationChar('\\');
    // A new case in makeToken's switch also needs its code in this list.
    setSpecialCodes({kRcQuote, kRcHash, kRcApostrophe, kRcCommentStart, kRcLineComment});
}

Token NestedTokenizerRC::makeToken(int code)
{
    TokenDictionary& dictionary = *getDictionary();
    RowStringTokenizer& row = getRowReader();
    switch (code) {
    case kRcQuote:
    case kRcApostrophe:
        // An empty token means the closing quote is not on this row; the break then lets Tokenizer
        // make the plain operator.
        if (const Token string = quotedStringToken(*this, kRcQuotes, code))
            return string;
        break;
    case kRcCommentStart: {
        // Reading the comment already moves the place past it, so no skipToken follows as it does
        // in the two cases below.
        const String text = readBlockComment();
        return dictionary.getCommentToken(text.view(), Token::kComment);
    }
    case kRcLineComment: {
        row.extendToRowEnd();
        // The text is taken before skipToken moves the place past it.
        const Token comment = dictionary.getCommentToken(row.getToken(), Token::kComment);
        row.skipToken();
        return comment;
    }
    case kRcHash: {
        row.findIdentifierEnd();
        const Token directive = dictionary.getPreToken(row.getToken());
        row.skipToken();
        return directive;
    }
    default:
        break;
    }
    return Tokenizer::makeToken(code);
}

void registerResourceScriptTokenizers()
{
    registerClass<RCKeywords>();
    registerClass<RCOperators>();
    registerClass<RCTokenDictionary>();
    registerClass<TokenizerRC>();
    registerClass<NestedTokenizerRC>();
}

} // namespace olv::parsing

// The header declares these records extern, so each must be instantiated here once, or linking
// fails.
template class olv::ClassRecord<olv::parsing::RCKeywords>;
template class olv::ClassRecord<olv::parsing::RCOperators>;
template class olv::ClassRecord<olv::parsing::RCTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerRC>;
template class olv::ClassRecord<olv::parsing::NestedTokenizerRC>;
