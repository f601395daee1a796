// The file and folder handlers on the offscreen platform: captions, icons, table rows and
// properties, children, keys, the source-file filter, collections, and the commands whose
// answers do not need the disk peer (View Detached, New File on an existing file).
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "workspace/DataFileCollection.h"
#include "workspace/FileLists.h"
#include "workspace/NamedNodes.h"
#include "workspace/RootFileSets.h"
#include "workspace/tests/TestTree.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::workspace::testing {
namespace {

using app::ActionContext;

// Collects by name ending alone. Of the fixture's four files it takes a.txt, c.txt and d.txt and
// leaves b.bin out.
class TextFiles : public Extends<TextFiles, DataFileCollection> {
public:
    static constexpr const char* s_className = "TextFilesCollection";
    TextFiles() = default;
    TextFiles(FileSet* root, bool recursive) : Extends(root, recursive) {}
    bool includeFile(DataFile* file) override { return file->getFileName().endsWith(".txt"); }
};

// A status view's kind of collection: a title of its own.
class Titled : public Extends<Titled, TextFiles> {
public:
    static constexpr const char* s_className = "TitledTextFiles";
    Titled() = default;
    // The title is set in the constructor, so it shows before the collection has been filled.
    // Plain TextFiles sets none and its text is empty.
    explicit Titled(FileSet* root) : Extends(root, true) { m_title = noWorkFileTitle(); }
};

// Decides by the node's text, so it is applied to folders too; "sub" passes because it does not
// end in .bin.
class NoBinaries : public Extends<NoBinaries, Object, app::IObjectFilter> {
public:
    static constexpr const char* s_className = "NoBinariesFilter";
    bool accept(Object* element) override { return !element->toString().endsWith(".bin"); }
};

// The tree has two files at the top, one in sub and one in sub/deeper. The counts in the tests
// below (4 in all, 2 under sub, 1 directly in sub) come from this layout and change when a file is
// added here.
class FileSetCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        useProgramResources();
        actions = make<app::ObjectActions>();
        registerFileSetObjectUI(actions.get());
        dir.write("a.txt", "a");
        dir.write("b.bin", "b");
        dir.write("sub/c.txt", "c");
        dir.write("sub/deeper/d.txt", "d");
        root = make<RootFileSet>(dir.path(), make<FileSetType>());
        root->scanDisk(true, true);
    }
    void TearDown() override
    {
        // Frames are registered with the application and not with the fixture, so one left open
        // would still be listed when a later test counts them. The events are processed afterwards
        // so that pending work of the closed frames is done before the next test.
        for (const Ref<Object>& open : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(open.get()))
                f->close();
        ui::testing::processEvents();
    }
    // The context holds the node as a plain pointer, so the caller has to keep the node alive
    // while using it.
    ActionContext contextOf(Object* object) { return ActionContext(object, actions.get()); }
    String caption(Object* object)
    {
        ActionContext context = contextOf(object);
        return actions->getCaption(context);
    }
    int icon(Object* object, int flags = 0)
    {
        ActionContext context = contextOf(object);
        return actions->getIconIndex(context, flags);
    }

    olv::testing::TempDir dir;
    Ref<app::ObjectActions> actions;
    Ref<RootFileSet> root;
};

TEST_F(FileSetCommands, CaptionsCountFilesAndMarkModifiedOnes)
{
    DataFile* a = root->findDataFile("a.txt");
    EXPECT_EQ(caption(a), "a.txt");
    // The star follows from being in the modified list. The content on disk is untouched, and any
    // object will do as the edit.
    actions->getModifiedFiles()->add(Ref<Object>(a), make<ObjectString>("edited"));
    EXPECT_EQ(caption(a), "a.txt *");
    // The count includes files in subfolders: c.txt and deeper/d.txt make 2. The root shows its
    // full path where a folder shows its name.
    EXPECT_EQ(caption(root->findFileSet("sub")), "sub (2)");
    EXPECT_EQ(caption(root.get()), dir.path() + " (4)");

    // A folder with no file in memory yet shows no count.
    auto bare = make<RootFileSet>(dir.path("sub"), make<FileSetType>());
    EXPECT_EQ(caption(bare.get()), dir.path("sub"));

    auto named = make<RootNamedFileSet>();
    auto project = make<NamedFileSet>(dir.path("sub"));
    named->addFileSet(project);
    // This scan stays in the folder itself, so deeper/d.txt is not in memory and the count is 1,
    // not 2. A named folder is captioned by its last path part although it was made from a full
    // path.
    project->scanDisk(false, false);
    EXPECT_EQ(caption(project.get()), "sub (1)");
}

