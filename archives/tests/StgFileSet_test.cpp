// The compound file as a workspace tree: what is shown, and how creating, deleting,
// renaming, moving and copying in reach the file.
#include "archives/StgLayout.h"
#include "archives/tests/StgTestFiles.h"

#include "workspace/tests/TestTree.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

using namespace stg;
using testing::Bytes;

// A tree of another storage whose files read as their own relative path.
class SourceActions : public Extends<SourceActions, workspace::testing::TestActions> {
public:
    static constexpr const char* s_className = "SourceActions";
    // The content is the path itself, so a copy shows which source file it came from, by its text
    // and already by its length in a listing.
    Ref<InputStream> openInputStream(workspace::DataFile* file) override
    {
        const std::string text = file->getRelativePath().str();
        return make<MemoryInputStream>(Bytes(text.begin(), text.end()));
    }
};

class SourceRoot : public Extends<SourceRoot, workspace::FileSet> {
public:
    static constexpr const char* s_className = "SourceRoot";
    using Extends::Extends;
    Ref<workspace::IFileSetActions> getFileSetActions() const override { return m_actions; }
    String getBaseDirectory() const override { return String(); }

private:
    Ref<SourceActions> m_actions = make<SourceActions>();
};

class StgFileSetTest : public testing::NewStgFileTest {
protected:
    StgFileSetTest() : NewStgFileTest(false) {}
    // Looked up from m_stg at each call, so after a reopen it gives the root of the file that is
    // open then. Pointers taken from an earlier tree don't follow.
    RootStgFileSet* root() { return testing::rootOf(m_stg); }
    void reopen(bool writable = false) { reopenStg(writable); }
    // The cast is unchecked: pass files and folders of the compound file's tree, not those of a
    // SourceRoot. The index becomes -1 once the entry is deleted.
    int entryOf(workspace::DataFile* file) { return static_cast<StgDataFile*>(file)->getEntryIndex(); }
    int entryOf(workspace::FileSet* set) { return static_cast<StgFileSet*>(set)->getEntryIndex(); }
};

TEST_F(StgFileSetTest, ShowsStoragesAsFoldersAndStreamsAsFiles)
{
    Ref<workspace::FileSet> docs = root()->getOrCreateFileSet("Docs");
    Ref<workspace::FileSet> deeper = docs->getOrCreateFileSet("Deeper");
    testing::writeStream(deeper.get(), "leaf", testing::pattern(10));
    testing::writeStream(docs.get(), "b", testing::pattern(5000));
    testing::writeStream(root(), "Top", testing::pattern(3));
    // A property entry is shown as a file; lock bytes and invalid entries are not.
    for (auto [name, type] :
         {std::pair{"Property", kTypeProperty}, {"Lock", kTypeLockBytes}, {"Nothing", kTypeInvalid}})
        m_stg->writableBytesAt(m_stg->getDirectory()->getEntry(m_stg->createStream(name, 0, 0)), 128)[kType] =
            static_cast<std::uint8_t>(type);
    // The three entries were made as streams and then had their type byte overwritten in the
    // directory record, so the listing has to come from a fresh open that reads the types as they
    // now stand.
    reopen();
    EXPECT_EQ(root()->getDirName(), "Storage");
    EXPECT_EQ(root()->getPath(), "Storage");
    // Within a folder, subfolders come before files whatever the order of creation, and a file's
    // size follows its name. "Property" has 0 because nothing was written to it.
    EXPECT_EQ(testing::listTree(root()),
              (std::vector<std::string>{"Docs/", "Docs/Deeper/", "Docs/Deeper/leaf 10", "Docs/b 5000",
                                        "Property 0", "Top 3"}));
    // The lookup path starts at the root with a slash, while getPath() puts the root's own name
    // "Storage" in front.
    workspace::DataFile* leaf = root()->findDataFileByPath("/Docs/Deeper/leaf");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->getPath(), "Storage/Docs/Deeper/leaf");
    EXPECT_EQ(testing::readStream(leaf), testing::pattern(10));
    Ref<IFileInfo> info = leaf->getFileInfo();
    EXPECT_EQ(info->getSize(), 10);
    EXPECT_EQ(info->getFileName(), "leaf");
    EXPECT_EQ(info->getDirectory(), "Storage/Docs/Deeper");
    EXPECT_FALSE(info->getLastModified());
    EXPECT_TRUE(leaf->isReadOnly()); // opened read-only
    EXPECT_TRUE(root()->exists());
}

