#include "languages/tests/LanguageParse.h"

#include "parsing/HtmlTokenizer.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

struct ParseCase {
    const char* name;
    int kind;
    const char* text;
    const char* outline;
};

constexpr int kHtml = 19;
constexpr int kXml = 20;

const ParseCase kCases[] = {
    // Void elements take nothing; their end tags close nothing, but "</br>" is a break, as
    // browsers read it.
    {"BreakTextBreakEnd", kHtml, "<BR>text</BR>", "BR/ \"text\" BR/"},
    {"BreakEndTagInAParagraph", kHtml, "<p>x</br>y</p>", "p[\"x\" br/ \"y\"]"},
    {"OtherVoidEndTagsCloseNothing", kHtml, "<p>x</img>y", "p[\"x\" /img \"y\"]"},
    {"VoidElementsInLowerCase", kHtml, "<p>a<br>b<img src=x.png>c</p>",
     "p[\"a\" br/ \"b\" img(src = x.png)/ \"c\"]"},
    {"VoidWithoutDictionaryWord", kHtml, "<table><col><col><tr><td>x</table>",
     "table[col/ col/ tr[td[\"x\"]]]"},
    // Formatting and form elements hold their content.
    {"FormattingHoldsContent", kHtml, "<b>bold</b> <i>it</i> <u>u</u>", "b[\"bold\"] i[\"it\"] u[\"u\"]"},
    {"SelectAndTextareaHoldContent", kHtml, "<select><option>a<option>b</select><textarea>t</textarea>",
     "select[option[\"a\"] option[\"b\"]] textarea[\"t\"]"},
    // P, LI, DD, DT end at the next of their kind or where their parent ends.
    {"TwoParagraphs", kHtml, "<P>one<P>two", "P[\"one\"] P[\"two\"]"},
    {"ParagraphEndsAtABlock", kHtml, "<p>a<div>b</div>", "p[\"a\"] div[\"b\"]"},
    {"ParagraphEndsAtItsParentsEnd", kHtml, "<div><p>a</div>b", "div[p[\"a\"]] \"b\""},
    {"ListItems", kHtml, "<ul><li>a<li>b<ul><li>c</ul><li>d</ul>",
     "ul[li[\"a\"] li[\"b\" ul[li[\"c\"]]] li[\"d\"]]"},
    {"DefinitionTerms", kHtml, "<dl><dt>t<dd>d<dt>u</dl>", "dl[dt[\"t\"] dd[\"d\"] dt[\"u\"]]"},
    // A parent's end tag ends the paragraphs and items open inside it, however deep; other
    // elements between go on taking content.
    {"ParentsEndClosesItemAndParagraph", kHtml, "<dl><dt>a<dd><p>b</dl><p>c</p>",
     "dl[dt[\"a\"] dd[p[\"b\"]]] p[\"c\"]"},
    {"ParentsEndClosesListItemAndParagraph", kHtml, "<ul><li><p>a</ul>b", "ul[li[p[\"a\"]]] \"b\""},
    {"ParentsEndClosesOptionsInGroups", kHtml, "<select><optgroup><option><b>x</select>y",
     "select[optgroup[option[b[\"x\"]]]] \"y\""},
    {"ParentsEndLeavesOtherElementsOpen", kHtml, "<div><span><p>a</div>b</span>c",
     "div[span[p[\"a\"] \"b\"]] \"c\""},
    {"TableCellsAndRows", kHtml, "<table><tr><td>a<td>b<tr><th>c</table>",
     "table[tr[td[\"a\"] td[\"b\"]] tr[th[\"c\"]]]"},
    {"ParagraphInsideACellStays", kHtml, "<p>x<table><tr><td><p>a<p>b</table>",
     "p[\"x\"] table[tr[td[p[\"a\"] p[\"b\"]]]]"},
    // An anchor's start tag ends an open anchor, as far as the cell or caption it stands in.
    {"AnchorEndsAnOpenAnchor", kHtml, "<a href=1><a href=2>x</a></a>", "a(href = 1) a(href = 2)[\"x\"] /a"},
    {"AnchorEndsAnAnchorAroundFormatting", kHtml, "<a href=1>x<b>y<a href=2>z</a>",
     "a(href = 1)[\"x\" b[\"y\"]] a(href = 2)[\"z\"]"},
    {"AnchorInACellOfAnAnchor", kHtml, "<a>x<table><tr><td><a>y</a></table></a>",
     "a[\"x\" table[tr[td[a[\"y\"]]]]]"},
    {"XmlAnchorsNest", kXml, "<a><a>x</a></a>", "a[a[\"x\"]]"},
    // What stands directly in a table stays there (browsers move it before the table).
    {"TextAndSelectInATableStay", kHtml, "<table>t<select><option>x</select><tr><td>c</table>",
     "table[\"t\" select[option[\"x\"]] tr[td[\"c\"]]]"},
    {"CaseIsIgnoredInHtml", kHtml, "<P>a</p><Div>b</DIV>", "P[\"a\"] Div[\"b\"]"},
    // An empty element and an element opened and closed at once.
    {"EmptyElement", kXml, "<x/><y></y>", "x/ y"},
    // a, b, c open: "</a>" ends c, "</b>" ends b, a ends before taking more, "</c>" is stray.
    {"UnclosedABC", kXml, "<a><b><c>text</a></b>more</c>", "a[b[c[\"text\"]]] \"more\" /c"},
    // A stray end tag does not end a later element of its name.
    {"StrayEndTag", kXml, "</q>x<q>kept</q>", "/q \"x\" q[\"kept\"]"},
    {"StrayEndTagInHtml", kHtml, "<div></span>a</div>", "div[/span \"a\"]"},
    // XML knows no void elements, no case-blind names and no implied ends.
    {"XmlHasNoVoidElements", kXml, "<p>a<br>b</br><p>c</p></p>", "p[\"a\" br[\"b\"] p[\"c\"]]"},
    {"XmlNamesKeepTheirCase", kXml, "<a>x</A></a>", "a[\"x\" /A]"},
    {"CompoundNames", kXml, "<xsl:value-of select=\"a\"/><sec-2 id=\"x\"/>",
     "xsl:value-of(select = \"a\")/ sec-2(id = \"x\")/"},
    // Entities are kept as written.
    {"AmpersandWithoutName", kHtml, "AT&T and &amp; &#160;", "\"AT&T and &amp; &#160;\""},
    // Comments: "--" inside is text; the ">" after one is not.
    {"CommentWithDashes", kHtml, "<!-- a -- b -->x", "#<!-- a -- b --> \"x\""},
    {"CommentEndingInThreeDashes", kXml, "<a><!--c---></a>", "a[#<!--c--->]"},
    {"XmlDeclaration", kXml, "<?xml version=\"1.0\"?><r/>", "?xml(version = \"1.0\") r/"},
    {"StylesheetTarget", kXml, "<?xml-stylesheet href=\"a.xsl\"?>", "?xml-stylesheet(href = \"a.xsl\")"},
    // Unquoted values: tokens written together are one group; white space ends the value.
    {"UnquotedValue", kHtml, "<a x=a-b y=c z=>t</a>", "a(x = a-b,y = c,z)[\"t\"]"},
    {"BareAttribute", kHtml, "<input checked disabled>", "input(checked,disabled)/"},
    // Script and style text is raw; "</" inside a quoted string does not end a script.
    {"ScriptWithEndTagInQuotes", kHtml, "<script>var s = \"</b>\"; f(a<b);</script><p>x",
     "script[script\"var s = \"</b>\"; f(a<b);\"] p[\"x\"]"},
    {"ScriptEndsAtItsOwnEndTag", kHtml, "<script>// don't\nx('</script>')</script>y",
     "script[script\"// don't x('\"] \"')\" /script \"y\""},
    {"StyleText", kHtml, "<style>p > a { color: red }</style>", "style[\"p > a { color: red }\"]"},
    // Sections: "]]>" after a node ends one; right after text it is text.
    {"SectionEndsAfterATag", kXml, "<![INCLUDE[<a/>]]>after", "!INCLUDE[a/] \"after\""},
    {"SectionTakesItsEndAfterText", kXml, "<![INCLUDE[text]]>", "!INCLUDE[\"text]]>\"]"},
    {"CdataIsText", kXml, "<a><![CDATA[<b>&amp;]]></a>", "a[!CDATA[\"<b>&amp;\"]]"},
    {"StraySectionEndIsText", kXml, "<a>]]></a>b", "a[\"]]>\"] \"b\""},
    // A "<" without a name after it is text.
    {"LessThanInText", kHtml, "<p>x < 3 and y <= 4</p>", "p[\"x < 3 and y <= 4\"]"},
    {"DocumentType", kHtml, "<!DOCTYPE html><html></html>", "!DOCTYPE( = html) html"},
    {"InternalSubsetIsReadWhole", kXml, "<!DOCTYPE r [<!ENTITY e \"x\"><!-- c --> %p; ]><r/>",
     "!DOCTYPE( = r)[e = x #<!-- c --> \"%p;\"] r/"},
    // Text keeps its white space inside, one line in the caption.
    {"TextOnOneLine", kXml, "<a>  one\n  two  </a>", "a[\"one two\"]"},
};

