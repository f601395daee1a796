/*
 * Moves text between a link's work file and its archive and keeps the link's status in step. A
 * command settles on one revision and compares the work file with it before anything is
 * overwritten. Archive changes go through a storage opened for rewriting, then commit, then
 * refreshArchive, so that later reads see the new state; the work file is written after that. Most
 * commands end in synchronize, which works out the status. m_sticky carries an answer meant for
 * all files from one call to the next.
 */
#include "rcs/WorkFileCommands.h"

#include "rcs/RcsExpand.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileStreams.h"
#include "platform/runtime/PrivateFolder.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace olv::rcs {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct BoundArchive {
    FileArchive* archive = nullptr;
    Ref<IArchiveStore> store;
};

// The link's archive, read again when its file changed; ERcsArchive code 8 without one.
BoundArchive bindArchive(SourceFile* file, bool create)
{
    if (!file->resolveArchive(create) || !file->getArchive())
        throw ERcsArchive(ArchiveError::NoArchive, file->getPath());
    BoundArchive bound{file->getArchive(), file->getArchive()->getStore()};
    if (!bound.store)
        throw ERcsArchive(ArchiveError::NoArchive, file->getPath());
    bound.archive->refreshArchive();
    return bound;
}

Ref<DeltaArchive> readArchive(const BoundArchive& bound)
{
    return bound.store->openArchive(bound.archive);
}

// Opens a new storage and fills a new DeltaArchive at each call, so after a commit it delivers the
// committed state. In a loop over revisions this is costly.
Bytes revisionBytes(const BoundArchive& bound, const String& revision)
{
    const Ref<RevisionStorage> storage = bound.store->openStorage(bound.archive, kReadArchive);
    const auto out = newByteArrayStream();
    make<DeltaArchive>()->get(storage.get(), revision, out.get());
    return out->takeBytes();
}

// The work file's bytes, none when it does not exist; a file that exists and cannot be read
// throws, so that nothing is written over what could not be looked at.
std::optional<Bytes> readWorkFile(const String& path)
{
    // lstat does not follow a symbolic link, so a link, even a dangling one, is refused as no
    // plain file. Only ENOENT counts as a missing work file; EACCES, for example, throws.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw IOException("cannot look at " + path);
    }
    if (!S_ISREG(st.st_mode))
        throw IOException(path + " is not a plain file");
    return readFileBytes(path);
}

// Equal but for the values of keywords, as check-in compares.
bool sameText(const Bytes& a, const Bytes& b)
{
    if (a == b)
        return true;
    const auto first = make<MemoryInputStream>(a);
    const auto second = make<MemoryInputStream>(b);
    return RcsExpand().compareRevisions(first.get(), second.get(), String(), nullptr) == 0;
}

