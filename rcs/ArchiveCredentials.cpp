/*
 * Keeps the remembered passwords in memory and mirrors them to one private file. The first call of
 * global() loads that file; find() and contains() then answer from memory, and update() changes
 * the list and rewrites the whole file. load() and save() must go through the same fields in the
 * same order, since the file holds just a version, a count and three strings per entry. One mutex
 * guards the list, and it has to be recursive because the public methods call each other while
 * holding it.
 */
#include "rcs/ArchiveCredentials.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv::rcs {

namespace {

constexpr std::int32_t kVersion = 1;
// More entries than anybody keeps mean a damaged file.
constexpr std::int32_t kMaxEntries = 4096;

// The bytes of a file that only its owner may open; none (and a trace line) otherwise.
std::optional<std::vector<std::uint8_t>> readPrivateFile(const String& file)
{
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link. A missing file is
    // the ordinary case before anything is remembered, so ENOENT alone leaves no trace line.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT)
            globalCodeModule().trace("credentials: ignored " + file + ": " + std::strerror(errno) + "\n");
        return std::nullopt;
    }
    struct stat st {};
    // A failed fstat counts as open too, so doubt leads to refusal. Mode 0600 & 077 gives 0 and
    // passes; 0640 & 077 gives 040 and is refused.
    const bool open =
        ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::geteuid();
    ::close(fd);
    if (open) {
        globalCodeModule().trace("credentials: ignored " + file +
                                 ": it may be read by group or others, or is not the user's own\n");
        return std::nullopt;
    }
    return readFileBytes(file);
}

} // namespace

ArchiveCredentials& ArchiveCredentials::global()
{
    // The static's initializer runs once even when several threads arrive together, so no caller
    // sees the object before load() has finished.
    static const Ref<ArchiveCredentials> credentials = [] {
        auto made = make<ArchiveCredentials>();
        made->load(getFile());
        return made;
    }();
    return *credentials;
}

String ArchiveCredentials::getFile()
{
    return globalModuleRegistry().getSettingsFolder() + "/" + kFileName;
}

const ArchiveCredentials::Entry* ArchiveCredentials::findEntry(const String& server,
                                                               const String& userName) const
{
    for (const Entry& e : m_entries)
        if (e.server.equals(server) && e.userName.equals(userName))
            return &e;
    return nullptr;
}

String ArchiveCredentials::find(const String& server, const String& userName) const
{
    const std::lock_guard lock(m_mutex);
    const Entry* e = findEntry(server, userName);
    // An empty result can also be an entry whose password is empty; contains() tells the two
    // apart.
    return e ? e->password : String();
}

bool ArchiveCredentials::contains(const String& server, const String& userName) const
{
    const std::lock_guard lock(m_mutex);
    return findEntry(server, userName) != nullptr;
}

void ArchiveCredentials::update(const String& server, const String& userName, const String& password,
                                bool remember)
{
    const std::lock_guard lock(m_mutex);
    const bool had = findEntry(server, userName) != nullptr;
    // Removing the old entry first keeps at most one per server and user, whether the password is
    // replaced or forgotten. Forgetting a pair that was not there returns without touching the
    // file.
    std::erase_if(m_entries,
                  [&](const Entry& e) { return e.server.equals(server) && e.userName.equals(userName); });
    if (remember)
        m_entries.push_back({server, userName, password});
    else if (!had)
        return;
    save(getFile());
}

void ArchiveCredentials::load(const String& file)
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    try {
        const std::optional<std::vector<std::uint8_t>> bytes = readPrivateFile(file);
        if (!bytes)
            return;
        Archive ar(file, *bytes);
        std::int32_t version = 0, count = 0;
        ar.io(version);
        ar.io(count);
        // The count is checked before it sizes the vector below, so a damaged file cannot ask for
        // a huge or negative allocation: 4096 entries pass, 4097 do not.
        if (version != kVersion || count < 0 || count > kMaxEntries)
            ar.fail("not a credentials file of this program");
        // Entries are read into a local list and moved into place only after the last check, so a
        // half-read file contributes nothing.
        std::vector<Entry> entries(static_cast<std::size_t>(count));
        for (Entry& e : entries) {
            ar.io(e.server);
            ar.io(e.userName);
            ar.io(e.password);
        }
        if (ar.remaining() != 0)
            ar.fail("bytes after the entries");
        m_entries = std::move(entries);
    } catch (const Throwable& e) {
        // The reason names the file and the place, never an entry's text.
        globalCodeModule().trace("credentials: ignored " + file + ": " + e.getMessage() + "\n");
        m_entries.clear();
    }
}

void ArchiveCredentials::save(const String& file) const
{
    const std::lock_guard lock(m_mutex);
    Archive ar(file);
    std::int32_t version = kVersion, count = static_cast<std::int32_t>(m_entries.size());
    ar.io(version);
    ar.io(count);
    // The copy is needed because io() takes a reference it can also read into, and the entries are
    // const here.
    for (Entry e : m_entries) {
        ar.io(e.server);
        ar.io(e.userName);
        ar.io(e.password);
    }
    // With no folder in the path, or with the file directly under "/" (slash is 0), there is no
    // folder to make.
    const int slash = Path::getLastSeparatorIndex(file);
    if (slash > 0)
        makePrivateFolders(file.substring(0, slash));
    writeFileAtomically(file, ar.takeBytes(), kFileMode);
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::ArchiveCredentials>;
