// The parsed-document handler on the offscreen platform: a parsed file's node lists its
// statements, and selecting it opens the code tree on it.
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"
#include "codemodel/ui/tests/BrowserModel.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/Formater.h"
#include "codemodel/SimpleStatements.h"

#include "workspace/ui/CppJavaTreeViewer.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "app/actions/ui/RuntimeTypeUI.h"

#include "parsing/CodeDictionaries.h"

#include "platform/runtime/Archive.h"
#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPlainTextEdit>

#include <filesystem>

namespace olv::codemodel {
namespace {

// Works on a Java file built in memory, with the token handlers alone registered on the actions,
// so what these tests see comes from the parsed-document handler and not from the code model's.
// The tests count on the file's shape: three empty statements, then a block with a fourth inside.
class CodeBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt needs its application object before any widget is made.
        ui::testing::app();
        registerCodeModel();
        app::registerObjectTreeViewer(nullptr);
        workspace::CppJavaTreeViewer::registerClass();
        actions = make<app::ObjectActions>();
        registerTokenObjectActions(actions.get());
        // The Ref made here ends with the statement; the file's own hold keeps the dictionary for
        // the tests that ask the file for it.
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
    // Three statements and the block; the statement inside the block is the block's child and is
    // not counted here.
    EXPECT_EQ(children->size(), 4);

    app::ActionContext leaf(file->getChild(0), actions.get());
    EXPECT_FALSE(actions->hasChildren(leaf));
}

// In a table a parsed node is its text, also under a handler of data objects up the chain that
// would list its fields (the dictionary, the parent, token numbers).
TEST_F(CodeBrowser, AParsedNodeInATableIsItsText)
{
    app::registerDataObjectUI(actions.get());
    auto line = make<ObjectTokenArray>();
    line->setTokens(file->getDictionary(), file->getDictionary()->getStringToken("\"a line\""));
    // The cast gives both elements of the braced list the type Object*, as the loop can deduce
    // only one type from it.
    for (Object* node : {static_cast<Object*>(line.get()), file->getChild(0)}) {
        app::ActionContext context(node, actions.get());
        const Ref<VectorString> titles = actions->getColumnNames(context);
        const Ref<VectorObject> values = actions->getColumnValues(context);
        ASSERT_TRUE(titles && values);
        EXPECT_EQ(std::vector<String>(titles->begin(), titles->end()), std::vector<String>{"Text"});
        ASSERT_EQ(values->size(), 1);
        // The one cell must match the caption the tree would show, so the test compares the two
        // and spells out neither.
        EXPECT_EQ(values->get(0)->toString(), actions->getCaption(context));
    }
}

TEST_F(CodeBrowser, SelectingAParsedObjectOpensTheCodeTree)
{
    // This Ref owns the viewer; the tree pointer below is only a view of it and is valid as long
    // as the Ref is.
    const Ref<Object> viewer = actions->createViewer(file.get());
    auto* tree = dynamic_cast<workspace::CppJavaTreeViewer*>(viewer.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->getObject(), file.get());
    EXPECT_EQ(tree->getObjectActions(), actions.get());
    ui::ITree* items = tree->getTree();
    // A null parent stands for the top level, so index 0 is the root node, which must be the file
    // itself.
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
    // Each item becomes one text of id, label and state, such as "1110 View Formatted", so a
    // single comparison checks the items, their order and whether they are enabled.
    for (int i = 0; i < ui::MenuHelper::getItemCount(menu.get()); ++i)
        if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), i))
            items.push_back(std::to_string(item->getCommandId()) + " " + item->getLabel().str() +
                            (item->isEnabled() ? "" : " (disabled)"));
    // The separator lists no item; the object items take the states the framework gives them,
    // none here.
    EXPECT_EQ(items, (std::vector<std::string>{
                         "1110 View Formatted", "1115 Save Formatted...", "57634 Copy\t(Ctrl+C) (disabled)",
                         "1101 View As Text (disabled)", "1102 View Detached (disabled)"}));
    // States are asked by the command's number as text. 1111 and 1112 have a state of their own
    // although the popup does not list them, while 1103 gives 0.
    const std::vector<std::pair<int, int>> states = {{1110, 1}, {1115, 1}, {1111, 3}, {1112, 3}, {1103, 0}};
    for (const auto& [command, state] : states)
        EXPECT_EQ(actions->getObjectCommandState(context, String::valueOf(command)), state) << command;
    // A statement is no block: no popup of its own.
    app::ActionContext leaf(file->getChild(0), actions.get());
    EXPECT_FALSE(actions->getPopupMenu(leaf));
}

