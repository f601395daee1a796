/*
 * Builds the word and operator tables behind the HTML token dictionary and describes how a word's
 * fields are stored. The word list becomes one set of HtmlKeyword entries, made on first use; the
 * keyword dictionary is filled from that set and getHtmlKeyword looks into it, so both go by the
 * same ids. The two dictionaries then form one static pair, which each HTMLTokenDictionary is
 * constructed from. A word's id is its place in the list, so a word inserted in the middle
 * renumbers all after it and puts the two id lists and the ids named in the header out of step.
 */
#include "parsing/HtmlTokenizer.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectFields.h"

#include <algorithm>
#include <array>

namespace olv::parsing {

namespace {

// The words by id, from 1.
constexpr std::array<const char*, kLastHtmlWordId> kWords = {
    "HTML",
    "HEAD",
    "META",
    "BODY",
    "TBODY",
    "TR",
    "TD",
    "A",
    "IMG",
    "OBJECT",
    "APPLET",
    "SCRIPT",
    "FONT",
    "BASEFONT",
    "MAP",
    "Q",
    "BR",
    "SUB",
    "SUP",
    "SPAN",
    "BDO",
    "IFRAME",
    "AREA",
    "INPUT",
    "SELECT",
    "TEXTAREA",
    "LABEL",
    "BUTTON",
    "OPTION",
    "OPTGROUP",
    "LEGEND",
    "NOBR",
    "P",
    "NOSCRIPT",
    "NOFRAMES",
    "BLOCKQUOTE",
    "FORM",
    "ISINDEX",
    "HR",
    "TABLE",
    "FIELDSET",
    "ADDRESS",
    "DL",
    "DIV",
    "H1",
    "H2",
    "H3",
    "H4",
    "H5",
    "H6",
    "PRE",
    "UL",
    "OL",
    "DIR",
    "MENU",
    "LI",
    "DD",
    "DT",
    "B",
    "I",
    "U",
    "S",
    "STRIKE",
    "BIG",
    "SMALL",
    "TT",
    "EM",
    "STRONG",
    "DFN",
    "CODE",
    "SAMP",
    "KBD",
    "VAR",
    "CITE",
    "ABBR",
    "ACRONYM",
    "CENTER",
    "LEFT",
    "RIGHT",
    "JUSTIFY",
    "INS",
    "DEL",
    "PARAM",
    "CLASS",
    "STYLE",
    "TITLE",
    "LANG",
    "ONCLICK",
    "ONDBLCLICK",
    "ONMOUSEDOWN",
    "ONMOUSEUP",
    "ONMOUSEOVER",
    "ONMOUSEMOVE",
    "ONMOUSEOUT",
    "ONKEYPRESS",
    "ONKEYDOWN",
    "ONKEYUP",
    "ALIGN",
    "BGCOLOR",
    "LINK",
    "TEXT",
    "VLINK",
    "ALINK",
    "SIZE",
    "FACE",
    "CLEAR",
    "ALL",
    "NONE",
    "ONLOAD",
    "ONUNLOAD",
    "BACKGROUND",
    "CHARSET",
    "TYPE",
    "NAME",
    "HREF",
    "HREFLANG",
    "TARGET",
    "REL",
    "REV",
    "ACCESSKEY",
    "SHAPE",
    "COORDS",
    "TABINDEX",
    "ONFOCUS",
    "ONBLUR",
    "RECT",
    "CIRCLE",
    "POLY",
    "DEFAULT",
    "LTR",
    "RTL",
    "DATASRC",
    "DATAFLD",
    "DATAFORMATS",
    "PLAINTEXT",
    "NOHREF",
    "ALT",
    "MEDIA",
    "SRC",
    "LONGDESC",
    "HEIGHT",
    "WIDTH",
    "USEMAP",
    "ISMAP",
    "BORDER",
    "HSPACE",
    "VSPACE",
    "DECLARE",
    "CLASSID",
    "CODEBASE",
    "DATA",
    "CODETYPE",
    "ARCHIVE",
    "STANDBY",
    "VALUE",
    "VALUETYPE",
    "REF",
    "NOSHADE",
    "DATETIME",
    "COMPACT",
    "START",
    "ACTION",
    "METHOD",
    "ENCTYPE",
    "ACCEPT",
    "ONSUBMIT",
    "ONRESET",
    "FOR",
    "CHECKED",
    "DISABLED",
    "READONLY",
    "MAXLENGTH",
    "ONSELECT",
    "ONCHANGE",
    "PASSWORD",
    "CHECKBOX",
    "RADIO",
    "SUBMIT",
    "RESET",
    "FILE",
    "HIDDEN",
    "IMAGE",
    "MULTIPLE",
    "SELECTED",
    "ROWS",
    "COLS",
    "DOCTYPE",
    "ELEMENT",
    "ATTLIST",
    "ENTITY",
    "NOTATION",
    "PUBLIC",
    "SYSTEM",
    "CDATA",
    "ID",
    "IDREF",
    "IDREFS",
    "ENTITIES",
    "NMTOKEN",
    "NMTOKENS",
    "IMPLIED",
    "REQUIRED",
    "FIXED",
    "EMPTY",
    "ANY",
    "IGNORE",
    "INCLUDE",
    "NUMBER",
    "PCDATA",
    "COLOR",
    "TEXT-DECORATION",
    "BACKGROUND-COLOR",
    "PADDING-TOP",
};

// The words the dictionary flags as taking no content.
constexpr int kFlaggedIds[] = {3, 9, 17, 23, 24, 25, 26, 27, 28, 39, 83, 100};
// HTML's void elements among the words: META, IMG, BR, AREA, INPUT, HR, PARAM, LINK.
constexpr int kVoidIds[] = {3, 9, 17, 23, 24, 39, 83, 100};

// The operators in the order they are added.
constexpr TextRow kOperators[] = {
    {"'", kHtmlApostrophe},
    {"\"", kHtmlQuote},
    {",", kHtmlComma},
    {"&", kHtmlAmpersand},
    {"%", kHtmlPercent},
    {";", kHtmlSemicolon},
    {"=", kHtmlEquals},
    {"(", kHtmlOpenParen},
    {")", kHtmlCloseParen},
    {"*", kHtmlStar},
    {"+", kHtmlPlus},
    {"?", kHtmlQuestion},
    {"|", kHtmlBar},
    {".", kHtmlDot},
    {"#", kHtmlHash},
    {"-", kHtmlMinus},
    {":", kHtmlColon},
    {"[", kHtmlOpenBracket},
    {"/", kHtmlSlash},
    {"<", kHtmlLess},
    {"</", kHtmlEndTagOpen},
    {"<?", kHtmlPiOpen},
    {">", kHtmlGreater},
    {"?>", kHtmlPiClose},
    {"<!--", kHtmlCommentOpen},
    {"<!", kHtmlDeclOpen},
    {"<![", kHtmlSectionOpen},
    {"]]>", kHtmlSectionClose},
    {"--", kHtmlDashDash},
};
// The highest id in the table above, that of "]]>", and the upper bound given to fillByText. The
// 29 ids have gaps between 3 and 72. Names are numbered from 73, so an operator with a higher id
// needs this bound and kHtmlFirstNameId moved together.
constexpr int kLastOperatorId = 72;

// Taking the array by reference lets N be deduced, so the lists of 12 and 8 ids both fit. The
// search is linear and does not need the ids sorted.
template <std::size_t N>
bool contains(const int (&ids)[N], int id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

const KeywordSlots& htmlSlots()
{
    // The lambda runs once, on the first call; a thread that arrives meanwhile waits until the
    // slots are complete.
    static const KeywordSlots slots = [] {
        KeywordSlots built(kLastHtmlWordId);
        // Ids start at 1 and the array at 0: id 3 takes kWords[2], "META", and gets flag 4 because
        // 3 is in kFlaggedIds, while id 13, "FONT", gets 0.
        for (int id = 1; id <= kLastHtmlWordId; ++id)
            built.put(make<HtmlKeyword>(kWords[static_cast<std::size_t>(id - 1)], id,
                                        contains(kFlaggedIds, id) ? HtmlKeyword::kNoEndTagFlag : 0));
        return built;
    }();
    return slots;
}

const SharedDictionaries& htmlTables()
{
    // Making HTMLKeywords calls htmlSlots(), so the slots are complete before this pair is and, as
    // statics are destroyed in reverse order, outlive it.
    static const SharedDictionaries tables{make<HTMLKeywords>(), make<HTMLOperators>()};
    return tables;
}

// "m_subTags" as the stored byte array: its count, then its bytes.
class SubTagsAccess : public FieldAccess {
public:
    // Keeps a pointer to the member, not to an object, so one accessor serves any HtmlKeyword it
    // is given.
    explicit SubTagsAccess(std::vector<std::uint8_t> HtmlKeyword::*member) : m_member(member) {}
    // The cast is unchecked: owner must be an HtmlKeyword, so this accessor belongs only to fields
    // declared for that class.
    void serialize(Archive& ar, Object* owner) const override
    {
        ar.io(static_cast<HtmlKeyword*>(owner)->*m_member);
    }
    // Gives the size and not the content; an empty vector reads "0 bytes".
    String toText(Object* owner) const override
    {
        return String::format("%zu bytes", (static_cast<HtmlKeyword*>(owner)->*m_member).size());
    }

private:
    std::vector<std::uint8_t> HtmlKeyword::*m_member;
};

} // namespace

// Goes by the id and not by m_flags, because the flag covers more words: SELECT (25) carries flag
// 4 but is not in kVoidIds, so the answer is false, while BR (17) is in both lists and gives true.
bool HtmlKeyword::hasNoEndTag() const
{
    return contains(kVoidIds, m_id);
}

void HtmlKeyword::declareFields(ObjectFields& fields)
{
    // The byte vector is declared with a Binary type and an accessor of its own, where m_flags
    // needs just its member pointer.
    fields.addField("m_subTags", make<TypeBase>("ByteArray", BasicType::Binary, -1))
        .setAccess(std::make_shared<SubTagsAccess>(&HtmlKeyword::m_subTags));
    fields.addByte("m_flags", &HtmlKeyword::m_flags);
}

HTMLKeywords::HTMLKeywords() : Extends(kLastHtmlWordId + 1)
{
    htmlSlots().fill(*this, 1, 1);
}

HTMLOperators::HTMLOperators() : Extends(static_cast<int>(std::size(kOperators)))
{
    // The ids come from the rows themselves, so the order of the rows does not number the
    // operators: "'" is added first and has id 11.
    fillByText(*this, 1, kLastOperatorId, kOperators);
}

HTMLTokenDictionary::HTMLTokenDictionary() : TextKindDictionary(htmlTables(), 0) {}

// Sets the characters for either case, so a tokenizer that has read CSS can go back to another
// kind. With "-" among them "PADDING-TOP" is one word and can match keyword 213; without it the
// "-" splits the word.
void TokenizeHTML::setFileKind(workspace::FileKind kind)
{
    setIdentifierChars(kind == workspace::FileKind::Css ? "_-" : "_");
}

HtmlKeyword* getHtmlKeyword(int id)
{
    // The downcast holds because htmlSlots() puts nothing but HtmlKeyword entries into the slots.
    return static_cast<HtmlKeyword*>(htmlSlots().get(id));
}

void registerTokenizeHTML()
{
    registerClass<HtmlKeyword>();
    registerClass<TokenizeHTML>();
    registerClass<HTMLTokenDictionary>();
}

} // namespace olv::parsing

// The header declares these instantiations extern, so files that include it rely on the ones made
// here. A class added there needs its line here too, or linking can fail.
template class olv::ClassRecord<olv::parsing::HtmlKeyword>;
template class olv::ClassRecord<olv::parsing::HTMLKeywords>;
template class olv::ClassRecord<olv::parsing::HTMLOperators>;
template class olv::ClassRecord<olv::parsing::HTMLTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizeHTML>;
