// Damaged and hostile markup: every input gives a tree or the runtime's Exception naming the
// line, in time and memory that grow with the input alone (ctest's time-out catches a hang).
#include "languages/tests/LanguageParse.h"

#include "languages/xml/DtdSchemaBuilder.h"
#include "languages/xml/FormaterXml.h"
#include "languages/xml/MarkupGuard.h"

#include "platform/runtime/Streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;
using ::testing::HasSubstr;

class XmlParserHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }

    static std::string repeat(std::string_view piece, std::size_t times)
    {
        std::string out;
        out.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    }
    // Parses or throws the runtime's Exception; anything else fails the test.
    static Ref<HtmlDocument> parseOrNull(std::string_view text, int kind)
    {
        try {
            return parseMarkup(text, kind);
        } catch (const Exception&) {
            return nullptr;
        }
    }
    // Prints the document and reads the print against its source: what the guard says of it,
    // empty when nothing.
    static std::string printAndCheck(HtmlDocument& document)
    {
        auto out = newByteArrayStream();
        FormaterXml().format(&document, out.get());
        const auto difference = MarkupGuard::check(&document, out->bytes());
        return difference ? difference->message().str() : std::string();
    }
};

TEST_F(XmlParserHostile, DeepNestingStopsWithTheLine)
{
    const std::string text = repeat("<x>\n", 100000);
    for (const int kind : {19, 20}) {
        try {
            parseMarkup(text, kind);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_THAT(e.getMessage().str(), HasSubstr("containers nested, at line 500"));
        }
    }
}

TEST_F(XmlParserHostile, EndTagsWithNothingOpenAreNodesEach)
{
    const Ref<HtmlDocument> document = parseMarkup(repeat("</x>", 100000) + "<x>kept</x>", 20);
    ASSERT_EQ(document->getChildCount(), 100001);
    EXPECT_EQ(document->getChild(99999)->toString(), "/x");
    EXPECT_EQ(document->getChild(100000)->toString(), "x");
    EXPECT_EQ(asKindOf<XmlElement>(document->getChild(100000))->getChildCount(), 1);
}

TEST_F(XmlParserHostile, LongValuesAndUnclosedQuotesAndComments)
{
    const std::string value(10 << 20, 'v');
    const Ref<HtmlDocument> big = parseMarkup("<a href=\"" + value + "\">x</a>", 20);
    auto* a = asKindOf<XmlElement>(big->getChild(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getProperty(0)->toString().view().size(), value.size() + 9);

    // A quote or a comment never closed runs to the end of the input.
    EXPECT_EQ(markupOutline(parseMarkup("<a title=\"open>text<b>", 19).get()), "a(title = \"open>text<b>)");
    EXPECT_EQ(markupOutline(parseMarkup("x<!-- open <b>", 19).get()), "\"x\" #<!-- open <b>");
    EXPECT_EQ(markupOutline(parseMarkup("<script>'</script>", 19).get()), "script[script\"'\"]");
}

TEST_F(XmlParserHostile, EntitiesAreNeverExpanded)
{
    // A million references are a million tokens of one text, each the same group.
    const Ref<HtmlDocument> many = parseMarkup("<a>" + repeat("&lol;", 1000000) + "</a>", 20);
    auto* text = asKindOf<ObjectText>(asKindOf<XmlElement>(many->getChild(0))->getChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(many->getDictionary()->getGroupTokens(text->getText()).size(), 1000000u);
    // The nine levels of ten references each read as written: a few nodes.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int level = 1; level <= 9; ++level)
        laughs += " <!ENTITY lol" + std::to_string(level) + " \"" +
                  repeat("&lol" + (level == 1 ? std::string() : std::to_string(level - 1)) + ";", 10) +
                  "\">\n";
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    const Ref<HtmlDocument> bomb = parseMarkup(laughs, 20);
    std::string shown = markupOutline(bomb.get());
    EXPECT_THAT(shown, HasSubstr("lolz[\"&lol9;\"]"));
    EXPECT_LT(shown.size(), 2000u);
}

TEST_F(XmlParserHostile, RandomBytesGiveATreeOrTheError)
{
    std::mt19937 random(124);
    // Bytes biased towards the markup characters, where the parser's decisions are.
    const std::string markup = "<>/!?-[]&;=\"' \n\r\tabxP%(|)";
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(random() % 2000), '\0');
        for (char& c : text)
            c = random() % 4 ? markup[random() % markup.size()] : static_cast<char>(random() % 256);
        for (const int kind : {19, 20, 24})
            // Printed and read against its source: the guard may refuse what the tree made of
            // the bytes, never fail on it.
            if (const Ref<HtmlDocument> document = parseOrNull(text, kind))
                printAndCheck(*document);
    }
}

