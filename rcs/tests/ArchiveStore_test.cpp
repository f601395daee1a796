// The archive store over a folder of this machine: the tree it lists, the names it refuses,
// the revisions it hands out, and changes made under RCS's lock file and put in place whole.
#include "rcs/ArchiveStore.h"

#include "rcs/tests/ArchiveStoreSupport.h"
#include "rcs/tests/RcsTestSupport.h"

#include "testing/StreamText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace olv::rcs {
namespace {

using testing::archiveAt;
using testing::ArchiveFolder;
using ::testing::HasSubstr;
using testing::streamOf;
using testing::thrown;
using testing::twoRevisionArchive;

// Every folder ("D /w") and archive ("F /w/RCS/a.c") of the tree, listed from the store.
void listTree(workspace::FileSet* set, std::vector<std::string>& out)
{
    // Children are loaded before they are counted, and the recursion does the same for each folder
    // it enters.
    set->loadChildren();
    for (int i = 0; i < set->getFileCount(); ++i)
        out.push_back("F " + set->getFile(i)->getRelativePath().str());
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        out.push_back("D " + set->getFileSet(i)->getRelativePath().str());
        listTree(set->getFileSet(i), out);
    }
}

// Sorted, so that expectations need not know the order in which the disk or the tree gives its
// entries. "D " sorts before "F ", so a list has its folders first and its archives after them,
// each part in path order.
std::vector<std::string> treeOf(workspace::FileSet* root)
{
    std::vector<std::string> out;
    listTree(root, out);
    std::sort(out.begin(), out.end());
    return out;
}

int modeOf(const String& path)
{
    struct stat st {};
    // The mask keeps the nine permission bits, so a result compares directly with 0444. A failed
    // stat gives -1, which no real mode can equal.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Error messages shown, kept for the test.
class ShownMessages {
public:
    // The hook keeps a pointer to this object, so the destructor must put the earlier hook back.
    // Its body runs before texts is destroyed, so no message can reach a list that is gone.
    ShownMessages()
    {
        m_old = Throwable::setMessageHook([this](const String& text) { texts.push_back(text.str()); });
    }
    ~ShownMessages() { Throwable::setMessageHook(m_old); }
    std::vector<std::string> texts;

private:
    Throwable::MessageHook m_old;
};

// A folder "w/RCS" of two archives, a.c (labelled REL) and b.c, opened as a tree.
class ArchiveStore : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so tests may use m_a without
    // checking it for null.
    void SetUp() override
    {
        m_folder.writeArchive("w/RCS/a.c,v", twoRevisionArchive("2003.05.01.10.00.00", "\n\tREL:1.2"));
        m_folder.writeArchive("w/RCS/b.c,v", twoRevisionArchive());
        m_root = m_folder.open();
        m_a = archiveAt(m_root.get(), "/w/RCS/a.c");
        ASSERT_TRUE(m_a);
    }
    // The pointer is borrowed; use it only while m_root is alive.
    IArchiveStore* store() const { return m_root->getStore().get(); }
    std::string revision(FileArchive* archive, const String& name, const std::string& work = "")
    {
        const Ref<InputStream> text = store()->getRevision(archive, name, streamOf(work).get());
        return text ? olv::testing::readText(*text) : std::string("<none>");
    }

    // Declared before m_root and so destroyed after it: the tree lets go of the folder first.
    ArchiveFolder m_folder;
    Ref<RootArchiveSet> m_root;
    // Points into the tree of m_root and does not own the node.
    FileArchive* m_a = nullptr;
};

