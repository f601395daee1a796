// The GIF readers, decoder and composition against files and readings of outside tools: GIFs
// written by ImageMagick's convert, optimised by gifsicle and built by gifbuild. The composed
// last frame equals `convert x.gif -coalesce` pixel for pixel, the first frame's indexes equal
// PIL's, the frames equal what `gifsicle --info` lists and the block view lists what giftext
// lists.
#include "GifTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifComposer.h"
#include "binformats/GifImageDecoder.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace olv::binformats {
namespace {

using namespace giftest;
using testing::kPython;
using testing::runPeer;
using testing::TempDir;
using testing::textWords;

const char* const kConvert = "/usr/bin/convert";

// The name is also the output file in the shared directory, so two recipes must not have the same
// one.
struct Recipe {
    const char* name;
    std::string convertArgs;  // made by convert with these arguments (the output name last)
    std::string gifsicleArgs; // then, when not empty, rewritten by gifsicle with these
};

// Each test calls this again to learn which files exist, so it has to give the same list each
// time.
std::vector<Recipe> recipes()
{
    // Three frames: a red one over the whole 30 by 20 screen, a smaller blue one at 5,3, and a
    // transparent one at 12,6 with two yellow points. Since the later two cover only part of the
    // screen, the result depends on how each frame is disposed of.
    const std::string frames =
        "-size 30x20 xc:red -page +5+3 -size 10x8 xc:blue "
        "-page +12+6 -size 8x8 xc:none -fill yellow -draw \"point 3,3\" -draw \"point 5,2\"";
    // The first frame covers only 10 by 10 pixels at 2,2, so most of the screen is never drawn and
    // has to get its content from the composition's starting state.
    const std::string small = "-page 30x20+2+2 -size 10x10 xc:blue -page +20+12 -size 5x5 xc:green";
    // The same picture shifted three times, so gifsicle has repeated pixels to drop. The
    // parentheses are separate words and reach convert as arguments of their own.
    const std::string moving = "rose: ( rose: -roll +6+0 ) ( rose: -roll +12+3 ) ( rose: -roll +3+9 )";
    std::vector<Recipe> r = {
        {"colors2.gif", "rose: -colors 2", ""},
        {"colors16.gif", "rose: -colors 16", ""},
        {"colors77.gif", "rose: -colors 77", ""},
        {"colors256.gif",
         "-size 61x37 gradient:red-blue -swirl 90 ( rose: -resize 61x37! ) -append -colors 256", ""},
        {"interlaced.gif", "rose: -colors 64 -interlace GIF", ""},
        {"transparent.gif",
         "-size 30x20 xc:none -fill red -draw \"circle 15,10 15,3\" -fill blue -draw \"point 2,2\"", ""},
        {"dispose-none.gif", "-delay 5 -dispose None " + frames, ""},
        {"dispose-background.gif", "-delay 5 -dispose Background " + frames, ""},
        {"dispose-previous.gif", "-delay 5 -dispose Previous " + frames, ""},
        {"local-tables.gif",
         "-delay 10 rose: -colors 8 ( rose: -negate -colors 8 ) ( rose: -flop -colors 20 )", ""},
        {"optimised.gif", "-delay 4 " + moving + " -colors 128", "-O3"},
        {"optimised-interlaced.gif", "-delay 4 " + moving + " -colors 40", "-O3 --interlace"},
        {"interlaced-frames.gif", "-delay 5 -dispose Background " + frames, "--interlace"},
        // First frames smaller than the screen, with and without a transparent index.
        {"small-first-previous.gif", "-delay 5 -dispose Previous " + small, ""},
        {"small-first-background.gif", "-delay 5 -dispose Background " + small, ""},
        {"small-first-transparent.gif",
         "-delay 5 -dispose None -page 30x20+2+2 -size 10x10 xc:none -fill red -draw \"point 1,1\" -page "
         "+20+12 "
         "-size 5x5 xc:green",
         ""},
    };
    return r;
}

// Each file is written by convert and, for some, rewritten by gifsicle.
void makeFiles(const TempDir& dir, const std::vector<Recipe>& list)
{
    for (const Recipe& r : list) {
        std::vector<std::string> argv = textWords(r.convertArgs);
        // Quoted drawing primitives stay one word.
        std::vector<std::string> joined;
        for (std::size_t i = 0; i < argv.size(); ++i) {
            // A word that opens with a quote takes in the following ones up to the closing quote:
            // "point and 3,3" become the single argument point 3,3. The inner loop moves i along,
            // so the joined words are not added a second time.
            if (!argv[i].empty() && argv[i][0] == '"') {
                std::string w = argv[i];
                while (w.back() != '"' && i + 1 < argv.size())
                    w += " " + argv[++i];
                joined.push_back(w.substr(1, w.size() - 2));
            } else {
                joined.push_back(argv[i]);
            }
        }
        // Turning dithering off has to come before the recipe's own arguments, because convert
        // applies a setting only to the operations after it.
        joined.insert(joined.begin(), {kConvert, "+dither"});
        joined.push_back(r.name);
        // Run inside the temporary directory, so the bare file name is enough for convert here and
        // for gifsicle below.
        runPeer(joined, dir.path().str());
        if (!r.gifsicleArgs.empty()) {
            // In batch mode gifsicle writes its result over the input file, so the recipe's name
            // then stands for the rewritten GIF.
            std::vector<std::string> g = {"gifsicle", "--batch"};
            for (const std::string& w : textWords(r.gifsicleArgs))
                g.push_back(w);
            g.push_back(r.name);
            runPeer(g, dir.path().str());
        }
    }
}

Bytes readFile(const String& path)
{
    return readFileBytes(path);
}

Ref<ObjectGif> parseFile(const String& path)
{
    return parseGif(readFile(path));
}

// The files are made once for the whole suite and shared through a static pointer. Tests must
// leave the recipes' files as they are; one that needs another file adds it under a new name.
class GifPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerGifClasses();
        s_dir = new TempDir();
        makeFiles(*s_dir, recipes());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        // Cleared so that nothing can reach the deleted directory through the pointer.
        s_dir = nullptr;
    }
    static TempDir* s_dir;
};

