#include "platform/runtime/Throwable.h"
#include "platform/ui/model/ImageModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace olv::ui {
namespace {

TEST(MemoryImage, BlocksAtTheEdgesAreClipped)
{
    MemoryImage image(10, 10);
    // An 8x8 block at (8, 8): only its top-left 2x2 corner lies inside the image.
    std::vector<std::uint8_t> block(64 * 3);
    for (std::size_t i = 0; i < block.size(); i += 3) {
        block[i] = 0x10;     // blue
        block[i + 1] = 0x20; // green
        block[i + 2] = 0x30; // red
    }
    image.setFormat(24, nullptr);
    image.setPixels(8, 8, 8, 8, block);
    EXPECT_EQ(image.getPixel(9, 9), 0xFF302010u);
    EXPECT_EQ(image.getPixel(7, 7), 0xFF000000u);
    image.setPixels(-4, -4, 8, 8, block); // also clipped at the top left
    EXPECT_EQ(image.getPixel(3, 3), 0xFF302010u);
    EXPECT_EQ(image.getPixel(4, 4), 0xFF000000u);
    image.flipRedAndBlue();
    EXPECT_EQ(image.getPixel(9, 9), 0xFF102030u);
    EXPECT_THROW(image.getPixel(10, 0), IndexOutOfBoundsException);
}

TEST(MemoryImage, PackedIndexedRowsGoThroughTheColourTable)
{
    const std::uint8_t palette[] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0}; // B, G, R, reserved
    ColorTable table(palette, 3);
    table.setBGRXFormat();
    MemoryImage image(3, 2);
    image.setFormat(4, &table);
    const std::uint8_t rows[] = {0x12, 0x00, 0x21, 0x50}; // 2 rows of 2 bytes; index 5 is outside
    image.setPixels(0, 0, 3, 2, rows);
    EXPECT_EQ(image.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.getPixel(1, 0), 0xFFFF0000u);
    EXPECT_EQ(image.getPixel(2, 0), 0xFF000000u);
    EXPECT_EQ(image.getPixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(image.getPixel(2, 1), 0xFF000000u); // outside the table: black
}

TEST(MemoryImage, ShortRowsAndHugeSizesAreRefused)
{
    MemoryImage image(4, 4);
    image.setFormat(8, nullptr);
    const std::uint8_t three[] = {1, 2, 3};
    EXPECT_THROW(image.setPixels(0, 0, 4, 1, three), IllegalArgumentException);
    EXPECT_THROW(image.setDimensions(1 << 16, 1 << 16), IllegalArgumentException);
    EXPECT_THROW(image.setFormat(5, nullptr), IllegalArgumentException);
}

// A large picture's memory is reused by the next one: sized again, or sized anew after the
// first is gone, it starts opaque black, not with the pixels it held before.
TEST(MemoryImage, SizingALargePictureClearsWhatItsMemoryHeld)
{
    constexpr int kSide = 1024; // 4 MiB of pixels: memory of their own
    const std::vector<std::uint32_t> white(static_cast<std::size_t>(kSide) * kSide, 0x00FFFFFFu);
    const auto painted = [&] {
        auto image = make<MemoryImage>();
        image->setDimensionsUnfilled(kSide, kSide);
        image->setPixels(0, 0, kSide, kSide, nullptr, white.data(), 0, kSide);
        return image;
    };
    Ref<MemoryImage> image = painted();
    image->setDimensions(kSide, kSide / 2);
    EXPECT_EQ(image->getPixel(kSide - 1, kSide / 2 - 1), 0xFF000000u);
    image = painted();
    image = nullptr;
    auto next = make<MemoryImage>(kSide, kSide);
    for (const int at : {0, kSide / 2, kSide - 1})
        EXPECT_EQ(next->getPixel(at, at), 0xFF000000u) << at;
}

TEST(MemoryImage, ProducesWhatItHoldsForAnotherConsumer)
{
    auto source = make<MemoryImage>(2, 1);
    const std::uint32_t pixels[] = {0xFF112233, 0xFF445566};
    source->setPixels(0, 0, 2, 1, nullptr, pixels, 0, 2);
    auto copy = make<MemoryImage>();
    source->startProduction(copy.get());
    EXPECT_EQ(copy->getWidth(), 2);
    EXPECT_EQ(copy->getPixel(1, 0), 0xFF445566u);
    EXPECT_EQ(copy->getStatus(), ImageConsumer::STATICIMAGEDONE);
}

// Colour words and indexes through the image's model: copied, converted or looked up, and
// clipped at the edges whichever way they go.
TEST(MemoryImage, PixelsGoThroughTheImagesModel)
{
    MemoryImage image(2, 2);
    const std::uint32_t words[] = {0xFF000001, 0x80000002, 0xFF000003, 0xFF000004};
    image.setColorModel(make<DirectColorModel>().get());
    image.setPixels(-1, -1, 2, 2, nullptr, words, 0, 2);
    EXPECT_EQ(image.getPixel(0, 0), 0xFF000004u);
    EXPECT_EQ(image.getPixel(1, 1), 0xFF000000u);
    image.setPixels(1, 0, 2, 2, nullptr, words, 0, 2);
    EXPECT_EQ(image.getPixel(1, 1), 0xFF000003u);
    image.setColorModel(make<DirectColorModel>(16, 0xF800, 0x07E0, 0x001F).get());
    image.setPixels(0, 0, 1, 1, nullptr, words + 3, 0, 1);
    EXPECT_EQ(image.getPixel(0, 0), 0xFF000021u);
    image.setColorModel(make<IndexColorModel>(2, std::vector<std::uint32_t>{0x11111111, 0x22222222}).get());
    const std::uint8_t indexes[] = {1, 0, 3, 1};
    image.setPixels(0, 0, 2, 2, nullptr, indexes, 0, 2);
    EXPECT_EQ(image.getPixel(0, 0), 0x22222222u);
    EXPECT_EQ(image.getPixel(0, 1), 0xFF000000u); // outside the table: black
    EXPECT_EQ(image.getPixel(1, 1), 0x22222222u);
}

TEST(ColorModels, ComponentsAreScaledToEightBits)
{
    DirectColorModel rgb565(16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(rgb565.getArgb(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(rgb565.getArgb(0xF800), 0xFFFF0000u);
    IndexColorModel two(1, std::vector<std::uint32_t>{0xFF000000, 0xFFFFFFFF});
    EXPECT_EQ(two.getArgb(1), 0xFFFFFFFFu);
    EXPECT_EQ(two.getArgb(7), 0xFF000000u);
}

} // namespace
} // namespace olv::ui
