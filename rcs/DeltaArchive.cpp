/*
 * Manages an archive's administrative data around its revision tree: locks, symbolic names, access
 * list and default branch. Locks and symbols are each kept in an ordered vector with an index from
 * key to position, and the index must be rebuilt whenever positions shift. Requests for a revision
 * pass through expandSymbol, which turns names into numbers, and then to the trunk, which finds
 * the delta. Loading adopts and relinks the tree first, then fills the tables with the put
 * methods, and last copies the lock holders into the deltas.
 */
#include "rcs/DeltaArchive.h"

#include "rcs/ERcs.h"
#include "rcs/RcsCharClass.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectFields.h"

#include <unordered_set>

namespace olv::rcs {

// Starts with an empty trunk because methods such as tipRev and findDelta use m_tree without a
// null test.
DeltaArchive::DeltaArchive()
{
    adoptTree(make<MainBranch>());
}

DeltaArchive::~DeltaArchive()
{
    deleteDeletedDeltas();
}

// serialize writes its own sequence of values and does not go through these declarations. The lock
// and symbol tables are not declared here; serialize handles them itself.
void DeltaArchive::declareFields(ObjectFields& fields)
{
    fields.addString("m_strDefaultBranch", 64, &DeltaArchive::m_strDefaultBranch);
    fields.addList("m_lstAccess", "String", &DeltaArchive::m_lstAccess);
    fields.addObject("m_tree", "MainBranch", &DeltaArchive::m_tree);
    fields.addString("m_strComment", 0, &DeltaArchive::m_strComment);
    fields.addString("m_strDescription", 0, &DeltaArchive::m_strDescription);
    fields.addString("m_strIgnored", 0, &DeltaArchive::m_strIgnored);
    fields.addInteger("m_nExpand", &DeltaArchive::m_nExpand);
    fields.addInteger("m_nStrictLocks", &DeltaArchive::m_nStrictLocks);
    fields.addList("m_deletedDeltas", "Delta", &DeltaArchive::m_deletedDeltas);
    fields.addObject("m_parent", "Object", &DeltaArchive::m_parent).setParent();
}

// ---- locks ----

int DeltaArchive::findLockIndex(const Delta* delta) const
{
    const auto it = m_lockIndex.find(delta);
    return it == m_lockIndex.end() ? -1 : static_cast<int>(it->second);
}

// An insertion at the front or an erasure moves other entries, so every stored position is
// computed again. Without this a lookup would reach another revision's lock.
void DeltaArchive::rebuildLockIndex()
{
    m_lockIndex.clear();
    for (std::size_t i = 0; i < m_locks.size(); ++i)
        m_lockIndex[m_locks[i].delta.get()] = i;
}

// Gives 1 when the user holds the lock, -1 when someone else does, and 0 when there is none. An
// entry with an empty user counts as no lock.
int DeltaArchive::isLocked(const Delta* delta, const String& user) const
{
    const int i = findLockIndex(delta);
    if (i < 0 || m_locks[static_cast<std::size_t>(i)].user.isEmpty())
        return 0;
    return m_locks[static_cast<std::size_t>(i)].user == user ? 1 : -1;
}

// Meant for requests that name no revision: it works only when the user's lock is unambiguous. A
// second match throws before out is written; with no match out receives null and the result is 0.
int DeltaArchive::findLock(Delta** out, const String& user) const
{
    Delta* found = nullptr;
    for (const Lock& lock : m_locks) {
        if (lock.user != user)
            continue;
        if (found)
            throwRcsError("multiple revisions locked by %s; please specify one", user.c_str());
        found = lock.delta.get();
    }
    if (out)
        *out = found;
    return found ? 1 : 0;
}

std::vector<Delta*> DeltaArchive::getLocksOf(const String& user) const
{
    std::vector<Delta*> held;
    for (const Lock& lock : m_locks)
        if (lock.user == user)
            held.push_back(lock.delta.get());
    return held;
}

// Returns 1 for a new lock and 0 when the user already holds it, which makes a repeated call
// harmless; another holder raises an error.
int DeltaArchive::addLock(Delta* delta, const String& user)
{
    const int i = findLockIndex(delta);
    if (i >= 0) {
        const String& holder = m_locks[static_cast<std::size_t>(i)].user;
        if (holder == user)
            return 0;
        throwRcsError("Revision %s is already locked by %s.", delta->getNumber().text().c_str(),
                      holder.c_str());
    }
    // New locks go to the front, which shifts all the others, hence the full rebuild. The entry
    // holds a reference, so the delta lives at least as long as its lock.
    m_locks.insert(m_locks.begin(), Lock{Ref<Delta>(delta), user});
    rebuildLockIndex();
    // The delta carries a copy of the holder's name, which must change together with the table.
    delta->m_strLockedBy = user;
    return 1;
}

// Only a lock held by this very user gets past the switch. That result also proves that the index
// has an entry, so the later at() calls succeed.
void DeltaArchive::removeLock(Delta* delta, const String& user)
{
    switch (isLocked(delta, user)) {
    case -1:
        throw ERcsArchive(ArchiveError::LockedBy, delta->getNumber().toString(),
                          m_locks[m_lockIndex.at(delta)].user);
    case 0:
        throw ERcsArchive(ArchiveError::NotLocked, delta->getNumber().toString());
    default:
        break;
    }
    m_locks.erase(m_locks.begin() + static_cast<std::ptrdiff_t>(m_lockIndex.at(delta)));
    rebuildLockIndex();
    delta->m_strLockedBy = String();
}

// Sets holders but clears none. Deltas without a lock must have been cleared before, as relinkTree
// does during loading.
void DeltaArchive::updateLockedBy()
{
    for (const Lock& lock : m_locks)
        lock.delta->m_strLockedBy = lock.user;
}

// Table entry for loading: it appends, so the stored order is kept and one new index entry is
// enough. A repeated revision takes the later user in its old position. The delta's own copy of
// the holder is left to updateLockedBy.
void DeltaArchive::putLock(Delta* delta, const String& user)
{
    const int i = findLockIndex(delta);
    if (i >= 0) {
        m_locks[static_cast<std::size_t>(i)].user = user;
        return;
    }
    m_lockIndex[delta] = m_locks.size();
    m_locks.push_back(Lock{Ref<Delta>(delta), user});
}

// ---- symbols ----

void DeltaArchive::rebuildSymbolIndex()
{
    m_symbolIndex.clear();
    for (std::size_t i = 0; i < m_symbols.size(); ++i)
        m_symbolIndex[m_symbols[i].name] = i;
}

// The pointer refers into m_symbols and is valid only until that table changes.
const String* DeltaArchive::lookupSymbol(const String& name) const
{
    const auto it = m_symbolIndex.find(name);
    return it == m_symbolIndex.end() ? nullptr : &m_symbols[it->second].revision;
}

// A colon separates name and revision in an RCS symbol list, so a name may not contain one.
// Returns 0 when the name already has this revision and 1 when the table changed. Moving a name
// from 1.2 to 1.3 needs force; otherwise it is an error.
int DeltaArchive::addSymbol(const String& revision, const String& name, bool force)
{
    if (name.indexOf(':') >= 0)
        throw ERcsArchive(ArchiveError::InvalidSymbol, name);
    if (const String* bound = lookupSymbol(name)) {
        if (*bound == revision)
            return 0;
        if (!force)
            throwRcsError("symbolic name %s already bound to %s", name.c_str(), bound->c_str());
        // The index still matches the vector here, so it gives the position to erase. After this
        // line bound no longer points to the old revision and must not be used.
        m_symbols.erase(m_symbols.begin() + static_cast<std::ptrdiff_t>(m_symbolIndex.at(name)));
    }
    m_symbols.insert(m_symbols.begin(), Symbol{name, revision});
    rebuildSymbolIndex();
    return 1;
}

// Unlike addSymbol, this appends and so keeps the order of reading. A repeated name keeps its
// position and takes the later revision.
void DeltaArchive::putSymbol(const String& name, const String& revision)
{
    if (const auto it = m_symbolIndex.find(name); it != m_symbolIndex.end()) {
        m_symbols[it->second].revision = revision;
        return;
    }
    m_symbolIndex[name] = m_symbols.size();
    m_symbols.push_back(Symbol{name, revision});
}

// When several names share a revision, the first in the table wins; among names added by addSymbol
// that is the latest. The result is empty when there is none.
String DeltaArchive::findSymbol(const String& revision) const
{
    for (const Symbol& s : m_symbols)
        if (s.revision == revision)
            return s.name;
    return String();
}

void DeltaArchive::removeSymbolsOf(const String& revision)
{
    // The comparison is textual, so the revision must be written just as it is stored in the
    // table.
    std::erase_if(m_symbols, [&](const Symbol& s) { return s.revision == revision; });
    rebuildSymbolIndex();
}

// Reads the source field by field and builds a purely numeric revision in result. With REL bound
// to 1.2, the source REL.1.3 becomes 1.2.1.3. Every failure throws, so the return value is true
// whenever there is one. An empty source fails too, which is why findDelta tests for it first.
bool DeltaArchive::expandSymbol(const String& source, DotNo& target)
{
    const std::string_view text = source.view();
    String result;
    int separators = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = pos;
        bool symbolic = false;
        while (pos < text.size() && isRcsWordChar(rcsCharClass(text[pos]))) {
            // One non-digit character makes the whole field a name; a field of digits alone is
            // never looked up as a symbol.
            symbolic |= rcsCharClass(text[pos]) != RcsCharClass::Digit;
            ++pos;
        }
        const std::string_view token = text.substr(start, pos - start);
        if (symbolic) {
            const String* bound = lookupSymbol(String(token));
            if (!bound)
                throw ERcsArchive(ArchiveError::RevisionNotFound, source);
            result += *bound;
        } else {
            // Reached for a leading dot, as in .1, or a doubled one, as in 1..2.
            if (token.empty())
                throw ERcsArchive(ArchiveError::RevisionNotFound, source);
            // Leading zeros are dropped so that 01.002 becomes 1.2; a field of zeros alone becomes
            // 0.
            const std::size_t nonZero = token.find_first_not_of('0');
            result +=
                String(nonZero == std::string_view::npos ? std::string_view("0") : token.substr(nonZero));
        }
        if (pos == text.size()) {
            target = result;
            return true;
        }
        if (text[pos] != '.')
            throw ERcsArchive(ArchiveError::RevisionNotFound, source);
        // An even number of dots before the last one means that the written fields name a branch.
        // For 1. the count is 0 and the tip of branch 1 is taken; for 1.2. it is 1, and the
        // request is refused because 1.2 is a revision.
        if (pos + 1 == text.size()) {
            // A trailing '.' asks for the newest revision on the branch named so far.
            if (separators % 2 == 1)
                throw ERcsArchive(ArchiveError::RevisionNotFound, source);
            const DotNo branch(result);
            const String tip = m_tree->branchTip(&branch);
            if (tip.isEmpty())
                throw ERcsArchive(ArchiveError::RevisionNotFound, source);
            target = tip;
            return true;
        }
        ++separators;
        result += '.';
        ++pos;
    }
}

