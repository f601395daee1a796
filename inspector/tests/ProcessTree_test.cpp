// The process tree over a runtime of the test's own, on the offscreen platform.
#include "inspector/ui/ProcessTree.h"
#include "inspector/ui/ProcessViewer.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>

namespace olv::inspector {
namespace {

using ::testing::ElementsAre;

class ProcessTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::testing::app();
        registerInspectorViews();
    }
    // The captions of the children of an item (none: the roots), opened first.
    static std::vector<std::string> captions(ProcessTree& tree, ui::TreeItem item)
    {
        if (item)
            tree.addChildItems(item);
        std::vector<std::string> out;
        ui::ITree* model = tree.getTree();
        for (int i = 0; i < model->getChildCount(item); ++i) {
            const ui::TreeItem child = model->getChild(item, i);
            out.push_back(tree.getItemText(child, model->getItemObject(child)).str());
        }
        return out;
    }
};

TEST_F(ProcessTreeTest, TheViewerBuildsTheEightRoots)
{
    auto viewer = make<ProcessViewer>();
    ProcessTree* tree = viewer->getTree();
    ASSERT_TRUE(tree);
    const std::vector<std::string> roots = captions(*tree, nullptr);
    ASSERT_EQ(roots.size(), 8u);
    EXPECT_EQ(roots[1], "Inheritance");
    EXPECT_EQ(roots[5], "Memory Map");
    EXPECT_EQ(roots[6], "Allocated Objects");
    EXPECT_EQ(roots[7], "Virtual Memory");
}

} // namespace
} // namespace olv::inspector