TEST_F(ArchiveStore, ListsFoldersAndTheArchivesGnuKeeps)
{
    ArchiveFolder folder;
    folder.writeArchive("w/RCS/a.c,v", twoRevisionArchive());
    folder.writeArchive("w/RCS/odd,v", twoRevisionArchive());
    // From here on come the near misses: a name with nothing before ",v", RCS's lock file, a
    // "_lock" file and a plain work file. None may appear in the tree.
    folder.writeArchive("w/RCS/,v", "x");
    folder.writeArchive("w/RCS/,a.c,", "");
    folder.writeArchive("w/RCS/a.c,v_lock", "half");
    folder.writeArchive("w/notes.txt", "work file\n");
    // One archive far down brings in each folder above it; "e" below shows that an empty folder is
    // listed too.
    folder.writeArchive("deep/x/y/z.c,v", twoRevisionArchive());
    folder.mkdir("e");
    const Ref<RootArchiveSet> root = folder.open();
    EXPECT_EQ(treeOf(root.get()),
              (std::vector<std::string>{"D /deep", "D /deep/x", "D /deep/x/y", "D /e", "D /w", "D /w/RCS",
                                        "F /deep/x/y/z.c", "F /w/RCS/a.c", "F /w/RCS/odd"}));
    // The projects' look-up of "rcs" finds GNU's folder.
    EXPECT_EQ(root->findFileSetByPath("/w/rcs"), root->findFileSetByPath("/w/RCS"));
    // The root's actions also answer for an archive two folders further down.
    EXPECT_TRUE(root->getFileSetActions()->fileExists(archiveAt(root.get(), "/w/RCS/a.c")));
}

TEST_F(ArchiveStore, FoldersAreMadeInTheTreeAndNamesReachNowhereElse)
{
    ArchiveFolder folder;
    folder.mkdir("top");
    const Ref<RootArchiveSet> root = folder.open();
    // A folder made from a full directory path takes its last name; "rcs" is made as "RCS".
    const Ref<workspace::FileSet> src = root->getOrCreateFileSet("/home/jim/projects/src");
    ASSERT_TRUE(src);
    EXPECT_EQ(src->getRelativePath(), "/src");
    const Ref<workspace::FileSet> rcs = src->getOrCreateFileSet("rcs");
    ASSERT_TRUE(rcs);
    EXPECT_EQ(rcs->toString(), "RCS");
    EXPECT_TRUE(folder.exists("src/RCS"));
    // Compared by address: asking for "rcs" again must give the same node, not a second one beside
    // "RCS".
    EXPECT_EQ(root->getOrCreateFileSetByPath("/src/rcs").get(), rcs.get());
    EXPECT_EQ(root->findFileSetByPath("/src/rcs"), rcs.get());

    ShownMessages shown;
    // "/x/.." is refused because its last name is "..". The length 3 makes the NUL part of the
    // name; without it the literal would end after "a".
    for (const String& name : {String(".."), String("."), String(""), String("/x/.."), String("a\0b", 3)})
        EXPECT_THROW(root->getOrCreateFileSet(name), IllegalArgumentException) << name.str();
    // "a/b" is refused outright here, whereas a folder's name may be a whole path, of which the
    // last part is taken.
    for (const String& name : {String(".."), String("a/b"), String(""), String("a\0b", 3)})
        EXPECT_THROW(rcs->getOrCreateDataFile(name), IllegalArgumentException) << name.str();
    // A path with ".." throws when folders would be made, but the look-ups below just return null.
    EXPECT_THROW(root->getOrCreateFileSetByPath("/top/../escape"), IllegalArgumentException);
    // The refusal must come before anything is made on disk.
    EXPECT_FALSE(folder.exists("escape"));
    EXPECT_EQ(root->findFileSetByPath("/top/.."), nullptr);
    EXPECT_EQ(root->findDataFileByPath("/src/RCS/../../a.c"), nullptr);
}

