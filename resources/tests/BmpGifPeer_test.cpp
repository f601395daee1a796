// The GIF and BMP writers against ImageMagick, PIL, giflib and gifsicle: palette PNGs through
// the image producer, bitmaps of 1, 4 and 8 bits, and GIFs (stills, interlaced, animated)
// encoded again all decode to their source's pixels; giftext and gifsicle read the files
// without complaint; saved BMPs read back with the source's pixels, and the header trees of
// ImageMagick's BMP3 and V5 files hold what identify reports.
#include "BmpTestFiles.h"

#include "resources/ResourceSaving.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifWriting.h"
#include "binformats/ParserGif.h"
#include "binformats/ParserPng.h"
#include "binformats/PngRenderer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::resources {
namespace {

using namespace testing;
using olv::testing::runPeer;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;
using ::testing::Not;

// Lets ImageMagick draw a source image in the test's temporary folder, has the code under test
// write a GIF or BMP from it, and compares decoded RGB bytes, so that a fault shared by this
// program's own reader and writer cannot hide. ImageMagick's reading of the source is the
// reference for the pixels. Each test gathers pairs of written file and expected RGB in its loop
// and hands them over once at the end, because PIL then needs only one start. The last test
// compares header fields instead of pixels. SetUp registers the runtime, image and bitmap classes
// before a test creates any.
class BmpGifPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerPngClasses();
        binformats::registerGifClasses();
        registerBmpClasses();
    }
    std::string path(const std::string& name) { return m_dir.path(name).str(); }
    // Runs convert with the test's folder passed along, so the last argument can be a bare file
    // name, and returns that file's full path. A format prefix is cut off: "PNG8:p16.png" gives
    // "p16.png". For "still.gif" find returns npos, and npos + 1 wraps to 0, so the whole name
    // stays. This member hides olv::make inside the tests, which is why they spell out olv::make.
    std::string make(const std::vector<std::string>& convertArgs)
    {
        std::vector<std::string> argv = {"/usr/bin/convert"};
        argv.insert(argv.end(), convertArgs.begin(), convertArgs.end());
        runPeer(argv, m_dir.path().str());
        return path(convertArgs.back().substr(convertArgs.back().find(':') + 1));
    }
    // RGB bytes as ImageMagick reads the file (a GIF's frame on its own, without its offset).
    std::string magickRgb(const std::string& file)
    {
        return runPeer({"/usr/bin/convert", file, "+repage", "-depth", "8", "rgb:-"}).out;
    }
    // RGB bytes of each file as PIL reads it, all in one start of Python (which takes longer than
    // the readings): each file's bytes follow a line with their count.
    std::vector<std::string> pilRgbs(const std::vector<std::string>& files)
    {
        std::vector<std::string> argv = {olv::testing::kPython, "-c",
                                         "import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
                                         "    data = Image.open(f).convert('RGB').tobytes()\n"
                                         "    sys.stdout.buffer.write(b'%d\\n' % len(data) + data)"};
        argv.insert(argv.end(), files.begin(), files.end());
        const std::string out = runPeer(argv).out;
        std::vector<std::string> rgbs;
        // Goes by the counts, since pixel bytes can themselves be newlines. A 29x17 image is 29 *
        // 17 * 3 = 1479 bytes: the newline after "1479" is at 4, the pixels start at 5 and the
        // next count at 1484. A cut last record comes out short, because substr stops at the end,
        // and then fails its comparison.
        for (std::size_t at = 0; at < out.size() && rgbs.size() < files.size();) {
            const std::size_t end = out.find('\n', at);
            if (end == std::string::npos)
                break;
            const std::size_t size = std::stoul(out.substr(at, end - at));
            rgbs.push_back(out.substr(end + 1, size));
            at = end + 1 + size;
        }
        EXPECT_EQ(rgbs.size(), files.size()) << "PIL read " << rgbs.size() << " of the files";
        // Callers index the result by file position, so files PIL did not deliver become empty
        // strings that fail their comparison instead of being read past the end.
        rgbs.resize(files.size());
        return rgbs;
    }
    // Both readers see each GIF's source pixels, and both GIF tools read each GIF quietly; PIL
    // also reads each further file with the pixels given for it.
    using FileRgbs = std::vector<std::pair<std::string, std::string>>; // a file, the RGB it must hold
    void expectGifsOf(const FileRgbs& gifs, const FileRgbs& pilOnly = {})
    {
        // The GIFs come first and the PIL-only files after them; the second loop below relies on
        // that order when it adds gifs.size() to its index.
        std::vector<std::string> files;
        for (const FileRgbs* list : {&gifs, &pilOnly})
            for (const auto& entry : *list)
                files.push_back(entry.first);
        const std::vector<std::string> pil = pilRgbs(files);
        for (std::size_t i = 0; i < gifs.size(); ++i)
            expectGifOf(gifs[i].first, gifs[i].second, pil[i]);
        for (std::size_t i = 0; i < pilOnly.size(); ++i)
            EXPECT_EQ(pil[gifs.size() + i], pilOnly[i].second) << pilOnly[i].first;
    }
    void expectGifOf(const std::string& gif, const std::string& sourceRgb, const std::string& pilRgb)
    {
        EXPECT_EQ(magickRgb(gif), sourceRgb) << gif;
        EXPECT_EQ(pilRgb, sourceRgb) << gif;
        const auto text = runPeer({"giftext", gif});
        EXPECT_THAT(text.out, HasSubstr("Has Global Color Map")) << text.out;
        EXPECT_THAT(text.out, HasSubstr("Image #1")) << text.out;
        const Bytes written = readFileBytes(gif);
        // The version must be 87a for each source, also where a GIF89a animation was encoded
        // again.
        EXPECT_EQ(std::string(written.begin(), written.begin() + 6), "GIF87a");
        // One image only, even when the source was an animation.
        EXPECT_THAT(text.out, Not(HasSubstr("Image #2")));
        const auto info = runPeer({"gifsicle", "--info", gif});
        // gifsicle writes its warnings to the error stream, so any text there means it found
        // something odd in the file.
        EXPECT_EQ(info.err, "") << gif;
        EXPECT_THAT(info.out, HasSubstr("1 image")) << info.out;
    }
    // Google Test builds a new fixture for each test, so file names need to be unique only within
    // one test.
    olv::testing::TempDir m_dir;
};

