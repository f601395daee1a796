/*
 * Checks that a revision archive keeps its delta tree, locks, symbolic names and settings in step.
 * Most tests start from one sample tree, find deltas by text through findDelta, and change locks
 * or names through the archive, so that both the archive and the delta can be checked afterwards.
 * Refused calls are caught with thrown and compared by message, code or argument. The last three
 * tests write archives to bytes, to read back or to compare, and call registerRcsClasses before
 * doing so.
 */
#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/RcsClasses.h"
#include "rcs/tests/RcsTestSupport.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using testing::thrown;

// Trunk 1.1 .. 1.5 and a branch 1.3.1.1 .. 1.3.1.2.
Ref<DeltaArchive> sampleArchive()
{
    auto archive = make<DeltaArchive>();
    for (int i = 1; i <= 5; ++i) {
        const DotNo n(String::format("1.%d", i));
        archive->initHead(&n);
    }
    Delta* side = archive->getTree()->newDelta(archive->findDelta("1.3"));
    side->getParent()->initHead(nullptr);
    return archive;
}

TEST(DeltaArchive, Defaults)
{
    auto archive = make<DeltaArchive>();
    EXPECT_EQ(archive->toString(), "Delta Archive");
    EXPECT_EQ(archive->getStrictLocks(), 1);
    EXPECT_EQ(archive->getExpand(), 0);
    // A new archive has no access list object at all, so callers get null here rather than an
    // empty list.
    EXPECT_EQ(archive->getAccessList(), nullptr);
    EXPECT_EQ(archive->getTree()->getParent(), archive.get());
    EXPECT_EQ(archive->tipRev(), "");
}

TEST(DeltaArchive, LocksBelongToOneUserEach)
{
    auto archive = sampleArchive();
    Delta* d = archive->findDelta("1.3");
    // addLock tells a new lock (1) from a repeat by the same user (0). A second user gets an
    // exception, and ann's lock stays in place.
    EXPECT_EQ(archive->addLock(d, "ann"), 1);
    EXPECT_EQ(archive->addLock(d, "ann"), 0);
    EXPECT_EQ(thrown<ERcsMisc>([&] { archive->addLock(d, "bob"); }).getMessage(),
              "Revision 1.3 is already locked by ann.");
    EXPECT_EQ(d->getLockedBy(), "ann");
    // The sign carries the owner: 1 for this user's lock, -1 for someone else's, 0 for none. A
    // plain truth test would take bob for the holder.
    EXPECT_EQ(archive->isLocked(d, "ann"), 1);
    EXPECT_EQ(archive->isLocked(d, "bob"), -1);
    EXPECT_EQ(archive->isLocked(archive->findDelta("1.2"), "ann"), 0);

    const auto other = thrown<ERcsArchive>([&] { archive->removeLock(d, "bob"); });
    EXPECT_EQ(other.getErrorCode(), 5);
    EXPECT_EQ(other.getMessage(), "Revision 1.3 locked by ann");
    // Removing a lock that isn't there is an error, not a silent success.
    const auto none = thrown<ERcsArchive>([&] { archive->removeLock(archive->findDelta("1.2"), "bob"); });
    EXPECT_EQ(none.getMessage(), "Revision 1.2 is not locked.");
    archive->removeLock(d, "ann");
    EXPECT_FALSE(archive->hasLocks());
    EXPECT_FALSE(d->isLocked());
}

TEST(DeltaArchive, UserHoldingTwoLocksIsReportedHoldingBoth)
{
    auto archive = sampleArchive();
    Delta* a = archive->findDelta("1.3");
    Delta* b = archive->findDelta("1.3.1.1");
    archive->addLock(a, "ann");
    archive->addLock(b, "ann");
    archive->addLock(archive->findDelta("1.5"), "bob");
    // Picking the one lock fails, as a check-in without a revision must...
    EXPECT_EQ(thrown<ERcsMisc>([&] { archive->findLock(nullptr, "ann"); }).getMessage(),
              "multiple revisions locked by ann; please specify one");
    // ...but asking what the user holds answers both.
    const std::vector<Delta*> held = archive->getLocksOf("ann");
    // Asserted before the elements are read, since held[1] doesn't exist in a shorter vector.
    // Either order of the two locks is accepted.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_TRUE((held[0] == a && held[1] == b) || (held[0] == b && held[1] == a));
    Delta* one = nullptr;
    // With exactly one lock the call returns 1 and fills the pointer; a user without locks gives
    // 0, not an exception.
    EXPECT_EQ(archive->findLock(&one, "bob"), 1);
    EXPECT_EQ(one->toString(), "1.5");
    EXPECT_EQ(archive->findLock(&one, "cy"), 0);
}

