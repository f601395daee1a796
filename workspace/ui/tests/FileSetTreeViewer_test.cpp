// The folder tree on the offscreen platform: roots and filters against find(1), folders only,
// revealing files and folders, and how often folders are read from disk.
#include "workspace/FileLists.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetTreeViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "platform/runtime/FileSystem.h"
#include "testing/Peer.h"
#include "testing/StreamText.h"
#include "testing/TempDir.h"

#include <QScrollBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace olv::workspace::viewertest {
namespace {

// Compares what the folder tree shows with what find(1) lists, and counts how often folders are
// read. SetUp registers the tree viewer classes before makeViewer creates the viewer by name.
// Tests then choose a root by path with setRoot or hand over a prepared RootFileSet with
// setObject, and walk the result through the ITree and ITreeControl interfaces. openAll and
// linesUnder bring the tree and the output of find into one form, paths relative to the base with
// "/" after folders, so that plain sets can be compared.
class FileSetTreeView : public FileViewerTest<FileSetTreeViewer> {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerWorkspaceClasses();
        app::registerObjectTreeViewer(nullptr);
        FileSetTreeViewer::registerClass();
        makeViewer("FileSetTreeViewer");
    }
    ui::ITree* tree() { return viewer->getTree(); }
    ui::ITreeControl* control() { return viewer->getTreeControl(); }
    ui::TreeItem top() { return tree()->getChild(nullptr, 0); }
    // The item of the object among the children of `parent`, or none.
    ui::TreeItem childOf(ui::TreeItem parent, Object* object)
    {
        // Items are matched by object identity, not by path, so finding one also proves that the
        // tree shows that very node.
        for (int i = 0; i < tree()->getChildCount(parent); ++i)
            if (tree()->getItemObject(tree()->getChild(parent, i)) == object)
                return tree()->getChild(parent, i);
        return nullptr;
    }
    // Opens every folder below the item and answers the paths under `base` it shows
    // (folders with a trailing "/").
    std::set<std::string> openAll(ui::TreeItem item, const String& base)
    {
        std::set<std::string> shown;
        // The item is expanded before its children are counted, because a folder is read when it
        // is opened.
        control()->expandItem(item);
        for (int i = 0; i < tree()->getChildCount(item); ++i) {
            ui::TreeItem child = tree()->getChild(item, i);
            Object* object = tree()->getItemObject(child);
            if (auto* file = dynamic_cast<DataFile*>(object)) {
                // The extra 1 drops the slash after the base: with base "/tmp/t", the path
                // "/tmp/t/src/D.java" is cut at 7 and gives "src/D.java". The base must therefore
                // not end in a slash.
                shown.insert(file->getPath().substring(base.length() + 1).str());
            } else if (auto* set = dynamic_cast<FileSet*>(object)) {
                shown.insert(set->getPath().substring(base.length() + 1).str() + "/");
                shown.merge(openAll(child, base));
            }
        }
        return shown;
    }
    // Turns the output of find into paths relative to the base. A line no longer than the base,
    // such as the base folder itself, is skipped, which also keeps the substr position within the
    // line.
    static std::set<std::string> linesUnder(const std::string& text, const String& base, const char* suffix)
    {
        std::set<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.size() > static_cast<std::size_t>(base.length()))
                lines.insert(line.substr(base.length() + 1) + suffix);
        return lines;
    }
};

TEST_F(FileSetTreeView, AnEmptyPathShowsTheComputerWithTheRootAndTheHomeFolder)
{
    EXPECT_TRUE(viewer->setRoot("", "java"));
    ASSERT_EQ(viewer->getObject(), DiskVolumes::getGlobal());
    ASSERT_EQ(tree()->getChildCount(nullptr), 1);
    EXPECT_EQ(viewer->getItemText(top(), tree()->getItemObject(top())), "MyComputer");
    std::vector<std::string> disks;
    for (int i = 0; i < tree()->getChildCount(top()); ++i)
        disks.push_back(
            static_cast<FileSet*>(tree()->getItemObject(tree()->getChild(top(), i)))->getPath().str());
    std::vector<std::string> expected;
    for (const String& drive : globalFileSystem().getDrives())
        expected.push_back(drive.str());
    // Vectors are compared, so the disks must come in the same order as getDrives lists them.
    EXPECT_EQ(disks, expected);
    EXPECT_EQ(expected.front(), "/");
}

