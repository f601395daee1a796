/*
 * Implements a node of the revision tree and the walks around it. Going up, a delta's weak link
 * leads to its branch, which in turn leads to the delta it sprouts from, until the trunk is
 * reached; going down, each delta owns a list of side branches. newBranch picks the next free
 * branch number and hands the branch to addBranch, which sets the link back. The search in
 * findBranch relies on that list staying in ascending order.
 */
#include "rcs/Delta.h"

#include "rcs/Branch.h"
#include "rcs/ERcs.h"
#include "rcs/RcsDate.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectFields.h"

#include <vector>

namespace olv::rcs {

Delta::Delta()
{
    init();
}

Delta::Delta(const String& number) : m_number(number), m_strState("Exp")
{
    init();
}

void Delta::init()
{
    // Both constructors end here, after the initialiser list has set the number and state. The
    // current time goes through a time_t, which counts whole seconds, the resolution of RCS dates.
    m_parent = nullptr;
    m_bTextChanged = false;
    // -1 means that no line counts have been set, and getTextMetrics returns false for it.
    m_nInsertedLines = -1;
    m_nDeletedLines = -1;
    m_date = Date::fromTimeT(Date().getTimeT());
}

void Delta::declareFields(ObjectFields& fields)
{
    fields.addTimestamp("m_date", &Delta::m_date);
    fields.addString("m_strAuthor", 128, &Delta::m_strAuthor);
    fields.addString("m_strLockedBy", 128, &Delta::m_strLockedBy);
    fields.addString("m_strState", 128, &Delta::m_strState);
    fields.addString("m_strLog", 128, &Delta::m_strLog);
    fields.addString("m_strIgnored", 128, &Delta::m_strIgnored);
    fields.addList("m_branches", "Branch", &Delta::m_branches);
    fields.addObject("m_parent", "Branch", &Delta::m_parent).setParent();
    fields.addInteger("m_nInsertedLines", &Delta::m_nInsertedLines).setTransient();
    fields.addInteger("m_nDeletedLines", &Delta::m_nDeletedLines).setTransient();
    fields.addBoolean("m_bTextChanged", &Delta::m_bTextChanged).setTransient();
}

String Delta::toString() const
{
    return m_number.toString();
}

// The number is not among the declared fields, so it is stored as text ahead of them, and a loader
// must read it first. By the time the branches are checked it is known and can appear in the error
// message.
void Delta::serialize(Archive& ar)
{
    String number = m_number.toString();
    ar.io(number);
    if (ar.isLoading())
        m_number = number;
    DataObject::serialize(ar);
    if (ar.isLoading() && m_branches) {
        for (const Ref<Object>& item : *m_branches) {
            auto* branch = dynamic_cast<Branch*>(item.get());
            // getBranch casts list items with static_cast, so a foreign object must be refused
            // here. MainBranch derives from Branch and would pass the first test, yet a trunk
            // cannot sprout from a revision.
            if (!branch || dynamic_cast<MainBranch*>(branch))
                ar.fail("a side branch of revision " + number + " is not a branch");
        }
    }
}

Branch* Delta::getParent() const
{
    return m_parent.get();
}

Delta* Delta::getParentDelta() const
{
    Branch* branch = m_parent.get();
    return branch ? branch->getParentDelta() : nullptr;
}

MainBranch* Delta::getMainBranch() const
{
    Branch* branch = m_parent.get();
    while (branch) {
        Delta* from = branch->getParentDelta();
        if (!from)
            return dynamic_cast<MainBranch*>(branch);
        branch = from->m_parent.get();
    }
    return nullptr;
}

int Delta::getBranchCount() const
{
    return m_branches ? m_branches->size() : 0;
}

Branch* Delta::getBranch(int index) const
{
    if (!m_branches)
        throw IndexOutOfBoundsException(
            String::format("side branch %d of revision %s, which has none", index, m_number.text().c_str()));
    return static_cast<Branch*>(m_branches->get(index));
}

// The branch is appended without comparing numbers, so callers must add branches in ascending
// order. The parent link is set first because the move empties the reference.
void Delta::addBranch(Ref<Branch> branch)
{
    if (!m_branches)
        m_branches = make<LinkedListObject>();
    branch->m_parent = this;
    m_branches->add(std::move(branch));
}

int Delta::getChildDeltaCount() const
{
    // Walked with a list rather than recursion: branches may nest deeply.
    int count = 0;
    // The starting delta is queued but not counted. With side branches of 2 and 1 deltas, one of
    // which carries a further branch of 1, the result is 4.
    std::vector<const Delta*> pending{this};
    while (!pending.empty()) {
        const Delta* delta = pending.back();
        pending.pop_back();
        for (int b = 0; b < delta->getBranchCount(); ++b) {
            const Branch* branch = delta->getBranch(b);
            for (int i = 0; i < branch->getDeltaCount(); ++i) {
                ++count;
                pending.push_back(branch->getDelta(i));
            }
        }
    }
    return count;
}

bool Delta::getTextMetrics(int& inserted, int& deleted) const
{
    inserted = m_nInsertedLines;
    deleted = m_nDeletedLines;
    return inserted > 0 && deleted > 0;
}

void Delta::setTextMetrics(int inserted, int deleted)
{
    m_nInsertedLines = inserted;
    m_nDeletedLines = deleted;
}

String Delta::getDateString() const
{
    return rcsToDisplayDate(dateToRcsString(m_date.get()));
}

int Delta::findBranch(const DotNo* number, int* cmp) const
{
    const int fields = m_number.length() + 1;
    int result = 1;
    int position = -1;
    for (int i = 0; i < getBranchCount(); ++i) {
        const Delta* head = getBranch(i)->getHeadDelta();
        // An emptied branch has no head number to compare with.
        if (!head)
            continue;
        result = number->compareToPartial(&head->m_number, fields);
        if (result <= 0) {
            position = i;
            break;
        }
    }
    if (cmp)
        *cmp = result;
    return result == 0 ? position : -1;
}

Branch* Delta::newBranch()
{
    DotNo number;
    for (int i = getBranchCount() - 1; i >= 0 && number.isEmpty(); --i) {
        if (const Delta* head = getBranch(i)->getHeadDelta()) {
            number = head->m_number.leftOdd();
            number.increment();
            number.append(".1");
        }
    }
    if (number.isEmpty()) {
        number = m_number;
        number.append(".1.1");
    }
    auto branch = make<Branch>(&number);
    // The plain pointer is taken before the move; the list owns the branch from then on.
    Branch* made = branch.get();
    addBranch(std::move(branch));
    return made;
}

// The first mismatch throws, so a normal return is true. A null date, a revision without a date,
// or an empty author or state skips its test; a date equal to the revision's passes.
bool Delta::checkData(const Date* date, const String& author, const String& state) const
{
    const char* revision = m_number.text().c_str();
    if (date && m_date && date->getTime() < m_date->getTime())
        throwRcsError("Revision %s has date %s.", revision, getDateString().c_str());
    if (!author.isEmpty() && author != m_strAuthor)
        throwRcsError("Revision %s has author %s.", revision, m_strAuthor.c_str());
    if (!state.isEmpty() && state != m_strState)
        throwRcsError("Revision %s has state %s.", revision,
                      m_strState.isEmpty() ? "<empty>" : m_strState.c_str());
    return true;
}

void Delta::removeBranch(Branch* branch)
{
    if (!m_branches || m_branches->indexOf(branch) < 0)
        return;
    const Ref<Branch> keep(branch); // the list may hold the last reference
    // The link is cleared only while it still points here, so a branch that already has another
    // parent keeps it.
    if (branch->m_parent.get() == this)
        branch->m_parent = nullptr;
    m_branches->removeObject(branch);
}

} // namespace olv::rcs

// The header declares this instantiation extern, so one source file has to provide it.
template class olv::ClassRecord<olv::rcs::Delta>;
