/*
 * Drives check-in, check-out, undo, comparison and archive testing through DeltaArchive, mostly
 * against an archive file on disk. The helper functions build operations as closures, and step
 * runs one of them in a storage of its own, so state passes from step to step through the file
 * alone. Check-ins depend on the locks left by earlier check-outs, which makes the order of the
 * steps part of the scenarios. Refused operations are checked twice: for their error, and for an
 * archive file that has not changed by a byte. A storage held in memory stands in where a
 * revision's text has to be unreadable.
 */
#include "rcs/DeltaArchive.h"

#include "rcs/RcsExpand.h"
#include "rcs/tests/RcsDiskSupport.h"

#include "testing/StreamText.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::rcs {
namespace {

using testing::Disk;
using testing::ScratchFolder;
using testing::streamOf;
using testing::thrown;

using Operation = std::function<std::string(DeltaArchive&, RevisionStorage*)>;

// One operation on the archive file, committed, or rolled back when it throws.
std::string step(const Disk& disk, int mode, const Operation& op)
{
    // Storage and archive are made anew for each operation, so whatever a later step sees has been
    // through the file.
    Ref<RevisionStorage> storage = disk.open(mode);
    auto archive = make<DeltaArchive>();
    try {
        std::string result = op(*archive, storage.get());
        storage->commit();
        return result;
    } catch (...) {
        // The rollback comes before the rethrow, so callers that catch the error can already check
        // that the archive and its lock file are as they should be.
        storage->rollback();
        throw;
    }
}

Operation checkIn(const std::string& user, const std::string& revision, const std::string& text,
                  const std::string& log = "", const std::string& symbol = "")
{
    // Captures by copy, since the operation runs after the arguments of checkIn are gone. The
    // temporary text stream lives to the end of the full expression, which covers the whole call.
    return [=](DeltaArchive& a, RevisionStorage* s) {
        return a.checkIn(user, s, revision, symbol, streamOf(text).get(), log)->toString().str();
    };
}

// Locks the revision and returns its text, unlike checkIn and undo, which return a revision
// number.
Operation checkOut(const std::string& user, const std::string& revision)
{
    return [=](DeltaArchive& a, RevisionStorage* s) {
        const auto out = newByteArrayStream();
        a.checkOut(user, s, revision, out.get());
        return olv::testing::readText(*out->getInputStream());
    };
}

Operation undo(const std::string& user, const std::string& revision)
{
    return [=](DeltaArchive& a, RevisionStorage* s) {
        return a.undoCheckOut(user, s, revision)->toString().str();
    };
}

// Reads without locking, so it can be used between steps without changing what the next one finds.
std::string getText(const Disk& disk, const std::string& revision)
{
    return step(disk, kReadArchive, [&](DeltaArchive& a, RevisionStorage* s) {
        const auto out = newByteArrayStream();
        a.get(s, revision, out.get());
        return olv::testing::readText(*out->getInputStream());
    });
}

// The code of the ERcsArchive an operation throws; the archive file is left byte-identical.
int refused(const Disk& disk, const Operation& op)
{
    // Read before the attempt, because the comparison is between whole files and would show even a
    // rewrite with equal meaning but other bytes.
    const std::string before = disk.archive();
    // Accepts ERcsArchive alone; errors of the access list are ERcsMisc and need a check of their
    // own.
    const int code = thrown<ERcsArchive>([&] { step(disk, kRewriteArchive, op); }).getErrorCode();
    EXPECT_EQ(disk.archive(), before);
    EXPECT_FALSE(disk.exists(disk.lockPath()));
    return code;
}

TEST(RcsCheckIn, ScenarioOnDisk)
{
    ScratchFolder scratch;
    Disk disk(nullptr);
    const std::string t1 = "one\n", t2 = "one\ntwo\n", t3 = std::string("one\r\nbranch\0x", 14),
                      t4 = "@ no end";

    EXPECT_EQ(
        step(disk, kCreateArchive,
             [&](DeltaArchive& a, RevisionStorage* s) {
                 return a.initNew("alice", s, "", "START", streamOf(t1).get(), "first")->toString().str();
             }),
        "1.1");
    EXPECT_EQ(step(disk, kRewriteArchive, checkOut("alice", "")), t1);
    EXPECT_EQ(step(disk, kRewriteArchive, checkIn("alice", "", t2, "second")), "1.2");
    EXPECT_EQ(step(disk, kRewriteArchive, checkOut("alice", "START")), t1);
    EXPECT_EQ(step(disk, kRewriteArchive, checkIn("alice", "1.1", t3, "branch", "BR")), "1.1.1.1");
    EXPECT_EQ(step(disk, kRewriteArchive, checkOut("alice", "BR")), t3);
    EXPECT_EQ(step(disk, kRewriteArchive, checkIn("alice", "BR", t4, "branch two")), "1.1.1.2");

    // Another user's lock is honoured.
    step(disk, kRewriteArchive, checkOut("bob", ""));
    // The four codes tell the cases apart: 4 when another user has the lock, 3 when the caller has
    // it already, 5 when the caller names no revision and has no lock, 6 when the named revision
    // is not locked by the caller.
    EXPECT_EQ(refused(disk, checkOut("alice", "")), 4);
    EXPECT_EQ(refused(disk, checkOut("bob", "1.2")), 3);
    EXPECT_EQ(refused(disk, checkIn("alice", "", "other\n")), 5);
    EXPECT_EQ(refused(disk, checkIn("alice", "1.1.1.2", "other\n")), 6);

    // An unchanged text makes no revision and keeps the lock.
    {
        // Done by hand and not through step, because the archive in memory is inspected after the
        // throw and before the rollback.
        Ref<RevisionStorage> storage = disk.open(kRewriteArchive);
        auto archive = make<DeltaArchive>();
        // t2 is the text of 1.2, which bob has locked, so this check-in brings nothing new.
        const ERcsArchive e =
            thrown<ERcsArchive>([&] { archive->checkIn("bob", storage.get(), "", "", streamOf(t2).get()); });
        EXPECT_EQ(e.getMessage(), "File was not changed. Reverting to the previous version.");
        EXPECT_EQ(archive->findDelta("1.2")->getLockedBy(), "bob");
        EXPECT_EQ(archive->getTree()->getHeadDelta()->toString(), "1.2");
        storage->rollback();
    }

    EXPECT_EQ(step(disk, kRewriteArchive, undo("bob", "")), "1.2");
    // The first undo released bob's only lock, so the second finds nothing to undo and fails with
    // code 1.
    EXPECT_EQ(refused(disk, undo("bob", "")), 1);

    // Only users on the access list may change the archive.
    step(disk, kRewriteArchive, [](DeltaArchive& a, RevisionStorage* s) {
        s->readArchive(&a);
        a.addAccess("alice");
        return std::string();
    });
    for (const Operation& op : {checkOut("carol", ""), checkIn("carol", "", "x\n"), undo("carol", "1.2")}) {
        const std::string before = disk.archive();
        EXPECT_EQ(thrown<ERcsMisc>([&] { step(disk, kRewriteArchive, op); }).getMessage(),
                  "user carol not on the access list");
        EXPECT_EQ(disk.archive(), before);
    }
    EXPECT_EQ(step(disk, kRewriteArchive, checkOut("alice", "")), t2);

    // Every text as checked in, every log kept, the head stored whole.
    for (const auto& [revision, text] : {std::pair{"1.1", t1}, {"1.2", t2}, {"1.1.1.1", t3}, {"1.1.1.2", t4}})
        EXPECT_EQ(getText(disk, revision), text) << revision;
    // Parses the file afresh, so the checks below see what was stored and not what some earlier
    // DeltaArchive remembers.
    auto r = testing::readArchive(disk.archive());
    const std::pair<const char*, const char*> logs[] = {
        {"1.1", "first"}, {"1.2", "second"}, {"1.1.1.1", "branch"}, {"1.1.1.2", "branch two"}};
    for (const auto& [revision, log] : logs)
        EXPECT_EQ(r.archive->findDelta(revision)->getLog(), log) << revision;
    // getDeltaText gives the text as stored, without applying any edit scripts. For the head it
    // has to equal the full text, even after the branch check-ins.
    EXPECT_EQ(*r.file->getDeltaText(r.archive->findDelta("1.2")), t2);
    EXPECT_EQ(*r.archive->lookupSymbol("START"), "1.1");
    EXPECT_EQ(*r.archive->lookupSymbol("BR"), "1.1.1.1");
    EXPECT_EQ(r.archive->findDelta("1.1.1.2")->getAuthor(), "alice");
    EXPECT_TRUE(scratch.isEmpty());
}

TEST(RcsCheckIn, NewArchives)
{
    struct Case {
        std::string revision, symbol, author;
        // Decides how result is read: as the expected revision number when true, otherwise as the
        // expected error message.
        bool made;
        std::string result; // the new revision, or the message of the failure
    };
    // A single number is completed, "2" to 2.1, two numbers are used as given, and three are
    // refused because a first revision cannot lie on a branch. A user name may hold a dot, as in
    // "john.doe", but may not look like a revision number, as "4.5" does.
    const Case cases[] = {
        {"", "", "alice", true, "1.1"},
        {"2", "REL", "alice", true, "2.1"},
        {"3.7", "", "john.doe", true, "3.7"},
        {"1.2.3", "", "alice", false, "initHead failed for 1.2.3"},
        {"", "a:b", "alice", false, "Invalid symbol name: a:b"},
        {"", "1.2", "alice", false, "Invalid symbol name: 1.2"},
        {"", "a b", "alice", false, "Invalid symbol name: a b"},
        {"", "x@y", "alice", false, "Invalid symbol name: x@y"},
        {"", "$x", "alice", false, "Invalid symbol name: $x"},
        {"", "", "", false, "invalid user name ''"},
        {"", "", "al;ice", false, "invalid user name 'al;ice'"},
        {"", "", "al,ice", false, "invalid user name 'al,ice'"},
        {"", "", "4.5", false, "invalid user name '4.5'"},
        {"", "", "a\tb", false, "invalid user name 'a\tb'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision + "/" + c.symbol + "/" + c.author);
        Disk disk(nullptr);
        const Operation init = [&](DeltaArchive& a, RevisionStorage* s) {
            return a.initNew(c.author, s, c.revision, c.symbol, streamOf("text\n").get())->toString().str();
        };
        if (c.made) {
            EXPECT_EQ(step(disk, kCreateArchive, init), c.result);
            auto r = testing::readArchive(disk.archive());
            EXPECT_EQ(r.archive->findDelta(c.result)->getAuthor(), c.author);
            if (!c.symbol.empty()) {
                EXPECT_EQ(*r.archive->lookupSymbol(c.symbol), c.result);
            }
            continue;
        }
        // Caught as the base class ERcs, since only the message is compared here.
        try {
            step(disk, kCreateArchive, init);
            ADD_FAILURE() << "no failure";
        } catch (const ERcs& e) {
            EXPECT_EQ(e.getMessage(), c.result);
        }
        // A failed creation must leave neither an archive nor a lock file, or a second try would
        // find the remains of the first.
        EXPECT_FALSE(disk.exists(disk.path()));
        EXPECT_FALSE(disk.exists(disk.lockPath()));
    }
}

TEST(RcsCheckIn, HeadAndBranchTextsAndComparison)
{
    ScratchFolder scratch;
    Disk disk;
    // alice holds 1.2 (the head) and 1.1.1.1 in the sample archive.
    EXPECT_EQ(step(disk, kRewriteArchive, checkIn("alice", "", "one\nthree\n")), "1.3");
    EXPECT_EQ(step(disk, kRewriteArchive, checkIn("alice", "1.1.1.1", "branch\nnew\n")), "1.1.1.1.1.1");
    auto r = testing::readArchive(disk.archive());
    EXPECT_EQ(*r.file->getDeltaText(r.archive->findDelta("1.3")), "one\nthree\n");
    EXPECT_EQ(*r.file->getDeltaText(r.archive->findDelta("1.2")), "d2 1\na2 1\nTWO\n");
    EXPECT_EQ(getText(disk, "1.2"), "one\nTWO\n");
    EXPECT_EQ(getText(disk, "1.1.1.1.1.1"), "branch\nnew\n");

    struct Case {
        std::string revision, work;
        bool changed;
    };
    // Each revision is compared with its own text and with a changed one. For 1.3 the sole change
    // is the missing final line end, which has to count.
    for (const Case& c : {Case{"1.3", "one\nthree\n", false}, Case{"1.3", "one\nthree", true},
                          Case{"1.1", "one\ntwo @ x\n", false}, Case{"1.1", "one\n", true}}) {
        SCOPED_TRACE(c.revision + ": " + c.work);
        EXPECT_EQ(step(disk, kReadArchive,
                       [&](DeltaArchive& a, RevisionStorage* s) {
                           return std::to_string(a.compareChanged(s, c.revision, streamOf(c.work).get()));
                       }),
                  std::to_string(c.changed));
        // The stream is read inside the operation, while the storage is still open. It is used
        // without a null check, so an unchanged text has to give an empty stream here.
        const std::string diff = step(disk, kReadArchive, [&](DeltaArchive& a, RevisionStorage* s) {
            return olv::testing::readText(*a.getDiff(s, c.revision, streamOf(c.work).get(), false));
        });
        EXPECT_EQ(diff.empty(), !c.changed);
    }
    EXPECT_THROW(step(disk, kReadArchive,
                      [](DeltaArchive& a, RevisionStorage* s) {
                          return olv::testing::readText(*a.getDiff(s, "1.9", streamOf("x").get(), false));
                      }),
                 ERcs);
    EXPECT_TRUE(scratch.isEmpty());
}

// A storage over the sample archive whose stored text of 1.1 cannot be opened.
class BrokenTextStorage : public Extends<BrokenTextStorage, Object, RevisionStorage, RevisionText> {
public:
    static constexpr const char* s_className = "BrokenTextStorage";
    String& getArchiveName(String& out) override { return out = "f.c,v"; }
    String& getArchivePath(String& out) override { return out = "f.c,v"; }
    void readArchive(DeltaArchive* archive) override
    {
        // Fills the caller's archive from the sample in memory. The parser object is kept as a
        // member, so it lives as long as the storage.
        m_file = std::make_unique<RcsArchiveFile>(archive);
        m_file->parseAll(streamOf(testing::kSampleArchive).get());
    }
    void addRevision(Delta*) override {}
    void setChangedRevision(Delta*) override {}
    // The storage is its own RevisionText. The Ref counts on this very object, so it has to be
    // created with make and not on the stack.
    Ref<RevisionText> getRevisionText() override { return Ref<RevisionText>(this); }
    void commit() override {}
    void rollback() override {}
    void importFrom(RevisionStorage*) override {}

    Ref<LineInputStream> openRevision(Delta* target, Delta*) override
    {
        return openRevisionText(target, false);
    }
    Ref<LineInputStream> openRevisionText(Delta* target, bool) override
    {
        // Only 1.1 fails; the other revisions open as empty texts, so testArchive has exactly one
        // broken revision to find.
        if (target->toString() == "1.1")
            throw ERcsLex(LexError::DeltaNotFound, "1.1");
        return make<InputLineReader>(streamOf("").get());
    }
    Ref<LineInputStream> nextRevision() override { return nullptr; }
    Delta* getCurrentDelta() override { return nullptr; }
    void writeRevision(Delta*, InputStream*, bool) override {}

private:
    std::unique_ptr<RcsArchiveFile> m_file;
};

TEST(RcsCheckIn, TestArchiveFindsAndRemovesBrokenRevisions)
{
    auto archive = make<DeltaArchive>();
    // With false the error of the broken text reaches the caller, and the archive is left with an
    // empty tree.
    EXPECT_EQ(
        thrown<ERcsLex>([&] { archive->testArchive(make<BrokenTextStorage>().get(), false); }).getErrorCode(),
        9);
    EXPECT_EQ(archive->getTree()->getDeltaCount(), 0);
    EXPECT_FALSE(archive->testArchive(make<BrokenTextStorage>().get(), true));
    EXPECT_EQ(archive->getTree()->getDeltaCount(), 1);
    EXPECT_THROW(archive->findDelta("1.1"), ERcs);

    Disk disk;
    EXPECT_EQ(
        step(disk, kReadArchive,
             [](DeltaArchive& a, RevisionStorage* s) { return std::to_string(a.testArchive(s, false)); }),
        "1");
    // readFile reports a missing or malformed archive through its result and does not throw,
    // unlike the operations run by step.
    EXPECT_TRUE(make<DeltaArchive>()->readFile(disk.path()));
    EXPECT_FALSE(make<DeltaArchive>()->readFile(disk.path() + "-missing"));
    disk.write("bad,v", "head 1.1;");
    EXPECT_FALSE(make<DeltaArchive>()->readFile(disk.folder() + "/bad,v"));
}

// Every cut of an archive: the check-in happens, or an error leaves the file as it was, with
// no "_lock" and no scratch file.
TEST(RcsCheckIn, TruncatedArchivesStayAsTheyWere)
{
    ScratchFolder scratch;
    const std::string& whole = testing::kSampleArchive;
    // Runs from the empty file up to and including the whole archive, so the last round is one
    // where the check-in can succeed.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = whole.substr(0, length);
        Disk disk(&cut);
        try {
            step(disk, kRewriteArchive, checkIn("alice", "1.2", "one\nchanged\n"));
            // Stays inside the try on purpose of the check below: should the new archive be
            // unreadable, the ERcs leads to the catch, where the changed file no longer equals the
            // cut.
            EXPECT_EQ(getText(disk, "1.3"), "one\nchanged\n");
        } catch (const ERcs&) {
            EXPECT_EQ(disk.archive(), cut);
        }
        EXPECT_FALSE(disk.exists(disk.lockPath()));
        EXPECT_TRUE(scratch.isEmpty());
    }
}

} // namespace
} // namespace olv::rcs
