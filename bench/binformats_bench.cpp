// The checked cursors reading 100 million dwords, one read at a time (ParserByteArray and
// ByteCursor) and as arrays (ByteCursor::readArray), beside a plain unchecked loop over the same
// bytes; and the inflating stream reading a 100 MB deflate stream, beside `gzip -dc`
// decompressing the same data and zlib inflating it in-process, in the same run. Arg 0 reads
// little-endian, 1 big-endian.
#include "bench/BenchTool.h"
#include "binformats/DecoderInput.h"
#include "binformats/ParserByteArray.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <span>
#include <string>

namespace {

using olv::binformats::DecoderInput;
using olv::binformats::ParserByteArray;
using olv::binformats::RawTrailer;

constexpr std::size_t kDwords = 100'000'000;
constexpr std::size_t kPassDwords = 10'000'000; // a 40 MB buffer read ten times
constexpr std::size_t kInflatedSize = 100u << 20;

std::vector<std::uint8_t> randomDwordBytes()
{
    std::vector<std::uint8_t> bytes(kPassDwords * 4);
    std::mt19937 rng(1);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

void countDwords(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDwords * 4));
    state.counters["dwords/s"] = benchmark::Counter(
        static_cast<double>(kDwords) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

olv::ByteOrder orderOf(const benchmark::State& state)
{
    return state.range(0) != 0 ? olv::ByteOrder::Big : olv::ByteOrder::Little;
}

void CursorReadDwords(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = randomDwordBytes();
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
    countDwords(state);
}

void ByteCursorReadU32(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = randomDwordBytes();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t pass = 0; pass < kDwords / kPassDwords; ++pass) {
            olv::ByteCursor cursor(bytes, orderOf(state));
            for (std::size_t i = 0; i < kPassDwords; ++i)
                sum += cursor.readU32();
        }
        benchmark::DoNotOptimize(sum);
    }
    countDwords(state);
}

// Arrays of 4,096 values, each checked once, summed as they come.
void ByteCursorReadArray(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = randomDwordBytes();
    std::vector<std::uint32_t> block(4096);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t pass = 0; pass < kDwords / kPassDwords; ++pass) {
            olv::ByteCursor cursor(bytes, orderOf(state));
            for (std::size_t left = kPassDwords; left > 0;) {
                const std::span<std::uint32_t> part(block.data(), std::min(left, block.size()));
                cursor.readArray(part);
                for (const std::uint32_t v : part)
                    sum += v;
                left -= part.size();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    countDwords(state);
}

// The same arrays filled by a plain loop, with no check and no position kept.
void PlainLoopIntoArray(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = randomDwordBytes();
    const olv::ByteOrder order = orderOf(state);
    std::vector<std::uint32_t> block(4096);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t pass = 0; pass < kDwords / kPassDwords; ++pass) {
            const std::uint8_t* p = bytes.data();
            for (std::size_t left = kPassDwords; left > 0;) {
                const std::size_t n = std::min(left, block.size());
                for (std::size_t i = 0; i < n; ++i)
                    block[i] = olv::loadUnsigned<std::uint32_t>(p + 4 * i, order);
                for (std::size_t i = 0; i < n; ++i)
                    sum += block[i];
                p += 4 * n;
                left -= n;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    countDwords(state);
}

// The limit: the same sum with no check, no position kept and no array between.
void PlainLoopDwords(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = randomDwordBytes();
    const olv::ByteOrder order = orderOf(state);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t pass = 0; pass < kDwords / kPassDwords; ++pass) {
            if (order == olv::ByteOrder::Little)
                for (std::size_t i = 0; i < kPassDwords; ++i)
                    sum += olv::loadLE32(bytes.data() + 4 * i);
            else
                for (std::size_t i = 0; i < kPassDwords; ++i)
                    sum += olv::loadBE32(bytes.data() + 4 * i);
        }
        benchmark::DoNotOptimize(sum);
    }
    countDwords(state);
}

// 100 MB of text-like data, and its GZIP file made by gzip -6, in a temporary folder.
struct GzipFixture {
    olv::bench::ScratchDir dir;
    std::filesystem::path gz;
    std::vector<std::uint8_t> file;                          // the whole GZIP file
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
        file = olv::readFileBytes(gz.string());
        // -n writes the fixed 10-byte header of RFC 1952 and no name.
        member = std::make_shared<const std::vector<std::uint8_t>>(file.begin() + 10, file.end());
    }
};

GzipFixture& fixture()
{
    static GzipFixture f;
    return f;
}

// Raw deflate data that may end with an Adler-32 or a GZIP trailer: the decoder checks
// whichever follows.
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

// The member as the GZIP reader inflates it: raw data with no trailer of the decoder's own,
// the member's CRC-32 and length checked by the caller.
void InflateGzipMember(benchmark::State& state)
{
    GzipFixture& f = fixture();
    const std::uint8_t* trailer = f.member->data() + f.member->size() - 8;
    std::vector<std::uint8_t> buffer(64 << 10);
    for (auto _ : state) {
        auto source = olv::make<olv::MemoryInputStream>(f.member);
        auto decoder = olv::make<DecoderInput>(source.get());
        decoder->beginRawDeflate(RawTrailer::None);
        std::size_t total = 0;
        for (int n; (n = decoder->read(buffer.data(), 0, static_cast<int>(buffer.size()))) > 0;)
            total += static_cast<std::size_t>(n);
        if (total != kInflatedSize || decoder->getCrc32() != olv::loadLE32(trailer) ||
            olv::loadLE32(trailer + 4) != static_cast<std::uint32_t>(total))
            state.SkipWithError("inflated data differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInflatedSize));
}

// zlib in-process on the whole GZIP file, checking the CRC-32 and length itself: the same
// work as InflateGzipMember with nothing of ours around it.
void InflateZlib(benchmark::State& state)
{
    GzipFixture& f = fixture();
    std::vector<std::uint8_t> buffer(64 << 10);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 16 + MAX_WBITS);
        z.next_in = f.file.data();
        z.avail_in = static_cast<uInt>(f.file.size());
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = inflate(&z, Z_NO_FLUSH);
        }
        if (rc != Z_STREAM_END || z.total_out != kInflatedSize)
            state.SkipWithError("zlib failed");
        inflateEnd(&z);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInflatedSize));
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
BENCHMARK(ByteCursorReadU32)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ByteCursorReadArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoopIntoArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoopDwords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateDecoderInput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(InflateGzipMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(InflateZlib)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
