// The .psd readers and renderer against files and readings of outside tools: PSDs written by
// ImageMagick's convert (RGB, RGBA, grey, palette, RLE and raw, layered with offsets and
// alpha, 16-bit flattened). The composite equals `convert 'x.psd[0]' rgba:-` pixel for pixel
// (16-bit within one step), each layer equals `convert 'x.psd[i]'` with its offsets, and the
// model's layers, bounds, channels, compressions and resource ids equal what psd-tools reads.
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPsd.h"
#include "binformats/PsdRenderer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>
#include <utility>

namespace olv::binformats {
namespace {

using testing::kPython;
using testing::runPeer;
using testing::TempDir;
using testing::textLines;
using testing::textWords;

const char* const kConvert = "/usr/bin/convert";

struct Recipe {
    const char* name;
    std::string args; // convert's arguments before the output name
    int tolerance;    // the most a sample may differ from convert's reading
    // Compared with the image before it was written: convert cannot read its own palette files,
    // and reading a composite with transparency it changes the colours of the pixels that are
    // not opaque, so that its reading no longer equals what it wrote.
    bool fromSource = false;
    // This convert reads neither the layers of its palette files nor its 16-bit layers.
    bool layersReadable = true;
};

std::vector<Recipe> recipes()
{
    const std::string layers =
        "-size 60x40 gradient:yellow-blue "
        "-page +5+7 -size 20x16 xc:rgba(255,0,0,0.5) "
        "-page +30+20 -size 24x12 gradient:green-white "
        "-page +50+2 -size 6x6 xc:none -fill magenta -draw \"point 2,2\" -draw \"point 4,1\" ";
    return {
        {"rgb.psd", "-size 40x30 gradient:red-blue -depth 8", 0},
        {"rgba.psd", "-size 40x30 xc:none -fill red -draw \"circle 20,15 20,5\" -depth 8", 0, true},
        {"grey.psd", "-size 40x30 gradient:white-black -colorspace Gray -depth 8", 0},
        {"palette.psd", "rose: -type Palette -depth 8", 0, true, false},
        {"rle.psd", "rose: -compress RLE -depth 8", 0},
        {"raw.psd", "rose: -compress None -depth 8", 0},
        {"layered.psd", layers + "-depth 8", 0},
        {"layered-raw.psd", layers + "-compress None -depth 8", 0},
        {"deep.psd", "-size 40x30 gradient:red-blue -depth 16", 1, false, false},
    };
}

// A recipe's words: blanks split, double quotes keep a word together.
std::vector<std::string> argWords(const std::string& args)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : args) {
        if (c == '"') {
            quoted = !quoted, any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear(), any = false;
        } else {
            word += c, any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

class PsdPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPsdClasses();
    }

    std::string build(const Recipe& recipe)
    {
        std::vector<std::string> argv = {kConvert};
        for (const std::string& w : argWords(recipe.args))
            argv.push_back(w);
        argv.push_back(recipe.name);
        runPeer(argv, m_dir.path().str());
        return m_dir.path().str() + "/" + recipe.name;
    }

    Ref<ObjectPsd> parse(const std::string& path)
    {
        m_bytes = olv::make<MemoryInputStream>(readFileBytes(path.c_str()));
        auto parser = olv::make<ParserPsd>();
        parser->setSource(m_bytes.get());
        return ref_cast<ObjectPsd>(parser->parse(path.c_str()));
    }

    TempDir m_dir;
    Ref<MemoryInputStream> m_bytes;
};

// convert's reading of image `index` of the file: its size, offsets and RGBA bytes.
struct Reading {
    int width = 0, height = 0, x = 0, y = 0;
    std::string rgba;
};

// One run of convert for the image's figures and its pixels (a start of convert costs more than
// most readings): `argv` ends with the image; the line `format` prints comes before the bytes.
std::pair<std::vector<std::string>, std::string> printedAndRgba(std::vector<std::string> argv,
                                                                const char* format)
{
    argv.insert(argv.end(), {"-print", std::string(format) + "\n", "-depth", "8", "rgba:-"});
    const std::string out = runPeer(argv).out;
    const std::size_t end = out.find('\n');
    if (end == std::string::npos)
        return {textWords(out), {}};
    return {textWords(out.substr(0, end)), out.substr(end + 1)};
}

Reading readWithConvert(const std::string& path, int index)
{
    const std::string image = path + "[" + std::to_string(index) + "]";
    Reading r;
    std::vector<std::string> geometry;
    std::tie(geometry, r.rgba) = printedAndRgba({kConvert, image}, "%w %h %X %Y");
    EXPECT_EQ(geometry.size(), 4u);
    if (geometry.size() == 4) {
        r.width = std::stoi(geometry[0]), r.height = std::stoi(geometry[1]);
        r.x = std::stoi(geometry[2]), r.y = std::stoi(geometry[3]);
    }
    return r;
}

// Compares every sample; answers how many differ by more than the tolerance.
int compare(ui::MemoryImage& image, const Reading& reading, int tolerance, const std::string& what)
{
    EXPECT_EQ(image.getWidth(), reading.width) << what;
    EXPECT_EQ(image.getHeight(), reading.height) << what;
    const std::size_t pixels =
        static_cast<std::size_t>(reading.width) * static_cast<std::size_t>(reading.height);
    if (reading.rgba.size() != pixels * 4 || image.pixels().size() != pixels) {
        ADD_FAILURE() << what << ": " << reading.rgba.size() << " bytes from convert";
        return 1;
    }
    int bad = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = image.pixels()[i];
        const int ours[4] = {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
                             static_cast<int>(p & 255), static_cast<int>(p >> 24)};
        for (int k = 0; k < 4; ++k) {
            const int theirs = static_cast<unsigned char>(reading.rgba[4 * i + static_cast<std::size_t>(k)]);
            if (std::abs(ours[k] - theirs) > tolerance && bad++ < 3)
                ADD_FAILURE() << what << " pixel " << i << " sample " << k << ": " << ours[k] << " against "
                              << theirs;
        }
    }
    return bad;
}

