// Images in a session: a JPEG's scan in rows and tiles, an animated GIF, a bitmap's header tree and
// a GIF saved again, an AVI's chunks and a multi-page TIFF's directories, and a layered PSD.
#include "app/tests/OlvaniSession.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A restart-marked 4:2:0 JPEG opens as its segments on the "Objects" tab; its "Data" node
// opens into rows of MCUs and a row into its tiles, from the keyboard as a user would; "Show"
// on a tile opens its pixels, and the "Custom" tab shows the picture. A progressive JPEG opens
// as its segments too, with the reason it is not decoded in place of the picture.
TEST_F(OlvaniSession, OpensAJpegsScanIntoRowsAndTiles)
{
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"convert", "-size", "96x40", "-seed", "5", "plasma:fractal", "src.ppm"}, data);
    olv::testing::runPeer({"cjpeg", "-restart", "1", "-sample", "2x2", "-outfile", "tiles.jpg", "src.ppm"},
                          data);
    olv::testing::runPeer({"cjpeg", "-progressive", "-outfile", "steps.jpg", "src.ppm"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // The last item is "EOI"; above it, the scan's "Data": open it, its first row, and its first tile.
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > tiles.jpg; tab Objects; key End; key Up; key Right; key Right; "
                "key Right; key Right; pause; popup Show; pause; 2206; tab Custom; pause; " +
                root + " > steps.jpg; tab Objects; pause; tab Custom; pause; 57665",
            {"session-jpeg-tiles.png", "session-jpeg-tile-show.png", "session-jpeg-picture.png",
             "session-jpeg-progressive-tree.png", "session-jpeg-progressive.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (std::size_t i = 0; i < 4; ++i)
        for (const std::string& line : session.chunks[i].lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: message")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/tiles.jpg");
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("ImageViewer")) << session.transcript();
    EXPECT_EQ(session.chunks[2].last("tab"), "Custom");
    EXPECT_EQ(session.chunks[3].last("selected"), "SourceFile " + data + "/steps.jpg");
    EXPECT_EQ(session.chunks[3].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[4].last("tab"), "Custom");
    for (const char* screen :
         {"session-jpeg-tiles.png", "session-jpeg-tile-show.png", "session-jpeg-picture.png",
          "session-jpeg-progressive-tree.png", "session-jpeg-progressive.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// An animated GIF with transparency shows its blocks and its picture on its tabs, and "Show"
// in its model's popup opens the picture in a frame of its own.
TEST_F(OlvaniSession, ShowsAnAnimatedGif)
{
    // Three frames: a gradient, a transparent one with a circle, a square; each stays.
    std::vector<std::string> convert = {"/usr/bin/convert", "-delay", "10", "-dispose", "None"};
    for (const char* word :
         {"-size", "64x48", "gradient:red-blue", "-page", "+16+12", "-size", "24x16", "xc:none", "-fill",
          "yellow", "-draw", "circle 12,8 12,2", "-page", "+30+20", "-size", "20x20", "xc:green", "anim.gif"})
        convert.push_back(word);
    olv::testing::runPeer(convert, m_data.path().str());
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > anim.gif; tab Custom; pause; tab Binary; pause; " + root +
                                    " > anim.gif > Image; pause; " + root +
                                    " > anim.gif; tab Objects; popup Show; pause; 2206; 57665",
                                {"session-10-gif.png", "session-10-gif-blocks.png",
                                 "session-10-gif-model.png", "session-10-gif-show.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Cannot show")));
        }
    EXPECT_THAT(session.chunks[0].values("selected"), Contains("SourceFile " + data + "/anim.gif"));
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Custom");
    EXPECT_EQ(session.chunks[1].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[2].last("selected"), HasSubstr("Image"));
    EXPECT_THAT(session.chunks[3].values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
    EXPECT_THAT(session.chunks[3].last("view"), HasSubstr("ImageViewer")) << session.transcript();
}

// A bitmap made by ImageMagick opens as its header tree on the "Objects" tab and as its picture
// on the "Custom" tab; "Save As ..." on a GIF writes its last image as a file of its own.
TEST_F(OlvaniSession, ShowsABitmapsHeaderTreeAndSavesAGifAgain)
{
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"/usr/bin/convert", "-size", "40x30", "gradient:yellow-navy", "-colors", "16",
                           "-type", "Palette", "-compress", "None", "BMP3:palette.bmp"},
                          data);
    olv::testing::runPeer(
        {"/usr/bin/convert", "-size", "40x30", "-seed", "3", "plasma:fractal", "-colors", "32", "still.gif"},
        data);
    const std::string saved = m_work.path("again.gif").str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > palette.bmp; tab Objects; pause; tab Custom; pause; " + root +
                " > still.gif; tab Objects; file " + saved + "; popup Save As ...; pause; 57665",
            {"session-bmp-tree.png", "session-bmp-picture.png", "session-gif-saved.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: message")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/palette.bmp");
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("tab"), "Custom");
    ASSERT_TRUE(std::filesystem::exists(saved)) << session.transcript();
    const olv::testing::PeerResult info = olv::testing::runPeer({"/usr/bin/identify", saved}, data);
    EXPECT_THAT(info.out, HasSubstr("GIF 40x30")) << info.out;
    for (const char* screen : {"session-bmp-tree.png", "session-bmp-picture.png", "session-gif-saved.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// An AVI made by ffmpeg opens as its chunk tree on the Objects tab and in the workspace tree,
// and a three-page TIFF made by tiffcp as its header and three directories of named entries,
// each showing its value.
TEST_F(OlvaniSession, ShowsTheChunksOfAnAviAndTheDirectoriesOfAMultiPageTiff)
{
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5", "-f",
                           "lavfi", "-i", "sine=duration=1", "-t", "1", "-c:v", "mjpeg", "-c:a", "pcm_s16le",
                           "clip.avi"},
                          data);
    for (const char* page : {"red", "green", "blue"})
        olv::testing::runPeer({"/usr/bin/convert", "-size", "24x16", std::string("xc:") + page, "-depth", "8",
                               std::string(page) + ".tif"},
                              data);
    olv::testing::runPeer({"tiffcp", "-B", "red.tif", "green.tif", "blue.tif", "pages.tif"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > clip.avi; tab Objects; pause; " + root + " > clip.avi; key Right; key Down; pause; " +
                root + " > pages.tif; tab Objects; pause; " + root +
                " > pages.tif > Directory > ImageWidth; key Right; pause; 57665",
            {"session-riff-avi.png", "session-riff-avi-chunk.png", "session-tiff-pages.png",
             "session-tiff-directory.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[0].values("selected"), Contains("SourceFile " + data + "/clip.avi"));
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[1].last("selected"), HasSubstr("hdrl ")) << session.transcript();
    EXPECT_THAT(session.chunks[2].values("selected"), Contains("SourceFile " + data + "/pages.tif"));
    EXPECT_EQ(session.chunks[2].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[3].last("selected"), HasSubstr("ImageWidth")) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
}

// A layered .psd shows its composite picture and its records on its tabs, its layers below it
// in the workspace tree, and "Show" in a layer's popup opens that layer in a frame of its own.
TEST_F(OlvaniSession, ShowsALayeredPsdAndOneOfItsLayers)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "96x64", "gradient:yellow-blue", "-page", "+10+8",
                           "-size", "40x30", "xc:rgba(255,0,0,0.6)", "-page", "+50+30", "-size", "36x24",
                           "gradient:green-white", "-depth", "8", "layered.psd"},
                          m_data.path().str());
    const std::string data = m_data.path().str();
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > layered.psd; tab Custom; pause; tab Binary; pause; tab Objects; pause; " + root +
                " > layered.psd > Layer; popup Show; pause; 2206; 57665",
            {"session-psd.png", "session-psd-records.png", "session-psd-layers.png", "session-psd-show.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Cannot show")));
        }
    EXPECT_THAT(session.chunks[0].values("selected"), Contains("SourceFile " + data + "/layered.psd"));
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Custom");
    EXPECT_EQ(session.chunks[1].last("tab"), "Binary");
    EXPECT_EQ(session.chunks[2].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[3].last("selected"), HasSubstr("ObjectPsdLayer")) << session.transcript();
    EXPECT_THAT(session.chunks[3].values("window"), Contains("Layer")) << session.transcript();
    EXPECT_THAT(session.chunks[3].values("log"), ::testing::Not(Contains(HasSubstr("Error : Action"))));
    // The Custom tab shows the composite; the layer opens in a frame of its own (its screenshot).
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("PsdImageViewer"));
    EXPECT_THAT(session.chunks[3].values("step 14:"), Contains("popup Show"));
}

} // namespace
} // namespace olv::app::sessiontest