TEST_F(FileSetTreeView, AFilterShowsExactlyTheFilesFindListsAndEveryFolder)
{
    // The near misses matter: "Gjava" ends in the letters but has no dot, "readme" has no
    // extension, and "x.jar" only begins like "java".
    for (const char* name : {"A.java", "B.class", "c.txt", "src/D.java", "src/deep/E.class", "src/deep/f.cpp",
                             "src/deep/Gjava", "doc/readme", "lib/x.jar"})
        dir.write(name, "x");
    // A folder without files must still appear, since the filter applies to files and not to
    // folders.
    dir.mkdir("empty");
    viewer->setRoot(dir.path(), "java;class");
    const std::set<std::string> shown = openAll(top(), dir.path());

    std::set<std::string> expected = linesUnder(
        testing::runPeer({"find", dir.path().str(), "-name", "*.java", "-o", "-name", "*.class"}).out,
        dir.path(), "");
    // "-mindepth 1" leaves out the base folder, which the tree shows as its top item and openAll
    // does not list.
    expected.merge(linesUnder(
        testing::runPeer({"find", dir.path().str(), "-mindepth", "1", "-type", "d"}).out, dir.path(), "/"));
    EXPECT_EQ(shown, expected);
    // Names one nested file, one folder with no matching file and the empty folder, so that two
    // equally incomplete sets cannot pass.
    EXPECT_TRUE(expected.count("src/deep/E.class") && expected.count("doc/") && expected.count("empty/"));
}

TEST_F(FileSetTreeView, FilterPiecesAddUpAndEmptyPiecesAddNothing)
{
    // The counts build up on one viewer, so the order of the rows matters: "java;" gives 1, ""
    // leaves 1, ";;class;" adds one to make 2, and "c;h" adds two to make 4.
    const std::pair<const char*, int> cases[] = {{"java;", 1}, {"", 1}, {";;class;", 2}, {"c;h", 4}};
    for (const auto& [filter, count] : cases) {
        viewer->setRoot(dir.path(), filter);
        EXPECT_EQ(viewer->getFileSetType()->getFileTypeCount(), count) << filter;
    }
}

TEST_F(FileSetTreeView, WithoutFilesOnlyFoldersAreShown)
{
    dir.write("a.txt", "a");
    dir.write("sub/b.txt", "b");
    // The switch is set before setRoot, so the tree is built without files from the start.
    viewer->setShowFiles(false);
    viewer->setSecondFlag(true);
    viewer->setRoot(dir.path(), "");
    EXPECT_EQ(openAll(top(), dir.path()), (std::set<std::string>{"sub/"}));
}

TEST_F(FileSetTreeView, RevealingOpensTheWayAndSelectsTheFolder)
{
    dir.write("one/two/file.txt", "x");
    dir.write("one/other.txt", "x");
    dir.write("outside/far.txt", "x");
    viewer->setRoot(dir.path("one"), "");
    auto* root = static_cast<FileSet*>(viewer->getObject());
    FileSet* two = root->findFileSetByPath("two");
    ASSERT_NE(two, nullptr);
    DataFile* file = two->findDataFileByPath("file.txt");
    ASSERT_NE(file, nullptr);
    // Closing the root makes the cases below prove that revealing opens it.
    control()->collapseItem(top());

    struct Case {
        const char* what;
        Object* location;
        Object* selected;
        bool twoOpen;
    };
    // A root of its own outside the tree. No tree opens this folder, so its children are loaded by
    // hand before a file is looked up.
    auto outsideRoot = make<RootFileSet>(dir.path("outside"), make<DirFileSetType>());
    outsideRoot->loadChildren();
    // The cases run in turn on the same tree and build on each other: nothing is selected at
    // first, then "two" is selected while closed, and at last it is opened.
    const Case cases[] = {
        {"a file outside the root changes nothing", outsideRoot->findDataFile("far.txt"), nullptr, false},
        {"a folder is selected, not opened", two, two, false},
        {"a file two levels down opens both folders and selects its folder", file, two, true},
    };
    for (const Case& c : cases) {
        viewer->showLocation(c.location);
        EXPECT_EQ(control()->getSelectedObject(), c.selected) << c.what;
        ui::TreeItem twoItem = childOf(top(), two);
        EXPECT_EQ(twoItem && control()->isExpanded(twoItem), c.twoOpen) << c.what;
    }
    EXPECT_TRUE(control()->isExpanded(top()));
    EXPECT_NE(childOf(childOf(top(), two), file), nullptr);
}

