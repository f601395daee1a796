/*
 * Turns a server's URL into an open archive tree for the "file" and "sftp" schemes. Each handler
 * works out a folder, makes the file access for it, checks with stat() that the folder is there,
 * and passes an ArchiveStore over that access to makeServerObject(). From there on both kinds of
 * server look alike to the caller. registerArchiveProtocols() has to run before the registry can
 * hand out these handlers.
 */
#include "rcs/ArchiveProtocols.h"

#include "rcs/ArchiveFileAccess.h"
#include "rcs/ArchiveStore.h"
#include "rcs/SftpFileAccess.h"

#include "platform/runtime/FileBytes.h"

#include <cerrno>
#include <sys/stat.h>

namespace olv::rcs {

// The root set carries both the folder and the store, so the nodes below it can be reached through
// the server object alone.
Ref<ServerObject> makeServerObject(Ref<IArchiveStore> store, const String& folder)
{
    auto root = make<RootArchiveSet>();
    root->setLocation(folder);
    root->setStore(std::move(store));
    auto server = make<ServerObject>();
    server->m_rootArchive = root;
    server->m_date = make<Date>();
    return server;
}

String FileProtocolHandler::folderOf(const String& url)
{
    String path = url;
    if (url.startsWith("file://")) {
        path = url.substring(7);
        if (!path.startsWith("/"))
            throw IllegalArgumentException("The location " + url + " names another machine");
    } else if (url.startsWith("file:")) {
        path = url.substring(5);
    }
    // The length test keeps "/" itself from being trimmed to nothing.
    while (path.length() > 1 && path.endsWith("/"))
        path = path.substring(0, path.length() - 1);
    if (!path.startsWith("/"))
        throw IllegalArgumentException("The folder " + path + " is not an absolute path");
    if (path != "/" && !isArchiveTreePath(path))
        throw IllegalArgumentException("The folder " + path + " has an empty, \".\" or \"..\" part");
    return path;
}

Ref<ServerObject> FileProtocolHandler::open(ServerInfo* server)
{
    const String folder = folderOf(server->m_url);
    auto access = make<LocalFileAccess>();
    std::optional<ArchiveFileEntry> entry = access->stat(folder);
    // Only the default archive folder is made on demand; any other missing folder is an error, so
    // a mistyped location does not create one. The second stat() fetches the entry that the checks
    // below need.
    if (!entry && folder == getDefaultArchiveFolder()) {
        makePrivateFolders(folder);
        entry = access->stat(folder);
    }
    if (!entry)
        throw IllegalArgumentException("There is no folder " + folder);
    if (!entry->directory)
        throw IllegalArgumentException(folder + " is not a folder");
    return makeServerObject(make<ArchiveStore>(access), folder);
}

SftpProtocolHandler::SftpProtocolHandler() : m_sshFolder(globalFileSystem().getHomeFolder() + "/.ssh") {}

Ref<ServerObject> SftpProtocolHandler::open(ServerInfo* server)
{
    // Empty strings mean that the caller supplies no login of its own.
    return openWithLogin(server, String(), String());
}

Ref<ServerObject> SftpProtocolHandler::openWithLogin(ServerInfo* server, const String& userName,
                                                     const String& password)
{
    SftpLocation location = parseSftpLocation(server->m_url);
    // A URL without a host falls back on the configured remote archive host. parseSftpHost()
    // writes into the same location, so the URL's user is saved first and put back afterwards,
    // which lets it win over one given with the host.
    if (location.host.isEmpty()) {
        const String host = getRemoteArchiveHost();
        if (host.isEmpty())
            throw IllegalArgumentException("no host set for server " + server->m_name);
        const String user = location.user;
        parseSftpHost(host, location);
        if (!user.isEmpty())
            location.user = user;
    }
    auto access = make<SftpFileAccess>(location, m_sshFolder);
    // The connection must stand before stat() can ask the server about the folder.
    access->connect(userName, password);
    const std::optional<ArchiveFileEntry> entry = access->stat(location.path);
    if (!entry)
        throw IllegalArgumentException("There is no folder " + access->describe(location.path));
    if (!entry->directory)
        throw IllegalArgumentException(access->describe(location.path) + " is not a folder");
    return makeServerObject(make<ArchiveStore>(access), location.path);
}

void registerArchiveProtocols()
{
    // One handler object per scheme serves all servers, so open() keeps its per-server data in
    // locals.
    ProtocolRegistry* registry = getProtocolRegistry();
    registry->registerHandler("file", make<FileProtocolHandler>());
    registry->registerHandler("sftp", make<SftpProtocolHandler>());
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::FileProtocolHandler>;
template class olv::ClassRecord<olv::rcs::SftpProtocolHandler>;
