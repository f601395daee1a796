// The XML and HTML parser on files nobody here wrote.
// - HTML: every .html file under /usr/share/doc: the elements in document order and the parent
//   of each agree with html5lib's tree, less the elements html5lib invents; the differences
//   are explained by html5lib's recovery rules (misnested formatting tags, foster parenting,
//   head content moved, ...), any other fails. The text outside scripts and styles equals
//   BeautifulSoup's strings (html.parser), entities as written, white space aside.
// - XML: every .xml, .xsl and .xsd file under /usr/share/xml, /usr/share/doc and
//   /usr/share/mime that `xmllint --noout` accepts: element names, nesting, attributes (values
//   without quotes, entities as written) and the targets of processing instructions equal
//   ElementTree's (comments and instructions through lxml).
// The corpora are sampled (every 6th HTML and every 3rd XML file, by sorted name) to keep the
// test to seconds; OLV_PEER_FULL_CORPUS=1 in the environment takes every file.
#include "XmlDocuments.h"

#include "languages/FormaterXml.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;
using olv::testing::runPeer;
using olv::testing::TempDir;

bool fullCorpus()
{
    const char* full = std::getenv("OLV_PEER_FULL_CORPUS");
    return full && std::strcmp(full, "1") == 0;
}

std::vector<std::string> filesUnder(const std::vector<std::string>& roots,
                                    const std::vector<std::string>& extensions, std::size_t step)
{
    std::vector<std::string> files;
    for (const std::string& root : roots) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file(error) || it->is_symlink(error))
                continue;
            const std::string path = it->path().string();
            for (const std::string& extension : extensions)
                if (path.size() > extension.size() && path.ends_with(extension))
                    files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < files.size(); i += fullCorpus() ? 1 : step)
        sample.push_back(files[i]);
    return sample;
}

Ref<HtmlDocument> parseFile(const std::string& path, workspace::FileKind kind)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return parseMarkup(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kind,
                       path.c_str());
}

// The texts of a token's tokens one after the other, as the file has them.
void appendRaw(const TokenDictionary& d, Token token, std::string& out)
{
    if (token.isGroup()) {
        for (const Token t : d.getGroupTokens(token))
            appendRaw(d, t, out);
        return;
    }
    out += d.getText(token);
}

std::string oneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

bool isElement(const Object* node)
{
    const auto* element = asKindOf<XmlElement>(node);
    return element &&
           (element->getType() == XmlElement::kStartTag || element->getType() == XmlElement::kEmpty);
}

std::string peerReport(const std::string& script, const std::string& listing)
{
    // OLV_PEER_LISTING=file keeps what the parser made, for running the script by hand.
    if (const char* keep = std::getenv("OLV_PEER_LISTING"))
        std::ofstream(keep) << listing;
    TempDir dir;
    dir.write("listing.txt", String(listing));
    return runPeer({olv::testing::kPython, script, dir.path("listing.txt").str()}).out;
}

// The report's lines of a kind other than "same", and how many files each kind has.
std::map<std::string, int> summarise(const std::string& report, std::vector<std::string>& failures,
                                     std::map<std::string, int>& reasons)
{
    std::map<std::string, int> kinds;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        const std::string kind = line.substr(0, line.find(' '));
        ++kinds[kind];
        if (kind == "explained") {
            const std::string rest = line.substr(line.find(' ', kind.size() + 1) + 1);
            std::istringstream parts(rest);
            for (std::string reason; std::getline(parts, reason, ';');)
                ++reasons[reason.substr(reason.find_first_not_of(' '))];
        } else if (kind != "same" && kind != "skipped") {
            failures.push_back(line);
        }
    }
    return kinds;
}

class XmlParserPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerXmlTestClasses(); }
};

