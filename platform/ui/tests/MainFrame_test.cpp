// The main window as the application builds it: menu bar from menu template 129, toolbar on
// the shared image list from bitmap 1005, status bar, a docked tree, and a tab sheet holding
// a splitter with a tree beside a grid; driven by command ids.
#include "platform/runtime/Values.h"
#include "platform/ui/Frame.h"
#include "platform/ui/GridControl.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>

namespace olv::ui {
namespace {

using testing::CommandRecorder;

struct ToolbarRow {
    int id;
    int image;
    const char* tooltip;
};

// Buttons of each kind the window library knows: with and without a tooltip, separators,
// one disabled, and a last one that sends nothing.
const ToolbarRow kToolbar[] = {
    {57600, 130, "New Workspace"},
    {57601, 131, "Open Workspace"},
    {-1, -2, nullptr},
    {57643, 115, "Undo (Ctrl+Z)"},
    {57607, 136, nullptr},
    {-1, -2, nullptr},
    {1050, 123, "Go (F5)"},
    {-1, 138, nullptr},
};

// The header record of the file table.
class FileTitles : public Extends<FileTitles, Object, IBrowseRecord> {
public:
    int getFieldCount() override { return 3; }
    String getFieldText(int field) override { return field == 1 ? "Name" : field == 2 ? "Size" : ""; }
};

// A small table: three rows of a name and a size.
class Files : public Extends<Files, Object, IBrowseTable, IBrowseRecord> {
public:
    static constexpr const char* s_className = "TestFiles";
    int getRowCount() override { return 3; }
    IBrowseRecord* getRecord(int row) override
    {
        m_row = row;
        return this;
    }
    int getFieldCount() override { return 3; }
    String getFieldText(int field) override
    {
        static const char* names[] = {"Main.java", "Util.java", "build.xml"};
        return field == 1 ? names[m_row] : field == 2 ? String::valueOf(1000 * (m_row + 1)) : "";
    }

private:
    int m_row = -1;
};

Ref<Tree> sampleTree()
{
    auto tree = make<Tree>();
    TreeItem root = tree->addItem(nullptr, make<Integer>(1).get());
    for (int i = 2; i <= 4; ++i)
        tree->addItem(root, make<Integer>(i).get());
    tree->setChildrenLoaded(root, true);
    return tree;
}

class MainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::app();
        images = newImageList();
        images->setColor(Color::white);
        ASSERT_TRUE(images->loadBitmap(1005, 17, 16));

        menuBar = ref_cast<JMenuBarEx>(createComponent("JMenuBarEx"));
        ASSERT_TRUE(menuBar);
        menuBar->load("129");
        menuBar->addActionListener(listener.get());

        frame = ref_cast<JFrame>(createComponent("JFrameAutoClose"));
        ASSERT_TRUE(frame);
        frame->setLayout(make<JDockingLayout>().get());
        frame->setMenuBar(menuBar.get());
        frame->addAccelerator("57600", 'N', true, 0);
        frame->addAccelerator("1050", 0x74, false, 0); // F5

        toolBar = make<JToolBar>();
        toolBar->setImageList(images.get());
        for (const ToolbarRow& row : kToolbar) {
            if (row.tooltip)
                toolBar->addItem(row.id, row.image, row.tooltip);
            else
                toolBar->addItem(row.id, row.image);
            if (row.id == 57607)
                toolBar->setItemEnabled(57607, false);
        }
        toolBar->setActionListener(listener.get());
        toolBar->setFont(Font("MS Sans Serif", Font::PLAIN, 9));
        frame->add(toolBar.get(), JBorderLayout::NORTH);

        statusBar = make<JStatusBar>();
        statusBar->setText("Ready");
        frame->add(statusBar.get(), JBorderLayout::SOUTH);

        // The docked tree, in a box with a title and a close button sending 2200.
        dockedTree = ref_cast<JTreeControl>(createComponent("JTreeControl"));
        dockedTree->setTree(sampleTree().get());
        dockedTree->setImageList(images.get());
        dock = make<JDockContainer>();
        dock->setTitle("Workspace");
        dock->setCloseCommand(2200);
        dock->setComponent(dockedTree.get());
        frame->add(dock.get(), JBorderLayout::WEST);

