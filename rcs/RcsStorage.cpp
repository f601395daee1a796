#include "rcs/RcsStorage.h"

#include "rcs/ERcs.h"
#include "rcs/RcsRevisionText.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

#include <cerrno>
#include <unordered_set>
#include <utility>

namespace olv::rcs {

namespace {

// Creates the "_lock" file, and the folder it goes in when that is missing. An existing one
// is a change under way, or one that was cut off: it is left as it is.
Ref<FileOutputStream> createLock(const String& lockPath)
{
    FileSystem& fs = globalFileSystem();
    try {
        const int separator = Path::getLastSeparatorIndex(lockPath);
        if (separator > 0 && !fs.exists(lockPath.substring(0, separator)))
            fs.makeDirectories(lockPath.substring(0, separator));
        return make<FileOutputStream>(lockPath, FileOutputStream::kCreateNew);
    } catch (const ESystem& e) {
        if (e.getError() == EEXIST)
            throw ERcsArchive("The archive is being changed: " + lockPath + " exists");
        throw ERcsArchive(ArchiveError::NoArchive);
    } catch (const IOException&) {
        throw ERcsArchive(ArchiveError::NoArchive);
    }
}

} // namespace

RcsStorage::RcsStorage(String name, String path, Ref<InputStream> in, Ref<OutputStream> out)
    : m_strStorageName(std::move(name)), m_strStoragePath(std::move(path)), m_in(std::move(in)),
      m_out(std::move(out))
{}

RcsStorage::RcsStorage(String name, workspace::DataFile* file, int mode, Ref<InputStream> in)
    : m_strStorageName(std::move(name)), m_strStoragePath(file->getPath()), m_in(std::move(in)),
      m_archiveFile(file)
{
    if (mode == kCreateArchive)
        refuseExistingArchive(m_strStoragePath);
    if (mode == kWriteArchive || mode == kRewriteArchive || mode == kCreateArchive) {
        m_lockPath = m_strStoragePath + "_lock";
        m_lock = createLock(m_lockPath);
        m_out = m_lock;
        m_ownsLock = true;
    }
}

RcsStorage::~RcsStorage()
{
    try {
        close();
    } catch (...) {
        // An unfinished "_lock" file must not stay behind looking complete.
        abandon();
    }
}

template <class F>
void RcsStorage::guarded(F&& step)
{
    try {
        step();
    } catch (...) {
        if (m_out)
            abandon();
        throw;
    }
}

void RcsStorage::makeReader(DeltaArchive* archive)
{
    m_reader = std::make_unique<RcsArchiveFile>(archive);
    m_reader->setFailureHandler([this] {
        if (m_out)
            abandon();
    });
}

void RcsStorage::readArchive(DeltaArchive* archive)
{
    if (m_reader)
        return;
    guarded([&] {
        makeReader(archive);
        try {
            m_reader->parse(m_in.get());
        } catch (...) {
            // What was read is incomplete: a second readArchive must not take it as read.
            m_reader.reset();
            throw;
        }
    });
}

void RcsStorage::addRevision(Delta* newDelta)
{
    m_changedDelta = newDelta;
    m_newRevision = true;
    if (m_reader) {
        m_reader->registerDelta(newDelta);
        return;
    }
    MainBranch* tree = newDelta->getMainBranch();
    auto* archive = tree ? dynamic_cast<DeltaArchive*>(tree->getParent()) : nullptr;
    if (!archive)
        throw ERcsArchive("Revision " + newDelta->toString() + " belongs to no archive");
    makeReader(archive);
}

void RcsStorage::importFrom(RevisionStorage* source)
{
    if (!m_out || m_reader || m_failed)
        throw ERcsArchive("The archive " + m_strStoragePath + " is not open for a new archive text");
    guarded([&] {
        auto archive = make<DeltaArchive>();
        source->readArchive(archive.get());
        makeReader(archive.get());
        startRewrite();
        const Ref<RevisionText> rt = source->getRevisionText();
        RevisionText* ours = m_reader->getRevisionText();
        const Delta* head = archive->getTree()->getHeadDelta();
        std::unordered_set<const Delta*> written;
        for (Ref<LineInputStream> text = rt->nextRevision(); text; text = rt->nextRevision()) {
            Delta* delta = rt->getCurrentDelta();
            if (!delta || delta->getMainBranch() != archive->getTree() || !written.insert(delta).second)
                continue;
            const auto bytes = newByteArrayStream();
            text->copyRest(bytes.get());
            const auto in = make<MemoryInputStream>(bytes->takeBytes());
            ours->writeRevision(delta, in.get(), delta != head);
        }
        // Every revision of the tree must have got its text.
        m_reader->finishDeltaTexts();
    });
}

Ref<RevisionText> RcsStorage::getRevisionText()
{
    if (!m_reader)
        throw ERcsArchive("The archive has not been read");
    // Texts read before anything changed are read only: the new administration is written
    // once a change is known, or on close.
    if (m_changedDelta.get() || m_newRevision)
        startRewrite();
    return Ref<RevisionText>(m_reader->getRevisionText());
}

void RcsStorage::startRewrite()
{
    if (!m_out || m_headerWritten || m_failed)
        return;
    guarded([&] {
        // A new trunk head replaces the old head's full text, which is rewritten as an edit
        // script; the other texts follow once it is written.
        const Delta* changed = m_changedDelta.get();
        const MainBranch* tree = changed ? changed->getMainBranch() : nullptr;
        const bool newHead = m_newRevision && tree && tree->getHeadDelta() == changed;
        m_reader->startRewrite(m_out.get(), !newHead);
        m_headerWritten = true;
    });
}

void RcsStorage::close()
{
    if (m_out && !m_failed) {
        if (!m_reader)
            throw ERcsArchive("Nothing was read or written for the archive " + m_strStoragePath);
        startRewrite();
        m_reader->finishDeltaTexts();
        m_reader->finishCopy();
        if (m_lock)
            m_lock->sync();
        m_out->close();
        m_out = nullptr;
        m_lockFinished = m_lock != nullptr;
        m_lock = nullptr;
    }
    if (m_in) {
        m_in->close();
        m_in = nullptr;
    }
}

void RcsStorage::commit()
{
    if (m_failed)
        throw ERcsArchive("The archive " + m_strStoragePath + " was left unchanged: an earlier step failed");
    // The plain variant finishes its stream here, where a failure still reaches the caller.
    guarded([&] { close(); });
    if (!m_ownsLock || !m_lockFinished)
        return;
    try {
        globalFileSystem().renameReplacing(m_lockPath, m_strStoragePath);
    } catch (...) {
        abandon();
        throw;
    }
    m_ownsLock = false;
    globalFileSystem().setAttributes(m_strStoragePath, kAttrReadOnly);
}

void RcsStorage::rollback()
{
    if (m_archiveFile && (m_out || m_ownsLock))
        abandon();
}

void RcsStorage::abandon() noexcept
{
    m_failed = true;
    if (m_reader)
        m_reader->abandonOutput();
    if (m_out) {
        try {
            m_out->close();
        } catch (...) {
            // The file goes anyway.
        }
        m_out = nullptr;
    }
    m_lock = nullptr;
    // Only the file this storage made goes: a later one belongs to someone else.
    if (std::exchange(m_ownsLock, false)) {
        try {
            globalFileSystem().setAttributes(m_lockPath, kAttrNormal);
            globalFileSystem().deleteFile(m_lockPath);
        } catch (...) {
            // Nothing more can be done; the archive itself was never touched.
        }
    }
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::RcsStorage>;
