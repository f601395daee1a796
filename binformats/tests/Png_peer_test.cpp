// The PNG renderer and chunk view against ImageMagick and pngcheck: files written by convert
// and by a Python script render pixel for pixel as `convert x.png -depth 8 rgba:-` reads
// them, and the chunk views list what `pngcheck -v` lists.
#include "PngTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace olv::binformats {
namespace {

using namespace pngtest;
using testing::kPython;
using testing::runPeer;
using testing::TempDir;
using testing::textWords;

const char* const kConvert = "/usr/bin/convert";

struct Recipe {
    const char* name;
    const char* source; // colour, grey or alpha: 23 x 17 images made first
    std::string args;
};

// Colour type and bit depth asked of convert as "type/depth". Without a background colour of
// its own a palette keeps the colours asked for (so that the depth fits), and png8 writes a
// palette with tRNS for an image with alpha.
std::vector<Recipe> convertRecipes()
{
    auto typed = [](const char* pair) {
        const std::string p = pair;
        return "-define png:color-type=" + p.substr(0, 1) + " -define png:bit-depth=" + p.substr(2);
    };
    const std::string noBackground = " -define png:exclude-chunk=bKGD ";
    const std::string png8 = " -define png:format=png8 ";
    const std::string adam7 = " -interlace PNG ";
    std::vector<Recipe> r = {
        {"grey1.png", "grey", "-threshold 50% " + typed("0/1")},
        {"grey2.png", "grey", "-posterize 4 " + typed("0/2")},
        {"grey4.png", "grey", "-posterize 16 " + typed("0/4")},
        {"grey8.png", "grey", typed("0/8")},
        {"grey16.png", "grey", "-depth 16 " + typed("0/16")},
        {"grey8-key.png", "grey", "-transparent gray(58) " + typed("0/8")},
        {"rgb8.png", "colour", typed("2/8")},
        {"rgb8-from-grey.png", "grey", typed("2/8")},
        {"rgb16.png", "colour", "-depth 16 " + typed("2/16")},
        {"rgb8-key.png", "colour", "-transparent srgb(68,57,44) " + typed("2/8")},
        {"palette1.png", "colour", "-colors 2" + noBackground + typed("3/1")},
        {"palette2.png", "colour", "-colors 4" + noBackground + typed("3/2")},
        {"palette4.png", "colour", "-colors 16" + noBackground + typed("3/4")},
        {"palette8.png", "colour", "-colors 40 " + typed("3/8")},
        {"palette8-from-grey.png", "grey", typed("3/8")},
        {"palette8-alpha.png", "alpha", png8},
        {"palette4-alpha.png", "alpha", "-colors 12 -define png:bit-depth=4" + noBackground + png8},
        {"greyalpha8.png", "alpha", "-colorspace gray " + typed("4/8")},
        {"greyalpha16.png", "alpha", "-colorspace gray -depth 16 " + typed("4/16")},
        {"rgba8.png", "alpha", typed("6/8")},
        {"rgba16.png", "alpha", "-depth 16 " + typed("6/16")},
        {"grey1-adam7.png", "grey", "-threshold 50%" + adam7 + typed("0/1")},
        {"palette4-adam7.png", "colour", "-colors 16" + adam7 + noBackground + typed("3/4")},
        {"palette8-alpha-adam7.png", "alpha", adam7 + png8},
        {"greyalpha8-adam7.png", "alpha", "-colorspace gray" + adam7 + typed("4/8")},
        {"rgb16-adam7.png", "colour", "-depth 16" + adam7 + typed("2/16")},
        {"rgba8-adam7.png", "alpha", adam7 + typed("6/8")},
    };
    static const char* const filters[] = {"filter0.png", "filter1.png", "filter2.png",
                                          "filter3.png", "filter4.png", "filter5.png"};
    for (int f = 0; f <= 5; ++f)
        r.push_back({filters[f], "colour", "-define png:compression-filter=" + std::to_string(f)});
    return r;
}

// One convert run makes the three sources and writes every recipe from them, without
// dithering (slow, and of no use here). Definitions outlive parentheses, and removing one
// that is not there is an error, so each recipe first sets and removes every definition the
// recipes use.
void writeWithConvert(const TempDir& dir, const std::vector<Recipe>& recipes)
{
    std::string command =
        "-respect-parentheses +dither rose: -resize 23x17! -write mpr:colour -colorspace gray "
        "-write mpr:grey +delete mpr:colour ( -size 23x17 gradient: ) -alpha off "
        "-compose copy_opacity -composite -write mpr:alpha +delete";
    for (const Recipe& r : recipes) {
        command += std::string(" ( mpr:") + r.source;
        for (const char* key :
             {"png:color-type", "png:bit-depth", "png:exclude-chunk", "png:compression-filter", "png:format"})
            command += std::string(" -define ") + key + "=0 +define " + key;
        command += " " + r.args + " -write " + r.name + " +delete )";
    }
    std::vector<std::string> argv = textWords(command + " xc:black null:");
    argv.insert(argv.begin(), kConvert);
    runPeer(argv, dir.path().str());
}

std::vector<std::string> pngNames(const String& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.str()))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Our pixels as R, G, B, A bytes.
Bytes rgbaOf(const std::vector<std::uint32_t>& argb)
{
    Bytes out;
    out.reserve(argb.size() * 4);
    for (std::uint32_t p : argb)
        out.insert(out.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    return out;
}

// Renders every file beside what one convert run gives for all of them; 16-bit samples may
// round to the neighbouring 8-bit step.
void expectConvertsPixels(const TempDir& dir, const std::vector<std::string>& names)
{
    std::vector<std::string> argv = {kConvert};
    argv.insert(argv.end(), names.begin(), names.end());
    argv.insert(argv.end(), {"-depth", "8", "+adjoin", "rgba:reference-%d.rgba"});
    runPeer(argv, dir.path().str());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const Bytes file = readFileBytes(dir.path(names[i]));
        const Bytes expected = readFileBytes(dir.path(String::format("reference-%zu.rgba", i)));
        Bytes ours;
        try {
            ours = rgbaOf(renderPixels(file));
        } catch (const Throwable& e) {
            ADD_FAILURE() << e.getMessage().str();
            continue;
        }
        ASSERT_EQ(ours.size(), expected.size());
        const int tolerance = parsePng(file)->getImageHeader().data()[8] == 16 ? 1 : 0;
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < ours.size(); ++k)
            if (std::abs(int(ours[k]) - int(expected[k])) > tolerance && wrong++ == 0)
                ADD_FAILURE() << "byte " << k << " (pixel " << k / 4 << ") is " << int(ours[k])
                              << ", convert gives " << int(expected[k]);
        EXPECT_EQ(wrong, 0u);
    }
}

class PngPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPngClasses();
    }
    TempDir m_dir;
};

TEST_F(PngPeer, RendersWhatConvertWritesAsConvertReadsIt)
{
    const std::vector<Recipe> recipes = convertRecipes();
    writeWithConvert(m_dir, recipes);
    const std::vector<std::string> names = pngNames(m_dir.path());
    ASSERT_EQ(names.size(), recipes.size());
    // convert may quietly choose other forms than asked: every allowed pair must turn up.
    std::set<std::pair<int, int>> forms;
    bool interlaced = false, transparency = false;
    for (const std::string& name : names) {
        Ref<ObjectPng> png = parsePng(readFileBytes(m_dir.path(name)));
        ASSERT_TRUE(png) << name;
        const std::uint8_t* h = png->getImageHeader().data().data();
        forms.insert({h[9], h[8]});
        interlaced |= h[12] == 1;
        transparency |= png->getTransparency() && h[9] == 3;
    }
    EXPECT_EQ(forms, (std::set<std::pair<int, int>>{{0, 1},
                                                    {0, 2},
                                                    {0, 4},
                                                    {0, 8},
                                                    {0, 16},
                                                    {2, 8},
                                                    {2, 16},
                                                    {3, 1},
                                                    {3, 2},
                                                    {3, 4},
                                                    {3, 8},
                                                    {4, 8},
                                                    {4, 16},
                                                    {6, 8},
                                                    {6, 16}}));
    EXPECT_TRUE(interlaced);
    EXPECT_TRUE(transparency);
    expectConvertsPixels(m_dir, names);
}

TEST_F(PngPeer, RendersHandMadeFilesAsConvertReadsThem)
{
    runPeer({kPython, OLV_BINFORMATS_TEST_DATA "/png_fixtures.py", m_dir.path().str()});
    const std::vector<std::string> names = pngNames(m_dir.path());
    ASSERT_GT(names.size(), 100u);
    expectConvertsPixels(m_dir, names);
}

// pngcheck -v prints "  chunk IHDR at offset 0x0000c, length 13" per chunk, each file under
// a "File: name (n bytes)" line.
std::map<std::string, std::vector<std::string>> pngcheckChunks(const std::string& output)
{
    std::map<std::string, std::vector<std::string>> chunks;
    std::istringstream in(output);
    std::string line, current;
    while (std::getline(in, line)) {
        char type[5] = {};
        unsigned offset = 0, length = 0;
        if (line.starts_with("File: "))
            current = line.substr(6, line.find(' ', 6) - 6);
        else if (std::sscanf(line.c_str(), " chunk %4s at offset 0x%x, length %u", type, &offset, &length) ==
                 3)
            chunks[current].push_back(std::string(type) + " " + std::to_string(length));
    }
    return chunks;
}

// One pngcheck run per folder: after a file with a small zlib window it reports a data error
// in the next file with one-byte IDAT chunks, so the two sets are checked apart.
void expectPngchecksChunks(const String& folder)
{
    const std::vector<std::string> names = pngNames(folder);
    std::vector<std::string> argv = {"pngcheck", "-v"};
    argv.insert(argv.end(), names.begin(), names.end());
    const auto listed = pngcheckChunks(runPeer(argv, folder.str()).out);
    ASSERT_EQ(listed.size(), names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Ref<Object> view = parseWith<ViewerPng>(readFileBytes(folder + "/" + name));
        ASSERT_TRUE(view);
        std::vector<std::string> ours;
        auto& root = static_cast<ObjectByteArray&>(*view);
        for (int i = 1; i < root.size(); ++i) {
            const Ref<VectorObject> fields = static_cast<ObjectProperties*>(root.get(i))->getProperties();
            ours.push_back(root.get(i)->toString().str() + " " +
                           std::to_string(static_cast<ObjectPropValue*>(fields->get(0))->getValue()));
        }
        EXPECT_EQ(ours, listed.at(name));
    }
}

TEST_F(PngPeer, ChunkViewsListWhatPngcheckLists)
{
    writeWithConvert(m_dir, convertRecipes());
    runPeer({kPython, OLV_BINFORMATS_TEST_DATA "/png_fixtures.py", m_dir.mkdir("hand").str()});
    expectPngchecksChunks(m_dir.path());
    expectPngchecksChunks(m_dir.path("hand"));
}

} // namespace
} // namespace olv::binformats
