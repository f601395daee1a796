// The XML, HTML and DTD printer and its guard: a document read in this session prints as the
// same document, its tags' blanks aside (character data, blanks between nodes, CDATA sections,
// instructions, declarations, end tags and "/>" as the file has them); a node prints alone;
// a tree without its source prints in the plain form, and the guard refuses it. The guard finds
// where a print parts from its source.
#include "languages/tests/LanguageParse.h"

#include "languages/xml/FormaterXml.h"
#include "languages/xml/MarkupGuard.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

constexpr int kHtmlFile = 19, kXmlFile = 20, kDtdFile = 21;

std::string printed(Object* node)
{
    auto out = newByteArrayStream();
    FormaterXml formatter;
    EXPECT_TRUE(formatter.format(node, out.get()));
    return std::string(out->bytes().begin(), out->bytes().end());
}

std::optional<codemodel::FormatDifference> printGuard(Object* node, const std::string& print)
{
    return MarkupGuard::check(node, {reinterpret_cast<const std::uint8_t*>(print.data()), print.size()});
}

class XmlFormatter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }
};

struct Written {
    const char* name;
    int kind;
    const char* text;
};

// Documents that print as they stand.
const Written kWritten[] = {
    {"XmlOfEveryKindOfNode", kXmlFile,
     "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r a='1'><!-- c -- d --><e/><f></f>"
     "<t>one\ntwo &amp; &e;</t><![CDATA[<raw>]]></r>"},
    {"SpacePreserved", kXmlFile, "<doc xml:space=\"preserve\"><a>x</a> <b>y</b></doc>"},
    {"CdataSectionsSideBySide", kXmlFile, "<r>\n  <s><![CDATA[a]]>\n<![CDATA[b]]></s>\n</r>\n"},
    {"InstructionDataAsWritten", kXmlFile,
     "<?xml-stylesheet   type=\"text/xsl\"  href='a.xsl'?>\n<?pi  free   text ?>\n<r><?x\ny?></r>"},
    {"TextOnlyElementsKeepTheirLines", kXmlFile, "<r>\n  <t>one\n two</t>\n    <u/>\n\t<v> </v>\n</r>\n\n"},
    {"CrLfLines", kXmlFile, "<r>\r\n <a b=\"1\"/>\r\n</r>\r\n"},
    {"EmptyElementsAndScriptsOfHtml", kHtmlFile,
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
     "<script src=\"a.js\"></script><div></div><ul></ul><iframe src=x></iframe><a name=\"top\"></a>"
     "<span></span><textarea></textarea>"},
    {"EndTagsWhereTheFileHasThem", kHtmlFile,
     "<ul><li>a<li>b </ul><p>one<p>two\n<table><tr><td>1<td>2</table>"},
    {"VoidAndSelfClosedElements", kHtmlFile, "<p>x<br><br/><img src=\"a.png\"/><div/>text</p>"},
    {"RawTextOfScripts", kHtmlFile, "<script>\n  if (a</b) x();\n</script><style> p { } </style>\n"},
    {"UnclosedAtTheEnd", kHtmlFile, "<html><body><p>text\n  "},
    {"DtdDeclarations", kDtdFile,
     "<!ELEMENT a (b)*>\n<!ATTLIST a id ID #REQUIRED>\n<![IGNORE[<!ENTITY x \"y\">]]>\n<!-- c -->\n"
     "<!ENTITY % p \"q\">\n"},
};

class WrittenDocument : public ::testing::TestWithParam<Written> {
protected:
    static void SetUpTestSuite() { registerLanguages(); }
};

TEST_P(WrittenDocument, PrintsAsWrittenAndPassesTheGuard)
{
    const Written& w = GetParam();
    const Ref<HtmlDocument> document =
        parseMarkup(w.text, w.kind, w.kind == kHtmlFile ? "page.html" : "d.xml");
    const std::string print = printed(document.get());
    EXPECT_EQ(print, w.text);
    EXPECT_FALSE(printGuard(document.get(), print));
}

INSTANTIATE_TEST_SUITE_P(Documents, WrittenDocument, ::testing::ValuesIn(kWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// A start tag's parts one blank apart; an end tag as the file writes it.
TEST_F(XmlFormatter, TagsHaveTheirPartsOneBlankApart)
{
    const Ref<HtmlDocument> xml =
        parseMarkup("<r>\n<a  x = \"1\"\n   y='2' ></a><b\tz=\"3\"\n/></r>", kXmlFile, "d.xml");
    const std::string print = printed(xml.get());
    EXPECT_EQ(print, "<r>\n<a x=\"1\" y='2'></a><b z=\"3\"/></r>");
    EXPECT_FALSE(printGuard(xml.get(), print));
    const Ref<HtmlDocument> html = parseMarkup("<P CLASS = x >t</P ><br />", kHtmlFile, "page.html");
    EXPECT_EQ(printed(html.get()), "<P CLASS=x>t</P ><br/>");
}

// A node prints alone, without the blanks before it, and the guard reads it from its place.
TEST_F(XmlFormatter, ANodePrintsAlone)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<r>\n  <t a=\"1\">one\n two</t>\n  <u/>\n</r>", kXmlFile, "d.xml");
    auto* root = asKindOf<XmlElement>(document->getChild(0));
    ASSERT_NE(root, nullptr);
    Object* t = root->getChild(0);
    EXPECT_EQ(printed(t), "<t a=\"1\">one\n two</t>");
    EXPECT_FALSE(printGuard(t, printed(t)));
    EXPECT_EQ(printed(root->getChild(1)), "<u/>");
    const auto changed = printGuard(t, "<t a=\"1\">one\ntwo</t>");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->message(), "Formatting would change the document at line 3: \" two</t>   <u/> </r>\" "
                                  "would be printed as \"two</t>\"");
}

