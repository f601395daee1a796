// What a caller does with an archive over a storage it opened: get, check out, undo a
// check-out, start a new archive, check in, compare, diff, test and read. None of them commits
// or rolls the storage back; the caller does, and discards the archive after a failure.
#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/RcsExpand.h"
#include "rcs/RevisionStorage.h"

#include "platform/runtime/FileSystem.h"

namespace olv::rcs {

namespace {

// Names the archive text holds as words: a name that could be taken for a revision number, or
// that holds a separator of the format, would make an archive no reader opens.
bool isArchiveWord(const String& name)
{
    // An empty name also has no character outside the set, so it is refused together with "1" and
    // "1.2"; "v1.2" goes on to the next test.
    const std::string_view text = name.view();
    if (text.find_first_not_of("0123456789.") == std::string_view::npos)
        return false;
    for (const char c : text) {
        // Where char is signed, a byte above 0x7f would be negative and fall under the 0x20 test;
        // the cast lets names in UTF-8 or another 8-bit encoding through.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || std::string_view(" :;@$,").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// An empty user is refused here, because isArchiveWord refuses it.
void checkUserName(const String& user)
{
    if (!isArchiveWord(user))
        throwRcsError("invalid user name '%s'", user.c_str());
}

// An empty symbol means that no name is wanted and passes, so a caller that needs one has to test
// for it first, as addLabel does.
void checkSymbolName(const String& symbol)
{
    if (!symbol.isEmpty() && !isArchiveWord(symbol))
        throw ERcsArchive(ArchiveError::InvalidSymbol, symbol);
}

// The revision text a RevisionStorage's RevisionText is released after.
struct TextUse {
    // The reference is held for the scope of the TextUse, so it is let go on a throw as well as on
    // a normal return.
    Ref<RevisionText> text;
    explicit TextUse(RevisionStorage* storage) : text(storage->getRevisionText()) {}
    RevisionText* get() const { return text.get(); }
};

} // namespace

// Fills this archive from the storage first, since symbolic names and the tree exist only after
// that. An empty revision leaves the number empty, which getRevisionList takes as the trunk's
// head. The chain receives the revisions the text is rebuilt through, and callers pass it on to
// RcsExpand.
Delta* DeltaArchive::resolveRevision(RevisionStorage* storage, const String& revision,
                                     LinkedListObject* chain)
{
    storage->readArchive(this);
    DotNo number;
    if (!revision.isEmpty())
        expandSymbol(revision, number);
    Delta* delta = m_tree->getRevisionList(&number, chain);
    if (!delta)
        throw ERcsArchive(ArchiveError::RevisionNotFound, revision);
    return delta;
}

String DeltaArchive::archiveName(RevisionStorage* storage)
{
    String name;
    return storage->getArchiveName(name);
}

Delta* DeltaArchive::get(RevisionStorage* storage, const String& revision, OutputStream* out)
{
    const auto chain = make<LinkedListObject>();
    Delta* delta = resolveRevision(storage, revision, chain.get());
    const TextUse rt(storage);
    RcsExpand(archiveName(storage), this, false).buildRevision(rt.get(), chain.get(), delta, out, true);
    return delta;
}

Delta* DeltaArchive::checkOut(const String& user, RevisionStorage* storage, const String& revision,
                              OutputStream* out)
{
    checkUserName(user);
    const auto chain = make<LinkedListObject>();
    Delta* delta = resolveRevision(storage, revision, chain.get());
    checkAccessList(user, false);
    // The holder's own second check-out is refused too. addLock would just answer 0 for it, so the
    // test has to stand here.
    if (const String& holder = delta->getLockedBy(); !holder.isEmpty()) {
        if (holder == user)
            throw ERcsArchive(ArchiveError::CheckedOut);
        throw ERcsArchive(ArchiveError::CheckedOutBy, holder);
    }
    // The storage hears of a change before the archive makes it: one that cannot store it (a
    // compound-file archive) refuses while nothing has changed.
    storage->setChangedRevision(delta);
    // The lock is entered before the text is built. If the build then fails, the lock stays in
    // memory, which is why the caller must discard the archive.
    addLock(delta, user);
    const TextUse rt(storage);
    // Without out the revision is only locked and no text is built.
    if (out)
        RcsExpand(archiveName(storage), this, true).buildRevision(rt.get(), chain.get(), delta, out, true);
    return delta;
}

Delta* DeltaArchive::undoCheckOut(const String& user, RevisionStorage* storage, const String& revision)
{
    storage->readArchive(this);
    checkAccessList(user, false);
    Delta* delta = nullptr;
    if (!revision.isEmpty()) {
        DotNo number;
        expandSymbol(revision, number);
        // No chain is collected, as no text is rebuilt here. Whether the user really holds this
        // lock is left to removeLock, which throws if not.
        delta = m_tree->findDelta(&number);
    } else {
        // With no lock held, delta stays null and the error below carries an empty revision. With
        // locks on both 1.2 and 1.3, findLock itself fails, so the user must name one.
        findLock(&delta, user);
    }
    if (!delta)
        throw ERcsArchive(ArchiveError::RevisionNotFound, revision);
    storage->setChangedRevision(delta);
    removeLock(delta, user);
    return delta;
}

Delta* DeltaArchive::initNew(const String& author, RevisionStorage* storage, const String& revision,
                             const String& symbol, InputStream* text, const String& log)
{
    // Both names are tested before initHead touches the tree, so a bad one leaves the archive as
    // it was.
    checkUserName(author);
    checkSymbolName(symbol);
    const DotNo number(revision);
    if (number.length() > 2)
        throw ERcsArchive("initHead failed for " + revision);
    Delta* delta = initHead(&number);
    if (!delta)
        throw ERcsArchive("initHead failed for " + revision);
    delta->setAuthor(author);
    delta->setLog(log);
    if (!symbol.isEmpty())
        addSymbol(delta->getNumber().toString(), symbol, true);
    storage->addRevision(delta);
    const TextUse rt(storage);
    // The false stores the text whole; checkIn passes true where it stores a script.
    rt.get()->writeRevision(delta, text, false);
    return delta;
}

Delta* DeltaArchive::checkIn(const String& user, RevisionStorage* storage, const String& revision,
                             const String& symbol, InputStream* text, const String& log, const String& number)
{
    checkUserName(user);
    checkSymbolName(symbol);
    const auto chain = make<LinkedListObject>();
    Delta* base = resolveRevision(storage, revision, chain.get());
    // With 1.4 as head, a number such as 2.1 is accepted for base 1.4 but not for base 1.2. The
    // base is resolved first, so an empty revision counts as the head here.
    if (!number.isEmpty() && base != m_tree->getHeadDelta())
        throwRcsError("revision %s: a number is only given to a revision after the head", number.c_str());
    checkAccessList(user, false);
    // Lock failures come before anything changes.
    if (const int locked = isLocked(base, user); locked <= 0) {
        if (locked < 0)
            throw ERcsArchive(ArchiveError::LockedBy, base->getNumber().toString(), base->getLockedBy());
        throw ERcsArchive(ArchiveError::NotLocked, base->getNumber().toString());
    }

    // The new text, read twice; the script is made before the archive changes, so that an
    // unchanged text or a failing diff leaves it as it was.
    const auto work = newByteArrayStream();
    RcsExpand::copyStream(text, work.get());
    // The diff reads this stream; the write of a new head further down asks the buffer for another
    // one.
    const Ref<InputStream> workText = work->getInputStream();
    // Must be taken before the new revision is entered. With base 1.4 as head, 1.5 is the head
    // afterwards, and the same test would then send the new text down the script path.
    const bool head = base == m_tree->getHeadDelta();
    String path;
    storage->getArchivePath(path);
    Ref<InputStream> script;
    {
        const TextUse rt(storage);
        // For a head the script leads from the new text back to the base, otherwise from the base
        // forward to the new text. The block ends the use of this revision text before the storage
        // is changed.
        script = RcsExpand().getDiff(rt.get(), path, base, chain.get(), workText.get(), head);
    }
    if (!script)
        throw ERcsArchive(ArchiveError::NotChanged);

    storage->setChangedRevision(base);
    // The lock ends with the check-in and is not passed on to the new revision, so the user has to
    // check out again to continue.
    removeLock(base, user);
    const DotNo given(number);
    // Without a number the tree picks the one that follows the base; a given number goes through
    // initHead, which makes a trunk head of it.
    Delta* delta = number.isEmpty() ? m_tree->newDelta(base) : initHead(&given);
    delta->setAuthor(user);
    delta->setLog(log);
    if (!symbol.isEmpty())
        addSymbol(delta->getNumber().toString(), symbol, true);
    storage->addRevision(delta);
    const TextUse rt(storage);
    if (head) {
        // After both writes the new head alone is whole: 1.5 holds its full text, and 1.4 holds
        // the script that turns 1.5 back into 1.4.
        rt.get()->writeRevision(delta, work->getInputStream().get(), false);
        rt.get()->writeRevision(base, script.get(), true);
    } else {
        // The new text goes where the walk to its base leaves it, as a rebuild would.
        for (int i = 0; i < chain->size(); ++i)
            rt.get()->openRevisionText(chain->getAs<Delta>(i), false);
        rt.get()->writeRevision(delta, script.get(), true);
    }
    return delta;
}

Delta* DeltaArchive::addLabel(RevisionStorage* storage, const String& revision, const String& name)
{
    // Tested here because checkSymbolName lets an empty name pass.
    if (name.isEmpty())
        throw ERcsArchive(ArchiveError::InvalidSymbol, name);
    checkSymbolName(name);
    storage->readArchive(this);
    // tipRev depends on the default branch, so the archive has to be read before. If that branch
    // has no revision, the empty answer makes findDelta take the head.
    Delta* delta = findDelta(revision.isEmpty() ? tipRev() : revision);
    storage->setChangedRevision(delta);
    // The name is bound to the revision's own full number, not to the text the caller wrote. With
    // force off, a name already bound to another revision is refused.
    addSymbol(delta->getNumber().toString(), name, false);
    return delta;
}

bool DeltaArchive::compareChanged(RevisionStorage* storage, const String& revision, InputStream* work)
{
    const auto text = newByteArrayStream();
    get(storage, revision, text.get());
    // get has also read the archive by now, so m_strComment is the one from the storage; it must
    // not be fetched before that call.
    return RcsExpand().compareRevisions(work, text->getInputStream().get(), m_strComment, nullptr) != 0;
}

Ref<InputStream> DeltaArchive::getDiff(RevisionStorage* storage, const String& revision, InputStream* work,
                                       bool reverse)
{
    storage->readArchive(this);
    // Built straight from the text, so symbolic names are not resolved as they are in
    // resolveRevision.
    const DotNo number(revision);
    const auto chain = make<LinkedListObject>();
    Delta* delta = m_tree->getRevisionList(&number, chain.get());
    if (!delta)
        throw ERcsArchive(ArchiveError::RevisionNotFound, revision);
    String path;
    storage->getArchivePath(path);
    const TextUse rt(storage);
    return RcsExpand().getDiffInBuffer(rt.get(), path, delta, chain.get(), work, reverse);
}

bool DeltaArchive::testArchive(RevisionStorage* storage, bool repair)
{
    Ref<DeltaArchive> scratch;
    DeltaArchive* filled = this;
    if (repair) {
        // A repair has to work on this archive, because the caller commits what is left in it.
        // Without repair a scratch archive takes the content instead.
        removeAll();
    } else {
        scratch = make<DeltaArchive>();
        filled = scratch.get();
    }
    storage->readArchive(filled);
    const TextUse rt(storage);
    bool intact = true;
    const Ref<LinkedListObject> trunk = filled->getTree()->getAllDeltas();
    for (int i = 0; i < trunk->size(); ++i) {
        auto* delta = trunk->getAs<Delta>(i);
        if (!delta || delta->getParent() != filled->getTree())
            continue;
        try {
            // Only ERcs counts as a damaged revision; another kind of exception leaves the method
            // even during a repair.
            rt.get()->openRevisionText(delta, false);
        } catch (const ERcs&) {
            if (!repair)
                throw;
            // Side branches sprouting from the revision go with it. Removed revisions stay alive
            // until the archive is emptied, so the pointers in the list remain valid.
            filled->removeDelta(delta);
            intact = false;
        }
    }
    return intact;
}

// Every std::exception, from a file that won't open to a text that won't parse, becomes false. The
// archive may then be partly filled and should not be used.
bool DeltaArchive::readFile(const String& path)
{
    try {
        const Ref<InputStream> in = globalFileSystem().openInputStream(path);
        const Ref<RevisionStorage> storage = openRcsArchiveFile(path, path, in.get(), nullptr);
        storage->readArchive(this);
        in->close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace olv::rcs
