// The protocol handlers of archive servers: "file" for a folder of this machine, "sftp" for a
// folder on a server reached over ssh. Each opens its location as a RootArchiveSet whose store
// is an ArchiveStore over that folder.
#pragma once

#include "rcs/ArchiveServers.h"

namespace olv::rcs {

// A folder of this machine: "/path", or "file:///path". The folder must exist, except the
// user's own archive folder, which is made (open to its owner only) on first use.
class FileProtocolHandler : public Extends<FileProtocolHandler, ProtocolHandler> {
public:
    static constexpr const char* s_className = "FileProtocolHandler";

    Ref<ServerObject> open(ServerInfo* server) override;
    // The folder a location names; IllegalArgumentException when it names none.
    static String folderOf(const String& url);
};

// "sftp://[user@]host[:port]/path". A location without a host uses the installation's
// archive host (getRemoteArchiveHost).
class SftpProtocolHandler : public Extends<SftpProtocolHandler, ProtocolHandler> {
public:
    static constexpr const char* s_className = "SftpProtocolHandler";

    // The ssh folder (known_hosts and keys) is ~/.ssh.
    SftpProtocolHandler();
    explicit SftpProtocolHandler(String sshFolder) : m_sshFolder(std::move(sshFolder)) {}

    Ref<ServerObject> open(ServerInfo* server) override;
    Ref<ServerObject> openWithLogin(ServerInfo* server, const String& userName,
                                    const String& password) override;

private:
    String m_sshFolder;
};

// A server object over a store whose root is the folder.
Ref<ServerObject> makeServerObject(Ref<IArchiveStore> store, const String& folder);

// Registers the "file" and "sftp" handlers with the process's protocol registry.
void registerArchiveProtocols();

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::FileProtocolHandler>;
extern template class olv::ClassRecord<olv::rcs::SftpProtocolHandler>;
