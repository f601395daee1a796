// "Show" and "Save As ..." on a parsed PNG, on Qt's offscreen platform, through the PNG's
// handler: the image viewer gets the right pixels in a frame named after the file, a damaged
// file opens nothing and says why, and the file dialog's choice receives the PNG's bytes
// unchanged.
#include "PngTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/ui/PngCommands.h"
#include "binformats/ui/PngObjectUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace pngtest;

class PngShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt needs an application object before any widget exists.
        ui::testing::app();
        registerBinformatsClasses();
        registerPngClasses();
        app::registerDocViewerRegistryClasses();
        ui::registerImageViewer(app::globalDocViewerRegistry());
    }
    void TearDown() override
    {
        // Frames stay in the shared JAppContext after the test body ends, so they are closed here;
        // processing events afterwards lets Qt finish the work that closing has queued.
        for (const Ref<Object>& frame : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(frame.get()))
                f->close();
        ui::testing::processEvents();
    }
};

// Unequal sides make a swap of width and height show up in the size and pixel checks.
constexpr int kWidth = 160, kHeight = 120;

// An interlaced RGBA image: colour ramps under an alpha ramp.
std::uint32_t sourcePixel(int x, int y)
{
    // Packed as 0xAARRGGBB. Dividing by width - 1 makes the red ramp reach exactly 255 in the last
    // column, so pixel (159, 0) is 0xFFFF009F. Alpha falls from 255 in the top row to 136 in the
    // bottom one, and no pixel is fully transparent.
    return static_cast<std::uint32_t>((255 - y) << 24 | (x * 255 / (kWidth - 1)) << 16 |
                                      (y * 255 / (kHeight - 1)) << 8 | ((x + y) & 255));
}

