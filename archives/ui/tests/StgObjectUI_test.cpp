// An opened compound file in the generic viewers' terms: it opens on its root storage, whose
// streams are the files of a folder.
#include "archives/ui/StgObjectUI.h"

#include "archives/ArchivesClasses.h"
#include "archives/tests/StgTestFiles.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

TEST(StgObjectUI, ACompoundFileOpensOnItsRootStorage)
{
    ui::testing::app();
    registerArchivesClasses();
    olv::testing::TempDir dir;
    const String path = dir.path("f.stg");
    {
        Ref<ObjectStg> stg = createStgFile(path);
        ASSERT_TRUE(stg);
        stg->setWritable(true);
        for (const char* name : {"one", "two"})
            testing::writeAll(*testing::rootOf(stg)->getOrCreateDataFile(name)->openOutputStream(),
                              testing::pattern(100));
    }
    const Ref<ObjectStg> stg = testing::openStg(path, false);
    ASSERT_TRUE(stg);

    auto actions = make<app::ObjectActions>();
    registerStgObjectUI(actions.get());
    app::ActionContext context(stg.get(), actions.get());
    EXPECT_TRUE(actions->hasChildren(context));
    const Ref<VectorObject> children = actions->getChildren(context);
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 1);
    auto* root = dynamic_cast<RootStgFileSet*>(children->get(0));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toString(), "Storage");
    EXPECT_EQ(root->getFileCount(), 2);

    // Anything else is left to the other handlers.
    auto other = make<ObjectVector>("other");
    app::ActionContext elsewhere(other.get(), actions.get());
    EXPECT_FALSE(StgObjectUI().hasChildren(elsewhere));
    EXPECT_FALSE(StgObjectUI().getChildren(elsewhere));
}

} // namespace
} // namespace olv::archives
