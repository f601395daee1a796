/*
 * Builds revision trees in memory and checks how they number new revisions, resolve a number to a
 * chain of deltas, test conditions, count, remove and serialise. The trunk and the side branches
 * keep their newest revision at index 0, and a side branch hangs from the revision it leaves. An
 * even count of number parts names a revision and an odd count a branch, as 1.3.1 does. Most tests
 * grow a trunk with trunkOf, add branches through newDelta and look revisions up again by number.
 */
#include "rcs/Branch.h"
#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/RcsClasses.h"
#include "rcs/tests/RcsTestSupport.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using testing::thrown;

// A trunk 1.1 .. 1.<n>, head first.
Ref<MainBranch> trunkOf(int n)
{
    auto trunk = make<MainBranch>();
    // Runs from the oldest up, because initHead makes each new revision the head: for n = 3 the
    // order ends as 1.3, 1.2, 1.1.
    for (int i = 1; i <= n; ++i) {
        const DotNo number(String::format("1.%d", i));
        trunk->initHead(&number);
    }
    return trunk;
}

// A number that can't be resolved makes findDelta throw ERcsMisc, so the tests use the result
// without a null check.
Delta* find(MainBranch* trunk, const char* number)
{
    const DotNo n(number);
    return trunk->findDelta(&n);
}

// Lists the chain in the order the deltas are applied, from the trunk's head to the wanted
// revision. An empty number gives the head alone.
std::vector<std::string> chainOf(MainBranch* trunk, const char* number)
{
    auto chain = make<LinkedListObject>();
    const DotNo n(number);
    trunk->getRevisionList(&n, chain.get());
    std::vector<std::string> out;
    for (const Ref<Object>& d : *chain)
        out.push_back(d->toString().str());
    return out;
}

TEST(RevisionTree, NewRevisionNumbers)
{
    auto trunk = trunkOf(5);
    EXPECT_EQ(trunk->newDelta(find(trunk.get(), "1.5"))->toString(), "1.6");
    EXPECT_EQ(trunk->getHeadDelta()->toString(), "1.6");

    // The newest revision of a branch is extended, any other one gets a new side branch: 1.5 led
    // to 1.6, but 1.3 has a successor and so leads to 1.3.1.1.
    Delta* branched = trunk->newDelta(find(trunk.get(), "1.3"));
    EXPECT_EQ(branched->toString(), "1.3.1.1");
    EXPECT_EQ(branched->getState(), "Exp");
    Branch* side = branched->getParent();
    side->initHead(nullptr);
    side->initHead(nullptr);
    side->initHead(nullptr);
    EXPECT_EQ(side->getHeadDelta()->toString(), "1.3.1.4");
    EXPECT_EQ(trunk->newDelta(find(trunk.get(), "1.3"))->toString(), "1.3.2.1");
    EXPECT_EQ(trunk->newDelta(find(trunk.get(), "1.3.1.4"))->toString(), "1.3.1.5");
    EXPECT_EQ(trunk->newDelta(find(trunk.get(), "1.3.1.2"))->toString(), "1.3.1.2.1.1");
    EXPECT_EQ(find(trunk.get(), "1.3")->getBranchCount(), 2);
    EXPECT_EQ(find(trunk.get(), "1.3.1.2.1.1")->getParentDelta()->toString(), "1.3.1.2");
    EXPECT_EQ(find(trunk.get(), "1.3.1.2.1.1")->getMainBranch(), trunk.get());
}

