// The files of an archive server reached over sftp (libssh). The server's host key must be in
// the known_hosts file of the ssh folder (~/.ssh): a key that is unknown or has changed is
// refused with its SHA256 fingerprint in the message, never accepted silently. The login
// tries the ssh agent and the folder's keys first, then the password given to it; the
// password is used for that login only and is never kept, written or put in a message.
#pragma once

#include "rcs/ArchiveFileAccess.h"

#include <memory>
#include <mutex>

namespace olv::rcs {

struct SftpLocation {
    String user;
    String host;
    int port = 22;
    // Absolute, or relative to the login's home folder (empty for the home folder itself).
    String path;
};

// Reads "sftp://[user@]host[:port]/path"; "/~/x" names x in the login's home. The host may
// be empty (the caller supplies it). IllegalArgumentException says what is wrong; a location
// that holds a password is refused without the password being repeated.
SftpLocation parseSftpLocation(const String& url);
// Reads "[user@]host[:port]" into the location's user, host and port.
void parseSftpHost(const String& text, SftpLocation& location);

class SftpFileAccess : public Extends<SftpFileAccess, ArchiveFileAccess> {
public:
    static constexpr const char* s_className = "SftpFileAccess";
    static constexpr bool s_persistable = false;
    // Bounds on what a server may hand us.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;
    static constexpr std::size_t kMaxEntries = 1000000;
    static constexpr long kTimeoutSeconds = 30;

    // Not connected yet; sshFolder holds known_hosts and the keys.
    SftpFileAccess(SftpLocation location, String sshFolder);
    ~SftpFileAccess() override;

    // Connects, checks the host key and logs in: as the location's user, else as userName
    // (empty: this machine's user). ESystem says why it failed.
    void connect(const String& userName, const String& password);
    bool isConnected() const;
    // Connects again when not connected, or as another user.
    void login(const String& userName, const String& password) override;

    std::vector<ArchiveFileEntry> list(const String& folder) override;
    std::optional<ArchiveFileEntry> stat(const String& path) override;
    std::optional<std::vector<std::uint8_t>> readFile(const String& path) override;
    bool createExclusive(const String& path, std::span<const std::uint8_t> bytes) override;
    void rename(const String& from, const String& to) override;
    // Through the server's posix-rename extension; a server without it is refused, since a
    // plain rename cannot replace a file in one step.
    void renameOver(const String& from, const String& to) override;
    void makeFolder(const String& path) override;
    void remove(const String& path) override;
    String describe(const String& path) const override;

private:
    struct Session;
    Session& session();

    SftpLocation m_location;
    String m_sshFolder;
    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<Session> m_session;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::SftpFileAccess>;