TEST_F(FileSetCommands, IconsPerNode)
{
    // The node is added to the tree without a file behind it. Such a file gets the read-only icon.
    auto missing = make<DataFile>("gone.txt");
    root->addDataFile(missing);
    auto volumes = make<DiskVolumes>("MyComputer", make<FileSetType>());
    struct Case {
        const char* name;
        Object* node;
        int flags;
        int icon;
    };
    // The two rows for "sub" use the same node and differ in the flag, so the open or closed
    // picture depends on the caller's request and not on a state of the folder.
    const Case cases[] = {
        {"MissingFile", missing.get(), 0, kIconReadOnlyFile},
        {"ClosedFolder", root->findFileSet("sub"), 0, kIconFolderClosed},
        {"OpenFolder", root->findFileSet("sub"), kIconOpenForm, kIconFolderOpen},
        {"Drive", volumes->getDisks()->get(0), 0, kIconDrive},
        {"DiskVolumes", volumes.get(), 0, kIconDiskVolumes},
        {"RecentFiles", actions->getRecentFiles(), 0, kIconRecentFiles},
        {"ModifiedFiles", actions->getModifiedFiles(), 0, kIconModifiedFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(icon(c.node, c.flags), c.icon);
    }
    // A file of a type without its own icon: 3, or 4 once read-only.
    DataFile* binary = root->findDataFile("b.bin");
    const int typeIcon = FileType::getIconIndex(FileType::forObject(*binary));
    // -1 means that the type brings no icon of its own. If the .bin type has one, this part is
    // skipped, as the read-only state is tested here on the general file icon.
    if (typeIcon == -1) {
        EXPECT_EQ(icon(binary), kIconFile);
        binary->makeReadOnly();
        EXPECT_EQ(icon(binary), kIconReadOnlyFile);
        binary->makeWritable();
    }
    ActionContext context = contextOf(volumes.get());
    EXPECT_TRUE(actions->hasChildren(context));
    // Opening the volumes node lists its disks one to one.
    EXPECT_EQ(actions->getChildren(context)->size(), volumes->getDisks()->size());
}

TEST_F(FileSetCommands, RowsAndPropertiesWithAndWithoutFileInformation)
{
    ActionContext onDisk = contextOf(root->findDataFile("a.txt"));
    Ref<VectorObject> row = actions->getColumnValues(onDisk);
    // The size is asserted first because the lines below index into the row, whose length depends
    // on whether file information exists.
    ASSERT_EQ(row->size(), 6);
    EXPECT_EQ(row->get(0)->toString(), "a.txt");
    // Cell 3 is the Type column. It is present but empty for this file, so the cells behind it
    // keep their positions.
    EXPECT_EQ(row->get(3)->toString(), "");
    Ref<VectorObject> properties = actions->getProperties(onDisk);
    ASSERT_EQ(properties->size(), 4);
    const char* names[] = {"Name", "Size", "Modified", "Created"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<ObjectProp*>(properties->get(i))->getName(), names[i]);

    // A file whose storage gives no information: two cells and the name only.
    auto tree = make<TestRoot>("memory");
    auto file = make<DataFile>("nothing.txt");
    tree->addDataFile(file);
    ActionContext bare = contextOf(file.get());
    // The row is cut short, not padded with empty cells, so code reading Size or a date must look
    // at the length first.
    EXPECT_EQ(actions->getColumnValues(bare)->size(), 2);
    ASSERT_EQ(actions->getProperties(bare)->size(), 1);
    EXPECT_EQ(static_cast<ObjectProp*>(actions->getProperties(bare)->get(0))->getName(), "Name");

    Ref<VectorString> columns = DataFileUI::columnNames();
    // Comparing the pointers shows that one list is shared between calls. A caller that changed it
    // would change the columns for the others as well.
    EXPECT_EQ(columns.get(), DataFileUI::columnNames().get());
    EXPECT_EQ(std::vector<String>(columns->begin(), columns->end()),
              (std::vector<String>{"Name", "Diff", "Size", "Type", "Modified", "Created"}));
}

TEST_F(FileSetCommands, SourceFileFilterHoldsEightPairsOfPatterns)
{
    const std::string filter = sourceFileFilter().str();
    ASSERT_GE(filter.size(), 2u);
    EXPECT_EQ(filter.substr(filter.size() - 2), "||");
    std::vector<std::string> parts;
    std::size_t at = 0;
    // Splits at the bars and stops at the first empty part, which is the second bar of the closing
    // "||". For "A|*.a||" it takes "A", then "*.a", then finds a bar at position 6 where the next
    // part would start, and ends.
    for (std::size_t bar; (bar = filter.find('|', at)) != std::string::npos && bar != at; at = bar + 1)
        parts.push_back(filter.substr(at, bar - at));
    // Descriptions stand at even positions and patterns at odd ones, so 16 parts are 8 pairs. Part
    // 11 is the pattern list of the sixth pair.
    ASSERT_EQ(parts.size(), 16u);
    EXPECT_EQ(parts[11], "*.dsw;*.dsp;*.csproj;*.rc;*.rc2;*.resx;*.def;*.mak");
    for (std::size_t i = 1; i < parts.size(); i += 2) {
        SCOPED_TRACE(parts[i]);
        std::size_t from = 0;
        // Walks the patterns between semicolons. With no further semicolon the substring runs to
        // the end of the text and from becomes npos, which ends the loop after the last pattern
        // was checked.
        do {
            const std::size_t semi = parts[i].find(';', from);
            const std::string pattern = parts[i].substr(from, semi - from);
            // Each pattern has to be "*." and a plain extension. A stray blank or comma fails, and
            // so does a second dot, as in "*.a.b".
            EXPECT_EQ(pattern.rfind("*.", 0), 0u);
            EXPECT_EQ(pattern.find_first_of(", "), std::string::npos);
            EXPECT_EQ(pattern.find('.', 2), std::string::npos);
            from = semi == std::string::npos ? semi : semi + 1;
        } while (from != std::string::npos);
    }
}

TEST_F(FileSetCommands, ChildrenOfFoldersFollowTheFilter)
{
    ActionContext context = contextOf(root.get());
    std::vector<String> names;
    const Ref<VectorObject> children = actions->getChildren(context);
    for (const Ref<Object>& child : *children)
        names.push_back(child->toString());
    // Folders come before files.
    EXPECT_EQ(names, (std::vector<String>{"sub", "a.txt", "b.bin"}));
    auto filter = make<NoBinaries>();
    // The context takes a plain pointer, so the local Ref has to outlive its use. The filter drops
    // b.bin, which leaves 2 of the 3 children.
    context.filter = filter.get();
    EXPECT_EQ(actions->getChildren(context)->size(), 2);
    // A file has children only after it was parsed.
    ActionContext file = contextOf(root->findDataFile("a.txt"));
    EXPECT_FALSE(actions->hasChildren(file));
}

TEST_F(FileSetCommands, CollectionsCollectOnceAndCountAfterOpening)
{
    // Nothing is collected on construction. The flat collection sees a.txt alone, the deep one
    // also c.txt and d.txt.
    auto flat = make<TextFiles>(root.get(), false);
    auto deep = make<TextFiles>(root.get(), true);
    EXPECT_EQ(flat->toString(), "");
    // The collection claims children before it has looked for them, so a tree view can offer to
    // open it without paying for the search.
    EXPECT_TRUE(deep->hasChildren());
    ActionContext context = contextOf(deep.get());
    EXPECT_EQ(actions->getChildren(context)->size(), 3);
    EXPECT_EQ(flat->getChildren()->size(), 1);
    // Later changes of the tree are not seen.
    root->getOrCreateDataFile("e.txt");
    // The first call has stored its result, and e.txt was added afterwards. Showing it takes a new
    // collection.
    EXPECT_EQ(flat->getChildren()->size(), 1);
    EXPECT_EQ(DataFileCollection::noWorkFileTitle(), "Files with no work file");
    EXPECT_EQ(DataFileCollection::corruptArchiveTitle(), "Files with corrupt archive");

    // Made after e.txt was added, so it finds four text files: a.txt, e.txt, c.txt and d.txt. The
    // count joins the title once the children have been fetched.
    auto titled = make<Titled>(root.get());
    EXPECT_EQ(titled->toString(), "Files with no work file");
    titled->getChildren();
    EXPECT_EQ(titled->toString(), "Files with no work file (4)");
    // The collection keeps its root: it can be filled after the tree let it go.
    auto orphanRoot = make<RootFileSet>(dir.path("sub"), make<FileSetType>());
    orphanRoot->scanDisk(true, true);
    auto orphan = make<TextFiles>(orphanRoot.get(), true);
    // Drops the test's own reference before the first getChildren, so the search for c.txt and
    // d.txt has to work on the reference the collection holds.
    orphanRoot = nullptr;
    EXPECT_EQ(orphan->getChildren()->size(), 2);
}

TEST_F(FileSetCommands, KeysRunTheirCommands)
{
    ui::ScopedModalHooks hooks;
    std::vector<std::string> questions;
    // Answers No to each question, so the Delete keys below leave the tree and the disk as they
    // are. The type check makes sure that Cancel is offered too.
    hooks->messageBox = [&](const String& text, const String&, int type) {
        EXPECT_EQ(type, ui::MB_YESNOCANCEL);
        questions.push_back(text.str());
        return ui::IDNO;
    };
    int dialogs = 0;
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        ++dialogs;
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    // Builds a new context for each key press, so flags left by one command cannot affect the
    // next.
    auto press = [&](Object* node, int key) {
        ActionContext context = contextOf(node);
        ui::KeyEvent event(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, key);
        return actions->dispatchKeyEvent(context, event);
    };
    FileSet* sub = root->findFileSet("sub");
    // The key counts as handled although the answer was No; otherwise it could be passed on to
    // another handler.
    EXPECT_TRUE(press(sub, ui::KeyEvent::VK_DELETE) & ActionContext::HANDLED);
    EXPECT_EQ(questions.back(),
              "Are you sure you want to delete the " + dir.path("sub").str() + " directory?");
    EXPECT_TRUE(press(root->findDataFile("a.txt"), ui::KeyEvent::VK_DELETE) & ActionContext::HANDLED);
    EXPECT_EQ(questions.back(), "Are you sure you want to delete the " + dir.path("a.txt").str() + " ?");
    press(root->findDataFile("a.txt"), ui::KeyEvent::VK_ENTER);
    press(sub, ui::KeyEvent::VK_ENTER);
    // Enter opens one properties dialog for the file and one for the folder.
    EXPECT_EQ(dialogs, 2);
    // Insert opens the new folder's dialog; cancelled, nothing stays.
    press(sub, ui::KeyEvent::VK_INSERT);
    EXPECT_EQ(dialogs, 3);
    // Cancel has to undo both halves of the new folder, the node and the directory, while the
    // folder it was made in stays.
    EXPECT_FALSE(sub->findFileSet("New Folder"));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("sub/New Folder")));
    EXPECT_TRUE(globalFileSystem().exists(dir.path("sub")));
}