class XmlParserCases : public ::testing::TestWithParam<ParseCase> {
protected:
    static void SetUpTestSuite() { registerLanguages(); }
};

TEST_P(XmlParserCases, BuildsTheTree)
{
    const Ref<HtmlDocument> document = parseMarkup(GetParam().text, GetParam().kind);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(markupOutline(document.get()), GetParam().outline);
}

INSTANTIATE_TEST_SUITE_P(XmlParser, XmlParserCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class XmlParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }
};

TEST_F(XmlParser, GroupsTheReaderMakes)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<a x=a-b y=\"q\">AT&amp;T</a><!-- c -->", kHtml, "page.html");
    EXPECT_EQ(document->toString(), "page.html");
    const TokenDictionary& d = *document->getDictionary();
    auto* a = asKindOf<XmlElement>(document->getChild(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(d.getGroupType(asKindOf<XmlAttribute>(a->getProperty(0))->getValue()), kGroupUnquoted);
    EXPECT_EQ(d.getGroupType(asKindOf<XmlAttribute>(a->getProperty(1))->getValue()), kGroupQuoted);
    const Token text = asKindOf<ObjectText>(a->getChild(0))->getText();
    const std::span<const Token> parts = d.getGroupTokens(text);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(d.getGroupType(parts[1]), kGroupEntity);
    EXPECT_EQ(d.toString(parts[1]), "&amp;");
    auto* comment = asKindOf<codemodel::ObjectComment>(document->getChild(1));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(d.getGroupType(comment->getComment(0)), kGroupComment);
}

TEST_F(XmlParser, RepeatedNamesAndEntitiesShareOneGroup)
{
    const Ref<HtmlDocument> document = parseMarkup("<x:a>&lt;</x:a><x:a>&lt;</x:a>", kXml);
    auto* first = asKindOf<XmlElement>(document->getChild(0));
    auto* second = asKindOf<XmlElement>(document->getChild(1));
    EXPECT_EQ(first->getTag(), second->getTag());
    EXPECT_EQ(document->getDictionary()->getGroupType(first->getTag()), kGroupName);
    EXPECT_EQ(asKindOf<ObjectText>(first->getChild(0))->getText(),
              asKindOf<ObjectText>(second->getChild(0))->getText());
}

TEST_F(XmlParser, ElementsKnowTheirLines)
{
    const Ref<HtmlDocument> document = parseMarkup("<a>\n<b>\nx\n</b>\n</a>\n", kXml);
    auto* a = asKindOf<XmlElement>(document->getChild(0));
    auto* b = asKindOf<XmlElement>(a->getChild(0));
    EXPECT_EQ(a->getLineFirst(), 0);
    EXPECT_EQ(b->getLineFirst(), 1);
    EXPECT_EQ(b->getLineLast(), 3);
}

TEST_F(XmlParser, TellsXmlFromHtmlByTheDataFilesKind)
{
    // Without a kind of its own the parser reads HTML's rules.
    const Ref<TokenizeObject> doc = tokenizeMarkup("<p>a<p>b", kHtml);
    auto parser = make<ParserXml>();
    parser->setTokenInput(doc.get());
    const Ref<HtmlDocument> html = ref_cast<HtmlDocument>(parser->parse());
    EXPECT_TRUE(parser->isHtml());
    EXPECT_EQ(markupOutline(html.get()), "p[\"a\"] p[\"b\"]");
    EXPECT_THROW(make<ParserXml>()->parse(), IllegalStateException);
}

} // namespace
} // namespace olv::languages
