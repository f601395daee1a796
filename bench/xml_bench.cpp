// The XML and HTML parser beside xmllint (libxml2-utils), in the same run: tokenizing
// (TokenizeHTML) and building the document tree (ParserXml) of a generated 50 MB XML file, of
// the real XML the installed packages bring (every .xml, .xsl and .xsd file under
// /usr/share/xml, /usr/share/doc and /usr/share/mime that xmllint reads without a complaint,
// about 6 MB, each read from its file as opening it does) and of every .html file under
// /usr/share/doc, against `xmllint --noout` and `xmllint --html --noout` reading the same files
// as processes. CPU time is compared (ours on this thread, the
// peer's process); the aim is to stay within twice xmllint's time.
//
// Needs xmllint (package libxml2-utils).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/XmlCorpus.h"

#include "languages/tests/LanguageParse.h"
#include "languages/xml/FormaterXml.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ProcessMemory.h"
#include "testing/Peer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

namespace {

using namespace olv;
using namespace olv::languages;

// Records with attributes, namespaces, entity references, comments and text, to 50 MB.
const bench::XmlFile& xmlFile()
{
    static bench::XmlFile file;
    static const bool made = (bench::writeXmlFile(file, 50u << 20), true);
    (void)made;
    return file;
}

struct HtmlCorpus {
    std::vector<std::string> paths;
    std::vector<std::string> texts;
    std::int64_t bytes = 0;
};

const HtmlCorpus& htmlCorpus()
{
    static const HtmlCorpus corpus = [] {
        HtmlCorpus made;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error) && !it->is_symlink(error) && it->path().extension() == ".html")
                made.paths.push_back(it->path().string());
        std::sort(made.paths.begin(), made.paths.end());
        for (const std::string& path : made.paths) {
            const std::vector<std::uint8_t> bytes = readFileBytes(path);
            made.texts.emplace_back(bytes.begin(), bytes.end());
            made.bytes += static_cast<std::int64_t>(bytes.size());
        }
        return made;
    }();
    return corpus;
}

// The XML the installed packages bring, as the XML peer tests read it: every .xml, .xsl and .xsd
// file under /usr/share/xml, /usr/share/doc and /usr/share/mime, and the schemas (.xsd, .rng),
// Maven POMs, SVG images, D-Bus and fontconfig files beside them; those xmllint reads without a
// complaint (its messages name the others: "file:line: ...").
struct XmlCorpus {
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
};

const XmlCorpus& realXml()
{
    static const XmlCorpus corpus = [] {
        const std::pair<std::vector<std::string>, std::vector<std::string>> sets[] = {
            {{"/usr/share/xml/", "/usr/share/doc/", "/usr/share/mime/"}, {".xml", ".xsl", ".xsd"}},
            {{"/usr/share/"}, {".xsd", ".rng", ".svg"}},
            {{"/usr/share/maven-repo/"}, {".pom"}},
            {{"/usr/share/dbus-1/", "/etc/dbus-1/"}, {".xml", ".conf"}},
            {{"/etc/fonts/", "/usr/share/fontconfig/"}, {".conf"}},
        };
        std::set<std::string> candidates;
        for (const auto& [roots, extensions] : sets)
            for (const std::string& root : roots)
                for (const std::string& path : olv::testing::setupPackageFiles(root))
                    if (std::find(extensions.begin(), extensions.end(),
                                  std::filesystem::path(path).extension().string()) != extensions.end() &&
                        std::filesystem::is_regular_file(path))
                        candidates.insert(path);
        std::vector<std::string> argv = {"xmllint", "--noout", "--nonet"};
        argv.insert(argv.end(), candidates.begin(), candidates.end());
        const std::string complaints = olv::testing::runPeerRaw(argv).err;
        XmlCorpus made;
        for (const std::string& path : candidates)
            if (complaints.find(path + ":") == std::string::npos) {
                made.paths.push_back(path);
                made.bytes += static_cast<std::int64_t>(std::filesystem::file_size(path));
            }
        return made;
    }();
    return corpus;
}

// A file's tree as opening it makes it: its stream tokenized, then parsed by the file's kind.
Ref<HtmlDocument> openXmlFile(const std::string& path)
{
    auto tokenizer = make<parsing::TokenizeHTML>();
    tokenizer->setFileKind(workspace::FileKind::Xml);
    auto tokens = make<TokenizeObject>();
    const Ref<InputStream> in = globalFileSystem().openInputStream(path);
    if (tokens->tokenizeFile(in.get(), tokenizer.get()) < 0)
        return nullptr;
    auto parser = make<ParserXml>();
    parser->setFileKind(workspace::FileKind::Xml);
    parser->setTokenInput(tokens.get());
    parser->setName(path);
    return ref_cast<HtmlDocument>(parser->parse());
}

// Opens the file's tree and lets it go, as closing it does; apart, so that a profile can take
// it alone.
[[gnu::noinline]] int openAndClose(const std::string& path)
{
    const Ref<HtmlDocument> document = openXmlFile(path);
    return document ? document->getChildCount() : -1;
}

void reportBytes(benchmark::State& state, std::int64_t bytes)
{
    state.SetBytesProcessed(bytes * state.iterations());
}

std::int64_t elementsIn(codemodel::ObjectBlock* block)
{
    std::int64_t count = 0;
    for (int i = 0; i < block->getChildCount(); ++i)
        if (auto* child = asKindOf<codemodel::ObjectBlock>(block->getChild(i)))
            count += 1 + elementsIn(child);
    return count;
}

