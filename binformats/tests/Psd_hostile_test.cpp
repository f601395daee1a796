// The .psd readers and renderer on damaged and hostile files: every truncation and random byte
// changes of a small layered file, a layer count far beyond the bytes, bounds of +-2^31, row
// counts past the data, negative section lengths, and a layer channel that inflates to a
// gigabyte for 10 x 10 pixels. Each gives a picture or a clear error, in bounded memory, never
// a crash or a read outside the bytes.
#include "PsdSamples.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPsd.h"
#include "binformats/PsdRenderer.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"
#include "testing/ThrownMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::binformats {
namespace {

using namespace psdtest;

class PsdHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPsdClasses();
    }
};

void viewEveryRecord(Object* node)
{
    if (auto* record = dynamic_cast<ObjectProperties*>(node))
        record->getProperties();
    if (auto* vector = dynamic_cast<ObjectVector*>(node))
        for (const auto& child : *vector)
            viewEveryRecord(child.get());
}

template <class Parser>
Ref<Object> parseWith(const Bytes& bytes)
{
    auto parser = make<Parser>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return parser->parse("hostile.psd");
}

// Reads the bytes every way the program does: the view with every record's fields, the model,
// the composite and every layer. Answers the pictures made and the messages of the failures;
// only the runtime's exceptions may leave the readers.
struct Outcome {
    int pictures = 0;
    std::vector<std::string> errors;
};

Outcome readEveryWay(const Bytes& bytes)
{
    Outcome outcome;
    try {
        if (const Ref<Object> view = parseWith<ViewerPsd>(bytes))
            viewEveryRecord(view.get());
    } catch (const Throwable& e) {
        outcome.errors.push_back(e.getMessage().str());
    }
    Ref<ObjectPsd> document;
    try {
        document = ref_cast<ObjectPsd>(parseWith<ParserPsd>(bytes));
    } catch (const Throwable& e) {
        outcome.errors.push_back(e.getMessage().str());
    }
    if (!document)
        return outcome;
    auto attempt = [&](auto render) {
        try {
            render();
            ++outcome.pictures;
        } catch (const Throwable& e) {
            outcome.errors.push_back(e.getMessage().str());
        }
    };
    attempt([&] { renderPsd(document.get()); });
    for (int i = 0; i < document->getLayerCount(); ++i)
        attempt([&] { renderPsdLayer(document->getLayer(i)); });
    return outcome;
}

TEST_F(PsdHostile, EveryTruncationEndsCleanly)
{
    const Bytes whole = smallLayeredPsd();
    const Outcome complete = readEveryWay(whole);
    EXPECT_EQ(complete.pictures, 4);
    EXPECT_TRUE(complete.errors.empty()) << complete.errors.front();
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Outcome cut =
            readEveryWay(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
        for (const std::string& error : cut.errors)
            EXPECT_THAT(error, ::testing::StartsWith("PSD: ")) << n;
    }
}

TEST_F(PsdHostile, RandomByteChangesEndCleanly)
{
    const Bytes whole = smallLayeredPsd();
    std::mt19937 random(72);
    std::uniform_int_distribution<std::size_t> at(0, whole.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), count(1, 6);
    for (int round = 0; round < 3000; ++round) {
        Bytes changed = whole;
        for (int i = count(random); i > 0; --i)
            changed[at(random)] = static_cast<std::uint8_t>(value(random));
        readEveryWay(changed);
    }
}

// A gigabyte of zeros deflated, for a channel that needs a hundred bytes.
Bytes inflatingToAGigabyte()
{
    z_stream z{};
    deflateInit(&z, 1);
    const Bytes zeros(1 << 20);
    Bytes out(1 << 16);
    Bytes compressed;
    for (int chunk = 0; chunk < 1024; ++chunk) {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        const int flush = chunk == 1023 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return compressed;
}

TEST_F(PsdHostile, HostileFieldsAreClearErrors)
{
    const Bytes composite = rleData({{{1}}, {{2}}, {{3}}});
    auto layered = [&](std::vector<Layer> layers, int count) {
        return psdFile(header(3, 1, 1), {}, {}, layerSection(layers, count), composite);
    };
    // Row counts that reach past the data.
    Bytes pastData;
    be16(pastData, 1);
    for (int i = 0; i < 3; ++i)
        be16(pastData, 0xFFFF);
    append(pastData, {0, 1});
    // A section length that is negative as a signed value, in front of nothing.
    Bytes negative = header(3, 1, 1);
    be32(negative, 0);
    be32(negative, 0x80000000);
    be32(negative, 0xFFFFFFF0);
    append(negative, composite);
    Bytes gigabyte;
    be16(gigabyte, 2);
    append(gigabyte, inflatingToAGigabyte());

    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> errors;
        int pictures;
    };
    const Case cases[] = {
        {"layer count 32767 over a few bytes", layered({}, 32767), {"PSD: layer records past the end"}, 0},
        {"bounds of -2^31 and 2^31 - 1",
         layered({{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {{0, rawData({{{1}}})}}}}, 1),
         {"PSD: an image of 4294967295 x 4294967295 pixels: at most 2^26 pixels are shown"},
         1},
        {"bounds of 2^31 - 1 and -2^31",
         layered({{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, {{0, rawData({{{1}}})}}}}, 1),
         {"PSD: the layer is empty (top 2147483647, left 2147483647, bottom -2147483648, right -2147483648)"},
         1},
        {"row counts past the data",
         psdFile(header(3, 1, 1), {}, {}, {}, pastData),
         {"PSD: image data past the end"},
         0},
        {"negative section lengths", negative, {}, 1},
        {"a channel inflating to a gigabyte", layered({{0, 0, 10, 10, {{0, gigabyte}}}}, 1), {}, 2},
    };
    for (const Case& c : cases) {
        const Outcome outcome = readEveryWay(c.file);
        EXPECT_EQ(outcome.pictures, c.pictures) << c.what;
        EXPECT_EQ(outcome.errors, c.errors) << c.what;
    }
}

} // namespace
} // namespace olv::binformats