TEST(RevisionTree, ResolvingBuildsTheChainOfApplication)
{
    auto trunk = trunkOf(5);
    Delta* b = trunk->newDelta(find(trunk.get(), "1.3"));
    for (int i = 0; i < 3; ++i)
        b->getParent()->initHead(nullptr);

    EXPECT_EQ(chainOf(trunk.get(), ""), (std::vector<std::string>{"1.5"}));
    EXPECT_EQ(chainOf(trunk.get(), "1.3"), (std::vector<std::string>{"1.5", "1.4", "1.3"}));
    EXPECT_EQ(chainOf(trunk.get(), "1.3.1.2"),
              (std::vector<std::string>{"1.5", "1.4", "1.3", "1.3.1.1", "1.3.1.2"}));
    // A branch number stands for its newest revision.
    EXPECT_EQ(find(trunk.get(), "1.3.1")->toString(), "1.3.1.4");
    EXPECT_EQ(find(trunk.get(), "1")->toString(), "1.5");
    const DotNo branch("1.3.1");
    EXPECT_EQ(trunk->branchTip(&branch), "1.3.1.4");
}

TEST(RevisionTree, ResolvingFailures)
{
    auto trunk = trunkOf(5);
    trunk->newDelta(find(trunk.get(), "1.2"));
    trunk->newDelta(find(trunk.get(), "1.2"));
    EXPECT_EQ(thrown<ERcsMisc>([&] { find(trunk.get(), "1.7"); }).getMessage(),
              "revision number 1.7 too low");
    EXPECT_EQ(thrown<ERcsMisc>([&] { find(trunk.get(), "1.2.5.1"); }).getMessage(),
              "branch number 1.2.5 too high");
    EXPECT_EQ(thrown<ERcsMisc>([&] { find(trunk.get(), "1.4.1.1"); }).getMessage(),
              "no side branches present for 1.4");
    EXPECT_EQ(thrown<ERcsMisc>([&] { find(trunk.get(), "1.2.1.9"); }).getMessage(),
              "revision number 1.2.1.9 too low");
    // An empty trunk has no head to resolve to, so a null number answers null here and does not
    // throw.
    EXPECT_EQ(make<MainBranch>()->findDelta(nullptr), nullptr);
}

TEST(RevisionTree, CheckDataNamesWhatDiffers)
{
    auto trunk = trunkOf(2);
    Delta* head = trunk->getHeadDelta();
    head->setAuthor("ann");
    head->setDate(Date::fromTimeT(1000000));
    const DotNo none;
    // An empty number picks the head; a null date and empty strings leave their conditions out.
    // The chain may be null when just the revision is wanted.
    EXPECT_EQ(thrown<ERcsMisc>([&] { trunk->genRevList(&none, nullptr, "bob", "", nullptr); }).getMessage(),
              "Revision 1.2 has author ann.");
    head->setState("");
    EXPECT_EQ(thrown<ERcsMisc>([&] { trunk->genRevList(&none, nullptr, "", "Rel", nullptr); }).getMessage(),
              "Revision 1.2 has state <empty>.");
    // One second before the head's date, so the head is too new. 1000000 seconds are 11 days, 13
    // hours, 46 minutes and 40 seconds, hence January 12 in UTC.
    const auto before = Date::fromTimeT(999999);
    EXPECT_EQ(thrown<ERcsMisc>([&] { trunk->genRevList(&none, before.get(), "", "", nullptr); }).getMessage(),
              "Revision 1.2 has date 1970/01/12 13:46:40.");
    EXPECT_EQ(trunk->genRevList(&none, nullptr, "ann", "", nullptr), head);
}

TEST(RevisionTree, FindChildDeltaByConditionsStartsAtTheOldest)
{
    auto trunk = trunkOf(4);
    find(trunk.get(), "1.1")->setAuthor("ann");
    find(trunk.get(), "1.3")->setAuthor("bob");
    find(trunk.get(), "1.4")->setAuthor("bob");
    // The indexes are 0 for 1.4 up to 3 for 1.1. The search runs from 3 down, so bob's older
    // revision is met first.
    EXPECT_EQ(trunk->findChildDelta(nullptr, "bob", ""), 1); // 1.3, not the head 1.4
    EXPECT_EQ(trunk->findChildDelta(nullptr, "cy", ""), -1);
}

