// One revision of an archive: its number, date, author, lock holder, state and log, and the
// side branches that sprout from it. Deltas live in the lists of their branches, which own
// them; a delta's link to its branch does not keep the branch alive.
#pragma once

#include "rcs/DotNo.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/Date.h"

namespace olv::rcs {

class Branch;
class MainBranch;

class Delta : public Extends<Delta, DataObject> {
public:
    static constexpr const char* s_className = "Delta";

    Delta();
    // A new revision of that number, state "Exp", dated now.
    explicit Delta(const String& number);

    // The revision number.
    String toString() const override;
    // The number, then the declared fields; the link to the branch is read without holding it.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

    const DotNo& getNumber() const { return m_number; }
    Date* getDate() const { return m_date.get(); }
    void setDate(Ref<Date> date) { m_date = std::move(date); }
    const String& getAuthor() const { return m_strAuthor; }
    void setAuthor(String author) { m_strAuthor = std::move(author); }
    // Set by the archive's lock operations only.
    const String& getLockedBy() const { return m_strLockedBy; }
    const String& getState() const { return m_strState; }
    void setState(String state) { m_strState = std::move(state); }
    const String& getLog() const { return m_strLog; }
    void setLog(String log) { m_strLog = std::move(log); }
    // Administrative text of this revision that no reader understood, kept verbatim.
    const String& getIgnored() const { return m_strIgnored; }
    void setIgnored(String text) { m_strIgnored = std::move(text); }

    // The branch that holds this delta; none when detached.
    Branch* getParent() const;
    // The delta that this delta's branch sprouts from; none on the trunk or when detached.
    Delta* getParentDelta() const;
    // The trunk of the tree this delta is in; none when it is detached.
    MainBranch* getMainBranch() const;

    int getBranchCount() const;
    Branch* getBranch(int index) const;
    // Appends a side branch (ascending branch numbers) and makes this delta its parent.
    void addBranch(Ref<Branch> branch);
    // Deltas in all branches that sprout from this one, through every level.
    int getChildDeltaCount() const;

    bool isLocked() const { return !m_strLockedBy.isEmpty(); }
    // Lines inserted and deleted by this revision's edit script; true only when both are
    // greater than 0.
    bool getTextMetrics(int& inserted, int& deleted) const;
    void setTextMetrics(int inserted, int deleted);
    bool isTextChanged() const { return m_bTextChanged; }
    // Kept unused: the delta's interface; setTextMetrics sets the flag.
    void setTextChanged(bool changed) { m_bTextChanged = changed; }
    // The date as "YYYY/MM/DD hh:mm:ss" in UTC.
    String getDateString() const;

    // The position of the side branch whose first number.length()+1 fields match the
    // request, or -1; *cmp gets the last comparison (1 when there are no branches).
    int findBranch(const DotNo* number, int* cmp) const;
    // Makes the next side branch of this delta with its first revision (R.1.1, then R.2.1 ...).
    Branch* newBranch();

protected:
    void init();

private:
    friend class Branch;
    friend class DeltaArchive;

    // Fails with ERcsMisc when a given date lies before this revision's date, or a given
    // author or state differs.
    bool checkData(const Date* date, const String& author, const String& state) const;
    void removeBranch(Branch* branch);

    DotNo m_number;
    Ref<Date> m_date;
    String m_strAuthor;
    String m_strLockedBy;
    String m_strState;
    String m_strLog;
    String m_strIgnored;
    Ref<LinkedListObject> m_branches;
    Weak<Branch> m_parent;
    int m_nInsertedLines = -1;
    int m_nDeletedLines = -1;
    bool m_bTextChanged = false;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::Delta>;