// ---- other administration ----

void DeltaArchive::addAccess(const String& user)
{
    if (!m_lstAccess)
        m_lstAccess = make<LinkedListString>();
    m_lstAccess->add(user);
}

// No list at all admits everyone. Once there is a list, a user must be on it, be root, or be let
// through by skip; anyone else gets an error, not a false result.
bool DeltaArchive::checkAccessList(const String& user, bool skip) const
{
    if (skip || !m_lstAccess || user == "root" || m_lstAccess->indexOf(user) >= 0)
        return true;
    throwRcsError("user %s not on the access list", user.c_str());
}

Delta* DeltaArchive::initHead(const DotNo* number)
{
    // Works on a copy, since the number is completed below. Null and empty both mean that none was
    // given: a default branch of 2 then leads to 2.1, and without a default branch the number is
    // 1.1.
    DotNo n = number ? *number : DotNo();
    if (n.isEmpty()) {
        if (!m_strDefaultBranch.isEmpty())
            n = m_strDefaultBranch;
        if (n.isEmpty())
            n = String("1.1");
    }
    if (n.length() == 1)
        n.append(".1");
    // Trunk revisions have two fields. A longer number would belong to a side branch, which has to
    // sprout from an existing revision.
    if (n.length() > 2)
        throwRcsError("Branch point doesn't exist for %s.", n.text().c_str());
    // A number at or below the head would break the trunk's newest-first order.
    if (const Delta* head = m_tree->getHeadDelta(); head && n.compareTo(&head->getNumber()) <= 0)
        throwRcsError("revision %s too low; must be higher than %s", n.text().c_str(),
                      head->getNumber().text().c_str());
    return m_tree->initHead(&n);
}

