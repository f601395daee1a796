// The parsed-document handler on the offscreen platform: a parsed file's node lists its
// statements, and selecting it opens the code tree on it.
#include "codemodel/ui/CodeBrowserUI.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/Formater.h"
#include "codemodel/SimpleStatements.h"

#include "workspace/ui/CppJavaTreeViewer.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "parsing/CodeDictionaries.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST_F(CodeBrowser, BlocksOfferTheFormatCommands)
{
    app::ActionContext context(file.get(), actions.get());
    const Ref<ui::Menu> menu = actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    std::vector<std::string> items;
    for (int i = 0; i < ui::MenuHelper::getItemCount(menu.get()); ++i)
        if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), i))
            items.push_back(std::to_string(item->getCommandId()) + " " + item->getLabel().str() +
                            (item->isEnabled() ? "" : " (disabled)"));
    // The separator lists no item; the object items take the states the framework gives them,
    // none here.
    EXPECT_EQ(items, (std::vector<std::string>{
                         "1110 View Formatted", "1115 Save Formatted...", "57634 Copy\t(Ctrl+C) (disabled)",
                         "1101 View As Text (disabled)", "1102 View Detached (disabled)"}));
    const std::vector<std::pair<int, int>> states = {{1110, 1}, {1115, 1}, {1111, 3}, {1112, 3}, {1103, 0}};
    for (const auto& [command, state] : states)
        EXPECT_EQ(actions->getObjectCommandState(context, String::valueOf(command)), state) << command;
    // A statement is no block: no popup of its own.
    app::ActionContext leaf(file->getChild(0), actions.get());
    EXPECT_FALSE(actions->getPopupMenu(leaf));
}

TEST_F(CodeBrowser, SaveFormattedWritesTheDocumentsLanguage)
{
    registerFormaterClasses();
    olv::testing::TempDir dir;
    const String target = dir.path("A.java");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    app::ActionContext context(file.get(), actions.get());
    EXPECT_TRUE(actions->doCommand(context, 1115) & app::ActionContext::HANDLED);
    // A Java document prints as Java: its empty statements, one a line, the inner block's too.
    EXPECT_EQ(dir.read("A.java"), ";\r\n;\r\n;\r\n;\r\n");
    // A cancelled dialog leaves nothing.
    hooks->fileDialog = [](ui::FileDialog&) {
        return String();
    };
    const String cancelled = dir.path("B.java");
    actions->doCommand(context, 1115);
    EXPECT_FALSE(std::filesystem::exists(cancelled.str()));
}

} // namespace
} // namespace olv::codemodel
