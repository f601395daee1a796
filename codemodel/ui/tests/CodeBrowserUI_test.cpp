// The parsed-document handler on the offscreen platform: a parsed file's node lists its
// statements, and selecting it opens the code tree on it.
#include "codemodel/ui/CodeBrowserUI.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/SimpleStatements.h"

#include "workspace/ui/CppJavaTreeViewer.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "parsing/CodeDictionaries.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

class CodeBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerCodeModel();
        app::registerObjectTreeViewer(nullptr);
        workspace::CppJavaTreeViewer::registerClass();
        actions = make<app::ObjectActions>();
        registerTokenObjectActions(actions.get());
        file->setDictionary(make<parsing::TokenDictionaryJava>().get());
        file->setName("A.java");
        for (int i = 0; i < 3; ++i)
            file->addChild(make<EmptyStatementC>().get());
        auto block = make<StatementsBlockC>();
        block->addChild(make<EmptyStatementC>().get());
        file->addChild(block.get());
    }

    Ref<app::ObjectActions> actions;
    Ref<ObjectFileBlock> file = make<ObjectFileBlock>();
};

TEST_F(CodeBrowser, ParsedObjectsListTheirChildren)
{
    app::ActionContext context(file.get(), actions.get());
    EXPECT_TRUE(actions->hasChildren(context));
    const Ref<VectorObject> children = actions->getChildren(context);
    ASSERT_TRUE(children);
    EXPECT_EQ(children->size(), 4);

    app::ActionContext leaf(file->getChild(0), actions.get());
    EXPECT_FALSE(actions->hasChildren(leaf));
}

TEST_F(CodeBrowser, SelectingAParsedObjectOpensTheCodeTree)
{
    const Ref<Object> viewer = actions->createViewer(file.get());
    auto* tree = dynamic_cast<workspace::CppJavaTreeViewer*>(viewer.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->getObject(), file.get());
    EXPECT_EQ(tree->getObjectActions(), actions.get());
    ui::ITree* items = tree->getTree();
    const ui::TreeItem top = items->getChild(nullptr, 0);
    ASSERT_TRUE(top);
    EXPECT_EQ(items->getItemObject(top), file.get());
}

} // namespace
} // namespace olv::codemodel
