// 16-bit bitmaps against ImageMagick: every 5-bit and 6-bit channel value, in the 40-byte
// header with and without bit-field masks and in the longer headers that carry the masks
// themselves, decodes to the levels `convert file.bmp rgb:-` gives. (Python's imaging library
// scales by v * 255 / max rounded down instead, one level lower for most values; it reads
// neither longer header.)
#include "platform/os/BmpFile.h"
#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace olv::os {
namespace {

void putLE(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct Layout {
    const char* name;
    std::uint32_t headerSize;
    std::vector<std::uint32_t> masks; // none: 5-5-5 without bit fields
};

// 64 pixels in one row; pixel x holds x in each channel (as far as the channel's bits go), so
// that green runs through every 6-bit value of 5-6-5 and red and blue through every 5-bit one.
std::vector<std::uint8_t> everyLevel(const Layout& layout)
{
    const bool sixBitGreen = !layout.masks.empty() && layout.masks[1] == 0x07E0;
    const bool masksAfterHeader = layout.headerSize == 40 && !layout.masks.empty();
    const std::size_t pixelStart = 14 + layout.headerSize + (masksAfterHeader ? 12 : 0);
    std::vector<std::uint8_t> out(pixelStart + 128, 0);
    out[0] = 'B';
    out[1] = 'M';
    putLE(out, 2, static_cast<std::uint32_t>(out.size()));
    putLE(out, 10, static_cast<std::uint32_t>(pixelStart));
    putLE(out, 14, layout.headerSize);
    putLE(out, 18, 64);
    putLE(out, 22, 1);
    putLE(out, 26, 1, 2);
    putLE(out, 28, 16, 2);
    putLE(out, 30, layout.masks.empty() ? 0 : 3);
    putLE(out, 34, 128);
    // The masks follow the 40-byte header, or fill the first fields after it in a longer one.
    for (std::size_t i = 0; i < layout.masks.size(); ++i)
        putLE(out, 54 + 4 * i, layout.masks[i]);
    if (layout.headerSize >= 108)
        putLE(out, 14 + 56, 0x73524742); // "sRGB"
    for (std::uint32_t x = 0; x < 64; ++x) {
        const std::uint32_t five = x & 31;
        const std::uint32_t pixel =
            sixBitGreen ? five << 11 | x << 5 | (31 - five) : five << 10 | (31 - five) << 5 | five;
        putLE(out, pixelStart + 2 * x, pixel, 2);
    }
    return out;
}

TEST(BmpFilePeer, SixteenBitLevelsAreImageMagicks)
{
    const Layout layouts[] = {
        {"5-5-5 without masks", 40, {}},
        {"5-5-5 with masks", 40, {0x7C00, 0x03E0, 0x001F}},
        {"5-6-5 with masks", 40, {0xF800, 0x07E0, 0x001F}},
        {"5-6-5 in a 56-byte header", 56, {0xF800, 0x07E0, 0x001F, 0}},
        {"5-6-5 in a 124-byte header", 124, {0xF800, 0x07E0, 0x001F, 0}},
    };
    olv::testing::TempDir dir;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<std::uint8_t> file = everyLevel(layout);
        const String path = dir.writeBytes("levels.bmp", file);
        const std::string rgb = olv::testing::runPeer({"/usr/bin/convert", path.str(), "rgb:-"}).out;
        ASSERT_EQ(rgb.size(), 64u * 3);
        checkBmpFile(file, 64);
        const std::optional<BmpPixels> ours = decodeBmp16(file);
        ASSERT_TRUE(ours);
        ASSERT_EQ(ours->argb.size(), 64u);
        for (std::size_t x = 0; x < 64; ++x) {
            const std::uint32_t p = ours->argb[x];
            const auto theirs = [&](int k) {
                return static_cast<std::uint8_t>(rgb[3 * x + static_cast<std::size_t>(k)]);
            };
            EXPECT_EQ((p >> 16) & 0xFF, theirs(0)) << "red of pixel " << x;
            EXPECT_EQ((p >> 8) & 0xFF, theirs(1)) << "green of pixel " << x;
            EXPECT_EQ(p & 0xFF, theirs(2)) << "blue of pixel " << x;
        }
    }
}

} // namespace
} // namespace olv::os
