// The XML and HTML parser on files nobody here wrote.
// The files are those that the packages of scripts/setup (and what they depend on) install
// there, whatever else the machine holds.
// - HTML: every .html file under /usr/share/doc (documentation of a dozen generators: Texinfo,
//   DocBook, Asciidoctor, Docutils, Sphinx, Doxygen, javadoc, gi-docgen, hand-written pages):
//   the elements in document order and the parent of each agree with html5lib's tree, less the
//   elements html5lib invents. At least 99% of the files differ from it in nothing but what the
//   README states (misnested formatting tags, foster parenting, head content moved, ...); a
//   difference html5lib's recovery rules do not explain fails. The text outside scripts and
//   styles equals BeautifulSoup's strings (html.parser), entities as written, white space aside.
// - XML: every .xml, .xsl and .xsd file under /usr/share/xml, /usr/share/doc and
//   /usr/share/mime that `xmllint --noout` accepts: element names, nesting, attributes (values
//   without quotes, entities as written) and the targets of processing instructions equal
//   ElementTree's (comments and instructions through lxml).
// - Prints: every XML file above and the XML of the installed packages printed by FormaterXml is
//   its original in canonical XML (xmllint --c14n), and every HTML file gives html5lib's tree of
//   the original, unless the guard refuses the print and says why.
// The corpora are sampled (every 6th HTML file, every 2nd XML file and every 6th of each set
// for the XML prints, by sorted name) to keep the tests to seconds; OLV_PEER_FULL_CORPUS=1 in
// the environment takes every file.
#include "languages/tests/LanguageParse.h"

#include "languages/xml/FormaterXml.h"
#include "languages/xml/MarkupGuard.h"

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
    for (const std::string& root : roots)
        for (const std::string& path : olv::testing::setupPackageFiles(root + "/")) {
            std::error_code error;
            if (std::filesystem::is_symlink(path, error))
                continue;
            for (const std::string& extension : extensions)
                if (path.size() > extension.size() && path.ends_with(extension))
                    files.push_back(path);
        }
    std::sort(files.begin(), files.end());
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < files.size(); i += fullCorpus() ? 1 : step)
        sample.push_back(files[i]);
    return sample;
}

Ref<HtmlDocument> parseFile(const std::string& path, int kind)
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
        if (kind == "explained" || kind == "differs") {
            const std::string rest = line.substr(line.find(' ', kind.size() + 1) + 1);
            std::istringstream parts(rest);
            for (std::string reason; std::getline(parts, reason, ';');)
                ++reasons[reason.substr(reason.find_first_not_of(' '))];
        }
        if (kind != "same" && kind != "skipped" && kind != "explained")
            failures.push_back(line);
    }
    return kinds;
}

class XmlParserPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerLanguages(); }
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
    // The generators scripts/setup brings in beside the system's own documentation.
    for (const char* folder : {"/usr/share/doc/python-jinja2-doc/", "/usr/share/doc/libjsoncpp-doc/",
                               "/usr/share/doc/json-glib-1.0/", "/usr/share/doc/junit4/"})
        EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                [folder](const std::string& path) { return path.starts_with(folder); }))
            << "no page of " << folder;
    std::string listing;
    for (const std::string& path : files) {
        const Ref<HtmlDocument> document = parseFile(path, 19);
        listing += "F " + path + "\n";
        std::vector<int> counter{0};
        dumpHtml(document.get(), -1, false, *document->getDictionary(), counter, listing);
    }
    std::vector<std::string> failures;
    std::map<std::string, int> reasons;
    auto kinds = summarise(peerReport(OLV_LANGUAGES_TESTS_DIR "/html_trees.py", listing), failures, reasons);
    std::cout << files.size() << " HTML files: " << kinds["same"] << " the same, " << kinds["explained"]
              << " with differences the README states, " << kinds["differs"] << " with others html5lib's "
              << "rules explain, " << kinds["unexplained"] << " unexplained\n";
    for (const auto& [reason, count] : reasons)
        std::cout << "  " << count << " files: " << reason << "\n";
    for (const std::string& failure : failures) {
        if (failure.starts_with("differs "))
            std::cout << "  " << failure << "\n";
        else
            ADD_FAILURE() << failure;
    }
    EXPECT_GE((kinds["same"] + kinds["explained"]) * 100, static_cast<int>(files.size()) * 99);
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

