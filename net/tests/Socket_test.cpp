/*
 * Tests the socket classes against real TCP connections to a LoopbackServer, along with the error
 * texts, the user count of the socket layer and address lookup. The server's handler runs on its
 * own thread and usually ends in readToEnd(), which holds the connection open until the client
 * closes or shuts down its side. Error numbers are WinSock ones even though the system reports
 * errno values.
 */
#include "net/Socket.h"
#include "net/SocketErrors.h"
#include "net/SocketExceptions.h"
#include "net/SocketLayer.h"
#include "net/tests/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <thread>

namespace olv::net {
namespace {

using testing::LoopbackServer;
using testing::ServerConnection;

TEST(SocketErrors, TextsKeepWinSockNamesAndNumbers)
{
    EXPECT_EQ(socketErrorText(10061), "WSAECONNREFUSED[10061]");
    // A number without a known name still gives a text.
    EXPECT_EQ(socketErrorText(10004), "UNKNOWN[10004]");
    EXPECT_EQ(socketErrorText(10093), "WSANOTINITIALISED[10093]");
    // Here a blank separates name and number, unlike in socketErrorText().
    EXPECT_EQ(socketErrorMessage("Socket read error", 10054), "Socket read error WSAECONNRESET [10054]");
}

TEST(SocketErrors, PosixErrorsMapToWinSockNumbers)
{
    // ECONNRESET and EPIPE share 10054, so a write to a vanished peer reports the same error as a
    // reset.
    const std::pair<int, int> cases[] = {{ECONNREFUSED, 10061}, {ECONNRESET, 10054}, {ETIMEDOUT, 10060},
                                         {EHOSTUNREACH, 10065}, {ENOTCONN, 10057},   {EINTR, 10004},
                                         {EBADF, 10038},        {EPIPE, 10054}};
    for (auto [posix, wsa] : cases) {
        SCOPED_TRACE(posix);
        EXPECT_EQ(wsaErrorFromErrno(posix), wsa);
    }
}

TEST(SocketLayer, CountsItsUsers)
{
    // The counting only makes sense from zero. After two acquires the first release must leave the
    // layer running, and the second stops it.
    ASSERT_FALSE(isSocketLayerRunning());
    acquireSocketLayer();
    acquireSocketLayer();
    releaseSocketLayer();
    EXPECT_TRUE(isSocketLayerRunning());
    releaseSocketLayer();
    EXPECT_FALSE(isSocketLayerRunning());
}

TEST(InetAddress, DottedQuadResolvesWithoutLookup)
{
    Ref<InetAddress> a = InetAddress::getByName("127.0.0.1");
    EXPECT_TRUE(a->isResolved());
    EXPECT_EQ(a->toString(), "127.0.0.1");
    // The address is kept in network byte order, and the hash below is built from that same form.
    EXPECT_EQ(a->getAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(a->hashCode(), static_cast<int>(htonl(INADDR_LOOPBACK) ^ 0x12345678u));

    Ref<InetAddress> local = InetAddress::getByName("localhost");
    EXPECT_EQ(local->getHostAddress(), "127.0.0.1");
    EXPECT_EQ(local->getHostName(), "localhost");

    InetAddress fresh;
    // All bits set stands for an address that has not been resolved.
    EXPECT_EQ(fresh.getAddress(), 0xffffffffu);
    EXPECT_FALSE(fresh.isResolved());
    EXPECT_THROW(InetAddress::getByName(""), UnknownHostException);
}

TEST(Socket, RefusesPortsOutsideTheTcpRange)
{
    // 0 and 65536 lie directly outside the valid range 1 to 65535.
    for (int port : {0, -5, 65536, 70000}) {
        SCOPED_TRACE(port);
        try {
            Socket s("127.0.0.1", port, -1);
            FAIL() << "connected";
        } catch (const IllegalArgumentException& e) {
            EXPECT_EQ(e.getMessage(), "Invalid port");
        }
    }
}

TEST(Socket, ConnectionRefusedCarriesTheWinSockText)
{
    try {
        Socket s("127.0.0.1", testing::closedPort(), -1);
        FAIL() << "connected";
    } catch (const ConnectException& e) {
        EXPECT_EQ(e.getMessage(), "WSAECONNREFUSED[10061]");
    }
}

TEST(Socket, TalksToAPeerAndSeesItsEnd)
{
    // closeWrite() ends only the server's sending direction, so the client sees the end of the
    // stream and can still write.
    LoopbackServer server([](ServerConnection& c) {
        c.send("hello");
        c.closeWrite();
        c.readToEnd();
    });
    auto s = make<Socket>("127.0.0.1", server.port(), -1);
    EXPECT_TRUE(s->isConnected());
    EXPECT_EQ(s->getPort(), server.port());
    EXPECT_EQ(s->getInetAddress().getHostAddress(), "127.0.0.1");
    EXPECT_GT(s->getLocalPort(), 0);

    char buf[16] = {};
    // A read of no bytes answers 0 while the stream is open, but -1 once its end has been seen, as
    // checked further down.
    EXPECT_EQ(s->read(buf, 0), 0);
    int got = 0;
    // TCP may deliver the five bytes in pieces. The ASSERT keeps an early end from looping
    // forever.
    while (got < 5) {
        const int n = s->read(buf + got, 16 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(s->read(buf, 16), -1);
    EXPECT_EQ(s->read(buf, 16), -1);
    EXPECT_EQ(s->read(buf, 0), -1);

    EXPECT_EQ(s->write("abc", 0), 0);
    // The peer's end of stream does not close this side: writing still works.
    EXPECT_EQ(s->write("abc", 3), 3);
    s->close();
    EXPECT_FALSE(s->isConnected());
    // After close() reading and writing throw NotActiveException, while available() throws
    // SocketException.
    EXPECT_THROW(s->read(buf, 1), NotActiveException);
    EXPECT_THROW(s->write("x", 1), NotActiveException);
    EXPECT_THROW(s->available(), SocketException);
}

TEST(Socket, AvailableCountsWaitingBytes)
{
    LoopbackServer server([](ServerConnection& c) {
        c.send("12345");
        c.readToEnd();
    });
    Socket s("127.0.0.1", server.port(), -1);
    // Polls for up to 200 times 5 ms, about one second, because the bytes arrive some time after
    // the connect.
    for (int i = 0; i < 200 && s.available() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(s.available(), 5);
    EXPECT_TRUE(s.hasPendingInput());
}

TEST(Socket, TimeOutsAreKeptAndReported)
{
    // This handler sends nothing, so the read below can end only through its time-out.
    LoopbackServer server([](ServerConnection& c) { c.readToEnd(); });
    Socket s("127.0.0.1", server.port(), -1);
    s.setSoTimeout(30000);
    EXPECT_EQ(s.getSoTimeout(), 30000);
    s.setSoTimeout(150);
    char b;
    try {
        s.read(&b, 1);
        FAIL() << "read returned";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.getMessage(), "Socket read error WSAETIMEDOUT [10060]");
    }
    // A time-out is final: the socket counts as disconnected, and the next read throws
    // NotActiveException rather than waiting again.
    EXPECT_FALSE(s.isConnected());
    EXPECT_THROW(s.read(&b, 1), NotActiveException);
}

TEST(Socket, ClosedSocketAnswersFreshAddresses)
{
    Socket s;
    EXPECT_EQ(s.getPort(), 0);
    // Without a connection the address is the unresolved one, not an exception.
    EXPECT_EQ(s.getInetAddress().getAddress(), 0xffffffffu);
    EXPECT_FALSE(s.isConnected());
}

TEST(SocketStreams, ReadSkipWriteAndShutDown)
{
    LoopbackServer server([](ServerConnection& c) {
        c.send("abcdefghij");
        c.closeWrite();
        c.readToEnd();
    });
    auto s = make<Socket>("127.0.0.1", server.port(), -1);
    Ref<InputStream> in = s->getInputStream();
    Ref<OutputStream> out = s->getOutputStream();
    EXPECT_EQ(in->read(), 'a');
    // With 'a' read and "bcd" skipped, the six bytes "efghij" remain.
    EXPECT_EQ(in->skip(3), 3);
    char buf[8] = {};
    int got = 0;
    while (got < 6) {
        // The second argument is the offset into buf, so each piece lands behind the last one.
        const int n = in->read(buf, got, 8 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(buf, 6), "efghij");
    EXPECT_EQ(in->read(), -1);
    // At the end of the stream skip() answers -1, not 0.
    EXPECT_EQ(in->skip(4), -1);
    EXPECT_FALSE(in->markSupported());
    out->write('Q');
    // Offset 1 and length 2 send "yz".
    out->write("xyz", 1, 2);
    out->close();
    // Closing the output stream leaves the socket itself connected.
    EXPECT_TRUE(s->isConnected());
}

} // namespace
} // namespace olv::net