TEST_F(FileSetTreeView, FoldersAreReadOnlyWhenOpenedAndKeepTheirNodes)
{
    // Makes 1000 folders, f1000 to f1999, all with names of equal length.
    for (int i = 0; i < 1000; ++i)
        dir.write("f" + String::valueOf(1000 + i) + "/inner.txt", "x");
    dir.write("f1005/kept.txt", "x");
    auto type = make<CountingType>();
    auto root = make<RootFileSet>(dir.path(), type);
    viewer->setObject(root.get());
    frame = showInFrame(viewer.get());
    EXPECT_EQ(type->reads, 1) << "the root, opened on show";

    QTreeView* view = dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl())->view();
    for (int step = 0; step < 20; ++step) {
        // Twenty steps from the top to the very end. Multiplying before dividing keeps the integer
        // result exact: step 19 gives the maximum, whereas step / 19 alone would be 0 up to the
        // last step.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() * step / 19);
        ui::testing::processEvents();
    }
    EXPECT_EQ(type->reads, 1) << "scrolling reads no folder";
    // At most one peek for each of the 1000 folders, even when rows come into view repeatedly.
    EXPECT_LE(type->peeks, 1000);

    FileSet* folder = root->findFileSet("f1005");
    control()->expandItem(childOf(top(), folder));
    EXPECT_EQ(type->readsOf[folder->getPath().str()], 1) << "opening reads the folder once";
    DataFile* kept = folder->findDataFile("kept.txt");
    ASSERT_NE(kept, nullptr);
    RecentFiles recent;
    recent.add(Ref<Object>(kept));

    dir.write("f1005/new.txt", "x");
    viewer->reloadObject();
    control()->expandItem(childOf(top(), folder));
    // The first opening and the one after the reload make two reads.
    EXPECT_EQ(type->readsOf[folder->getPath().str()], 2);
    // Pointers are compared: reading the folder again must keep the existing node for a file that
    // is still there.
    EXPECT_EQ(folder->findDataFile("kept.txt"), kept) << "the recent entry is the node shown";
    EXPECT_NE(childOf(childOf(top(), folder), kept), nullptr);
    EXPECT_NE(folder->findDataFile("new.txt"), nullptr) << "a file made meanwhile appears";
}

TEST_F(FileSetTreeView, ARecentFileStillOpensAfterTheViewerIsGone)
{
    dir.write("sub/kept.txt", "kept text");
    RecentFiles recent;
    viewer->setRoot(dir.path(), "txt");
    {
        // The raw root pointer stays inside this block, because it must not be used once the
        // viewer is released below.
        auto* root = static_cast<FileSet*>(viewer->getObject());
        control()->expandItem(childOf(top(), root->findFileSet("sub")));
        recent.add(Ref<Object>(root->findFileSet("sub")->findDataFile("kept.txt")));
    }
    viewer = nullptr;
    // Lets work still queued for the released viewer run before the file is used.
    ui::testing::processEvents();
    auto* file = dynamic_cast<DataFile*>(recent.get(0));
    ASSERT_NE(file, nullptr);
    Ref<InputStream> in = file->openInputStream();
    EXPECT_EQ(testing::readText(*in), "kept text");
}

TEST_F(FileSetTreeView, AHundredThousandFilesAskOnlyForRowsOnScreen)
{
    viewer->setRoot(hundredThousandFiles(), "");
    frame = showInFrame(viewer.get());
    ASSERT_EQ(tree()->getChildCount(top()), 100000);
    // The handler counts the captions and icons asked for. The bound is far below the 100000 rows,
    // so the cost must follow the visible rows and not the size of the folder.
    EXPECT_LT(handler.captions, 400);
    EXPECT_LT(handler.icons, 400);
    ui::testing::screenshot(frame->window(), "fileset-tree");
}

} // namespace
} // namespace olv::workspace::viewertest