// A PNG's renderer as an image, so that its producer delivers the palette indexes.
class PngImage : public Extends<PngImage, Object, ui::Image> {
public:
    // The renderer is set up here, before anyone can ask for the size or the producer, since both
    // come straight from it.
    explicit PngImage(binformats::ObjectPng* png) : m_renderer(olv::make<binformats::PngRenderer>())
    {
        m_renderer->setup(png);
    }
    // The renderer is itself the producer, and this object keeps its own reference to it.
    Ref<ui::ImageProducer> getSource() override { return m_renderer; }
    int getWidth() override { return m_renderer->getWidth(); }
    int getHeight() override { return m_renderer->getHeight(); }

private:
    Ref<binformats::PngRenderer> m_renderer;
};

// Reads the whole file into memory first; the local references keep parser and source alive until
// parse returns. Result names the root type expected from that parser.
template <class Parser, class Result>
Ref<Result> parseFile(const std::string& file)
{
    auto parser = olv::make<Parser>();
    auto source = olv::make<MemoryInputStream>(readFileBytes(file));
    parser->setSource(source.get());
    return ref_cast<Result>(parser->parse("peer"));
}

TEST_F(BmpGifPeer, PalettePngsThroughTheirProducer)
{
    FileRgbs gifs;
    // The 200-colour PNG is interlaced, so its pixels are stored in passes and not simply from top
    // to bottom, and the GIF must still match.
    for (const auto& [colors, interlace] : {std::pair{"2", "None"}, {"16", "None"}, {"200", "PNG"}}) {
        SCOPED_TRACE(colors);
        const std::string png =
            make({"-size", "37x23", "-seed", "4", "plasma:fractal", "-alpha", "off", "-colors", colors,
                  "-interlace", interlace, std::string("PNG8:p") + colors + ".png"});
        const std::string gif = path(std::string("p") + colors + ".gif");
        auto image = olv::make<PngImage>(parseFile<binformats::ParserPng, binformats::ObjectPng>(png).get());
        binformats::saveImageAsGif(image.get(), gif);
        gifs.emplace_back(gif, magickRgb(png));
    }
    expectGifsOf(gifs);
}

