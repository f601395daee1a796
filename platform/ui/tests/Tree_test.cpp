/*
 * Checks structural edits on the tree and which party keeps the item objects alive. The first test
 * inserts a parent, moves and inserts items, and reads each child list back through texts(). The
 * other two compare a tree that reports objects to an item holder with one that has no holder and
 * keeps the references itself.
 */
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/model/Tree.h"

#include <gtest/gtest.h>

namespace olv::ui {
namespace {

class Holder : public Extends<Holder, Object, ITreeItemHolder> {
public:
    void keepItemObject(Object* o) override { kept.emplace_back(o); }
    void dropItemObject(Object* o) override
    {
        // Erases each entry for this object, while dropped counts calls, so the two can be checked
        // separately.
        std::erase_if(kept, [&](const Ref<Object>& k) { return k.get() == o; });
        ++dropped;
    }
    std::vector<Ref<Object>> kept;
    int dropped = 0;
};

std::string texts(Tree& tree, TreeItem parent)
{
    std::string out;
    for (int i = 0; i < tree.getChildCount(parent); ++i)
        out += tree.getItemObject(tree.getChild(parent, i))->toString().str() + " ";
    return out;
}

TEST(Tree, InsertParentAndMoveKeepTheChildren)
{
    auto tree = make<Tree>();
    TreeItem a = tree->addItem(nullptr, make<Integer>(1).get());
    TreeItem b = tree->addItem(nullptr, make<Integer>(2).get());
    tree->addItem(b, make<Integer>(3).get());
    // The new 9 takes the place of 2 at index 1, and 2 goes below it with its child 3.
    TreeItem parent = tree->insertParent(b, make<Integer>(9).get());
    EXPECT_EQ(texts(*tree, nullptr), "1 9 ");
    EXPECT_EQ(tree->getParent(b), parent);
    EXPECT_EQ(tree->getIndex(parent), 1);
    tree->moveItem(b, a);
    EXPECT_EQ(texts(*tree, a), "2 ");
    EXPECT_EQ(texts(*tree, b), "3 ");
    EXPECT_FALSE(tree->hasChildren(parent));
    EXPECT_THROW(tree->moveItem(a, b), IllegalArgumentException); // under its own child
    tree->insertItem(nullptr, 0, make<Integer>(0).get());
    EXPECT_EQ(texts(*tree, nullptr), "0 1 9 ");
    EXPECT_EQ(tree->getIndex(a), 1);
}

TEST(Tree, TheItemHolderKeepsAndDropsEveryObject)
{
    auto tree = make<Tree>();
    auto holder = make<Holder>();
    tree->setItemHolder(holder.get());
    TreeItem top = tree->addItem(nullptr, make<Integer>(1).get());
    tree->addItem(top, make<Integer>(2).get());
    // Replacing 1 by 5 is one drop and leaves 2 and 5 kept; clear() drops those two, which makes
    // three.
    tree->setItemObject(top, make<Integer>(5).get());
    EXPECT_EQ(holder->kept.size(), 2u);
    tree->clear();
    EXPECT_EQ(holder->kept.size(), 0u);
    EXPECT_EQ(holder->dropped, 3);
}

TEST(Tree, WithoutAHolderTheTreeHoldsItsObjects)
{
    auto tree = make<Tree>();
    auto object = make<Integer>(4);
    tree->addItem(nullptr, object.get());
    // One reference is the local variable's and the other the tree's.
    EXPECT_EQ(object->getRefCount(), 2);
    tree->clear();
    EXPECT_EQ(object->getRefCount(), 1);
}

} // namespace
} // namespace olv::ui