// Where a print parts from its source: blanks of character data count, a tag's blanks between
// its parts do not, those that part two words do.
TEST_F(XmlFormatter, TheGuardSaysWhereAPrintDiffers)
{
    struct Case {
        const char* source;
        const char* print;
        int line; // 0: the same document
    };
    const Case kCases[] = {
        {"<r>\n  <a>x</a>\n</r>", "<r>\n<a>x</a>\n</r>", 2},
        {"<r>\n  <a>x</a>\n</r>", "<r>\n  <a>x</a>\n</r>\n", 3},
        {"<a  x = \"1\" y='2' />", "<a x=\"1\"\ny='2'/>", 0},
        {"<a x y>", "<a xy>", 1},
        {"<a x=\"1\"y=\"2\">", "<a x=\"1\" y=\"2\">", 0},
        {"<a x=\"1\" y>", "<a x=\"1\"y>", 0},
        {"<a x=\"1  2\">", "<a x=\"1 2\">", 1},
        {"<!-- a  b -->\n<r/>", "<!-- a b -->\n<r/>", 1},
        {"<r><![CDATA[ <a  b> ]]></r>", "<r><![CDATA[ <a b> ]]></r>", 1},
        {"<r>one</r>", "<r>one</r>", 0},
        {"<r>one</r>", "<r>one</r><x/>", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        const Ref<HtmlDocument> document = parseMarkup(c.source, kXmlFile, "d.xml");
        const auto difference = printGuard(document.get(), c.print);
        EXPECT_EQ(difference ? difference->line : 0, c.line);
    }
}

// End tags print as the file writes them: their case, what stands before their ">", and one
// that ends an element around the innermost open one where it stands, though the tree ends
// that element later.
TEST_F(XmlFormatter, EndTagsAsWritten)
{
    const char* const kPages[] = {
        "<A href=x>a</a >\n<p>x</p junk>",
        "<dl><dt>t<dd><p>x\n</dl>\n<p>after\n<hr>",
        "<blockquote><pre>x</pre>\n</blockquote?\nmore>",
        "<b><i>x</b>y</i>z",
    };
    for (const char* page : kPages) {
        SCOPED_TRACE(page);
        const Ref<HtmlDocument> document = parseMarkup(page, kHtmlFile, "page.html");
        const std::string print = printed(document.get());
        EXPECT_EQ(print, page);
        EXPECT_FALSE(printGuard(document.get(), print));
    }
}

// What the tree does not keep makes the print another document, which the guard refuses: a
// stray "/" in an HTML start tag.
TEST_F(XmlFormatter, WhatTheTreeDropsIsRefused)
{
    const Ref<HtmlDocument> document = parseMarkup("<p>\n<a / href=x>x</a>\n</p>", kHtmlFile, "page.html");
    const std::string print = printed(document.get());
    EXPECT_EQ(print, "<p>\n<a href=x>x</a>\n</p>");
    const auto difference = printGuard(document.get(), print);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->message(),
              "Formatting would change the document at line 2: \"/ href=x>x</a> </p>\" would "
              "be printed as \"href=x>x</a> </p>\"");
}

// A tree loaded from an archive has no source: it prints in the plain form, and the guard
// refuses it, since the file's blanks are not known.
TEST_F(XmlFormatter, WithoutItsSourceATreePrintsPlainAndIsRefused)
{
    const Ref<HtmlDocument> parsed = parseMarkup("<r a='1'><e/><t>x</t></r>", kXmlFile, "d.xml");
    Archive out("d.xml");
    out.writeObject(parsed.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("d.xml", bytes);
    const Ref<HtmlDocument> loaded = ref_cast<HtmlDocument>(in.readObject("HtmlDocument"));
    ASSERT_NE(loaded, nullptr);
    const std::string print = printed(loaded.get());
    EXPECT_EQ(print, "<r a='1'>\r\n\t<e/>\r\n\t<t>\r\n\t\tx\r\n\t</t>\r\n</r>\r\n");
    const auto difference = printGuard(loaded.get(), print);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->line, 1);
}

} // namespace
} // namespace olv::languages