TEST_F(ArchiveStore, RevisionsAndTheWorkFilesDifferences)
{
    EXPECT_EQ(revision(m_a, "1.1"), "one\n");
    EXPECT_EQ(revision(m_a, "REL"), "one\ntwo\n");
    // With no revision name the work text is compared with the head, 1.2. Equal texts give no
    // stream at all, not an empty one.
    EXPECT_EQ(revision(m_a, "", "one\ntwo\n"), "<none>");
    EXPECT_EQ(revision(m_a, "", "one\nTWO\n"), "d2 1\na2 1\nTWO\n");
    EXPECT_THAT(thrown<ERcsMisc>([&] { revision(m_a, "1.9"); }).getMessage().str(), HasSubstr("1.9"));
    // A node in the tree with no file behind it: asking for its text is an archive error with code
    // 8, unlike the unknown revision above.
    auto missing = make<FileArchive>("none.c");
    m_a->getParent()->addDataFile(missing);
    EXPECT_EQ(thrown<ERcsArchive>([&] { revision(missing.get(), "1.1"); }).getErrorCode(), 8);
}

TEST_F(ArchiveStore, ChangeHoldsRcsLockAndPutsTheNewArchiveInPlace)
{
    const String lock = m_folder.path("w/RCS/,a.c,");
    const std::string before = m_folder.read("w/RCS/a.c,v");
    {
        // The inner block releases the storage at its end, so the checks after it see the folder
        // as a finished change leaves it.
        Ref<RevisionStorage> storage = store()->openStorage(m_a, kRewriteArchive);
        auto archive = make<DeltaArchive>();
        archive->checkOut("jim", storage.get(), "", nullptr);
        EXPECT_TRUE(m_folder.exists("w/RCS/,a.c,"));
        // The check-out has already been written to the storage, yet the archive's own file keeps
        // its old bytes until commit.
        EXPECT_EQ(m_folder.read("w/RCS/a.c,v"), before);
        storage->commit();
    }
    EXPECT_FALSE(m_folder.exists("w/RCS/,a.c,"));
    EXPECT_FALSE(m_folder.exists("w/RCS/a.c,v_lock"));
    // The new file is read-only for everyone, so a later change has to replace it rather than
    // write into it.
    EXPECT_EQ(modeOf(m_folder.path("w/RCS/a.c,v")), 0444);
    // No revision was named, so the check-out locked the head, 1.2, for jim.
    EXPECT_THAT(m_folder.read("w/RCS/a.c,v"), HasSubstr("jim:1.2"));

    // A check-in of the locked head, read back through the store.
    {
        Ref<RevisionStorage> storage = store()->openStorage(m_a, kRewriteArchive);
        auto archive = make<DeltaArchive>();
        // This depends on the lock stored by the block above: jim holds 1.2, so his check-in
        // becomes 1.3.
        EXPECT_EQ(archive->checkIn("jim", storage.get(), "", "", streamOf("one\ntwo\nthree\n").get(), "third")
                      ->toString(),
                  "1.3");
        storage->commit();
    }
    EXPECT_EQ(revision(m_a, "1.3"), "one\ntwo\nthree\n");
    // The former head must still be readable now that 1.3 is the head.
    EXPECT_EQ(revision(m_a, "1.2"), "one\ntwo\n");
}

TEST_F(ArchiveStore, ChangesThatAreNotCommittedLeaveTheArchiveAndNoLock)
{
    // Each of the three blocks opens the same archive, so a lock file left by one would already
    // stop the next from opening it.
    const std::string before = m_folder.read("w/RCS/a.c,v");
    {
        Ref<RevisionStorage> storage = store()->openStorage(m_a, kRewriteArchive);
        make<DeltaArchive>()->checkOut("jim", storage.get(), "", nullptr);
        storage->rollback();
    }
    {
        Ref<RevisionStorage> storage = store()->openStorage(m_a, kRewriteArchive);
        make<DeltaArchive>()->checkOut("jim", storage.get(), "", nullptr);
        // released without commit
    }
    {
        // A failing change: bob cannot check in what he has not locked.
        Ref<RevisionStorage> storage = store()->openStorage(m_a, kRewriteArchive);
        // The lock is missing inside the archive, not on disk: opening the storage succeeds and
        // only the check-in throws.
        EXPECT_THROW(make<DeltaArchive>()->checkIn("bob", storage.get(), "", "", streamOf("x\n").get()),
                     ERcsArchive);
        storage->rollback();
    }
    EXPECT_EQ(m_folder.read("w/RCS/a.c,v"), before);
    for (const char* left : {"w/RCS/,a.c,", "w/RCS/a.c,v_lock"})
        EXPECT_FALSE(m_folder.exists(left)) << left;
}

