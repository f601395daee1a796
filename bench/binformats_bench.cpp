// The byte-array cursor reading 100 million dwords, and the inflating stream reading a 100 MB
// deflate stream, beside `gzip -dc` decompressing the same data in the same run.
#include "bench/BenchTool.h"
#include "binformats/DecoderInput.h"
#include "binformats/ParserByteArray.h"

#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using olv::binformats::DecoderInput;
using olv::binformats::ParserByteArray;

constexpr std::size_t kDwords = 100'000'000;
constexpr std::size_t kPassDwords = 10'000'000; // a 40 MB buffer read ten times
constexpr std::size_t kInflatedSize = 100u << 20;

void CursorReadDwords(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(kPassDwords * 4);
    std::mt19937 rng(1);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    ParserByteArray parser;
    parser.setData(bytes.data(), static_cast<int>(bytes.size()));
    parser.setBigEndian(state.range(0) != 0);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t pass = 0; pass < kDwords / kPassDwords; ++pass) {
            parser.setPosition(0);
            for (std::size_t i = 0; i < kPassDwords; ++i)
                sum += parser.readDword();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDwords * 4));
    state.counters["dwords/s"] = benchmark::Counter(
        static_cast<double>(kDwords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 100 MB of text-like data, and its GZIP file made by gzip -6, in a temporary folder.
struct GzipFixture {
    olv::bench::ScratchDir dir;
    std::filesystem::path gz;
    std::shared_ptr<const std::vector<std::uint8_t>> member; // the deflate data, CRC-32 and length

    GzipFixture()
    {
        static const char* const words[] = {"deflate ", "stream ", "record ", "header ", "the ", "of ",
                                            "offset ",  "cursor ", "table ",  "\n",      "0x",   "chunk "};
        std::mt19937 rng(7);
        std::string text;
        text.reserve(kInflatedSize);
        while (text.size() < kInflatedSize) {
            text += words[rng() % 12];
            if (rng() % 5 == 0)
                text += std::to_string(rng() % 100000) + ' ';
        }
        text.resize(kInflatedSize);
        const auto plain = dir.path() / "data";
        olv::writeFileAtomically(plain.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
        gz = dir.path() / "data.gz";
        olv::bench::runToolOrThrow({"gzip", "-6", "-n", "-c", plain.string()}, gz.string());
        const std::vector<std::uint8_t> file = olv::readFileBytes(gz.string());
        // -n writes the fixed 10-byte header of RFC 1952 and no name.
        member = std::make_shared<const std::vector<std::uint8_t>>(file.begin() + 10, file.end());
    }
};

GzipFixture& fixture()
{
    static GzipFixture f;
    return f;
}

void InflateDecoderInput(benchmark::State& state)
{
    GzipFixture& f = fixture();
    std::vector<std::uint8_t> buffer(64 << 10);
    for (auto _ : state) {
        auto source = olv::make<olv::MemoryInputStream>(f.member);
        auto decoder = olv::make<DecoderInput>(source.get());
        decoder->beginRawDeflate();
        std::size_t total = 0;
        for (int n; (n = decoder->read(buffer.data(), 0, static_cast<int>(buffer.size()))) > 0;)
            total += static_cast<std::size_t>(n);
        if (total != kInflatedSize)
            state.SkipWithError("inflated size differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInflatedSize));
    state.counters["compressed_MB"] = static_cast<double>(f.member->size()) / (1 << 20);
}

void GzipDc(benchmark::State& state)
{
    GzipFixture& f = fixture();
    for (auto _ : state)
        olv::bench::runToolOrThrow({"gzip", "-dc", f.gz.string()});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInflatedSize));
}

} // namespace

BENCHMARK(CursorReadDwords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateDecoderInput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