        // A tree beside a grid in a splitter, inside a tab sheet.
        tabs = ref_cast<JTabSheet>(createComponent("JTabSheet"));
        tabs->setImageList(images.get());
        tabs->setMargins(6, 6, 6, 6, 0);
        splitter = ref_cast<JSplitter>(createComponent("JSplitter"));
        splitter->setup(1, 2, nullptr);
        tree = ref_cast<JTreeControl>(createComponent("JTreeControl"));
        tree->setTree(sampleTree().get());
        grid = ref_cast<JGridControl>(createComponent("JGridControl"));
        files = make<Files>();
        grid->setTable(files.get(), make<FileTitles>().get());
        grid->setColumnWidth(0, -0.9);
        splitter->setPane(0, 0, tree.get());
        splitter->setPane(0, 1, grid.get());
        splitter->setColumnWidth(0, 250);
        tabs->addTab(splitter.get(), "Workspace", 17);
        auto second = ref_cast<JTreeControl>(createComponent("JTreeControl"));
        tabs->addTab(second.get(), "Files", 15);
        tabs->addTab(make<JStatusBar>().get(), "Process");
        frame->add(tabs.get(), JBorderLayout::CENTER);

        frame->setTitle("Olvani Vantrel");
        frame->setBounds({0, 0, 1000, 640});
        frame->show();
        frame->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
        testing::processEvents();
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
        testing::processEvents();
    }

    Ref<CommandRecorder> listener = make<CommandRecorder>();
    Ref<ImageList> images;
    Ref<JMenuBarEx> menuBar;
    Ref<JFrame> frame;
    Ref<JToolBar> toolBar;
    Ref<JStatusBar> statusBar;
    Ref<JTreeControl> dockedTree;
    Ref<JDockContainer> dock;
    Ref<JTabSheet> tabs;
    Ref<JSplitter> splitter;
    Ref<JTreeControl> tree;
    Ref<JGridControl> grid;
    Ref<Files> files;
};

TEST_F(MainFrame, IsBuiltFromTheMenuTemplateAndTheToolbarStrip)
{
    EXPECT_EQ(images->getImageCount(), 160);
    EXPECT_EQ(images->getImageSize(), (Dimension{17, 16}));
    ASSERT_EQ(menuBar->getMenuCount(), 5);
    EXPECT_EQ(menuBar->getMenu(0)->getLabel(), "&File");
    EXPECT_EQ(menuBar->getMenu(4)->getLabel(), "&Help");
    EXPECT_EQ(frame->window()->menuBar(), menuBar->getQMenuBar());
    EXPECT_EQ(toolBar->getItemCount(), static_cast<int>(std::size(kToolbar)));
    EXPECT_FALSE(toolBar->isItemEnabled(57607));
    EXPECT_EQ(statusBar->getText(), "Ready");
    EXPECT_EQ(JAppContext::get().getFrameCount(), 1);
    EXPECT_EQ(frame->getConstraint(dock.get()), "West");
    EXPECT_EQ(tabs->getTabCount(), 3);
    EXPECT_EQ(grid->getRowCount(), 4); // the header and three rows
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Name"));

    for (JTreeControl* t : {dockedTree.get(), tree.get()})
        t->expandItem(t->getTree()->getChild(nullptr, 0));
    testing::processEvents();
    const QString shot = testing::screenshot(frame->window(), "main-frame");
    EXPECT_GT(QFileInfo(shot).size(), 10000);
}