TEST_F(PsdPeer, CompositeAndLayersEqualConvertsReading)
{
    for (const Recipe& recipe : recipes()) {
        const std::string path = build(recipe);
        const Ref<ObjectPsd> document = parse(path);
        ASSERT_TRUE(document) << recipe.name;
        Ref<ui::MemoryImage> image;
        ASSERT_NO_THROW(image = ref_cast<ui::MemoryImage>(renderPsd(document.get()))) << recipe.name;
        Reading composite;
        if (recipe.fromSource) {
            std::vector<std::string> argv = {kConvert};
            for (const std::string& w : argWords(recipe.args))
                argv.push_back(w);
            std::vector<std::string> size;
            std::tie(size, composite.rgba) = printedAndRgba(argv, "%w %h");
            ASSERT_EQ(size.size(), 2u) << recipe.name;
            composite.width = std::stoi(size[0]), composite.height = std::stoi(size[1]);
        } else {
            composite = readWithConvert(path, 0);
        }
        EXPECT_EQ(compare(*image, composite, recipe.tolerance, recipe.name), 0);
        if (!recipe.layersReadable)
            continue;
        for (int i = 0; i < document->getLayerCount(); ++i) {
            const std::string what = std::string(recipe.name) + " layer " + std::to_string(i);
            const ObjectPsdLayer* layer = document->getLayer(i);
            const Reading reading = readWithConvert(path, i + 1);
            EXPECT_EQ(layer->left(), reading.x) << what;
            EXPECT_EQ(layer->top(), reading.y) << what;
            ASSERT_NO_THROW(image = ref_cast<ui::MemoryImage>(renderPsdLayer(document->getLayer(i)))) << what;
            EXPECT_EQ(compare(*image, reading, 0, what), 0);
        }
    }
}

TEST_F(PsdPeer, LayeredFilesHoldTheirLayers)
{
    const Recipe layered = recipes()[6];
    const Ref<ObjectPsd> document = parse(build(layered));
    ASSERT_TRUE(document);
    EXPECT_EQ(std::string(layered.name), "layered.psd");
    EXPECT_EQ(document->getLayerCount(), 3);
}

