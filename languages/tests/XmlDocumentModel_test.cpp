/*
 * Checks the nodes of the XML, HTML and DTD tree: their text, their links to parents and children,
 * their storage and their class registration. The rendering tests build nodes by hand from tokens
 * of one dictionary and compare toString() after each setter, so the order of the calls within a
 * test matters. Other tests parse real markup, then send the document through an Archive or ask
 * for its attributes from several threads. The last one creates classes by name and checks the
 * base of each.
 */
#include "languages/tests/LanguageParse.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

class XmlDocumentModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }

    // Nodes made here get the fixture's dictionary, the one t() and group() take their tokens
    // from. Tokens from another dictionary would not fit them.
    template <class T>
    Ref<T> node()
    {
        auto made = make<T>();
        made->setDictionary(m_d.get());
        return made;
    }
    Token t(std::string_view text) { return m_d->getToken(text); }
    // Enters each part as a token first and then joins them into a single group token, which
    // setters accept in place of a plain one.
    Token group(std::initializer_list<std::string_view> texts, int type = kGroupList)
    {
        std::vector<Token> tokens;
        for (const std::string_view text : texts)
            tokens.push_back(t(text));
        return m_d->addTokenGroup(tokens, type);
    }

    // The test framework builds a new fixture object for each test, so each starts with its own
    // dictionary and tokens cannot leak between tests.
    Ref<TokenDictionary> m_d = make<parsing::HTMLTokenDictionary>();
};

TEST_F(XmlDocumentModel, ElementsAndAttributesRenderTheirKind)
{
    auto element = node<XmlElement>();
    EXPECT_EQ(element->toString(), "");
    element->setTag(t("html"));
    // Kinds 1 to 3 put a mark before the tag, 0 and 4 show it bare, and values past 4 give "Error"
    // instead of the tag. 255 is the largest value the type can hold.
    const std::pair<std::uint8_t, const char*> kinds[] = {
        {0, "html"}, {1, "?html"}, {2, "!html"}, {3, "/html"}, {4, "html"}, {5, "Error"}, {255, "Error"}};
    for (const auto& [kind, text] : kinds) {
        element->setType(kind);
        EXPECT_EQ(element->toString(), text) << int(kind);
    }
    // A stray end tag without a name still shows its slash, whereas the untyped element at the top
    // with no tag gave an empty string.
    element->setTag(Token());
    element->setType(XmlElement::kStrayEndTag);
    EXPECT_EQ(element->toString(), "/");

    auto attribute = node<XmlAttribute>();
    // The quotes are parts of the group and print without blanks between them. With no name set,
    // the text starts with the blank before "=".
    attribute->setValue(group({"\"", "x", "\""}, kGroupQuoted));
    EXPECT_EQ(attribute->toString(), " = \"x\"");
    attribute->setName(t("href"));
    EXPECT_EQ(attribute->toString(), "href = \"x\"");
    // An empty value token takes the "=" away too, leaving an attribute that is just a name.
    attribute->setValue(Token());
    EXPECT_EQ(attribute->toString(), "href");
}

TEST_F(XmlDocumentModel, DeclarationsRenderAsTheirLines)
{
    auto entity = node<EntityDef>();
    entity->setName(t("lt"));
    entity->setValue(t("\"&#60;\""));
    EXPECT_EQ(entity->toString(), "lt = \"&#60;\"");
    auto publicId = node<EntityPublicDef>();
    publicId->setName(t("HTMLlat1"));
    publicId->setValue(t("\"x.ent\""));
    publicId->setPublic(t("\"-//W3C//ENTITIES\""));
    EXPECT_EQ(publicId->toString(), "HTMLlat1 = \"x.ent\" PUBLIC \"-//W3C//ENTITIES\"");
    auto system = node<EntitySystemDef>();
    system->setName(t("doc"));
    system->setValue(t("\"doc.xml\""));
    EXPECT_EQ(system->toString(), "doc = \"doc.xml\" SYSTEM");
    auto value = node<EntityValueDef>();
    value->setName(t("size"));
    value->setValue(t("small"));
    EXPECT_EQ(value->toString(), "size = ( small )");
    // The parts of a group are joined without blanks; the blanks inside the parentheses come from
    // EntityValueDef itself. The EntityNameDef below prints its group with no parentheses.
    value->setValue(group({"small", "|", "large"}));
    EXPECT_EQ(value->toString(), "size = ( small|large )");
    auto name = node<EntityNameDef>();
    name->setName(t("inline"));
    name->setValue(group({"#", "PCDATA", "|", "b"}));
    EXPECT_EQ(name->toString(), "inline = #PCDATA|b");
    auto list = node<EntityAttrListDef>();
    list->setName(t("attrs"));
    EXPECT_EQ(list->toString(), "attrs");
    EXPECT_FALSE(list->hasChildren());
    auto id = node<AttributeDef>();
    // Adding an attribute makes the list its parent and gives the list children, even when the
    // definition is still blank.
    list->addAttribute(id.get());
    EXPECT_TRUE(list->hasChildren());
    EXPECT_EQ(id->getParent(), list.get());
}

