// "Show" on a parsed GIF, on Qt's offscreen platform, through the GIF's handler: the image
// viewer gets the composed last frame of an interlaced, transparent, optimised animation in a
// frame named after the file; a file without an image or with bad data opens nothing and says
// why; the menu, its states and the properties are those of the handler.
#include "GifTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifImageDecoder.h"
#include "binformats/ui/GifObjectUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace giftest;

// Fixture for the Show and Save As tests. m_actions is built anew for each test, but the frames
// that Show opens are held by JAppContext, so they have to be closed in TearDown.
class GifShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget exists, so this comes first. SetUp
        // runs before each test, so the registrations below must stand being repeated in one
        // process.
        ui::testing::app();
        registerBinformatsClasses();
        registerGifClasses();
        app::registerDocViewerRegistryClasses();
        ui::registerImageViewer(app::globalDocViewerRegistry());
        m_actions = make<app::ObjectActions>();
        registerGifObjectUI(m_actions.get());
    }
    void TearDown() override
    {
        for (const Ref<Object>& frame : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(frame.get()))
                f->close();
        // Lets events queued by the closing run now, not in the middle of the next test.
        ui::testing::processEvents();
    }
    Ref<app::ObjectActions> m_actions;
};

constexpr int kWidth = 48, kHeight = 36;
constexpr int kTransparent = 7;

// Row-major indexes from 0 to 7, in blocks 3 pixels wide and 2 high; the seed shifts them so that
// frames differ. For example x = 20, y = 3, seed = 2 gives (6 + 1 + 2) % 8 = 1. The values need a
// table of 8 colours and an LZW code size of 3.
Bytes pattern(int w, int h, int seed)
{
    Bytes p(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x / 3 + y / 2 + seed) % 8);
    return p;
}

struct Frame {
    // The disposal says what happens to this frame's area just before the next frame is drawn: 1
    // leaves it, 2 clears it to transparent, 3 brings back the screen from before this frame. The
    // indexes are in display order; GifBuilder::image reorders the rows for interlacing.
    int left, top, w, h, disposal;
    Bytes indexes;
};

// An optimised animation: a full first frame, then small frames that draw only what changes
// (index 7 is transparent in them), with each kind of disposal; every frame interlaced.
std::vector<Frame> frames()
{
    // The last frame ends exactly at the screen's corner (30 + 18 = 48, 20 + 16 = 36), and heights
    // of 10 and 17 rows make the interlace passes uneven. A change here also changes what the save
    // test expects of the last frame.
    return {{0, 0, kWidth, kHeight, 1, pattern(kWidth, kHeight, 0)},
            {5, 4, 12, 10, 2, pattern(12, 10, 1)},
            {20, 9, 9, 17, 3, pattern(9, 17, 2)},
            {30, 20, 18, 16, 1, pattern(18, 16, 3)}};
}

Bytes animation()
{
    // Bits of 2 give a global table of 2^3 = 8 colours, one for each index that pattern() yields.
    GifBuilder b(kWidth, kHeight, 2);
    bool first = true;
    for (const Frame& f : frames()) {
        // The control block must precede its image. The first frame has no transparent index, so
        // its 7s are painted as a colour.
        b.control(f.disposal, first ? -1 : kTransparent);
        // No local table, interlaced, code size 3. With the default code size of 2 the clear code
        // would be 4 and clash with the indexes 4 to 7.
        b.image(f.left, f.top, f.w, f.h, f.indexes, -1, true, 3);
        first = false;
    }
    return b.done();
}

// The picture after the last frame, worked out frame by frame.
std::vector<std::uint32_t> expectedPixels()
{
    std::vector<std::uint32_t> screen(kWidth * kHeight, tableColor(0));
    std::vector<std::uint32_t> before;
    // Points into the vector returned by frames(), which the range-for keeps alive until the loop
    // ends; it must not be used after that.
    const Frame* previous = nullptr;
    bool first = true;
    for (const Frame& f : frames()) {
        // Disposal is applied when the next frame starts, so that of the last frame never takes
        // effect. Clearing writes 0, which is alpha 0, and not a table colour.
        if (previous && previous->disposal == 2)
            for (int y = previous->top; y < previous->top + previous->h; ++y)
                for (int x = previous->left; x < previous->left + previous->w; ++x)
                    screen[y * kWidth + x] = 0;
        if (previous && previous->disposal == 3)
            screen = before;
        // Taken after the previous disposal and before drawing. For the third frame this copy
        // already has the second frame's area cleared, so restoring it keeps that hole.
        before = screen;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                const int index = f.indexes[y * f.w + x];
                // A transparent index leaves the pixel beneath as it is, be it a colour or a
                // cleared one.
                if (!first && index == kTransparent)
                    continue;
                if (f.left + x < kWidth && f.top + y < kHeight)
                    screen[(f.top + y) * kWidth + f.left + x] = tableColor(index);
            }
        previous = &f;
        first = false;
    }
    return screen;
}

