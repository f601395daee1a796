// The JPEG reader on damaged and hostile files: every one gives a tree with clear errors on its
// nodes, reads nothing outside the data and stays within a bounded walk; "Show" of the image
// and of every tile gives a picture or one clear failure.
#include "JpegTestFiles.h"

#include "binformats/JpegImage.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace olv::binformats {
namespace {

using namespace jpegtest;

class JpegHostile : public ::testing::Test {
protected:
    void SetUp() override { registerAll(); }
};

// A 40 x 24 progressive 4:2:0 file with a restart interval of one MCU row, from cjpeg.
Bytes progressiveFile()
{
    return readFileBytes(OLV_BINFORMATS_TEST_DATA "/progressive-restart.jpg");
}

// A 40 x 24 baseline 4:2:0 file with a restart interval of one MCU, from cjpeg.
Bytes baselineFile()
{
    return readFileBytes(OLV_BINFORMATS_TEST_DATA "/baseline-restart.jpg");
}

// The image's picture of its own size, or a failure with a text.
void showOrFail(const std::function<Ref<ui::Image>()>& show)
{
    try {
        const Ref<ui::Image> image = show();
        EXPECT_TRUE(image);
    } catch (const Throwable& e) {
        EXPECT_FALSE(e.getMessage().isEmpty());
    }
}

// Lists every row and tile, each tile's bytes inside the file, and shows the image and each tile.
int walkTree(ObjectJpeg& jpeg)
{
    int tiles = 0;
    showOrFail([&] { return decodeJpegImage(jpeg); });
    forEachTile(jpeg, [&](JpegTile& tile) {
        const auto bytes = tile.getBytes();
        EXPECT_GE(bytes.data(), jpeg.getData());
        EXPECT_LE(bytes.data() + bytes.size(), jpeg.getData() + jpeg.getSize());
        showOrFail([&] { return decodeJpegTile(tile); });
        ++tiles;
    });
    return tiles;
}

std::vector<std::string> scanErrors(const ObjectJpeg& jpeg)
{
    std::vector<std::string> errors;
    for (const JpegScanTiles& scan : jpeg.getScans())
        errors.push_back(scan.error.str());
    return errors;
}

TEST_F(JpegHostile, TheFixturesWalkCleanly)
{
    Ref<ObjectJpeg> jpeg = parseJpeg(progressiveFile());
    ASSERT_TRUE(jpeg);
    EXPECT_GT(jpeg->getScans().size(), 5u);
    for (const std::string& error : scanErrors(*jpeg))
        EXPECT_EQ(error, "");
    EXPECT_GT(walkTree(*jpeg), 0);
    jpeg = parseJpeg(baselineFile());
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(scanErrors(*jpeg), std::vector<std::string>{""});
    EXPECT_EQ(walkTree(*jpeg), 6);
    EXPECT_EQ(decodeJpegImage(*jpeg)->getWidth(), 40);
}

TEST_F(JpegHostile, HandMadeHostileFiles)
{
    const std::vector<Component> frame = {{1, 0x11, 0}};
    Bytes dcFF = huffmanTable(0x00, {1}, {0xFF});
    append(dcFF, oneCodeTable(0x10, 0));
    Bytes noAc = oneCodeTable(0x00, 0);
    const Bytes zeros(16, 0x00);
    struct Case {
        const char* what;
        Bytes file;
        std::string error;
    };
    std::vector<Case> cases = {
        {"DC symbol 0xFF",
         join({kSoi, sof(0xC0, 8, 8, frame), segment(0xC4, dcFF), sos({{1, 0, 0}}), zeros, kEoi}),
         "Image data corrupt(0002). (MCU 0)"},
        {"no AC table",
         join({kSoi, sof(0xC0, 8, 8, frame), segment(0xC4, noAc), sos({{1, 0, 0}}), zeros, kEoi}),
         "Required huffman table not found. (MCU 0)"},
        {"a zero width", join({kSoi, sof(0xC0, 0, 8, frame), sos({{1, 0, 0}}), zeros, kEoi}),
         "Invalid image size in the frame header"},
        {"sampling factor 0", join({kSoi, sof(0xC0, 8, 8, {{1, 0x01, 0}}), sos({{1, 0, 0}}), zeros, kEoi}),
         "Invalid sampling factors in the frame header"},
        {"a scan header cut short",
         join({kSoi, sof(0xC0, 8, 8, frame), segment(0xDA, {3, 1, 0}), zeros, kEoi}),
         "scan header too short"},
    };
    for (int selector = 4; selector < 16; ++selector)
        cases.push_back({"selector",
                         join({kSoi, sof(0xC0, 8, 8, frame), sos({{1, 0, selector}}), zeros, kEoi}),
                         "Invalid Huffman table selector in the scan"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ObjectJpeg> jpeg = parseJpeg(c.file);
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(scanErrors(*jpeg), std::vector<std::string>{c.error});
        EXPECT_EQ(childNames(*jpeg).back(), "EOI");
        walkTree(*jpeg);
    }
}

TEST_F(JpegHostile, RestartMarkersRemoved)
{
    const Bytes file = progressiveFile();
    Bytes stripped;
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == 0xFF && i + 1 < file.size() && (file[i + 1] & 0xF8) == 0xD0) {
            ++i;
            continue;
        }
        stripped.push_back(file[i]);
    }
    ASSERT_LT(stripped.size(), file.size());
    Ref<ObjectJpeg> jpeg = parseJpeg(stripped);
    ASSERT_TRUE(jpeg);
    bool expected = false;
    for (const std::string& error : scanErrors(*jpeg))
        expected |= error.rfind(jpeg::kRestartExpected, 0) == 0;
    EXPECT_TRUE(expected);
    walkTree(*jpeg);
}

