/*
 * Opens a compound file for reading and presents its storages and streams as objects that pair a
 * shared StgDocFile with a directory entry index. openFile takes the lock, has the engine parse
 * the file and answers entry 0, the root; openStorage and openStream look a child up by name and
 * kind and pass the same StgDocFile on. The lock therefore lasts until the last storage or stream
 * taken from the document is gone.
 */
#include "archives/StgDocStorage.h"

#include "archives/StgLayout.h"

#include "platform/runtime/FileStreams.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace olv::archives {

using namespace stg;

// The open file behind every storage and stream of one document, with its shared lock.
class StgDocFile : public Extends<StgDocFile, Object> {
public:
    static constexpr const char* s_className = "StgDocFile";
    StgDocFile() = default;
    StgDocFile(Ref<ObjectStg> stg, int lockFd) : m_stg(std::move(stg)), m_lockFd(lockFd) {}
    ~StgDocFile() override
    {
        if (m_lockFd >= 0)
            ::close(m_lockFd); // lets the lock go
    }
    ObjectStg& stg() const { return *m_stg; }

private:
    Ref<ObjectStg> m_stg;
    // Stays -1 for a document from openRoot, which holds no lock, and the destructor then closes
    // nothing.
    int m_lockFd = -1;
};

StgElementInfo stgElementInfo(const ObjectStg& stg, int entry)
{
    StgElementInfo info;
    info.name = stg.getEntryName(entry);
    const int type = stg.getEntryType(entry);
    // A type that is neither storage, root nor stream is passed on as its raw number, so it
    // matches neither kind that findChild is asked for.
    info.kind = type == kTypeStorage || type == kTypeRoot ? kStgElementStorage
                : type == kTypeStream                     ? kStgElementStream
                                                          : type;
    if (info.kind == kStgElementStream) {
        // Going through the unsigned type keeps a large size positive: a stored 0x80000000 means
        // 2147483648 bytes. The cap below does the same for a 64-bit size whose top bit is set.
        std::uint64_t size = static_cast<std::uint32_t>(stg.getEntryInt(entry, kStreamSize));
        if (stg.getSectorSize() == 4096)
            size |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(stg.getEntryInt(entry, kReserved)))
                    << 32;
        info.size = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX));
    }
    return info;
}

StgDocStream::StgDocStream(Ref<StgDocFile> file, int entry) : m_file(std::move(file)), m_entry(entry) {}

StgElementInfo StgDocStream::stat() const
{
    return stgElementInfo(m_file->stg(), m_entry);
}

std::int64_t StgDocStream::read(void* buffer, std::int64_t n)
{
    try {
        // The input stream is opened by the first read and kept, which is what lets the next read
        // go on where this one stopped.
        if (!m_in)
            m_in = m_file->stg().openInputStream(m_entry);
        if (!m_in)
            return 0;
        auto* to = static_cast<std::uint8_t*>(buffer);
        std::int64_t done = 0;
        while (done < n) {
            // The inner read counts in int, so a larger request is split into pieces of at most
            // INT_MAX bytes, and a short piece is followed by another try until 0 or less comes
            // back.
            const int got =
                m_in->read(to + done, static_cast<int>(std::min<std::int64_t>(n - done, INT_MAX)));
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    } catch (const IOException&) {
        throw;
    } catch (const Exception& e) {
        throw IOException("stream " + m_file->stg().getEntryName(m_entry) + ": " + e.getMessage());
    }
}

StgDocStorage::StgDocStorage(Ref<StgDocFile> file, int entry) : m_file(std::move(file)), m_entry(entry) {}

Ref<StgDocStorage> StgDocStorage::openFile(const String& path, LastError* error)
{
    LastError kept;
    LastError& why = error ? *error : kept;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why.keep(ESystem::fromErrno("cannot open " + path, errno));
        return nullptr;
    }
    // Readers share the lock; a writer that took it exclusively keeps them out.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(fd);
        why.keep(code == EWOULDBLOCK ? String(path + ": another process holds it for writing")
                                     : ESystem::fromErrno("cannot lock " + path, code).getMessage());
        return nullptr;
    }
    try {
        // The bytes are read through a second opening of the path; fd serves only to hold the
        // lock.
        auto in = make<FileInputStream>(path);
        Ref<ObjectStg> stg = openStgByteArray(nullptr, static_cast<IByteArray*>(in.get()));
        if (!stg)
            throw EFormat("not a compound file");
        return make<StgDocStorage>(make<StgDocFile>(stg, fd), 0);
    } catch (const Exception& e) {
        ::close(fd);
        why.keep(e, path);
        return nullptr;
    }
}

Ref<StgDocStorage> StgDocStorage::openRoot(Ref<ObjectStg> stg)
{
    return stg ? make<StgDocStorage>(make<StgDocFile>(std::move(stg), -1), 0) : nullptr;
}

std::vector<StgElementInfo> StgDocStorage::enumElements() const
{
    std::vector<StgElementInfo> out;
    const ObjectStg& stg = m_file->stg();
    for (const int entry : stg.flattenEntryTree(m_entry))
        out.push_back(stgElementInfo(stg, entry));
    return out;
}

int StgDocStorage::findChild(const String& name, int kind) const
{
    const ObjectStg& stg = m_file->stg();
    const int entry = stg.findChild(m_entry, name);
    // A child of the right name but the other kind counts as absent, so openStream on a storage's
    // name answers none.
    return entry >= 0 && stgElementInfo(stg, entry).kind == kind ? entry : -1;
}

Ref<StgDocStorage> StgDocStorage::openStorage(const String& name) const
{
    const int entry = findChild(name, kStgElementStorage);
    return entry < 0 ? nullptr : make<StgDocStorage>(m_file, entry);
}

Ref<StgDocStream> StgDocStorage::openStream(const String& name) const
{
    const int entry = findChild(name, kStgElementStream);
    return entry < 0 ? nullptr : make<StgDocStream>(m_file, entry);
}

StgElementInfo StgDocStorage::stat() const
{
    return stgElementInfo(m_file->stg(), m_entry);
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::StgDocStream>;
template class olv::ClassRecord<olv::archives::StgDocStorage>;
