// The JPEG segment walk against files that cjpeg, jpegtran, ImageMagick and exiftool write:
// the segments before the first scan are those `exiftool -v2` lists, in order and with their
// lengths; progressive files are those `jpeginfo -c` calls so; every scan yields as many tiles
// as T.81 gives it MCUs, a restart-marked scan starts a tile right after each RSTn, and each
// scan's walk ends on the marker that follows it.
#include "JpegTestFiles.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace olv::binformats {
namespace {

using namespace jpegtest;
using testing::runPeer;
using testing::TempDir;

struct Recipe {
    const char* name;
    std::vector<std::string> argv; // run in the folder; "src.ppm" is a 101x67 photo-like image
};

std::vector<Recipe> recipes()
{
    return {
        {"baseline.jpg", {"cjpeg", "-baseline", "-outfile", "baseline.jpg", "src.ppm"}},
        {"progressive.jpg", {"cjpeg", "-progressive", "-outfile", "progressive.jpg", "src.ppm"}},
        {"optimize.jpg", {"cjpeg", "-optimize", "-outfile", "optimize.jpg", "src.ppm"}},
        {"restart1.jpg", {"cjpeg", "-restart", "1", "-sample", "2x2", "-outfile", "restart1.jpg", "src.ppm"}},
        {"restart3b.jpg", {"cjpeg", "-restart", "3B", "-outfile", "restart3b.jpg", "src.ppm"}},
        {"restartprog.jpg",
         {"cjpeg", "-progressive", "-restart", "2B", "-outfile", "restartprog.jpg", "src.ppm"}},
        {"s11.jpg", {"cjpeg", "-sample", "1x1", "-outfile", "s11.jpg", "src.ppm"}},
        {"s21.jpg", {"cjpeg", "-sample", "2x1", "-outfile", "s21.jpg", "src.ppm"}},
        {"s22.jpg", {"cjpeg", "-sample", "2x2", "-outfile", "s22.jpg", "src.ppm"}},
        {"s41.jpg", {"cjpeg", "-sample", "4x1", "-progressive", "-outfile", "s41.jpg", "src.ppm"}},
        {"grey.jpg", {"cjpeg", "-grayscale", "-outfile", "grey.jpg", "src.ppm"}},
        {"greyprog.jpg", {"cjpeg", "-grayscale", "-progressive", "-outfile", "greyprog.jpg", "src.ppm"}},
        {"arith.jpg", {"cjpeg", "-arithmetic", "-outfile", "arith.jpg", "src.ppm"}},
        {"scans.jpg", {"jpegtran", "-scans", "scans.txt", "-outfile", "scans.jpg", "s22.jpg"}},
        {"magick.jpg", {"convert", "src.ppm", "-quality", "90", "-sampling-factor", "2x2", "magick.jpg"}},
        {"tagged.jpg",
         {"exiftool", "-q", "-Artist=Olvani", "-XMP:Title=Tiles", "-Comment=a comment", "-o", "tagged.jpg",
          "magick.jpg"}},
    };
}

class JpegPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerAll();
        s_dir = new TempDir();
        const std::string at = s_dir->path().str();
        runPeer({"convert", "-size", "101x67", "-seed", "7", "plasma:fractal", "-blur", "0x1", "src.ppm"},
                at);
        // Each component in a sequential scan of its own.
        s_dir->write("scans.txt", "0;\n1;\n2;\n");
        for (const Recipe& r : recipes())
            runPeer(r.argv, at);
        // One exiftool for all the files (each start of it costs more than its reading): its
        // listing of several files puts a line "======== name" before each file's.
        std::vector<std::string> exiftool = {"exiftool", "-v2"};
        for (const Recipe& r : recipes())
            exiftool.push_back(r.name);
        s_listings = new std::map<std::string, std::string>();
        std::string* listing = nullptr;
        std::istringstream lines(runPeer(exiftool, at).out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("======== ", 0) == 0)
                listing = &(*s_listings)[line.substr(9)];
            else if (listing)
                *listing += line + "\n";
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
        delete s_listings;
        s_listings = nullptr;
    }
    static TempDir* s_dir;
    // exiftool -v2's listing of each file, by name.
    static std::map<std::string, std::string>* s_listings;
};

