// The code tree on the offscreen platform: which statements its three switches let through,
// and its popup menu with the switches checked.
#include "workspace/ui/CppJavaTreeViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/PreprocessorStatements.h"

#include <gtest/gtest.h>

#include <set>

namespace olv::workspace::viewertest {
namespace {

// A parsed file: its children are one statement of each kind the switches govern.
class Doc : public Extends<Doc, Object> {
public:
    static constexpr const char* s_className = "CodeTreeTestDoc";
};

// Serves the document and its statements alike. Only a Doc has children, so the tree is two levels
// deep.
class CodeUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        return context.object->getClass()->getClassName();
    }
    bool hasChildren(app::ActionContext& context) override { return dynamic_cast<Doc*>(context.object); }
    // New statements are made at every call, one of each kind, so the tests tell items apart by
    // class name and not by identity.
    Ref<VectorObject> getChildren(app::ActionContext&) override
    {
        auto children = make<VectorObject>();
        children->add(make<codemodel::StatementC>());
        children->add(make<codemodel::PreprocessorC>());
        children->add(make<codemodel::DefinePre>());
        children->add(make<codemodel::ObjectComment>());
        return children;
    }
};

class CodeTreeView : public ::testing::Test {
protected:
    // The order matters: the viewer is created by class name, so its class is registered first,
    // and it gets its actions before the document so that it can ask the handler for children.
    void SetUp() override
    {
        ui::testing::app();
        codemodel::registerCodeModel();
        app::registerObjectTreeViewer(nullptr);
        CppJavaTreeViewer::registerClass();
        actions = make<app::ObjectActions>();
        // Registered for Object, the handler also answers for the classes derived from it, here
        // Doc and the statements.
        actions->registerObjectUI(&Object::staticClass(), &handler);
        viewer = ref_cast<CppJavaTreeViewer>(globalRuntime().createObject("CppJavaTreeViewer"));
        viewer->setObjectActions(actions.get());
        viewer->setObject(doc.get());
    }
    // Class names of the items below the document, the first top-level item. Being a set, it
    // ignores the order of the statements and would not reveal a duplicate.
    std::set<std::string> shown()
    {
        std::set<std::string> names;
        ui::ITree* tree = viewer->getTree();
        ui::TreeItem top = tree->getChild(nullptr, 0);
        for (int i = 0; i < tree->getChildCount(top); ++i)
            names.insert(tree->getItemObject(tree->getChild(top, i))->getClass()->getClassName().str());
        return names;
    }

    // The actions are given this handler's address. Declared first, it is destroyed after the
    // viewer and the actions.
    CodeUI handler;
    Ref<Doc> doc = make<Doc>();
    Ref<app::ObjectActions> actions;
    Ref<CppJavaTreeViewer> viewer;
};

TEST_F(CodeTreeView, TheSwitchesDecideWhichStatementsAreShown)
{
    struct Case {
        std::vector<int> toggled;
        std::set<std::string> shown;
    };
    // Toggles add up from case to case, since one viewer serves them all. Comments start off,
    // preprocessor and define statements on. The third case has both of the latter off, leaving
    // StatementC. The fourth turns preprocessor statements back on, and DefinePre returns although
    // its own switch is still off: a define is shown when either switch is on.
    const Case cases[] = {
        {{}, {"StatementC", "PreprocessorC", "DefinePre"}},
        {{1701}, {"StatementC", "DefinePre"}},
        {{1702}, {"StatementC"}},
        {{1701, 1700}, {"StatementC", "PreprocessorC", "DefinePre", "ObjectComment"}},
        {{1702, 1700}, {"StatementC", "PreprocessorC", "DefinePre"}},
    };
    for (const Case& c : cases) {
        for (int id : c.toggled)
            EXPECT_TRUE(viewer->doViewerCommand(id));
        EXPECT_EQ(shown(), c.shown) << "after " << c.toggled.size() << " toggles";
    }
    // The disabled Options command is not handled, unlike the three switches.
    EXPECT_FALSE(viewer->doViewerCommand(58112));
}

TEST_F(CodeTreeView, ThePopupShowsTheSwitchesCheckedAndOptionsDisabled)
{
    // Turns the define switch off, so that the menu must show the present state and not the
    // starting one.
    viewer->doViewerCommand(1702);
    Ref<ui::Menu> menu = viewer->getViewerPopupMenu();
    ASSERT_TRUE(menu);
    // One more than the four entries looked up by id below.
    EXPECT_EQ(ui::MenuHelper::getItemCount(menu.get()), 5);
    struct Expect {
        int id;
        const char* label;
        bool checked;
        bool enabled;
    };
    const Expect items[] = {
        {1700, "Show Comments", false, true},
        {1701, "Show Preprocessor Statements", true, true},
        {1702, "Show Define Statements", false, true},
        {58112, "Options...", false, false},
    };
    for (const Expect& e : items) {
        Ref<ui::MenuItem> item = ui::MenuHelper::findItem(menu.get(), e.id);
        ASSERT_TRUE(item) << e.id;
        EXPECT_EQ(item->getLabel(), e.label);
        EXPECT_EQ(item->isChecked(), e.checked) << e.label;
        EXPECT_EQ(item->isEnabled(), e.enabled) << e.label;
    }
    // Action states are asked for by the command's id as text; the disabled Options gives 3 and
    // the checked switch 2.
    EXPECT_EQ(viewer->getActionState("58112"), 3);
    EXPECT_EQ(viewer->getActionState("1701"), 2);
}

TEST_F(CodeTreeView, TheTreeIsShownWithItsSwitchesOnScreen)
{
    // With comments switched on, all four kinds of statement appear in the picture.
    viewer->doViewerCommand(1700);
    Ref<ui::JFrame> frame = showInFrame(viewer.get(), 400, 250);
    ui::testing::screenshot(frame->window(), "code-tree");
    frame->close();
    // Lets the events of closing be handled while the frame and the viewer still exist.
    ui::testing::processEvents();
}

} // namespace
} // namespace olv::workspace::viewertest
