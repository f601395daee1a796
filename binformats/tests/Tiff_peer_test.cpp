// The TIFF reader against files of ImageMagick's convert rewritten by libtiff's tiffcp in both
// byte orders, with every compression, strips and tiles, chunky and separate planes, grey,
// palette, RGB, CMYK and YCbCr pictures, and multi-page files. Every directory's entries
// (tags, types, counts and values) equal what tiffdump lists, and the directories are as
// many as tiffinfo finds.
#include "RiffTiffTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

namespace olv::binformats {
namespace {

using namespace rifftiff;
using testing::runPeer;
using testing::TempDir;
using testing::textLines;
using testing::textWords;

// Only this tool is named by its full path; the tiffcp, tiffdump and tiffinfo calls below give a
// bare program name.
const char* const kConvert = "/usr/bin/convert";

// One directory entry in the form both listings are reduced to. The values stay text, because the
// two sides print them differently and expectSameValues has to reconcile them.
struct Entry {
    int tag = 0, type = 0;
    long count = 0;
    std::string values;
};

using Directory = std::vector<Entry>;

// The directories tiffdump lists: "Name (tag) TYPE (type) count<values>".
std::vector<Directory> dumped(const std::string& path)
{
    // The tag has two forms: a named one such as "ImageWidth (256)" fills group 1, a nameless one
    // such as "700 (0x2bc)" fills group 2. Groups 3 to 5 are the type, the count and the values.
    // The values group is greedy and ends only at the line's last ">", so a text that itself
    // contains ">" is kept whole.
    static const std::regex entryLine(
        R"(^(?:\S+ \((\d+)\)|(\d+) \(0x[0-9a-f]+\)) \S+ \((\d+)\) (\d+)<(.*)>$)");
    std::vector<Directory> out;
    for (const std::string& line : textLines(runPeer({"tiffdump", path}).out)) {
        // A "Directory " line opens a new list and entry lines go to the latest one. The emptiness
        // test keeps out.back() from being called before a list exists; lines of neither form are
        // skipped.
        if (line.rfind("Directory ", 0) == 0)
            out.emplace_back();
        else if (std::smatch m; !out.empty() && std::regex_match(line, m, entryLine))
            out.back().push_back({std::stoi(m[1].matched ? m[1].str() : m[2].str()), std::stoi(m[3].str()),
                                  std::stol(m[4].str()), m[5].str()});
    }
    return out;
}

// Reduces the parsed tree to the same shape as dumped(), in file order, so that both can be
// compared index by index. It also expects that no directory and no entry carries an "error"
// property.
std::vector<Directory> ours(const ObjectTiff& root)
{
    std::vector<Directory> out;
    for (const auto& child : root) {
        const auto* directory = dynamic_cast<const ObjectVector*>(child.get());
        // The root also holds the file header and a block of bytes, which are not directories.
        if (!directory || directory->getName() != "Directory")
            continue;
        EXPECT_EQ(prop(directory, "error"), "");
        out.emplace_back();
        for (const auto& node : *directory)
            if (const auto* entry = dynamic_cast<const ObjectVector*>(node.get())) {
                EXPECT_EQ(prop(entry, "error"), "") << entry->getName().str();
                // Base 0 makes strtol take the hexadecimal prefix and stop at the first character
                // that does not fit, so "0x0100 (256)" gives 256 and "0x0003 typeWord" gives 3.
                out.back().push_back(
                    {static_cast<int>(std::strtol(prop(entry, "tag").c_str(), nullptr, 0)),
                     static_cast<int>(std::strtol(prop(entry, "field_type").c_str(), nullptr, 0)),
                     std::strtol(prop(entry, "value_count").c_str(), nullptr, 0), prop(entry, "value")});
            }
    }
    return out;
}

// Reads a decimal or a fraction: "300/2" gives 150, as strtod stops at the slash. A zero
// denominator gives 0, since an infinity or NaN would fail EXPECT_NEAR even when both sides agree.
double number(const std::string& word)
{
    if (const auto slash = word.find('/'); slash != std::string::npos) {
        const double d = std::strtod(word.c_str() + slash + 1, nullptr);
        return d == 0 ? 0 : std::strtod(word.c_str(), nullptr) / d;
    }
    return std::strtod(word.c_str(), nullptr);
}

// Our values against tiffdump's: a text as tiffdump shows it, numbers as far as both list them.
void expectSameValues(const Entry& mine, const Entry& theirs)
{
    SCOPED_TRACE("tag " + std::to_string(mine.tag) + ": " + mine.values + " / " + theirs.values);
    // Type 2 is TIFF's ASCII. A closing \0, which tiffdump prints as two characters, is cut off
    // and quotes are added, so its abc\0 must equal our "abc".
    if (mine.type == 2) {
        std::string text = theirs.values;
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\0") == 0)
            text.resize(text.size() - 2);
        EXPECT_EQ(mine.values, "\"" + text + "\"");
        return;
    }
    std::vector<std::string> a = textWords(mine.values), b = textWords(theirs.values);
    // An ellipsis marks a shortened list and is not a value, so it must not count as a word.
    std::erase(a, "...");
    std::erase(b, "...");
    const std::size_t n = std::min(a.size(), b.size());
    // Without this check two empty lists would pass unnoticed. The shorter list must still hold
    // every value up to 16: a count of 3 needs 3 values, a count of 20 needs 16.
    EXPECT_EQ(n, std::min<std::size_t>(theirs.count, 16));
    // The tolerance is relative for large numbers and absolute below 1, which absorbs rounding in
    // printed decimals: 1000 may differ by 0.1, and 0.5 by 0.0001.
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(number(a[i]), number(b[i]), 1e-4 * std::max(1.0, std::fabs(number(b[i])))) << i;
}

// Each test gets its own temporary directory: make() has the tools write files there under plain
// names, and compare() looks the same names up in it.
class TiffPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so these registrations are repeated when both tests run in
        // one process.
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerTiffClasses();
    }