TempDir* JpegPeer::s_dir = nullptr;
std::map<std::string, std::string>* JpegPeer::s_listings = nullptr;

// The segment name exiftool gives the marker of one of our nodes; the frames we do not
// decode are all "SOF", and DAC is among the "Misc" segments.
std::string markerOf(const std::string& node)
{
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"JFIF", "APP0"}, {"App 14", "APP14"}, {"Quant Tables", "DQT"}, {"Huffman Tables", "DHT"},
        {"DRI", "DRI"},   {"Comment", "COM"},  {"Scan", "SOS"}};
    for (const auto& [ours, theirs] : names)
        if (node == ours)
            return theirs;
    if (node.rfind("App ", 0) == 0)
        return "APP" + node.substr(4);
    if (node.rfind("Frame ", 0) == 0)
        return "SOF" + node.substr(6);
    return node;
}

// The number in parentheses of the node's first property ("size = 0x0010 (16)").
int sizeOf(Object& node)
{
    auto* vector = dynamic_cast<VectorObject*>(&node);
    if (!vector || vector->isEmpty())
        return -1;
    const std::string text = vector->get(0)->toString().str();
    const auto open = text.rfind('(');
    return open == std::string::npos ? -1 : std::atoi(text.c_str() + open + 1);
}

// "APP0 14" for each segment before the first scan.
std::vector<std::string> ourSegments(const ObjectJpeg& jpeg)
{
    std::vector<std::string> out;
    for (const auto& child : jpeg) {
        const std::string name = markerOf(child->toString().str());
        if (name == "SOS")
            break;
        out.push_back(name + " " + std::to_string(sizeOf(*child) - 2));
    }
    return out;
}

std::vector<std::string> exiftoolSegments(const std::string& listing)
{
    static const std::regex line(R"(^JPEG (\w+) \((\d+) bytes\):)");
    std::vector<std::string> out;
    std::istringstream in(listing);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line))
            continue;
        std::string name = m[1].str();
        if (name.rfind("SOF", 0) == 0 && name != "SOF0" && name != "SOF1" && name != "SOF2")
            name = "SOF";
        if (name == "DAC")
            name = "Misc";
        out.push_back(name + " " + m[2].str());
    }
    return out;
}

struct ExpectedScan {
    std::int64_t mcus;
    int restartInterval;
};

std::size_t skipEntropyData(const Bytes& b, std::size_t p)
{
    for (; p + 1 < b.size(); ++p)
        if (b[p] == 0xFF && b[p + 1] != 0x00 && b[p + 1] != 0xFF && (b[p + 1] < 0xD0 || b[p + 1] > 0xD7))
            return p;
    return b.size();
}

