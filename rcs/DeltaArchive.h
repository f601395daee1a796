// The administrative part of one revision archive held in memory: default branch, access
// list, symbolic names, locks, strict-locking flag, comment leader, keyword expansion mode and
// description, with the revision tree. It knows nothing of how an archive is stored; the text
// and compound-file storages fill it and write it back.
#pragma once

#include "rcs/Branch.h"

#include "platform/runtime/Streams.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace olv::rcs {

class RevisionStorage;

class DeltaArchive : public Extends<DeltaArchive, DataObject> {
public:
    static constexpr const char* s_className = "DeltaArchive";

    struct Symbol {
        String name;
        String revision;
    };
    struct Lock {
        Ref<Delta> delta;
        String user;
    };

    DeltaArchive();
    ~DeltaArchive() override;

    String toString() const override { return "Delta Archive"; }
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

    MainBranch* getTree() const { return m_tree.get(); }
    Object* getParent() const { return m_parent.get(); }
    void setParent(Object* parent) { m_parent = parent; }

    // Locks. A user may hold several; a revision has at most one.
    bool hasLocks() const { return !m_locks.empty(); }
    // 0 not locked, 1 locked by user, -1 locked by someone else.
    int isLocked(const Delta* delta, const String& user) const;
    // 1 and the one revision the user has locked, 0 when none; fails when the user holds
    // several, since a single one is asked for.
    int findLock(Delta** out, const String& user) const;
    // Every revision the user has locked, in lock-table order.
    std::vector<Delta*> getLocksOf(const String& user) const;
    // 1 when set, 0 when the user already holds it; fails when someone else does.
    int addLock(Delta* delta, const String& user);
    // Releases a lock the user holds (ERcsArchive code 5 or 6 otherwise).
    void removeLock(Delta* delta, const String& user);
    // Copies each lock's user into its revision.
    void updateLockedBy();
    const std::vector<Lock>& getLocks() const { return m_locks; }
    // Enters a lock read from storage; the revisions learn it from updateLockedBy.
    void putLock(Delta* delta, const String& user);

    // Symbolic names. A new name goes in front, as the newest.
    int addSymbol(const String& revision, const String& name, bool force);
    // The first name bound to exactly that revision text, or empty.
    String findSymbol(const String& revision) const;
    // The revision text a name is bound to, or none.
    const String* lookupSymbol(const String& name) const;
    const std::vector<Symbol>& getSymbols() const { return m_symbols; }
    // Enters a name read from storage, after those already there.
    void putSymbol(const String& name, const String& revision);

    const String& getDefaultBranch() const { return m_strDefaultBranch; }
    void setDefaultBranch(String branch) { m_strDefaultBranch = std::move(branch); }
    // None when everyone may change the archive.
    LinkedListString* getAccessList() const { return m_lstAccess.get(); }
    void addAccess(const String& user);
    const String& getComment() const { return m_strComment; }
    void setComment(String comment) { m_strComment = std::move(comment); }
    const String& getDescription() const { return m_strDescription; }
    void setDescription(String description) { m_strDescription = std::move(description); }
    const String& getIgnored() const { return m_strIgnored; }
    void setIgnored(String text) { m_strIgnored = std::move(text); }
    int getExpand() const { return m_nExpand; }
    void setExpand(int mode) { m_nExpand = mode; }
    int getStrictLocks() const { return m_nStrictLocks; }
    void setStrictLocks(int strict) { m_nStrictLocks = strict; }

    // Creates a trunk revision as the new head: the number given, the default branch, or 1.1;
    // a one-field number gets ".1". The number must be above the current head.
    Delta* initHead(const DotNo* number);
    // The number of the newest revision on the default branch, empty when there is none.
    String tipRev();
    // Resolves a revision written with numbers and symbolic names; empty means the head.
    Delta* findDelta(const String& revision);
    // Takes a revision (with the side branches that sprout from it) out of the tree. It stays
    // alive until the archive is emptied.
    void removeDelta(Delta* delta);
    // Empties everything but the description.
    void removeAll();