TEST_F(JpegHostile, EveryTruncation)
{
    for (const Bytes& file : {progressiveFile(), baselineFile()})
        for (std::size_t n = 0; n < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
            Ref<ObjectJpeg> jpeg = parseJpeg(cut);
            ASSERT_TRUE(jpeg) << n;
            walkTree(*jpeg);
        }
}

TEST_F(JpegHostile, RandomChanges)
{
    std::mt19937 random(70);
    // Each baseline round also decodes the pixels: fewer rounds keep the asan run short.
    for (const auto& [file, rounds] : {std::pair{progressiveFile(), 1500}, {baselineFile(), 500}})
        for (int round = 0; round < rounds; ++round) {
            Bytes bad = file;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i)
                bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
            Ref<ObjectJpeg> jpeg = parseJpeg(bad);
            ASSERT_TRUE(jpeg) << round;
            walkTree(*jpeg);
        }
}

// A cut scan shows no picture: the failure of the walk, before any pixels are allocated. Its
// first tile, whole before the cut, still shows.
TEST_F(JpegHostile, ATruncatedScanShowsItsFailure)
{
    const Bytes file = baselineFile();
    const Bytes cut(file.begin(), file.end() - 60);
    Ref<ObjectJpeg> jpeg = parseJpeg(cut);
    ASSERT_TRUE(jpeg);
    ASSERT_EQ(jpeg->getScans().size(), 1u);
    const std::string walk = jpeg->getScans()[0].error.str();
    EXPECT_NE(walk, "");
    try {
        decodeJpegImage(*jpeg);
        ADD_FAILURE() << "shown";
    } catch (const Throwable& e) {
        EXPECT_EQ(e.getMessage().str(), walk);
    }
    int tiles = 0;
    forEachTile(*jpeg, [&](JpegTile& tile) {
        if (tiles++ == 0) {
            EXPECT_EQ(decodeJpegTile(tile)->getWidth(), 16);
        }
    });
    EXPECT_GT(tiles, 0);
}

// What "Show" gives: the picture's pixels, or the failure's text.
std::string shown(ObjectJpeg& jpeg)
{
    try {
        const Ref<ui::Image> image = decodeJpegImage(jpeg);
        const auto* memory = dynamic_cast<const ui::MemoryImage*>(image.get());
        return memory ? std::string(reinterpret_cast<const char*>(memory->pixels().data()),
                                    memory->pixels().size() * sizeof(std::uint32_t))
                      : "no pixels";
    } catch (const Throwable& e) {
        return "failed: " + e.getMessage().str();
    }
}