TEST_F(XmlDocumentModel, AttributeDefinitionsNameTheirTypeAndDefault)
{
    auto align = node<AttributeDef>();
    align->setName(t("align"));
    EXPECT_EQ(align->toString(), "align");
    // With true the token is a list of allowed values, shown as an enumeration in parentheses;
    // with false, as at the end of this test, it is shown as it stands.
    align->setTypeToken(group({"left", "|", "right"}), true);
    align->setDefaultValue(3);
    EXPECT_EQ(align->toString(), "align = enumeration ( left|right ) : implied");
    // A literal default without its kind is not shown; FIXED shows it.
    align->setDefaultValue(0);
    align->setDefaultToken(t("\"left\""), false);
    EXPECT_EQ(align->toString(), "align = enumeration ( left|right )");
    align->setDefaultToken(t("\"left\""), true);
    EXPECT_EQ(align->toString(), "align = enumeration ( left|right ) : fixed \"left\"");
    auto typed = node<AttributeDef>();
    typed->setName(t("id"));
    // The expected text comes from typeName() as well, so the loop proves only that toString()
    // uses those names. The two checks after it pin actual words.
    for (int type = 2; type <= 12; ++type) {
        typed->setType(static_cast<std::uint8_t>(type));
        EXPECT_EQ(typed->toString(), std::string("id = ") + AttributeDef::typeName(type));
    }
    EXPECT_STREQ(AttributeDef::typeName(9), "nmtokens");
    EXPECT_STREQ(AttributeDef::defaultName(2), "required");
    typed->setTypeToken(t("ent"), false);
    EXPECT_EQ(typed->getType(), 1);
    // Type 1 shows no name of its own, which leaves two blanks before the token.
    EXPECT_EQ(typed->toString(), "id =  ent");
}

TEST_F(XmlDocumentModel, ContentModelsAndElementDeclarations)
{
    auto content = node<ElementContentDef>();
    // A new content definition starts as EMPTY, stored as 1.
    EXPECT_EQ(content->getBitField(), 1u);
    EXPECT_EQ(content->toString(), "Content = EMPTY");
    content->setContentKind(ElementContentDef::kAny);
    EXPECT_EQ(content->toString(), "Content = ANY");
    content->setModel(group({"a", "|", "b"}));
    // Occurrence 3 is shown as "*" after the model.
    content->setOccurrence(3);
    EXPECT_EQ(content->toString(), "Content = a|b*");
    content->setExclusion(group({"form"}), 2);
    EXPECT_EQ(content->toString(), "Content = a|b* -form");
    content->setExclusion(group({"ins", "|", "del"}), 1);
    EXPECT_EQ(content->toString(), "Content = a|b* +ins|del");
    content->setExclusion(group({"x"}), 7);
    EXPECT_EQ(content->toString(), "Content = a|b* ???x");
    // The settings share one integer, a hex digit each. The 7 is the exclusion kind set last, kept
    // though it has no sign; the two 3s are the occurrence and the kind that setModel() chose.
    EXPECT_EQ(content->getBitField(), 0x733u);

    auto element = node<ElementDef>();
    element->setName(group({"sub", "|", "sup"}));
    element->setContent(content);
    EXPECT_EQ(element->toString(), "sub|sup");
    // The content definition counts as a child of the element, though the element's text shows
    // just its name.
    EXPECT_EQ(element->getChildCount(), 1);
    EXPECT_EQ(element->getChild(0), content.get());
    // The first token speaks for the start tag and the second for the end tag; "o" in either case
    // means it may be left out.
    element->setOmissionFlags(t("-"), t("o"));
    EXPECT_EQ(element->getFlags(), ElementDef::kEndOmissible);
    element->setOmissionFlags(t("O"), t("-"));
    // Flags add up over calls: the "-" for the end tag does not clear the flag set by the first
    // call.
    EXPECT_EQ(element->getFlags(), ElementDef::kEndOmissible | ElementDef::kStartOmissible);
}