TEST_F(XmlParserHostile, EveryTruncationOfADocument)
{
    const std::string good =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r a='1' b=c><!-- note -->\n"
        "<s:t x=\"&e;\">text &amp; more<![CDATA[<raw>]]></s:t><![INCLUDE[<i/>]]>\n"
        "<p>one<p>two<br><script>if (a</b) x = '</p>';</script></r>\n";
    for (std::size_t n = 0; n <= good.size(); ++n) {
        SCOPED_TRACE(n);
        for (const int kind : {19, 20}) {
            const Ref<HtmlDocument> document = parseOrNull(good.substr(0, n), kind);
            ASSERT_NE(document, nullptr);
            markupOutline(document.get());
            // A document cut anywhere still prints as itself.
            EXPECT_EQ(printAndCheck(*document), "") << kind;
        }
    }
}

// Damaged and hostile DTDs, parsed, printed and turned into records.
class DtdParserHostile : public XmlParserHostile {
protected:
    static void everyWay(const std::string& text)
    {
        for (const int kind : {21, 20}) {
            const Ref<HtmlDocument> document = parseOrNull(text, kind);
            if (!document)
                continue;
            printAndCheck(*document);
            buildRecordDeclaration(document.get());
        }
    }
};

TEST_F(DtdParserHostile, DeepAndWideGroups)
{
    std::string alternatives = "<!ELEMENT x (a0";
    for (int i = 1; i < 100000; ++i)
        alternatives += "|a" + std::to_string(i);
    alternatives += ")><!ATTLIST x t (" + repeat("v|", 100000) + "w) #IMPLIED>";
    const Ref<HtmlDocument> wide = parseMarkup(alternatives, 21);
    ASSERT_EQ(wide->getChildCount(), 1);
    auto* element = asKindOf<ElementDef>(wide->getChild(0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(wide->getDictionary()->getGroupTokens(element->getContent()->getModel()).size(), 199999u);
    everyWay(alternatives);
    // Parentheses past the bound are tokens of their own: no recursion as deep as the file.
    everyWay("<!ELEMENT y " + repeat("(", 100000) + "a" + repeat(")", 100000) + ">");
    everyWay("<!ENTITY % e \"" + repeat("(", 100000) + "\">");
}

TEST_F(DtdParserHostile, UnterminatedCommentsQuotesAndSelfReferences)
{
    // A "--" comment or a literal never closed runs to the end of the input.
    everyWay("<!ELEMENT a - - (b) -- never closed ><!ELEMENT c EMPTY>");
    everyWay("<!ENTITY e \"never closed><!ELEMENT c EMPTY>");
    // A list naming itself, before and after it exists, and a chain of lists of lists.
    std::string text = "<!ENTITY % a \"%a; x CDATA #IMPLIED\"><!ENTITY % a \"%a; y CDATA #IMPLIED\">"
                       "<!ATTLIST t %a;>";
    for (int i = 0; i < 10000; ++i)
        text += "<!ENTITY % n" + std::to_string(i + 1) + " \"%n" + std::to_string(i) + ";\">";
    everyWay(text);
}

TEST_F(DtdParserHostile, EveryTruncationOfADtd)
{
    const std::string good =
        "<!ENTITY % attrs \"id ID #IMPLIED -- c -- lang NMTOKEN #REQUIRED\">\n<!ENTITY % align "
        "\"(left|right)\">\n<!ELEMENT (a|b) - O (#PCDATA|%inline;)* -(a)>\n<!ATTLIST (a|b) %attrs; "
        "al %align; \"left\" n NOTATION (x|y) #FIXED \"x\">\n<![ %x; [<!ENTITY e SYSTEM \"e.ent\">]]>\n"
        "<!DOCTYPE d PUBLIC \"-//X\" \"d.dtd\" [<!ELEMENT d ANY>]>\n";
    for (std::size_t n = 0; n <= good.size(); ++n) {
        SCOPED_TRACE(n);
        everyWay(good.substr(0, n));
    }
}

} // namespace
} // namespace olv::languages
