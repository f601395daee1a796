#include "rcs/ArchiveServers.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"

#include <cstdlib>

namespace olv::rcs {

namespace {

constexpr int kTextBuffer = 128;
// The default "remote" server: sftp to the installation's archive host (the empty host
// stands for it), the folder "archives" in the login's home.
constexpr const char* kRemoteLocation = "sftp:///~/archives";

// Where a location's user and host stand: after "scheme://", up to the next "/".
struct Authority {
    int start = -1;
    int end = -1;
};

Authority authorityOf(const String& url)
{
    const int scheme = url.indexOf("://");
    if (scheme < 0)
        return {};
    const int start = scheme + 3;
    const int slash = url.indexOf('/', start);
    return {start, slash < 0 ? url.length() : slash};
}

// The index of the '@' that ends the user part of the authority, -1 without one.
int userEnd(const String& url, const Authority& authority)
{
    if (authority.start < 0)
        return -1;
    const int at = url.substring(authority.start, authority.end).lastIndexOf('@');
    return at < 0 ? -1 : authority.start + at;
}

} // namespace

bool locationHoldsPassword(const String& url)
{
    const Authority authority = authorityOf(url);
    const int at = userEnd(url, authority);
    return at >= 0 && url.substring(authority.start, at).indexOf(':') >= 0;
}

String withoutPassword(const String& url)
{
    if (!locationHoldsPassword(url))
        return url;
    const Authority authority = authorityOf(url);
    const int at = userEnd(url, authority);
    const int colon = url.indexOf(':', authority.start);
    return url.substring(0, colon) + url.substring(at);
}

String ServerInfo::toString() const
{
    StringBuffer text(kTextBuffer);
    text.append(m_name).append(" = ").append(m_url);
    return text.toString();
}

void ServerInfo::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", 64, &ServerInfo::m_name);
    fields.addString("m_url", 0, &ServerInfo::m_url);
}

ServerRegistry::ServerRegistry() : m_servers(make<VectorObject>()) {}

void ServerRegistry::registerClass()
{
    olv::registerClass<ServerInfo>();
    olv::registerClass<ServerRegistry>();
}

bool ServerRegistry::isRegistered()
{
    return classOf<ServerRegistry>().isRegistered();
}

void ServerRegistry::declareFields(ObjectFields& fields)
{
    fields.addObject("m_servers", "VectorObject", &ServerRegistry::m_servers);
}

void ServerRegistry::checkLocation(const String& name, const String& url) const
{
    if (locationHoldsPassword(url))
        throw IllegalArgumentException("The location of server " + name +
                                       " must not hold a password: it is given when logging in");
}

ServerInfo* ServerRegistry::addServer(const String& name, const String& url)
{
    checkLocation(name, url);
    auto server = make<ServerInfo>(name, url);
    m_servers->add(server);
    if (m_index)
        m_index->put(name, server);
    return server.get();
}

void ServerRegistry::updateServer(ServerInfo* server, const String& name, const String& url)
{
    if (!server)
        return;
    checkLocation(name, url);
    if (m_index) {
        m_index->remove(server->m_name);
        m_index->put(name, Ref<Object>(server));
    }
    server->m_name = name;
    server->m_url = url;
}

void ServerRegistry::removeServer(ServerInfo* server)
{
    if (!server || !m_servers->removeObject(server))
        return;
    if (m_index)
        m_index->remove(server->m_name);
}

ServerInfo* ServerRegistry::findServer(const String& name)
{
    if (!m_index)
        m_index = make<HashTableString>(17);
    // The list may have changed behind the index (the servers page edits it directly).
    if (m_index->size() != m_servers->size()) {
        m_index->clear();
        for (const Ref<Object>& item : *m_servers)
            if (auto* server = dynamic_cast<ServerInfo*>(item.get()))
                m_index->put(server->m_name, item);
    }
    return static_cast<ServerInfo*>(m_index->get(name));
}

void ServerRegistry::addDefaultServers()
{
    addServer(kLocal, getDefaultArchiveFolder());
    addServer(kRemote, kRemoteLocation);
}

void ServerRegistry::serialize(Archive& ar)
{
    DataObject::serialize(ar);
    if (ar.IsStoring())
        return;
    m_index = nullptr;
    auto kept = make<VectorObject>();
    if (m_servers)
        for (const Ref<Object>& item : *m_servers) {
            auto* server = dynamic_cast<ServerInfo*>(item.get());
            if (!server)
                continue;
            if (locationHoldsPassword(server->m_url)) {
                server->m_url = withoutPassword(server->m_url);
                globalCodeModule().trace("server list: the password in the location of server " +
                                         server->m_name + " was dropped\n");
            }
            kept->add(item);
        }
    m_servers = kept;
}

Ref<ServerObject> ProtocolHandler::open(ServerInfo*)
{
    return nullptr;
}

