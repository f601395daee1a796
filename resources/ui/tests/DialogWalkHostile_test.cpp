// Damaged dialog templates through the walk, to a recording sink and into live forms: every
// truncation and 2,000 random changes give a clear error or fewer controls, never a crash.
// Run under the asan preset, where a read past the bytes stops the test.
#include "resources/ResourceModel.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/tests/RecordingSink.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <random>

namespace olv::resources {
namespace {

using namespace ui::win32;
using namespace testing;

// Templates to damage: the check-in dialog in both layouts, with a font and without.
std::vector<std::vector<std::uint8_t>> templates()
{
    // The extended variant also gets a bold weight, an extended style and a control whose class is
    // given by name, so that damage can hit those fields too.
    DialogDesign extended = checkInOptionsDialog();
    extended.extended = true;
    extended.weight = 700;
    extended.controls.push_back(
        {0, "msctls_progress32", "", std::nullopt, WS_CHILD | WS_VISIBLE, 0x200, 1, 2, 3, 4, 9});
    DialogDesign plain = checkInOptionsDialog();
    // Without a typeface the template has no font in its header, which moves the fields that
    // follow.
    plain.typeface.reset();
    return {templateBytes(checkInOptionsDialog()), templateBytes(extended), templateBytes(plain)};
}

// The walk recorded: the count of controls walked, or -1 when the header is refused.
int walkRecorded(const std::vector<std::uint8_t>& bytes)
{
    // Only the reading of the header may fail with EFormat. The walk runs outside the try, so an
    // EFormat thrown there escapes and fails the test.
    Ref<DialogTemplateReader> reader;
    try {
        reader = make<DialogTemplateReader>(bytes);
    } catch (const EFormat& e) {
        EXPECT_FALSE(e.getMessage().isEmpty());
        return -1;
    }
    RecordingSink sink;
    DialogTemplateWalker(sink).walk(*reader, "Damaged");
    int placed = 0;
    for (const std::string& call : sink.calls)
        placed += call.starts_with("setItemBounds(") ? 1 : 0;
    // However damaged the controls are, each one the reader kept must be placed exactly once, and
    // the walk must still close the dialog.
    EXPECT_EQ(placed, reader->getItemCount());
    EXPECT_EQ(sink.calls.back(), "endDialog");
    return reader->getItemCount();
}

// The same bytes as a live form: its item count, or -1 when refused.
int walkLive(const std::vector<std::uint8_t>& bytes)
{
    auto resource = make<ResourceObject>();
    resource->setData(bytes.data(), static_cast<int>(bytes.size()), 0x409);
    // Here the whole build and layout may throw EFormat. A null form also gives -1, so the result
    // can be compared directly with that of walkRecorded.
    try {
        const Ref<ui::JFormContainer> form = buildFormFromResource(resource.get());
        if (!form)
            return -1;
        form->doLayout();
        return form->getItemCount();
    } catch (const EFormat& e) {
        EXPECT_FALSE(e.getMessage().isEmpty());
        return -1;
    }
}

TEST(DialogWalkHostile, EveryTruncationGivesAnErrorOrFewerControls)
{
    ui::testing::app();
    for (const std::vector<std::uint8_t>& whole : templates()) {
        const int full = walkRecorded(whole);
        // With no controls in the whole template, "fewer than full" could be met only by a
        // refusal, and the loop below would show little.
        ASSERT_GT(full, 0);
        EXPECT_EQ(walkLive(whole), full);
        // Runs from the empty input to one byte short of the whole. Even that last cut must lose a
        // control, because the check is strictly less than `full`.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::vector<std::uint8_t> cut(whole.begin(),
                                                whole.begin() + static_cast<std::ptrdiff_t>(size));
            const int recorded = walkRecorded(cut);
            EXPECT_LT(recorded, full) << size;
            // Both paths must agree on each cut: the same number of controls, or -1 from both.
            EXPECT_EQ(walkLive(cut), recorded) << size;
        }
    }
}

TEST(DialogWalkHostile, RandomChangesGiveAnErrorOrAForm)
{
    ui::testing::app();
    // A fixed seed gives the same changes in each run, so the round number in a failure is enough
    // to repeat it.
    std::mt19937 random(77);
    const std::vector<std::vector<std::uint8_t>> sources = templates();
    for (int round = 0; round < 2000; ++round) {
        // Takes the templates in turn: rounds 0, 1 and 2 use each of the three once, and round 3
        // starts over.
        std::vector<std::uint8_t> bytes = sources[static_cast<std::size_t>(round) % sources.size()];
        // Between 1 and 8 writes. Two may hit the same byte, or write the value already there, so
        // a round can change less than that.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        const int recorded = walkRecorded(bytes);
        // A change may raise the control count as well as lower it, so only the agreement of the
        // two paths is checked.
        EXPECT_EQ(walkLive(bytes), recorded) << round;
    }
}

TEST(DialogWalkHostile, AHugeTemplateIsPreviewedWithinTheScreen)
{
    ui::testing::app();
    DialogDesign design;
    design.title = "Huge";
    // 32767 is the largest 16-bit signed value. Of the controls below, one ends at 32000 + 32767 =
    // 64767, beyond that range, and the other starts at its lowest value, -32768.
    design.cx = 32767;
    design.cy = 32767;
    design.controls = {
        {kStaticClass, "", "Far", std::nullopt, WS_CHILD | WS_VISIBLE, 0, 32000, 32000, 32767, 32767, 1},
        {kStaticClass, "", "Back", std::nullopt, WS_CHILD | WS_VISIBLE, 0, -32768, -32768, 10, 10, 2}};
    const std::vector<std::uint8_t> bytes = templateBytes(design);
    auto resource = make<ResourceObject>();
    resource->setData(bytes.data(), static_cast<int>(bytes.size()), 0x409);
    const Ref<ui::Dialog> preview = createDialogPreview(resource.get());
    ASSERT_TRUE(preview);
    const Ref<ui::Component> window = queryInterface<ui::Component>(preview);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Checked before the window is shown, so the limit must already hold for the preview as it was
    // made.
    EXPECT_LE(window->getWidget()->width(), screen.width());
    EXPECT_LE(window->getWidget()->height(), screen.height());
    window->setVisible(true);
    ui::testing::processEvents();
    window->removeNotify();
}

} // namespace
} // namespace olv::resources