TempDir* GifPeer::s_dir = nullptr;

TEST_F(GifPeer, ShowEqualsTheLastCoalescedFrameOfConvert)
{
    for (const Recipe& r : recipes()) {
        SCOPED_TRACE(r.name);
        const String path = s_dir->path(r.name);
        const Ref<ObjectGif> gif = parseFile(path);
        ASSERT_TRUE(gif);
        const Ref<ui::MemoryImage> image = composeGif(gif.get());
        const int w = image->getWidth(), h = image->getHeight();
        // Coalescing makes each frame a full screen, and the rgba output is raw: four bytes a
        // pixel, the frames one after another with no header between them.
        const std::string theirs = runPeer({kConvert, path.str(), "-coalesce", "-depth", "8", "rgba:-"}).out;
        const std::size_t frameBytes = std::size_t(w) * std::size_t(h) * 4;
        ASSERT_GE(theirs.size(), frameBytes);
        // Any remainder would mean frames of another size, and the last frame's start worked out
        // below would then be wrong.
        ASSERT_EQ(theirs.size() % frameBytes, 0u) << "convert's frames are of the screen's size";
        // For three frames of 30 by 20, each takes 2400 bytes, so the last starts at byte 4800 of
        // 7200.
        const char* last = theirs.data() + theirs.size() - frameBytes;
        int differences = 0;
        // Stops after five differing pixels, so one wrong frame does not flood the log.
        for (int i = 0; i < w * h && differences < 5; ++i) {
            // Our pixel is one number with alpha in the top byte, then red, green and blue;
            // convert's is four bytes in the order red, green, blue, alpha.
            const std::uint32_t ours = image->pixels()[static_cast<std::size_t>(i)];
            const auto* p = reinterpret_cast<const std::uint8_t*>(last) + 4 * i;
            const std::uint32_t alpha = ours >> 24;
            // Where both are transparent the colour does not count.
            const bool same =
                alpha == p[3] && (alpha == 0 || (((ours >> 16) & 0xFF) == p[0] &&
                                                 ((ours >> 8) & 0xFF) == p[1] && (ours & 0xFF) == p[2]));
            if (!same) {
                ++differences;
                // Bytes are turned into int because a stream would print them as characters.
                ADD_FAILURE() << r.name << " pixel " << i % w << "," << i / w << ": ours " << std::hex << ours
                              << ", convert's " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " "
                              << int(p[3]);
            }
        }
    }
}