// The MCU count of every scan of a well-formed file as T.81 A.2 defines it, read here apart
// from the parser.
std::vector<ExpectedScan> expectedScans(const Bytes& b)
{
    struct C {
        int id, h, v;
    };
    std::vector<C> frame;
    int width = 0, height = 0, restart = 0;
    std::vector<ExpectedScan> out;
    std::size_t p = 2;
    while (p + 4 <= b.size() && b[p] == 0xFF) {
        while (b[p + 1] == 0xFF)
            ++p;
        const int m = b[p + 1];
        if (m == 0xD9)
            break;
        const std::size_t len = (b[p + 2] << 8) | b[p + 3];
        const std::size_t at = p + 4;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            height = (b[at + 1] << 8) | b[at + 2];
            width = (b[at + 3] << 8) | b[at + 4];
            frame.clear();
            for (int i = 0; i < b[at + 5]; ++i)
                frame.push_back({b[at + 6 + 3 * i], b[at + 7 + 3 * i] >> 4, b[at + 7 + 3 * i] & 15});
        } else if (m == 0xDD) {
            restart = (b[at] << 8) | b[at + 1];
        }
        p += 2 + len;
        if (m != 0xDA)
            continue;
        int hmax = 1, vmax = 1;
        for (const C& c : frame)
            hmax = std::max(hmax, c.h), vmax = std::max(vmax, c.v);
        const int count = b[at];
        auto ceilDiv = [](std::int64_t a, std::int64_t d) {
            return (a + d - 1) / d;
        };
        if (count == 1) {
            const C* c = &frame[0];
            for (const C& f : frame)
                if (f.id == b[at + 1])
                    c = &f;
            out.push_back({ceilDiv(ceilDiv(std::int64_t(width) * c->h, hmax), 8) *
                               ceilDiv(ceilDiv(std::int64_t(height) * c->v, vmax), 8),
                           restart});
        } else {
            out.push_back({ceilDiv(width, 8 * hmax) * ceilDiv(height, 8 * vmax), restart});
        }
        p = skipEntropyData(b, p);
    }
    return out;
}

TEST_F(JpegPeer, SegmentsScansAndTilesMatchTheTools)
{
    const std::string at = s_dir->path().str();
    for (const Recipe& recipe : recipes()) {
        SCOPED_TRACE(recipe.name);
        const Bytes bytes = readFileBytes(s_dir->path(recipe.name));
        Ref<ObjectJpeg> jpeg = parseJpeg(bytes);
        ASSERT_TRUE(jpeg);
        ASSERT_TRUE(s_listings->count(recipe.name));
        EXPECT_EQ(ourSegments(*jpeg), exiftoolSegments(s_listings->at(recipe.name)));
        const std::vector<std::string> names = childNames(*jpeg);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "EOI");
        const bool arithmetic = std::string(recipe.name) == "arith.jpg";
        if (arithmetic) {
            EXPECT_TRUE(jpeg->getScans().empty());
            EXPECT_NE(std::find(names.begin(), names.end(), "Data (arithmetic coding, not decoded)"),
                      names.end());
            continue;
        }
        // jpeginfo's fourth column is P for a progressive file, N for a baseline one.
        const std::string info = runPeer({"jpeginfo", "-c", recipe.name}, at).out;
        const bool progressive = info.find(" P ") != std::string::npos;
        EXPECT_NE(progressive, info.find(" N ") != std::string::npos) << info;
        EXPECT_EQ(progressive, std::find(names.begin(), names.end(), "Frame 2") != names.end()) << info;

        const std::vector<ExpectedScan> expected = expectedScans(bytes);
        const auto& scans = jpeg->getScans();
        ASSERT_EQ(scans.size(), expected.size());
        for (std::size_t s = 0; s < scans.size(); ++s) {
            SCOPED_TRACE("scan " + std::to_string(s));
            EXPECT_EQ(scans[s].error, "");
            EXPECT_EQ(scans[s].tileCount, expected[s].mcus);
            // The walk ends on the marker after the scan.
            ASSERT_LT(scans[s].end + 1, bytes.size());
            EXPECT_EQ(bytes[scans[s].end], 0xFF);
            EXPECT_TRUE(bytes[scans[s].end + 1] != 0 && (bytes[scans[s].end + 1] & 0xF8) != 0xD0);
            const int interval = expected[s].restartInterval;
            for (int k = interval; interval > 0 && k < scans[s].tileCount; k += interval) {
                const std::uint32_t tile = jpeg->getTiles()[scans[s].firstTile + k];
                ASSERT_GE(tile, 2u);
                EXPECT_EQ(bytes[tile - 2], 0xFF) << "tile " << k;
                EXPECT_EQ(bytes[tile - 1] & 0xF8, 0xD0) << "tile " << k;
            }
        }
    }
}

} // namespace
} // namespace olv::binformats
