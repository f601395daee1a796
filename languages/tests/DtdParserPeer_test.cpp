// The DTD parser on DTDs nobody here wrote: DocBook 4.0 to 4.5 (XML, with their modules), the
// W3C's xmlspec and a technical-document DTD written here in its manner beside lxml.etree.DTD, and
// HTML 4.01 strict, loose and frameset (SGML) beside a regular-expression pass over their text.
// DocBook, xmlspec and the written DTD put each declaration in a conditional section that a
// parameter entity switches, some of them left out. The parser never expands parameter entities, so the
// comparison does: each file's declarations are written out as the parser built them (dtd_peer.py reads
// them), the modules are read in where the DTD names them, conditional sections are kept or dropped by their
// keyword, and references are replaced by the entities' values. Then, per element:
// - XML DTDs: the element names, each element's content model (groups of one operator read as
//   one) and its attributes' names, types and defaults equal lxml's, and the schema builder
//   makes one record an element (and one for each declaration a left-out section holds) whose
//   fields are lxml's attributes;
// - HTML 4.01: the element names and each element's attribute names equal the regular
//   expressions'.
// Differences are listed with their reason; any other fails.
#include "languages/tests/LanguageParse.h"

#include "languages/xml/DtdSchemaBuilder.h"
#include "languages/xml/ParserDtd.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;
using olv::testing::runPeer;
using olv::testing::TempDir;

constexpr const char* kDocBookRoot = "/usr/share/xml/docbook/schema/dtd/";
constexpr const char* kDocBookVersions[] = {"4.0", "4.1.2", "4.2", "4.3", "4.4", "4.5"};
constexpr const char* kSpecificationDir = "/usr/share/xml/w3c-sgml-lib/schema/dtd/Specification";
constexpr const char* kHtmlDir = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224";

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Writes a file's declarations as the parser built them, one JSON value a node.
class DeclarationWriter {
public:
    explicit DeclarationWriter(const TokenDictionary& d) : m_d(d) {}

    // A token as the DTD has it: a list in parentheses with its separators, a name or a
    // reference as one word, the items of a literal apart by blanks.
    std::string text(Token t) const
    {
        if (!t.isGroup())
            return std::string(m_d.getText(t));
        const int type = m_d.getGroupType(t);
        std::string out = type == kGroupList ? "(" : "";
        for (const Token item : m_d.getGroupTokens(t)) {
            if (type != kGroupName && !out.empty() && out != "(")
                out += ' ';
            out += text(item);
        }
        return type == kGroupList ? out + ")" : out;
    }
    // The names of an alternation the parser made ("a|b|c").
    std::string names(Token t) const
    {
        if (!t.isGroup() || m_d.getGroupType(t) != kGroupList)
            return text(t);
        std::string out;
        for (const Token item : m_d.getGroupTokens(t))
            out += (out.empty() ? "" : "|") + text(item);
        return out;
    }

    std::string attribute(Object* object) const
    {
        if (auto* list = asKindOf<EntityAttrListDef>(object))
            return "{\"list\":" + jsonString(text(list->getName())) + "}";
        if (auto* entity = asKindOf<EntityDef>(object))
            return "{\"entity\":" + jsonString(text(entity->getName())) + "}";
        auto* a = asKindOf<AttributeDef>(object);
        if (!a)
            return "{}";
        const bool enumeration = a->getType() == AttributeDef::kTypeEnumeration || a->getType() == 10;
        return "{\"name\":" + jsonString(text(a->getName())) +
               ",\"type\":" + jsonString(AttributeDef::typeName(a->getType())) + ",\"typeText\":" +
               jsonString(enumeration ? names(a->getTypeToken()) : text(a->getTypeToken())) +
               ",\"default\":" + jsonString(AttributeDef::defaultName(a->getDefaultValue())) +
               ",\"value\":" + jsonString(text(a->getDefaultValueToken())) + "}";
    }