// By the permission bits: a file the user may write anyway (as root) but that is kept
// read-only is a checked-in copy.
bool isWritable(const String& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The tip of the default branch when no revision is given, else the revision's number.
String resolveNumber(DeltaArchive* archive, const String& revision)
{
    return archive->findDelta(revision.isEmpty() ? archive->tipRev() : revision)->getNumber().toString();
}

// Whether the text is that of some revision of the archive.
bool equalsSomeRevision(const BoundArchive& bound, DeltaArchive* archive, const Bytes& text)
{
    for (Delta* delta : collectDeltas(archive->getTree()))
        if (sameText(text, revisionBytes(bound, delta->getNumber().toString())))
            return true;
    return false;
}

// The revision before this one: on its branch, or the branch point for a branch's first.
String previousNumber(const String& number)
{
    const int dot = number.lastIndexOf('.');
    if (dot < 0)
        return String();
    const int last = Integer::parseInt(number.substring(dot + 1));
    if (last > 1)
        return number.substring(0, dot + 1) + String::valueOf(last - 1);
    const String branch = number.substring(0, dot);
    const int branchDot = branch.lastIndexOf('.');
    return branchDot < 0 ? String() : branch.substring(0, branchDot);
}

void removeWorkFile(const String& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw IOException("cannot delete " + path);
}

Ref<InputStream> streamOf(const Bytes& bytes)
{
    return make<MemoryInputStream>(bytes);
}

String oneLockOf(DeltaArchive* archive, const String& user)
{
    const std::vector<Delta*> locks = archive->getLocksOf(user);
    if (locks.empty())
        throw ERcsArchive(ArchiveError::NotLocked, archive->tipRev());
    return locks.front()->getNumber().toString();
}

// The permission bits of a work file that had `mode`: no write bits, or the owner's alone.
mode_t workFileMode(mode_t mode, bool writable)
{
    // The mask also strips the file-type bits of st_mode: 0100664 becomes 0444, or 0644 when
    // writable. Execute bits stay, so 0755 becomes 0555 or remains 0755.
    mode &= static_cast<mode_t>(07777) & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    return writable ? mode | S_IWUSR : mode;
}

// The work file after a check-in: when it holds the new text already (it was read as `held`
// and no keyword changed), it stays, with its permission bits set, as GNU ci leaves it;
// otherwise it is replaced.
void settleWorkFile(const String& path, const Bytes& held, std::span<const std::uint8_t> text, bool writable)
{
    struct stat st {};
    // chmod comes last, so the permission bits change only once the contents have been found
    // equal. The size check catches a file whose length changed since it was read, and a failing
    // chmod falls through to the replacement.
    if (std::equal(held.begin(), held.end(), text.begin(), text.end()) && ::stat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == held.size() &&
        ::chmod(path.c_str(), workFileMode(st.st_mode, writable)) == 0)
        return;
    replaceWorkFile(path, text, writable);
}

} // namespace

void replaceWorkFile(const String& path, std::span<const std::uint8_t> bytes, bool writable)
{
    struct stat st {};
    // A file that does not exist yet starts from 0644 and so ends as 0444 or 0644.
    writeFileAtomically(path, bytes,
                        workFileMode(::stat(path.c_str(), &st) == 0 ? st.st_mode : 0644, writable));
}

bool mergeTexts(const Bytes& work, const Bytes& base, const Bytes& revision,
                const std::vector<String>& labels, Bytes& merged)
{
    const PrivateFolder folder("olv-merge-");
    // This is the order diff3 expects: mine, older, yours. The labels have to come in the same
    // order. The changes from base to revision are merged into the work text.
    const String paths[] = {folder.path("work"), folder.path("base"), folder.path("revision")};
    writeFileAtomically(paths[0], work);
    writeFileAtomically(paths[1], base);
    writeFileAtomically(paths[2], revision);
    // An argument vector and "--": labels and names reach diff3 as they are.
    std::vector<String> argv{"diff3", "-a", "-m", "-E"};
    for (const String& label : labels)
        argv.insert(argv.end(), {"-L", label});
    argv.insert(argv.end(), {"--", paths[0], paths[1], paths[2]});
    Ref<Process> process;
    try {
        process = Runtime::getRuntime().exec(argv);
    } catch (const EProcessStart& e) {
        throw IOException("diff3 cannot be run: " + e.getMessage());
    }
    process->getOutputStream()->close();
    merged = readAll(*process->getInputStream());
    const Bytes errors = readAll(*process->getErrorStream());
    const int status = process->waitFor();
    // diff3 exits with 0 when there were no conflicts, 1 when it marked some in the output and 2
    // on trouble. Status 1 is therefore a result, and the merged text is usable.
    if (status != 0 && status != 1)
        throw IOException("diff3 failed: " + String(std::string(errors.begin(), errors.end())));
    return status == 1;
}

