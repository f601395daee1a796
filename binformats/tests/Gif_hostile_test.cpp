// The GIF readers, decoder and composition on damaged and hostile files: every truncation and
// random byte changes of a small animation, impossible code sizes, codes past the next free
// one, huge screens and frames, frames outside the screen, codes that would expand without
// end, and sub-blocks without a terminator. Each gives a picture or a clear error, in bounded
// memory, never a crash or a read outside the bytes.
#include "GifTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifComposer.h"
#include "binformats/GifImageDecoder.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::binformats {
namespace {

using namespace giftest;

class GifHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerGifClasses();
    }
};

Bytes smallAnimation()
{
    Bytes first(8 * 6);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<std::uint8_t>(i % 4);
    return GifBuilder(8, 6, 1)
        .application("NETSCAPE2.0", {1, 0, 0})
        .comment("hostile")
        .control(1)
        .image(0, 0, 8, 6, first, -1, true)
        .control(2, 3)
        .image(2, 1, 3, 2, {3, 1, 2, 3, 0, 3}, 1)
        .plainText(12, "x")
        .control(3, 0)
        .image(5, 4, 2, 2, {0, 1, 2, 3})
        .done();
}

// Reads the bytes every way the program does; answers whether a picture came out. Only the
// runtime's exceptions may leave the readers.
bool readEveryWay(const Bytes& bytes)
{
    try {
        if (const Ref<ObjectByteArray> view = viewGif(bytes))
            for (const auto& child : *view)
                if (auto* record = dynamic_cast<ObjectProperties*>(child.get()))
                    record->getProperties();
    } catch (const Throwable&) {
    }
    const Ref<ObjectGif> gif = parseGif(bytes);
    if (!gif)
        return false;
    try {
        const Ref<ui::MemoryImage> image = composeGif(gif.get());
        return image->getWidth() >= 0;
    } catch (const EFormat&) {
        return false;
    }
}

TEST_F(GifHostile, EveryTruncationEndsCleanly)
{
    const Bytes whole = smallAnimation();
    ASSERT_TRUE(readEveryWay(whole));
    for (std::size_t n = 0; n < whole.size(); ++n)
        readEveryWay(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
}

TEST_F(GifHostile, RandomByteChangesEndCleanly)
{
    const Bytes whole = smallAnimation();
    std::mt19937 random(68);
    std::uniform_int_distribution<std::size_t> at(0, whole.size() - 1);
    std::uniform_int_distribution<int> value(0, 255), count(1, 6);
    for (int round = 0; round < 3000; ++round) {
        Bytes changed = whole;
        for (int i = count(random); i > 0; --i)
            changed[at(random)] = static_cast<std::uint8_t>(value(random));
        readEveryWay(changed);
    }
}

TEST_F(GifHostile, BadImagesAreClearErrors)
{
    // Codes that would expand without end: every code repeats the longest string made so far.
    std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}};
    int width = 3, next = 6;
    while (next < 4096) {
        codes.push_back({next, width});
        if (++next == (1 << width) && width < 12)
            ++width;
    }
    for (int i = 0; i < 200000; ++i) // about a gigabyte of pixels
        codes.push_back({4095, 12});
    const Bytes expanding = subBlocks(packCodes(codes));

    struct Case {
        const char* what;
        Bytes file;
        const char* error; // empty: a picture
    };
    const Case cases[] = {
        {"code size 0", GifBuilder(1, 1, 1).imageData(0, 0, 1, 1, {1, 0, 0}, -1, false, 0).done(),
         "outside 2 to 8"},
        {"code size 12", GifBuilder(1, 1, 1).imageData(0, 0, 1, 1, {1, 0, 0}, -1, false, 12).done(),
         "outside 2 to 8"},
        {"code past next free",
         GifBuilder(3, 1, 1).imageData(0, 0, 3, 1, subBlocks(packCodes({{4, 3}, {1, 3}, {7, 3}}))).done(),
         "above the next free code"},
        {"next free after clear",
         GifBuilder(3, 1, 1).imageData(0, 0, 3, 1, subBlocks(packCodes({{4, 3}, {6, 3}}))).done(),
         "after a clear has no string"},
        {"huge screen", GifBuilder(65535, 65535, 1).image(0, 0, 1, 1, {1}).done(), "too large"},
        {"huge frame", GifBuilder(2, 2, 1).imageData(0, 0, 65535, 65535, subBlocks({0x8C})).done(),
         "too large"},
        {"frame outside the screen", GifBuilder(2, 2, 1).image(60000, 60000, 2, 1, {1, 2}).done(), ""},
        {"frame right of the screen", GifBuilder(2, 2, 1).image(5, 0, 2, 1, {1, 2}).done(), ""},
        {"frame below the screen",
         GifBuilder(2, 2, 1).control(2).image(0, 7, 2, 1, {1, 2}).image(0, 0, 1, 1, {1}).done(), ""},
        {"expanding codes", GifBuilder(10, 10, 1).imageData(0, 0, 10, 10, expanding).done(), ""},
        {"no terminator",
         GifBuilder(2, 1, 1)
             .imageData(0, 0, 2, 1, subBlocks(lzwRootCodes(2, {1, 2}), 255, false))
             .unfinished(),
         ""},
        {"no terminator, short",
         GifBuilder(8, 1, 1)
             .imageData(0, 0, 8, 1, subBlocks(lzwRootCodes(2, {1, 2}, true, false), 255, false))
             .unfinished(),
         "ends early"},
        {"empty data", GifBuilder(4, 1, 1).imageData(0, 0, 4, 1, {0}).done(), "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<ObjectGif> gif = parseGif(c.file);
        ASSERT_TRUE(gif);
        if (*c.error == 0) {
            EXPECT_NO_THROW(composeGif(gif.get()));
            continue;
        }
        try {
            composeGif(gif.get());
            ADD_FAILURE() << "no error";
        } catch (const EFormat& e) {
            EXPECT_THAT(e.getMessage().str(), ::testing::HasSubstr(c.error));
        }
    }
}

TEST_F(GifHostile, WalksAlwaysAdvance)
{
    // Unknown labels, empty extensions and stray introducers in a row: each is passed over or
    // ends the walk, never read again.
    Bytes tail;
    for (int label = 0; label < 256; ++label)
        tail.insert(tail.end(), {0x21, static_cast<std::uint8_t>(label), 0});
    const Bytes file = GifBuilder(1, 1, 0).raw(tail).done();
    readEveryWay(file);
    const Ref<ObjectByteArray> view = viewGif(file);
    ASSERT_TRUE(view);
    EXPECT_GT(view->size(), 1);
}

} // namespace
} // namespace olv::binformats