TEST_F(StgFileSetTest, EmptyStreamExistsNotButOpens)
{
    m_stg->setWritable(true);
    // This adds the entry but writes no data. exists() answers false for such a file, yet opening
    // it gives a stream that ends at once, so a false exists() doesn't mean that the entry is
    // gone.
    Ref<workspace::DataFile> file = root()->getOrCreateDataFile("Empty");
    EXPECT_FALSE(file->exists());
    EXPECT_EQ(file->getSize(), 0);
    Ref<InputStream> in = file->openInputStream();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->read(), -1);
}

TEST_F(StgFileSetTest, NamesFromTheFileCannotLeaveTheirFolder)
{
    m_stg->setWritable(true);
    // The index of the new storage is the parent for the next entry, which puts one awkward name
    // inside another.
    const int sub = m_stg->createStorage("..", 0);
    m_stg->createStream("../../etc/passwd", sub, 0);
    m_stg->createStream("a\\b", 0, 0);
    m_stg->createStream(".", 0, 0);
    m_stg->createStream("C:boot", 0, 0);
    // The explicit length of 7 (3 + 1 + 3) keeps the characters after the NUL; without it the
    // literal would end at "nul".
    m_stg->createStream(String("nul\0cut", 7), 0, 0);
    m_stg->createStream("", 0, 0);
    reopen();
    // Slash, backslash and NUL each turn into "_". The names "." and "..", the empty name and
    // "C:boot" get a "_" in front instead. "../../etc/passwd" becomes ".._.._etc_passwd", which is
    // a single name and so needs no prefix.
    EXPECT_EQ(testing::listTree(root()),
              (std::vector<std::string>{"_../", "_../.._.._etc_passwd 0", "_ 0", "_. 0", "_C:boot 0", "a_b 0",
                                        "nul_cut 0"}));
    // A control character other than NUL, here 5 at the start, passes through unchanged.
    EXPECT_EQ(workspaceNameOf("\x05SummaryInformation"), "\x05SummaryInformation");
}

TEST_F(StgFileSetTest, CreatingAFileOfAnExistingNameTouchesNothing)
{
    m_stg->setWritable(true);
    testing::writeStream(root(), "Data", testing::pattern(50));
    const int entries = m_stg->getEntryCount();
    auto* type = static_cast<StgFileSetType*>(root()->getFileSetActions().get());
    // Called on the actions object directly so that the creation itself is tested. "DATA" meets
    // the existing "Data" because names are compared without regard to case, and the refusal is an
    // empty result, not an exception.
    EXPECT_FALSE(type->createDataFile("DATA", root()));
    EXPECT_EQ(m_stg->getEntryCount(), entries);
    // A name the compound file refuses leaves no file in the folder.
    EXPECT_THROW(root()->getOrCreateDataFile(String(std::string(32, 'x'))), Exception);
    // An entry has 64 bytes for its name in UTF-16 with a closing zero, which leaves 31
    // characters, so 32 is the first length that fails. The workspace folder must not keep an
    // object for the entry that was never made.
    EXPECT_FALSE(root()->findDataFile(String(std::string(32, 'x'))));
    // A folder and a file cannot share a name in one storage.
    try {
        root()->getOrCreateFileSet("data");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The clash is found across kinds and without regard to case: the folder "data" against
        // the stream "Data".
        EXPECT_EQ(e.getMessage(), "File already exists.");
    }
    EXPECT_FALSE(root()->findFileSet("data"));
}

