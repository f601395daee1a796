// The compression streams against other deflate implementations: Python's zlib module and
// gzip, run as peers on the same bytes.
#include "binformats/DecoderInput.h"
#include "binformats/EncoderOutput.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::binformats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::kPython;
using testing::runPeer;
using testing::TempDir;

// Half text, half noise, so every kind of deflate block turns up.
Bytes sample(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b = readFileBytes("/usr/share/common-licenses/GPL-3");
    while (b.size() < n)
        b.push_back(static_cast<std::uint8_t>(b.size() % 3 ? rng() : rng() % 4));
    b.resize(n);
    return b;
}

Bytes inflate(const Bytes& compressed, bool raw)
{
    auto decoder = make<DecoderInput>(make<MemoryInputStream>(compressed).get());
    if (raw)
        decoder->beginRawDeflate();
    return readAll(*decoder);
}

Bytes deflate(const Bytes& data, bool raw)
{
    auto sink = newByteArrayStream();
    EncoderOutput encoder(sink.get(), 8);
    if (raw)
        encoder.beginRawDeflate();
    encoder.write(data.data(), 0, static_cast<int>(data.size()));
    encoder.finish();
    return sink->bytes();
}

// Runs a Python snippet with the paths of an input and an output file in the folder.
Bytes python(const TempDir& dir, const Bytes& input, const std::string& code)
{
    dir.writeBytes("in", input);
    runPeer({kPython, "-c",
             "import sys, zlib\ndata = open(sys.argv[1], 'rb').read()\n" + code +
                 "\nopen(sys.argv[2], 'wb').write(out)\n",
             dir.path("in").str(), dir.path("out").str()});
    return readFileBytes(dir.path("out"));
}

class CompressionPeerTest : public ::testing::Test {
protected:
    void SetUp() override { registerRuntimeClasses(); }
    TempDir m_dir;
};

TEST_F(CompressionPeerTest, PythonReadsWhatWeDeflate)
{
    const Bytes data = sample(300000, 1);
    EXPECT_EQ(python(m_dir, deflate(data, false), "out = zlib.decompress(data)"), data);
    // Raw data ends with the Adler-32 of the data, which the raw reader leaves over.
    EXPECT_EQ(python(m_dir, deflate(data, true),
                     "d = zlib.decompressobj(-15)\nout = d.decompress(data)\n"
                     "assert d.unused_data == zlib.adler32(out).to_bytes(4, 'big')"),
              data);
}

TEST_F(CompressionPeerTest, WeInflateWhatPythonDeflates)
{
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        const Bytes data = sample(200000 + static_cast<std::size_t>(level), static_cast<unsigned>(level));
        const std::string lv = std::to_string(level);
        EXPECT_EQ(inflate(python(m_dir, data, "out = zlib.compress(data, " + lv + ")"), false), data);
        EXPECT_EQ(inflate(python(m_dir, data,
                                 "c = zlib.compressobj(" + lv +
                                     ", zlib.DEFLATED, -15)\n"
                                     "out = c.compress(data) + c.flush()"),
                          true),
                  data);
    }
}

TEST_F(CompressionPeerTest, WeInflateTheBodyOfWhatGzipWrites)
{
    const Bytes data = sample(500000, 7);
    m_dir.writeBytes("data", data);
    runPeer({"gzip", "-9", "-n", "-k", m_dir.path("data").str()});
    const Bytes file = readFileBytes(m_dir.path("data.gz"));
    // -n leaves the name out, so the header is its fixed 10 bytes (RFC 1952).
    ASSERT_GT(file.size(), 18u);
    ASSERT_EQ(file[3], 0);
    const Bytes member(file.begin() + 10, file.end());
    EXPECT_EQ(inflate(member, true), data);
    EXPECT_EQ(inflate(Bytes(member.begin(), member.end() - 8), true), data);
}

} // namespace
} // namespace olv::binformats
