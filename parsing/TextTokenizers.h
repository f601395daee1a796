// The tokenizers of SQL scripts, plain text and the line-oriented kinds without a language of
// their own (FileKind::Text and Ini: text, interface and module definitions, makefiles, INI
// files) and VB project files, on the text-kind pattern of TextKindTokenizers.h.
//
// - SQL: ten upper-case words of table definitions and queries, twenty operators; "," and ";"
//   are no operators and come out as the scanner's stray characters.
// - Plain text: no words at all and 58 operators of the C-family numbering, so every word is a
//   name and "/*", "//" are operators (29, 30), not comments: the parsers decide.
// - VB project files: the five entry keys the project parser sorts ("Object" 0 to "Reference" 4),
//   eleven punctuation operators, "-" inside names, double-quoted values as one string token and
//   "_" at a row's end as a line continuation.
// Every kind numbers the names it meets from 66.
#pragma once

#include "parsing/TextKindTokenizers.h"

namespace olv::parsing {

// The id of the first name of these kinds: one past the shared operator numbering.
inline constexpr int kTextFirstNameId = 66;

// Keyword ids of the VB project dictionary.
enum VbpKeywordId : int {
    kVbpObject = 0,
    kVbpForm = 1,
    kVbpClass = 2,
    kVbpModule = 3,
    kVbpReference = 4,
    kLastVbpKeywordId = 4,
};

class SQLTokenDictionary : public TextKindDictionary<SQLTokenDictionary> {
public:
    static constexpr const char* s_className = "SQLTokenDictionary";
    SQLTokenDictionary();
};

class TokenizerSQL : public TextKindTokenizer<TokenizerSQL, SQLTokenDictionary> {
public:
    static constexpr const char* s_className = "TokenizerSQL";
    TokenizerSQL() = default;
};

// Holds no word: every word of plain text is a name.
class EnglishKeywords : public Extends<EnglishKeywords, KeywordDictionary> {
public:
    static constexpr const char* s_className = "EnglishKeywords";
    EnglishKeywords();
};

// The 58 operators, ids 1 to 65.
class EnglishOperators : public Extends<EnglishOperators, OperatorDictionary> {
public:
    static constexpr const char* s_className = "EnglishOperators";
    EnglishOperators();
};

class EnglishTokenDictionary : public TextKindDictionary<EnglishTokenDictionary> {
public:
    static constexpr const char* s_className = "EnglishTokenDictionary";
    EnglishTokenDictionary();
};

class TokenizerText : public TextKindTokenizer<TokenizerText, EnglishTokenDictionary> {
public:
    static constexpr const char* s_className = "TokenizerText";
    TokenizerText() = default;

protected:
    // Nothing but the scanner's own tokens.
    bool keepsWordsWholeByRule() const override { return true; }
};

class VbpTokenDictionary : public TextKindDictionary<VbpTokenDictionary> {
public:
    static constexpr const char* s_className = "VbpTokenDictionary";
    VbpTokenDictionary();
};

// The double quote is no operator of the project-file table: the string rule starts at the
// stray character '"' instead, and a quote without its partner stays that stray character.
class TokenizerVbp : public TextKindTokenizer<TokenizerVbp, VbpTokenDictionary> {
public:
    static constexpr const char* s_className = "TokenizerVbp";
    TokenizerVbp();
    Token makeToken(int code) override;
};

// The shared entry of a VB project key (ids 0 to 4) or operator (ids 1 to 65), or none.
Keyword* getVbpKeyword(int id);
Keyword* getVbpOperator(int id);

// Registers the three tokenizers and their dictionaries. A second call changes nothing.
void registerTextTokenizers();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::SQLTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerSQL>;
extern template class olv::ClassRecord<olv::parsing::EnglishKeywords>;
extern template class olv::ClassRecord<olv::parsing::EnglishOperators>;
extern template class olv::ClassRecord<olv::parsing::EnglishTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerText>;
extern template class olv::ClassRecord<olv::parsing::VbpTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerVbp>;
