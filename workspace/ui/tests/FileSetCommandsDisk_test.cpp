// The file and folder commands on a real temporary tree, with questions and dialogs answered
// through the modal hooks. After every step the tree in memory is compared with what
// `find -printf` lists on disk (type, writability, path), so a stray folder, a lost node or a
// file that exists only in memory shows at once.
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "app/actions/ui/ObjectActions.h"
#include "workspace/FileLists.h"
#include "workspace/FileSetType.h"
#include "workspace/NamedNodes.h"
#include "workspace/RootFileSets.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace olv::workspace::testing {
namespace {

using app::ActionContext;
using Listing = std::set<std::string>;

// "d path" for folders, "f w path" / "f r path" for writable and read-only files.
Listing diskListing(const String& root)
{
    // Records end with NUL instead of a newline because one of the test names holds a newline
    // itself. The path is printed relative to the root, which makes it comparable with the paths
    // built from the tree in memory.
    const auto result = olv::testing::runPeer({"find", root.str(), "-printf", "%y %m %P\\0"});
    Listing lines;
    std::size_t at = 0;
    while (at < result.out.size()) {
        const std::size_t end = result.out.find('\0', at);
        const std::string entry = result.out.substr(at, end - at);
        at = end + 1;
        // The search starts behind the type letter and its space, so it stops at the blank after
        // the mode and leaves blanks in the path alone. For "f 644 with space.c" blank is 5, the
        // mode is "644" and the path "with space.c".
        const std::size_t blank = entry.find(' ', 2);
        const std::string path = entry.substr(blank + 1);
        // The root lists itself with an empty relative path. It is left out because the listing
        // from memory does not contain its root either.
        if (path.empty())
            continue;
        // The mode is octal text. One write bit for owner, group or others is enough to count as
        // writable: 644 & 0222 gives 0200, so "w", while 444 & 0222 gives 0, so "r".
        const int mode = std::stoi(entry.substr(2, blank - 2), nullptr, 8);
        if (entry[0] == 'd')
            lines.insert("d " + path);
        else
            lines.insert(std::string("f ") + ((mode & 0222) ? "w " : "r ") + path);
    }
    return lines;
}

// The same from the tree in memory, without loading anything.
void modelListing(FileSet* set, const std::string& prefix, Listing& out)
{
    // Folders come in with their path so far, then the recursion passes that path plus "/" as the
    // new prefix. "sub dir" yields "d sub dir", and its file becomes "f w sub dir/inner.h", the
    // same spelling the disk listing uses.
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        FileSet* child = set->getFileSet(i);
        const std::string path = prefix + child->getDirName().str();
        out.insert("d " + path);
        modelListing(child, path + "/", out);
    }
    for (int i = 0; i < set->getFileCount(); ++i) {
        DataFile* file = set->getFile(i);
        out.insert(std::string("f ") + (file->isReadOnly() ? "r " : "w ") + prefix +
                   file->getFileName().str());
    }
}

// Starts with an empty prefix, so the root's own name appears nowhere and paths are relative as on
// disk. The result is a sorted set, so the order of nodes in the tree plays no part in a
// comparison.
Listing modelListing(FileSet* root)
{
    Listing out;
    modelListing(root, "", out);
    return out;
}

// An editor's text that writes itself to the file it is asked to save to.
class TextSaver : public Extends<TextSaver, Object, ui::ISaveFile> {
public:
    // The text is held in memory and reaches the disk when save is called. That lets a test put an
    // edit in the modified list and change the disk before the edit is written.
    static constexpr const char* s_className = "FileSetTestSaver";
    explicit TextSaver(std::string text) : m_text(std::move(text)) {}
    bool save(const String& fileName) override
    {
        // There is no return of false here, so a save that fails, for instance because the
        // directory is gone, can be noticed by the caller only through an exception from the
        // stream calls.
        Ref<OutputStream> out = globalFileSystem().openOutputStream(fileName);
        out->write(m_text.data(), static_cast<int>(m_text.size()));
        out->close();
        return true;
    }
    bool load(const String&) override { return false; }

private:
    std::string m_text;
};

