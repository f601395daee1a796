/*
 * Checks the bitmap viewer against ImageMagick, which both draws the sample files and reads them
 * back, so the expected pixels never come from the viewer's own decoder. makeBmp writes a sample,
 * magickPixels turns ImageMagick's text listing into a map from position to colour, and
 * expectPixels compares an image with that map. Bitmaps built byte by byte add the full range of
 * 16-bit pixels, and cut or patched copies of the samples check that a refused load leaves the
 * shown picture alone.
 */
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include <sstream>

namespace olv::ui {
namespace {

// The pixels ImageMagick reads from a file, as 0xAARRGGBB by position.
std::map<std::pair<int, int>, std::uint32_t> magickPixels(const String& path)
{
    // The listing has one line per pixel after a heading that starts with '#', for example "1,1:
    // (0,0,255)  #0000FF  blue". Only the position and the hex digits are used.
    const auto txt = olv::testing::runPeer({"convert", path.str(), "txt:-"});
    std::map<std::pair<int, int>, std::uint32_t> pixels;
    std::istringstream lines(txt.out);
    std::string line;
    while (std::getline(lines, line)) {
        int x = 0, y = 0;
        const auto hash = line.find('#');
        if (line.starts_with("#") || hash == std::string::npos ||
            std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2)
            continue;
        // The digits end at the next space. If none follows, find gives npos, the length becomes
        // huge and substr simply takes the rest of the line.
        std::string hex = line.substr(hash + 1, line.find(' ', hash) - hash - 1);
        std::uint32_t value = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        // Eight digits are RRGGBBAA, so the alpha byte moves from the bottom to the top: FF000080
        // becomes 80FF0000. Six digits carry no alpha and are made opaque.
        value = hex.size() == 8 ? (value >> 8) | (value << 24) : value | 0xFF000000u;
        pixels[{x, y}] = value;
    }
    return pixels;
}

// An ASSERT in here leaves only this helper, so a mismatch is recorded while the calling test goes
// on to its next step.
void expectPixels(const QImage& image, const std::map<std::pair<int, int>, std::uint32_t>& expected)
{
    ASSERT_FALSE(image.isNull());
    // The map holds one entry per position, so equal counts show that no pixel line was skipped or
    // read twice as the same position.
    ASSERT_EQ(static_cast<std::size_t>(image.width() * image.height()), expected.size());
    for (const auto& [at, argb] : expected)
        ASSERT_EQ(image.pixel(at.first, at.second), argb) << at.first << "," << at.second;
}

struct Format {
    const char* name;
    std::vector<std::string> args; // what convert draws, before the output name
    // The bit count and compression the written file must have; the test checks them first, so a
    // sample that came out as another kind of bitmap fails before its pixels are compared.
    int bits;
    int compression;
    const char* coder = "BMP3"; // BMP writes the newest header, with an alpha mask
};

// The order matters: the damaged-bitmap test takes entries 0, 2, 3 and 6 by index as its 24-bit,
// run-length, 4-bit palette and 16-bit samples. New formats belong at the end.
const std::vector<Format>& formats()
{
    static const std::vector<Format> table = {
        {"24-bit", {"-size", "7x5", "xc:red", "-fill", "blue", "-draw", "point 1,1"}, 24, 0},
        {"8-bit palette",
         {"-size", "3x20", "gradient:red-blue", "-rotate", "90", "-type", "Palette", "-compress", "None"},
         8,
         0},
        {"8-bit run-length",
         {"-size", "3x20", "gradient:red-blue", "-rotate", "90", "-type", "Palette", "-compress", "RLE"},
         8,
         1},
        {"4-bit palette",
         {"-size", "7x5", "xc:red", "-fill", "blue", "-draw", "point 1,1", "-fill", "lime", "-draw",
          "point 2,3", "-type", "Palette"},
         4,
         0},
        {"32-bit with alpha",
         {"-size", "5x3", "xc:rgba(255,0,0,0.5)", "-fill", "blue", "-draw", "point 1,1"},
         32,
         3,
         "BMP"},
        {"1-bit",
         {"-size", "9x5", "xc:white", "-fill", "black", "-draw", "point 1,1", "-type", "Bilevel"},
         1,
         0},
        // Every value of the five- and six-bit channels, masks in the header.
        {"16-bit 5-6-5 with masks",
         {"-size", "4x64", "gradient:black-white", "-rotate", "90", "-define", "bmp:subtype=RGB565"},
         16,
         3,
         "BMP"},
        {"16-bit 5-5-5 with masks",
         {"-size", "4x64", "gradient:black-white", "-rotate", "90", "-define", "bmp:subtype=RGB555"},
         16,
         3,
         "BMP"},
    };
    return table;
}

// The file name is the same for each call, so a second call in one directory overwrites the first
// sample; callers read the bytes they need before making another.
String makeBmp(const olv::testing::TempDir& dir, const Format& format)
{
    std::vector<std::string> argv{"convert"};
    argv.insert(argv.end(), format.args.begin(), format.args.end());
    const String path = dir.path("image.bmp");
    // The prefix tells convert which kind of bitmap to write, as in "BMP3:" before the path. The
    // inner parentheses make a string first, since two character pointers can't be added.
    argv.push_back(format.coder + (":" + path.str()));
    olv::testing::runPeer(argv);
    return path;
}

TEST(ImageViewer, IsCreatedByClassNameWithItsInterfaces)
{
    testing::app();
    const Ref<Object> viewer = createComponent("ImageViewer");
    ASSERT_TRUE(viewer);
    const Ref<Component> component = queryInterface<Component>(viewer.get());
    ASSERT_TRUE(component);
    EXPECT_NE(component->getWidget(), nullptr);
    EXPECT_TRUE(queryInterface<ISaveIOStream>(viewer.get()));
    EXPECT_TRUE(queryInterface<ISaveFile>(viewer.get()));
    // A viewer that has loaded nothing has no picture to write, so save answers false.
    EXPECT_FALSE(queryInterface<ISaveFile>(viewer.get())->save(String("nothing-to-save.bmp")));
}

// Each file, and the same bitmap without its file header as a resource holds it, shows the
// pixels ImageMagick reads; what the viewer saves reads back the same in ImageMagick.
TEST(ImageViewer, ShowsThePixelsImageMagickReads)
{
    testing::app();
    olv::testing::TempDir dir;
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        const String path = makeBmp(dir, format);
        const std::vector<std::uint8_t> file = readFileBytes(path);
        // Offsets count from the start of the file: after the 14-byte file header, the bit count
        // lies 14 bytes into the next header (28) and the compression 16 bytes in (30). The low
        // byte is enough, as the expected values stay below 256.
        ASSERT_EQ(file[28], format.bits);
        ASSERT_EQ(file[30], format.compression);
        const auto expected = magickPixels(path);

        auto viewer = make<ImageViewer>();
        ASSERT_TRUE(viewer->load(path));
        expectPixels(viewer->getImage(), expected);

        const Ref<Object> fromResource = createComponent("ImageViewer");
        // The file header also holds the offset of the pixels, so without it the viewer has to
        // find them from the sizes of the header, masks and colour table.
        auto dib = make<MemoryInputStream>(std::vector<std::uint8_t>(file.begin() + 14, file.end()));
        ASSERT_TRUE(queryInterface<ISaveIOStream>(fromResource.get())->load(dib.get()));
        expectPixels(ref_cast<ImageViewer>(fromResource)->getImage(), expected);

        auto out = newByteArrayStream();
        ASSERT_TRUE(viewer->save(out.get()));
        dir.writeBytes("saved.bmp", out->bytes());
        // ImageMagick reads the saved bytes as well as the viewer, because a mistake made the same
        // way in saving and loading would cancel out in a reload alone.
        expectPixels(viewer->getImage(), magickPixels(dir.path("saved.bmp")));
        auto reloaded = make<ImageViewer>();
        ASSERT_TRUE(reloaded->load(out->getInputStream().get()));
        expectPixels(reloaded->getImage(), expected);
    }
}

// Stores the value low byte first, as bitmap headers do: 40 becomes 28 00 00 00. The four bytes
// must already exist, since the vector is not grown.
void putLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 256 x 256 bitmap of 16-bit pixels with the 40-byte header, each pixel holding its own value
// (y * 256 + x); the masks, when given, follow the header.
std::vector<std::uint8_t> everySixteenBitValue(const std::vector<std::uint32_t>& masks, bool topDown)
{
    // 54 without masks, 66 with three of them.
    const std::size_t pixelStart = 14 + 40 + 4 * masks.size();
    // A row takes 256 * 2 = 512 bytes, already a multiple of four, so the rows need no padding.
    std::vector<std::uint8_t> bytes(pixelStart + 2 * 65536, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    putLe32(bytes, 10, static_cast<std::uint32_t>(pixelStart));
    putLe32(bytes, 14, 40);
    putLe32(bytes, 18, 256);
    // A negative height marks rows stored from the top down; -256 is written as 0xFFFFFF00.
    putLe32(bytes, 22, topDown ? static_cast<std::uint32_t>(-256) : 256);
    bytes[26] = 1;
    bytes[28] = 16;
    // Compression 3 says that channel masks follow the header; 0 leaves 16-bit pixels at the
    // format's default of 5-5-5.
    putLe32(bytes, 30, masks.empty() ? 0 : 3);
    for (std::size_t i = 0; i < masks.size(); ++i)
        putLe32(bytes, 54 + 4 * i, masks[i]);
    for (std::uint32_t v = 0; v < 65536; ++v) {
        // Bottom-up files store the last image row first. The value 0x7FFF belongs to image row
        // 127 and so goes into stored row 255 - 127 = 128; either way it is shown at (255, 127).
        const std::uint32_t row = topDown ? v >> 8 : 255 - (v >> 8);
        const std::size_t at = pixelStart + 2 * (row * 256 + (v & 0xFF));
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return bytes;
}

// 16-bit channels reach the full range (white is white), pixel for pixel as ImageMagick reads
// them, with and without bit-field masks.
TEST(ImageViewer, ShowsEverySixteenBitPixelAsImageMagickReadsIt)
{
    testing::app();
    olv::testing::TempDir dir;
    const struct {
        const char* name;
        std::vector<std::uint32_t> masks;
        bool topDown;
    } cases[] = {
        {"5-5-5 without masks", {}, false},
        {"5-5-5 with masks", {0x7C00, 0x03E0, 0x001F}, false},
        {"5-6-5 with masks", {0xF800, 0x07E0, 0x001F}, false},
        {"5-6-5 top-down", {0xF800, 0x07E0, 0x001F}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const String path = dir.writeBytes("sixteen.bmp", everySixteenBitValue(c.masks, c.topDown));
        auto viewer = make<ImageViewer>();
        ASSERT_TRUE(viewer->load(path));
        expectPixels(viewer->getImage(), magickPixels(path));
    }
    auto white = make<ImageViewer>();
    ASSERT_TRUE(white->load(dir.writeBytes("white.bmp", everySixteenBitValue({}, false))));
    // At 127 * 256 + 255 all fifteen colour bits are set. Widening five bits by a shift alone
    // would give 0xF8 per channel instead of 0xFF.
    EXPECT_EQ(white->getImage().pixel(255, 127), 0xFFFFFFFFu); // 0x7FFF
}

// Short, damaged and hostile headers are refused before any pixels are decoded, both in files
// and in resources, and the viewer keeps what it showed.
TEST(ImageViewer, RefusesDamagedAndHostileBitmaps)
{
    testing::app();
    olv::testing::TempDir dir;
    const std::vector<std::uint8_t> good = readFileBytes(makeBmp(dir, formats()[0]));
    const std::vector<std::uint8_t> palette = readFileBytes(makeBmp(dir, formats()[3]));
    const std::vector<std::uint8_t> runLength = readFileBytes(makeBmp(dir, formats()[2]));
    const std::vector<std::uint8_t> sixteen = readFileBytes(makeBmp(dir, formats()[6]));
    // Takes the bytes by value, so the good samples stay as they are and calls can be nested to
    // change several fields.
    const auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
        putLe32(bytes, at, value);
        return bytes;
    };
    // The size must not exceed the length of the input, because the end iterator is computed from
    // it.
    const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // At three bytes a pixel these sizes ask for 30 billion bytes, while the data still holds only
    // 7 x 5 pixels.
    const std::vector<std::uint8_t> huge = patched(patched(good, 18, 100000), 22, 100000);
    // The cut sizes follow the layout after the first 54 bytes: 60 leaves one and a half colour
    // table entries, and 14 + 48 = 62 leaves two of the three masks.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool onlyTheFileHeaderIsWrong = false; // a resource has no file header to be wrong
    } cases[] = {
        {"empty", {}},
        {"file header only", cut(good, 14)},
        {"cut in the header", cut(good, 30)},
        {"cut in the pixels", cut(good, good.size() - 3)},
        {"cut in the colour table", cut(palette, 60)},
        {"cut in the runs", cut(runLength, runLength.size() - 20)},
        {"cut in 16-bit pixels", cut(sixteen, sixteen.size() - 3)},
        {"cut in the bit-field masks", cut(sixteen, 14 + 48)},
        {"100000 x 100000", huge},
        {"huge, run-length", patched(patched(huge, 30, 1), 28, 8)},
        {"height of INT_MIN", patched(good, 22, 0x80000000u)},
        {"zero width", patched(good, 18, 0)},
        {"pixels past the end", patched(good, 10, 0xFFFFFFF0u), true},
        {"header size past the end", patched(good, 14, 0x7FFFFFFFu)},
        {"bit count 7", patched(good, 28, 7)},
        {"colour table of 2^32-1 entries", patched(palette, 46, 0xFFFFFFFFu)},
    };
    auto viewer = make<ImageViewer>();
    ASSERT_TRUE(viewer->load(make<MemoryInputStream>(good).get()));
    // Kept to compare with after the refused loads.
    const QImage shown = viewer->getImage();
    for (const auto& c : cases) {
        auto in = make<MemoryInputStream>(c.bytes);
        EXPECT_FALSE(viewer->load(in.get())) << c.name;
        EXPECT_TRUE(viewer->getLastError().startsWith("bitmap"))
            << c.name << ": " << viewer->getLastError().str();
        // The patched pixel offset lies at byte 10, inside the 14 bytes a resource does without,
        // so the remainder is a good bitmap and would load.
        if (c.onlyTheFileHeaderIsWrong)
            continue;
        // Inputs of 14 bytes or fewer have nothing after the file header and become an empty
        // resource; stepping 14 past the start of a shorter one would leave its range.
        std::vector<std::uint8_t> resource(c.bytes.size() > 14 ? c.bytes.begin() + 14 : c.bytes.end(),
                                           c.bytes.end());
        EXPECT_FALSE(viewer->load(make<MemoryInputStream>(resource).get()))
            << c.name << " without file header";
    }
    EXPECT_EQ(viewer->getImage(), shown);
    // The reason reaches the caller, naming the file, and a good load clears it.
    EXPECT_FALSE(viewer->load(dir.path("missing.bmp")));
    EXPECT_TRUE(viewer->getLastError().startsWith(dir.path("missing.bmp") + ": "))
        << viewer->getLastError().str();
    EXPECT_EQ(viewer->getImage(), shown);
    ASSERT_TRUE(viewer->load(make<MemoryInputStream>(good).get()));
    EXPECT_EQ(viewer->getLastError(), "");
    // The cast picks the stream overload of load, which answers false for a null stream.
    EXPECT_FALSE(viewer->load(static_cast<InputStream*>(nullptr)));
}

TEST(ImageViewer, ShowsTheImageAtItsSizeInAScrollingView)
{
    testing::app();
    olv::testing::TempDir dir;
    auto viewer = make<ImageViewer>();
    // Larger than the 240 x 180 area below in both directions, so the view has to scroll.
    olv::testing::runPeer({"convert", "-size", "400x300", "gradient:navy-gold", "-fill", "red", "-draw",
                           "circle 200,150 200,60", "BMP3:" + dir.path("big.bmp").str()});
    ASSERT_TRUE(viewer->load(dir.path("big.bmp")));
    // The cast is unchecked and relies on the viewer's widget being a scroll area.
    auto* area = static_cast<QScrollArea*>(viewer->getWidget());
    area->resize(240, 180);
    area->show();
    testing::processEvents();
    EXPECT_EQ(area->widget()->size(), QSize(400, 300));
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    testing::screenshot(area, "ImageViewer");

    ASSERT_TRUE(viewer->save(dir.path("saved.bmp")));
    auto reloaded = make<ImageViewer>();
    ASSERT_TRUE(reloaded->load(dir.path("saved.bmp")));
    // Both pictures are brought to one format without alpha, so only their size and colours
    // decide, not how each is stored.
    EXPECT_EQ(reloaded->getImage().convertToFormat(QImage::Format_RGB32),
              viewer->getImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace olv::ui
