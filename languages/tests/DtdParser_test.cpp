/*
 * Feeds short markup strings to the parser and checks what comes back in three ways. Parsed
 * declarations are printed as an indented tree and compared with the expected text as a whole. The
 * schema builder's records are checked field by field for names, types and flags. The class view
 * of one node is flattened to a line of text. The fixtures inherit one another's language
 * registration, which has to run before a text is parsed.
 */
#include "languages/tests/LanguageParse.h"

#include "languages/xml/DtdSchemaBuilder.h"
#include "languages/xml/ParserDtd.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

// Selects the DTD reading in parseMarkup, for text that is bare declarations. The tests here that
// parse a document with elements pass 20 instead.
constexpr int kDtd = 21;

class DtdParser : public ::testing::Test {
protected:
    // Googletest calls this once for each suite, and the suites derived from this fixture inherit
    // it, so registerLanguages runs several times in one process and must bear that.
    static void SetUpTestSuite() { registerLanguages(); }

    // The nodes of a DTD, each as "Class: caption", children indented by two.
    static std::string declarations(const std::string& text)
    {
        // The Ref has to outlive the walk below, which handles the nodes by plain pointer.
        const Ref<HtmlDocument> document = parseMarkup(text, kDtd);
        std::string out;
        // Starts with the document's children at depth 0, so the document itself gets no line in
        // the tree.
        describe(document.get(), 0, out);
        return out;
    }
    // Appends one line a node, parents before children, in document order. The class name is that
    // of the object at run time, which is how the tests tell EntityNameDef from EntityDef when the
    // captions look alike.
    static void describe(codemodel::ObjectBlock* block, int depth, std::string& out)
    {
        for (int i = 0; i < block->getChildCount(); ++i) {
            Object* child = block->getChild(i);
            out += std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                   child->getClass()->getClassName().str() + ": " + child->toString().str() + "\n";
            // Blocks are walked by recursion. An attribute list is reached in the other branch and
            // has its attributes written here, one level only: a list inside a list gets its own
            // line but not its contents. In SharedAttributeList the list stands at depth 1, so its
            // attributes are indented by four blanks. From depth 4 on a list prints just its own
            // line.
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

// One row of the table: the name becomes part of the test's name, the text is parsed as a DTD, and
// the tree must equal the output of declarations() to the last line break.
struct DtdCase {
    const char* name;
    const char* text;
    const char* tree;
};

// The class expected for an entity follows from the shape of its value: one word gives
// EntityNameDef, an alternation in parentheses EntityValueDef, complete attribute definitions
// EntityAttrListDef, and the rest a plain EntityDef. In "half" the last attribute has no default,
// so the whole value stays plain. The trees pin the printed form exactly, blanks included, so a
// change to a toString shows up here as well as a change to the parser.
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
    // An ATTLIST joins its element's declaration in a section both are surely read in: one
    // that says INCLUDE, itself or through an entity this file declares so.
    {"AttlistJoinsItsElementInASection",
     "<![INCLUDE[<!ELEMENT head (#PCDATA)>]]><!ATTLIST head id ID #IMPLIED>",
     "XmlElement: !INCLUDE\n  ElementDef: head\n    ElementContentDef: Content = #PCDATA\n"
     "    AttributeDef: id = id : implied\n"},
    {"AttlistInASectionJoinsItsElement", "<!ELEMENT p (#PCDATA)><![ INCLUDE [<!ATTLIST p id ID #IMPLIED>]]>",
     "ElementDef: p\n  ElementContentDef: Content = #PCDATA\n  AttributeDef: id = id : implied\n"
     "XmlElement: !INCLUDE\n"},
    {"SectionsNamedByEntities",
     "<!ENTITY % h.element \"INCLUDE\"><![%h.element;[<!ELEMENT h EMPTY>]]>"
     "<!ENTITY % h.attlist \"INCLUDE\"><![%h.attlist;[<!ATTLIST h id ID #IMPLIED>]]>",
     "EntityNameDef: h.element = INCLUDE\nXmlElement: !%h.element;\n  ElementDef: h\n"
     "    ElementContentDef: Content = EMPTY\n    AttributeDef: id = id : implied\n"
     "EntityNameDef: h.attlist = INCLUDE\nXmlElement: !%h.attlist;\n"},
    // A section that may be left out keeps its declarations to itself.
    {"IgnoredElementTakesNoAttlist", "<![IGNORE[<!ELEMENT a EMPTY>]]><!ATTLIST a id ID #IMPLIED>",
     "XmlElement: !IGNORE\n  ElementDef: a\n    ElementContentDef: Content = EMPTY\nElementDef: a\n"
     "  AttributeDef: id = id : implied\n"},
    {"UndecidedSectionTakesNoAttlist", "<![%x;[<!ELEMENT a EMPTY>]]><!ATTLIST a id ID #IMPLIED>",
     "XmlElement: !%x;\n  ElementDef: a\n    ElementContentDef: Content = EMPTY\nElementDef: a\n"
     "  AttributeDef: id = id : implied\n"},
};

// Adds the table row as a parameter while keeping declarations() and the language registration of
// the base fixture.
class DtdDeclarations : public DtdParser, public ::testing::WithParamInterface<DtdCase> {};

TEST_P(DtdDeclarations, ParseIntoTheModel)
{
    // Comparing the whole tree makes an extra, lost or reordered node fail, not just a wrong
    // caption.
    EXPECT_EQ(declarations(GetParam().text), GetParam().tree);
}

// Names each test after its row, as in DtdParser/DtdDeclarations.ParseIntoTheModel/Notation.
// Googletest wants these names unique and without blanks or punctuation, so a new row needs such a
// name.
INSTANTIATE_TEST_SUITE_P(DtdParser, DtdDeclarations, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtdParser, ADoctypesSubsetIsReadWhole)
{
    const Ref<HtmlDocument> document =
        parseMarkup("<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n<!-- c -->\n]>\n<r>x</r>", 20);
    // The doctype with its subset is one child and the root element the other; the declarations
    // inside must not leak out to the document's level.
    ASSERT_EQ(document->getChildCount(), 2);
    auto* doctype = asKindOf<XmlElement>(document->getChild(0));
    ASSERT_NE(doctype, nullptr);
    // The subset's two nodes are the ELEMENT declaration and the comment.
    EXPECT_EQ(doctype->getChildCount(), 2);
    EXPECT_TRUE(asKindOf<ElementDef>(doctype->getChild(0)));
    // The source token starts after "<!" but keeps the closing ">", and the line breaks and the
    // comment between come back unchanged.
    EXPECT_EQ(document->getDictionary()->toString(doctype->getSource()),
              "DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n<!-- c -->\n]>");
    EXPECT_EQ(document->getChild(1)->toString(), "r");
}

TEST_F(DtdParser, AttributeListsOfListsStopAtTheirBound)
{
    // Each list names the one before: a chain of 10,000 that would nest as deep.
    std::string text = "<!ENTITY % e0 \"id ID #IMPLIED\">";
    // Every list is declared after the one it names, so each reference points backwards: e1 is
    // "%e0; x1 CDATA #IMPLIED", e2 names e1, and so on to e9999.
    for (int i = 1; i < 10000; ++i)
        text += "<!ENTITY % e" + std::to_string(i) + " \"%e" + std::to_string(i - 1) + "; x" +
                std::to_string(i) + " CDATA #IMPLIED\">";
    // The single reference to the last list is what makes the builder descend the chain.
    text += "<!ATTLIST top %e9999;>";
    const Ref<HtmlDocument> document = parseMarkup(text, kDtd);
    const Ref<codemodel::ObjectBlock> records = buildRecordDeclaration(document.get());
    ASSERT_NE(records, nullptr);
    // Entities give no records, so the first record is the one for the ATTLIST.
    auto* top = dynamic_cast<ObjectFields*>(records->getChild(0));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getName(), "top");
    // Each list adds one attribute of its own, so following the whole chain would give 10,000
    // fields, id and x1 to x9999. At least one field shows that the reference was followed at all,
    // and the upper bound that the descent was cut off.
    EXPECT_GE(top->getFieldCount(), 1);
    EXPECT_LE(top->getFieldCount(), ParserDtd::kMaxListNesting);
}

// A suite of its own name for the builder's tests, with nothing added to the base fixture.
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
    // A group of names gives one record a name, in the order written. p has an ATTLIST but no
    // ELEMENT and still gets a record, while the entity gets none.
    EXPECT_EQ(names, (std::vector<std::string>{"empty", "h1", "h2", "h3", "p"}));
    auto* empty = dynamic_cast<ObjectFields*>(records->getChild(0));
    // An element without attributes keeps a record with no fields instead of being left out.
    EXPECT_EQ(empty->getFieldCount(), 0);
    auto* h2 = dynamic_cast<ObjectFields*>(records->getChild(2));
    // The fields of %common; come first because the reference stands first in the ATTLIST: id,
    // lang, then ref and refs.
    ASSERT_EQ(h2->getFieldCount(), 4);
    EXPECT_EQ(h2->getFieldName(0), "id");
    // ID makes the field primary and #REQUIRED makes it not null; lang below is neither, so its
    // flags are 0.
    EXPECT_EQ(h2->getField(0)->getFlags(), kFieldPrimary | kFieldNotNull);
    EXPECT_EQ(h2->getField(1)->getFlags(), 0);
    // IDREF points to one element and becomes an object field, whereas IDREFS holds several and
    // becomes a vector.
    EXPECT_EQ(h2->getField(2)->getType()->getBasicKind(), BasicType::Object);
    EXPECT_EQ(h2->getField(3)->getType()->getBasicKind(), BasicType::Vector);
    auto* p = dynamic_cast<ObjectFields*>(records->getChild(4));
    // id and lang from the shared list plus its own src: the entity serves both ATTLISTs.
    ASSERT_EQ(p->getFieldCount(), 3);
    EXPECT_EQ(p->getFieldName(2), "src");
    // An element declared in a section and its attributes outside it: one record. An attribute
    // declared again is the first declaration's.
    const Ref<codemodel::ObjectBlock> sectioned = buildRecordDeclaration(
        parseMarkup("<![INCLUDE[<!ELEMENT head (#PCDATA)>]]><!ATTLIST head id ID #IMPLIED>"
                    "<!ATTLIST head id CDATA #REQUIRED lang CDATA #IMPLIED>",
                    kDtd)
            .get());
    // The test's only Ref to the parsed document was a temporary and is gone by now, so the
    // records are read without the test keeping their source.
    ASSERT_NE(sectioned, nullptr);
    ASSERT_EQ(sectioned->getChildCount(), 1);
    auto* head = dynamic_cast<ObjectFields*>(sectioned->getChild(0));
    ASSERT_EQ(head->getFieldCount(), 2);
    EXPECT_EQ(head->getFieldName(0), "id");
    // Primary without not null proves which declaration won: the first says ID #IMPLIED, and the
    // later CDATA #REQUIRED would have given the opposite flags.
    EXPECT_EQ(head->getField(0)->getFlags(), kFieldPrimary);
    // Only the repeated name is passed over; lang, new in the same later ATTLIST, still joins the
    // record.
    EXPECT_EQ(head->getFieldName(1), "lang");
    // Nothing declared, nothing built.
    EXPECT_EQ(buildRecordDeclaration(parseMarkup("<a>x</a>", 20).get()), nullptr);
}

