/*
 * Exercises an index that keeps one node per name and moves nodes between containers as dependency
 * edges are added. Each test builds its own index, enters objects by name, links them, and then
 * compares the texts of a container's members, so a wrong order fails as well as a wrong member.
 * Identity is checked by pointer, because two nodes could show the same text. The top-level list,
 * the named lookup and the groups are views of the same nodes, so one edge can change several of
 * them.
 */
#include "app/actions/ObjectDependencies.h"

#include <gtest/gtest.h>

namespace olv::app {
namespace {

// The texts of a vector's members, in order.
std::vector<std::string> names(const VectorObject& vector)
{
    std::vector<std::string> out;
    for (const Ref<Object>& member : vector)
        out.push_back(member->toString().str());
    return out;
}

using Names = std::vector<std::string>;

// The returned reference is often a temporary: its get() pointer is good until the end of the full
// expression that makes the call.
Ref<ObjectVector> named(const char* name)
{
    return make<ObjectVector>(name);
}

TEST(ObjectDependencies, TheSameNameGivesTheSameNodeAndKeepsTheFirstObject)
{
    ObjectDepIndex index;
    const auto first = named("first object");
    const Ref<ObjectVector> a = index.getNode("A", first.get());
    const Ref<ObjectVector> again = index.getNode("A", named("second object").get());
    EXPECT_EQ(a.get(), again.get());
    EXPECT_EQ(a->toString(), "first object");
    EXPECT_EQ(index.find("A"), a.get());
    EXPECT_TRUE(index.getTopNodes()->isEmpty()); // getNode alone lists nothing
}

TEST(ObjectDependencies, ABaseUsedBeforeItsDefinitionTakesOverThePlaceholder)
{
    ObjectDepIndex index;
    const Ref<ObjectVector> derived = index.getNode("Derived", named("class Derived").get());
    // Derived arrives first, so a parent called Base has to be made up on the spot and listed at
    // the top level.
    index.addToNamedParent(derived.get(), "Base");
    ASSERT_TRUE(dynamic_cast<ObjectVectorUnknown*>(index.find("Base")));
    EXPECT_EQ(names(*index.getTopNodes()), Names{"Base"});

    const Ref<ObjectVector> base = index.getNode("Base", named("class Base").get());
    EXPECT_TRUE(dynamic_cast<ObjectDependencies*>(base.get()));
    EXPECT_EQ(names(*base), Names{"class Derived"});
    // The real node stands where the placeholder stood.
    EXPECT_EQ(names(*index.getTopNodes()), Names{"class Base"});
    EXPECT_EQ(index.find("Base"), base.get());
}

TEST(ObjectDependencies, ATwoCycleGetsAPlaceholderAndTheNodeLeavesItsContainer)
{
    ObjectDepIndex index;
    const Ref<ObjectVector> a = index.addTopNode("A", named("A").get());
    const Ref<ObjectVector> b = index.addTopNode("B", named("B").get());
    index.link(a.get(), b.get()); // A under B
    EXPECT_EQ(names(*index.getTopNodes()), Names{"B"});
    // B already holds A, so a plain edge would close a ring. A receives a placeholder with the
    // text B instead, and B still leaves the top level, which ends up empty.
    index.link(b.get(), a.get()); // then B under A
    ASSERT_EQ(a->size(), 1);
    EXPECT_TRUE(dynamic_cast<ObjectVectorUnknown*>(a->get(0)));
    EXPECT_EQ(a->get(0)->toString(), "B");
    EXPECT_TRUE(index.getTopNodes()->isEmpty());
    EXPECT_EQ(index.find("B"), b.get()); // the cycle placeholder is not entered by name
}

TEST(ObjectDependencies, EdgesThatChangeNothing)
{
    ObjectDepIndex index;
    const Ref<ObjectVector> a = index.addTopNode("A", named("A").get());
    const Ref<ObjectVector> group = index.getGroup("G");
    index.link(a.get(), group.get());
    index.link(a.get(), group.get()); // linked twice
    EXPECT_EQ(names(*group), Names{"A"});
    // An edge from a node to itself is refused with false.
    EXPECT_FALSE(ObjectDepIndex::addDependencyEdge(a.get(), a.get()));

    const Ref<ObjectVector> top = index.addTopNode("T", named("T").get());
    const Names before = names(*index.getTopNodes());
    index.addToNamedParent(top.get(), ""); // already at the top level
    EXPECT_EQ(names(*index.getTopNodes()), before);

    EXPECT_FALSE(index.detach(named("never listed").get()));
}

TEST(ObjectDependencies, AReferenceIntoAGroupLeavesAnExistingNodeWhereItIs)
{
    ObjectDepIndex index;
    const Ref<ObjectVector> t = index.addTopNode("T", named("T").get());
    const Ref<ObjectVector> answer = index.addReferenceToGroup("T", "Types");
    EXPECT_EQ(answer.get(), t.get());
    EXPECT_TRUE(index.getGroup("Types")->isEmpty());
    // The parentheses around Names keep the macro from splitting its arguments at the comma
    // between the braces.
    EXPECT_EQ(names(*index.getTopNodes()), (Names{"T", "Types"}));

    // An unknown name becomes a placeholder member of the group, owned by it.
    const Ref<ObjectVector> u = index.addReferenceToGroup("U", "Types");
    EXPECT_TRUE(dynamic_cast<ObjectVectorUnknown*>(u.get()));
    EXPECT_EQ(names(*index.getGroup("Types")), Names{"U"});
    const Ref<ObjectVector> user = index.addTopNode("User", named("User").get());
    index.link(u.get(), user.get());
    EXPECT_TRUE(index.getGroup("Types")->isEmpty()); // it moved under its new parent
}

TEST(ObjectDependencies, GroupsAnswerForTheirNameWhateverIsAsked)
{
    ObjectDepIndex index;
    const Ref<ObjectVector> group = index.getGroup("Types");
    // The name already belongs to the group, so the object passed here does not get a node of its
    // own.
    EXPECT_EQ(index.getNode("Types", named("class Types").get()).get(), group.get());
    EXPECT_EQ(index.getPlaceholder("Types").get(), group.get());
    EXPECT_EQ(index.getGroup("Types").get(), group.get());
}

} // namespace
} // namespace olv::app
