#include "app/VersionNotice.h"

#include "net/HTTPClient.h"
#include "net/SocketLayer.h"

#include "platform/runtime/Values.h"

namespace olv::app {

namespace {
// A site that accepts the connection and never answers, or answers a byte at a time, must not
// keep the thread for ever; the notice needs no more than the status line.
constexpr int kTimeoutSeconds = 20;
constexpr int kDeadlineSeconds = 30;

struct SocketLayerUser {
    SocketLayerUser() { net::acquireSocketLayer(); }
    ~SocketLayerUser() { net::releaseSocketLayer(); }
    SocketLayerUser(const SocketLayerUser&) = delete;
    SocketLayerUser& operator=(const SocketLayerUser&) = delete;
};
} // namespace

VersionNotice::VersionNotice(String siteAddress, String programFile)
    : m_siteAddress(std::move(siteAddress)), m_programFile(std::move(programFile))
{}

String VersionNotice::requestPath(const String& programFile)
{
    StringBuffer path(128);
    path.append("/").append(programFile).append("/cl?").append(kVersionTag);
    return path.toString();
}

void VersionNotice::run()
{
    if (m_siteAddress.isEmpty())
        return;
    SocketLayerUser socketLayer;
    Ref<net::HTTPClient> client = net::newHTTPClient(m_siteAddress, String());
    if (!client)
        return;
    client->setTimeout(kTimeoutSeconds);
    client->setDeadline(kDeadlineSeconds);
    if (Ref<net::HTTPClientRequest> response = client->get(requestPath(m_programFile)))
        response->getStatusCode();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::VersionNotice>;
