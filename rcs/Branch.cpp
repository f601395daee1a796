/*
 * Holds the revision tree of an archive and finds, adds, removes and orders its revisions. A
 * Branch is a list of deltas with the newest at index 0, and each delta may carry side branches of
 * its own, so the trunk and its side branches share the same code. Parent pointers lead back up,
 * and the methods that add or detach a delta keep them in step with the list. genRevList follows a
 * revision number down from branch to branch and can collect the chain of deltas passed on the
 * way. The free functions walk the whole tree on explicit stacks, each in its own order.
 */
#include "rcs/Branch.h"

#include "rcs/ERcs.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::rcs {

Branch::Branch(Delta* first)
{
    deltas().add(Ref<Object>(first));
}

Branch::Branch(const DotNo* number)
{
    initHead(number);
}

void Branch::declareFields(ObjectFields& fields)
{
    fields.addList("m_deltas", "Delta", &Branch::m_deltas);
    fields.addObject("m_parent", "Delta", &Branch::m_parent).setParent();
}

String Branch::toString() const
{
    const Delta* from = m_parent.get();
    return from ? from->toString() : String();
}

void Branch::serialize(Archive& ar)
{
    ar.ioObject(m_parent, "Delta");
    // Loading starts from no list, so nothing from before can stay when the archive holds none.
    if (ar.isLoading())
        m_deltas.reset();
    ar.ioObject(m_deltas, "LinkedListObject");
    // getDelta casts without a check, so what is loaded is tested here. A null element fails as
    // well.
    if (ar.isLoading() && m_deltas)
        for (const Ref<Object>& item : *m_deltas)
            if (!dynamic_cast<Delta*>(item.get()))
                ar.fail("an element of a branch is not a revision");
}

// Makes the list on first use. Methods that just read take a missing list as an empty branch and
// do not create one.
LinkedListObject& Branch::deltas()
{
    if (!m_deltas)
        m_deltas = make<LinkedListObject>();
    return *m_deltas;
}

int Branch::getDeltaCount() const
{
    return m_deltas ? m_deltas->size() : 0;
}

Delta* Branch::getDelta(int index) const
{
    if (!m_deltas)
        throw IndexOutOfBoundsException(String::format("revision %d of an empty branch", index));
    return static_cast<Delta*>(m_deltas->get(index));
}

Delta* Branch::getHeadDelta() const
{
    return getDeltaCount() > 0 ? getDelta(0) : nullptr;
}

Delta* Branch::getTailDelta() const
{
    const int n = getDeltaCount();
    return n > 0 ? getDelta(n - 1) : nullptr;
}

Delta* Branch::getParentDelta() const
{
    return m_parent.get();
}

int Branch::indexOf(const Delta* delta) const
{
    return m_deltas ? m_deltas->indexOf(delta) : -1;
}

// Puts a new revision at the head. A given number is used as it stands; with null or an empty one
// the head's number is counted up, from 1.4 to 1.5. An empty branch has nothing to count from, so
// it needs a number.
Delta* Branch::initHead(const DotNo* number)
{
    DotNo next;
    if (number && number->length() > 0) {
        next = *number;
    } else {
        const Delta* head = getHeadDelta();
        if (!head)
            throw ERcsMisc(MiscError::NoRevisions);
        // A copy, so that counting up leaves the present head's number alone.
        next = head->getNumber();
        next.increment();
    }
    auto delta = make<Delta>(next.toString());
    delta->m_parent = this;
    // Taken before the reference is moved into the list, which keeps the delta alive for the
    // caller.
    Delta* made = delta.get();
    deltas().add(0, std::move(delta));
    return made;
}

void Branch::addHeadDelta(Ref<Delta> delta)
{
    delta->m_parent = this;
    deltas().add(0, std::move(delta));
}

void Branch::addTailDelta(Ref<Delta> delta)
{
    delta->m_parent = this;
    deltas().add(std::move(delta));
}