// The model as lines, in the form the psd-tools script below prints.
std::vector<std::string> modelLines(const ObjectPsd& document)
{
    std::vector<std::string> lines;
    const std::uint8_t* data = document.getData();
    for (std::int64_t at : document.getResources())
        lines.push_back("resource " + std::to_string(data[at + 4] << 8 | data[at + 5]));
    lines.push_back("layers " + std::to_string(document.getLayerCount()));
    for (int i = 0; i < document.getLayerCount(); ++i) {
        const ObjectPsdLayer* layer = document.getLayer(i);
        std::ostringstream line;
        line << "layer " << layer->top() << " " << layer->left() << " " << layer->bottom() << " "
             << layer->right();
        lines.push_back(line.str());
        for (std::size_t c = 0; c < layer->getChannels().size(); ++c) {
            const PsdChannel& channel = layer->getChannels()[c];
            const std::int64_t info = layer->getChannelInfo()[c];
            const std::uint32_t length = static_cast<std::uint32_t>(
                data[info + 2] << 24 | data[info + 3] << 16 | data[info + 4] << 8 | data[info + 5]);
            lines.push_back("channel " + std::to_string(channel.id) + " " + std::to_string(length) + " " +
                            std::to_string(channel.compression));
        }
    }
    lines.push_back("composite " + std::to_string(document.getChannels().empty()
                                                      ? -1
                                                      : document.getChannels()[0].compression));
    return lines;
}

// Each file's model after a line "file <path>": one start of Python and psd-tools, which take
// the better part of a second to start, for every file.
const char* const kPsdTools = R"(
import sys
from psd_tools.psd import PSD
for path in sys.argv[1:]:
    print('file', path)
    try:
        with open(path, 'rb') as f:
            psd = PSD.read(f)
        for key in psd.image_resources.keys():
            print('resource', int(key))
        info = psd.layer_and_mask_information.layer_info
        records = info.layer_records if info is not None and info.layer_records is not None else []
        print('layers', len(records))
        for i, record in enumerate(records):
            print('layer', record.top, record.left, record.bottom, record.right)
            for k, channel in enumerate(record.channel_info):
                print('channel', int(channel.id), channel.length, int(info.channel_image_data[i][k].compression))
        print('composite', int(psd.image_data.compression))
    except Exception as e:
        print('psd-tools failed:', repr(e))
)";

TEST_F(PsdPeer, ModelEqualsWhatPsdToolsReads)
{
    std::vector<std::pair<std::string, std::string>> files; // recipe name, path
    for (const Recipe& recipe : recipes()) {
        // psd-tools refuses the layered files of this convert, whose layers given with -page
        // carry the blend key "mron".
        if (std::string(recipe.name).starts_with("layered"))
            continue;
        files.emplace_back(recipe.name, build(recipe));
    }
    std::vector<std::string> argv = {kPython, "-c", kPsdTools};
    for (const auto& [name, path] : files)
        argv.push_back(path);
    std::map<std::string, std::vector<std::string>> theirs;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : textLines(runPeer(argv).out)) {
        if (line.starts_with("file "))
            current = &theirs[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    for (const auto& [name, path] : files) {
        const Ref<ObjectPsd> document = parse(path);
        ASSERT_TRUE(document) << name;
        EXPECT_EQ(modelLines(*document), theirs[path]) << name;
    }
}

// psd-tools writes composites with zip, with and without prediction: they equal the pixels
// it was given.
const char* const kPsdToolsZip = R"(
import sys
from psd_tools import PSDImage
from psd_tools.constants import Compression
from PIL import Image
image = Image.new('RGBA', (37, 23))
image.putdata([(x * 7 % 256, y * 11 % 256, (x * y) % 256, 255 - x - y) for y in range(23) for x in range(37)])
PSDImage.frompil(image, compression=Compression(int(sys.argv[2]))).save(sys.argv[1])
sys.stdout.buffer.write(image.tobytes())
)";

TEST_F(PsdPeer, ZipCompositesEqualTheirPixels)
{
    for (const char* compression : {"2", "3"}) {
        const std::string path = m_dir.path().str() + "/zip" + compression + ".psd";
        Reading source;
        source.width = 37, source.height = 23;
        source.rgba = runPeer({kPython, "-c", kPsdToolsZip, path, compression}).out;
        const Ref<ObjectPsd> document = parse(path);
        ASSERT_TRUE(document) << compression;
        ASSERT_FALSE(document->getChannels().empty());
        EXPECT_EQ(document->getChannels()[0].compression, std::stoi(compression));
        Ref<ui::MemoryImage> image;
        ASSERT_NO_THROW(image = ref_cast<ui::MemoryImage>(renderPsd(document.get()))) << compression;
        EXPECT_EQ(compare(*image, source, 0, path), 0);
    }
}

} // namespace
} // namespace olv::binformats