TEST_F(MainFrame, MenuToolbarAndAcceleratorsSendCommandIds)
{
    // The recent-workspace placeholder in the File menu's popup, found and chosen.
    Ref<Menu> fileMenu = MenuHelper::getPopup(menuBar.get(), 0);
    Ref<MenuItem> recent = MenuHelper::findItem(fileMenu.get(), 57616);
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->getLabel(), "Recent Workspace");
    EXPECT_FALSE(recent->isEnabled());
    recent->setState(STATE_ENABLED);
    recent->getAction()->trigger();

    ASSERT_TRUE(toolBar->pressItem(57601));
    EXPECT_FALSE(toolBar->pressItem(57607)); // disabled
    EXPECT_FALSE(toolBar->pressItem(-1));    // the last button sends nothing

    QTest::keyClick(frame->window(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(frame->window(), Qt::Key_F5);
    testing::processEvents();

    dock->pressClose(); // no listener of its own: the frame's command target gets it
    EXPECT_EQ(listener->commands, (std::vector<std::string>{"57616", "57601", "57600", "1050", "2200"}));
}

TEST_F(MainFrame, CommandStatesComeFromTheListener)
{
    listener->states = {{"59392", STATE_CHECKED}, {"57603", STATE_ENABLED}, {"57643", STATE_NONE}};
    toolBar->updateState();
    menuBar->updateState(listener.get());
    Ref<Menu> view = MenuHelper::getPopup(menuBar.get(), 2);
    EXPECT_TRUE(MenuHelper::findItem(view.get(), 59392)->isChecked());
    EXPECT_FALSE(MenuHelper::findItem(view.get(), 59393)->isEnabled());
    Ref<Menu> file = MenuHelper::getPopup(menuBar.get(), 0);
    EXPECT_TRUE(MenuHelper::findItem(file.get(), 57603)->isEnabled());
    EXPECT_FALSE(toolBar->isItemEnabled(57643));
    EXPECT_FALSE(toolBar->isItemEnabled(57601));
}

TEST_F(MainFrame, MenusAreCompletedInCode)
{
    // What the application does to the template: the Tools placeholder goes, items and a
    // popup come, and the recent list is rebuilt.
    Ref<Menu> tools = MenuHelper::getPopup(menuBar.get(), 3);
    MenuHelper::removeItem(tools.get(), 0);
    MenuHelper::addItem(tools.get(), 1004, "Compile");
    Ref<Menu> debug = MenuHelper::newPopup();
    MenuHelper::addItem(debug.get(), 1050, "Go\tF5");
    MenuHelper::addMenu(tools.get(), "Debug", debug.get());
    EXPECT_EQ(MenuHelper::getItemCount(tools.get()), 2);
    ASSERT_TRUE(MenuHelper::findItem(tools.get(), 1050));
    MenuHelper::findItem(tools.get(), 1050)->getAction()->trigger();

    Ref<Menu> file = MenuHelper::getPopup(menuBar.get(), 0);
    Ref<Menu> recent = MenuHelper::getPopup(file.get(), MenuHelper::getItemCount(file.get()) - 3);
    ASSERT_TRUE(recent);
    MenuHelper::removeItem(recent.get(), 0);
    MenuHelper::addItem(recent.get(), 57616, "/home/user/work.src");
    EXPECT_EQ(MenuHelper::findItem(file.get(), 57616)->getLabel(), "/home/user/work.src");
    EXPECT_EQ(listener->commands, (std::vector<std::string>{"1050"}));
}

TEST_F(MainFrame, TabSelectionIsAnItemEvent)
{
    struct Selection : Extends<Selection, Object, ItemListener> {
        void itemStateChanged(ItemEvent& e) override { indexes.push_back(e.getIndex()); }
        std::vector<int> indexes;
    };
    auto selection = make<Selection>();
    tabs->addItemListener(selection.get());
    tabs->setSelectedIndex(2);
    tabs->setSelectedIndex(0);
    EXPECT_EQ(selection->indexes, (std::vector<int>{2, 0}));
    EXPECT_EQ(tabs->getTabTitle(1), "Files");
    tabs->removeTab(1);
    EXPECT_EQ(tabs->getTabTitle(1), "Process");
}

// A view put beside the tree (as a browser shows the selection's view) leaves the keyboard
// focus in the tree, which the commands for the selected item go by.
TEST_F(MainFrame, ReplacingAPaneLeavesTheFocusInTheOther)
{
    tree->requestFocus();
    ASSERT_EQ(frame->window()->focusWidget(), tree->view());
    auto other = ref_cast<JGridControl>(createComponent("JGridControl"));
    splitter->setPane(0, 1, other.get());
    testing::processEvents();
    EXPECT_EQ(frame->window()->focusWidget(), tree->view());
    splitter->setPane(0, 1, nullptr);
    EXPECT_EQ(frame->window()->focusWidget(), tree->view());
}

TEST_F(MainFrame, ClosingAnAutoClosingFrameLeavesTheOpenFrames)
{
    Weak<JFrame> weak(frame.get());
    frame->close();
    frame.reset();
    testing::processEvents();
    EXPECT_EQ(JAppContext::get().getFrameCount(), 0);
    EXPECT_FALSE(weak);
}

// A frame the open-frame list alone holds (one still open when the program ends) is let go
// once: its end takes it off the list while the list lets go of it.
TEST_F(MainFrame, AFrameTheListAloneHoldsEndsOnce)
{
    const int before = JAppContext::get().getFrameCount();
    Ref<Object> other = createComponent("JFrameAutoClose");
    auto* open = dynamic_cast<JFrame*>(other.get());
    ASSERT_TRUE(open);
    open->show();
    Weak<JFrame> weak(open);
    other = nullptr;
    ASSERT_TRUE(weak);
    JAppContext::get().removeFrame(open);
    EXPECT_FALSE(weak);
    EXPECT_EQ(JAppContext::get().getFrameCount(), before);
}

} // namespace
} // namespace olv::ui