TEST_F(FileSetCommands, NewOnExistingNodesKeepsThem)
{
    ui::ScopedModalHooks hooks;
    String shownName;
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        // The name is read before Cancel is pressed, to show which node the dialog was opened for.
        shownName = dialog.getText(3);
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    // "New File" there already: its properties open, and Cancel keeps it.
    dir.write("New File", "mine");
    // Brings "New File" into the tree, so that the command meets an existing node and not just a
    // file on disk.
    root->scanDisk(false, false);
    ActionContext context = contextOf(root.get());
    actions->doCommand(context, kCmdNewFile);
    EXPECT_EQ(shownName, "New File");
    EXPECT_TRUE(root->findDataFile("New File"));
    // A directory "New Folder" the user had on disk is not removed by a cancelled new folder.
    dir.mkdir("New Folder");
    // There is no scan after the directory was made, so the tree does not know it. After Cancel
    // the directory must still be there, and the tree must not have kept a node for it.
    ActionContext again = contextOf(root.get());
    actions->doCommand(again, kCmdNewFolder);
    EXPECT_TRUE(globalFileSystem().exists(dir.path("New Folder")));
    EXPECT_FALSE(root->findFileSet("New Folder"));
}

TEST_F(FileSetCommands, ViewDetachedTitlesTheFrameWithTheFullPath)
{
    // The viewers have to be registered before the command runs, since it needs one to show in the
    // new frame.
    app::registerDocViewerRegistryClasses();
    app::registerObjectTreeViewer(app::globalDocViewerRegistry());
    // Other frames may already be open, so the test counts the increase and looks at the last two
    // titles, which are in the order of opening.
    const size_t before = ui::JAppContext::get().getFrames().size();
    DataFile* file = root->findFileSet("sub")->findDataFile("c.txt");
    ActionContext context = contextOf(file);
    EXPECT_TRUE(actions->doCommand(context, kCmdFileViewDetached) & ActionContext::HANDLED);
    ActionContext folder = contextOf(root->findFileSet("sub"));
    actions->doCommand(folder, kCmdFileViewDetached);
    ui::testing::processEvents();
    std::vector<String> titles;
    for (const Ref<Object>& open : ui::JAppContext::get().getFrames())
        if (auto* frame = dynamic_cast<ui::JFrame*>(open.get()))
            titles.push_back(frame->getTitle());
    ASSERT_EQ(titles.size(), before + 2);
    EXPECT_EQ(titles[titles.size() - 2], dir.path("sub/c.txt"));
    EXPECT_EQ(titles.back(), dir.path("sub"));
}

} // namespace
} // namespace olv::workspace::testing