TEST_F(StgFileSetTest, DeletingRemovesEntriesAndEmptyFoldersOnly)
{
    m_stg->setWritable(true);
    Ref<workspace::FileSet> folder = root()->getOrCreateFileSet("Folder");
    Ref<workspace::DataFile> inner = testing::writeStream(folder.get(), "inner", testing::pattern(6000));
    Ref<workspace::DataFile> top = testing::writeStream(root(), "top", testing::pattern(10));
    // A folder that still holds a stream is refused with false and keeps its entry. That entry is
    // 1 because the root has 0 and "Folder" was the first one created.
    EXPECT_FALSE(folder->getFileSetActions()->deleteDirectory(folder.get()));
    EXPECT_EQ(entryOf(folder.get()), 1);
    // Measured while "inner" still has its sectors, as the mark the file must not pass later.
    const std::int64_t size = m_stg->getDataSize();
    // The file object outlives its entry. It then has index -1, and opening it for reading or
    // writing gives none instead of throwing.
    inner->deleteFile();
    EXPECT_EQ(entryOf(inner.get()), -1);
    EXPECT_FALSE(inner->exists());
    EXPECT_FALSE(inner->openInputStream());
    EXPECT_FALSE(inner->openOutputStream());
    // The entry is already gone from the compound file; this takes the object out of the workspace
    // folder as well. The folder itself is handled in the same two steps below.
    folder->removeDataFile(inner.get());
    EXPECT_TRUE(folder->getFileSetActions()->deleteDirectory(folder.get()));
    EXPECT_EQ(entryOf(folder.get()), -1);
    EXPECT_FALSE(folder->exists());
    root()->removeFileSet(folder.get());
    // The stream's sectors are free again: a new stream of that size does not grow the file.
    testing::writeStream(root(), "again", testing::pattern(5000));
    // At 512 bytes a sector, "inner" gave back 12 sectors for its 6000 bytes, and "again" needs 10
    // for its 5000.
    EXPECT_EQ(m_stg->getDataSize(), size);
    reopen();
    EXPECT_EQ(testing::listTree(root()), (std::vector<std::string>{"again 5000", "top 10"}));
}

TEST_F(StgFileSetTest, FolderWithEntriesTheWorkspaceDoesNotShowIsKept)
{
    m_stg->setWritable(true);
    Ref<workspace::FileSet> folder = root()->getOrCreateFileSet("Folder");
    const int lock = m_stg->createStream("Lock", entryOf(folder.get()), 0);
    m_stg->writableBytesAt(m_stg->getDirectory()->getEntry(lock), 128)[kType] = kTypeLockBytes;
    // The workspace shows this folder as empty, so the answer has to come from the directory
    // entries. Going by the visible files would delete a storage that still has a child.
    EXPECT_FALSE(folder->getFileSetActions()->deleteDirectory(folder.get()));
    EXPECT_EQ(entryOf(folder.get()), 1);
}

TEST_F(StgFileSetTest, RenamingReachesTheFileAndKeepsItOnFailure)
{
    m_stg->setWritable(true);
    Ref<workspace::DataFile> file = testing::writeStream(root(), "old", testing::pattern(70));
    testing::writeStream(root(), "other", testing::pattern(80));
    Ref<workspace::FileSet> folder = root()->getOrCreateFileSet("Folder");
    file->rename("new name");
    folder->rename("Renamed");
    // "OTHER" clashes with "other" since case doesn't count, and the 40 characters of the next
    // name exceed the 31 an entry can hold.
    EXPECT_THROW(file->rename("OTHER"), Exception);
    EXPECT_THROW(file->rename(String(std::string(40, 'n'))), Exception);
    // After both failures the workspace name, the name stored in the entry and the lookup by name
    // must still agree. The lookup matters because siblings are linked in a search tree ordered by
    // name, so a rename must also put the entry in its new place.
    EXPECT_EQ(file->getFileName(), "new name");
    EXPECT_EQ(m_stg->getEntryName(entryOf(file.get())), "new name");
    EXPECT_EQ(m_stg->findChild(0, "new name"), entryOf(file.get()));
    reopen();
    EXPECT_EQ(testing::listTree(root()), (std::vector<std::string>{"Renamed/", "new name 70", "other 80"}));
}