// A record as "name: type field, ..." (the field's type, then its class where it names one), or
// a vector of records as "title [record; record]".
std::string recordText(const Object* shown)
{
    // Tried before the record cast, and calls itself for each entry. A null pointer fails both
    // casts and ends as "none" below.
    if (const auto* vector = dynamic_cast<const ObjectVector*>(shown)) {
        std::string text = vector->getName().str() + " [";
        for (int i = 0; i < vector->size(); ++i)
            text += (i ? "; " : "") + recordText(vector->get(i));
        return text + "]";
    }
    const auto* record = dynamic_cast<const ObjectFields*>(shown);
    if (!record)
        return shown ? "not a record" : "none";
    std::string text = record->getName().str() + ":";
    for (int i = 0; i < record->getFieldCount(); ++i) {
        const TypeBase* type = record->getField(i)->getType();
        const auto* object = dynamic_cast<const TypeObject*>(type);
        // Only an object type gets its class in parentheses, as in "Object(price) price"; a
        // vector's own text already names its items, as in "vector(String) author". A record
        // without fields ends at its colon, like "p:".
        text += std::string(i ? ", " : " ") + type->toString().str() +
                (object ? "(" + object->getClassName().str() + ")" : "") + " " +
                record->getFieldName(i).str();
    }
    return text;
}

