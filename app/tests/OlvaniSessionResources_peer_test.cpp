// Compiled resources in a session: a dialog template previewed, a resource file's dialog and bitmap
// shown and saved from their popups, viewed and saved as Java, and a bitmap converted to GIF.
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

// A dialog template of a resource file shown as a live dialog: the check-in options dialog
// written as a resource script, compiled by the cross resource compiler.
TEST_F(OlvaniSession, PreviewsADialogTemplate)
{
    m_data.write("dialogs.rc", R"(LANGUAGE 9, 1
139 DIALOG 0, 0, 260, 144
STYLE 0x80C80040
CAPTION "Check In Options"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "OK", 1, 203, 7, 50, 14
  PUSHBUTTON "Cancel", 2, 203, 24, 50, 14
  AUTOCHECKBOX "Keep checked out", 1001, 7, 7, 120, 10
  AUTOCHECKBOX "Remove local copy", 1002, 7, 19, 120, 10
  AUTOCHECKBOX "Recursive", 1003, 7, 31, 120, 10
  LTEXT "Version", -1, 7, 47, 30, 8
  EDITTEXT 1004, 40, 45, 70, 12, 0x80
  LTEXT "Label", -1, 120, 47, 24, 8
  EDITTEXT 1005, 146, 45, 70, 12, 0x80
  LTEXT "Comment", -1, 7, 62, 40, 8
  EDITTEXT 1006, 7, 72, 192, 50, 0x1044
  AUTOCHECKBOX "Skip this dialog", 1007, 7, 128, 120, 10
END
)");
    olv::testing::runPeer(
        {"x86_64-w64-mingw32-windres", "-O", "res", "-i", "dialogs.rc", "-o", "dialogs.res"},
        m_data.path().str());
    const std::string res = m_data.path("dialogs.res").str();
    const Session session = run("dialog 139 " + res + "; pause; 57665", {"session-dialog-preview.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].values("preview"), std::vector<std::string>{"Check In Options: 12 controls"});
    for (const std::string& line : session.chunks[0].lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-dialog-preview.png"));
}

// A resource script compiled by windres into res/sample.res of the data folder: the steps that
// open the data folder as the workspace, and the selection of the .res's node.
struct SampleRes {
    std::string open;
    std::string select;
};

SampleRes compileSampleRes(const TempDir& data, const TempDir& work, const std::string& script)
{
    data.mkdir("res");
    work.write("sample.rc", script);
    olv::testing::runPeer({"x86_64-w64-mingw32-windres", "-O", "res", "-i", "sample.rc", "-o",
                           data.path("res/sample.res").str()},
                          work.path().str());
    const std::string folder = data.path().str();
    const std::string top = std::filesystem::path(folder).filename().string();
    return {"select $/; folder " + folder + "; 1410; 2201; select $/ > " + top + "; 1412; ",
            "select $/ > " + top + " > res > sample.res"};
}

// A compiled resource file in the workspace: its dialog shown from the popup of its node, then
// its bitmap saved as a .bmp (the save dialog answered) and shown.
TEST_F(OlvaniSession, ShowsAndSavesResourcesFromTheirPopup)
{
    olv::testing::runPeer(
        {"/usr/bin/convert", "-size", "48x32", "gradient:red-blue", "-type", "TrueColor", "BMP3:picture.bmp"},
        m_work.path().str());
    const SampleRes sample = compileSampleRes(
        m_data, m_work, std::string("LANGUAGE 9, 1\n1 BITMAP \"picture.bmp\"\n") + kFindTextDialog);
    const std::string& res = sample.select;
    const std::string saved = m_work.path("saved.bmp").str();
    const Session session =
        run(sample.open + res + " > 5 - 101 > Find Text - English - USA-Default; popup Show...; pause; " +
                res + " > 2 - 1 > Bitmap 48, 32, 1, 24 - English - USA-Default; file " + saved +
                "; popup Save As BMP...; popup Show...; pause; 57665",
            {"session-res-dialog.png", "session-res-bitmap.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "DialogResource Find Text - English - USA-Default");
    EXPECT_THAT(session.chunks[1].values("view"), Contains(HasSubstr("ImageViewer")));
    const auto compared = olv::testing::runPeerRaw(
        {"/usr/bin/compare", "-metric", "AE", m_work.path("picture.bmp").str(), saved, "null:"});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_EQ(compared.err.substr(0, compared.err.find_first_of(" \n")), "0") << compared.err;
}

// A dialog of a compiled resource file viewed as a Java class, and its menu saved as one (the
// save dialog answered); the saved class compiles with javac.
TEST_F(OlvaniSession, ViewsAndSavesResourcesAsJava)
{
    const SampleRes sample =
        compileSampleRes(m_data, m_work, std::string("LANGUAGE 9, 1\n") + kFindTextDialog + R"(200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open...\tCtrl+O", 300
    MENUITEM "E&xit", 301
  END
END
)");
    const std::string& res = sample.select;
    const std::string saved = m_work.path("Menus.java").str();
    const Session session =
        run(sample.open + res +
                " > 5 - 101 > Find Text - English - USA-Default; popup View As Java Class; pause; " + res +
                " > 4 - 200 > English - USA-Default; file " + saved + "; popup Save As Java Class...; 57665",
            {"java-view.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "DialogResource Find Text - English - USA-Default");
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/java-view.png"));
    const auto compiled = olv::testing::runPeerRaw({"javac", "-Xlint:all", "-Werror", "-d", "classes", saved},
                                                   m_work.path().str());
    EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
    EXPECT_TRUE(std::filesystem::exists(m_work.path("classes/Menus.class").str()));
}

// An 8-bit bitmap of a compiled resource file converted to GIF from its popup (ImageMagick sees
// the source's pixels), and its icon written by "Test Save Image...".
TEST_F(OlvaniSession, ConvertsABitmapResourceToGif)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "40x24", "gradient:yellow-green", "-colors", "40",
                           "-type", "Palette", "-compress", "None", "BMP3:palette.bmp"},
                          m_work.path().str());
    const SampleRes sample = compileSampleRes(m_data, m_work, "LANGUAGE 9, 1\n1 BITMAP \"palette.bmp\"\n");
    const std::string gif = m_work.path("converted.gif").str();
    const std::string icon = m_work.path("icon.gif").str();
    const Session session =
        run(sample.open + sample.select + " > 2 - 1 > Bitmap 40, 24, 1, 8 - English - USA-Default; file " +
                gif + "; popup Convert To GIF...; file " + icon +
                "; popup Test Save Image...; popup Show...; pause; 57665",
            {"session-res-gif.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const auto compared = olv::testing::runPeerRaw(
        {"/usr/bin/compare", "-metric", "AE", m_work.path("palette.bmp").str(), gif, "null:"});
    EXPECT_EQ(compared.exitCode, 0) << compared.err;
    EXPECT_EQ(compared.err.substr(0, compared.err.find_first_of(" \n")), "0") << compared.err;
    EXPECT_EQ(olv::testing::runPeer({"/usr/bin/identify", "-format", "%m", icon}).out, "GIF");
}

} // namespace
} // namespace olv::app::sessiontest