TEST_F(StgFileSetTest, MovingRelinksFilesAndFolders)
{
    m_stg->setWritable(true);
    Ref<workspace::FileSet> a = root()->getOrCreateFileSet("A");
    Ref<workspace::FileSet> b = root()->getOrCreateFileSet("B");
    Ref<workspace::DataFile> file = testing::writeStream(a.get(), "file", testing::pattern(5000));
    Ref<workspace::FileSet> sub = a->getOrCreateFileSet("sub");
    testing::writeStream(sub.get(), "deep", testing::pattern(20));
    EXPECT_TRUE(b->moveDataFile(file.get()));
    // The folder moves with its contents: "deep" is never moved by itself, yet is listed below
    // B/sub at the end.
    EXPECT_TRUE(b->moveFileSet(sub.get()));
    // A folder cannot go below itself.
    EXPECT_FALSE(sub->moveFileSet(b.get()));
    // The target comes first, so this again asks for B to go below its own child, now through the
    // actions object and past FileSet::moveFileSet.
    EXPECT_FALSE(b->getFileSetActions()->moveFileSet(sub.get(), b.get()));
    // A name the target holds keeps the file where it is.
    testing::writeStream(a.get(), "file", testing::pattern(1));
    // The second "file" has 1 byte and the moved one 5000, so the listing shows that neither
    // replaced the other.
    Ref<workspace::DataFile> second = a->findDataFile("file");
    EXPECT_FALSE(b->moveDataFile(second.get()));
    reopen();
    EXPECT_EQ(testing::listTree(root()),
              (std::vector<std::string>{"A/", "A/file 1", "B/", "B/sub/", "B/sub/deep 20", "B/file 5000"}));
}

TEST_F(StgFileSetTest, CopyingInKeepsTheTreeOfTheSource)
{
    m_stg->setWritable(true);
    // Another tree with two files of one name in different folders.
    auto src = make<SourceRoot>("src");
    Ref<workspace::FileSet> x = src->getOrCreateFileSet("x");
    Ref<workspace::FileSet> y = x->getOrCreateFileSet("y");
    x->getOrCreateDataFile("same");
    y->getOrCreateDataFile("same");
    workspace::IFileSetActions& type = *root()->getFileSetActions();
    EXPECT_TRUE(type.copyFileSet(root(), x.get()));
    EXPECT_FALSE(type.copyDataFile(root(), y->findDataFile("same")));
    // Moving a file of another tree copies it; here its name is taken, so nothing changes.
    EXPECT_FALSE(type.moveDataFile(root()->findFileSet("x"), y->findDataFile("same")));
    reopen();
    // The sizes are the lengths of the source paths: "/x/same" gives 7 and "/x/y/same" gives 9.
    // The two files of one name have therefore not been mixed up.
    EXPECT_EQ(testing::listTree(root()),
              (std::vector<std::string>{"x/", "x/y/", "x/y/same 9", "x/same 7", "same 9"}));
    // Held in a variable because both iterators below must come from the same string. The text is
    // the path in the source tree.
    const String text = "/x/y/same";
    EXPECT_EQ(testing::readStream(root()->findDataFileByPath("/x/y/same")),
              Bytes(text.str().begin(), text.str().end()));
}

TEST_F(StgFileSetTest, ReadOnlyFileRefusesChanges)
{
    m_stg->setWritable(true);
    testing::writeStream(root(), "Data", testing::pattern(50));
    reopen(false);
    // Fetched after the reopen, since the file object made while writing belongs to the earlier
    // tree.
    workspace::DataFile* file = root()->findDataFile("Data");
    EXPECT_TRUE(file->isReadOnly());
    // Wrapping the changes as functions lets one loop check them all. ADD_FAILURE doesn't end the
    // test, so a change that goes through doesn't hide the result of the next.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { file->openOutputStream(); }, [&] { file->rename("x"); }, [&] { file->deleteFile(); },
             [&] { root()->getOrCreateDataFile("new"); },
             [&] {
                 root()->getOrCreateFileSet("new");
             }}) {
        try {
            change();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getMessage(), "Read Only");
        }
    }
    // None of the refused changes may have touched the data before throwing.
    EXPECT_EQ(testing::readStream(file), testing::pattern(50));
}

TEST_F(StgFileSetTest, FilesOutliveTheirCompoundFileSafely)
{
    m_stg->setWritable(true);
    Ref<workspace::DataFile> file = testing::writeStream(root(), "Data", testing::pattern(50));
    // Keeps the workspace tree alive after m_stg is let go, so that the file still has its folder
    // but no compound file behind it.
    Ref<workspace::FileSet> keep(root());
    m_stg = nullptr;
    // Asking is harmless and answers false, but opening throws. That differs from a deleted entry
    // in an open compound file, where opening gives none.
    EXPECT_FALSE(file->exists());
    EXPECT_THROW(file->openInputStream(), IllegalStateException);
}

} // namespace
} // namespace olv::archives