// PIL's first frame, cropped to the frame's rectangle: "left top width height" then the indexes.
const char* const kPilScript = R"(
import sys
from PIL import Image
for name in sys.argv[1:]:
    im = Image.open(name)
    box = im.tile[0][1]
    im.load()
    data = list(im.crop(box).getdata())
    print(name, box[0], box[1], box[2] - box[0], box[3] - box[1], ' '.join(map(str, data)))
)";

TEST_F(GifPeer, FirstFrameIndexesEqualPils)
{
    // One Python run handles all the files, with their names as further arguments, and prints one
    // line for each.
    std::vector<std::string> argv = {kPython, "-c", kPilScript};
    for (const Recipe& r : recipes())
        argv.push_back(r.name);
    const std::string out = runPeer(argv, s_dir->path().str()).out;
    std::istringstream lines(out);
    std::string line;
    int files = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string name;
        // These five values come first on the line; what remains in the stream after them is the
        // list of indexes.
        int left, top, width, height;
        in >> name >> left >> top >> width >> height;
        SCOPED_TRACE(name);
        ++files;
        const Ref<ObjectGif> gif = parseFile(s_dir->path(String(name)));
        ASSERT_TRUE(gif);
        auto decoder = make<GifImageDecoder>();
        // The frame is named here because the form without one decodes the last image, while the
        // script reads the first.
        decoder->configure(gif.get(), gif->getFrames().front());
        EXPECT_EQ(decoder->getWidth(), width);
        EXPECT_EQ(decoder->getHeight(), height);
        const Bytes ours = decoder->decodeIndexes();
        // Reads the rest of the line as numbers and narrows each to a byte, which loses nothing
        // since GIF indexes run from 0 to 255.
        const Bytes theirs{std::istream_iterator<int>(in), std::istream_iterator<int>()};
        // Compared as one truth value, so a failure prints a short message and not two lists of
        // thousands of numbers.
        EXPECT_TRUE(ours == theirs) << "indexes differ";
    }
    // The loop checks only the lines it receives, so without this count a script that printed
    // nothing would pass.
    EXPECT_EQ(files, int(recipes().size()));
}

// The common form of a frame for both sides. The defaults stand for what gifsicle leaves out of
// its listing: offset 0,0, disposal 0, and -1 for no transparent index.
struct InfoFrame {
    int width = 0, height = 0, left = 0, top = 0, disposal = 0, transparent = -1;
    bool interlaced = false;
    // Compares all fields, so a new one has to be filled from both gifsicle's text and our parser.
    bool operator==(const InfoFrame&) const = default;
};

// Lets the test framework print a differing frame in words.
std::ostream& operator<<(std::ostream& os, const InfoFrame& f)
{
    return os << f.width << "x" << f.height << " at " << f.left << "," << f.top << " disposal " << f.disposal
              << " transparent " << f.transparent << (f.interlaced ? " interlaced" : "");
}

