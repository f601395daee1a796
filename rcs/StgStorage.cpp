/*
 * Reads a revision archive kept as streams inside one compound file, and can fill such a file from
 * another storage. readArchive deserialises the administration and checks it before it becomes the
 * current archive. StgRevisionText fetches texts through storedText, which keeps what it has read
 * until readArchive or importFrom drops the current archive. nextRevision needs an archive that
 * has been read or imported before. importFrom is the one path that writes streams, while the
 * other revision writes end in refuseWrite.
 */
#include "rcs/StgStorage.h"

#include "rcs/ERcs.h"
#include "rcs/RcsArchiveFile.h"
#include "rcs/RcsCharClass.h"
#include "rcs/RcsRevisionText.h"

#include "archives/StgFileSet.h"
#include "platform/runtime/Archive.h"
#include "platform/runtime/FileSystem.h"
#include "workspace/DataFile.h"

#include <unordered_set>

namespace olv::rcs {

namespace {

[[noreturn]] void refuseWrite()
{
    throw ERcsArchive(String(StgStorage::kReadOnlyMessage));
}

[[noreturn]] void badAdministration(const String& what)
{
    throw ERcsArchive(String(StgStorage::kArchiveStream) + ": " + what);
}

void checkWord(const String& word, const char* what)
{
    if (!isRcsIdentifier(word.view()))
        badAdministration(String(what) + " '" + (word.length() <= 60 ? word : word.substring(0, 60)) +
                          "' is no name an RCS archive can hold");
}

// The revisions of one branch: numbers that fit where they stand, newest first, each once.
void checkBranch(const Branch* branch, std::unordered_set<String>& numbers)
{
    const Delta* first = branch->getTailDelta();
    const Delta* newer = nullptr;
    for (int i = 0; i < branch->getDeltaCount(); ++i) {
        const Delta* delta = branch->getDelta(i);
        checkRevisionNumber(delta->getNumber().text());
        checkRevisionPlacement(delta, branch, first);
        // The set is shared by the whole walk of checkAdministration, so a number that turns up
        // again on another branch is refused too. Streams are named by number: two such revisions
        // would share one text.
        if (!numbers.insert(delta->getNumber().text()).second)
            badAdministration("revision " + delta->toString() + " is in the tree twice");
        // Newest first means strictly falling: 1.3 followed by 1.2 gives a cmpnum above 0 and
        // passes, while 1.2 followed by 1.3 is refused.
        if (newer && cmpnum(newer->getNumber().text().view(), delta->getNumber().text().view()) <= 0)
            badAdministration("revision " + delta->toString() + " stands after " + newer->toString());
        checkWord(delta->getAuthor(), "the author");
        checkWord(delta->getState(), "the state");
        newer = delta;
    }
}

// What the administration of a compound file holds must be what an RCS text archive can
// hold: a tree whose numbers fit together and names that read back. A file made elsewhere,
// or damaged, would otherwise rebuild wrong revisions or convert into an archive no reader
// opens.
void checkAdministration(const DeltaArchive& archive)
{
    try {
        std::unordered_set<String> numbers;
        // The walk keeps its own list of branches instead of calling itself, so very deeply nested
        // branches cannot exhaust the call stack here. A branch is checked before those that
        // spring from its revisions are added.
        std::vector<const Branch*> pending{archive.getTree()};
        while (!pending.empty()) {
            const Branch* branch = pending.back();
            pending.pop_back();
            checkBranch(branch, numbers);
            for (int i = 0; i < branch->getDeltaCount(); ++i)
                for (int b = 0; b < branch->getDelta(i)->getBranchCount(); ++b)
                    pending.push_back(branch->getDelta(i)->getBranch(b));
        }
        if (!archive.getDefaultBranch().isEmpty())
            checkRevisionNumber(archive.getDefaultBranch());
        for (const DeltaArchive::Symbol& symbol : archive.getSymbols()) {
            checkWord(symbol.name, "the symbolic name");
            checkRevisionNumber(symbol.revision);
        }
        for (const DeltaArchive::Lock& lock : archive.getLocks())
            checkWord(lock.user, "the lock holder");
        if (const LinkedListString* access = archive.getAccessList())
            for (const String& user : *access)
                checkWord(user, "the user");
    } catch (const ERcsArchive&) {
        // Must stand before the ERcs handler, which would otherwise put the stream name a second
        // time in front of a message that badAdministration has completed.
        throw;
    } catch (const ERcs& e) {
        badAdministration(e.getMessage());
    }
}

// A compound file that says it deflates its streams has every stream of an archive deflated:
// one stored plain there has a damaged entry, and its deflated bytes would pass for a text.
void checkDeflated(archives::ObjectStg& stg, workspace::DataFile* file)
{
    if (!stg.isCompressed())
        return;
    // A file that is not a StgDataFile, or whose entry yields no stream, passes: only a stream
    // known to be plain is refused.
    const auto* member = dynamic_cast<archives::StgDataFile*>(file);
    archives::StgStream* stream = member ? stg.getStream(member->getEntryIndex()) : nullptr;
    if (stream && !stream->isCompressed())
        throw ERcsArchive("stream " + file->getFileName() + " of a compressed archive is not deflated");
}

} // namespace

// m_root is taken from m_stg because the parameter has been moved from by then; this relies on
// m_stg being declared before m_root. A missing root is refused here, so the other methods use
// m_root without asking.
StgStorage::StgStorage(Ref<archives::ObjectStg> stg, workspace::DataFile* file)
    : m_archiveFile(file), m_stg(std::move(stg)), m_root(m_stg->getRootFileSet())
{
    if (!m_root)
        throw ERcsArchive(ArchiveError::NoArchive);
}

String& StgStorage::getArchivePath(String& out)
{
    return out = m_archiveFile ? m_archiveFile->getFileName() : String();
}

void StgStorage::readArchive(DeltaArchive* archive)
{
    if (m_archive.get() == archive)
        return;
    workspace::DataFile* file = m_root->findDataFile(kArchiveStream);
    if (!file)
        throw ERcsArchive(ArchiveError::NoArchive, kArchiveStream);
    // The old administration and its texts go before the new one is read. If anything below fails,
    // getArchive answers null and the next call reads the stream again instead of taking the early
    // return.
    m_archive = nullptr;
    m_texts.clear();
    try {
        checkDeflated(*m_stg, file);
        const Ref<InputStream> in = file->openInputStream();
        if (!in)
            throw ERcsArchive(ArchiveError::NoArchive, kArchiveStream);
        Archive ar(kArchiveStream, *in);
        archive->serialize(ar);
        checkAdministration(*archive);
    } catch (const ERcs&) {
        archive->removeAll();
        throw;
    } catch (const Throwable& e) {
        archive->removeAll();
        throw ERcsArchive(e.getMessage());
    }
    m_archive = archive;
}

void StgStorage::addRevision(Delta*)
{
    refuseWrite();
}

void StgStorage::setChangedRevision(Delta*)
{
    refuseWrite();
}

void StgStorage::commit()
{
    refuseWrite();
}

Ref<RevisionText> StgStorage::getRevisionText()
{
    return make<StgRevisionText>(this);
}

std::shared_ptr<const String> StgStorage::storedText(Delta* delta)
{
    // The key is the address of the delta, not its number, so deltas of two separately read
    // archives do not share an entry.
    if (const auto it = m_texts.find(delta); it != m_texts.end())
        return it->second.text;
    const String& number = delta->getNumber().text();
    workspace::DataFile* file = number.isEmpty() ? nullptr : m_root->findDataFile(number);
    Ref<InputStream> in;
    try {
        if (file) {
            checkDeflated(*m_stg, file);
            in = file->openInputStream();
        }
        if (!in)
            throw ERcsArchive(ArchiveError::NoArchive, number);
        const std::vector<std::uint8_t> bytes = readAll(*in);
        // The length is passed explicitly, so zero bytes inside a revision survive. Readers share
        // the text, and one still open keeps it after m_texts is cleared.
        auto text = std::make_shared<const String>(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        m_texts.emplace(delta, StoredText{Ref<Delta>(delta), text});
        return text;
    } catch (const ERcs&) {
        throw;
    } catch (const Throwable& e) {
        throw ERcsArchive("revision " + number + ": " + e.getMessage());
    }
}

// Reads the source's administration into a fresh archive, then streams the texts one by one, then
// writes the administration. A compound file not open for writing is refused before the source is
// touched.
void StgStorage::importFrom(RevisionStorage* source)
{
    if (!m_stg->isWritable())
        throw ERcsArchive("The compound file " + m_stg->getName() + " is not open for writing");
    auto archive = make<DeltaArchive>();
    source->readArchive(archive.get());
    m_archive = nullptr;
    m_texts.clear();
    // A name the compound file refuses (a revision number longer than its 31 characters),
    // or a failed write, is told with the stream it concerns.
    const auto writeStream = [&](const String& name, const auto& write) {
        try {
            const Ref<workspace::DataFile> file = m_root->getOrCreateDataFile(name);
            const Ref<OutputStream> out = file ? file->openOutputStream() : nullptr;
            if (!out)
                throw ERcsArchive("The compound file has no stream " + name);
            write(out.get());
            out->close();
        } catch (const ERcs&) {
            throw;
        } catch (const Throwable& e) {
            throw ERcsArchive("stream " + name + ": " + e.getMessage());
        }
    };

    const Ref<RevisionText> rt = source->getRevisionText();
    std::unordered_set<const Delta*> stored;
    for (Ref<LineInputStream> text = rt->nextRevision(); text; text = rt->nextRevision()) {
        const Delta* delta = rt->getCurrentDelta();
        // The first text for a revision wins. Texts without a delta, or whose delta has another
        // main branch than this archive's tree, are passed over.
        if (!delta || delta->getMainBranch() != archive->getTree() || !stored.insert(delta).second)
            continue;
        writeStream(delta->getNumber().text(), [&](OutputStream* out) { text->copyRest(out); });
    }
    // The source may hand out fewer texts than its tree has revisions. This is checked before the
    // administration is written, so that it lists no revision without a text.
    for (const Delta* delta : collectDeltas(archive->getTree()))
        if (!stored.count(delta))
            throw ERcsArchive("The compound-file archive got no text for revision " + delta->toString());

    // Written last: when a conversion into a new file throws earlier, this stream does not exist
    // and readArchive refuses the file.
    writeStream(kArchiveStream, [&](OutputStream* out) {
        Archive ar(kArchiveStream);
        archive->serialize(ar);
        ar.writeTo(*out);
    });
    m_archive = archive;
}

// importFrom closes its streams but does not call this, so a conversion needs it as its last step.
void StgStorage::flush()
{
    try {
        m_stg->flush();
    } catch (const Throwable& e) {
        throw ERcsArchive("The compound file " + m_stg->getName() +
                          " could not be written: " + e.getMessage());
    }
}

// ---- StgRevisionText ----

Ref<LineInputStream> StgRevisionText::openRevisionText(Delta* target, bool)
{
    if (!target)
        throw ERcsArchive(ArchiveError::RevisionNotFound);
    auto text = m_storage->storedText(target);
    m_current = target;
    return make<RcsStringReader>(std::move(text));
}

Ref<LineInputStream> StgRevisionText::openRevision(Delta* target, Delta*)
{
    return target ? openRevisionText(target, true) : nullptr;
}

Ref<LineInputStream> StgRevisionText::nextRevision()
{
    if (!m_walking) {
        const DeltaArchive* archive = m_storage->getArchive();
        if (!archive)
            throw ERcsArchive("The archive has not been read");
        for (Delta* delta : deltaTextOrder(archive->getTree()))
            m_order.emplace_back(delta);
        m_walking = true;
    }
    if (m_next >= m_order.size())
        return nullptr;
    // The position moves on before the text is fetched: after an exception the next call continues
    // with the following revision. At the end m_current still names the last one handed out.
    Delta* delta = m_order[m_next++].get();
    auto text = m_storage->storedText(delta);
    m_current = delta;
    return make<RcsStringReader>(std::move(text));
}

void StgRevisionText::writeRevision(Delta*, InputStream*, bool)
{
    refuseWrite();
}

// ---- opening ----

Ref<RevisionStorage> openStgArchiveFile(const String&, workspace::DataFile* file, int mode, InputStream* in)
{
    if (!in)
        return nullptr;
    Ref<archives::ObjectStg> stg;
    try {
        stg = archives::openStgByteArray(file, in);
    } catch (const Throwable&) {
        return nullptr;
    }
    if (!stg || !stg->getRootFileSet())
        return nullptr;
    // When writing was asked for but canWrite says no, the storage is returned all the same, and
    // importFrom refuses later if the file is not writable.
    if (mode != kReadArchive && stg->canWrite())
        stg->setWritable(true);
    return make<StgStorage>(stg, file);
}

Ref<RevisionStorage> openStgArchiveFile(const String& name, workspace::DataFile* file, int mode)
{
    if (mode != kCreateArchive) {
        if (!globalFileSystem().exists(file->getPath()))
            return nullptr;
        Ref<InputStream> in;
        try {
            in = file->openInputStream();
        } catch (const Exception&) {
            return nullptr;
        }
        return openStgArchiveFile(name, file, mode, in.get());
    }
    const String path = file->getPath();
    // Has to come before createStgFile, so that an archive already at this path is refused before
    // a new file is made.
    refuseExistingArchive(path);
    const Ref<archives::ObjectStg> stg = archives::createStgFile(path);
    if (!stg)
        return nullptr;
    stg->setWritable(true);
    // Before any stream is written: each stream is stored the way the file says at its start.
    stg->setCompressed(true);
    return make<StgStorage>(stg, file);
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::StgStorage>;
template class olv::ClassRecord<olv::rcs::StgRevisionText>;