// "Show" before the tree is opened decodes without walking the scan; damaged data fails it
// with the walk's own failure, and every file shows as it does once the tree is open.
TEST_F(JpegHostile, ShowBeforeTheTreeIsOpenedShowsAsAfter)
{
    const Bytes file = baselineFile();
    std::size_t restart = 0, scan = 0;
    for (std::size_t p = 0; p + 3 < file.size(); ++p) {
        if (file[p] == 0xFF && file[p + 1] >= 0xD0 && file[p + 1] <= 0xD7)
            restart = p;
        if (file[p] == 0xFF && file[p + 1] == 0xDA)
            scan = p + 2 + (std::size_t{file[p + 2]} << 8 | file[p + 3]);
    }
    ASSERT_GT(restart, scan);
    const auto inserted = [&](std::size_t at, const Bytes& bytes) {
        Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
        append(out, bytes);
        append(out, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end()));
        return out;
    };
    const std::size_t eoi = file.size() - 2;
    Bytes changedTable = segment(0xC4, huffmanTable(0x00, {0, 1}, {0}));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"whole", file},
        {"cut", Bytes(file.begin(), file.end() - 60)},
        {"a byte before the restart", inserted(restart, {0x5A})},
        {"two bytes before the restart", inserted(restart, {0x12, 0x34})},
        {"a fill byte before the restart", inserted(restart, {0xFF})},
        {"a byte less before the restart",
         [&] {
             Bytes out = file;
             out.erase(out.begin() + static_cast<std::ptrdiff_t>(restart) - 1);
             return out;
         }()},
        {"the restart dropped",
         [&] {
             Bytes out = file;
             out.erase(out.begin() + static_cast<std::ptrdiff_t>(restart),
                       out.begin() + static_cast<std::ptrdiff_t>(restart) + 2);
             return out;
         }()},
        {"the DC table redefined after the scan", inserted(eoi, changedTable)},
        {"the restart interval redefined after the scan", inserted(eoi, segment(0xDD, {0, 2}))},
    };
    // Data bytes changed here and there.
    for (std::size_t k = 1; k <= 8; ++k) {
        Bytes out = file;
        out[scan + k * (eoi - scan) / 9] ^= 0x5A;
        cases.push_back({"changed data", out});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ObjectJpeg> first = parseJpeg(c.bytes);
        const std::string before = shown(*first);
        Ref<ObjectJpeg> second = parseJpeg(c.bytes);
        ASSERT_EQ(second->getScans().size(), 1u);
        const std::string walk = second->getScans()[0].error.str();
        EXPECT_EQ(shown(*second), before);
        if (!walk.empty())
            EXPECT_EQ(before, "failed: " + walk);
    }
}

TEST_F(JpegHostile, HugeFramesOverAKilobyte)
{
    Bytes tables = oneCodeTable(0x00, 0);
    append(tables, oneCodeTable(0x10, 0x00));
    append(tables, huffmanTable(0x11, {0, 0, 0, 0, 0, 0, 0, 1}, {0xE0}));
    // Zero bits are zero blocks in the baseline scan and runs of 2^14 blocks in the progressive
    // one: either walk ends where the data does, long before the frame's 2^26 blocks.
    const Bytes zeros(1024, 0x00);
    const Bytes baseline = join({kSoi, sof(0xC0, 65535, 65535, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
                                 segment(0xC4, tables), sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), zeros, kEoi});
    Ref<ObjectJpeg> jpeg = parseJpeg(baseline);
    ASSERT_EQ(jpeg->getScans().size(), 1u);
    EXPECT_NE(jpeg->getScans()[0].error.str().find(jpeg::kUnexpectedEnd), std::string::npos);
    EXPECT_LT(jpeg->getScans()[0].tileCount, 8 * 1024);
    // "Show" fails with the walk's failure and allocates nothing for 2^32 pixels.
    try {
        decodeJpegImage(*jpeg);
        ADD_FAILURE() << "shown";
    } catch (const Throwable& e) {
        EXPECT_NE(e.getMessage().str().find(jpeg::kUnexpectedEnd), std::string::npos);
    }

    const Bytes progressive = join({kSoi, sof(0xC2, 65535, 65535, {{1, 0x11, 0}}), segment(0xC4, tables),
                                    sos({{1, 0, 0x01}}, 1, 63, 0), zeros, kEoi});
    jpeg = parseJpeg(progressive);
    ASSERT_EQ(jpeg->getScans().size(), 1u);
    EXPECT_NE(jpeg->getScans()[0].error.str().find(jpeg::kUnexpectedEnd), std::string::npos)
        << jpeg->getScans()[0].error.str() << " " << jpeg->getScans()[0].tileCount;
}

// The decoder itself refuses an image above the viewer's 2^26 pixels before allocating it,
// whatever the data.
TEST_F(JpegHostile, AnImageAboveTheViewersLimitIsRefused)
{
    JpegScanInfo info;
    info.hasFrame = true;
    info.width = 65535;
    info.height = 65535;
    info.frame = {{1, 1, 1, 0}};
    info.scan = {{1, 0, 0}};
    std::array<JpegHuffmanTable, 8> tables;
    std::vector<std::uint8_t> table(65, 1);
    table[0] = 0x00; // 8-bit table 0
    const Ref<JpegQuantTables> quant = JpegQuantTables::build({table});
    const Bytes data(16, 0);
    JpegDecoder decoder;
    decoder.setup(info, data, tables.data(), quant.get(), 0);
    try {
        decoder.decodeImage();
        ADD_FAILURE() << "decoded";
    } catch (const Throwable& e) {
        EXPECT_EQ(e.getMessage().str(),
                  "JPEG: an image of 65535 x 65535 pixels is too large: at most 2^26 pixels are shown");
    }
}

} // namespace
} // namespace olv::binformats