    // The tool's result is dropped here, so a file that was not written as intended only shows up
    // in a later compare().
    void make(const std::vector<std::string>& argv) const { runPeer(argv, m_dir.path().str()); }

    // Parses the file and compares it with tiffdump and tiffinfo; answers its directories.
    std::size_t compare(const std::string& name) const
    {
        SCOPED_TRACE(name);
        const std::string path = m_dir.path(String(name)).str();
        const Ref<ObjectTiff> root = parseTiff(readFileBytes(path));
        const std::vector<Directory> mine = ours(*root), theirs = dumped(path);
        EXPECT_EQ(mine.size(), theirs.size());
        const std::string info = runPeer({"tiffinfo", path}).out;
        std::size_t listed = 0;
        // Each search resumes one character after the last hit, so every heading is counted once.
        // This gives a directory count that does not rest on tiffdump.
        for (std::size_t at = info.find("TIFF Directory at offset"); at != std::string::npos;
             at = info.find("TIFF Directory at offset", at + 1))
            ++listed;
        EXPECT_EQ(mine.size(), listed);
        // The size checks are EXPECTs and do not stop the test, so both loops run to the shorter
        // list to stay within bounds when the sizes differ.
        for (std::size_t d = 0; d < std::min(mine.size(), theirs.size()); ++d) {
            SCOPED_TRACE("directory " + std::to_string(d));
            EXPECT_EQ(mine[d].size(), theirs[d].size());
            for (std::size_t e = 0; e < std::min(mine[d].size(), theirs[d].size()); ++e) {
                EXPECT_EQ(mine[d][e].tag, theirs[d][e].tag);
                EXPECT_EQ(mine[d][e].type, theirs[d][e].type) << mine[d][e].tag;
                EXPECT_EQ(mine[d][e].count, theirs[d][e].count) << mine[d][e].tag;
                expectSameValues(mine[d][e], theirs[d][e]);
            }
        }
        // The model's entries are those of the first directory only, however many pages the file
        // has.
        EXPECT_EQ(root->getEntries().size(), mine.empty() ? 0u : mine[0].size());
        return mine.size();
    }

    TempDir m_dir;
};