// "View As Class": an element declaration gives its record alone, a group or a document its
// records under the node's name, and an element of a document the record of its attributes and
// child elements; a node of neither kind gives none.
TEST_F(DtdSchemaBuilder, ClassViewOfADeclarationOrAnElement)
{
    // In the element cases, attributes come before child elements. A child with text alone, or
    // empty, is a String, one with attributes an Object, and a repeated one a vector under a
    // single field name. In the r case one of the two a elements has a child, and that is enough
    // for vector(a). Namespace declarations, comments and the element's own text give no field.
    struct Case {
        const char* markup;
        int kind;
        std::vector<int> path; // child indexes from the document down to the node
        const char* shown;     // a leading "*" stands for the node's text, which names the vector
    } cases[] = {
        {"<!ELEMENT note (to)><!ATTLIST note id ID #REQUIRED>", kDtd, {0}, "note: String id"},
        {"<!ELEMENT (h1|h2) (#PCDATA)><!ATTLIST (h1|h2) a CDATA #IMPLIED>",
         kDtd,
         {0},
         "* [h1: String a; h2: String a]"},
        {"<!ELEMENT a EMPTY><!ELEMENT b EMPTY>", kDtd, {}, "d.dtd [a:; b:]"},
        {"<catalog xmlns:x=\"urn:x\"><x:book id=\"b1\" lang=\"en\"><title>T</title><author>A</author>"
         "<author>B</author><price cur=\"EUR\">9</price><note/></x:book></catalog>",
         20,
         {0, 0},
         "x:book: String id, String lang, String title, vector(String) author, Object(price) price, String "
         "note"},
        {"<catalog xmlns:x=\"urn:x\"><book/><book/><!-- c --></catalog>",
         20,
         {0},
         "catalog: vector(String) book"},
        {"<r><a><b/></a><a/></r>", 20, {0}, "r: vector(a) a"},
        {"<p>only text</p>", 20, {0}, "p:"},
        {"<?xml version=\"1.0\"?><r/>", 20, {0}, "none"},
        {"<p>only text</p>", 20, {0, 0}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // The name given here is the title of the vector when the path is empty and the document
        // itself is shown, as in "d.dtd [a:; b:]".
        const Ref<HtmlDocument> document = parseMarkup(c.markup, c.kind, "d.dtd");
        Object* node = document.get();
        for (const int index : c.path) {
            auto* block = asKindOf<codemodel::ObjectBlock>(node);
            // A path that doesn't fit the parsed tree stops the whole test here, so the cases
            // after it are not run.
            ASSERT_TRUE(block && index < block->getChildCount());
            node = block->getChild(index);
        }
        std::string shown = c.shown;
        // Searching back from position 0 matches only a leading "*". For the (h1|h2) case it is
        // replaced by the element's caption, which lists its names apart by blanks, as the tree
        // "ElementDef: SUB SUP" shows.
        if (shown.rfind('*', 0) == 0)
            shown.replace(0, 1, node->toString().str());
        // The caption is passed as the title and shows up only where a vector comes back; a single
        // record carries its element's name. The temporary Ref lives until the comparison is done.
        EXPECT_EQ(recordText(buildClassView(node, node->toString()).get()), shown);
    }
}

} // namespace
} // namespace olv::languages
