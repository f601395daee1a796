// The tokenizers of resource scripts (FileKind::ResourceScript: ".rc", ".rc2"). Their dictionary knows the
// script's 50 words, the preprocessor directives among them ("#define" 0 to "#undef" 10, "BEGIN"
// 11 to "VERSIONINFO" 49), and 9 operators (ids 50 to 58); names are numbered from 59.
//
// NestedTokenizerRC reads what the parser should see whole: a double- or single-quoted text up
// to its partner on the same row is one string token (without the partner the quote stays an
// operator), a "/*" comment up to its "*/" across rows (to the end of the input when it never
// closes) and a "//" comment to the row's end are one comment token each, and "#" with the word
// after it is one preprocessor token, the directive's keyword when the dictionary knows it. A
// backslash at a row's end continues the row, as in the preprocessor's "#define".
#pragma once

#include "parsing/TextKindTokenizers.h"

namespace olv::parsing {

// Keyword and operator ids the resource-script parser tests.
enum RcWordId : int {
    kRcDefine = 0,
    kRcElif = 1,
    kRcElse = 2,
    kRcEndif = 3,
    kRcIf = 5,
    kRcIfdef = 6,
    kRcIfndef = 7,
    kRcInclude = 8,
    kRcUndef = 10,
    kRcLastDirective = 10,
    kRcBegin = 11,
    kRcBitmap = 12,
    kRcBlock = 13,
    kRcCaption = 15,
    kRcControl = 17,
    kRcDialog = 20,
    kRcDiscardable = 21,
    kRcEnd = 24,
    kRcFileFlags = 25,
    kRcFileFlagsMask = 26,
    kRcFileOs = 27,
    kRcFileSubtype = 28,
    kRcFileType = 29,
    kRcFileVersion = 30,
    kRcFont = 31,
    kRcLanguage = 32,
    kRcMenu = 35,
    kRcMenuItem = 36,
    kRcMoveable = 37,
    kRcPopup = 38,
    kRcProductVersion = 39,
    kRcPure = 40,
    kRcStringTable = 44,
    kRcStyle = 45,
    kRcValue = 48,
    kRcVersionInfo = 49,
    kRcLastWord = 49,
};

enum RcOperatorId : int {
    kRcQuote = 50,
    kRcHash = 51,
    kRcApostrophe = 52,
    kRcOpenParen = 53,
    kRcCloseParen = 54,
    kRcComma = 55,
    kRcCommentStart = 56,
    kRcLineComment = 57,
    kRcBar = 58,
    kRcLastOperator = 58,
};

class RCKeywords : public Extends<RCKeywords, KeywordDictionary> {
public:
    static constexpr const char* s_className = "RCKeywords";
    // Filled with the 50 words, ids 0 to 49.
    RCKeywords();
};

class RCOperators : public Extends<RCOperators, OperatorDictionary> {
public:
    static constexpr const char* s_className = "RCOperators";
    // Filled with the 9 operators, ids 50 to 58.
    RCOperators();
};

// A script's dictionary on the process's one RCKeywords and RCOperators, naming from 59. A
// class of its own, so that a saved tree loads back with the shared tables.
class RCTokenDictionary : public TextKindDictionary<RCTokenDictionary> {
public:
    static constexpr const char* s_className = "RCTokenDictionary";
    RCTokenDictionary();
};

Ref<TokenDictionary> makeResourceScriptDictionary();

class TokenizerRC : public Extends<TokenizerRC, Tokenizer> {
public:
    static constexpr const char* s_className = "TokenizerRC";

    TokenizerRC();
    // The text of the block comment opened by the current token, its "*/" included, across
    // rows; the rest of the input when it never closes. The place moves past it.
    String readBlockComment();
};

class NestedTokenizerRC : public Extends<NestedTokenizerRC, TokenizerRC> {
public:
    static constexpr const char* s_className = "NestedTokenizerRC";

    NestedTokenizerRC();
    Token makeToken(int code) override;
};

// Registers RCKeywords, RCOperators and the two tokenizers. A second call changes nothing.
void registerResourceScriptTokenizers();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::RCKeywords>;
extern template class olv::ClassRecord<olv::parsing::RCOperators>;
extern template class olv::ClassRecord<olv::parsing::RCTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerRC>;
extern template class olv::ClassRecord<olv::parsing::NestedTokenizerRC>;