// A blank, two-byte UTF-8 letters, a newline, and the bytes ff fe, which cannot occur in valid
// UTF-8. A command that converts names to text and back would lose the last one.
const char* const kOddNames[] = {"with space.c", "na\xc3\xafve \xc3\xbc.txt", "new\nline.txt",
                                 "bad\xff\xfe.bin"};

// Gives each test its own directory, a tree scanned from it and hooks that stand in for the user.
// Files a test writes later are on disk but unknown to the tree until a scan or a command brings
// them in.
class FileSetCommandsDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        useProgramResources();
        actions = make<app::ObjectActions>();
        registerFileSetObjectUI(actions.get());
        dir.write("plain.txt", "plain\n");
        for (const char* name : kOddNames)
            dir.write(name, "odd\n");
        dir.write("sub dir/inner.h", "int x;\n");
        dir.mkdir("empty dir");
        dir.write("full dir/keep.txt", "keep\n");
        root = make<RootFileSet>(dir.path(), make<FileSetType>());
        // The scan comes after the last write above; otherwise the first comparison of tree and
        // disk would already fail.
        root->scanDisk(true, true);
        // The answer is read when the box opens, not when the hook is installed, so a step can set
        // it just before its command. The texts are kept for tests that check the wording of the
        // question.
        hooks->messageBox = [this](const String& text, const String&, int) {
            messages.push_back(text.str());
            return answer;
        };
    }
    // Returns the command's result as a set of bits, which is why callers mask it with one flag
    // instead of comparing it. The parent stays null unless a caller hands one in.
    std::uint8_t run(Object* node, int id, Object* parent = nullptr)
    {
        ActionContext context(node, actions.get());
        context.parent = parent;
        return actions->doCommand(context, id);
    }
    // The next properties dialog gets this name and OK, or Cancel when none.
    void answerDialog(const char* name)
    {
        // The lambda keeps the pointer, not a copy of the characters, so the name must live until
        // the dialog opens; string literals do. The hook stays installed and answers later dialogs
        // the same way until it is replaced.
        hooks->dialog = [name](ui::DialogLayout& dialog) {
            if (!name) {
                dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
                return;
            }
            // Item 3 is the name field. It has to be filled before OK is pressed, since pressing
            // the button is what ends the dialog.
            dialog.setText(3, name);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
    }
    // Asks the file system and not the tree, so a node without a file does not count.
    bool onDisk(const String& name) const { return globalFileSystem().exists(dir.path(name)); }

    // Members are destroyed in reverse order, so the tree and the actions are gone before the
    // hooks are taken down and the directory is deleted. Keep the directory first when adding
    // members.
    olv::testing::TempDir dir;
    ui::ScopedModalHooks hooks;
    Ref<app::ObjectActions> actions;
    Ref<RootFileSet> root;
    std::vector<std::string> messages;
    int answer = ui::IDYES;
};

