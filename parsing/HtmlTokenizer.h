// The tokenizer of HTML and the XML family (the file kinds Html to Css: HTML, XML and the project
// files written in it, DTDs, entity files, XSL and CSS). Its dictionary knows 213 upper-case
// words (element, attribute and event names, a few attribute values, the words of DTD
// declarations and four CSS properties) and 29 markup operators. Nothing is folded: comments,
// processing instructions and CDATA sections come out as their marker operators ("<!--" 29 and
// "--" 60, "<?" 68 and "?>" 69, "<![" 71 and "]]>" 72) and the parser assembles them.
//
// Words are matched as spelled, so every token reads back as the file has it: "<html>" gives
// the name "html", "<HTML>" the keyword 1. The parser of these kinds looks words up ignoring
// case (HTML is case-blind) through the keyword dictionary. In CSS files "-" joins
// names, so "text-decoration" is one word; elsewhere it is the operator between two.
#pragma once

#include "parsing/TextKindTokenizers.h"

#include <cstdint>
#include <vector>

namespace olv::parsing {

// Operator ids of the HTML dictionary.
enum HtmlOperatorId : int {
    kHtmlQuote = 3,
    kHtmlHash = 4,
    kHtmlPercent = 6,
    kHtmlAmpersand = 8,
    kHtmlApostrophe = 11,
    kHtmlOpenParen = 12,
    kHtmlCloseParen = 13,
    kHtmlStar = 14,
    kHtmlPlus = 16,
    kHtmlComma = 19,
    kHtmlMinus = 20,
    kHtmlDot = 25,
    kHtmlSlash = 28,
    kHtmlCommentOpen = 29, // "<!--"
    kHtmlColon = 32,
    kHtmlSemicolon = 34,
    kHtmlLess = 35,
    kHtmlEquals = 39,
    kHtmlGreater = 41,
    kHtmlQuestion = 47,
    kHtmlOpenBracket = 48,
    kHtmlBar = 55,
    kHtmlDashDash = 60,
    kHtmlEndTagOpen = 66,   // "</"
    kHtmlPiOpen = 68,       // "<?"
    kHtmlPiClose = 69,      // "?>"
    kHtmlDeclOpen = 70,     // "<!"
    kHtmlSectionOpen = 71,  // "<!["
    kHtmlSectionClose = 72, // "]]>"
};

// Keyword ids the parsers of these kinds test by number.
enum HtmlWordId : int {
    kHtmlWordScript = 12,
    kHtmlWordStyle = 85,
    kHtmlWordDoctype = 187,
    kHtmlWordElement = 188,
    kHtmlWordAttlist = 189,
    kHtmlWordEntity = 190,
    kHtmlWordNotation = 191,
    kHtmlWordPublic = 192,
    kHtmlWordSystem = 193,
    kHtmlWordCdata = 194,
    kHtmlWordId = 195,
    kHtmlWordIdref = 196,
    kHtmlWordIdrefs = 197,
    kHtmlWordEntities = 198,
    kHtmlWordNmtoken = 199,
    kHtmlWordNmtokens = 200,
    kHtmlWordImplied = 201,
    kHtmlWordRequired = 202,
    kHtmlWordFixed = 203,
    kHtmlWordEmpty = 204,
    kHtmlWordAny = 205,
    kHtmlWordIgnore = 206,
    kHtmlWordInclude = 207,
    kHtmlWordNumber = 208,
    kHtmlWordPcdata = 209,
    kLastHtmlWordId = 213,
};

// The first id the HTML dictionary gives a name: one past its last operator id.
inline constexpr int kHtmlFirstNameId = 73;

// A word of the HTML dictionary. "m_subTags" is never filled; bit value 4 of "m_flags" marks
// the words the dictionary has always flagged as taking no content.
class HtmlKeyword : public Extends<HtmlKeyword, Keyword> {
public:
    static constexpr const char* s_className = "HtmlKeyword";
    static constexpr std::uint8_t kNoEndTagFlag = 4;

    HtmlKeyword() = default;
    HtmlKeyword(String text, int id, std::uint8_t flags) : Extends(std::move(text), id), m_flags(flags) {}

    std::uint8_t getFlags() const { return m_flags; }
    const std::vector<std::uint8_t>& getSubTags() const { return m_subTags; }
    // Whether an element of this name is one of HTML's void elements: no content, no end tag
    // (META, IMG, BR, AREA, INPUT, HR, PARAM, LINK). The flagged SELECT, TEXTAREA, LABEL and
    // BUTTON hold content, as do FONT, B, I, U; P, LI, DD and DT hold theirs up to the next
    // of their kind, which the parser sees to.
    bool hasNoEndTag() const;

    static void declareFields(ObjectFields& fields);

private:
    std::vector<std::uint8_t> m_subTags;
    std::uint8_t m_flags = 0;
};

class HTMLKeywords : public Extends<HTMLKeywords, KeywordDictionary> {
public:
    static constexpr const char* s_className = "HTMLKeywords";
    // Filled with the 213 words, ids 1 to 213.
    HTMLKeywords();
};

class HTMLOperators : public Extends<HTMLOperators, OperatorDictionary> {
public:
    static constexpr const char* s_className = "HTMLOperators";
    // Filled with the 29 operators, ids 1 to 72.
    HTMLOperators();
};

class HTMLTokenDictionary : public TextKindDictionary<HTMLTokenDictionary> {
public:
    static constexpr const char* s_className = "HTMLTokenDictionary";
    HTMLTokenDictionary();
};

class TokenizeHTML : public TextKindTokenizer<TokenizeHTML, HTMLTokenDictionary>, public FileKindTokenizer {
public:
    static constexpr const char* s_className = "TokenizeHTML";
    TokenizeHTML() = default;
    // CSS files take "-" inside names; the other kinds keep the runtime's default.
    void setFileKind(workspace::FileKind kind) override;
};

// The shared entry of a word's id (1 to 213), or none.
HtmlKeyword* getHtmlKeyword(int id);

// Registers HtmlKeyword with its fields, then TokenizeHTML and HTMLTokenDictionary. A second
// call changes nothing.
void registerTokenizeHTML();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::HtmlKeyword>;
extern template class olv::ClassRecord<olv::parsing::HTMLKeywords>;
extern template class olv::ClassRecord<olv::parsing::HTMLOperators>;
extern template class olv::ClassRecord<olv::parsing::HTMLTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizeHTML>;