// Goes from the newest revision down and stops at the first that is not above number. With 1.5,
// 1.3 and 1.1, asking for 1.4 gives index 1 and a positive cmp, and asking for 1.3 gives index 1
// and 0. When all are above it, or the branch is empty, the result is -1 with a negative cmp.
// Callers that want an exact match must therefore look at cmp.
int Branch::findChildDelta(const DotNo* number, int* cmp) const
{
    const Delta* head = getHeadDelta();
    const int fields = head ? head->getNumber().length() : 0;
    int result = -1;
    for (int i = 0; i < getDeltaCount(); ++i) {
        result = number->compareToPartial(&getDelta(i)->getNumber(), fields);
        if (result >= 0) {
            if (cmp)
                *cmp = result;
            return i;
        }
    }
    if (cmp)
        *cmp = result;
    return -1;
}

int Branch::findChildDelta(const Date* date, const String& author, const String& state) const
{
    for (int i = getDeltaCount() - 1; i >= 0; --i) {
        const Delta* d = getDelta(i);
        if (date && d->getDate() && date->getTime() < d->getDate()->getTime())
            continue;
        if (!author.isEmpty() && author != d->getAuthor())
            continue;
        if (!state.isEmpty() && state != d->getState())
            continue;
        return i;
    }
    return -1;
}

void Branch::getUpTo(int position, LinkedListObject* chain, bool fromHead) const
{
    if (!chain)
        return;
    if (fromHead) {
        for (int i = 0; i <= position; ++i)
            chain->add(Ref<Object>(getDelta(i)));
    } else {
        for (int i = getDeltaCount() - 1; i >= position; --i)
            chain->add(Ref<Object>(getDelta(i)));
    }
}

Branch* Branch::getBranch(Delta* delta, const DotNo* number) const
{
    const char* revision = delta->getNumber().text().c_str();
    if (delta->getBranchCount() == 0)
        throwRcsError("no side branches present for %s", revision);
    int cmp = 0;
    const int position = delta->findBranch(number, &cmp);
    if (cmp == 0 && position >= 0)
        return delta->getBranch(position);
    const String wanted = number->left(delta->getNumber().length() + 1);
    if (cmp < 0)
        throwRcsError("%s %s absent", "branch", wanted.c_str());
    throwRcsError("branch number %s too high", wanted.c_str());
}

// Finds the revision a number names and fills chain, when given, with the deltas leading to it.
// Date, author and state take no part in the search; they go to checkData of the revision found.
// An empty branch gives null, while a number that does not exist throws. After such an error chain
// may still hold what earlier rounds added.
Delta* Branch::genRevList(const DotNo* number, const Date* date, const String& author, const String& state,
                          LinkedListObject* chain)
{
    const DotNo none;
    if (!number)
        number = &none;
    // Descends one side branch per round rather than by recursion: numbers may be long.
    for (Branch* branch = this;;) {
        Delta* head = branch->getHeadDelta();
        if (!head)
            return nullptr;
        const int requested = number->length();
        const int fields = head->getNumber().length();
        // On the trunk numbers have 2 fields, so this is the empty number: it stands for the head,
        // and the head alone is the chain.
        if (requested == fields - 2) {
            if (chain)
                chain->add(Ref<Object>(head));
            head->checkData(date, author, state);
            return head;
        }
        int cmp = -1;
        int position = -1;
        // One field short names a branch, or on the trunk a first field. "1" picks the newest
        // trunk revision beginning with 1, "1.2.1" the newest on that side branch, since the
        // search starts at index 0.
        if (requested == fields - 1) {
            for (int i = 0; i < branch->getDeltaCount() && position < 0; ++i)
                if (number->compareToPartial(&branch->getDelta(i)->getNumber(), requested) == 0)
                    position = i;
            cmp = position < 0 ? -1 : 0;
        } else {
            position = branch->findChildDelta(number, &cmp);
        }
        // Just an exact match goes on: 1.4 between 1.5 and 1.3 is refused, not rounded down to
        // 1.3.
        if (cmp != 0 || position < 0)
            throwRcsError("revision number %s too low", number->left(fields).c_str());
        // Two fields mean the trunk, which is followed from its head; side branches are followed
        // from their first revision.
        branch->getUpTo(position, chain, fields == 2);
        Delta* found = branch->getDelta(position);
        if (requested <= fields) {
            found->checkData(date, author, state);
            return found;
        }
        branch = branch->getBranch(found, number);
    }
}