TEST_F(TiffPeer, EveryKindOfPictureMatchesTiffdump)
{
    // Each pair is a file name and the convert options that give the picture its colour type;
    // plain RGB needs none.
    const std::pair<const char*, std::vector<std::string>> pictures[] = {
        {"grey.tif", {"-colorspace", "gray"}},
        {"palette.tif", {"-type", "palette"}},
        {"rgb.tif", {}},
        {"cmyk.tif", {"-colorspace", "cmyk"}},
    };
    for (const auto& [name, args] : pictures) {
        std::vector<std::string> argv = {kConvert, "-size", "40x30", "gradient:red-blue", "-depth", "8"};
        // The options go in before the output name, because convert applies them in order and
        // writes the file last.
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(std::string("-set"));
        argv.push_back(std::string("comment"));
        argv.push_back(std::string("made for the test"));
        argv.push_back(name);
        make(argv);
    }
    // At 40x30 pixels the 16x16 tiles do not fit evenly: 3 across and 2 down, with partial ones at
    // the right and bottom edges. Strips of 3 rows make 10 strips. CMYK in separate tiled planes
    // has 4 x 6 = 24 tiles, enough to reach the 16-value limit in expectSameValues.
    const std::vector<std::vector<std::string>> rewrites = {
        {"-c", "none", "-B"},
        {"-c", "lzw", "-L", "-r", "3"},
        {"-c", "zip", "-B", "-t", "-w", "16", "-l", "16"},
        {"-c", "packbits", "-L", "-p", "separate"},
        {"-c", "lzw", "-B", "-p", "separate", "-t", "-w", "16", "-l", "16"},
    };
    // Counts on across all pictures, so the 4 x 5 rewrites become out0.tif to out19.tif and none
    // overwrites another.
    int n = 0;
    for (const auto& [name, args] : pictures) {
        // The file as convert wrote it is checked too, before its rewrites.
        EXPECT_EQ(compare(name), 1u);
        for (const auto& rewrite : rewrites) {
            const std::string out = "out" + std::to_string(n++) + ".tif";
            std::vector<std::string> argv = {"tiffcp"};
            argv.insert(argv.end(), rewrite.begin(), rewrite.end());
            argv.insert(argv.end(), {name, out});
            make(argv);
            EXPECT_EQ(compare(out), 1u);
        }
    }
    // JPEG: RGB becomes YCbCr; grey stays grey.
    make({"tiffcp", "-c", "jpeg", "-B", "rgb.tif", "ycbcr.tif"});
    // The inputs of these JPEG rewrites are the files the first loop made, so they must come after
    // it.
    make({"tiffcp", "-c", "jpeg", "-L", "-r", "16", "grey.tif", "grey-jpeg.tif"});
    make({"tiffcp", "-c", "jpeg", "-B", "-t", "-w", "16", "-l", "16", "rgb.tif", "ycbcr-tiles.tif"});
    for (const char* name : {"ycbcr.tif", "grey-jpeg.tif", "ycbcr-tiles.tif"})
        EXPECT_EQ(compare(name), 1u);
}

// Pages of different size and colour type are joined, so a directory read in the wrong place or
// order would show up as differing entries.
TEST_F(TiffPeer, MultiPageFilesListEveryDirectory)
{
    make({kConvert, "-size", "20x10", "xc:red", "-depth", "8", "a.tif"});
    make({kConvert, "-size", "8x8", "xc:gray", "-depth", "8", "-colorspace", "gray", "b.tif"});
    make({kConvert, "rose:", "-depth", "8", "-type", "palette", "c.tif"});
    make({"tiffcp", "a.tif", "b.tif", "c.tif", "m.tif"});
    // a.tif goes in twice, so two directories of one file have like contents and must still be
    // listed separately, four in all.
    make({"tiffcp", "-B", "-c", "lzw", "a.tif", "b.tif", "c.tif", "a.tif", "mm.tif"});
    // Here convert writes the two pages itself, which covers a chain not laid out by tiffcp.
    make({kConvert, "rose:", "rose:", "-depth", "8", "magick.tif"});
    EXPECT_EQ(compare("m.tif"), 3u);
    EXPECT_EQ(compare("mm.tif"), 4u);
    EXPECT_EQ(compare("magick.tif"), 2u);
}

} // namespace
} // namespace olv::binformats