void dumpHtml(Object* node, int parent, bool inStyle, const TokenDictionary& d, std::vector<int>& counter,
              std::string& out)
{
    auto* block = asKindOf<codemodel::ObjectBlock>(node);
    for (int i = 0; block && i < block->getChildCount(); ++i) {
        Object* child = block->getChild(i);
        if (isElement(child)) {
            auto* element = asKindOf<XmlElement>(child);
            const int index = counter[0]++;
            const std::string name = element->toString().str();
            out += "E " + name + " " + std::to_string(parent) + "\n";
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            dumpHtml(child, index, lower == "style", d, counter, out);
        } else if (auto* text = asKindOf<ObjectText>(child);
                   text && !asKindOf<ObjectScript>(child) && !inStyle) {
            std::string raw;
            appendRaw(d, text->getText(), raw);
            out += "T " + oneLine(raw) + "\n";
        } else if (asKindOf<XmlElement>(child) &&
                   asKindOf<XmlElement>(child)->getType() != XmlElement::kDeclaration) {
            dumpHtml(child, parent, inStyle, d, counter, out);
        }
    }
}

TEST_F(XmlParserPeer, HtmlTreesAgreeWithHtml5libAndBeautifulSoup)
{
    const std::vector<std::string> files = filesUnder({"/usr/share/doc"}, {".html"}, 6);
    ASSERT_GT(files.size(), 20u);
    std::string listing;
    for (const std::string& path : files) {
        const Ref<HtmlDocument> document = parseFile(path, workspace::FileKind::Html);
        listing += "F " + path + "\n";
        std::vector<int> counter{0};
        dumpHtml(document.get(), -1, false, *document->getDictionary(), counter, listing);
    }
    std::vector<std::string> failures;
    std::map<std::string, int> reasons;
    auto kinds = summarise(peerReport(OLV_LANGUAGES_TESTS_DIR "/html_trees.py", listing), failures, reasons);
    std::cout << files.size() << " HTML files: " << kinds["same"] << " the same, " << kinds["explained"]
              << " with explained differences, " << failures.size() << " others\n";
    for (const auto& [reason, count] : reasons)
        std::cout << "  " << count << " files: " << reason << "\n";
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

void dumpXml(Object* node, int depth, const TokenDictionary& d, std::string& out)
{
    auto* block = asKindOf<codemodel::ObjectBlock>(node);
    for (int i = 0; block && i < block->getChildCount(); ++i) {
        Object* child = block->getChild(i);
        auto* element = asKindOf<XmlElement>(child);
        if (asKindOf<codemodel::ObjectComment>(child))
            out += "C\n";
        if (!element)
            continue;
        if (element->getType() == XmlElement::kProcessingInstruction && element->toString() != "?xml")
            out += "P " + element->toString().str().substr(1) + "\n";
        if (!isElement(element)) {
            // What a DOCTYPE holds belongs to the DTD, which the document's tree does not show.
            if (element->getType() != XmlElement::kDeclaration)
                dumpXml(element, depth, d, out);
            continue;
        }
        out += "E " + std::to_string(depth) + " " + element->toString().str() + "\n";
        for (int p = 0; p < element->getPropertyCount(); ++p) {
            auto* attribute = asKindOf<XmlAttribute>(element->getProperty(p));
            const std::string name = d.toString(attribute->getName()).str();
            if (name == "xmlns" || name.starts_with("xmlns:"))
                continue;
            std::string value;
            appendRaw(d, attribute->getValue(), value);
            if (d.getGroupType(attribute->getValue()) == kGroupQuoted && value.size() >= 2)
                value = value.substr(1, value.size() - 2);
            // Line ends in a value read as one blank each, as every XML parser reads them.
            for (std::size_t at = value.find("\r\n"); at != std::string::npos; at = value.find("\r\n", at))
                value.replace(at, 2, " ");
            out += "A " + name + "=" + oneLine(value) + "\n";
        }
        dumpXml(element, depth + 1, d, out);
    }
}

// Every `step`-th .xml, .xsl and .xsd file of the system that `xmllint --noout` reads without a
// complaint, in one run: the refused ones are named in its messages ("file:line: ...").
std::vector<std::string> wellFormedXmlFiles(std::size_t step, std::size_t* candidatesCount = nullptr)
{
    const std::vector<std::string> candidates =
        filesUnder({"/usr/share/xml", "/usr/share/doc", "/usr/share/mime"}, {".xml", ".xsl", ".xsd"}, step);
    std::vector<std::string> argv = {"xmllint", "--noout", "--nonet"};
    argv.insert(argv.end(), candidates.begin(), candidates.end());
    const std::string complaints = olv::testing::runPeerRaw(argv).err;
    std::vector<std::string> files;
    for (const std::string& path : candidates)
        if (complaints.find(path + ":") == std::string::npos)
            files.push_back(path);
    if (candidatesCount)
        *candidatesCount = candidates.size();
    return files;
}

TEST_F(XmlParserPeer, XmlTreesEqualElementTrees)
{
    std::size_t candidates = 0;
    const std::vector<std::string> files = wellFormedXmlFiles(3, &candidates);
    ASSERT_GT(files.size(), 50u);
    std::string listing;
    for (const std::string& path : files) {
        const Ref<HtmlDocument> document = parseFile(path, workspace::FileKind::Xml);
        listing += "F " + path + "\n";
        dumpXml(document.get(), 0, *document->getDictionary(), listing);
    }
    std::vector<std::string> failures;
    std::map<std::string, int> reasons;
    auto kinds = summarise(peerReport(OLV_LANGUAGES_TESTS_DIR "/xml_trees.py", listing), failures, reasons);
    std::cout << files.size() << " of " << candidates << " XML files well-formed: " << kinds["same"]
              << " the same, " << kinds["skipped"] << " in UTF-16 left out, " << failures.size()
              << " others\n";
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

// Each well-formed file printed by FormaterXml: xmllint reads every print without a complaint,
// and its canonical form (text stripped of its outer white space) is the original's.
TEST_F(XmlParserPeer, FormattedXmlReadsBackAsTheSameDocument)
{
    const std::vector<std::string> files = wellFormedXmlFiles(3);
    ASSERT_GT(files.size(), 50u);
    TempDir dir;
    std::string pairs;
    std::vector<std::string> printed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // UTF-16 files are read as bytes: they have no tree to print.
        const std::vector<std::uint8_t> head = readFileBytes(files[i]);
        if (head.size() >= 2 &&
            ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
            continue;
        const Ref<HtmlDocument> document = parseFile(files[i], workspace::FileKind::Xml);
        const String path = dir.path(std::to_string(i) + ".xml");
        auto out = newByteArrayStream();
        ASSERT_TRUE(FormaterXml().format(document.get(), out.get())) << files[i];
        dir.writeBytes(std::to_string(i) + ".xml", out->bytes());
        printed.push_back(path.str());
        pairs += files[i] + "\t" + path.str() + "\n";
    }
    std::vector<std::string> argv = {"xmllint", "--noout", "--nonet"};
    argv.insert(argv.end(), printed.begin(), printed.end());
    const olv::testing::PeerResult lint = olv::testing::runPeerRaw(argv);
    EXPECT_EQ(lint.exitCode, 0) << lint.err.substr(0, 4000);
    std::vector<std::string> failures;
    std::map<std::string, int> reasons;
    auto kinds = summarise(peerReport(OLV_LANGUAGES_TESTS_DIR "/xml_canonical.py", pairs), failures, reasons);
    std::cout << printed.size() << " XML files printed: " << kinds["same"] << " read back the same, "
              << kinds["unreadable"] << " that ElementTree cannot read, " << failures.size() << " others\n";
    for (const std::string& failure : failures)
        if (!failure.starts_with("unreadable"))
            ADD_FAILURE() << failure;
}

} // namespace
} // namespace olv::languages
