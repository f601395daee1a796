// The start-up thread's notice against a server on 127.0.0.1: the exact request, nothing at
// all for an empty address, and failures that stay inside the thread.
#include "app/VersionNotice.h"

#include "net/NetClasses.h"
#include "net/SocketLayer.h"
#include "net/tests/LoopbackServer.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

namespace olv::app {
namespace {

using net::testing::LoopbackServer;
using net::testing::ServerConnection;

// The version and its suffix join without a separator, so a version of 1.0 would give
// "/olvani/cl?ver=1.0tavo".
TEST(VersionNotice, RequestPathJoinsFileNameAndTagWithNothingBetween)
{
    EXPECT_EQ(VersionNotice::requestPath("olvani"),
              std::string("/olvani/cl?ver=") + kProgramVersion + "tavo");
}

TEST(VersionNotice, SendsOneGetAndDropsTheReply)
{
    registerRuntimeClasses();
    // The five bytes of "hello" match the Content-Length, so the reply is complete; nothing after
    // this asks the notice for it.
    LoopbackServer server([](ServerConnection& c) {
        c.readRequest();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    });
    auto notice = make<VersionNotice>(String(server.url()), "olvani");
    notice->start();
    // The wait comes before the requests are read, since a thread still running might not have
    // sent its request yet.
    ASSERT_TRUE(notice->join(10000));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // All bytes are compared, so one more header would fail the test. Host has no space after its
    // colon and carries the server's port.
    EXPECT_EQ(requests[0].bytes, std::string("GET /olvani/cl?") + kVersionTag +
                                     " HTTP/1.1\r\nHost:127.0.0.1:" + std::to_string(server.port()) +
                                     "\r\n\r\n");
    EXPECT_FALSE(net::isSocketLayerRunning());
}

TEST(VersionNotice, EmptyAddressSendsNothing)
{
    LoopbackServer server([](ServerConnection& c) { c.readRequest(); });
    auto notice = make<VersionNotice>(String(), "olvani");
    // Called directly on the test's thread, so the connection count needs no wait.
    notice->run();
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(net::isSocketLayerRunning());
}

TEST(VersionNotice, FailuresStayInsideTheThread)
{
    registerRuntimeClasses();
    const String closed = String("http://127.0.0.1:" + std::to_string(net::testing::closedPort()));
    for (const String& site : {closed, String("ftp://127.0.0.1/"), String("not a url")}) {
        // A direct run() lets the failure out as a Throwable. The same address given to start()
        // below must still end in a thread that can be joined.
        EXPECT_THROW(make<VersionNotice>(site, "olvani")->run(), Throwable) << site.str();
        EXPECT_FALSE(net::isSocketLayerRunning()) << site.str();
        auto notice = make<VersionNotice>(site, "olvani");
        notice->start();
        EXPECT_TRUE(notice->join(10000)) << site.str();
    }
    // A server that closes without answering.
    LoopbackServer mute([](ServerConnection& c) { c.readRequest(); });
    auto notice = make<VersionNotice>(String(mute.url()), "olvani");
    notice->start();
    EXPECT_TRUE(notice->join(10000));
    EXPECT_FALSE(net::isSocketLayerRunning());
}

} // namespace
} // namespace olv::app