TEST_F(CodeBrowser, SaveFormattedWritesTheDocumentsLanguage)
{
    // SetUp leaves the formatting classes out, so this test registers them before it runs the save
    // command.
    registerFormaterClasses();
    olv::testing::TempDir dir;
    const String target = dir.path("A.java");
    // The hooks answer the modal dialog in the user's place, so the command runs to its end
    // without waiting. The lambda holds the target by reference, which works because the target is
    // declared earlier and outlives the hooks.
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    app::ActionContext context(file.get(), actions.get());
    // The result is a set of bits, so the test masks out HANDLED and does not compare the whole
    // value.
    EXPECT_TRUE(actions->doCommand(context, 1115) & app::ActionContext::HANDLED);
    // A Java document prints as Java: its empty statements, one a line, the inner block's in the
    // block's braces.
    EXPECT_EQ(dir.read("A.java"), ";\r\n;\r\n;\r\n\r\n{\r\n\t;\r\n}\r\n");
    // A cancelled dialog leaves nothing.
    hooks->fileDialog = [](ui::FileDialog&) {
        return String();
    };
    const String cancelled = dir.path("B.java");
    actions->doCommand(context, 1115);
    EXPECT_FALSE(std::filesystem::exists(cancelled.str()));
}

// A saved code file opened in the code tree, as the workspace opens it.
class CodeBrowserUI : public ::testing::Test {
protected:
    // Takes the model through an archive before showing it, so the tests see a file as loaded and
    // not as built. Types are registered first, then the handlers, then the viewer is made from
    // the actions. An ASSERT that fails here makes GoogleTest skip the test body but still run
    // TearDown, which therefore relies on neither the viewer nor the frame.
    void SetUp() override
    {
        ui::testing::app();
        testing::registerAll();
        registerFormaterClasses();
        app::registerDocViewerRegistryClasses();
        app::registerObjectTreeViewer(nullptr);
        workspace::CppJavaTreeViewer::registerClass();
        actions = make<app::ObjectActions>();
        actions->setDocViewerRegistry(nullptr);
        app::registerRuntimeTypeUI(actions.get());
        registerTokenObjectActions(actions.get());
        // Added on top of the token handlers that the other fixture has alone; the tests below
        // expect the code model's icons, captions and pool categories.
        registerCodeModelActions(actions.get());

        Archive out("Demo.prs");
        // The temporary model lives until the end of this statement, long enough for its file to
        // be written; afterwards only the bytes remain.
        out.writeObject(testing::BrowserModel().file.get());
        const std::vector<std::uint8_t> bytes = out.takeBytes();
        Archive in("Demo.prs", bytes);
        file = in.readObject();
        ASSERT_TRUE(asKindOf<ObjectFileC>(file.get()));

        viewer = ref_cast<workspace::CppJavaTreeViewer>(actions->createViewer(file.get()));
        ASSERT_TRUE(viewer);
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        // The layout is set before the viewer is added, since CENTER is a position in that layout.
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 500, 420});
        frame->show();
        // Lets the window handle its pending show and layout events before a test looks at the
        // tree.
        ui::testing::processEvents();
    }
    // Closes whatever frames are open, not just the fixture's own, because a command under test
    // may have opened another. The events are then run so that work put off by closing is done
    // before the next test.
    void TearDown() override
    {
        for (const Ref<Object>& open : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(open.get()))
                f->close();
        ui::testing::processEvents();
    }
    ui::JTreeControl* control() { return dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl()); }
    // The child of `parent` the tree shows with that caption; opens `parent` first.
    ui::TreeItem child(ui::TreeItem parent, const std::string& caption)
    {
        // Opened before counting, so that the node's children are there to be searched.
        control()->expandItem(parent);
        ui::ITree* tree = viewer->getTree();
        for (int i = 0; i < tree->getChildCount(parent); ++i) {
            const ui::TreeItem item = tree->getChild(parent, i);
            // The whole caption must match, parameters included: "make(int x)" is found and "make"
            // is not. The first match wins.
            if (viewer->getItemText(item, tree->getItemObject(item)).str() == caption)
                return item;
        }
        // This failure does not end the test, so the caller goes on with a null item, and null as
        // a parent means the top level. Use ASSERT_TRUE on the result where later steps need it.
        ADD_FAILURE() << "no node " << caption;
        return nullptr;
    }
    std::vector<std::string> captions(ui::TreeItem parent)
    {
        // Leaves the node open as a side effect; the captions come back in the order the tree
        // shows them.
        control()->expandItem(parent);
        ui::ITree* tree = viewer->getTree();
        std::vector<std::string> texts;
        for (int i = 0; i < tree->getChildCount(parent); ++i) {
            const ui::TreeItem item = tree->getChild(parent, i);
            texts.push_back(viewer->getItemText(item, tree->getItemObject(item)).str());
        }
        return texts;
    }
    int iconOf(ui::TreeItem item)
    {
        return viewer->getItemIconIndex(viewer->getTree()->getItemObject(item), 0);
    }

    // Members are released in reverse order: the frame before the viewer it shows, and the actions
    // last.
    Ref<app::ObjectActions> actions;
    Ref<Object> file;
    Ref<workspace::CppJavaTreeViewer> viewer;
    Ref<ui::JFrame> frame;
};