TEST(DeltaArchive, Symbols)
{
    auto archive = sampleArchive();
    // The third argument allows rebinding. Without it, repeating the same binding returns 0 and
    // another revision throws; with it, REL moves from 1.3 to 1.4 and the call returns 1.
    EXPECT_EQ(archive->addSymbol("1.3", "REL", false), 1);
    EXPECT_EQ(archive->addSymbol("1.3", "REL", false), 0);
    EXPECT_EQ(thrown<ERcsMisc>([&] { archive->addSymbol("1.4", "REL", false); }).getMessage(),
              "symbolic name REL already bound to 1.3");
    EXPECT_EQ(archive->addSymbol("1.4", "REL", true), 1);
    EXPECT_EQ(*archive->lookupSymbol("REL"), "1.4");
    // The name itself is checked even when rebinding is allowed.
    const auto colon = thrown<ERcsArchive>([&] { archive->addSymbol("1.4", "A:B", true); });
    EXPECT_EQ(colon.getErrorCode(), 2);
    EXPECT_EQ(colon.getMessage(), "Invalid symbol name: A:B");
    archive->addSymbol("1.4", "OTHER", false);
    EXPECT_EQ(archive->findSymbol("1.4"), "OTHER"); // the newest name comes first
    EXPECT_EQ(archive->findSymbol("1.9"), "");
}

TEST(DeltaArchive, SymbolicRevisions)
{
    auto archive = sampleArchive();
    archive->addSymbol("1.3", "REL", false);
    // BR names a branch, not a delta. "BR." therefore reads as 1.3.1 with a dot after it, which
    // asks for the tip of that branch, 1.3.1.2. In the same way REL.1.1 is 1.3 followed by .1.1.
    archive->addSymbol("1.3.1", "BR", false);
    EXPECT_EQ(archive->findDelta("REL")->toString(), "1.3");
    EXPECT_EQ(archive->findDelta("REL.1.1")->toString(), "1.3.1.1");
    EXPECT_EQ(archive->findDelta("01.002")->toString(), "1.2");
    EXPECT_EQ(archive->findDelta("BR.")->toString(), "1.3.1.2");
    EXPECT_EQ(archive->findDelta("1.3.1.")->toString(), "1.3.1.2");
    EXPECT_EQ(archive->findDelta("")->toString(), "1.5");
    // A final dot is no error in itself: "1.3.1." resolves above, while "1.2." is refused. The
    // exception must carry the whole text as it was given, not just the part that failed.
    for (const char* bad : {"1..2", "1,2", "1.2.", "NOPE", ".1", "1.3:"}) {
        SCOPED_TRACE(bad);
        const auto e = thrown<ERcsArchive>([&] { archive->findDelta(bad); });
        EXPECT_EQ(e.getErrorCode(), 1);
        EXPECT_EQ(e.getArgument(), bad);
    }
}

TEST(DeltaArchive, InitHead)
{
    auto archive = make<DeltaArchive>();
    // In an empty archive initHead completes what it gets: no number becomes 1.1, a lone 3 becomes
    // 3.1, and with a default branch of 2 no number becomes 2.1. A number like 1.2.1 needs an
    // existing branch point instead.
    EXPECT_EQ(archive->initHead(nullptr)->toString(), "1.1");
    auto third = make<DeltaArchive>();
    const DotNo three("3");
    EXPECT_EQ(third->initHead(&three)->toString(), "3.1");
    const DotNo branch("1.2.1");
    EXPECT_EQ(thrown<ERcsMisc>([&] { third->initHead(&branch); }).getMessage(),
              "Branch point doesn't exist for 1.2.1.");
    auto defaulted = make<DeltaArchive>();
    defaulted->setDefaultBranch("2");
    EXPECT_EQ(defaulted->initHead(nullptr)->toString(), "2.1");
}

TEST(DeltaArchive, InitHeadNeverPutsALowerNumberInFront)
{
    auto archive = make<DeltaArchive>();
    const DotNo two("2.1");
    archive->initHead(&two);
    // 2.1 is in the list, so a new head must be strictly higher than the old one, not just equal.
    for (const char* low : {"", "1", "1.9", "2.1"}) {
        SCOPED_TRACE(low);
        const DotNo n(low);
        EXPECT_THROW(archive->initHead(&n), ERcsMisc);
    }
    // Without a number the request is for 1.1 even though the head is 2.1; it doesn't go on to
    // 2.2.
    EXPECT_EQ(thrown<ERcsMisc>([&] { archive->initHead(nullptr); }).getMessage(),
              "revision 1.1 too low; must be higher than 2.1");
    // The refused calls must leave the tree as it was, holding 2.1 alone.
    EXPECT_EQ(archive->getTree()->getDeltaCount(), 1);
    const DotNo three("3");
    EXPECT_EQ(archive->initHead(&three)->toString(), "3.1");
    EXPECT_EQ(archive->tipRev(), "3.1");
}

TEST(DeltaArchive, TipRevFollowsTheDefaultBranch)
{
    auto archive = sampleArchive();
    EXPECT_EQ(archive->tipRev(), "1.5");
    archive->setDefaultBranch("1.3.1");
    EXPECT_EQ(archive->tipRev(), "1.3.1.2");
}

