// The start-up version notice drives the networking subsystem through exactly these calls; this
// runs the same sequence against a loopback server.
#include "net/HTTPClient.h"
#include "net/SocketExceptions.h"
#include "net/SocketLayer.h"
#include "net/tests/LoopbackServer.h"

#include <gtest/gtest.h>

namespace olv::net {
namespace {

using testing::LoopbackServer;
using testing::ServerConnection;

// Returns the status code of the one GET, or 0 when newHTTPClient or get hands back null; an
// exception from either passes through to the caller.
int versionNotice(const String& site, const String& programFile)
{
    acquireSocketLayer();
    // Declared ahead of the inner block, so its destructor runs after the client and response
    // references are gone, also when an exception unwinds; the socket layer is thus released last.
    struct Release {
        ~Release() { releaseSocketLayer(); }
    } release;
    int status = 0;
    {
        Ref<HTTPClient> client = newHTTPClient(site, String());
        if (client) {
            StringBuffer path(128);
            // With programFile "olvani" the request target becomes /olvani/cl?ver=1.0.6tavo.
            path.append("/").append(programFile).append("/cl?").append("ver=1.0.6tavo");
            Ref<HTTPClientRequest> response = client->get(path.toString());
            if (response)
                status = response->getStatusCode();
        }
    }
    return status;
}

TEST(VersionNotice, SendsOneGetWithTheVersionTag)
{
    LoopbackServer server([](ServerConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nignored");
    });
    EXPECT_EQ(versionNotice(String(server.url()), "olvani"), 200);
    const auto requests = server.requests();
    // Asserted rather than expected, because requests[0] below needs an element to exist.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, "GET /olvani/cl?ver=1.0.6tavo HTTP/1.1\r\nHost:127.0.0.1:" +
                                     std::to_string(server.port()) + "\r\n\r\n");
    // Holds only if versionNotice released the layer as often as it acquired it.
    EXPECT_FALSE(isSocketLayerRunning());
}

TEST(VersionNotice, WithoutAServerItFailsWithAnException)
{
    const String site = String("http://127.0.0.1:" + std::to_string(testing::closedPort()));
    EXPECT_THROW(versionNotice(site, "olvani"), ConnectException);
    // For the ftp address any Throwable passes, whereas the closed port must give a
    // ConnectException.
    EXPECT_THROW(versionNotice("ftp://example/", "olvani"), Throwable);
}

} // namespace
} // namespace olv::net