    std::string node(Object* object) const
    {
        if (auto* list = asKindOf<EntityAttrListDef>(object)) {
            std::string attrs;
            for (int i = 0; i < list->getAttributeCount(); ++i)
                attrs += (i ? "," : "") + attribute(list->getAttribute(i));
            return "{\"k\":\"entity\",\"class\":\"list\",\"name\":" + jsonString(text(list->getName())) +
                   ",\"attrs\":[" + attrs + "]}";
        }
        if (auto* entity = asKindOf<EntityDef>(object)) {
            const bool external = asKindOf<EntitySystemDef>(object) || asKindOf<EntityPublicDef>(object);
            const bool alternation = asKindOf<EntityValueDef>(object) || asKindOf<EntityNameDef>(object);
            std::string value = alternation ? names(entity->getValue()) : text(entity->getValue());
            if (asKindOf<EntityValueDef>(object))
                value = "(" + value + ")";
            return std::string("{\"k\":\"entity\",\"class\":\"") + (external ? "external" : "text") +
                   "\",\"name\":" + jsonString(text(entity->getName())) + ",\"value\":" + jsonString(value) +
                   ",\"public\":" + jsonString(text(entity->getPublic())) + "}";
        }
        if (auto* element = asKindOf<ElementDef>(object)) {
            std::string attrs;
            std::string content = "null";
            for (int i = 0; i < element->getChildCount(); ++i) {
                Object* child = element->getChild(i);
                if (auto* model = asKindOf<ElementContentDef>(child)) {
                    static const char* kOccurrences[] = {"", "?", "+", "*"};
                    const int occurrence = model->getOccurrence();
                    content =
                        model->getContentKind() == ElementContentDef::kAny ? "\"ANY\""
                        : model->getContentKind() == ElementContentDef::kEmpty
                            ? "\"EMPTY\""
                            : jsonString(text(model->getModel()) +
                                         (occurrence >= 0 && occurrence < 4 ? kOccurrences[occurrence] : ""));
                    continue;
                }
                attrs += (attrs.empty() ? "" : ",") + attribute(child);
            }
            return "{\"k\":\"element\",\"name\":" + jsonString(names(element->getName())) +
                   ",\"content\":" + content + ",\"attrs\":[" + attrs + "]}";
        }
        auto* section = asKindOf<XmlElement>(object);
        if (section && section->getType() == XmlElement::kDeclaration && section->getPropertyCount() == 0) {
            std::string nodes;
            for (int i = 0; i < section->getChildCount(); ++i) {
                const std::string inner = node(section->getChild(i));
                if (!inner.empty())
                    nodes += (nodes.empty() ? "" : ",") + inner;
            }
            return "{\"k\":\"section\",\"tag\":" + jsonString(text(section->getTag())) + ",\"nodes\":[" +
                   nodes + "]}";
        }
        if (auto* reference = asKindOf<ObjectText>(object)) {
            std::string raw;
            for (const Token t : m_d.getGroupTokens(reference->getText()))
                raw += text(t);
            if (!reference->getText().isGroup())
                raw = text(reference->getText());
            return "{\"k\":\"ref\",\"text\":" + jsonString(raw) + "}";
        }
        return {};
    }

private:
    const TokenDictionary& m_d;
};

// A "file<TAB>json" line: the document's declarations as the parser read them.
std::string declarationLine(const std::string& file, HtmlDocument& document)
{
    const DeclarationWriter writer(*document.getDictionary());
    std::string nodes;
    for (int i = 0; i < document.getChildCount(); ++i) {
        const std::string node = writer.node(document.getChild(i));
        if (!node.empty())
            nodes += (nodes.empty() ? "" : ",") + node;
    }
    return file + "\t[" + nodes + "]\n";
}

Ref<HtmlDocument> parseDtdFile(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return parseMarkup(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 21);
}

// Every DTD, module and entity file of the folder, as the parser read it.
std::string declarationsOf(const std::string& dir)
{
    std::string out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".dtd" || extension == ".mod" || extension == ".ent")
            out += declarationLine(entry.path().filename().string(), *parseDtdFile(entry.path().string()));
    }
    return out;
}

std::string report(const std::string& mode, const std::string& dir, const std::string& main)
{
    TempDir temp;
    temp.write("declarations.txt", String(declarationsOf(dir)));
    return runPeer({olv::testing::kPython, OLV_LANGUAGES_TESTS_DIR "/dtd_peer.py", mode, dir, main,
                    temp.path("declarations.txt").str()})
        .out;
}

class DtdParserPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }

    static void expectAgreement(const std::string& out)
    {
        std::cout << out.substr(0, out.find('\n') + 1);
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("explained "))
                std::cout << "  " << line << "\n";
            else if (line.starts_with("differs "))
                ADD_FAILURE() << line;
        }
    }
};