TEST(DeltaArchive, RemoveDeltaTakesItsLocksAndNamesAlong)
{
    auto archive = sampleArchive();
    Delta* d = archive->findDelta("1.3");
    archive->addLock(d, "ann");
    archive->addLock(archive->findDelta("1.3.1.2"), "bob");
    archive->addSymbol("1.3", "REL", false);
    archive->addSymbol("1.3.1.1", "SIDE", false);
    archive->addSymbol("1.4", "KEEP", false);
    archive->removeDelta(d);
    EXPECT_FALSE(archive->hasLocks());
    EXPECT_EQ(archive->lookupSymbol("REL"), nullptr);
    EXPECT_EQ(archive->lookupSymbol("SIDE"), nullptr);
    EXPECT_NE(archive->lookupSymbol("KEEP"), nullptr);
    EXPECT_EQ(d->getParent(), nullptr);
    EXPECT_TRUE(d->isTextChanged());
    EXPECT_EQ(archive->getTree()->getDeltaCount(), 4);
}

TEST(DeltaArchive, SerialisedArchiveComesBackWhole)
{
    registerRcsClasses();
    auto archive = sampleArchive();
    archive->addLock(archive->findDelta("1.3.1.1"), "ann");
    archive->addLock(archive->findDelta("1.5"), "ann");
    archive->addSymbol("1.3", "REL", false);
    archive->addAccess("ann");
    archive->setComment("# ");
    archive->setDescription("the file");
    archive->setExpand(2);
    archive->findDelta("1.3.1.1")->setLog("a log\nof two lines");
    Archive out("archive");
    out.writeObject(archive.get());
    const auto bytes = out.takeBytes();

    Archive in("archive", bytes);
    auto back = ref_cast<DeltaArchive>(in.readObject("DeltaArchive"));
    ASSERT_TRUE(back);
    // The tree's link to its owner must point at the newly read archive.
    EXPECT_EQ(back->getTree()->getParent(), back.get());
    EXPECT_EQ(back->findDelta("REL")->toString(), "1.3");
    EXPECT_EQ(back->getLocksOf("ann").size(), 2u);
    EXPECT_EQ(back->findDelta("1.3.1.1")->getLockedBy(), "ann");
    EXPECT_EQ(back->findDelta("1.3.1.1")->getLog(), "a log\nof two lines");
    EXPECT_EQ(back->getAccessList()->get(0), "ann");
    EXPECT_EQ(back->getComment(), "# ");
    EXPECT_EQ(back->getExpand(), 2);
    // This count includes branches: five trunk revisions and two on 1.3.1.
    EXPECT_EQ(back->getTree()->getChildDeltaCount(), 7);
}

TEST(DeltaArchive, RemoveAllKeepsOnlyTheDescription)
{
    registerRcsClasses();
    auto archive = sampleArchive();
    archive->addLock(archive->findDelta("1.5"), "ann");
    archive->addSymbol("1.3", "REL", false);
    // Strict locks start at 1 and expand at 0. Both are moved off those defaults, as an untouched
    // value couldn't show whether removeAll resets it.
    archive->setStrictLocks(0);
    archive->setExpand(3);
    archive->setDescription("kept");
    archive->setComment("# ");
    archive->removeAll();

    auto fresh = make<DeltaArchive>();
    fresh->setDescription("kept");
    // Comparing the written bytes covers all the serialised state at once. Both archives are
    // written under the same name, so the name can't cause a difference.
    const auto save = [](DeltaArchive* a) {
        Archive out("a");
        out.writeObject(a);
        return out.takeBytes();
    };
    EXPECT_EQ(save(archive.get()), save(fresh.get()));
}

TEST(DeltaArchive, DamagedSerialisedArchivesAreRefused)
{
    registerRcsClasses();
    auto archive = sampleArchive();
    // Setting and writing the bad mode both go through, so it is reading that has to refuse it.
    archive->setExpand(99); // no such mode
    Archive out("bad");
    out.writeObject(archive.get());
    const auto bytes = out.takeBytes();
    Archive in("bad", bytes);
    EXPECT_THROW(in.readObject("DeltaArchive"), ArchiveException);

    // Every cut of a good one fails cleanly.
    auto good = sampleArchive();
    good->addLock(good->findDelta("1.3"), "ann");
    Archive whole("good");
    whole.writeObject(good.get());
    const auto all = whole.takeBytes();
    // The loop stops one byte short of the full size, since the uncut bytes are a valid archive.
    // It starts at 0, so empty input must throw as well.
    for (std::size_t n = 0; n < all.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> cut(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(
            {
                Archive part("cut", cut);
                part.readObject("DeltaArchive");
            },
            ArchiveException);
    }
}

} // namespace
} // namespace olv::rcs