// Every `step`-th .xml, .xsl and .xsd file of the packages that `xmllint --noout` reads without a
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
    const std::vector<std::string> files = wellFormedXmlFiles(2, &candidates);
    ASSERT_GT(files.size(), 50u);
    std::string listing;
    for (const std::string& path : files) {
        const Ref<HtmlDocument> document = parseFile(path, 20);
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

// Every file the project's XML peer reads, and the XML the installed packages bring beside it:
// schemas (.xsd, .rng), Maven POMs, SVG images, D-Bus and fontconfig files; each `step`-th of
// each set, by sorted name, that xmllint reads without a complaint.
std::vector<std::string> xmlPrintCorpus(std::size_t step)
{
    std::vector<std::string> files = wellFormedXmlFiles(step);
    const std::vector<std::string> more[] = {
        filesUnder({"/usr/share"}, {".xsd", ".rng"}, step),
        filesUnder({"/usr/share/maven-repo"}, {".pom"}, step),
        filesUnder({"/usr/share"}, {".svg"}, step),
        filesUnder({"/usr/share/dbus-1", "/etc/dbus-1"}, {".xml", ".conf"}, step),
        filesUnder({"/etc/fonts", "/usr/share/fontconfig"}, {".conf"}, step),
    };
    std::vector<std::string> candidates;
    for (const std::vector<std::string>& set : more)
        for (const std::string& path : set)
            if (std::find(files.begin(), files.end(), path) == files.end() &&
                std::find(candidates.begin(), candidates.end(), path) == candidates.end())
                candidates.push_back(path);
    std::vector<std::string> argv = {"xmllint", "--noout", "--nonet"};
    argv.insert(argv.end(), candidates.begin(), candidates.end());
    const std::string complaints = olv::testing::runPeerRaw(argv).err;
    for (const std::string& path : candidates)
        if (complaints.find(path + ":") == std::string::npos)
            files.push_back(path);
    return files;
}

// The document's print, and what the guard says of it (empty when nothing).
std::string printOf(HtmlDocument& document, std::string& refusal)
{
    auto out = newByteArrayStream();
    FormaterXml().format(&document, out.get());
    if (const auto difference = MarkupGuard::check(&document, out->bytes()))
        refusal = difference->message().str();
    return std::string(out->bytes().begin(), out->bytes().end());
}

bool isUtf16(const std::string& path)
{
    const std::vector<std::uint8_t> head = readFileBytes(path);
    return head.size() >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

// Each file printed by FormaterXml as "Save Formatted..." prints it: every print the guard lets
// through is the original in canonical XML (xmllint --c14n, blanks and all); the guard says why
// it refuses the others.
TEST_F(XmlParserPeer, XmlPrintsAreCanonicallyTheirOriginals)
{
    const std::vector<std::string> files = xmlPrintCorpus(6);
    ASSERT_GT(files.size(), 150u);
    TempDir dir;
    std::string pairs;
    std::vector<std::string> refused;
    std::size_t utf16 = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // UTF-16 files are read as bytes: they have no tree to print.
        if (isUtf16(files[i])) {
            ++utf16;
            continue;
        }
        const Ref<HtmlDocument> document = parseFile(files[i], 20);
        std::string refusal;
        const std::string print = printOf(*document, refusal);
        if (!refusal.empty()) {
            refused.push_back(files[i] + ": " + refusal);
            continue;
        }
        const String path = dir.write(std::to_string(i) + ".xml", String(print));
        pairs += files[i] + "\t" + path.str() + "\n";
    }
    std::vector<std::string> failures;
    std::map<std::string, int> reasons;
    auto kinds =
        summarise(peerReport(OLV_LANGUAGES_TESTS_DIR "/xml_print_c14n.py", pairs), failures, reasons);
    std::cout << files.size() << " XML files: " << kinds["same"] << " printed canonically the same, "
              << refused.size() << " refused by the guard, " << kinds["unreadable"]
              << " that xmllint cannot canonicalise, " << utf16 << " in UTF-16 left out, " << kinds["differs"]
              << " differ\n";
    for (const std::string& refusal : refused)
        std::cout << "  refused " << refusal << "\n";
    for (const std::string& failure : failures)
        if (!failure.starts_with("unreadable"))
            ADD_FAILURE() << failure;
}

// Each HTML file the tree test reads, printed: every print the guard lets through gives
// html5lib's tree of the original, and at least 98 of 100 prints are let through.
TEST_F(XmlParserPeer, HtmlPrintsGiveTheOriginalsTrees)
{
    const std::vector<std::string> files = filesUnder({"/usr/share/doc"}, {".html"}, 6);
    ASSERT_GT(files.size(), 20u);
    TempDir dir;
    std::string pairs;
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Ref<HtmlDocument> document = parseFile(files[i], 19);
        std::string refusal;
        const std::string print = printOf(*document, refusal);
        if (!refusal.empty()) {
            refused.push_back(files[i] + ": " + refusal);
            continue;
        }
        const String path = dir.write(std::to_string(i) + ".html", String(print));
        pairs += files[i] + "\t" + path.str() + "\n";
    }
    std::vector<std::string> failures;
    std::map<std::string, int> reasons;
    auto kinds =
        summarise(peerReport(OLV_LANGUAGES_TESTS_DIR "/html_print_trees.py", pairs), failures, reasons);
    std::cout << files.size() << " HTML files: " << kinds["same"]
              << " printed with html5lib's tree of the original, " << refused.size()
              << " refused by the guard, " << kinds["differs"] << " differ\n";
    for (const std::string& refusal : refused)
        std::cout << "  refused " << refusal << "\n";
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    EXPECT_GE(kinds["same"] * 100, static_cast<int>(files.size()) * 98);
}

} // namespace
} // namespace olv::languages
