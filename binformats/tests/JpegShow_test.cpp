// "Show" on a parsed JPEG and on one of its tiles, on Qt's offscreen platform, through the
// JPEG handlers: the image viewer gets djpeg's pixels (within the inverse transform's few
// steps) in a frame titled with the object's text, a tile its own MCU's; a progressive file
// opens nothing and says why; the .jpg viewer shows the picture, or that text in its place.
#include "JpegTestFiles.h"

#include "binformats/JpegImage.h"
#include "binformats/ui/JpegImageViewer.h"
#include "binformats/ui/JpegObjectUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileBytes.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace jpegtest;

class JpegShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        ui::installRuntimeHooks();
        registerAll();
        app::registerDocViewerRegistryClasses();
        ui::registerImageViewer(app::globalDocViewerRegistry());
        actions = make<app::ObjectActions>();
        registerJpegObjectUI(actions.get());
    }
    void TearDown() override { ui::testing::closeFrames(); }
    // A 4:2:0 file of 64 x 48 and djpeg's pixels of it; a progressive one beside it.
    Bytes make420()
    {
        const std::string at = m_dir.path().str();
        olv::testing::runPeer({"convert", "-size", "64x48", "-seed", "4", "plasma:fractal", "src.ppm"}, at);
        olv::testing::runPeer({"cjpeg", "-sample", "2x2", "-restart", "1", "-outfile", "s420.jpg", "src.ppm"},
                              at);
        olv::testing::runPeer({"cjpeg", "-progressive", "-outfile", "prog.jpg", "src.ppm"}, at);
        olv::testing::runPeer(
            {"djpeg", "-dct", "int", "-nosmooth", "-ppm", "-outfile", "s420.ppm", "s420.jpg"}, at);
        return readFileBytes(m_dir.path("s420.jpg"));
    }
    // Runs "Show" on `object`; answers the image viewer of the frame it opened, if any.
    ui::ImageViewer* show(Object* object, ui::JFrame** opened = nullptr)
    {
        app::ActionContext context = actions->makeContext(object);
        const int framesBefore = ui::JAppContext::get().getFrameCount();
        EXPECT_EQ(actions->doCommand(context, kJpegShowCommand), app::ActionContext::HANDLED);
        ui::testing::processEvents();
        if (ui::JAppContext::get().getFrameCount() != framesBefore + 1)
            return nullptr;
        auto* frame = dynamic_cast<ui::JFrame*>(ui::JAppContext::get().getFrames().back().get());
        if (opened)
            *opened = frame;
        for (QWidget* widget : frame->window()->findChildren<QWidget*>())
            if (auto* viewer = dynamic_cast<ui::ImageViewer*>(ui::JComponent::fromWidget(widget)))
                return viewer;
        return nullptr;
    }

    olv::testing::TempDir m_dir;
    Ref<app::ObjectActions> actions;
};

int channelDifference(QRgb ours, const std::uint8_t* theirs)
{
    return std::max({std::abs(qRed(ours) - theirs[0]), std::abs(qGreen(ours) - theirs[1]),
                     std::abs(qBlue(ours) - theirs[2])});
}

TEST_F(JpegShow, TheImageAndOneTileOpenInTheImageViewer)
{
    const Bytes bytes = make420();
    const RgbImage djpeg = readPnm(readFileBytes(m_dir.path("s420.ppm")));
    ASSERT_EQ(djpeg.width, 64);
    Ref<ObjectJpeg> jpeg = parseJpeg(bytes);
    ASSERT_TRUE(jpeg);
    ui::JFrame* frame = nullptr;
    ui::ImageViewer* viewer = show(jpeg.get(), &frame);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(frame->getTitle(), jpeg->toString());
    const QImage& shown = viewer->getImage();
    ASSERT_EQ(shown.width(), 64);
    ASSERT_EQ(shown.height(), 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_LE(
                channelDifference(shown.pixel(x, y), &djpeg.rgb[3 * static_cast<std::size_t>(y * 64 + x)]), 8)
                << x << ", " << y;
    frame->setBounds({100, 50, 300, 260});
    ui::testing::processEvents();
    ui::testing::screenshot(frame->window(), "jpeg-show");

    // The tile of MCU 9 (row 2, column 1 of 4 x 3) shows the 16 x 16 pixels at (16, 32).
    int shownTiles = 0;
    forEachTile(*jpeg, [&](JpegTile& tile) {
        if (tile.getIndex() != 9)
            return;
        ++shownTiles;
        ui::JFrame* tileFrame = nullptr;
        ui::ImageViewer* tileViewer = show(&tile, &tileFrame);
        ASSERT_NE(tileViewer, nullptr);
        EXPECT_EQ(tileFrame->getTitle(), tile.toString());
        const QImage& mcu = tileViewer->getImage();
        ASSERT_EQ(mcu.width(), 16);
        ASSERT_EQ(mcu.height(), 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(mcu.pixel(x, y), shown.pixel(16 + x, 32 + y)) << x << ", " << y;
    });
    EXPECT_EQ(shownTiles, 1);
}

TEST_F(JpegShow, AProgressiveFileOpensNothingAndSaysWhy)
{
    make420();
    Ref<ObjectJpeg> jpeg = parseJpeg(readFileBytes(m_dir.path("prog.jpg")));
    ASSERT_TRUE(jpeg);
    ui::ScopedModalHooks hooks;
    std::vector<std::string> told;
    hooks->messageBox = [&](const String& text, const String&, int) {
        told.push_back(text.str());
        return ui::IDOK;
    };
    EXPECT_EQ(show(jpeg.get()), nullptr);
    int tiles = 0;
    forEachTile(*jpeg, [&](JpegTile& tile) {
        if (tiles++ == 0) {
            EXPECT_EQ(show(&tile), nullptr);
        }
    });
    EXPECT_EQ(told, std::vector<std::string>(2, "JPEG: progressive images are not supported"));
}

TEST_F(JpegShow, TheJpgViewerShowsThePictureOrWhyNot)
{
    make420();
    registerJpegImageViewer(nullptr);
    auto viewer = ref_cast<JpegImageViewer>(globalRuntime().createObject("JpegImageViewer"));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->load(m_dir.path("s420.jpg")));
    EXPECT_EQ(viewer->getImage().width(), 64);
    EXPECT_EQ(viewer->getShownText(), "");
    // A kind of JPEG left out is said in the view, and is no fault on the trace (the terminal).
    std::vector<std::string> traced;
    const CodeModule::TraceHook oldTrace =
        CodeModule::setTraceHook([&](const String& text) { traced.push_back(text.str()); });
    EXPECT_FALSE(viewer->load(m_dir.path("prog.jpg")));
    EXPECT_TRUE(viewer->getImage().isNull());
    EXPECT_NE(viewer->getShownText().str().find("JPEG: progressive images are not supported"),
              std::string::npos)
        << viewer->getShownText().str();
    EXPECT_TRUE(traced.empty()) << ::testing::PrintToString(traced);
    // A damaged file is a fault: traced.
    m_dir.writeBytes("cut.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
    EXPECT_FALSE(viewer->load(m_dir.path("cut.jpg")));
    CodeModule::setTraceHook(oldTrace);
    EXPECT_EQ(traced.size(), 1u);
}

} // namespace
} // namespace olv::binformats
