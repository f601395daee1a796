// The XML and HTML parser beside xmllint (libxml2-utils), in the same run: tokenizing
// (TokenizeHTML) and building the document tree (ParserXml) of a generated 50 MB XML file and
// of every .html file under /usr/share/doc, against `xmllint --noout` and `xmllint --html
// --noout` reading the same files as processes. CPU time is compared (ours on this thread, the
// peer's process); the aim is to stay within twice xmllint's time.
//
// Needs xmllint (package libxml2-utils).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/XmlCorpus.h"

#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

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
    testing::registerLanguages();
    const bench::XmlFile& file = xmlFile();
    const std::int64_t elements = elementsIn(testing::parseMarkup(file.text, 20).get());
    for (auto _ : state)
        benchmark::DoNotOptimize(testing::parseMarkup(file.text, 20));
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

void HtmlTokenizeAndBuildTree(benchmark::State& state)
{
    testing::registerLanguages();
    const HtmlCorpus& corpus = htmlCorpus();
    for (auto _ : state)
        for (const std::string& text : corpus.texts)
            benchmark::DoNotOptimize(testing::parseMarkup(text, 19));
    reportBytes(state, corpus.bytes);
    state.counters["files"] = static_cast<double>(corpus.texts.size());
}

void HtmlXmllint(benchmark::State& state)
{
    const HtmlCorpus& corpus = htmlCorpus();
    std::vector<std::string> argv = {"xmllint", "--html", "--noout"};
    argv.insert(argv.end(), corpus.paths.begin(), corpus.paths.end());
    double cpu = 0;
    // xmllint reports the pages' faults and exits with a status that says so: only its time counts.
    for (auto _ : state)
        cpu += bench::runToolMeasured(argv).cpuSeconds;
    reportBytes(state, corpus.bytes);
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

} // namespace

BENCHMARK(XmlTokenizeAndBuildTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XmlXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HtmlTokenizeAndBuildTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HtmlXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return bench::runWithRatios(
        argc, argv, {{"XmlTokenizeAndBuildTree", "XmlXmllint"}, {"HtmlTokenizeAndBuildTree", "HtmlXmllint"}});
}