std::vector<Ref<SourceFile>> linksOf(Project* folder, bool recursive)
{
    std::vector<Ref<SourceFile>> links;
    // A queue gives the folder's own links first, then those of its direct sub-folders, then the
    // level below. Sets that are no Project are not entered, and files that are no SourceFile are
    // passed over.
    std::vector<Project*> folders{folder};
    while (!folders.empty()) {
        Project* next = folders.front();
        folders.erase(folders.begin());
        if (LinkedListObject* files = next->getFiles())
            for (const Ref<Object>& file : *files)
                if (auto* link = dynamic_cast<SourceFile*>(file.get()))
                    links.emplace_back(link);
        if (!recursive)
            continue;
        if (LinkedListObject* sets = next->getFileSets())
            for (const Ref<Object>& set : *sets)
                if (auto* child = dynamic_cast<Project*>(set.get()))
                    folders.push_back(child);
    }
    return links;
}

bool WorkFileCommands::mayReplace(const String& path)
{
    // Answer 1 replaces this file, 3 this and the later ones, 4 keeps this and the later ones, and
    // another answer keeps just this one. No method here clears m_sticky, so a 3 or 4 holds across
    // commands on the same object.
    if (m_sticky == 3 || m_sticky == 4)
        return m_sticky == 3;
    // Nobody to ask: the file stays.
    const int answer = m_ask ? m_ask(path) : 2;
    if (answer == 3 || answer == 4)
        m_sticky = answer;
    return answer == 1 || answer == 3;
}

bool WorkFileCommands::get(SourceFile* file, const GetOptions& options)
{
    m_conflicts = false;
    const BoundArchive bound = bindArchive(file, false);
    const Ref<DeltaArchive> archive = readArchive(bound);
    const String number = resolveNumber(archive.get(), options.revision);
    const Bytes text = revisionBytes(bound, number);
    const String path = file->getPath();
    const std::optional<Bytes> work = readWorkFile(path);
    bool writable = options.makeWritable;
    if (work && !sameText(*work, text)) {
        // A differing work file is replaced without a question only when it is read-only and
        // matches some stored revision, as its text can then be got again. isWritable stands first
        // because it can spare retrieving the revisions.
        const bool changed = isWritable(path) || !equalsSomeRevision(bound, archive.get(), *work);
        if (changed) {
            switch (options.replace) {
            case ReplaceWritable::Replace:
                break;
            case ReplaceWritable::Skip:
                return false;
            case ReplaceWritable::Merge: {
                const String base = previousNumber(number);
                // Despite its name this is diff3's base in both cases: the revision the user has
                // locked, say 1.3 when 1.5 is got, or else the one from previousNumber. For 1.1
                // without a lock it is empty, and the command throws before the work file is
                // touched.
                const String locked = archive->getLocksOf(file->getUserName()).empty()
                                          ? base
                                          : oneLockOf(archive.get(), file->getUserName());
                if (locked.isEmpty())
                    throw ERcsArchive(ArchiveError::RevisionNotFound, "before " + number);
                Bytes merged;
                m_conflicts = mergeTexts(*work, revisionBytes(bound, locked), text,
                                         {file->getFileName(), locked, number}, merged);
                replaceWorkFile(path, merged, true);
                // synchronize does not assign kStatusDiffMerge, so after conflicts the status is
                // set directly; a later synchronize replaces it.
                if (m_conflicts)
                    file->setStatus(kStatusDiffMerge);
                else
                    synchronize(file);
                return true;
            }
            case ReplaceWritable::Ask:
                if (!mayReplace(path))
                    return false;
                break;
            }
        }
    }
    // Reached for an equal work file too, which is rewritten with the retrieved text and gets the
    // wanted permission bits.
    replaceWorkFile(path, text, writable);
    synchronize(file);
    return true;
}

