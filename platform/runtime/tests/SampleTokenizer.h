// A small C-like language over the token engine, for tests and benchmarks: a keyword and an
// operator dictionary shared by every dictionary of the language (ids of the C-family
// numbering), strings and character literals with backslash escapes, preprocessor words,
// backslash line continuation, and block and line comments through the comment hooks.
#pragma once

#include "platform/runtime/Tokenizer.h"

namespace olv::sample {

// These codes repeat the ids given to the same texts in sharedOperators(), so a change there must
// be made here too.
inline constexpr int kDoubleQuote = 3;
inline constexpr int kHash = 4;
inline constexpr int kApostrophe = 11;
inline constexpr int kOpenComment = 29;
inline constexpr int kLineComment = 30;
inline constexpr int kCloseComment = 60;
// First id after the operator range, which ends at 65. Keyword ids reach 79, so an id alone does
// not tell a name from a keyword.
inline constexpr int kFirstNameId = 66;

inline const Ref<KeywordDictionary>& sharedKeywords()
{
    // The static local is filled on the first call, and later calls return the same table.
    static const Ref<KeywordDictionary> keywords = [] {
        auto k = make<KeywordDictionary>(64);
        // The range must cover the ids below, from 0 for "#define" to 79 for "while".
        k->setIdRange(0, 79);
        const std::pair<const char*, int> words[] = {
            {"#define", 0}, {"#include", 8}, {"char", 19},   {"else", 27}, {"if", 38},    {"int", 43},
            {"return", 56}, {"static", 60},  {"struct", 62}, {"void", 77}, {"while", 79},
        };
        for (const auto& [text, id] : words)
            k->add(text, id);
        k->setShared(true);
        return k;
    }();
    return keywords;
}

inline const Ref<OperatorDictionary>& sharedOperators()
{
    static const Ref<OperatorDictionary> operators = [] {
        auto o = make<OperatorDictionary>(64);
        o->setIdRange(1, 65);
        const std::pair<const char*, int> ops[] = {
            {"!", 1},   {"!=", 2},  {"\"", 3},   {"#", 4},    {"%", 6},     {"&", 8},   {"&&", 9},
            {"'", 11},  {"(", 12},  {")", 13},   {"*", 14},   {"*=", 15},   {"+", 16},  {"++", 17},
            {"+=", 18}, {",", 19},  {"-", 20},   {"--", 21},  {"-=", 22},   {"->", 23}, {".", 25},
            {"/", 28},  {"/*", 29}, {"//", 30},  {"/=", 31},  {":", 32},    {"::", 33}, {";", 34},
            {"<", 35},  {"<<", 36}, {"<<=", 37}, {"<=", 38},  {"=", 39},    {"==", 40}, {">", 41},
            {">=", 42}, {">>", 43}, {">>=", 44}, {">>>", 45}, {">>>=", 46}, {"?", 47},  {"[", 48},
            {"\\", 50}, {"]", 51},  {"^", 52},   {"{", 54},   {"|", 55},    {"||", 57}, {"}", 58},
            {"~", 59},  {"*/", 60},
        };
        for (const auto& [text, id] : ops)
            o->add(text, id);
        // Marked as shared once the last operator is in, since dictionaries of the language hold
        // this same object.
        o->setShared(true);
        return o;
    }();
    return operators;
}

class SampleDictionary : public Extends<SampleDictionary, TokenDictionary> {
public:
    static constexpr const char* s_className = "SampleDictionary";
    SampleDictionary()
    {
        // Both tables are common to every instance, while names are numbered per dictionary from
        // kFirstNameId.
        setKeywords(sharedKeywords());
        setOperators(sharedOperators());
        setNameIdRange(kFirstNameId);
    }
};

class SampleTokenizer : public Extends<SampleTokenizer, Tokenizer> {
public:
    static constexpr const char* s_className = "SampleTokenizer";
    SampleTokenizer() : Extends(make<SampleDictionary>())
    {
        // The backslash has two roles: inside a literal it escapes the next character, and at the
        // end of a row it joins the next one.
        setEscapeChar('\\');
        setContinuationChar('\\');
    }

    bool isCommentStart(int code) override { return code == kOpenComment || code == kLineComment; }
    bool isCommentEnd(int startCode, int code) override
    {
        return startCode == kLineComment ? code == kScanNewline : code == kCloseComment;
    }
    Token makeToken(int code) override
    {
        RowStringTokenizer& row = getRowReader();
        if (code == kDoubleQuote || code == kApostrophe) {
            // The search looks for the same quote that opened the literal, so an apostrophe inside
            // a double-quoted string does not end it. When no closing quote is found, control
            // drops to the base class call below with the quote's own code.
            if (row.findCharacter(code == kDoubleQuote ? '"' : '\'') >= 0)
                return getDictionary()->getStringToken(row.getToken());
        } else if (code == kHash) {
            // Moves the end of the token past the word after the hash, so that getToken() gives
            // "#include" and not just "#".
            row.findIdentifierEnd();
            return getDictionary()->getPreToken(row.getToken());
        }
        return Tokenizer::makeToken(code);
    }
};

inline void registerSampleClasses()
{
    registerClass<SampleDictionary>();
    registerClass<SampleTokenizer>();
}

} // namespace olv::sample
