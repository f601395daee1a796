// The tabbed folder viewer on the offscreen platform: only the selected tab is filled, the
// class view adds the diagram, another folder drops it again, and anything but a folder
// clears the viewer.
#include "workspace/ui/ClassSetViewer.h"
#include "workspace/ui/TabFileSetViewer.h"
#include "workspace/ui/tests/ClassSetFixtures.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "app/actions/ui/GraphViewer.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TreeControl.h"

#include <QTest>
#include <gtest/gtest.h>

namespace olv::workspace::viewertest {
namespace {

// Checks which pane of the tabbed viewer holds which folder, and how many files were parsed to get
// there. SetUp registers the classes, creates the viewer by its class name, fills the action
// registry and only then hands it over. Tests build their folder with sources(), which writes the
// files and puts ready-made trees into the prepared parse action, so its call counter shows when
// the class view is really filled. The panes are read back through IObjectViewer, where a null
// object means that the pane is not filled.
class FileSetTabs : public FileViewerTest<TabFileSetViewer> {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerWorkspaceClasses();
        codemodel::registerCodeModel();
        app::registerObjectTableViewerClass();
        registerFileSetTableViewer(nullptr);
        registerFileSetViewer(nullptr);
        makeViewer(TabFileSetViewer::s_className);
        // The prepared parse goes into the registry that the viewer is given below, so filling the
        // class view runs it and raises its call counter.
        actions->addAction(parse.get());
        app::registerRuntimeTypeUI(actions.get());
        handler.registerWith(*actions);
        viewer->setObjectActions(actions.get());
    }
    Ref<RootFileSet> folder(const String& path) { return make<RootFileSet>(path, make<DirFileSetType>()); }
    ui::ITabSheet* sheet() { return viewer->getTabSheet(); }
    Object* classViewObject()
    {
        return findInterface<app::IObjectViewer>(viewer->getClassView())->getObject();
    }
    Object* filesObject() { return findInterface<app::IObjectViewer>(viewer->getFilesTable())->getObject(); }
    // Two sources in the folder, the second deriving from the first.
    Ref<RootFileSet> sources()
    {
        dir.write("Shape.java", "class Shape {}");
        dir.write("Circle.java", "class Circle extends Shape {}");
        // This file has no entry in parse->trees. The tests expect two parse calls for the three
        // files, which shows that it is passed over.
        dir.write("notes.txt", "not parsed");
        shape.cls("Shape");
        classtest::Source& circleSource = circle;
        codemodel::ClassC& c = circleSource.cls("Circle", "Shape");
        circleSource.method(c, "area");
        circleSource.field(c, "radius", "double");
        // The trees are keyed by file name and built in memory, so the Java text written above
        // gives the folder its files but not its classes.
        parse->trees = {{"Shape.java", Ref<Object>(shape.file())},
                        {"Circle.java", Ref<Object>(circle.file())}};
        return folder(dir.path());
    }