// Gives the number of the revision that stands for the newest one: the trunk's head, or the tip of
// the default branch when one is set. An empty trunk without a default branch gives an empty
// string.
String DeltaArchive::tipRev()
{
    if (m_strDefaultBranch.isEmpty()) {
        const Delta* head = m_tree->getHeadDelta();
        return head ? head->getNumber().toString() : String();
    }
    const DotNo branch(m_strDefaultBranch);
    return m_tree->branchTip(&branch);
}

Delta* DeltaArchive::findDelta(const String& revision)
{
    // For an empty revision the number stays empty and the trunk makes the choice. A missing delta
    // throws, so callers get a non-null pointer.
    DotNo number;
    if (!revision.isEmpty())
        expandSymbol(revision, number);
    Delta* delta = m_tree->findDelta(&number);
    if (!delta)
        throw ERcsArchive(ArchiveError::RevisionNotFound, revision);
    return delta;
}

// A detached delta is ignored. Otherwise the delta moves from its branch to m_deletedDeltas, which
// keeps pointers to it valid until deleteDeletedDeltas runs. The local reference covers the moment
// between the two, when the branch has already let go of it.
void DeltaArchive::removeDelta(Delta* delta)
{
    Branch* branch = delta->getParent();
    if (!branch)
        return;
    const Ref<Delta> keep(delta);
    branch->removeDelta(delta);
    if (!m_deletedDeltas)
        m_deletedDeltas = make<LinkedListObject>();
    m_deletedDeltas->add(keep);

    // Revisions on side branches of the removed one leave the tree with it; their locks and
    // names would otherwise be written for revisions the archive no longer has.
    std::vector<Delta*> leaving{delta};
    // The vector grows while it is walked, so positions are used instead of iterators, which a
    // push_back could invalidate. Each delta found is visited in turn, and so every level of
    // nested branches is reached.
    for (std::size_t i = 0; i < leaving.size(); ++i)
        for (int b = 0; b < leaving[i]->getBranchCount(); ++b) {
            Branch* side = leaving[i]->getBranch(b);
            for (int d = 0; d < side->getDeltaCount(); ++d)
                leaving.push_back(side->getDelta(d));
        }
    for (Delta* gone : leaving) {
        // The position is looked up anew for each delta, because the erasure before it may have
        // moved the remaining locks.
        if (const int i = findLockIndex(gone); i >= 0) {
            m_locks.erase(m_locks.begin() + i);
            rebuildLockIndex();
        }
        removeSymbolsOf(gone->getNumber().toString());
    }
}