// Walks the listing line by line: an image line opens a new frame, and a later line with a
// disposal belongs to the frame opened last.
std::vector<InfoFrame> gifsicleFrames(const std::string& info)
{
    std::vector<InfoFrame> frames;
    std::istringstream lines(info);
    std::string line;
    const std::regex image(R"(\+ image #\d+ (\d+)x(\d+)(.*))");
    const std::regex at(R"( at (\d+),(\d+))");
    const std::regex transparent(R"( transparent (\d+))");
    const std::regex disposal(R"(disposal (\w+))");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, image)) {
            InfoFrame f;
            f.width = std::stoi(m[1]);
            f.height = std::stoi(m[2]);
            // Copied out first, because the searches below overwrite m, and their matches point
            // into the string searched, which must therefore outlive them.
            const std::string rest = m[3];
            // The offset is looked for separately because it may be absent; the frame then keeps
            // 0,0.
            if (std::regex_search(rest, m, at))
                f.left = std::stoi(m[1]), f.top = std::stoi(m[2]);
            if (std::regex_search(rest, m, transparent))
                f.transparent = std::stoi(m[1]);
            f.interlaced = rest.find("interlaced") != std::string::npos;
            frames.push_back(f);
        } else if (!frames.empty() && std::regex_search(line, m, disposal)) {
            const std::string d = m[1];
            // Turns gifsicle's words into the numbers a GIF stores: asis is 1, background 2,
            // previous 3, and any other word counts as 0.
            frames.back().disposal = d == "asis" ? 1 : d == "background" ? 2 : d == "previous" ? 3 : 0;
        }
    }
    return frames;
}

TEST_F(GifPeer, FramesEqualGifsicleInfo)
{
    for (const Recipe& r : recipes()) {
        SCOPED_TRACE(r.name);
        const Ref<ObjectGif> gif = parseFile(s_dir->path(r.name));
        ASSERT_TRUE(gif);
        std::vector<InfoFrame> ours;
        for (const GifFrame& frame : gif->getFrames()) {
            // Points at the frame's image descriptor. Byte 0 is the block's introducer, so left,
            // top, width and height are the words at 1, 3, 5 and 7, and the flags are byte 9.
            const std::uint8_t* d = gif->getData() + frame.descriptor;
            // Disposal and transparency are not part of the descriptor; they come from the graphic
            // control that goes with the frame.
            const GifFrameControl control = gifFrameControl(*gif, frame);
            InfoFrame f;
            f.left = gif::readWord(d + 1), f.top = gif::readWord(d + 3);
            f.width = gif::readWord(d + 5), f.height = gif::readWord(d + 7);
            f.interlaced = gif::isInterlaced(d[9]);
            f.disposal = control.disposal;
            f.transparent = control.transparentIndex;
            ours.push_back(f);
        }
        // Comparing the whole lists also catches a missing, extra or misplaced frame.
        EXPECT_EQ(ours, gifsicleFrames(runPeer({"gifsicle", "--info", s_dir->path(r.name).str()}).out));
    }
}

// giftext's blocks as lines: the extension codes and each image's geometry.
std::vector<std::string> giftextBlocks(const std::string& text)
{
    // Blocks are kept in the order of the text, so the comparison with our view checks their
    // sequence as well as their content.
    std::vector<std::string> blocks;
    std::istringstream lines(text);
    std::string line;
    const std::regex extension(R"(\(Ext Code = (\d+))");
    // A line with Left = 5, Top = 3, Width = 10, Height = 8 becomes "image 5 3 10 8".
    const std::regex image(R"(Left = (\d+), Top = (\d+), Width = (\d+), Height = (\d+))");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, extension))
            blocks.push_back("ext " + std::string(m[1]));
        else if (std::regex_search(line, m, image))
            blocks.push_back("image " + std::string(m[1]) + " " + std::string(m[2]) + " " +
                             std::string(m[3]) + " " + std::string(m[4]));
    }
    return blocks;
}