TEST(RevisionTree, CountsAndMetrics)
{
    auto trunk = trunkOf(3);
    Delta* point = find(trunk.get(), "1.2");
    Delta* side = trunk->newDelta(point);
    side->getParent()->initHead(nullptr);
    side->getParent()->initHead(nullptr);
    trunk->newDelta(find(trunk.get(), "1.2.1.2"));
    trunk->newDelta(find(trunk.get(), "1.2.1.2.1.1"));
    EXPECT_EQ(point->getChildDeltaCount(), 5);
    EXPECT_EQ(trunk->getChildDeltaCount(), 8);

    int inserted = 0, deleted = 0;
    EXPECT_FALSE(point->getTextMetrics(inserted, deleted));
    EXPECT_EQ(inserted, -1);
    // A pair with zero deleted lines still counts as not known; 4 and 2 are answered.
    point->setTextMetrics(4, 0);
    EXPECT_FALSE(point->getTextMetrics(inserted, deleted));
    point->setTextMetrics(4, 2);
    EXPECT_TRUE(point->getTextMetrics(inserted, deleted));
    EXPECT_EQ(deleted, 2);
}

TEST(RevisionTree, RemoveDeltasKeepsLastAndRefusesBranchPoints)
{
    auto trunk = trunkOf(5);
    Delta* last = find(trunk.get(), "1.2");
    EXPECT_TRUE(trunk->getAllDeltas()->size() == 5);
    MainBranch* remover = trunk.get();
    // Removes 1.4 and 1.3 and stops before 1.2, leaving 1.5, 1.2 and 1.1. The stored script of 1.2
    // applied to the text of 1.3, which is gone, so it must be marked as changed.
    EXPECT_TRUE(remover->removeDeltas(find(trunk.get(), "1.4"), last));
    EXPECT_EQ(trunk->getDeltaCount(), 3);
    EXPECT_EQ(trunk->getDelta(1), last);
    EXPECT_TRUE(last->isTextChanged());

    trunk->newDelta(find(trunk.get(), "1.1"));
    // A null end means down to the oldest revision. The pointer last holds no reference, so it
    // isn't used after this call.
    EXPECT_EQ(thrown<ERcsMisc>([&] { remover->removeDeltas(last, nullptr); }).getMessage(),
              "can't remove branch point 1.1");
    EXPECT_EQ(trunk->getDeltaCount(), 2); // 1.2 was removed before the branch point stopped it
}

TEST(RevisionTree, EmptiedSideBranchLeavesItsParent)
{
    auto trunk = trunkOf(2);
    Delta* first = trunk->newDelta(find(trunk.get(), "1.1"));
    Branch* side = first->getParent();
    EXPECT_TRUE(side->removeDeltas(first, nullptr));
    // Asks the branch point and not side, which may no longer exist once its last revision is
    // gone.
    EXPECT_EQ(find(trunk.get(), "1.1")->getBranchCount(), 0);
}

TEST(RevisionTree, SerialisedTreeComesBackWithParents)
{
    // Must come before readObject, which needs the classes by name.
    registerRcsClasses();
    auto trunk = trunkOf(3);
    Delta* side = trunk->newDelta(find(trunk.get(), "1.2"));
    side->setLog("branch work");
    side->setAuthor("ann");
    Archive out("tree");
    out.writeObject(trunk.get());
    const auto bytes = out.takeBytes();

    Archive in("tree", bytes);
    auto back = ref_cast<MainBranch>(in.readObject("MainBranch"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toString(), "Main Branch");
    Delta* sideBack = find(back.get(), "1.2.1.1");
    EXPECT_EQ(sideBack->getLog(), "branch work");
    EXPECT_EQ(sideBack->getAuthor(), "ann");
    // A side branch prints as the revision it leaves, 1.2, not as 1.2.1.
    EXPECT_EQ(sideBack->getParent()->toString(), "1.2");
    // The links upwards must lead into the loaded tree, not back to the one that was written.
    EXPECT_EQ(sideBack->getMainBranch(), back.get());
    EXPECT_EQ(sideBack->getDate()->getTime(), side->getDate()->getTime());
}

} // namespace
} // namespace olv::rcs
