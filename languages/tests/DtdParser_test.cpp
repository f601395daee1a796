#include "XmlDocuments.h"

#include "languages/DtdSchemaBuilder.h"
#include "languages/FormaterXml.h"
#include "languages/ParserDtd.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

constexpr workspace::FileKind kDtd = workspace::FileKind::Dtd;

class DtdParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerXmlTestClasses(); }

    // The nodes of a DTD, each as "Class: caption", children indented by two.
    static std::string declarations(const std::string& text)
    {
        const Ref<HtmlDocument> document = parseMarkup(text, kDtd);
        std::string out;
        describe(document.get(), 0, out);
        return out;
    }
    static void describe(codemodel::ObjectBlock* block, int depth, std::string& out)
    {
        for (int i = 0; i < block->getChildCount(); ++i) {
            Object* child = block->getChild(i);
            out += std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                   child->getClass()->getClassName().str() + ": " + child->toString().str() + "\n";
            if (auto* inner = asKindOf<codemodel::ObjectBlock>(child))
                describe(inner, depth + 1, out);
            else if (auto* list = asKindOf<EntityAttrListDef>(child); list && depth < 4)
                for (int a = 0; a < list->getAttributeCount(); ++a)
                    out += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') +
                           list->getAttribute(a)->getClass()->getClassName().str() + ": " +
                           list->getAttribute(a)->toString().str() + "\n";
        }
    }
};

struct DtdCase {
    const char* name;
    const char* text;
    const char* tree;
};

const DtdCase kCases[] = {
    {"ParameterAndGeneralEntityAlike", "<!ENTITY % a \"CDATA\"><!ENTITY b \"CDATA\">",
     "EntityNameDef: a = CDATA\nEntityNameDef: b = CDATA\n"},
    {"ValueAlternation", "<!ENTITY % align \"(left|center|right)\">",
     "EntityValueDef: align = ( left center right )\n"},
    {"PlainValue", "<!ENTITY copy \"&#169;\">", "EntityDef: copy = &#169;\n"},
    {"SystemAndPublic",
     "<!ENTITY % mod SYSTEM \"mod.ent\"><!ENTITY % lat1 PUBLIC \"-//W3C//ENTITIES Latin 1//EN//HTML\">",
     "EntitySystemDef: mod = mod.ent SYSTEM\nEntityPublicDef: lat1 =  PUBLIC -//W3C//ENTITIES Latin "
     "1//EN//HTML\n"},
    {"AttributeListEntity", "<!ENTITY % coreattrs \"id ID #IMPLIED class CDATA #REQUIRED\">",
     "EntityAttrListDef: coreattrs\n  AttributeDef: id = id : implied\n  AttributeDef: class = cdata : "
     "required\n"},
    {"AttributeListWithoutDefaultIsPlain", "<!ENTITY % half \"id ID #IMPLIED title CDATA\">",
     "EntityDef: half = id ID#IMPLIED title CDATA\n"},
    {"SgmlOmissionFlags", "<!ELEMENT P - O (#PCDATA)*><!ELEMENT BR O O EMPTY>",
     "ElementDef: P\n  ElementContentDef: Content = #PCDATA*\nElementDef: BR\n  ElementContentDef: Content = "
     "EMPTY\n"},
    // With a blank before it, "*" is read as a group without a sign.
    {"OccurrenceNeedsNoSpace", "<!ELEMENT a (b)*><!ELEMENT c (d) *>",
     "ElementDef: a\n  ElementContentDef: Content = b*\nElementDef: c\n  ElementContentDef: Content = d "
     "???*\n"},
    {"ExclusionAndInclusion", "<!ELEMENT A - - (%inline;)* -(A)><!ELEMENT BODY O O (%flow;)+ +(INS|DEL)>",
     "ElementDef: A\n  ElementContentDef: Content = %inline;* -A\nElementDef: BODY\n"
     "  ElementContentDef: Content = %flow;+ +INS|DEL\n"},
    {"NamesOfSeveralElements", "<!ELEMENT (SUB|SUP) - - (#PCDATA)>",
     "ElementDef: SUB SUP\n  ElementContentDef: Content = #PCDATA\n"},
    {"AnyAndModelReference", "<!ELEMENT x ANY><!ELEMENT y %model;>",
     "ElementDef: x\n  ElementContentDef: Content = ANY\nElementDef: y\n  ElementContentDef: Content = "
     "%model;\n"},
    {"AttlistBeforeElement", "<!ATTLIST img src CDATA #REQUIRED><!ELEMENT img EMPTY>",
     "ElementDef: img\n  AttributeDef: src = cdata : required\n  ElementContentDef: Content = EMPTY\n"},
    {"AttributeTypesAndDefaults",
     "<!ATTLIST t a (x|y) \"x\" b NUMBER #FIXED \"2\" c IDREFS #IMPLIED d NMTOKENS #REQUIRED>",
     "ElementDef: t\n  AttributeDef: a = enumeration ( x y )\n  AttributeDef: b = number : fixed 2\n"
     "  AttributeDef: c = idrefs : implied\n  AttributeDef: d = nmtokens : required\n"},
    {"NotationTypeKeepsItsNames", "<!ATTLIST g format NOTATION (gif|png) #IMPLIED>",
     "ElementDef: g\n  AttributeDef: format = notation gif png : implied\n"},
    {"SharedAttributeList",
     "<!ENTITY % attrs \"id ID #IMPLIED\"><!ATTLIST a %attrs; href CDATA #IMPLIED><!ATTLIST b %attrs;>",
     "EntityAttrListDef: attrs\n  AttributeDef: id = id : implied\nElementDef: a\n  EntityAttrListDef: "
     "attrs\n"
     "    AttributeDef: id = id : implied\n  AttributeDef: href = cdata : implied\nElementDef: b\n"
     "  EntityAttrListDef: attrs\n    AttributeDef: id = id : implied\n"},
    {"SgmlCommentsAreDropped", "<!ELEMENT p - O (#PCDATA) -- a paragraph -->",
     "ElementDef: p\n  ElementContentDef: Content = #PCDATA\n"},
    {"Notation", "<!NOTATION gif SYSTEM \"image/gif\">", "XmlElement: !NOTATION\n"},
    // References to empty entities, SGML's places kept in XML DTDs, stand for nothing.
    {"EmptyEntitiesStandForNothing",
     "<!ENTITY % ho \"\"><!ENTITY % local.attrib \"\"><!ENTITY % common \"id ID #IMPLIED %local.attrib;\">"
     "<!ELEMENT book %ho; (title, para*)>",
     "EntityDef: ho = \nEntityDef: local.attrib = \nEntityAttrListDef: common\n"
     "  AttributeDef: id = id : implied\nElementDef: book\n  ElementContentDef: Content = title,para*\n"},
};