TEST_F(ArchiveStore, AnotherWritersLockFileStopsTheChange)
{
    const std::string before = m_folder.read("w/RCS/a.c,v");
    // An empty file is enough: the lock is the file's being there, not what it holds.
    m_folder.writeArchive("w/RCS/,a.c,", "");
    const ERcsArchive refused = thrown<ERcsArchive>([&] { store()->openStorage(m_a, kRewriteArchive); });
    // The message carries the full path of the lock file, so a user can find it.
    EXPECT_THAT(refused.getMessage().str(), HasSubstr(m_folder.path("w/RCS/,a.c,").str()));
    // Deleting respects the same lock file as changing does.
    EXPECT_THROW(m_a->getParent()->getFileSetActions()->deleteFile(m_a), ERcsArchive);
    // The other writer's file stays, and so does the archive.
    EXPECT_TRUE(m_folder.exists("w/RCS/,a.c,"));
    EXPECT_EQ(m_folder.read("w/RCS/a.c,v"), before);
    // Reading goes on meanwhile.
    EXPECT_EQ(revision(m_a, "1.1"), "one\n");

    // A "_lock" file left by a change that was cut off stops the commit, not the archive.
    ::unlink(m_folder.path("w/RCS/,a.c,").c_str());
    m_folder.writeArchive("w/RCS/a.c,v_lock", "half");
    // With RCS's lock file gone the open succeeds; the "_lock" file is only met at commit.
    Ref<RevisionStorage> storage = store()->openStorage(m_a, kRewriteArchive);
    make<DeltaArchive>()->checkOut("jim", storage.get(), "", nullptr);
    EXPECT_THAT(thrown<ERcsArchive>([&] { storage->commit(); }).getMessage().str(),
                HasSubstr("a.c,v_lock exists"));
    EXPECT_EQ(m_folder.read("w/RCS/a.c,v"), before);
    // The failed commit gives up RCS's lock file by itself, for storage is still in scope here.
    EXPECT_FALSE(m_folder.exists("w/RCS/,a.c,"));
}

TEST_F(ArchiveStore, NewArchivesNeverReplaceOldOnes)
{
    const Ref<workspace::DataFile> node = m_a->getParent()->getOrCreateDataFile("new.c");
    auto* created = dynamic_cast<FileArchive*>(node.get());
    ASSERT_TRUE(created);
    // The node exists in the tree at once, but its file only appears when the new archive is
    // committed.
    EXPECT_FALSE(m_folder.exists("w/RCS/new.c,v"));
    {
        Ref<RevisionStorage> storage = store()->openStorage(created, kCreateArchive);
        make<DeltaArchive>()->initNew("jim", storage.get(), "", "START", streamOf("new text\n").get(),
                                      "first");
        storage->commit();
    }
    EXPECT_EQ(revision(created, "START"), "new text\n");
    EXPECT_EQ(modeOf(m_folder.path("w/RCS/new.c,v")), 0444);
    // An existing archive is refused when the storage is opened, before any text could be written.
    EXPECT_THAT(thrown<ERcsArchive>([&] { store()->openStorage(m_a, kCreateArchive); }).getMessage().str(),
                HasSubstr("An archive already exists"));
    // The refused creation must not leave its lock file behind, or the next change to a.c would be
    // stopped.
    EXPECT_FALSE(m_folder.exists("w/RCS/,a.c,"));
}