void XmlTokenizeAndBuildTree(benchmark::State& state)
{
    languages::testing::registerLanguages();
    const bench::XmlFile& file = xmlFile();
    const std::int64_t elements =
        elementsIn(languages::testing::parseMarkup(file.text, workspace::FileKind::Xml).get());
    for (auto _ : state)
        benchmark::DoNotOptimize(languages::testing::parseMarkup(file.text, workspace::FileKind::Xml));
    reportBytes(state, static_cast<std::int64_t>(file.text.size()));
    state.counters["elements"] = static_cast<double>(elements);
}

void XmlXmllint(benchmark::State& state)
{
    const bench::XmlFile& file = xmlFile();
    double cpu = 0;
    for (auto _ : state)
        cpu += bench::runToolMeasured({"xmllint", "--noout", file.path}).cpuSeconds;
    reportBytes(state, static_cast<std::int64_t>(file.text.size()));
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

void XmlFilesToTrees(benchmark::State& state)
{
    languages::testing::registerLanguages();
    const XmlCorpus& corpus = realXml();
    for (auto _ : state)
        for (const std::string& path : corpus.paths)
            benchmark::DoNotOptimize(openAndClose(path));
    reportBytes(state, corpus.bytes);
    state.counters["files"] = static_cast<double>(corpus.paths.size());
}

// One xmllint run over every file of a corpus an iteration; only its processor time counts (on
// HTML it reports the pages' faults and exits with a status that says so).
template <typename Corpus>
void runXmllint(benchmark::State& state, std::vector<std::string> argv, const Corpus& corpus)
{
    argv.insert(argv.end(), corpus.paths.begin(), corpus.paths.end());
    double cpu = 0;
    for (auto _ : state)
        cpu += bench::runToolMeasured(argv).cpuSeconds;
    reportBytes(state, corpus.bytes);
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

void XmlFilesXmllint(benchmark::State& state)
{
    runXmllint(state, {"xmllint", "--noout", "--nonet"}, realXml());
}

void HtmlTokenizeAndBuildTree(benchmark::State& state)
{
    languages::testing::registerLanguages();
    const HtmlCorpus& corpus = htmlCorpus();
    for (auto _ : state)
        for (const std::string& text : corpus.texts)
            benchmark::DoNotOptimize(languages::testing::parseMarkup(text, workspace::FileKind::Html));
    reportBytes(state, corpus.bytes);
    state.counters["files"] = static_cast<double>(corpus.texts.size());
}

void HtmlXmllint(benchmark::State& state)
{
    runXmllint(state, {"xmllint", "--html", "--noout"}, htmlCorpus());
}

// A node as the tree viewer shows it, its properties and its children below it, indented.
void printNode(Object* node, int depth, std::string& out)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node->getClass()->getClassName().str() + " " + node->toString().str() + "\n";
    auto* collection = asKindOf<ObjectCollection>(node);
    if (!collection)
        return;
    if (collection->hasProperties())
        if (const Ref<VectorObject> properties = collection->getProperties())
            for (const Ref<Object>& property : properties->items()) {
                out.append(static_cast<std::size_t>(depth) * 2 + 1, ' ');
                out += "@" + property->getClass()->getClassName().str() + " " + property->toString().str() +
                       "\n";
            }
    if (collection->hasChildren())
        if (const Ref<VectorObject> children = collection->getChildren())
            for (const Ref<Object>& child : children->items())
                printNode(child.get(), depth + 1, out);
}

// Every corpus file's tree and its print (as "Save Formatted..." writes it), to compare the
// trees of two builds: xml_bench --print-trees FILE.
int printTrees(const char* file)
{
    languages::testing::registerLanguages();
    std::ofstream out(file, std::ios::binary);
    // A document's tree, then its formatted print.
    const auto treeAndPrint = [](HtmlDocument* document, std::string& text) {
        printNode(document, 0, text);
        auto print = newByteArrayStream();
        FormaterXml().format(document, print.get());
        text += "P\n";
        text.append(print->bytes().begin(), print->bytes().end());
    };
    for (const std::string& path : realXml().paths) {
        std::string text = "F " + path + "\n";
        if (const Ref<HtmlDocument> document = openXmlFile(path))
            treeAndPrint(document.get(), text);
        out << text << "\n";
    }
    for (std::size_t i = 0; i < htmlCorpus().texts.size(); ++i) {
        std::string text = "F " + htmlCorpus().paths[i] + "\n";
        treeAndPrint(languages::testing::parseMarkup(htmlCorpus().texts[i], workspace::FileKind::Html).get(),
                     text);
        out << text << "\n";
    }
    return out ? 0 : 1;
}

} // namespace

BENCHMARK(XmlTokenizeAndBuildTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XmlXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XmlFilesToTrees)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(XmlFilesXmllint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HtmlTokenizeAndBuildTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HtmlXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process.
int main(int argc, char** argv)
{
    keepFreedMemory();
    if (argc == 3 && std::strcmp(argv[1], "--print-trees") == 0)
        return printTrees(argv[2]);
    return bench::runWithRatios(argc, argv,
                                {{"XmlTokenizeAndBuildTree", "XmlXmllint"},
                                 {"XmlFilesToTrees", "XmlFilesXmllint"},
                                 {"HtmlTokenizeAndBuildTree", "HtmlXmllint"}});
}