Ref<ObjectGif> parseNamed(const Bytes& bytes, const char* name)
{
    return parseAs<ParserGif, ObjectGif>(bytes, name);
}

TEST_F(GifShow, OpensTheImageViewerWithTheComposedPixels)
{
    // The name given to the parser is the one expected as the frame title below.
    Ref<ObjectGif> gif = parseNamed(animation(), "moves.gif");
    ASSERT_TRUE(gif);
    app::ActionContext context = m_actions->makeContext(gif.get());
    // Frames are counted relative to this value, so the test doesn't depend on the list being
    // empty.
    const int framesBefore = ui::JAppContext::get().getFrameCount();
    EXPECT_EQ(m_actions->doCommand(context, kGifShowCommand), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ASSERT_EQ(ui::JAppContext::get().getFrameCount(), framesBefore + 1);
    auto* frame = dynamic_cast<ui::JFrame*>(ui::JAppContext::get().getFrames().back().get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTitle(), "moves.gif");
    ui::ImageViewer* viewer = nullptr;
    // The viewer may sit at any depth, so all descendant widgets are searched and the first one
    // backed by an ImageViewer is kept.
    for (QWidget* widget : frame->window()->findChildren<QWidget*>())
        if (!viewer)
            viewer = dynamic_cast<ui::ImageViewer*>(ui::JComponent::fromWidget(widget));
    ASSERT_NE(viewer, nullptr);
    const QImage& shown = viewer->getImage();
    ASSERT_EQ(shown.width(), kWidth);
    ASSERT_EQ(shown.height(), kHeight);
    const std::vector<std::uint32_t> expected = expectedPixels();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t want = expected[y * kWidth + x];
            // QImage::pixel gives 0xAARRGGBB, the same layout as tableColor, so the values compare
            // directly.
            const std::uint32_t got = shown.pixel(x, y);
            // A transparent pixel's colour does not count.
            ASSERT_TRUE(got == want || (want >> 24 == 0 && got >> 24 == 0)) << x << "," << y;
        }
    ui::testing::screenshot(frame->window(), "gif-show");
}

TEST_F(GifShow, NothingToShowOpensNothingAndSaysWhy)
{
    struct Case {
        Bytes file;
        const char* told;
    };
    // The second file is well formed as blocks, but its LZW stream has 6 indexes and an end code
    // where 4 x 4 needs 16. It therefore parses, and fails only when Show decodes it.
    const Case cases[] = {
        {GifBuilder(4, 4, 1).comment("no picture").done(), "Cannot show a.gif: The file holds no image"},
        {GifBuilder(4, 4, 1).image(0, 0, 4, 4, Bytes(6, 1)).done(),
         "Cannot show a.gif: GIF image data ends early"},
    };
    for (const Case& c : cases) {
        Ref<ObjectGif> gif = parseNamed(c.file, "a.gif");
        app::ActionContext context = m_actions->makeContext(gif.get());
        ui::ScopedModalHooks hooks;
        std::vector<std::string> told;
        // Answers the message box at once, so no modal loop waits for a user, and records its
        // text.
        hooks->messageBox = [&](const String& text, const String&, int) {
            told.push_back(text.str());
            return ui::IDOK;
        };
        const int framesBefore = ui::JAppContext::get().getFrameCount();
        // The command counts as handled even when nothing can be shown, because the user has been
        // told.
        EXPECT_EQ(m_actions->doCommand(context, kGifShowCommand), app::ActionContext::HANDLED);
        EXPECT_EQ(ui::JAppContext::get().getFrameCount(), framesBefore);
        // Comparing the whole list also catches a second message or a missing one.
        EXPECT_EQ(told, std::vector<std::string>{c.told});
    }
}