    Ref<classtest::PreparedParse> parse = make<classtest::PreparedParse>();
    classtest::Source shape{"Shape.java"}, circle{"Circle.java"};
};

TEST_F(FileSetTabs, OnlyTheSelectedTabIsFilledAndTheClassViewAddsTheDiagram)
{
    Ref<RootFileSet> root = sources();
    ASSERT_EQ(sheet()->getTabCount(), 2);
    EXPECT_EQ(sheet()->getTabTitle(0), "Files");
    EXPECT_EQ(sheet()->getTabTitle(1), "ClassView");
    viewer->setObject(root.get());
    // Setting the folder fills the files table alone, because that tab is the selected one.
    EXPECT_EQ(parse->calls, 0);
    EXPECT_EQ(filesObject(), root.get());
    EXPECT_EQ(classViewObject(), nullptr);
    EXPECT_EQ(viewer->getDiagram(), nullptr);

    sheet()->setSelectedIndex(TabFileSetViewer::kClassViewTab);
    // Two calls are Shape.java and Circle.java, once each.
    EXPECT_EQ(parse->calls, 2);
    EXPECT_EQ(classViewObject(), root.get());
    ASSERT_EQ(sheet()->getTabCount(), 3);
    EXPECT_EQ(sheet()->getTabTitle(2), "Diagram");
    auto* diagram = dynamic_cast<app::GraphViewer*>(viewer->getDiagram());
    ASSERT_TRUE(diagram);
    // The same pointer is expected on both sides: the diagram draws the class view's own graph,
    // not a second one built from the folder.
    EXPECT_EQ(diagram->getModel(), DataClassSetViewer::getGraphModel(viewer->getClassView()).get());
    // findNode answers an index, so 0 is a hit too.
    EXPECT_EQ(diagram->getModel()->findNode("Circle") >= 0, true);

    // Back and forth: a tab already showing the folder is not filled again.
    sheet()->setSelectedIndex(TabFileSetViewer::kFilesTab);
    sheet()->setSelectedIndex(TabFileSetViewer::kClassViewTab);
    // A count of 4 here would mean that returning to the tab had parsed both sources again.
    EXPECT_EQ(parse->calls, 2);
    EXPECT_EQ(sheet()->getTabCount(), 3);
}

TEST_F(FileSetTabs, AnotherFolderDropsTheDiagramAndFillsTheTabSelectedInstead)
{
    Ref<RootFileSet> root = sources();
    dir.write("other/Lone.java", "class Lone {}");
    viewer->setObject(root.get());
    sheet()->setSelectedIndex(TabFileSetViewer::kClassViewTab);
    sheet()->setSelectedIndex(TabFileSetViewer::kDiagramTab);
    const int before = parse->calls;
    // The reference keeps the old diagram alive. Were it freed, a new one could get the same
    // address and the inequality below would prove nothing. The same holds for the old model.
    const Ref<Object> oldDiagram(viewer->getDiagram());
    const Ref<app::GraphModel> oldModel = DataClassSetViewer::getGraphModel(viewer->getClassView());
    Ref<RootFileSet> other = folder(dir.path("other"));
    viewer->setObject(other.get());
    EXPECT_NE(viewer->getDiagram(), oldDiagram.get());
    // The selected diagram tab goes away with its folder, and the test accepts either remaining
    // tab as the next selection. In both cases just that tab may be filled with the new folder.
    const int selected = sheet()->getSelectedIndex();
    if (selected == TabFileSetViewer::kClassViewTab) {
        // Filling the class view again brings a diagram of the new folder.
        EXPECT_EQ(classViewObject(), other.get());
        EXPECT_EQ(filesObject(), nullptr);
        ASSERT_EQ(sheet()->getTabCount(), 3);
        auto* diagram = dynamic_cast<app::GraphViewer*>(viewer->getDiagram());
        ASSERT_TRUE(diagram);
        EXPECT_NE(diagram->getModel(), oldModel.get());
        EXPECT_EQ(diagram->getModel(), DataClassSetViewer::getGraphModel(viewer->getClassView()).get());
    } else {
        EXPECT_EQ(sheet()->getTabCount(), 2);
        EXPECT_EQ(filesObject(), other.get());
        EXPECT_EQ(classViewObject(), nullptr);
        // With the files table selected, the new folder must not have been parsed.
        EXPECT_EQ(parse->calls, before);
    }
    EXPECT_EQ(viewer->getObject(), other.get());
}

TEST_F(FileSetTabs, AFileClearsTheViewer)
{
    Ref<RootFileSet> root = sources();
    viewer->setObject(root.get());
    sheet()->setSelectedIndex(TabFileSetViewer::kClassViewTab);
    // The file really exists in the folder shown before, so it is its kind that clears the viewer,
    // not a missing path.
    auto file = make<DataFile>(dir.path("Shape.java"));
    viewer->setObject(file.get());
    EXPECT_EQ(viewer->getObject(), nullptr);
    EXPECT_EQ(classViewObject(), nullptr);
    EXPECT_EQ(filesObject(), nullptr);
    // The third tab, added when the class view was filled, is gone again.
    EXPECT_EQ(sheet()->getTabCount(), 2);
}

TEST_F(FileSetTabs, TheClassViewAndItsDiagramOnScreen)
{
    Ref<RootFileSet> root = sources();
    frame = showInFrame(viewer.get(), 700, 450);
    viewer->setObject(root.get());
    sheet()->setSelectedIndex(TabFileSetViewer::kClassViewTab);
    auto* tree = findInterface<ui::ITreeControl>(viewer->getClassView());
    auto* classView = dynamic_cast<DataClassSetViewer*>(viewer->getClassView());
    ASSERT_TRUE(tree && classView);
    // Opens the top-level items so that the picture shows what lies below them.
    for (int i = 0; i < classView->getTree()->getChildCount(nullptr); ++i)
        tree->expandItem(classView->getTree()->getChild(nullptr, i));
    ui::testing::processEvents();
    EXPECT_FALSE(ui::testing::screenshot(ui::componentOf(viewer.get())->getWidget(), "class-view").isEmpty());
    sheet()->setSelectedIndex(TabFileSetViewer::kDiagramTab);
    // qWait runs the event loop for 350 ms, so timers and posted events are served before the
    // picture is taken; a plain sleep would hold them back.
    QTest::qWait(350);
    ui::testing::processEvents();
    EXPECT_FALSE(
        ui::testing::screenshot(ui::componentOf(viewer.get())->getWidget(), "file-set-diagram").isEmpty());
}

} // namespace
} // namespace olv::workspace::viewertest