TEST_F(ArchiveStore, RenamesAndMovesNeverReplaceAnArchive)
{
    ShownMessages shown;
    const std::string a = m_folder.read("w/RCS/a.c,v"), b = m_folder.read("w/RCS/b.c,v");
    workspace::FileSet* rcs = m_a->getParent();
    FileArchive* bArchive = archiveAt(m_root.get(), "/w/RCS/b.c");
    // The tree already knows b.c, so this name is refused with an exception. A clash found only on
    // disk, as below, returns normally with the node's name unchanged.
    EXPECT_THROW(m_a->rename("b.c"), IllegalArgumentException);
    // Unknown to the tree but there on disk: the rename fails and shows why.
    m_folder.writeArchive("w/RCS/c.c,v", "c");
    m_a->rename("c.c");
    EXPECT_EQ(m_a->getFileName(), "a.c");
    // Exactly one text, from the rename to c.c; the refusal that threw showed none.
    EXPECT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(m_folder.read("w/RCS/a.c,v"), a);
    EXPECT_EQ(m_folder.read("w/RCS/c.c,v"), "c");

    m_a->rename("d.c");
    EXPECT_EQ(m_a->getFileName(), "d.c");
    EXPECT_EQ(m_folder.read("w/RCS/d.c,v"), a);
    EXPECT_FALSE(m_folder.exists("w/RCS/a.c,v"));

    const Ref<workspace::FileSet> other = m_root->getOrCreateFileSetByPath("/v/RCS");
    ASSERT_TRUE(other);
    m_folder.writeArchive("v/RCS/b.c,v", "other b");
    // A move onto an existing file returns false, and the node stays under its old parent with its
    // file untouched.
    EXPECT_FALSE(other->moveDataFile(bArchive));
    EXPECT_EQ(bArchive->getParent(), rcs);
    EXPECT_EQ(m_folder.read("w/RCS/b.c,v"), b);
    // m_a is called d.c by now, a name that is free in /v/RCS, so the same call succeeds.
    EXPECT_TRUE(other->moveDataFile(m_a));
    EXPECT_EQ(m_a->getRelativePath(), "/v/RCS/d.c");
    EXPECT_EQ(m_folder.read("v/RCS/d.c,v"), a);

    // A folder's rename on disk, and one that would land on an existing folder.
    m_folder.mkdir("taken");
    workspace::FileSet* w = m_root->findFileSetByPath("/w");
    w->rename("taken");
    EXPECT_EQ(w->getDirName(), "w");
    w->rename("work");
    EXPECT_EQ(w->toString(), "work");
    // b.c is still in this folder because its move was refused, and it goes along with the renamed
    // folder.
    EXPECT_TRUE(m_folder.exists("work/RCS/b.c,v"));
}

TEST_F(ArchiveStore, WritingAndDeletingAnArchiveFile)
{
    FileArchive* b = archiveAt(m_root.get(), "/w/RCS/b.c");
    workspace::IFileSetActions* actions = m_root->getFileSetActions().get();
    // Opening the stream already takes RCS's lock file. The new content is in place and the lock
    // gone once the stream is closed.
    const Ref<OutputStream> out = actions->openOutputStream(b);
    EXPECT_TRUE(m_folder.exists("w/RCS/,b.c,"));
    // Seven bytes: "head", a tab, a semicolon and a line feed. getSize must give the same number
    // below.
    out->write("head\t;\n", 7);
    out->close();
    EXPECT_EQ(m_folder.read("w/RCS/b.c,v"), "head\t;\n");
    EXPECT_EQ(modeOf(m_folder.path("w/RCS/b.c,v")), 0444);
    EXPECT_FALSE(m_folder.exists("w/RCS/,b.c,"));
    EXPECT_EQ(actions->getSize(b), 7);
    EXPECT_EQ(olv::testing::readText(*actions->openInputStream(b)), "head\t;\n");

    actions->deleteFile(b);
    EXPECT_FALSE(m_folder.exists("w/RCS/b.c,v"));
    // The node can still be asked after its file is deleted: existence is answered with false,
    // while opening throws.
    EXPECT_FALSE(actions->fileExists(b));
    EXPECT_THROW(actions->openInputStream(b), ESystem);
    EXPECT_THROW(actions->setFileTimes(m_a, 0, 0, 0), UnsupportedOperationException);
}

} // namespace
} // namespace olv::rcs
