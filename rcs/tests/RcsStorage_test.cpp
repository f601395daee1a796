/*
 * Opens RCS archives in their different modes and checks what is left on disk after commit,
 * rollback, plain release or a failure. A storage opened for a change claims a "_lock" file beside
 * the archive and writes the new text there, so the old archive stays whole until commit puts the
 * new one in its place. The calls run in order: open, readArchive (or addRevision for a new
 * archive), getRevisionText, then commit or rollback. Most checks parse or compare the bytes on
 * disk afterwards, to tell the old archive from the rewritten one.
 */
#include "rcs/RcsStorage.h"

#include "rcs/ERcs.h"
#include "rcs/RcsExpand.h"
#include "rcs/tests/RcsDiskSupport.h"

#include "platform/runtime/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace olv::rcs {
namespace {

using testing::Disk;
using testing::kSampleArchive;
using testing::thrown;

// Reads the archive of a storage and locks revision 1.1 for bob: a change of the
// administration that every rewrite carries.
Ref<DeltaArchive> lockForBob(RevisionStorage& storage)
{
    auto archive = make<DeltaArchive>();
    storage.readArchive(archive.get());
    Delta* old = archive->findDelta("1.1");
    archive->addLock(old, "bob");
    storage.setChangedRevision(old);
    // The returned text is dropped at once: no revision gets a new text here. Tests also drop the
    // archive before they commit, so the storage must not depend on the caller's reference to it.
    storage.getRevisionText();
    return archive;
}

bool hasBobsLock(const std::string& text)
{
    auto r = testing::readArchive(text);
    return r.archive->findDelta("1.1")->getLockedBy() == "bob";
}

TEST(RcsStorage, ArchivesOpenByTheirFirstBytes)
{
    struct Case {
        std::string content;
        bool rcs;
    };
    // The keyword matches in either case, "heap" differs in its fourth letter, and "he" and the
    // empty text are shorter than the keyword.
    for (const Case& c : {Case{"head\t;", true}, Case{"HeAd x", true}, Case{"heap", false}, Case{"he", false},
                          Case{"", false}}) {
        SCOPED_TRACE(c.content);
        Disk disk(&c.content);
        if (c.rcs) {
            String name;
            EXPECT_EQ(disk.open(kReadArchive)->getArchiveName(name), disk.path());
        } else {
            EXPECT_EQ(thrown<ERcsArchive>([&] { disk.open(kReadArchive); }).getMessage(), "No archive");
        }
        // Writing a new text reads nothing, so it is always RCS text.
        Ref<RevisionStorage> writing = disk.open(kWriteArchive);
        EXPECT_TRUE(disk.exists(disk.lockPath()));
        writing->rollback();
        EXPECT_FALSE(disk.exists(disk.lockPath()));
    }
    Disk missing(nullptr);
    // Opening a missing archive for reading succeeds; the error comes from readArchive, which
    // finds no first keyword.
    Ref<RevisionStorage> storage = missing.open(kReadArchive);
    auto archive = make<DeltaArchive>();
    EXPECT_EQ(thrown<ERcsLex>([&] { storage->readArchive(archive.get()); }).getMessage(),
              "Missing 'head' keyword");
}

TEST(RcsStorage, CommitPutsTheNewArchiveInPlaceReadOnly)
{
    Disk disk;
    Ref<RevisionStorage> storage = disk.open(kRewriteArchive);
    lockForBob(*storage);
    storage->commit();
    // Released before the checks, so that they also cover what the storage's destruction does
    // after a commit.
    storage = nullptr;
    EXPECT_FALSE(disk.exists(disk.lockPath()));
    EXPECT_EQ(globalFileSystem().getAttributes(disk.path()) & kAttrReadOnly, kAttrReadOnly);
    const std::string written = disk.read(disk.path());
    EXPECT_TRUE(hasBobsLock(written));
    // Everything else reads as before, every stored text byte for byte.
    auto before = testing::readArchive(kSampleArchive);
    auto after = testing::readArchive(written);
    // Compares the texts as stored, scripts included, not the built revisions: a rewrite that made
    // an equivalent but different script would fail.
    for (const char* number : {"1.2", "1.1", "1.1.1.1", "1.1.1.2"}) {
        EXPECT_EQ(*after.file->getDeltaText(after.archive->findDelta(number)),
                  *before.file->getDeltaText(before.archive->findDelta(number)));
        EXPECT_EQ(after.archive->findDelta(number)->getLog(), before.archive->findDelta(number)->getLog());
    }
}

TEST(RcsStorage, RollbackAndReleaseLeaveTheArchive)
{
    Disk disk;
    Ref<RevisionStorage> storage = disk.open(kRewriteArchive);
    lockForBob(*storage);
    storage->rollback();
    storage = nullptr;
    EXPECT_FALSE(disk.exists(disk.lockPath()));
    EXPECT_EQ(disk.read(disk.path()), kSampleArchive);

    // A finished "_lock" file goes on rollback as well.
    storage = disk.open(kRewriteArchive);
    lockForBob(*storage);
    // Closing finishes the "_lock" file without putting it in place, so rollback still has a
    // complete file to remove.
    static_cast<RcsStorage*>(storage.get())->close();
    EXPECT_TRUE(hasBobsLock(disk.read(disk.lockPath())));
    storage->rollback();
    EXPECT_FALSE(disk.exists(disk.lockPath()));

    // Released without either: the archive stays, beside a complete "_lock" file.
    storage = disk.open(kRewriteArchive);
    lockForBob(*storage);
    storage = nullptr;
    EXPECT_EQ(disk.read(disk.path()), kSampleArchive);
    EXPECT_TRUE(hasBobsLock(disk.read(disk.lockPath())));

    // Reading needs no "_lock" file and never writes one.
    storage = disk.open(kReadArchive);
    auto archive = make<DeltaArchive>();
    storage->readArchive(archive.get());
    // The complete "_lock" file of the step above still lies there. A commit that moved whatever
    // it found would give the archive bob's lock.
    storage->commit();
    EXPECT_EQ(disk.read(disk.path()), kSampleArchive);
}

TEST(RcsStorage, AnExistingLockFileStopsEveryChange)
{
    Disk disk;
    // The content is a marker: an open that truncated or replaced the file before failing would
    // change it.
    disk.write("f.c,v_lock", "cut off");
    for (int mode : {kWriteArchive, kRewriteArchive}) {
        const ERcsArchive e = thrown<ERcsArchive>([&] { disk.open(mode); });
        EXPECT_NE(e.getMessage().indexOf(disk.lockPath()), -1) << e.getMessage().c_str();
    }
    EXPECT_EQ(disk.read(disk.lockPath()), "cut off");
    EXPECT_EQ(disk.read(disk.path()), kSampleArchive);

    Disk fresh(nullptr);
    // Even an empty "_lock" file blocks, so its existence counts and not its content.
    fresh.write("f.c,v_lock", "");
    EXPECT_NE(thrown<ERcsArchive>([&] { fresh.open(kCreateArchive); }).getMessage().indexOf(fresh.lockPath()),
              -1);
    EXPECT_FALSE(fresh.exists(fresh.path()));
}

TEST(RcsStorage, ADamagedTextLeavesTheOldArchive)
{
    // The last delta text is cut off.
    const std::string damaged = kSampleArchive.substr(0, kSampleArchive.size() - 4);
    Disk disk(&damaged);
    Ref<RevisionStorage> storage = disk.open(kRewriteArchive);
    auto empty = make<DeltaArchive>();
    EXPECT_EQ(thrown<ERcsLex>([&] { storage->readArchive(empty.get()); }).getErrorCode(), 2);
    // The storage is still held here, so the failed read itself must have removed the file. The
    // next open needs that: it runs before the assignment releases this storage.
    EXPECT_FALSE(disk.exists(disk.lockPath()));

    // An archive already in memory reads its texts only while the rewrite copies them.
    auto filled = testing::readArchive(kSampleArchive);
    storage = disk.open(kRewriteArchive);
    storage->readArchive(filled.archive.get());
    filled.archive->addLock(filled.archive->findDelta("1.1"), "bob");
    storage->getRevisionText();
    EXPECT_EQ(thrown<ERcsLex>([&] { storage->commit(); }).getErrorCode(), 2);
    EXPECT_FALSE(disk.exists(disk.lockPath()));
    // After a failed commit the storage is finished: a second try must throw and not put a partial
    // file in place.
    EXPECT_THROW(storage->commit(), ERcsArchive);
    storage = nullptr;
    EXPECT_EQ(disk.read(disk.path()), damaged);
    EXPECT_FALSE(disk.exists(disk.lockPath()));
}

TEST(RcsStorage, CreateMakesANewArchiveAndNeverReplacesOne)
{
    Disk existing;
    EXPECT_THROW(existing.open(kCreateArchive), ERcsArchive);
    EXPECT_FALSE(existing.exists(existing.lockPath()));

    Disk disk(nullptr);
    Ref<RevisionStorage> storage = disk.open(kCreateArchive);
    auto archive = make<DeltaArchive>();
    Delta* first = archive->initHead(nullptr);
    first->setAuthor("alice");
    storage->addRevision(first);
    Ref<RevisionText> rt = storage->getRevisionText();
    // The text has an "@", which the archive stores doubled, and no final line end; both must come
    // back unchanged below.
    rt->writeRevision(first, testing::streamOf("hello\n@ there").get(), false);
    rt = nullptr;
    storage->commit();
    EXPECT_EQ(globalFileSystem().getAttributes(disk.path()) & kAttrReadOnly, kAttrReadOnly);

    storage = disk.open(kReadArchive);
    auto back = make<DeltaArchive>();
    storage->readArchive(back.get());
    auto chain = make<LinkedListObject>();
    // A null number stands for the head, and the chain receives the deltas that buildRevision
    // applies in order.
    Delta* head = back->getTree()->getRevisionList(nullptr, chain.get());
    auto out = newByteArrayStream();
    RcsExpand().buildRevision(storage->getRevisionText().get(), chain.get(), head, out.get(), false);
    EXPECT_EQ(out->toString(), "hello\n@ there");
}

TEST(RcsStorage, PlainStorageWritesToTheGivenStream)
{
    auto out = newByteArrayStream();
    Ref<RevisionStorage> storage =
        openRcsArchiveFile("name", "/some/path", testing::streamOf(kSampleArchive).get(), out.get());
    String path;
    EXPECT_EQ(storage->getArchivePath(path), "/some/path");
    lockForBob(*storage);
    storage->commit();
    EXPECT_TRUE(hasBobsLock(out->toString().str()));
}

} // namespace
} // namespace olv::rcs