Bytes interlacedRgba()
{
    Bytes packed;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = sourcePixel(x, y);
            // PNG stores red, green, blue, alpha, so the alpha in the word's top byte goes last:
            // 0xFFFF009F becomes FF 00 9F FF.
            packed.insert(packed.end(),
                          {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
        }
    // Depth 8 with colour type 6 is four bytes, or 32 bits, a pixel. The final 1 in the header
    // declares Adam7, which must match the row order that interlace() produces.
    return simplePng(ihdr(kWidth, kHeight, 8, 6, 1), interlace(packed, kWidth, kHeight, 32));
}

// The name given to parse matters to the tests: it returns as the frame title, in the error
// message and as the file name proposed for saving.
Ref<ObjectPng> parseNamed(const Bytes& bytes, const char* name)
{
    auto parser = make<ParserPng>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<ObjectPng>(parser->parse(name));
}

TEST_F(PngShow, OpensTheImageViewerWithThePixels)
{
    Ref<ObjectPng> png = parseNamed(interlacedRgba(), "ramps.png");
    auto actions = make<app::ObjectActions>();
    registerPngObjectUI(actions.get());
    app::ActionContext context = actions->makeContext(png.get());
    // Counted beforehand because the context is shared by the tests of the process; just the
    // difference is checked.
    const int framesBefore = ui::JAppContext::get().getFrameCount();
    EXPECT_EQ(actions->doCommand(context, kPngShowCommand), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ASSERT_EQ(ui::JAppContext::get().getFrameCount(), framesBefore + 1);
    // The newest frame is the last in the list.
    auto* frame = dynamic_cast<ui::JFrame*>(ui::JAppContext::get().getFrames().back().get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTitle(), "ramps.png");
    ui::ImageViewer* viewer = nullptr;
    // Walks the widgets at any depth and keeps the first whose component is an ImageViewer; for
    // other components the cast gives null and the search goes on.
    for (QWidget* widget : frame->window()->findChildren<QWidget*>())
        if (!viewer)
            viewer = dynamic_cast<ui::ImageViewer*>(ui::JComponent::fromWidget(widget));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(frame->getConstraint(viewer), ui::JBorderLayout::CENTER);
    const QImage& shown = viewer->getImage();
    ASSERT_EQ(shown.width(), kWidth);
    ASSERT_EQ(shown.height(), kHeight);
    // QImage::pixel also answers 0xAARRGGBB, so the words compare directly. Exact equality over
    // all 19200 pixels leaves no room for rounding of the half-transparent colours.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(shown.pixel(x, y), sourcePixel(x, y)) << x << "," << y;
    ui::testing::screenshot(frame->window(), "png-show");
}

TEST_F(PngShow, ADamagedFileOpensNothingAndSaysWhy)
{
    Bytes bytes = interlacedRgba();
    // The signature and IHDR take 8 + 25 = 33 bytes and the IDAT's length and type 8 more, so its
    // data starts at 41 and this is its fifth byte.
    bytes[45] ^= 1; // inside the IDAT data: its CRC no longer matches
    Ref<ObjectPng> png = parseNamed(bytes, "broken.png");
    auto actions = make<app::ObjectActions>();
    registerPngObjectUI(actions.get());
    app::ActionContext context = actions->makeContext(png.get());
    // Stands in for the modal message box while in scope: the lambda records the text and answers
    // at once, so the test does not wait for a user.
    ui::ScopedModalHooks hooks;
    std::vector<std::string> told;
    hooks->messageBox = [&](const String& text, const String&, int) {
        told.push_back(text.str());
        return ui::IDOK;
    };
    const int framesBefore = ui::JAppContext::get().getFrameCount();
    // A failed Show still counts as handled; the failure reaches the user through the single
    // message checked below.
    EXPECT_EQ(actions->doCommand(context, kPngShowCommand), app::ActionContext::HANDLED);
    EXPECT_EQ(ui::JAppContext::get().getFrameCount(), framesBefore);
    EXPECT_EQ(told, std::vector<std::string>{"Cannot show broken.png: CRC error in chunk IDAT"});
}

TEST_F(PngShow, SaveAsWritesTheFilesBytes)
{
    const Bytes bytes = interlacedRgba();
    Ref<ObjectPng> png = parseNamed(bytes, "ramps.png");
    auto actions = make<app::ObjectActions>();
    registerPngObjectUI(actions.get());
    app::ActionContext context = actions->makeContext(png.get());
    olv::testing::TempDir dir;
    // The target already exists with other content, so the comparison below also proves that
    // saving replaces it entirely.
    const String target = dir.write("old.png", "what was there before");
    ui::ScopedModalHooks hooks;
    std::vector<std::string> proposed;
    // The hook captures this by reference, so assigning it later changes what the next dialog
    // returns.
    String answer = target;
    hooks->fileDialog = [&](ui::FileDialog& dialog) {
        proposed.push_back(dialog.getFile().str() +
                           (dialog.getMode() == ui::FileDialog::SAVE ? " save" : " load"));
        return answer;
    };
    EXPECT_EQ(actions->doCommand(context, kPngSaveAsCommand), app::ActionContext::HANDLED);
    EXPECT_EQ(readFileBytes(target), bytes);
    answer = String(); // cancelled
    EXPECT_FALSE(savePngAs(png.get()));
    // The cancelled save opened its dialog too, again in save mode and with the parsed name.
    EXPECT_EQ(proposed, (std::vector<std::string>{"ramps.png save", "ramps.png save"}));
    // Cleared so that nothing left by the handled command can colour the result of the next one.
    context.flags = 0;
    EXPECT_EQ(actions->doCommand(context, 3), 0); // not the handler's: nothing runs
}

TEST_F(PngShow, PopupMenuOffersShowAndSaveAsEnabled)
{
    Ref<ObjectPng> png = parseNamed(interlacedRgba(), "ramps.png");
    auto actions = make<app::ObjectActions>();
    registerPngObjectUI(actions.get());
    app::ActionContext context = actions->makeContext(png.get());
    Ref<ui::Menu> menu = actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    ASSERT_EQ(ui::MenuHelper::getItemCount(menu.get()), 2);
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kPngShowCommand)->getLabel(), "Show");
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kPngSaveAsCommand)->getLabel(), "Save As ...");
    // Commands are passed as text here: state 1 means enabled, and the unknown command 3 gets 0.
    for (const auto& [command, state] : {std::pair{"1", 1}, {"2", 1}, {"3", 0}})
        EXPECT_EQ(actions->getObjectCommandState(context, command), state) << command;
}

} // namespace
} // namespace olv::binformats