bool WorkFileCommands::checkOut(SourceFile* file, const CheckOutOptions& options)
{
    m_conflicts = false;
    const BoundArchive bound = bindArchive(file, false);
    const Ref<DeltaArchive> read = readArchive(bound);
    const String number = resolveNumber(read.get(), options.revision);
    const String path = file->getPath();
    if (!options.noLocalCopy) {
        const std::optional<Bytes> work = readWorkFile(path);
        if (work && !sameText(*work, revisionBytes(bound, number)) &&
            (isWritable(path) || !equalsSomeRevision(bound, read.get(), *work))) {
            // Merge is not carried out here: like Ask, it goes to mayReplace. The question comes
            // before the lock is taken, so a refusal leaves the archive unchanged.
            if (options.replace == ReplaceWritable::Skip ||
                (options.replace != ReplaceWritable::Replace && !mayReplace(path)))
                return false;
        }
    }
    // A revision the user holds already is only got again, as co -l does.
    if (read->isLocked(read->findDelta(number), file->getUserName()) == 1) {
        if (!options.noLocalCopy)
            replaceWorkFile(path, revisionBytes(bound, number), true);
        synchronize(file);
        return true;
    }
    const Ref<RevisionStorage> storage = bound.store->openStorage(bound.archive, kRewriteArchive);
    const auto out = newByteArrayStream();
    // The text goes to memory first and reaches the work file after the commit, so a failed commit
    // leaves the work file as it was.
    make<DeltaArchive>()->checkOut(file->getUserName(), storage.get(), number,
                                   options.noLocalCopy ? nullptr : out.get());
    storage->commit();
    bound.archive->refreshArchive();
    if (!options.noLocalCopy)
        replaceWorkFile(path, out->bytes(), true);
    synchronize(file);
    return true;
}

bool WorkFileCommands::checkIn(SourceFile* file, const CheckInOptions& options)
{
    const String path = file->getPath();
    const std::optional<Bytes> work = readWorkFile(path);
    if (!work)
        throw IOException("no work file " + path);
    const String user = file->getUserName();
    // Asked before bindArchive, which is told to create and could change the answer. It decides
    // between adding to an archive, which needs the user's lock, and starting one, which does not.
    const bool existed = file->resolveArchive(false) && file->getArchive() && file->getArchive()->exists();
    const BoundArchive bound = bindArchive(file, true);
    String number;
    {
        const Ref<RevisionStorage> storage =
            bound.store->openStorage(bound.archive, existed ? kRewriteArchive : kCreateArchive);
        const auto archive = make<DeltaArchive>();
        const Ref<InputStream> text = streamOf(*work);
        Delta* made = nullptr;
        if (existed) {
            if (!bound.archive->load())
                throw ERcsArchive(ArchiveError::NoArchive, file->getPath());
            const String base = oneLockOf(bound.archive->getDeltaArchive(), user);
            made = archive->checkIn(user, storage.get(), base, options.label, text.get(), options.comment,
                                    options.version);
        } else {
            made = archive->initNew(user, storage.get(), options.version, options.label, text.get(),
                                    options.comment);
        }
        // The archive and the storage are local to this block, so the number is copied out before
        // they go.
        number = made->getNumber().toString();
        storage->commit();
    }
    bound.archive->refreshArchive();
    // keepCheckedOut wins when removeLocalCopy is set as well. The lock is taken by a second
    // commit; should that fail, the new revision is in the archive already and the work file is
    // still untouched.
    if (options.keepCheckedOut) {
        const Ref<RevisionStorage> storage = bound.store->openStorage(bound.archive, kRewriteArchive);
        const auto out = newByteArrayStream();
        make<DeltaArchive>()->checkOut(user, storage.get(), number, out.get());
        storage->commit();
        bound.archive->refreshArchive();
        settleWorkFile(path, *work, out->bytes(), true);
    } else if (options.removeLocalCopy) {
        removeWorkFile(path);
    } else {
        settleWorkFile(path, *work, revisionBytes(bound, number), false);
    }
    // The work file is the new revision: up to date when that is the tip.
    if (!options.removeLocalCopy && bound.archive->load() &&
        bound.archive->getDeltaArchive()->tipRev() == number)
        file->setStatus(SourceFile::kUpToDate);
    else
        synchronize(file);
    return true;
}