// Our view's blocks in the same terms.
std::vector<std::string> viewBlocks(ObjectByteArray* root)
{
    // Maps the names of our view to the label bytes giftext prints in decimal: GraphicControl is
    // 0xF9 and becomes "ext 249". Children with other names, apart from Image, are left out of the
    // list.
    static const std::map<std::string, int> labels = {
        {"GraphicControl", 0xF9}, {"Comment", 0xFE}, {"Application", 0xFF}, {"PlainText", 0x01}};
    std::vector<std::string> blocks;
    for (const auto& child : *root) {
        const std::string name = child->toString().str();
        if (const auto label = labels.find(name); label != labels.end()) {
            blocks.push_back("ext " + std::to_string(label->second));
        } else if (name == "Image") {
            std::map<std::string, std::string> fields;
            for (const auto& p : *static_cast<ObjectVector*>(child.get())) {
                const std::string text = p->toString().str();
                // The name stands before " = " and the plain number in the last parentheses: "left
                // = X (5)" gives 5 for left. The length subtracts 2 for the two parentheses.
                const auto eq = text.find(" = ");
                const auto paren = text.rfind('(');
                if (eq != std::string::npos && paren != std::string::npos)
                    fields[text.substr(0, eq)] = text.substr(paren + 1, text.size() - paren - 2);
            }
            // A field that was not found reads as an empty string here, so the lists differ and
            // the test fails with the text in view.
            blocks.push_back("image " + fields["left"] + " " + fields["top"] + " " + fields["width"] + " " +
                             fields["height"]);
        }
    }
    return blocks;
}

// A file with a comment, a plain-text and an application extension, made by gifbuild.
const char* const kGifbuildText = R"(screen width 6
screen height 3
screen colors 4
screen background 0
pixel aspect byte 0

screen map
	rgb 000 000 000 is 0
	rgb 255 000 000 is 1
	rgb 000 255 000 is 2
	rgb 000 000 255 is 3
end

comment
a comment line
and another one
end

plaintext
	grid left 0
	grid top 0
	text 'hi'
end

netscape loop 0

image # 1
image left 1
image top 0
image bits 3 by 2
012
321
)";

TEST_F(GifPeer, BlocksEqualGiftext)
{
    std::vector<std::string> names;
    for (const Recipe& r : recipes())
        names.push_back(r.name);
    // Adds a file to the recipes' list, with extension kinds that need not occur in convert's
    // output.
    const String built = s_dir->write("built.txt", kGifbuildText);
    // gifbuild prints the GIF itself to its standard output. The string holds binary data with
    // zero bytes, so it is copied by its iterators below and not as a C string.
    const std::string gif = runPeer({"gifbuild", built.str()}).out;
    const Bytes builtBytes(gif.begin(), gif.end());
    writeFileAtomically(s_dir->path("built.gif"), builtBytes);
    names.push_back("built.gif");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const String path = s_dir->path(String(name));
        const Ref<ObjectByteArray> root = viewGif(readFile(path));
        ASSERT_TRUE(root);
        const std::vector<std::string> theirs = giftextBlocks(runPeer({"giftext", path.str()}).out);
        // If giftext's wording no longer matched the patterns, both lists could be empty and
        // equal; this makes sure there is something to compare.
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(viewBlocks(root.get()), theirs);
        // Nothing is left over after the trailer.
        EXPECT_EQ(root->get(root->size() - 1)->toString(), "Trailer");
    }
    // The built file's picture: the image at its offset on a screen of the background colour.
    const Ref<ui::MemoryImage> image = composeGif(parseFile(s_dir->path("built.gif")).get());
    // The 3 by 2 image starts at 1,0, so pixel 0,0 lies outside it and shows background entry 0,
    // black. Pixel 2,0 is column 1 of the row 012, entry 1, red; pixel 2,1 is column 1 of the row
    // 321, entry 2, green.
    EXPECT_EQ(image->getPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(image->getPixel(2, 0), 0xFFFF0000u);
    EXPECT_EQ(image->getPixel(2, 1), 0xFF00FF00u);
}

} // namespace
} // namespace olv::binformats