// The schema builder's records of a DTD read as one text (its modules in it), beside lxml's
// attributes: a record per element whose field names are lxml's attribute names, ID attributes
// marked as the primary key (0x20).
std::string recordsReport(const std::string& dir, const std::string& main, HtmlDocument& document)
{
    const Ref<codemodel::ObjectBlock> records = buildRecordDeclaration(&document);
    if (!records)
        return "differs: no records\n";
    std::string listing;
    for (int i = 0; i < records->getChildCount(); ++i) {
        auto* record = dynamic_cast<ObjectFields*>(records->getChild(i));
        listing += record->getName().str();
        for (int f = 0; f < record->getFieldCount(); ++f)
            listing += " " + record->getFieldName(f).str() +
                       ((record->getField(f)->getFlags() & kFieldPrimary) ? "=id" : "");
        listing += "\n";
    }
    // OLV_PEER_LISTING=file keeps the records, for running the script by hand.
    if (const char* keep = std::getenv("OLV_PEER_LISTING"))
        std::ofstream(keep) << listing;
    TempDir temp;
    temp.write("records.txt", String(listing));
    temp.write("declarations.txt", String(declarationLine(main, document)));
    return runPeer({olv::testing::kPython, OLV_LANGUAGES_TESTS_DIR "/dtd_peer.py", "records", dir, main,
                    temp.path("records.txt").str(), temp.path("declarations.txt").str()})
        .out;
}

TEST_F(DtdParserPeer, DocBookAgreesWithLxml)
{
    for (const char* version : kDocBookVersions) {
        SCOPED_TRACE(version);
        expectAgreement(report("lxml", kDocBookRoot + std::string(version), "docbookx.dtd"));
    }
}

// Single-file DTDs whose sections switch their declarations: the declarations and the records.
TEST_F(DtdParserPeer, ConditionalSectionsAgreeWithLxml)
{
    const std::pair<std::string, std::string> dtds[] = {
        {OLV_LANGUAGES_TESTS_DIR "/data/dtd", "techspec.dtd"},
        {kSpecificationDir, "xmlspec.dtd"},
    };
    for (const auto& [dir, main] : dtds) {
        SCOPED_TRACE(main);
        expectAgreement(report("lxml", dir, main));
        expectAgreement(recordsReport(dir, main, *parseDtdFile(dir + "/" + main)));
    }
}

TEST_F(DtdParserPeer, Html401AgreesWithARegularExpressionPass)
{
    for (const char* dtd : {"strict.dtd", "loose.dtd", "frameset.dtd"}) {
        SCOPED_TRACE(dtd);
        expectAgreement(report("sgml", kHtmlDir, dtd));
    }
}

// DocBook's DTD with its modules read into one text where it names them, as the schema
// builder's input: a record per element whose field names are lxml's attribute names, ID
// attributes marked as the primary key (0x20).
std::string docBookInOneText(const std::string& dir)
{
    const auto read = [&dir](const std::string& name) {
        const std::vector<std::uint8_t> bytes = readFileBytes(dir + "/" + name);
        return std::string(bytes.begin(), bytes.end());
    };
    std::string text = read("docbookx.dtd");
    // Each module is read in where its reference stands alone on a line after the entity that
    // names its file, once; modules name further modules (the table models).
    std::vector<std::string> modules;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".mod")
            modules.push_back(entry.path().filename().string());
    for (bool included = true; included;) {
        included = false;
        for (const std::string& name : modules) {
            const std::size_t declared = text.find("\"" + name + "\"");
            const std::size_t close = declared == std::string::npos ? declared : text.find('>', declared);
            const std::size_t reference = close == std::string::npos ? close : text.find("\n%", close);
            const std::size_t lineEnd =
                reference == std::string::npos ? reference : text.find('\n', reference + 1);
            if (lineEnd == std::string::npos || text.compare(reference + 1, 1, "%") != 0)
                continue;
            // Only the reference right after the declaration (blank lines and sections aside).
            if (text.find("<!", close) < reference)
                continue;
            text.replace(reference + 1, lineEnd - reference - 1, read(name));
            included = true;
        }
    }
    // The table model is one of two that sections choose between; DocBook XML takes CALS's.
    if (const std::size_t tables = text.find("\n%tablemodel;\n"); tables != std::string::npos)
        text.replace(tables + 1, std::string("%tablemodel;").size(), read("calstblx.dtd"));
    return text;
}

TEST_F(DtdParserPeer, DocBookRecordsCarryLxmlsAttributes)
{
    for (const char* version : kDocBookVersions) {
        SCOPED_TRACE(version);
        const std::string dir = kDocBookRoot + std::string(version);
        const Ref<HtmlDocument> document = parseMarkup(docBookInOneText(dir), 21, "docbookx.dtd");
        expectAgreement(recordsReport(dir, "docbookx.dtd", *document));
    }
}

} // namespace
} // namespace olv::languages