void DeltaArchive::deleteDeletedDeltas()
{
    if (m_deletedDeltas)
        m_deletedDeltas->clear();
}

void DeltaArchive::removeAll()
{
    // Empties the trunk but keeps the object, so m_tree stays non-null.
    m_tree->deleteAll();
    m_strDefaultBranch = String();
    // The list is dropped instead of emptied: checkAccessList admits everyone when there is no
    // list, whereas an existing empty one would refuse all but root.
    m_lstAccess.reset();
    m_symbols.clear();
    m_symbolIndex.clear();
    m_locks.clear();
    m_lockIndex.clear();
    m_nStrictLocks = 1;
    m_nExpand = 0;
    m_strIgnored = String();
    m_strComment = String();
    deleteDeletedDeltas();
}

// The tree must not be null, as it is used at once. Its link back to the archive is not held, so
// the two do not keep each other alive.
void DeltaArchive::adoptTree(Ref<MainBranch> tree)
{
    m_tree = std::move(tree);
    m_tree->setParent(this);
}

// ---- serialisation ----

// Checks that a tree read from an archive is a tree (no branch or revision reached twice) and
// sets every parent link from the structure, whatever the archive said about them.
void DeltaArchive::relinkTree(Archive& ar)
{
    std::unordered_set<const Object*> seen;
    m_tree->m_parent = nullptr;
    std::vector<Branch*> pending{m_tree.get()};
    while (!pending.empty()) {
        Branch* branch = pending.back();
        pending.pop_back();
        // The test comes before the branch's deltas are visited; a cycle in the data would
        // otherwise keep this loop running forever.
        if (!seen.insert(branch).second)
            ar.fail("a branch of the revision tree is reached twice");
        for (int i = 0; i < branch->getDeltaCount(); ++i) {
            Delta* delta = branch->getDelta(i);
            if (!seen.insert(delta).second)
                ar.fail("revision " + delta->toString() + " is reached twice in the revision tree");
            delta->m_parent = branch;
            // A holder stored in the revision is discarded here, and updateLockedBy later fills in
            // those found in the lock table.
            delta->m_strLockedBy = String();
            for (int b = 0; b < delta->getBranchCount(); ++b) {
                Branch* side = delta->getBranch(b);
                side->m_parent = delta;
                pending.push_back(side);
            }
        }
    }
}

