// The settings tab on the offscreen platform: the tree lists the program's settings objects,
// and selecting one shows its viewer beside the tree.
#include "app/actions/ui/EditorOptions.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/SettingsViewer.h"

#include "platform/runtime/Collections.h"
#include "platform/ui/Frame.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace olv::app::settingstest {
namespace {

class Page : public Extends<Page, Object> {
public:
    static constexpr const char* s_className = "SettingsTestPage";
    String toString() const override { return "Fixed Page"; }
};

// Hands back one viewer for every page, as a handler that keeps its page view does.
class FixedViewerUI : public ObjectUI {
public:
    Ref<Object> createViewer(ActionContext&) override
    {
        ++made;
        if (!viewer)
            viewer = globalRuntime().createObject("ObjectTreeViewer");
        return viewer;
    }
    Ref<Object> viewer;
    int made = 0;
};

class SettingsTab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::testing::app();
        registerDocViewerRegistryClasses();
        registerSettingsViewer();
        // As start-up does: the editor's options come with its viewer factory.
        ObjectActions* actions = ObjectActions::getGlobal();
        registerEditorOptionsObjectUI(actions);
        registerObjectTreeViewer(globalDocViewerRegistry());
        registerTextFileEditorViewer(globalDocViewerRegistry());
        static FixedViewerUI handler;
        s_handler = &handler;
        actions->registerObjectUI(&Page::staticClass(), &handler);
        actions->addSettingsObject(make<Page>().get());
    }
    // The kept page view goes while Qt is still there, not with the handler at exit.
    static void TearDownTestSuite() { s_handler->viewer = nullptr; }
    void TearDown() override
    {
        if (frame)
            frame->close();
        ui::testing::processEvents();
    }

    // A settings viewer made by class name.
    static Ref<SettingsViewer> create()
    {
        auto viewer = ref_cast<SettingsViewer>(globalRuntime().createObject("SettingsViewer"));
        EXPECT_TRUE(viewer);
        return viewer;
    }
    // The viewer in a 900 x 500 frame.
    void show(SettingsViewer* viewer)
    {
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 900, 500});
        frame->show();
        ui::testing::processEvents();
    }
    // The top row captioned `caption`, or none.
    static ui::TreeItem row(SettingsViewer& viewer, const String& caption)
    {
        ObjectTreeViewer* tree = viewer.getTreeViewer();
        ui::ITree* model = tree->getTree();
        for (int i = 0; model && i < model->getChildCount(nullptr); ++i) {
            const ui::TreeItem item = model->getChild(nullptr, i);
            if (tree->getItemText(item, model->getItemObject(item)) == caption)
                return item;
        }
        return nullptr;
    }

    static FixedViewerUI* s_handler;
    Ref<ui::JFrame> frame;
};

FixedViewerUI* SettingsTab::s_handler = nullptr;

TEST_F(SettingsTab, TreeListsTheSettingsAndSelectionShowsTheDetail)
{
    Ref<SettingsViewer> viewer = create();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(ui::componentOf(viewer.get())) << "the splitter answers for the viewer";
    ui::ISplitter* splitter = viewer->getSplitter();
    ASSERT_TRUE(splitter);
    EXPECT_EQ(splitter->getPane(0, 0), ui::componentOf(viewer->getTreeViewer()).get());
    EXPECT_EQ(splitter->getPane(0, 1), nullptr);
    EXPECT_EQ(viewer->getDetailView(), nullptr);
    EXPECT_NE(viewer->getSettingsActions(), ObjectActions::getGlobal());
    EXPECT_EQ(viewer->getTreeViewer()->getObjectActions(), viewer->getSettingsActions());
    EXPECT_EQ(viewer->getTreeViewer()->getObject()->toString(), "Settings");
    show(viewer.get());

    const ui::TreeItem editor = row(*viewer, "Editor");
    ASSERT_TRUE(editor) << "the editor's options registered at start-up";
    EXPECT_TRUE(row(*viewer, "Fixed Page"));
    viewer->getTreeViewer()->getTreeControl()->selectItem(editor);
    ui::testing::processEvents();
    Object* detail = viewer->getDetailView();
    ASSERT_TRUE(detail);
    EXPECT_EQ(splitter->getPane(0, 1), ui::componentOf(detail).get());
    EXPECT_EQ(static_cast<ObjectTreeViewer*>(detail)->getObject(),
              viewer->getTreeViewer()->getTree()->getItemObject(editor));
    ui::testing::screenshot(frame->window(), "settings-viewer");

    // Shown again: a newly made viewer takes the place of the old one.
    viewer->showDetail(viewer->getTreeViewer()->getTree()->getItemObject(editor));
    EXPECT_NE(viewer->getDetailView(), detail);
    EXPECT_EQ(splitter->getPane(0, 1), ui::componentOf(viewer->getDetailView()).get());
}

TEST_F(SettingsTab, TheSameViewerStaysAndNoViewerEmptiesThePane)
{
    Ref<SettingsViewer> viewer = create();
    ASSERT_TRUE(viewer);
    show(viewer.get());
    ui::ISplitter* splitter = viewer->getSplitter();
    const ui::TreeItem page = row(*viewer, "Fixed Page");
    ASSERT_TRUE(page);
    viewer->getTreeViewer()->getTreeControl()->selectItem(page);
    ui::testing::processEvents();
    ASSERT_EQ(viewer->getDetailView(), s_handler->viewer.get());
    ui::Component* shown = splitter->getPane(0, 1);
    const int before = s_handler->made;
    viewer->showDetail(viewer->getTreeViewer()->getTree()->getItemObject(page));
    EXPECT_EQ(s_handler->made, before + 1);
    EXPECT_EQ(viewer->getDetailView(), s_handler->viewer.get());
    EXPECT_EQ(splitter->getPane(0, 1), shown);

    // Nothing to show: the right pane empties.
    viewer->showDetail(nullptr);
    EXPECT_EQ(viewer->getDetailView(), nullptr);
    EXPECT_EQ(splitter->getPane(0, 1), nullptr);
}

} // namespace
} // namespace olv::app::settingstest
