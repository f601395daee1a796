// The image views' handlers over hand-built models: a function's icon and its declaration's
// properties by call type, and the image node's children after the statistics.
#include "native/ui/PEModelObjectUI.h"

#include "native/PEStatistics.h"
#include "native/tests/PeModelFixture.h"

#include "app/actions/ActionContext.h"
#include "app/actions/ui/ObjectActions.h"

#include <gtest/gtest.h>

namespace olv::native {
namespace {

using testing::ImageBuilder;

// A null list gives an empty vector, so a handler without children needs no special case. The
// strings are copied, so they outlive the list they were read from.
std::vector<std::string> texts(const VectorObject* objects)
{
    std::vector<std::string> out;
    if (objects)
        for (const Ref<Object>& o : *objects)
            out.push_back(o->toString().str());
    return out;
}

// Compares only the start, so "Calling Convention" alone finds the property whatever its value.
bool contains(const std::vector<std::string>& texts, const std::string& start)
{
    for (const std::string& text : texts)
        if (text.starts_with(start))
            return true;
    return false;
}

TEST(PEObjectUI, FunctionsShowIconAndCallingConventionByKind)
{
    testing::registerModel();
    ImageBuilder b = ImageBuilder::standard();
    b.put(0x1000, {0xC3});
    // The icon and the property are independent: kind 4 has an icon but no convention, kinds 1 and
    // 2 the reverse. A null convention means that the property is missing, not that it is blank.
    const struct {
        int kind;
        std::uint32_t flags;
        int icon;
        const char* convention;
    } cases[] = {
        {0, 0, 0x200017, "Calling Convention = stdcall"},
        {3, 0, 0x200017, "Calling Convention = objectcall"},
        {4, 0x200, 0x200017, nullptr},
        {1, 0x200, -1, "Calling Convention = C"},
        {2, 0x100, -1, "Calling Convention = fastcall"},
        {5, 0, -1, nullptr},
        {6, 0, -1, nullptr},
    };
    ImageMemberUI handler;
    for (const auto& c : cases) {
        Ref<MethodPE> f = b.file->newMethod(String(), 0x1000);
        f->setSize(1);
        f->setCallType(c.kind);
        f->setFlagsPE(c.flags);
        app::ActionContext context(f.get(), nullptr);
        EXPECT_EQ(handler.getIconIndex(context, 0), c.icon) << c.kind;
        const std::vector<std::string> children = texts(handler.getChildren(context).get());
        // Presence is compared in both directions, so a row with null fails if the property does
        // appear.
        EXPECT_EQ(contains(children, "Calling Convention"), c.convention != nullptr) << c.kind;
        if (c.convention)
            EXPECT_TRUE(contains(children, c.convention)) << c.kind;
    }
}

TEST(PEObjectUI, PaddingFollowsTheStatisticsAlsoWhenNone)
{
    testing::registerModel();
    // Runs once without and once with a padding object. Its size 0x0C is the 12 in the expected
    // text.
    for (bool padded : {false, true}) {
        ImageBuilder b = ImageBuilder::standard();
        b.file->setAnalysisStarted();
        b.file->addMethod(b.file->newMethod(String(), 0x1000).get());
        if (padded)
            b.file->insertObject(make<ObjectMemoryPadding>(0x1100, 0x0C, 0xCC), 0x1100);
        ImageCodeUI handler;
        app::ActionContext context(b.file.get(), nullptr);
        const std::vector<std::string> children = texts(handler.getChildren(context).get());
        const auto at = std::find(children.begin(), children.end(), "Variable Statistics");
        // Both asserts come before at + 1 is read, since a missing or last entry would leave
        // nothing there.
        ASSERT_NE(at, children.end());
        ASSERT_NE(at + 1, children.end());
        EXPECT_EQ(*(at + 1), padded ? "Padding = 12" : "Padding = 0");
        // Together with the line above this fixes the order: function statistics, variable
        // statistics, padding.
        EXPECT_EQ(*(at - 1), "Function Statistics");
        EXPECT_EQ(children.back(), "1000") << "the pages stay last";
    }
}

// The "Code" node's popup commands are handled where they run: one left unhandled goes on to the
// frame's listeners, which hand it back to the node and open its window twice.
TEST(PEObjectUI, CallGraphCommandsAreHandledWhereTheyRun)
{
    testing::registerModel();
    ImageBuilder b = ImageBuilder::standard();
    b.put(0x1000, {0xC3});
    b.file->setAnalysisStarted();
    b.file->addMethod(b.file->newMethod(String(), 0x1000).get());
    const auto actions = make<app::ObjectActions>();
    ImageCodeUI handler;
    for (const int id :
         {ImageCodeUI::kCmdCallGraph, ImageCodeUI::kCmdCallTree, ImageCodeUI::kCmdCallerTree}) {
        // Each command gets its own context; otherwise the handled mark of one command could hide
        // that the next was not handled.
        app::ActionContext context(b.file.get(), actions.get());
        EXPECT_EQ(handler.getCommandState(context, String::valueOf(id)), 1) << id;
        handler.doCommand(context, id);
        EXPECT_TRUE(context.isHandled()) << id;
    }
    app::ActionContext other(b.file.get(), actions.get());
    // An id the handler does not know must stay unhandled, so that it can still be passed on.
    handler.doCommand(other, ImageCodeUI::kCmdCallerTree + 1);
    EXPECT_FALSE(other.isHandled());
}

} // namespace
} // namespace olv::native