// The order of these calls is the storage format, so the storing and loading halves must change
// together. The tree precedes the locks because a lock's revision is checked against the adopted
// tree.
void DeltaArchive::serialize(Archive& ar)
{
    ar.io(m_strDefaultBranch);
    ar.io(m_strComment);
    ar.io(m_strDescription);
    ar.io(m_strIgnored);
    ar.io(m_nExpand);
    ar.io(m_nStrictLocks);
    ar.ioObject(m_lstAccess, "VectorString");
    if (ar.IsStoring()) {
        ar.ioObject(m_tree, "MainBranch");
        ar.writeCount(m_symbols.size());
        for (Symbol& s : m_symbols) {
            ar.io(s.name);
            ar.io(s.revision);
        }
        ar.writeCount(m_locks.size());
        for (Lock& lock : m_locks) {
            ar.writeObject(lock.delta.get());
            ar.io(lock.user);
        }
        return;
    }

    // Modes run from 0 to kExpandModeCount - 1.
    if (m_nExpand < 0 || m_nExpand >= kExpandModeCount)
        ar.fail(String::format("keyword expansion mode %d", m_nExpand));
    if (m_nStrictLocks != 0 && m_nStrictLocks != 1)
        ar.fail(String::format("strict-locking flag %d", m_nStrictLocks));
    // Read into a local reference first, so that a missing tree is reported before adoptTree would
    // use it.
    Ref<MainBranch> tree;
    ar.ioObject(tree, "MainBranch");
    if (!tree)
        ar.fail("the archive has no revision tree");
    adoptTree(std::move(tree));
    // Has to run before the locks are read: getMainBranch climbs the parent links that are set
    // here.
    relinkTree(ar);

    m_symbols.clear();
    m_symbolIndex.clear();
    const std::size_t symbols = ar.readCount(8);
    for (std::size_t i = 0; i < symbols; ++i) {
        String name, revision;
        ar.io(name);
        ar.io(revision);
        if (name.indexOf(':') >= 0)
            ar.fail("symbolic name " + name + " holds a ':'");
        // If a name occurs twice, the later revision replaces the earlier one.
        putSymbol(name, revision);
    }

    m_locks.clear();
    m_lockIndex.clear();
    const std::size_t locks = ar.readCount(5);
    for (std::size_t i = 0; i < locks; ++i) {
        auto delta = ref_cast<Delta>(ar.readObject("Delta"));
        String user;
        ar.io(user);
        // A revision that is missing, detached or part of another tree is refused, so each lock in
        // the table belongs to a delta of this archive.
        if (!delta || delta->getMainBranch() != m_tree.get())
            ar.fail("a lock names a revision that is not in the tree");
        putLock(delta.get(), user);
    }
    // Each revision's lock holder comes from the lock table, whatever the revision said.
    updateLockedBy();
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::DeltaArchive>;
