// The pixels of JPEGs that cjpeg and ImageMagick write, against djpeg's with the integer
// inverse DCT and replication upsampling. The entropy decoding is exact; our inverse DCT is a
// coarser fixed-point one than djpeg's, within 2 of an exact transform, so pixels may differ
// by a few steps: per channel at most 3 for grey, 8 for colour and a mean difference of at most
// 0.5, and at most 1 for flat images whose blocks hold only DC values. Files this reader does
// not decode give their reason and no picture.
#include "JpegTestFiles.h"

#include "binformats/JpegImage.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace olv::binformats {
namespace {

using namespace jpegtest;
using testing::runPeer;
using testing::TempDir;

// Selects how strictly a file is compared: the limits for the difference, and for Grey just one
// channel.
enum class Kind { Colour, Grey, Flat };

// One file to make and compare. The name has to match the output file named in argv, because the
// tests open the file by it.
struct PixelRecipe {
    const char* name;
    Kind kind;
    // Run in the folder over "src.ppm" (101 x 67) and the smaller images below; a 1 x 1 image
    // fills its block with its one colour, so it is flat.
    std::vector<std::string> argv;
};

// The commands are run in list order by the suite's set-up. The undecoded recipes run afterwards
// and build on q90-420.jpg from this list.
std::vector<PixelRecipe> pixelRecipes()
{
    // The options come before the output and input names. The input is the large image unless a
    // recipe names another.
    const auto cjpeg = [](const char* out, std::vector<std::string> options, const char* in = "src.ppm") {
        std::vector<std::string> argv = {"cjpeg"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-outfile", out, in});
        return argv;
    };
    const auto magick = [](const char* out, const char* quality, const char* sampling,
                           const char* in = "src.ppm") {
        return std::vector<std::string>{"convert",          in,       "-quality", quality,
                                        "-sampling-factor", sampling, out};
    };
    // The files vary in sampling, quality, restart intervals and size. 101 x 67 is no multiple of
    // 8 or 16, so the last column and row of blocks are only partly visible; 17 x 9 goes one pixel
    // beyond a 16 x 8 area. For cjpeg, "-restart 1" means every MCU row and "3B" every three MCUs.
    return {
        {"q50-444.jpg", Kind::Colour, cjpeg("q50-444.jpg", {"-quality", "50", "-sample", "1x1"})},
        {"q75-422.jpg", Kind::Colour, cjpeg("q75-422.jpg", {"-quality", "75", "-sample", "2x1"})},
        {"q90-420.jpg", Kind::Colour, cjpeg("q90-420.jpg", {"-quality", "90", "-sample", "2x2"})},
        {"q100-420.jpg", Kind::Colour, cjpeg("q100-420.jpg", {"-quality", "100", "-sample", "2x2"})},
        {"q85-411.jpg", Kind::Colour, cjpeg("q85-411.jpg", {"-quality", "85", "-sample", "4x1"})},
        {"q80-440.jpg", Kind::Colour, cjpeg("q80-440.jpg", {"-quality", "80", "-sample", "1x2"})},
        {"restart.jpg", Kind::Colour,
         cjpeg("restart.jpg", {"-quality", "70", "-sample", "2x2", "-restart", "1"})},
        {"restart3b.jpg", Kind::Colour, cjpeg("restart3b.jpg", {"-quality", "95", "-restart", "3B"})},
        {"optimized.jpg", Kind::Colour, cjpeg("optimized.jpg", {"-quality", "60", "-optimize"})},
        {"odd-17x9.jpg", Kind::Colour,
         cjpeg("odd-17x9.jpg", {"-quality", "90", "-sample", "2x2"}, "odd.ppm")},
        // Rounding that floored left its blue a level low on average.
        {"odd-411-17x9.jpg", Kind::Colour,
         cjpeg("odd-411-17x9.jpg", {"-quality", "75", "-sample", "4x1"}, "odd2.ppm")},
        {"odd-1x1.jpg", Kind::Flat, cjpeg("odd-1x1.jpg", {"-quality", "75"}, "dot.ppm")},
        {"grey.jpg", Kind::Grey, cjpeg("grey.jpg", {"-quality", "75", "-grayscale"})},
        {"grey-q100.jpg", Kind::Grey,
         cjpeg("grey-q100.jpg", {"-quality", "100", "-grayscale", "-restart", "2"})},
        {"magick-q50-420.jpg", Kind::Colour, magick("magick-q50-420.jpg", "50", "2x2")},
        {"magick-q92-422.jpg", Kind::Colour, magick("magick-q92-422.jpg", "92", "2x1")},
        {"magick-q100-444.jpg", Kind::Colour, magick("magick-q100-444.jpg", "100", "1x1")},
        {"magick-q80-411.jpg", Kind::Colour, magick("magick-q80-411.jpg", "80", "4x1")},
        {"magick-odd.jpg", Kind::Colour, magick("magick-odd.jpg", "75", "2x2", "odd.ppm")},
        {"flat.jpg", Kind::Flat, cjpeg("flat.jpg", {"-quality", "75", "-sample", "2x2"}, "flat.ppm")},
        {"flat-grey.jpg", Kind::Flat, cjpeg("flat-grey.jpg", {"-quality", "50", "-grayscale"}, "flat.ppm")},
    };
}

// A file the reader must refuse. The reason is compared in full, both as the answer of
// jpegUnsupportedReason and as the message of the exception, so a changed wording has to be
// changed here too.
struct Undecoded {
    const char* name;
    const char* reason;
    std::vector<std::string> argv;
};

// The last recipe rewrites q90-420.jpg, so that file must already exist when this list is run.
std::vector<Undecoded> undecodedRecipes()
{
    return {
        {"progressive.jpg",
         "JPEG: progressive images are not supported",
         {"cjpeg", "-progressive", "-outfile", "progressive.jpg", "src.ppm"}},
        {"arithmetic.jpg",
         "JPEG: arithmetic coding is not supported",
         {"cjpeg", "-arithmetic", "-outfile", "arithmetic.jpg", "src.ppm"}},
        {"cmyk.jpg",
         "JPEG: CMYK images are not supported",
         {"convert", "src.ppm", "-colorspace", "CMYK", "cmyk.jpg"}},
        {"scans.jpg",
         "JPEG: components in separate scans are not supported",
         {"jpegtran", "-scans", "scans.txt", "-outfile", "scans.jpg", "q90-420.jpg"}},
    };
}

// The images are made once for all tests of the suite, since each one costs a run of an outside
// program. The tests only read them or add djpeg's output beside them.
class JpegPixelsPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerAll();
        s_dir = new TempDir();
        const std::string at = s_dir->path().str();
        // Fixed seeds keep the fractal images the same from run to run, without which the measured
        // differences would vary.
        runPeer({"convert", "-size", "101x67", "-seed", "11", "plasma:fractal", "-blur", "0x1", "src.ppm"},
                at);
        runPeer({"convert", "-size", "17x9", "-seed", "3", "plasma:fractal", "odd.ppm"}, at);
        runPeer({"convert", "-size", "17x9", "-seed", "2", "plasma:fractal", "odd2.ppm"}, at);
        runPeer({"convert", "-size", "1x1", "xc:#c04020", "dot.ppm"}, at);
        runPeer({"convert", "-size", "40x24", "xc:#3080c0", "flat.ppm"}, at);
        // One component in each line makes jpegtran write three separate scans, which this reader
        // does not decode.
        s_dir->write("scans.txt", "0;\n1;\n2;\n");
        // The source images have to be there first, and these files before the undecoded ones.
        for (const PixelRecipe& r : pixelRecipes())
            runPeer(r.argv, at);
        for (const Undecoded& r : undecodedRecipes())
            runPeer(r.argv, at);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static Bytes file(const std::string& name) { return readFileBytes(s_dir->path(name)); }
    // The options match the reader's method: integer inverse DCT, and -nosmooth for plain
    // replication of the colour samples. djpeg writes a PGM for a grey file despite -ppm, so
    // readPnm must give three channels for both formats, as compare steps through the data by
    // three.
    static RgbImage djpeg(const std::string& name)
    {
        const std::string out = name + ".pnm";
        runPeer({"djpeg", "-dct", "int", "-nosmooth", "-ppm", "-outfile", out, name}, s_dir->path().str());
        return readPnm(file(out));
    }
    static TempDir* s_dir;
};

TempDir* JpegPixelsPeer::s_dir = nullptr;

// Both values are the worst over the channels, so they may come from different ones.
struct Difference {
    int max = 0;
    double mean = 0;
};

// Per channel, over the channels that differ most.
Difference compare(const RgbImage& ours, const RgbImage& theirs, int channels)
{
    // Both images must have the same size, which the caller asserts first; the loops take their
    // bounds from ours alone.
    Difference d;
    const std::size_t pixels = static_cast<std::size_t>(ours.width) * ours.height;
    for (int k = 0; k < channels; ++k) {
        long sum = 0;
        for (std::size_t p = 0; p < pixels; ++p) {
            const int diff = std::abs(ours.rgb[3 * p + k] - theirs.rgb[3 * p + k]);
            d.max = std::max(d.max, diff);
            sum += diff;
        }
        // The mean is taken for each channel and the largest kept, so an error in blue alone is
        // not thinned out by the other two: means of 0.1, 0.1 and 0.6 give 0.6, over the limit of
        // 0.5. An image without pixels counts as 0 and avoids a division by zero.
        d.mean = std::max(d.mean, pixels ? static_cast<double>(sum) / static_cast<double>(pixels) : 0.0);
    }
    return d;
}

TEST_F(JpegPixelsPeer, PixelsAreDjpegsWithinTheInverseTransformsTolerance)
{
    for (const PixelRecipe& r : pixelRecipes()) {
        SCOPED_TRACE(r.name);
        const Ref<ObjectJpeg> jpeg = parseJpeg(file(r.name));
        ASSERT_TRUE(jpeg);
        // An empty reason means the reader takes the file.
        EXPECT_EQ(jpegUnsupportedReason(*jpeg).str(), "");
        Ref<ui::Image> image;
        // An exception is recorded and the loop goes on, so one failing file does not hide the
        // results of the others.
        try {
            image = decodeJpegImage(*jpeg);
        } catch (const Throwable& e) {
            ADD_FAILURE() << e.getMessage().str();
            continue;
        }
        const RgbImage ours = rgbOf(*image);
        const RgbImage theirs = djpeg(r.name);
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        ASSERT_EQ(ours.rgb.size(), theirs.rgb.size());
        // The three channels of a grey image are equal, so one is enough.
        const Difference d = compare(ours, theirs, r.kind == Kind::Grey ? 1 : 3);
        // Prints the measured values also when the test passes, which shows how much room is left
        // under the limits.
        std::cout << "pixels " << r.name << ": max " << d.max << ", mean " << d.mean << "\n";
        if (r.kind == Kind::Flat) {
            // No check of the mean is needed in addition, as the greatest difference is already
            // held to 1.
            EXPECT_LE(d.max, 1);
        } else {
            EXPECT_LE(d.max, r.kind == Kind::Grey ? 3 : 8);
            EXPECT_LE(d.mean, 0.5);
        }
    }
}

// Every tile of a restart-marked and of an unmarked 4:2:0 file shows the pixels the whole
// image has at its place.
TEST_F(JpegPixelsPeer, EachTileShowsItsPlaceInTheImage)
{
    // The four files cover restarts by row and by MCU count, no restarts, and a single component.
    for (const char* name : {"restart.jpg", "q90-420.jpg", "restart3b.jpg", "grey.jpg"}) {
        SCOPED_TRACE(name);
        const Ref<ObjectJpeg> jpeg = parseJpeg(file(name));
        ASSERT_TRUE(jpeg);
        const Ref<ui::Image> decoded = decodeJpegImage(*jpeg);
        auto* whole = dynamic_cast<ui::MemoryImage*>(decoded.get());
        ASSERT_TRUE(whole);
        const int perRow = jpeg->getScans()[0].mcusPerRow;
        int checked = 0;
        forEachTile(*jpeg, [&](JpegTile& tile) {
            const Ref<ui::Image> image = decodeJpegTile(tile);
            auto* mcu = dynamic_cast<ui::MemoryImage*>(image.get());
            ASSERT_TRUE(mcu);
            // The tile index counts along the rows of MCUs. With 16 x 16 MCUs the 101 pixel width
            // needs 7 per row, so tile 9 lies in column 9 % 7 = 2 and row 9 / 7 = 1, at pixel 32,
            // 16.
            const int x0 = tile.getIndex() % perRow * mcu->getWidth();
            const int y0 = tile.getIndex() / perRow * mcu->getHeight();
            // Tiles at the right and bottom edge reach beyond the picture. The seventh column
            // starts at 96, so only 5 of its 16 pixel columns are compared.
            for (int y = 0; y < mcu->getHeight() && y0 + y < whole->getHeight(); ++y)
                for (int x = 0; x < mcu->getWidth() && x0 + x < whole->getWidth(); ++x)
                    ASSERT_EQ(mcu->getPixel(x, y), whole->getPixel(x0 + x, y0 + y))
                        << "tile " << tile.getIndex() << " at " << x << ", " << y;
            // A failed ASSERT returns from the lambda only, and the walk continues with the next
            // tile. That tile is then not counted, so the check after the loop fails as well.
            ++checked;
        });
        EXPECT_EQ(checked, jpeg->getScans()[0].tileCount);
    }
}

// Such files still parse into a model, and the reason can be asked for without attempting to
// decode.
TEST_F(JpegPixelsPeer, FilesNotDecodedGiveTheirReason)
{
    for (const Undecoded& r : undecodedRecipes()) {
        SCOPED_TRACE(r.name);
        const Ref<ObjectJpeg> jpeg = parseJpeg(file(r.name));
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(jpegUnsupportedReason(*jpeg).str(), r.reason);
        try {
            decodeJpegImage(*jpeg);
            // Reached only when decoding did not throw. It records a failure without throwing, so
            // the catch below does not see it.
            ADD_FAILURE() << "decoded";
        } catch (const Throwable& e) {
            EXPECT_EQ(e.getMessage().str(), r.reason);
        }
    }
}

} // namespace
} // namespace olv::binformats
