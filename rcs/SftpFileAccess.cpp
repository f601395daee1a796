/*
 * Performs an archive server's file operations over one ssh connection with libssh. connect()
 * builds a Session in a local pointer, checks the host key, logs in and starts sftp, and hands it
 * to m_session only once all of that has worked. The file operations hold m_mutex, get the
 * connection through session(), which throws when there is none, and use ESystem to carry failures
 * to the caller, with describe() supplying the readable place. The two parse functions produce the
 * SftpLocation that the class is built with.
 */
#include "rcs/SftpFileAccess.h"

#include "rcs/ArchiveServers.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/Values.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace olv::rcs {

namespace {

// Size of one read or write request: files move in pieces of 32 KiB, so a read needs only one
// buffer of this size besides the result.
constexpr std::size_t kChunk = 32 * 1024;
// An sftp status reply is a few dozen bytes; anything near this is not one.
constexpr std::uint32_t kMaxReplyBytes = 64 * 1024;
constexpr const char* kPosixRename = "posix-rename@openssh.com";

// The function-local static makes ssh_init() run once, on the first call, even when several
// threads connect at the same time.
void initLibrary()
{
    static const int initialised = ssh_init();
    (void)initialised;
}

bool hasControlOrBlank(const String& text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // compare below the blank and be refused as a control character.
    return std::any_of(text.view().begin(), text.view().end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
}

// Only the three statuses that callers can act on get an errno of their own; the rest,
// SSH_FX_FAILURE and SSH_FX_OK included, become EIO.
int errnoOfSftp(int status)
{
    switch (status) {
    case SSH_FX_NO_SUCH_FILE:
        return ENOENT;
    case SSH_FX_PERMISSION_DENIED:
        return EACCES;
    case SSH_FX_FILE_ALREADY_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}

// Whole-buffer reads and writes on the session's channel, for the one request libssh 0.10
// cannot send itself.
void writeAll(ssh_channel channel, const std::string& bytes)
{
    // A short count is treated like an error, because a request sent in part would leave the
    // server waiting for the rest.
    if (ssh_channel_write(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
        static_cast<int>(bytes.size()))
        throw ESystem("the sftp request could not be sent", EIO);
}

// Loops because one channel read may deliver fewer bytes than asked for. The timeout of 30 * 1000
// ms applies to each read, not to the whole count.
void readExactly(ssh_channel channel, char* into, std::size_t count)
{
    for (std::size_t got = 0; got < count;) {
        const int n = ssh_channel_read_timeout(channel, into + got, static_cast<std::uint32_t>(count - got),
                                               0, static_cast<int>(SftpFileAccess::kTimeoutSeconds * 1000));
        // Zero means that the time ran out or the channel ended, and a negative value is an error;
        // going on after either could loop without progress.
        if (n <= 0)
            throw ESystem("the sftp server's reply did not come", EIO);
        got += static_cast<std::size_t>(n);
    }
}

// Appends v with its highest byte first, as the sftp protocol orders integers: 43 becomes 00 00 00
// 2b.
void putU32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// An sftp string is its length in four bytes followed by the bytes themselves, with no terminator:
// "ab" becomes 00 00 00 02 61 62.
void putString(std::string& out, std::string_view s)
{
    putU32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

std::uint32_t getU32(const std::string& in, std::size_t at)
{
    // The last position that fits is size - 4: a status at offset 5 needs a reply of at least 9
    // bytes.
    if (at + 4 > in.size())
        throw ESystem("the sftp server's reply is cut short", EIO);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return v;
}

// An empty path stands for the login's home folder. The server resolves relative names from there,
// so "." names it.
String remotePath(const String& path)
{
    return path.isEmpty() ? String(".") : path;
}

} // namespace

// Fills in only what the text names: without a user or port the location keeps the values it had.
// The user is stored before the host is checked, so a location may be partly changed when this
// throws.
void parseSftpHost(const String& text, SftpLocation& location)
{
    if (text.isEmpty())
        return;
    String hostPort = text;
    // The last '@' splits, so a user name may itself contain one: "a@b@host" gives user "a@b" and
    // host "host".
    if (const int at = text.lastIndexOf('@'); at >= 0) {
        const String user = text.substring(0, at);
        if (user.indexOf(':') >= 0)
            throw IllegalArgumentException(
                "A location must not hold a password: it is given when logging in");
        if (user.isEmpty() || hasControlOrBlank(user))
            throw IllegalArgumentException("The user name of the location is not valid");
        location.user = user;
        hostPort = text.substring(at + 1);
    }
    String port;
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:2222"
    // gives host "::1" and port "2222".
    if (hostPort.startsWith("[")) {
        const int close = hostPort.indexOf(']');
        if (close < 0)
            throw IllegalArgumentException("The host of the location lacks its closing ']'");
        location.host = hostPort.substring(1, close);
        const String rest = hostPort.substring(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(":"))
                throw IllegalArgumentException("Unexpected text after the host of the location");
            port = rest.substring(1);
        }
    } else if (const int colon = hostPort.indexOf(':'); colon >= 0) {
        location.host = hostPort.substring(0, colon);
        port = hostPort.substring(colon + 1);
    } else {
        location.host = hostPort;
    }
    if (location.host.isEmpty() || hasControlOrBlank(location.host) || location.host.indexOf('/') >= 0)
        throw IllegalArgumentException("The host of the location is not valid");
    // The endsWith test sends "host:" into the check too, so a colon without a number is not taken
    // as the default port.
    if (!port.isEmpty() || hostPort.endsWith(":")) {
        // The digit and length tests come before parseInt: five digits give at most 99999, which
        // fits an int, and the range test then refuses what lies above 65535.
        if (!isAllDigits(port) || port.length() > 5 || Integer::parseInt(port) < 1 ||
            Integer::parseInt(port) > 65535)
            throw IllegalArgumentException("The port of the location is not a number from 1 to 65535");
        location.port = Integer::parseInt(port);
    }
}

SftpLocation parseSftpLocation(const String& url)
{
    static const String scheme = "sftp://";
    if (!url.startsWith(scheme))
        throw IllegalArgumentException("Not an sftp location");
    // Runs before the text is taken apart, so that no later message can quote a piece of a
    // location holding a password.
    if (locationHoldsPassword(url))
        throw IllegalArgumentException("A location must not hold a password: it is given when logging in");
    const String rest = url.substring(scheme.length());
    const int slash = rest.indexOf('/');
    SftpLocation location;
    parseSftpHost(slash < 0 ? rest : rest.substring(0, slash), location);
    String path = slash < 0 ? String() : rest.substring(slash);
    // Home paths lose their "/~/" and become relative, "/~/src/" turning into "src/"; the home
    // folder itself becomes the empty path.
    if (path == "/~" || path == "/~/")
        path = String();
    else if (path.startsWith("/~/"))
        path = path.substring(3);
    // Stops at one character so that the root "/" survives, while "src/" becomes "src".
    while (path.length() > 1 && path.endsWith("/"))
        path = path.substring(0, path.length() - 1);
    if (!path.isEmpty() && path != "/" && !isArchiveTreePath(path))
        throw IllegalArgumentException("The folder of the location has an empty, \".\" or \"..\" part");
    location.path = path;
    return location;
}

// Owns the libssh handles of one connection. It is not copyable, since two owners would free the
// same handles twice.
struct SftpFileAccess::Session {
    ssh_session ssh = nullptr;
    sftp_session sftp = nullptr;
    // libssh keeps a pointer to this struct rather than a copy, so it has to live as long as the
    // ssh handle.
    ssh_callbacks_struct callbacks{};
    // The name libssh really logged in with, which login() compares with the wanted one.
    String user;

    Session() : ssh(ssh_new()) {}
    ~Session()
    {
        // The sftp handle goes first because its channel belongs to the ssh session, which must
        // still exist while the channel is closed.
        if (sftp)
            sftp_free(sftp);
        if (ssh) {
            ssh_disconnect(ssh);
            ssh_free(ssh);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Must be called while the session is alive, since libssh holds the error text inside it.
    [[noreturn]] void fail(const String& what) const { throw ESystem(what + ": " + ssh_get_error(ssh), EIO); }
    [[noreturn]] void failSftp(const String& what) const
    {
        const int status = sftp ? sftp_get_error(sftp) : SSH_FX_FAILURE;
        // These two statuses say nothing about the cause, so libssh's own error text is added; the
        // more specific ones are worded from their errno instead.
        if (status == SSH_FX_OK || status == SSH_FX_FAILURE)
            throw ESystem(what + ": " + ssh_get_error(ssh), errnoOfSftp(status));
        throw ESystem::fromErrno(what, errnoOfSftp(status));
    }
};

SftpFileAccess::SftpFileAccess(SftpLocation location, String sshFolder)
    : m_location(std::move(location)), m_sshFolder(std::move(sshFolder))
{}

SftpFileAccess::~SftpFileAccess() = default;

bool SftpFileAccess::isConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_session != nullptr;
}

// Callers hold m_mutex for as long as they use the reference, because connect() destroys the old
// session under that same lock.
SftpFileAccess::Session& SftpFileAccess::session()
{
    if (!m_session)
        throw ESystem("Not logged in to " + describe(m_location.path), ENOTCONN);
    return *m_session;
}

namespace {

// No passphrase is ever asked for on a terminal: a key that needs one is passed over.
int refusePrompt(const char*, char*, size_t, int, int, void*)
{
    return -1;
}

// A failing libssh call yields "no key" instead of an exception, so that verifyHostKey() can still
// report its refusal.
String fingerprintOf(ssh_session ssh)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(ssh, &key) != SSH_OK)
        return "no key";
    unsigned char* hash = nullptr;
    size_t length = 0;
    String text = "no key";
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
        if (char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length)) {
            text = fingerprint;
            // libssh allocated the fingerprint, the hash and the key, and each has its own release
            // function.
            ssh_string_free_char(fingerprint);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return text;
}

// Returns only for a key that known_hosts confirms; every other answer throws EACCES, and nothing
// is added to the file here.
void verifyHostKey(ssh_session ssh, const String& host, const String& knownHosts)
{
    const ssh_known_hosts_e known = ssh_session_is_known_server(ssh);
    if (known == SSH_KNOWN_HOSTS_OK)
        return;
    const String fingerprint = fingerprintOf(ssh);
    switch (known) {
    case SSH_KNOWN_HOSTS_CHANGED:
        throw ESystem("The host key of " + host + " has changed (" + fingerprint + "); it is refused",
                      EACCES);
    case SSH_KNOWN_HOSTS_OTHER:
        throw ESystem("The host " + host + " offers a key of another type than the one known for it (" +
                          fingerprint + "); it is refused",
                      EACCES);
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        throw ESystem("The host key of " + host + " (" + fingerprint + ") is not in " + knownHosts +
                          "; it is refused",
                      EACCES);
    // Takes the remaining answers, such as an error while checking, so that an undecided check
    // refuses the host as well.
    default:
        throw ESystem("The host key of " + host + " cannot be checked: " + ssh_get_error(ssh), EACCES);
    }
}

void authenticate(ssh_session ssh, const String& who, const String& password)
{
    // Asks for a login without credentials first, which succeeds on servers that demand none.
    if (ssh_userauth_none(ssh, nullptr) == SSH_AUTH_SUCCESS)
        return;
    // Tries the agent and then the key files of the ssh folder. No passphrase is passed, so a
    // protected key file reaches refusePrompt() and is skipped. Any result but success moves on to
    // the password.
    if (ssh_userauth_publickey_auto(ssh, nullptr, nullptr) == SSH_AUTH_SUCCESS)
        return;
    if (password.isEmpty())
        throw ESystem("The login of " + who + " was refused: no key was accepted and no password was given",
                      EACCES);
    if (ssh_userauth_password(ssh, nullptr, password.c_str()) != SSH_AUTH_SUCCESS)
        throw ESystem("The login of " + who + " was refused", EACCES);
}

} // namespace

void SftpFileAccess::connect(const String& userName, const String& password)
{
    initLibrary();
    std::lock_guard lock(m_mutex);
    // Drops the old connection before anything can fail, so after an exception the object is
    // disconnected rather than still logged in as the former user.
    m_session = nullptr;
    if (m_location.host.isEmpty())
        throw ESystem("No host is set for " + describe(m_location.path), EINVAL);
    auto s = std::make_unique<Session>();
    if (!s->ssh)
        throw ESystem("libssh cannot make a session", ENOMEM);
    // A user named in the location wins over the argument. If both are empty the option is left
    // unset and libssh uses the local user's name.
    const String user = !m_location.user.isEmpty() ? m_location.user : userName;
    const String knownHosts = m_sshFolder + "/known_hosts";
    const int port = m_location.port;
    const long timeout = kTimeoutSeconds;
    ssh_options_set(s->ssh, SSH_OPTIONS_HOST, m_location.host.c_str());
    ssh_options_set(s->ssh, SSH_OPTIONS_PORT, &port);
    ssh_options_set(s->ssh, SSH_OPTIONS_SSH_DIR, m_sshFolder.c_str());
    ssh_options_set(s->ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    ssh_options_set(s->ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    if (!user.isEmpty() && ssh_options_set(s->ssh, SSH_OPTIONS_USER, user.c_str()) != SSH_OK)
        throw ESystem("The user name " + user + " is not valid", EINVAL);
    s->callbacks.auth_function = refusePrompt;
    // Records the struct's size, which libssh checks before it uses any of the callbacks, so it
    // has to precede ssh_set_callbacks().
    ssh_callbacks_init(&s->callbacks);
    ssh_set_callbacks(s->ssh, &s->callbacks);

    const String host = m_location.host + (port == 22 ? String() : ":" + String::valueOf(port));
    if (ssh_connect(s->ssh) != SSH_OK)
        s->fail("Cannot reach " + host);
    // Has to come before authenticate(): otherwise the password could go to a host whose key was
    // not confirmed.
    verifyHostKey(s->ssh, host, knownHosts);
    char* effective = nullptr;
    // Reads the name back because libssh may have chosen it itself; the returned string is the
    // caller's to free.
    if (ssh_options_get(s->ssh, SSH_OPTIONS_USER, &effective) == SSH_OK && effective) {
        s->user = effective;
        ssh_string_free_char(effective);
    }
    authenticate(s->ssh, s->user + "@" + host, password);
    s->sftp = sftp_new(s->ssh);
    if (!s->sftp)
        s->fail("Cannot start sftp on " + host);
    if (sftp_init(s->sftp) != SSH_OK)
        s->failSftp("Cannot start sftp on " + host);
    // Reached only when every step has worked. On an earlier exception the local pointer closes
    // the half-built session.
    m_session = std::move(s);
}

void SftpFileAccess::login(const String& userName, const String& password)
{
    {
        std::lock_guard lock(m_mutex);
        const String wanted = !m_location.user.isEmpty() ? m_location.user : userName;
        // An empty wanted name accepts whichever user is logged in; otherwise the names must
        // match, so a session of "bob" is replaced when "eve" is asked for.
        if (m_session && (wanted.isEmpty() || wanted == m_session->user))
            return;
    }
    connect(userName, password);
}

std::vector<ArchiveFileEntry> SftpFileAccess::list(const String& folder)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    sftp_dir dir = sftp_opendir(s.sftp, remotePath(folder).c_str());
    if (!dir)
        s.failSftp("Cannot list " + describe(folder));
    std::vector<ArchiveFileEntry> entries;
    const auto close = [&] {
        sftp_closedir(dir);
    };
    // sftp_readdir returns null both at the end and on an error; the loop ends either way and
    // sftp_dir_eof() tells them apart afterwards.
    while (sftp_attributes attributes = sftp_readdir(s.sftp, dir)) {
        const String name = attributes->name ? String(attributes->name) : String();
        ArchiveFileEntry entry{
            name, attributes->type == SSH_FILEXFER_TYPE_DIRECTORY,
            static_cast<std::int64_t>(std::min<std::uint64_t>(attributes->size, INT64_MAX)),
            static_cast<std::int64_t>(attributes->mtime) * 1000};
        const bool link = attributes->type == SSH_FILEXFER_TYPE_SYMLINK;
        sftp_attributes_free(attributes);
        // "." and ".." are not entries of their own, and a name with a slash would point outside
        // the folder when joined to it.
        if (name.isEmpty() || name == "." || name == ".." || name.indexOf('/') >= 0)
            continue;
        // Checked before adding, so exactly kMaxEntries entries may be returned and one more ends
        // the listing with EFBIG.
        if (entries.size() >= kMaxEntries) {
            close();
            throw ESystem("The folder " + describe(folder) + " holds more entries than are listed", EFBIG);
        }
        // A link counts as what it points at, as on this machine.
        if (link) {
            const String target = folder.isEmpty() ? name : folder + "/" + name;
            sftp_attributes pointed = sftp_stat(s.sftp, target.c_str());
            // A link whose target cannot be looked at, for instance because it is gone, is left
            // out instead of failing the whole listing.
            if (!pointed)
                continue;
            entry.directory = pointed->type == SSH_FILEXFER_TYPE_DIRECTORY;
            sftp_attributes_free(pointed);
        }
        entries.push_back(std::move(entry));
    }
    // Must be asked before close(), which frees the directory handle.
    const bool complete = sftp_dir_eof(dir) != 0;
    close();
    if (!complete)
        s.failSftp("The listing of " + describe(folder) + " broke off");
    return entries;
}

// Gives nullopt only when the server says that the path does not exist; other failures throw, so a
// missing right is not mistaken for absence. The entry carries the path as it was passed, not just
// its last part.
std::optional<ArchiveFileEntry> SftpFileAccess::stat(const String& path)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    sftp_attributes attributes = sftp_stat(s.sftp, remotePath(path).c_str());
    if (!attributes) {
        if (sftp_get_error(s.sftp) == SSH_FX_NO_SUCH_FILE)
            return std::nullopt;
        s.failSftp("Cannot look at " + describe(path));
    }
    ArchiveFileEntry entry{path, attributes->type == SSH_FILEXFER_TYPE_DIRECTORY,
                           static_cast<std::int64_t>(std::min<std::uint64_t>(attributes->size, INT64_MAX)),
                           static_cast<std::int64_t>(attributes->mtime) * 1000};
    sftp_attributes_free(attributes);
    return entry;
}

std::optional<std::vector<std::uint8_t>> SftpFileAccess::readFile(const String& path)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    sftp_file file = sftp_open(s.sftp, path.c_str(), O_RDONLY, 0);
    if (!file) {
        if (sftp_get_error(s.sftp) == SSH_FX_NO_SUCH_FILE)
            return std::nullopt;
        s.failSftp("Cannot open " + describe(path));
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(kChunk);
    for (;;) {
        // May deliver less than a full chunk before the end of the file; only zero marks the end,
        // so a short read just leads to another one.
        const ssize_t n = sftp_read(file, chunk.data(), chunk.size());
        if (n < 0) {
            sftp_close(file);
            s.failSftp("Cannot read " + describe(path));
        }
        if (n == 0)
            break;
        // The server decides how much comes: the bytes that arrived bound what is kept.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            sftp_close(file);
            throw ESystem("The archive " + describe(path) + " is larger than 1 GiB", EFBIG);
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    sftp_close(file);
    return bytes;
}

// Returns false when something already has that name, and throws on other failures. Once the file
// is open, a failing write, flush or close also removes it, so no partial archive is left to block
// a later attempt.
bool SftpFileAccess::createExclusive(const String& path, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    // O_EXCL lets the server test and create in one step, so of two clients only one succeeds.
    // Mode 0444 makes the new file read-only, while this handle can still write.
    sftp_file file = sftp_open(s.sftp, path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (!file) {
        // Protocol 3 reports an existing file as a plain failure: look.
        sftp_attributes existing = sftp_lstat(s.sftp, path.c_str());
        if (existing) {
            sftp_attributes_free(existing);
            return false;
        }
        s.failSftp("Cannot create " + describe(path));
    }
    const auto drop = [&] {
        sftp_close(file);
        sftp_unlink(s.sftp, path.c_str());
    };
    // 70000 bytes go out as 32768, 32768 and 4464. Empty content skips the loop and leaves an
    // empty file.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(kChunk, bytes.size() - done);
        if (sftp_write(file, bytes.data() + done, n) != static_cast<ssize_t>(n)) {
            drop();
            s.failSftp("Cannot write " + describe(path));
        }
        done += n;
    }
    // Flushing depends on a server extension; where that is absent the step is passed over and the
    // close result decides.
    if (sftp_extension_supported(s.sftp, "fsync@openssh.com", "1") && sftp_fsync(file) != 0) {
        drop();
        s.failSftp("Cannot write " + describe(path) + " out");
    }
    // Closing can still report a failed write. The handle is used up by then, so only the unlink
    // remains and drop() must not be called.
    if (sftp_close(file) != SSH_NO_ERROR) {
        sftp_unlink(s.sftp, path.c_str());
        s.failSftp("Cannot close " + describe(path));
    }
    return true;
}

void SftpFileAccess::rename(const String& from, const String& to)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    if (sftp_rename(s.sftp, from.c_str(), to.c_str()) != 0)
        s.failSftp("Cannot rename " + describe(from) + " to " + describe(to));
}

void SftpFileAccess::renameOver(const String& from, const String& to)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    if (!sftp_extension_supported(s.sftp, kPosixRename, "1"))
        throw ESystem("The server of " + describe(to) + " cannot replace a file in one step (it lacks " +
                          kPosixRename + ")",
                      ENOTSUP);
    // libssh 0.10 has no call for the extension: the request is written on the session's
    // channel while no other request is outstanding (every call here waits for its answer),
    // and its status reply is read from there, checked before anything in it is used.
    const std::uint32_t id = ++s.sftp->id_counter;
    std::string request;
    request.push_back(static_cast<char>(SSH_FXP_EXTENDED));
    putU32(request, id);
    putString(request, kPosixRename);
    putString(request, from.view());
    putString(request, to.view());
    std::string packet;
    // The length leaves out its own four bytes. For "a" to "b" the request has 1 + 4 + (4 + 24) +
    // (4 + 1) + (4 + 1) = 43 bytes, and 47 are sent.
    putU32(packet, static_cast<std::uint32_t>(request.size()));
    writeAll(s.sftp->channel, packet + request);

    std::string length(4, '\0');
    readExactly(s.sftp->channel, length.data(), 4);
    const std::uint32_t size = getU32(length, 0);
    // A status needs 9 bytes: type at 0, id at 1 to 4, status at 5 to 8. The upper bound limits
    // the allocation made from a number the server sent.
    if (size < 9 || size > kMaxReplyBytes)
        throw ESystem("The sftp server's reply to a rename is not valid", EIO);
    std::string reply(size, '\0');
    // Reads the whole reply, including the message text that is not used, so the channel stands at
    // the start of the next packet for libssh.
    readExactly(s.sftp->channel, reply.data(), size);
    if (static_cast<unsigned char>(reply[0]) != SSH_FXP_STATUS || getU32(reply, 1) != id)
        throw ESystem("The sftp server answered a rename with something else", EIO);
    const std::uint32_t status = getU32(reply, 5);
    if (status != SSH_FX_OK)
        throw ESystem::fromErrno("Cannot rename " + describe(from) + " over " + describe(to),
                                 errnoOfSftp(static_cast<int>(status)));
}

// Makes one level only: a missing parent ends in ESystem.
void SftpFileAccess::makeFolder(const String& path)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    if (sftp_mkdir(s.sftp, path.c_str(), 0755) != 0)
        s.failSftp("Cannot make the folder " + describe(path));
}

void SftpFileAccess::remove(const String& path)
{
    std::lock_guard lock(m_mutex);
    Session& s = session();
    // Looks at the path itself rather than a link's target, so a link to a folder is unlinked and
    // the folder stays.
    sftp_attributes attributes = sftp_lstat(s.sftp, path.c_str());
    if (!attributes)
        s.failSftp("Cannot remove " + describe(path));
    const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    sftp_attributes_free(attributes);
    if ((folder ? sftp_rmdir(s.sftp, path.c_str()) : sftp_unlink(s.sftp, path.c_str())) != 0)
        s.failSftp("Cannot remove " + describe(path));
}

String SftpFileAccess::describe(const String& path) const
{
    String text = "sftp://";
    if (!m_location.user.isEmpty())
        text += m_location.user + "@";
    text += m_location.host.indexOf(':') >= 0 ? "[" + m_location.host + "]" : m_location.host;
    if (m_location.port != 22)
        text += ":" + String::valueOf(m_location.port);
    if (path.startsWith("/"))
        return text + path;
    return text + "/~" + (path.isEmpty() ? String() : "/" + path);
}

} // namespace olv::rcs

// The header declares this instantiation extern; its single definition is here.
template class olv::ClassRecord<olv::rcs::SftpFileAccess>;