// The steps share one tree and build on each other. "created file.txt" from the first step is
// needed again by the read-only steps, and "with space.c" has to survive No and Cancel before Yes
// deletes it, so steps cannot be reordered or dropped freely.
TEST_F(FileSetCommandsDisk, StepsKeepTheTreeAndTheDiskAlike)
{
    // Stops the test when the scan itself disagrees with the disk, as the comparison after each
    // step would then say nothing about that step.
    ASSERT_EQ(modelListing(root.get()), diskListing(dir.path()));
    // Nodes are looked up by name at the moment of use. A pointer kept across steps could belong
    // to a file that was renamed or deleted in between.
    auto file = [this](const char* name) {
        return root->findDataFile(name);
    };
    auto folder = [this](const char* name) {
        return root->findFileSet(name);
    };
    // The flag belongs to the shared actions object and keeps its value from step to step, so a
    // step that depends on it sets it first.
    auto recursive = [this](bool on) {
        actions->setContextFlag(on ? 1 : 0);
    };

    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"NewFileConfirmed",
         [&] {
             // The answer must be in place before the command starts, because the dialog opens and
             // closes inside doCommand.
             answerDialog("created file.txt");
             EXPECT_TRUE(run(root.get(), kCmdNewFile) & ActionContext::CHILDREN_CHANGED);
             EXPECT_EQ(dir.read("created file.txt"), "");
         }},
        {"NewFileCancelled",
         [&] {
             answerDialog(nullptr);
             EXPECT_FALSE(run(root.get(), kCmdNewFile) & ActionContext::CHILDREN_CHANGED);
             // "New File" is the name a new file carries before the user types one. After Cancel
             // no node of that name may remain, and the comparison after the step would show a
             // file left on disk.
             EXPECT_FALSE(file("New File"));
         }},
        {"NewFileNeverReplaces",
         [&] {
             // On disk, but not yet in the tree: the confirmed name takes the file as it is.
             dir.write("taken.txt", "keep me");
             answerDialog("taken.txt");
             run(root.get(), kCmdNewFile);
             // The content proves that the file was not created anew. The comparison after the
             // step also demands that the tree has gained a node for it.
             EXPECT_EQ(dir.read("taken.txt"), "keep me");
         }},
        {"NewDirectoryConfirmed",
         [&] {
             answerDialog("made dir");
             EXPECT_TRUE(run(root.get(), kCmdNewFolder) & ActionContext::CHILDREN_CHANGED);
             EXPECT_TRUE(onDisk("made dir"));
         }},
        {"NewDirectoryCancelled",
         [&] {
             answerDialog(nullptr);
             run(root.get(), kCmdNewFolder);
             EXPECT_FALSE(onDisk("New Folder"));
         }},
        {"Rename",
         [&] {
             answerDialog("renamed \xc3\xbc.txt");
             run(file("plain.txt"), kCmdFileProperties);
             // Reading the old content under the new name shows that the file was moved, not
             // replaced by an empty one.
             EXPECT_EQ(dir.read("renamed \xc3\xbc.txt"), "plain\n");
         }},
        {"RenameOddNames",
         [&] {
             // A name with a newline and bytes that are not UTF-8, renamed to one typed in.
             answerDialog("from odd.c");
             run(file("new\nline.txt"), kCmdFileProperties);
             EXPECT_TRUE(onDisk("from odd.c"));
         }},
        {"DeleteNo",
         [&] {
             // The answer stays in force after the step. DeleteYes sets it back to IDYES, and the
             // folder deletions further down rely on that.
             answer = ui::IDNO;
             EXPECT_FALSE(run(file("with space.c"), kCmdDeleteFile) & ActionContext::REMOVED);
             EXPECT_EQ(messages.back(),
                       "Are you sure you want to delete the " + dir.path("with space.c").str() + " ?");
         }},
        {"DeleteCancel",
         [&] {
             answer = ui::IDCANCEL;
             EXPECT_FALSE(run(file("with space.c"), kCmdDeleteFile) & ActionContext::REMOVED);
         }},
        {"DeleteYes",
         [&] {
             answer = ui::IDYES;
             EXPECT_TRUE(run(file("with space.c"), kCmdDeleteFile, root.get()) & ActionContext::REMOVED);
             EXPECT_FALSE(onDisk("with space.c"));
         }},
        {"DeleteNonUtf8Name",
         [&] {
             // The name goes through lookup, deletion and the question with its raw bytes
             // unchanged.
             EXPECT_TRUE(run(file("bad\xff\xfe.bin"), kCmdDeleteFile, root.get()) & ActionContext::REMOVED);
             EXPECT_EQ(messages.back(),
                       "Are you sure you want to delete the " + dir.path("bad\xff\xfe.bin").str() + " ?");
         }},
        {"DeleteEmptyDirectory",
         [&] {
             EXPECT_TRUE(run(folder("empty dir"), kCmdDeleteFolder) & ActionContext::REMOVED);
             EXPECT_EQ(messages.back(),
                       "Are you sure you want to delete the " + dir.path("empty dir").str() + " directory?");
         }},
        {"DeleteFullDirectoryKeepsItsNode",
         [&] {
             // The answer is still Yes, yet the folder holds keep.txt and is not removed. Its node
             // must stay as well, because the last steps look up keep.txt through it.
             EXPECT_FALSE(run(folder("full dir"), kCmdDeleteFolder) & ActionContext::REMOVED);
             EXPECT_TRUE(folder("full dir"));
         }},
        {"MakeFileReadOnly",
         [&] {
             run(file("na\xc3\xafve \xc3\xbc.txt"), kCmdMakeReadOnly);
             // The flag is checked in memory here; the comparison after the step checks the write
             // bits on disk.
             EXPECT_TRUE(file("na\xc3\xafve \xc3\xbc.txt")->isReadOnly());
         }},
        {"MakeFileWritable",
         [&] {
             run(file("na\xc3\xafve \xc3\xbc.txt"), kCmdMakeWritable);
         }},
        {"MakeFilesReadOnlyOfOneFolder",
         [&] {
             // Without the flag the command touches the root's own files and stops there, so
             // inner.h one level down is still writable.
             recursive(false);
             run(root.get(), kCmdMakeReadOnly);
             EXPECT_TRUE(file("created file.txt")->isReadOnly());
             EXPECT_FALSE(folder("sub dir")->findDataFile("inner.h")->isReadOnly());
         }},
        {"MakeFilesReadOnlyRecursive",
         [&] {
             recursive(true);
             run(root.get(), kCmdMakeReadOnly);
             EXPECT_TRUE(folder("sub dir")->findDataFile("inner.h")->isReadOnly());
         }},
        {"MakeFilesWritableOfOneFolder",
         [&] {
             recursive(false);
             run(root.get(), kCmdMakeWritable);
             EXPECT_FALSE(file("created file.txt")->isReadOnly());
             // keep.txt became read-only in the recursive step before this one. It still being so
             // shows that the command did not descend.
             EXPECT_TRUE(folder("full dir")->findDataFile("keep.txt")->isReadOnly());
         }},
        {"MakeFilesWritableRecursive",
         [&] {
             recursive(true);
             run(root.get(), kCmdMakeWritable);
             EXPECT_FALSE(folder("full dir")->findDataFile("keep.txt")->isReadOnly());
         }},
    };
    // The trace puts the step's name into failure messages. A mismatch does not end the loop, so
    // later steps still run and may fail as a consequence of the first one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(modelListing(root.get()), diskListing(dir.path()));
    }
}