TEST_F(BmpGifPeer, BitmapsOfOneFourAndEightBits)
{
    FileRgbs gifs, saves;
    // The width of 29 leaves padding in the rows at each depth: 29 bits take 4 bytes, 29 * 4 = 116
    // bits take 15 bytes padded to 16, and 29 bytes are padded to 32. A writer that took padding
    // for pixels would shift the picture.
    for (const auto& [colors, bits] : {std::pair{"2", 1}, {"16", 4}, {"200", 8}}) {
        SCOPED_TRACE(colors);
        const std::string bmp =
            make({"-size", "29x17", "gradient:red-blue", "-colors", colors, "-type", "Palette", "-compress",
                  "None", std::string("BMP3:b") + colors + ".bmp"});
        const Bytes file = readFileBytes(bmp);
        // A bitmap resource holds the bitmap without the 14-byte file header, so that is cut off
        // here.
        const Bytes dib(file.begin() + 14, file.end());
        // Byte 14 of the info header is the low byte of biBitCount. Checking it makes sure
        // ImageMagick really chose the depth this round is meant to cover.
        ASSERT_EQ(dib[14], bits);
        const std::string sourceRgb = magickRgb(bmp);
        const std::string gif = path(std::string("b") + colors + ".gif");
        saveBitmapAsGif(bitmapOf(dib).get(), gif);
        gifs.emplace_back(gif, sourceRgb);
        const std::string saved = path(std::string("saved") + colors + ".bmp");
        saveBitmapAsBmp(bitmapOf(dib).get(), saved);
        EXPECT_EQ(magickRgb(saved), sourceRgb);
        saves.emplace_back(saved, sourceRgb);
    }
    // ImageMagick has already read the saved BMPs in the loop, so they go in the second list,
    // which only PIL reads.
    expectGifsOf(gifs, saves);
}

TEST_F(BmpGifPeer, GifsEncodedAgainKeepTheirLastImage)
{
    const std::string still =
        make({"-size", "41x27", "-seed", "2", "plasma:fractal", "-colors", "64", "still.gif"});
    const std::string laced =
        make({"-size", "33x45", "gradient:green-white", "-colors", "7", "-interlace", "GIF", "laced.gif"});
    const std::string two = make({"-size", "20x10", "xc:black", "-fill", "white", "-draw",
                                  "rectangle 3,2 9,7", "-colors", "2", "two.gif"});
    // Two frames, plain red and then the plasma, so encoding the wrong one shows up at once in the
    // pixels.
    const std::string anim = make({"-size", "24x18", "-delay", "10", "xc:red", "-seed", "7", "plasma:fractal",
                                   "-colors", "32", "anim.gif"});
    FileRgbs gifs;
    for (const std::string& source : {still, laced, two, anim}) {
        SCOPED_TRACE(source);
        const std::string again = source + ".again.gif";
        writeFileAtomically(
            again,
            binformats::reencodeGif(parseFile<binformats::ParserGif, binformats::ObjectGif>(source).get()));
        // "[-1]" makes ImageMagick read the last image of the file, which for a still is its only
        // one.
        gifs.emplace_back(again, magickRgb(source + "[-1]"));
    }
    expectGifsOf(gifs);
}

TEST_F(BmpGifPeer, HeaderTreesHoldWhatIdentifyReports)
{
    // BMP3 has the plain 40-byte info header, while BMP lets ImageMagick choose a longer one.
    for (const char* format : {"BMP3", "BMP"}) {
        SCOPED_TRACE(format);
        const std::string bmp = make({"-size", "13x9", "gradient:white-black", "-colors", "16", "-type",
                                      "Palette", std::string(format) + ":h.bmp"});
        const std::string reported =
            runPeer({"/usr/bin/identify", "-format", "biWidth=%w biHeight=%h", bmp}).out;
        const std::vector<std::string> lines = outline(readFileBytes(bmp));
        std::string fields;
        // "  biWidth=0x0000000d (13)" reads as "biWidth=13".
        for (const std::string& line : lines)
            if (line.rfind("  biWidth=", 0) == 0 || line.rfind("  biHeight=", 0) == 0) {
                const std::size_t open = line.find('('), close = line.find(')');
                if (!fields.empty())
                    fields += ' ';
                // In the example the equals sign is at index 9, so a count of 8 from index 2 takes
                // "biWidth=" with its sign; the decimal between the brackets follows.
                fields += line.substr(2, line.find('=') - 1) + line.substr(open + 1, close - open - 1);
            }
        EXPECT_EQ(fields, reported);
        const Bytes file = readFileBytes(bmp);
        // The low two bytes of biSize are enough for these headers: a V5 header's 124 is 0x7C,
        // 0x00.
        const std::uint32_t infoSize = file[14] | file[15] << 8;
        // What exceeds 40 bytes shows up as a block of its own, so a 124-byte header must give
        // "Extra Header:84".
        if (infoSize > 40) {
            EXPECT_THAT(lines, ::testing::Contains("  Extra Header:" + std::to_string(infoSize - 40)));
        }
        EXPECT_THAT(lines, ::testing::Contains(HasSubstr("ColorTable:")));
    }
}

} // namespace
} // namespace olv::resources