TEST_F(XmlDocumentModel, ADocumentShowsNoPropertiesAndLoadsBackWithItsDictionary)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<a href=\"x\">t<!--c--><b/></a>", workspace::FileKind::Xml, "a.xml");
    // The document reports no properties although its root element has one, the href.
    EXPECT_FALSE(document->hasProperties());
    auto* a = asKindOf<XmlElement>(document->getChild(0));
    EXPECT_TRUE(a->hasProperties());
    EXPECT_EQ(a->getProperties()->size(), 1);

    Archive out("a.xml.prs");
    out.writeObject(document.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("a.xml.prs", bytes);
    const Ref<HtmlDocument> loaded = ref_cast<HtmlDocument>(in.readObject("HtmlDocument"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->toString(), "a.xml");
    // Compares the trees as text, which also shows that the loaded tokens still resolve to the
    // same words.
    EXPECT_EQ(markupOutline(loaded.get()), markupOutline(document.get()));
    EXPECT_NE(loaded->getDictionary(), nullptr);
    // Parent links must lead to the loaded document, not to the one that was written.
    EXPECT_EQ(asKindOf<XmlElement>(loaded->getChild(0))->getParent(), loaded.get());
}

// An element's attributes are made the first time anything asks; views on other threads may
// ask together and must all get the same objects, in the order written.
TEST_F(XmlDocumentModel, AttributesAskedForByThreadsTogetherAreMadeOnce)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<a x=\"1\" y=\"2\" z=\"3\"><b w=\"4\"/></a>", workspace::FileKind::Xml, "a.xml");
    auto* a = asKindOf<XmlElement>(document->getChild(0));
    ASSERT_NE(a, nullptr);
    // One list per thread, sized before any thread starts, so the references the threads hold stay
    // valid and no two threads write to the same list.
    std::vector<std::vector<Object*>> seen(8);
    std::vector<std::thread> threads;
    // Nothing has asked for the attributes up to here, so the threads compete to make them. A
    // check on the properties placed above this loop would take the point out of the test.
    for (std::vector<Object*>& mine : seen)
        threads.emplace_back([a, &mine] {
            for (int i = 0; i < a->getPropertyCount(); ++i)
                mine.push_back(a->getProperty(i));
        });
    // The lists may be read only after the threads are joined.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(seen[0].size(), 3u);
    // The lists hold pointers, so equality means the same objects in the same order, not
    // look-alikes.
    for (const std::vector<Object*>& mine : seen)
        EXPECT_EQ(mine, seen[0]);
    EXPECT_EQ(a->getProperties()->size(), 3);
    EXPECT_EQ(a->getProperty(0), seen[0][0]);
}

TEST_F(XmlDocumentModel, ClassesAreRegisteredWithTheirBases)
{
    // Pairs of a class name and its direct base. A class that is not registered under its name
    // fails at the assertion in the loop and ends the test there.
    const std::pair<const char*, const char*> classes[] = {
        {"ObjectXml", "ObjectTokenized"},   {"BlockXml", "ObjectBlock"},    {"PropBlockXml", "BlockXml"},
        {"HtmlDocument", "PropBlockXml"},   {"XmlElement", "PropBlockXml"}, {"ElementDef", "BlockXml"},
        {"ElementContentDef", "ObjectXml"}, {"EntityDef", "ObjectXml"},     {"EntityPublicDef", "EntityDef"},
        {"EntitySystemDef", "EntityDef"},   {"EntityNameDef", "EntityDef"}, {"EntityValueDef", "EntityDef"},
        {"EntityAttrListDef", "EntityDef"}, {"AttributeDef", "ObjectXml"},  {"ObjectText", "ObjectXml"},
        {"ObjectScript", "ObjectText"},     {"XmlAttribute", "ObjectXml"},  {"ParserXml", "TextParser"},
        {"ParserDtd", "TextParser"},
    };
    for (const auto& [name, base] : classes) {
        const Ref<Object> made = globalRuntime().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->getClass()->getBaseClass()->getClassName(), base) << name;
    }
}

} // namespace
} // namespace olv::languages