TEST_F(FileSetCommandsDisk, NamedFolderCommands)
{
    dir.write("proj/main.c", "int main;\n");
    dir.write("proj/lib/util.c", "int u;\n");
    dir.write("elsewhere/other.c", "int o;\n");
    auto named = make<RootNamedFileSet>();
    auto project = make<NamedFileSet>(dir.path("proj"));
    named->addFileSet(project);
    // Taken before the first command, so that the end of the test can show what the commands did
    // to the disk.
    const Listing before = diskListing(dir.path());

    // Makes the scan descend. Without it proj/lib/util.c would be missing from the tree and the
    // comparison below would fail.
    actions->setContextFlag(1);
    EXPECT_TRUE(run(project.get(), kCmdScanFolder) & ActionContext::CHILDREN_CHANGED);
    EXPECT_EQ(modelListing(project.get()), diskListing(dir.path("proj")));

    // Add Files: from the folder's own directory once, then the message; elsewhere nothing.
    dir.write("proj/added.c", "int a;\n");
    // The hook captures this variable by reference, so assigning a new path below changes what the
    // next file dialog returns.
    String chosen = dir.path("proj/added.c");
    hooks->fileDialog = [&](ui::FileDialog& dialog) {
        EXPECT_EQ(dialog.getDirectory(), dir.path("proj"));
        EXPECT_EQ(dialog.getFilter(), sourceFileFilter());
        return chosen;
    };
    EXPECT_TRUE(run(project.get(), kCmdAddFiles) & ActionContext::CHILDREN_CHANGED);
    EXPECT_EQ(modelListing(project.get()), diskListing(dir.path("proj")));
    // The same file is chosen a second time. Nothing changes, and the user gets a message naming
    // the file and the folder.
    EXPECT_FALSE(run(project.get(), kCmdAddFiles) & ActionContext::CHILDREN_CHANGED);
    EXPECT_EQ(messages.back(), dir.path("proj/added.c").str() + " already in the proj");
    // A file from outside the project's directory is not taken in, although it exists.
    chosen = dir.path("elsewhere/other.c");
    EXPECT_FALSE(run(project.get(), kCmdAddFiles) & ActionContext::CHILDREN_CHANGED);
    EXPECT_FALSE(project->findDataFile("other.c"));

    // Add Folder: a named folder for the chosen directory.
    hooks->dirDialog = [&](const String& start) {
        EXPECT_EQ(start, dir.path("proj"));
        return dir.path("elsewhere");
    };
    EXPECT_TRUE(run(project.get(), kCmdAddFolder) & ActionContext::CHILDREN_CHANGED);
    ASSERT_TRUE(project->findFileSet("elsewhere"));
    EXPECT_EQ(project->findFileSet("elsewhere")->getPath(), dir.path("elsewhere"));

    // The Delete key takes the named folder out of the tree and leaves the disk alone.
    ActionContext context(project.get(), actions.get());
    // The named folder is to be taken out of its parent, so the context has to say which node that
    // is.
    context.parent = named.get();
    ui::KeyEvent del(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_DELETE);
    EXPECT_TRUE(actions->dispatchKeyEvent(context, del) & ActionContext::REMOVED);
    EXPECT_EQ(messages.back(), "Are you sure you want to remove proj ?");
    EXPECT_EQ(named->getFileSetCount(), 0);
    Listing after = diskListing(dir.path());
    // The test wrote added.c itself after the first listing, so it is dropped before comparing.
    // The rest must match entry for entry, the write permission included.
    after.erase("f w proj/added.c");
    EXPECT_EQ(after, before);
}