Ref<ServerObject> ProtocolHandler::openWithLogin(ServerInfo* server, const String&, const String&)
{
    return open(server);
}

ProtocolRegistry::ProtocolRegistry() : m_handlers(make<HashTableString>(17)) {}

void ProtocolRegistry::ensureServerRegistry()
{
    std::lock_guard lock(m_mutex);
    if (m_serverRegistry || !ServerRegistry::isRegistered())
        return;
    ModuleRegistry& modules = globalModuleRegistry();
    if (Ref<ServerRegistry> found = modules.findRecord<ServerRegistry>()) {
        m_serverRegistry = found;
        return;
    }
    auto made = make<ServerRegistry>();
    m_serverRegistry = made;
    modules.addRecord(made);
    made->addDefaultServers();
}

ServerRegistry* ProtocolRegistry::getServerRegistry()
{
    ensureServerRegistry();
    std::lock_guard lock(m_mutex);
    return m_serverRegistry.get();
}

Ref<ServerObject> ProtocolRegistry::open(const String& serverName)
{
    return open(serverName, String(), String());
}

Ref<ServerObject> ProtocolRegistry::open(const String& serverName, const String& userName,
                                         const String& password)
{
    if (serverName.isEmpty())
        return nullptr;
    Ref<ServerInfo> entry;
    Ref<ProtocolHandler> handler;
    String scheme;
    {
        std::lock_guard lock(m_mutex);
        ServerRegistry* servers = getServerRegistry();
        if (!servers) {
            report("Archive server " + serverName + ": the server list is not available");
            return nullptr;
        }
        ServerInfo* found = servers->findServer(serverName);
        if (!found) {
            report("No archive server named \"" + serverName + "\"");
            return nullptr;
        }
        // The handler works on a copy: the list may change while a slow server answers.
        entry = make<ServerInfo>(found->m_name, found->m_url);
        scheme = getScheme(entry->m_url);
        handler = findHandler(scheme);
    }
    const String shown = withoutPassword(entry->m_url);
    if (!handler) {
        report("Archive server " + serverName + ": no handler for the scheme \"" + scheme + "\" of " + shown);
        return nullptr;
    }
    Ref<ServerObject> server;
    try {
        server = handler->openWithLogin(entry.get(), userName, password);
    } catch (const Throwable& e) {
        report("Archive server " + serverName + ": " + e.getMessage());
        return nullptr;
    }
    if (!server || !server->m_rootArchive) {
        report("Archive server " + serverName + ": " + shown + " could not be opened");
        return nullptr;
    }
    return server;
}

void ProtocolRegistry::registerHandler(const String& scheme, Ref<ProtocolHandler> handler)
{
    std::lock_guard lock(m_mutex);
    if (handler)
        m_handlers->put(scheme, std::move(handler));
    else
        m_handlers->remove(scheme);
}

ProtocolHandler* ProtocolRegistry::findHandler(const String& scheme) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<ProtocolHandler*>(m_handlers->get(scheme));
}

void ProtocolRegistry::setReporter(Reporter reporter)
{
    std::lock_guard lock(m_mutex);
    m_reporter = std::move(reporter);
}

void ProtocolRegistry::report(const String& line) const
{
    Reporter reporter;
    {
        std::lock_guard lock(m_mutex);
        reporter = m_reporter;
    }
    if (reporter)
        reporter(line);
    else
        globalCodeModule().trace(line + "\n");
}

String ProtocolRegistry::getScheme(const String& url)
{
    const int colon = url.indexOf(':');
    return colon >= 3 ? url.substring(0, colon) : String("file");
}

ProtocolRegistry* getProtocolRegistry()
{
    static const Ref<ProtocolRegistry> registry = make<ProtocolRegistry>();
    return registry.get();
}

void ArchiveServerSettings::declareFields(ObjectFields& fields)
{
    fields.addString("m_strRemoteHost", 0, &ArchiveServerSettings::m_strRemoteHost);
}

String getRemoteArchiveHost()
{
    Ref<ArchiveServerSettings> record = globalModuleRegistry().findRecord<ArchiveServerSettings>();
    return record ? record->m_strRemoteHost : String();
}

String getDefaultArchiveFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const String base =
        data && data[0] == '/' ? String(data) : globalFileSystem().getHomeFolder() + "/.local/share";
    return base + "/olvani-vantrel/archives";
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::ServerInfo>;
template class olv::ClassRecord<olv::rcs::ServerRegistry>;
template class olv::ClassRecord<olv::rcs::ServerObject>;
template class olv::ClassRecord<olv::rcs::ProtocolHandler>;
template class olv::ClassRecord<olv::rcs::ProtocolRegistry>;
template class olv::ClassRecord<olv::rcs::ArchiveServerSettings>;
