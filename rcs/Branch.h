// A line of development: its revisions, newest first, and the delta it sprouts from.
// MainBranch is the trunk, which sprouts from nothing and knows the archive that owns it.
// New revision numbers are chosen here, and revision numbers are resolved into the chain of
// deltas from which a revision's text is rebuilt.
#pragma once

#include "rcs/Delta.h"

#include <vector>

namespace olv::rcs {

class Branch : public Extends<Branch, DataObject> {
public:
    static constexpr const char* s_className = "Branch";

    Branch() = default;
    // A branch holding that one delta (the delta's own parent link is not touched).
    explicit Branch(Delta* first);
    // A branch whose first revision gets that number.
    explicit Branch(const DotNo* number);

    // The number of the delta it sprouts from.
    String toString() const override;
    // The parent link (not held), then the delta list.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

    int getDeltaCount() const;
    Delta* getDelta(int index) const;
    Delta* getHeadDelta() const;
    Delta* getTailDelta() const;
    // The delta this branch sprouts from; none for the trunk.
    Delta* getParentDelta() const;

    // Puts a new revision at the front: the given number, or the head's number plus one in
    // its last field when the number is empty.
    Delta* initHead(const DotNo* number);
    // Puts a delta that a reader built at the front (newest) or the back (oldest).
    void addHeadDelta(Ref<Delta> delta);
    void addTailDelta(Ref<Delta> delta);

    // The position of the first delta, from the head, whose first fields (as many as the
    // branch's revision numbers have) are not greater than the request's, or -1.
    int findChildDelta(const DotNo* number, int* cmp) const;
    // The position of the oldest delta that satisfies the conditions given, or -1.
    int findChildDelta(const Date* date, const String& author, const String& state) const;
    // Resolves a number to its delta. The chain (when given) receives, in the order of
    // application, the deltas that rebuild it. A request with one field fewer than the
    // branch's revisions names the branch and gives its newest matching revision.
    Delta* genRevList(const DotNo* number, const Date* date, const String& author, const String& state,
                      LinkedListObject* chain);

    // Takes a delta out of the list: its parent link is cleared and it is marked for rewriting.
    void removeDelta(Delta* delta);
    // Removes the deltas from first on up to, not including, last (to the end when last is not
    // found) and marks last for rewriting. A branch emptied this way leaves its parent delta.
    bool removeDeltas(Delta* first, Delta* last);
    int getChildDeltaCount() const;
    void deleteAll();
    // A new list holding the branch's deltas, newest first.
    Ref<LinkedListObject> getAllDeltas() const;

protected:
    void getUpTo(int position, LinkedListObject* chain, bool fromHead) const;
    Branch* getBranch(Delta* delta, const DotNo* number) const;
    void removeAll();

private:
    friend class Delta;
    friend class DeltaArchive;
    int indexOf(const Delta* delta) const;
    LinkedListObject& deltas();

    Ref<LinkedListObject> m_deltas;
    Weak<Delta> m_parent;
};

class MainBranch : public Extends<MainBranch, Branch> {
public:
    static constexpr const char* s_className = "MainBranch";

    MainBranch() = default;
    String toString() const override { return "Main Branch"; }
    static void declareFields(ObjectFields& fields);

    // The archive that owns the tree (not held).
    void setParent(Object* parent) { m_obParent = parent; }
    Object* getParent() const { return m_obParent.get(); }

    // A free-standing revision of that number (state "Exp"), for archive readers.
    static Ref<Delta> newDelta(const String& number);
    // Creates the revision that follows base: the next number on base's branch when base is
    // its head, otherwise the first revision of a new branch from base.
    Delta* newDelta(Delta* base);
    Delta* getRevisionList(const DotNo* number, LinkedListObject* chain);
    Delta* findDelta(const DotNo* number);
    // The number of the revision that findDelta selects; empty when none.
    String branchTip(const DotNo* number);

private:
    Weak<Object> m_obParent;
};

// Every delta of a branch and of all branches that sprout from it, through every level.
std::vector<Delta*> collectDeltas(const Branch* root);
// Every delta of the tree in the order RCS archives keep their texts (GNU RCS reads them in
// no other): each delta in the order its text is applied, followed by the texts of its side
// branches, the newest branch first.
std::vector<Delta*> deltaTextOrder(const MainBranch* trunk);
// Every delta of the tree in the order GNU rlog lists them: the trunk from its head down; then,
// from the trunk's oldest delta up, the side branches of each, the newest branch first, each
// listed from its tip down and followed the same way by the branches that sprout from its
// deltas, its tip's first.
std::vector<Delta*> logOrder(const MainBranch* trunk);

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::Branch>;
extern template class olv::ClassRecord<olv::rcs::MainBranch>;