class DtdDeclarations : public DtdParser, public ::testing::WithParamInterface<DtdCase> {};

TEST_P(DtdDeclarations, ParseIntoTheModel)
{
    EXPECT_EQ(declarations(GetParam().text), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(DtdParser, DtdDeclarations, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtdParser, ADoctypesSubsetIsReadWhole)
{
    const Ref<HtmlDocument> document = parseMarkup(
        "<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n<!-- c -->\n]>\n<r>x</r>", workspace::FileKind::Xml);
    ASSERT_EQ(document->getChildCount(), 2);
    auto* doctype = asKindOf<XmlElement>(document->getChild(0));
    ASSERT_NE(doctype, nullptr);
    EXPECT_EQ(doctype->getChildCount(), 2);
    EXPECT_TRUE(asKindOf<ElementDef>(doctype->getChild(0)));
    EXPECT_EQ(document->getDictionary()->toString(doctype->getSource()),
              "DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n<!-- c -->\n]>");
    EXPECT_EQ(document->getChild(1)->toString(), "r");
}

TEST_F(DtdParser, AttributeListsOfListsStopAtTheirBound)
{
    // Each list names the one before: a chain of 10,000 that would nest as deep.
    std::string text = "<!ENTITY % e0 \"id ID #IMPLIED\">";
    for (int i = 1; i < 10000; ++i)
        text += "<!ENTITY % e" + std::to_string(i) + " \"%e" + std::to_string(i - 1) + "; x" +
                std::to_string(i) + " CDATA #IMPLIED\">";
    text += "<!ATTLIST top %e9999;>";
    const Ref<HtmlDocument> document = parseMarkup(text, kDtd);
    const Ref<codemodel::ObjectBlock> records = buildRecordDeclaration(document.get());
    ASSERT_NE(records, nullptr);
    auto* top = dynamic_cast<ObjectFields*>(records->getChild(0));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getName(), "top");
    EXPECT_GE(top->getFieldCount(), 1);
    EXPECT_LE(top->getFieldCount(), ParserDtd::kMaxListNesting);
}

class XmlFormatter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerXmlTestClasses(); }

    static std::string formatted(Object* node)
    {
        auto out = newByteArrayStream();
        FormaterXml formatter;
        EXPECT_TRUE(formatter.format(node, out.get()));
        std::string text(out->bytes().begin(), out->bytes().end());
        std::string plain;
        for (const char c : text)
            if (c != '\r')
                plain += c;
        return plain;
    }
};