bool WorkFileCommands::undoCheckOut(SourceFile* file, UndoLocalCopy localCopy)
{
    const BoundArchive bound = bindArchive(file, false);
    const String user = file->getUserName();
    const Ref<DeltaArchive> read = readArchive(bound);
    const String number = oneLockOf(read.get(), user);
    const String path = file->getPath();
    Bytes text;
    if (localCopy != UndoLocalCopy::Leave) {
        const std::optional<Bytes> work = readWorkFile(path);
        text = revisionBytes(bound, number);
        // Unlike in get, being writable does not count, as a checked-out file normally is. With
        // 1.4 locked, a file equal to 1.2 is replaced without a question; only text found in no
        // revision is asked about. A refusal returns before the lock is removed.
        const bool lost = work && !sameText(*work, text) && !equalsSomeRevision(bound, read.get(), *work);
        if (lost && localCopy != UndoLocalCopy::Replace && !mayReplace(path))
            return false;
    }
    const Ref<RevisionStorage> storage = bound.store->openStorage(bound.archive, kRewriteArchive);
    make<DeltaArchive>()->undoCheckOut(user, storage.get(), number);
    storage->commit();
    bound.archive->refreshArchive();
    if (localCopy == UndoLocalCopy::Delete)
        removeWorkFile(path);
    else if (localCopy != UndoLocalCopy::Leave)
        replaceWorkFile(path, revisionBytes(bound, number), false);
    synchronize(file);
    return true;
}

int WorkFileCommands::synchronize(SourceFile* file)
{
    if (!file->resolveArchive(false) || !file->getArchive()) {
        file->setStatus(SourceFile::kNoArchive);
        return SourceFile::kNoArchive;
    }
    const String path = file->getPath();
    const std::optional<Bytes> work = readWorkFile(path);
    if (!work) {
        file->setStatus(1);
        return 1;
    }
    const BoundArchive bound = bindArchive(file, false);
    const Ref<DeltaArchive> archive = readArchive(bound);
    Delta* tip = archive->findDelta(archive->tipRev());
    // The order of the tests decides: a file equal to the tip is up to date even when locked, and
    // one equal to an older revision is kDiffLocked while the user holds a lock.
    int status = kStatusDiffUnlocked;
    if (sameText(*work, revisionBytes(bound, tip->getNumber().toString()))) {
        status = SourceFile::kUpToDate;
    } else if (!archive->getLocksOf(file->getUserName()).empty()) {
        status = SourceFile::kDiffLocked;
    } else if (const Branch* branch = tip->getParent()) {
        for (int i = 0; i < branch->getDeltaCount() && status != SourceFile::kDiffOld; ++i) {
            const Delta* delta = branch->getDelta(i);
            if (delta != tip && sameText(*work, revisionBytes(bound, delta->getNumber().toString())))
                status = SourceFile::kDiffOld;
        }
    }
    file->setStatus(status);
    return status;
}

void WorkFileCommands::addLabel(SourceFile* file, const String& label, const String& revision)
{
    const BoundArchive bound = bindArchive(file, false);
    const Ref<RevisionStorage> storage = bound.store->openStorage(bound.archive, kRewriteArchive);
    // The archive's addLabel takes the revision before the label, the reverse of this method's own
    // order. The work file and the link's status are not touched.
    make<DeltaArchive>()->addLabel(storage.get(), revision, label);
    storage->commit();
    bound.archive->refreshArchive();
}

Bytes WorkFileCommands::revisionText(SourceFile* file, const String& revision)
{
    const BoundArchive bound = bindArchive(file, false);
    // The temporary reference from readArchive lives until the whole expression is done, so the
    // bare pointer stays valid while resolveNumber runs. An empty revision gives the tip.
    return revisionBytes(bound, resolveNumber(readArchive(bound).get(), revision));
}

} // namespace olv::rcs