void Branch::removeDelta(Delta* delta)
{
    const int i = indexOf(delta);
    if (i < 0)
        return;
    // The list may hold the last reference, so the delta is kept until the removal is done.
    const Ref<Delta> keep(delta);
    delta->m_parent = nullptr;
    delta->m_bTextChanged = true;
    m_deltas->remove(i);
}

// Removes from first towards the older end and stops at last, which stays but has its text marked
// as changed. With 1.5, 1.4, 1.3 and 1.2, first 1.4 and last 1.2, the revisions 1.4 and 1.3 go. If
// last is not met, everything from first to the end goes. The result is false when first is not in
// this branch.
bool Branch::removeDeltas(Delta* first, Delta* last)
{
    if (!m_deltas)
        return false;
    int i = indexOf(first);
    if (i < 0)
        return false;
    const Ref<Branch> self(this); // an emptied branch leaves its parent, which may hold the last reference
    while (i < getDeltaCount()) {
        Delta* d = getDelta(i);
        const char* revision = d->getNumber().text().c_str();
        if (d->getBranchCount() > 0)
            throwRcsError("can't remove branch point %s", revision);
        if (d->isLocked())
            throwRcsError("can't remove locked revision %s", revision);
        d->m_bTextChanged = true;
        if (d == last)
            break;
        d->m_parent = nullptr;
        // The index stays as it is, because the next older revision moves up into this place.
        m_deltas->remove(i);
    }
    if (getDeltaCount() > 0)
        return true;
    if (Delta* from = getParentDelta())
        from->removeBranch(this);
    m_deltas->clear();
    return true;
}

int Branch::getChildDeltaCount() const
{
    int count = 0;
    for (int i = 0; i < getDeltaCount(); ++i)
        count += 1 + getDelta(i)->getChildDeltaCount();
    return count;
}

void Branch::removeAll()
{
    if (!m_deltas)
        return;
    // Deltas that someone else still holds read as detached from now on.
    for (const Ref<Object>& item : *m_deltas)
        static_cast<Delta*>(item.get())->m_parent = nullptr;
    m_deltas.reset();
}

void Branch::deleteAll()
{
    removeAll();
}

// Returns a new list over the same deltas, so a caller can go through it while the branch itself
// changes.
Ref<LinkedListObject> Branch::getAllDeltas() const
{
    auto list = make<LinkedListObject>();
    if (m_deltas)
        for (const Ref<Object>& item : *m_deltas)
            list->add(item);
    return list;
}

// Collects the deltas of root and of all branches below it. The order follows the stack, so
// callers that need a certain order use deltaTextOrder or logOrder. root must not be null.
std::vector<Delta*> collectDeltas(const Branch* root)
{
    std::vector<Delta*> all;
    std::vector<const Branch*> pending{root};
    while (!pending.empty()) {
        const Branch* branch = pending.back();
        pending.pop_back();
        for (int i = 0; i < branch->getDeltaCount(); ++i) {
            Delta* delta = branch->getDelta(i);
            all.push_back(delta);
            for (int b = 0; b < delta->getBranchCount(); ++b)
                pending.push_back(delta->getBranch(b));
        }
    }
    return all;
}