    // ---- working with an archive over a storage; the caller commits or rolls back ----
    // An empty revision is the trunk's head. ERcsArchive code 1 for a revision not found.
    // The revision's text with keywords expanded, to out.
    Delta* get(RevisionStorage* storage, const String& revision, OutputStream* out);
    // Locks the revision for user (codes 3 and 4 when it is locked) and writes its text to
    // out when given.
    Delta* checkOut(const String& user, RevisionStorage* storage, const String& revision, OutputStream* out);
    // Releases user's lock: on the revision, or with none given on the one user holds.
    Delta* undoCheckOut(const String& user, RevisionStorage* storage, const String& revision);
    // The first revision of a new archive (the storage is not read), stored whole.
    Delta* initNew(const String& author, RevisionStorage* storage, const String& revision,
                   const String& symbol, InputStream* text, const String& log = String());
    // A new revision after the base revision, which user must have locked; its text is stored
    // whole when it becomes the trunk's head (the base turns into a reverse script), else as a
    // script from the base. An unchanged text is code 7, with nothing changed.
    // A number given names the new revision; it must lie on the trunk above the head, and base
    // must be the head.
    Delta* checkIn(const String& user, RevisionStorage* storage, const String& revision, const String& symbol,
                   InputStream* text, const String& log = String(), const String& number = String());
    // Binds a symbolic name to the revision (empty: the tip of the default branch); a name
    // bound to another revision, or one the archive text cannot hold, is refused.
    Delta* addLabel(RevisionStorage* storage, const String& revision, const String& name);
    // Whether the work text differs from the revision's expanded text.
    bool compareChanged(RevisionStorage* storage, const String& revision, InputStream* work);
    // The script between a revision (a plain number) and the work text; empty when equal.
    Ref<InputStream> getDiff(RevisionStorage* storage, const String& revision, InputStream* work,
                             bool reverse);
    // Opens each trunk revision's stored text. Without repair the first failure is thrown and
    // this archive is not touched; with repair failing revisions are removed and the answer
    // is false.
    bool testArchive(RevisionStorage* storage, bool repair);
    // Reads an RCS archive file into this archive; false on any failure.
    bool readFile(const String& path);

protected:
    // Resolves symbolic names, leading zeros and a trailing '.' (the tip of a branch).
    bool expandSymbol(const String& source, DotNo& target);
    void deleteDeletedDeltas();

private:
    Delta* resolveRevision(RevisionStorage* storage, const String& revision, LinkedListObject* chain);
    static String archiveName(RevisionStorage* storage);
    bool checkAccessList(const String& user, bool skip) const;
    int findLockIndex(const Delta* delta) const;
    void removeSymbolsOf(const String& revision);
    void rebuildSymbolIndex();
    void rebuildLockIndex();
    void adoptTree(Ref<MainBranch> tree);
    void relinkTree(Archive& ar);

    String m_strDefaultBranch;
    Ref<LinkedListString> m_lstAccess;
    std::vector<Symbol> m_symbols;
    std::unordered_map<String, std::size_t> m_symbolIndex;
    std::vector<Lock> m_locks;
    std::unordered_map<const Delta*, std::size_t> m_lockIndex;
    Ref<MainBranch> m_tree;
    String m_strComment;
    String m_strDescription;
    String m_strIgnored;
    int m_nExpand = 0;
    int m_nStrictLocks = 1;
    Ref<LinkedListObject> m_deletedDeltas;
    Weak<Object> m_parent;
};

// Names of the keyword expansion modes, by m_nExpand index.
inline constexpr const char* kExpandModes[] = {"kv", "kvl", "k", "v", "o", "b"};
inline constexpr int kExpandModeCount = 6;

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::DeltaArchive>;
