// The DTD parser and the XML formatter beside xmllint (libxml2-utils), in the same run:
// DocBook 4.5's DTD with its modules and entity files parsed and printed, against
// `xmllint --valid --noout` reading a DocBook document that loads the same DTD; and a generated
// 20 MB XML file parsed and printed, against `xmllint --format`. CPU time is compared (ours on
// this thread, the peer's process); the aim is to stay within twice xmllint's time.
//
// Needs xmllint (package libxml2-utils) and DocBook's DTD (package docbook-xml).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/XmlCorpus.h"

#include "languages/tests/LanguageParse.h"
#include "languages/xml/FormaterXml.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace olv;
using namespace olv::languages;

constexpr const char* kDocBook = "/usr/share/xml/docbook/schema/dtd/4.5";

struct DtdCorpus {
    std::vector<std::string> texts;
    std::int64_t bytes = 0;
    bench::ScratchDir dir;
    std::string document; // a small DocBook article that loads the DTD
};

const DtdCorpus& docBook()
{
    static DtdCorpus corpus;
    static const bool made = [] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kDocBook)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".dtd" && extension != ".mod" && extension != ".ent")
                continue;
            const std::vector<std::uint8_t> bytes = readFileBytes(entry.path().string());
            corpus.texts.emplace_back(bytes.begin(), bytes.end());
            corpus.bytes += static_cast<std::int64_t>(bytes.size());
        }
        corpus.document = (corpus.dir.path() / "article.xml").string();
        std::ofstream(corpus.document)
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE article PUBLIC "
               "\"-//OASIS//DTD DocBook XML V4.5//EN\" \""
            << kDocBook << "/docbookx.dtd\">\n<article><title>T</title><para>x</para></article>\n";
        return true;
    }();
    (void)made;
    return corpus;
}

const bench::XmlFile& xmlFile()
{
    static bench::XmlFile file;
    static const bool made = (bench::writeXmlFile(file, 20u << 20), true);
    (void)made;
    return file;
}

std::size_t parseAndFormat(const std::string& text, int kind)
{
    const Ref<HtmlDocument> document = testing::parseMarkup(text, kind, kind == 21 ? "d.dtd" : "d.xml");
    // Room for the print, as a file has: the stream's growth is no cost of the formatter's.
    auto out = newByteArrayStream(static_cast<int>(text.size() * 2));
    FormaterXml().format(document.get(), out.get());
    return out->bytes().size();
}

void DocBookParseAndFormat(benchmark::State& state)
{
    testing::registerLanguages();
    const DtdCorpus& corpus = docBook();
    for (auto _ : state)
        for (const std::string& text : corpus.texts)
            benchmark::DoNotOptimize(parseAndFormat(text, 21));
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters["files"] = static_cast<double>(corpus.texts.size());
}

void DocBookXmllintValid(benchmark::State& state)
{
    const DtdCorpus& corpus = docBook();
    double cpu = 0;
    for (auto _ : state)
        cpu +=
            bench::runToolMeasured({"xmllint", "--valid", "--noout", "--nonet", corpus.document}).cpuSeconds;
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

void XmlParseAndFormat(benchmark::State& state)
{
    testing::registerLanguages();
    const bench::XmlFile& file = xmlFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAndFormat(file.text, 20));
    state.SetBytesProcessed(static_cast<std::int64_t>(file.text.size()) * state.iterations());
}

void XmlXmllintFormat(benchmark::State& state)
{
    const bench::XmlFile& file = xmlFile();
    double cpu = 0;
    for (auto _ : state)
        cpu += bench::runToolMeasured({"xmllint", "--format", file.path}).cpuSeconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(file.text.size()) * state.iterations());
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

} // namespace

BENCHMARK(DocBookParseAndFormat)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(DocBookXmllintValid)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(XmlParseAndFormat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XmlXmllintFormat)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return bench::runWithRatios(
        argc, argv,
        {{"DocBookParseAndFormat", "DocBookXmllintValid"}, {"XmlParseAndFormat", "XmlXmllintFormat"}});
}