TEST_F(FileSetCommandsDisk, SaveAllKeepsWhatCouldNotBeSaved)
{
    // Both pointers are borrowed from the tree. The folder is later deleted behind the tree's
    // back, so the node for keep.txt stays in memory and can still be compared.
    DataFile* kept = root->findDataFile("plain.txt");
    DataFile* orphan = root->findFileSet("full dir")->findDataFile("keep.txt");
    ModifiedFiles* modified = actions->getModifiedFiles();
    modified->add(Ref<Object>(kept), make<TextSaver>("saved text\n"));
    modified->add(Ref<Object>(orphan), make<TextSaver>("lost?\n"));
    // The folder goes away while the edit waits.
    olv::testing::runPeer({"rm", "-r", dir.path("full dir").str()});

    // The command counts as handled even though one of the two files cannot be written.
    EXPECT_TRUE(run(modified, kCmdSaveAll) & ActionContext::HANDLED);
    EXPECT_EQ(dir.read("plain.txt"), "saved text\n");
    // The saved file has left the list and the failed one is still in it, so the user's edit is
    // not lost.
    ASSERT_EQ(modified->size(), 1);
    EXPECT_EQ(modified->get(0), orphan);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(orphan->getPath().str()), std::string::npos);
}

TEST_F(FileSetCommandsDisk, SizesPastTwoGibibytes)
{
    // 5 GiB is 5368709120 bytes, above the signed 32-bit limit of 2147483647. Cut to 32 bits it
    // would read 1073741824, a believable but wrong size. The file is sparse, so it takes up
    // hardly any disk space.
    olv::testing::runPeer({"truncate", "-s", "5G", dir.path("sparse.bin").str()});
    const std::string size = olv::testing::runPeer({"stat", "-c", "%s", dir.path("sparse.bin").str()}).out;
    // The file was made after the fixture's scan, so the tree has to be refreshed before it can be
    // found.
    root->scanDisk(false, false);
    DataFile* sparse = root->findDataFile("sparse.bin");
    ASSERT_TRUE(sparse);
    ActionContext context(sparse, actions.get());
    Ref<VectorObject> row = actions->getColumnValues(context);
    ASSERT_EQ(row->size(), 6);
    // The cast checks that the cell is a Long object and not a formatted text. The newline added
    // below matches the one that ends stat's output.
    auto* cell = dynamic_cast<Long*>(row->get(2));
    ASSERT_TRUE(cell);
    EXPECT_EQ(std::to_string(cell->longValue()) + "\n", size);
    Ref<VectorObject> properties = actions->getProperties(context);
    ASSERT_EQ(properties->size(), 4);
    auto* property = dynamic_cast<ObjectPropLong*>(properties->get(1));
    ASSERT_TRUE(property);
    EXPECT_EQ(property->getName(), "Size");
    EXPECT_EQ(std::to_string(property->getValue()) + "\n", size);
}

} // namespace
} // namespace olv::workspace::testing