TEST_F(XmlFormatter, XmlPrintsAsXml)
{
    const Ref<HtmlDocument> document = parseMarkup(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r a='1'><!-- c -- d --><e/><f></f>"
        "<t>one\ntwo &amp; &e;</t><![CDATA[<raw>]]></r>",
        workspace::FileKind::Xml, "r.xml");
    EXPECT_EQ(formatted(document.get()),
              "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n"
              "<r a='1'>\n\t<!-- c -- d -->\n\t<e/>\n\t<f/>\n\t<t>\n\t\tone\ntwo &amp; &e;\n"
              "\t</t>\n\t<![CDATA[<raw>]]>\n</r>\n");
}

TEST_F(XmlFormatter, HtmlKeepsItsPlainForms)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<!DOCTYPE html><p class=x>one\ntwo<br><img src=\"a.png\"/></p>",
                    workspace::FileKind::Html, "page.html");
    EXPECT_EQ(formatted(document.get()),
              "<!DOCTYPE html>\n<p class=x>\n\tone two\n\t<br>\n\t<img src=\"a.png\">\n</p>\n");
}

TEST_F(XmlFormatter, DeclarationsAndSectionsOfADtd)
{
    const Ref<HtmlDocument> document = parseMarkup(
        "<!ELEMENT a (b)*><!ATTLIST a id ID #REQUIRED><![IGNORE[<!ENTITY x \"y\">]]>", kDtd, "a.dtd");
    EXPECT_EQ(formatted(document.get()), "<a>\n\tContent = b*\n\tid = id : required\n</a>\n"
                                         "<![IGNORE[\n\tx = y\n]]>\n");
}

class DtdSchemaBuilder : public DtdParser {};

TEST_F(DtdSchemaBuilder, RecordsPerElementWithTypedFields)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<!ENTITY % common \"id ID #REQUIRED lang NMTOKEN #IMPLIED\">"
                    "<!ELEMENT empty EMPTY>"
                    "<!ELEMENT (h1|h2|h3) (#PCDATA)><!ATTLIST (h1|h2|h3) %common; ref IDREF #IMPLIED refs "
                    "IDREFS #IMPLIED>"
                    "<!ATTLIST p %common; src ENTITY #IMPLIED>",
                    kDtd);
    const Ref<codemodel::ObjectBlock> records = buildRecordDeclaration(document.get());
    ASSERT_NE(records, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < records->getChildCount(); ++i)
        names.push_back(records->getChild(i)->toString().str());
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "h1", "h2", "h3", "p"}));
    auto* empty = dynamic_cast<ObjectFields*>(records->getChild(0));
    EXPECT_EQ(empty->getFieldCount(), 0);
    auto* h2 = dynamic_cast<ObjectFields*>(records->getChild(2));
    ASSERT_EQ(h2->getFieldCount(), 4);
    EXPECT_EQ(h2->getFieldName(0), "id");
    EXPECT_EQ(h2->getField(0)->getFlags(), kFieldPrimary | kFieldNotNull);
    EXPECT_EQ(h2->getField(1)->getFlags(), 0);
    EXPECT_EQ(h2->getField(2)->getType()->getBasicKind(), BasicType::Object);
    EXPECT_EQ(h2->getField(3)->getType()->getBasicKind(), BasicType::Vector);
    auto* p = dynamic_cast<ObjectFields*>(records->getChild(4));
    ASSERT_EQ(p->getFieldCount(), 3);
    EXPECT_EQ(p->getFieldName(2), "src");
    // Nothing declared, nothing built.
    EXPECT_EQ(buildRecordDeclaration(parseMarkup("<a>x</a>", workspace::FileKind::Xml).get()), nullptr);
}

} // namespace
} // namespace olv::languages
