// Archive servers. A source-control project names its server by a short name; the server list
// (ServerRegistry, one per process, kept by the module registry from one run to the next) gives
// its location, and the protocol registry hands the location to the handler of its scheme,
// which opens the server's archive tree (ServerObject, with a RootArchiveSet and its store).
//
// Opening never fails silently: an unknown server, a scheme without a handler and a handler
// that cannot open its location each answer none and report the reason through the
// registry's reporter (the project log in the program). A password is never part of a
// location: it is given at login and never written or reported.
#pragma once

#include "rcs/ArchiveSets.h"

#include "platform/runtime/HashTable.h"

#include <functional>
#include <mutex>

namespace olv::rcs {

class ServerInfo : public Extends<ServerInfo, DataObject> {
public:
    static constexpr const char* s_className = "ServerInfo";
    ServerInfo() = default;
    ServerInfo(String name, String url) : m_name(std::move(name)), m_url(std::move(url)) {}

    // The name, " = " and the location.
    String toString() const override;
    static void declareFields(ObjectFields& fields);

    String m_name;
    String m_url;
};

class ServerRegistry : public Extends<ServerRegistry, DataObject> {
public:
    static constexpr const char* s_className = "ServerRegistry";
    static constexpr const char* kLocal = "local";
    static constexpr const char* kRemote = "remote";

    ServerRegistry();

    // Registers the class with its field list, which makes the server list a settings record
    // of the module registry; until then no server is looked up or opened.
    static void registerClass();
    static bool isRegistered();
    static void declareFields(ObjectFields& fields);

    // Appends an entry. A location holding a password is refused (IllegalArgumentException).
    ServerInfo* addServer(const String& name, const String& url);
    // Changes an entry's name and location, refusing a location as addServer does.
    void updateServer(ServerInfo* server, const String& name, const String& url);
    // Takes the entry out; nothing happens for one that is not in the list.
    void removeServer(ServerInfo* server);
    // The entry of exactly that name, or none.
    ServerInfo* findServer(const String& name);
    VectorObject* getServers() const { return m_servers.get(); }
    // Adds "local" (the user's archive folder) and "remote" (sftp to the installation's
    // archive host), as a new list holds them.
    void addDefaultServers();

    // Read back, the list keeps only sound entries: every element a ServerInfo, and a password
    // found in a location is dropped (with a line in the trace output, the password not shown).
    void serialize(Archive& ar) override;

private:
    void checkLocation(const String& name, const String& url) const;

    Ref<VectorObject> m_servers;
    Ref<HashTableString> m_index;
};

// An opened server. The handler that made it fills the archive root (with its store).
class ServerObject : public Extends<ServerObject, DataObject> {
public:
    static constexpr const char* s_className = "ServerObject";
    static constexpr bool s_persistable = false;

    std::int32_t m_nReserved1 = 0;
    std::int32_t m_nReserved2 = 0;
    Ref<RootArchiveSet> m_rootArchive;
    Ref<Date> m_date;
};

// Opens the locations of one scheme.
class ProtocolHandler : public Extends<ProtocolHandler, DataObject> {
public:
    static constexpr const char* s_className = "ProtocolHandler";
    static constexpr bool s_persistable = false;

    // None in the base. A handler that cannot open the location may throw instead; the
    // registry reports the message and answers none.
    virtual Ref<ServerObject> open(ServerInfo* server);
    // The same with the login to use (an empty user: the handler's default); handlers that
    // need no login open as open() does.
    virtual Ref<ServerObject> openWithLogin(ServerInfo* server, const String& userName,
                                            const String& password);

    String m_str;
};

class ProtocolRegistry : public Extends<ProtocolRegistry, DataObject> {
public:
    static constexpr const char* s_className = "ProtocolRegistry";
    static constexpr bool s_persistable = false;
    using Reporter = std::function<void(const String& line)>;

    // No handlers and no server list yet. The process has one (getProtocolRegistry); another
    // module making its own finds the same server list.
    ProtocolRegistry();

    // Attaches the server list the module registry holds, or makes and registers a new one
    // with the two default servers; nothing while the list's class is not registered.
    void ensureServerRegistry();
    ServerRegistry* getServerRegistry();
    // Opens a registered server through the handler of its location's scheme; none (and a
    // line to the reporter) when that is not possible. An empty name names no server: none,
    // without a line.
    Ref<ServerObject> open(const String& serverName);
    Ref<ServerObject> open(const String& serverName, const String& userName, const String& password);
    // The handler of a scheme ("file", "sftp"), replacing any earlier one.
    void registerHandler(const String& scheme, Ref<ProtocolHandler> handler);
    ProtocolHandler* findHandler(const String& scheme) const;

    // Where the reasons go; the trace output until one is set.
    void setReporter(Reporter reporter);
    void report(const String& line) const;

    // The text before the location's first ':' when it stands at index 3 or later, else "file"
    // (no colon, or a drive letter).
    static String getScheme(const String& url);

private:
    mutable std::recursive_mutex m_mutex;
    Ref<ServerRegistry> m_serverRegistry;
    Ref<HashTableString> m_handlers;
    Reporter m_reporter;
};

// The process-wide protocol registry, made on first use.
ProtocolRegistry* getProtocolRegistry();

// The installation's settings of archive servers, kept by the module registry.
class ArchiveServerSettings : public Extends<ArchiveServerSettings, DataObject> {
public:
    static constexpr const char* s_className = "ArchiveServerSettings";
    static void declareFields(ObjectFields& fields);

    // The archive host of the default server "remote": "[user@]host[:port]", or empty.
    String m_strRemoteHost;
};

// The host the module registry's record names, empty when none is set.
String getRemoteArchiveHost();

// The user's own archive folder: $XDG_DATA_HOME/olvani-vantrel/archives (an absolute
// $XDG_DATA_HOME, else ~/.local/share).
String getDefaultArchiveFolder();

// Whether a location holds a password ("scheme://user:password@host...").
bool locationHoldsPassword(const String& url);
// The location without the password it holds.
String withoutPassword(const String& url);

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ServerInfo>;
extern template class olv::ClassRecord<olv::rcs::ServerRegistry>;
extern template class olv::ClassRecord<olv::rcs::ServerObject>;
extern template class olv::ClassRecord<olv::rcs::ProtocolHandler>;
extern template class olv::ClassRecord<olv::rcs::ProtocolRegistry>;
extern template class olv::ClassRecord<olv::rcs::ArchiveServerSettings>;