std::vector<Delta*> deltaTextOrder(const MainBranch* trunk)
{
    struct Frame {
        const Branch* branch;
        int index;
    };
    std::vector<Delta*> order;
    std::vector<Frame> frames{{trunk, 0}};
    while (!frames.empty()) {
        Frame& top = frames.back();
        const Branch* b = top.branch;
        const int n = b->getDeltaCount();
        if (top.index == n) {
            frames.pop_back();
            continue;
        }
        // Counted on before the pushes below: these may move the vector's elements, after which
        // top must not be used.
        const int i = top.index++;
        // The trunk is applied from its head down, a side branch from its first revision up.
        Delta* d = b->getDelta(b == trunk ? i : n - 1 - i);
        order.push_back(d);
        for (int k = 0; k < d->getBranchCount(); ++k)
            frames.push_back({d->getBranch(k), 0});
    }
    return order;
}

std::vector<Delta*> logOrder(const MainBranch* trunk)
{
    std::vector<Delta*> order;
    if (!trunk)
        return order;
    for (int i = 0; i < trunk->getDeltaCount(); ++i)
        order.push_back(trunk->getDelta(i));
    // What rlog does by recursion, on a stack of its own (a hostile archive nests deeply):
    // a branch's listing, the walk of a branch's deltas, and the walk of a delta's branches.
    struct Step {
        enum Kind { List, Walk, Sprouts } kind;
        const Branch* branch;
        const Delta* delta;
    };
    std::vector<Step> steps{{Step::Walk, trunk, nullptr}};
    while (!steps.empty()) {
        // Copied, because the pushes below reuse and may move the stack's storage.
        const Step step = steps.back();
        steps.pop_back();
        switch (step.kind) {
        case Step::List:
            for (int i = 0; i < step.branch->getDeltaCount(); ++i)
                order.push_back(step.branch->getDelta(i));
            break;
        case Step::Walk: {
            // The trunk's deltas from its oldest, a side branch's from its tip; pushed in
            // reverse, as every step here, so that they come off the stack in that order.
            const int n = step.branch->getDeltaCount();
            for (int k = 0; k < n; ++k) {
                const int i = step.branch == trunk ? k : n - 1 - k;
                steps.push_back({Step::Sprouts, nullptr, step.branch->getDelta(i)});
            }
            break;
        }
        case Step::Sprouts:
            // The last branch first: its listing, then the walk of its deltas.
            for (int b = 0; b < step.delta->getBranchCount(); ++b) {
                steps.push_back({Step::Walk, step.delta->getBranch(b), nullptr});
                steps.push_back({Step::List, step.delta->getBranch(b), nullptr});
            }
            break;
        }
    }
    return order;
}

void MainBranch::declareFields(ObjectFields& fields)
{
    fields.addObject("m_obParent", "Object", &MainBranch::m_obParent).setParent();
}

// Makes a delta that is not yet in the tree; addHeadDelta or addTailDelta puts it into a branch
// and sets its parent.
Ref<Delta> MainBranch::newDelta(const String& number)
{
    return make<Delta>(number);
}

Delta* MainBranch::newDelta(Delta* base)
{
    if (!base || base->getMainBranch() != this)
        throwRcsError("revision %s is not in this archive", base ? base->getNumber().text().c_str() : "");
    if (base == getHeadDelta())
        return initHead(nullptr);
    Branch* branch = base->getParent();
    if (branch != this && base == branch->getHeadDelta())
        return branch->initHead(nullptr);
    return base->newBranch()->getHeadDelta();
}

Delta* MainBranch::getRevisionList(const DotNo* number, LinkedListObject* chain)
{
    return genRevList(number, nullptr, String(), String(), chain);
}

// Null comes back just for an archive without revisions; a number that is not found throws.
Delta* MainBranch::findDelta(const DotNo* number)
{
    return getRevisionList(number, nullptr);
}

String MainBranch::branchTip(const DotNo* number)
{
    const Delta* tip = findDelta(number);
    return tip ? tip->getNumber().toString() : String();
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::Branch>;
template class olv::ClassRecord<olv::rcs::MainBranch>;
