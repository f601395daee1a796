// The handler of parsed BMP files on Qt's offscreen platform: the header tree in the object
// tree viewer, "Show" opening the image viewer with the file's pixels, "Save As ..." writing
// the file's bytes, and a file the viewer cannot read opening nothing.
#include "resources/tests/BmpTestFiles.h"
#include "resources/ui/BmpObjectUI.h"
#include "resources/ui/tests/ResourceActionsSupport.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::resources {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;

// Puts the BMP handler behind a real ObjectActions and drives it as a menu would: SetUp registers
// the command viewers, the BMP classes and the BMP actions, parseNamed turns bytes into an
// ObjectBmp, and the tests run commands on it through an ActionContext. An opened window is
// noticed by the frame count of JAppContext and fetched with lastFrame. That state outlives a
// single test, so tests compare counts before and after a command, and TearDown closes the
// windows.
class BmpShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerCommandViewers();
        registerBmpClasses();
        m_actions = make<app::ObjectActions>();
        registerBmpObjectUI(m_actions.get());
    }
    void TearDown() override { closeAllWindows(); }
    // The name given to parse is the one that later shows as the frame title and as the file name
    // proposed by "Save As ...".
    Ref<ObjectBmp> parseNamed(const Bytes& bytes, const char* name)
    {
        auto parser = make<ParserBmp>();
        auto source = make<MemoryInputStream>(bytes);
        parser->setSource(source.get());
        return ref_cast<ObjectBmp>(parser->parse(name));
    }
    Ref<app::ObjectActions> m_actions;
};

TEST_F(BmpShow, ShowsTheTreeAndThePicture)
{
    const DibSpec spec{8, 24, 16};
    Ref<ObjectBmp> bmp = parseNamed(fileOf(spec), "picture.bmp");
    const Ref<Object> tree = m_actions->openViewer(bmp.get(), "picture.bmp");
    ASSERT_TRUE(tree);
    ui::testing::processEvents();
    ASSERT_NE(lastFrame(), nullptr);
    ui::testing::screenshot(lastFrame()->window(), "bmp-tree");

    app::ActionContext context = m_actions->makeContext(bmp.get());
    // Counted after the tree viewer has opened, so the +1 below stands for the picture's frame
    // alone.
    const int framesBefore = ui::JAppContext::get().getFrameCount();
    EXPECT_EQ(m_actions->doCommand(context, kBmpShowCommand), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ASSERT_EQ(ui::JAppContext::get().getFrameCount(), framesBefore + 1);
    ui::JFrame* frame = lastFrame();
    EXPECT_EQ(frame->getTitle(), "picture.bmp");
    auto* viewer = viewerIn<ui::ImageViewer>(frame);
    ASSERT_NE(viewer, nullptr);
    const QImage& shown = viewer->getImage();
    ASSERT_EQ(shown.width(), spec.width);
    ASSERT_EQ(shown.height(), spec.height);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            // The colour expected for palette index i, with each channel wrapped to a byte: i =
            // 100 gives red 155, green 301 & 0xFF = 45 and blue 700 & 0xFF = 188, so 0xFF9B2DBC.
            const std::uint32_t i = dibValue(x, y, 8);
            const std::uint32_t want =
                0xFF000000u | ((255 - i) & 0xFF) << 16 | ((i * 3 + 1) & 0xFF) << 8 | ((i * 7) & 0xFF);
            ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y;
        }
    ui::testing::screenshot(frame->window(), "bmp-show");
}

TEST_F(BmpShow, MenuAndSaveAs)
{
    const Bytes bytes = fileOf({24, 3, 2});
    Ref<ObjectBmp> bmp = parseNamed(bytes, "small.bmp");
    app::ActionContext context = m_actions->makeContext(bmp.get());
    Ref<ui::Menu> menu = m_actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kBmpShowCommand)->getLabel(), "Show");
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kBmpSaveAsCommand)->getLabel(), "Save As ...");
    for (const auto& [command, state] : {std::pair{"1", 1}, {"2", 1}, {"3", 0}})
        EXPECT_EQ(m_actions->getObjectCommandState(context, command), state) << command;

    olv::testing::TempDir dir;
    // The target already holds other content, so comparing the whole file afterwards shows that
    // saving replaces it.
    const String target = dir.write("old.bmp", "before");
    FileAnswers answers({target.str()});
    EXPECT_EQ(m_actions->doCommand(context, kBmpSaveAsCommand), app::ActionContext::HANDLED);
    EXPECT_EQ(readFileBytes(target), bytes);
    EXPECT_EQ(answers.proposed, std::vector<std::string>{"small.bmp"});
}

TEST_F(BmpShow, AFileTheViewerCannotReadOpensNothingAndSaysWhy)
{
    Bytes bytes = fileOf({8, 4, 4});
    // The cut is at the end, so the headers still announce the full picture and the object can be
    // made; it is the showing that fails.
    bytes.resize(bytes.size() - 6); // rows cut
    Ref<ObjectBmp> bmp = parseNamed(bytes, "cut.bmp");
    app::ActionContext context = m_actions->makeContext(bmp.get());
    ui::ScopedModalHooks hooks;
    std::vector<std::string> told;
    // Answers OK in place of a user and keeps the text for the checks below.
    hooks->messageBox = [&](const String& text, const String&, int) {
        told.push_back(text.str());
        return ui::IDOK;
    };
    const int framesBefore = ui::JAppContext::get().getFrameCount();
    // The command counts as handled even when it fails: the message, not the result, reports the
    // failure.
    EXPECT_EQ(m_actions->doCommand(context, kBmpShowCommand), app::ActionContext::HANDLED);
    EXPECT_EQ(ui::JAppContext::get().getFrameCount(), framesBefore);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], ::testing::StartsWith("Cannot show cut.bmp: "));
}

} // namespace
} // namespace olv::resources