TEST_F(GifShow, MenuStatesAndProperties)
{
    Ref<ObjectGif> gif = parseNamed(animation(), "moves.gif");
    app::ActionContext context = m_actions->makeContext(gif.get());
    Ref<ui::Menu> menu = m_actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    ASSERT_EQ(ui::MenuHelper::getItemCount(menu.get()), 2);
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kGifShowCommand)->getLabel(), "Show");
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kGifSaveAsCommand)->getLabel(), "Save As ...");
    // The menu has two items; a third command must report state 0.
    for (const auto& [command, state] : {std::pair{"1", 1}, {"2", 1}, {"3", 0}})
        EXPECT_EQ(m_actions->getObjectCommandState(context, command), state) << command;
    const Ref<VectorObject> properties = m_actions->getProperties(context);
    ASSERT_TRUE(properties);
    ASSERT_EQ(properties->size(), 4);
    EXPECT_EQ(properties->get(0)->toString(), "FileHeader");
    EXPECT_EQ(properties->get(1)->toString(), "Image");
    // The 3 is the code size that animation() passes to the builder.
    EXPECT_EQ(properties->get(2)->toString(), "m_lzwCodeSize = 3");
    // Only the prefix is checked; the number itself is left open.
    EXPECT_THAT(properties->get(3)->toString().str(), ::testing::StartsWith("m_imageSize = "));
    EXPECT_EQ(m_actions->getCaption(context), "moves.gif");
    // Without an image only the header shows.
    Ref<ObjectGif> still = parseNamed(GifBuilder(4, 4, 1).done(), "empty.gif");
    app::ActionContext stillContext = m_actions->makeContext(still.get());
    const Ref<VectorObject> header = m_actions->getProperties(stillContext);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size(), 1);
}

using GifSave = GifShow;

// GifSave is an alias of the fixture, so these tests run with the same SetUp and TearDown under
// their own suite name.
TEST_F(GifSave, SaveAsWritesTheLastFrameAsASingleImage)
{
    Ref<ObjectGif> gif = parseNamed(animation(), "moves.gif");
    app::ActionContext context = m_actions->makeContext(gif.get());
    olv::testing::TempDir dir;
    // The target already exists, so the save has to replace its contents.
    const String target = dir.write("old.gif", "what was there before");
    ui::ScopedModalHooks hooks;
    std::vector<std::string> proposed;
    hooks->fileDialog = [&](ui::FileDialog& dialog) {
        proposed.push_back(dialog.getFile().str() +
                           (dialog.getMode() == ui::FileDialog::SAVE ? " save" : " load"));
        return target;
    };
    EXPECT_EQ(m_actions->doCommand(context, kGifSaveAsCommand), app::ActionContext::HANDLED);
    EXPECT_EQ(proposed, std::vector<std::string>{"moves.gif save"});
    Ref<ObjectGif> saved = parseNamed(readFileBytes(target), "saved.gif");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->getFrames().size(), 1u);
    const Frame last = frames().back();
    // The saved screen has the size of the last frame, 18 x 16, not the animation's 48 x 36.
    EXPECT_EQ(saved->screenWidth(), last.w);
    EXPECT_EQ(saved->screenHeight(), last.h);
    auto decoder = make<GifImageDecoder>();
    decoder->configure(saved.get());
    // Raw indexes are compared, so the 7s must survive as indexes and not as composed colours.
    // They come back in display order although the file stores the rows interlaced.
    EXPECT_EQ(decoder->decodeIndexes(), last.indexes);
    EXPECT_TRUE(decoder->isInterlaced());
}

TEST_F(GifSave, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    // Six indexes for 16 pixels again: parsing works and decoding fails during the save.
    Ref<ObjectGif> gif = parseNamed(GifBuilder(4, 4, 1).image(0, 0, 4, 4, Bytes(6, 1)).done(), "cut.gif");
    app::ActionContext context = m_actions->makeContext(gif.get());
    olv::testing::TempDir dir;
    const String target = dir.write("old.gif", "old");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    std::vector<std::string> told;
    // This failure is caught through the Throwable hook and not the message box hook, and its text
    // has no "Cannot show" prefix.
    Throwable::setMessageHook([&](const String& text) { told.push_back(text.str()); });
    EXPECT_EQ(m_actions->doCommand(context, kGifSaveAsCommand), app::ActionContext::HANDLED);
    // The hook refers to the local `told`, so it must be removed before the test returns. Only
    // EXPECT is used while it is set, since a failing ASSERT would return past this line.
    Throwable::setMessageHook(nullptr);
    EXPECT_EQ(told, std::vector<std::string>{"GIF image data ends early"});
    // The old three bytes must remain, so a decoding error may not leave the target truncated or
    // partly written.
    EXPECT_EQ(readFileBytes(target), (Bytes{'o', 'l', 'd'}));
}

} // namespace
} // namespace olv::binformats