TEST_F(CodeBrowserUI, ASavedCodeFileShowsIconsCaptionsAndPoolCategories)
{
    ui::ITree* tree = viewer->getTree();
    ASSERT_TRUE(tree);
    const ui::TreeItem root = tree->getChild(nullptr, 0);
    ASSERT_TRUE(root);
    // The pool's name tables are not saved: a loaded pool shows its lists and the unresolved.
    EXPECT_EQ(captions(root),
              (std::vector<std::string>{"ObjectPoolC", "class Demo", "enum Colour", "main()"}));
    const ui::TreeItem pool = child(root, "ObjectPoolC");
    EXPECT_EQ(captions(pool), (std::vector<std::string>{"Namespaces", "Methods", "Fields", "Unresolved"}));
    // In the pool's list a class's method carries its owner, "Demo::make(int x)"; under the class
    // node the same method is plain "make(int x)".
    EXPECT_EQ(captions(child(pool, "Methods")), (std::vector<std::string>{"Demo::make(int x)", "main()"}));
    const ui::TreeItem demo = child(root, "class Demo");
    EXPECT_EQ(iconOf(demo), 24);
    // The field count is not among these rows, as it sits one level down under Fields; the methods
    // follow in the order the model added them.
    EXPECT_EQ(captions(demo),
              (std::vector<std::string>{"Fields", "make(int x)", "~Demo()", "operator +(Demo a)"}));
    const ui::TreeItem fields = child(demo, "Fields");
    const ui::TreeItem count = child(fields, "count");
    ASSERT_TRUE(count);
    // Base 20 is a field that is not static, and overlay 37 marks it private.
    EXPECT_EQ(iconOf(count), withOverlay(20, 37));
    const ui::TreeItem maker = child(demo, "make(int x)");
    // Base 23 is a static method, and overlay 31 marks it protected.
    EXPECT_EQ(iconOf(maker), withOverlay(23, 31));
    // Property rows come before the body's statement. The modifiers row names static alone; the
    // protected access shows in the icon's overlay.
    EXPECT_EQ(captions(maker),
              (std::vector<std::string>{"Return Type = Demo", "Modifiers = static", "return x"}));
    EXPECT_EQ(iconOf(child(root, "enum Colour")), 40);
    EXPECT_EQ(captions(child(root, "enum Colour")), (std::vector<std::string>{"red", "green = 0"}));
    control()->selectItem(maker);
    ui::testing::processEvents();
    ui::testing::screenshot(frame->window(), "code-browser-tree");
}

TEST_F(CodeBrowserUI, ViewFormattedFromThePopupOpensTheText)
{
    const ui::TreeItem demo = child(viewer->getTree()->getChild(nullptr, 0), "class Demo");
    control()->selectItem(demo);
    // Declared outside the inner block because the hook fills it and the check after the block
    // reads it.
    std::vector<int> offered;
    {
        ui::ScopedModalHooks hooks;
        // Plays the user: notes the ids the menu offers, then returns 1110 as the item picked,
        // which makes the viewer run View Formatted on the selected class.
        hooks->popupMenu = [&](ui::Menu& menu) {
            for (int i = 0; i < ui::MenuHelper::getItemCount(&menu); ++i)
                if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(&menu, i))
                    offered.push_back(item->getCommandId());
            return 1110;
        };
        viewer->showPopupMenu();
    }
    EXPECT_EQ(offered, (std::vector<int>{1110, 1115, 57634, 1101, 1102}));
    std::string shown;
    // The command hands back no window, so the text is looked for in every open frame by its
    // plain-text editor. Frames without one, such as the tree's own, are passed over.
    for (const Ref<Object>& open : ui::JAppContext::get().getFrames()) {
        const Ref<ui::Component> window = ui::componentOf(open.get());
        const auto editors =
            window ? window->getWidget()->findChildren<QPlainTextEdit*>() : QList<QPlainTextEdit*>();
        if (!editors.isEmpty()) {
            shown = editors.first()->toPlainText().toStdString();
            ui::testing::processEvents();
            ui::testing::screenshot(window->getWidget()->window(), "code-browser-formatted");
        }
    }
    EXPECT_THAT(shown, ::testing::HasSubstr("class Demo"));
    // The match is exact, so the blank after the parenthesis belongs to the expected layout.
    EXPECT_THAT(shown, ::testing::HasSubstr("static Demo make( int x);"));
}

} // namespace
} // namespace olv::codemodel
