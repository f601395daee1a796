/*
 * Runs the HTTP client against a server inside the test process whose handlers script each reply
 * byte by byte. A test usually builds a handler, points a client at it with clientFor, and then
 * checks the response together with what the server recorded: the exact request bytes and the
 * index of the connection each came in on, counted from 0. That index is how reuse, closing and
 * retries become visible. Later tests feed the client broken, endless or stalled replies and
 * expect an exception within the time limit.
 */
#include "net/HTTPClient.h"
#include "net/HTTPExceptions.h"
#include "net/SocketExceptions.h"
#include "net/tests/LoopbackServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace olv::net {
namespace {

using ::testing::HasSubstr;
using testing::LoopbackServer;
using ::testing::Not;
using testing::ServerConnection;

// The target of a request head ("GET /a HTTP/1.1" gives /a).
std::string targetOf(const std::string& request)
{
    // For "GET /a HTTP/1.1" the spaces stand at 3 and 6, so the target starts at 4 and is 6 - 3 -
    // 1 = 2 characters long.
    const auto first = request.find(' ');
    return request.substr(first + 1, request.find(' ', first + 1) - first - 1);
}

// Builds a 200 reply with a matching length. The extra text is pasted in before the blank line, so
// each header in it has to end in \r\n itself, or the head would not end where it should.
std::string ok(const std::string& body, const std::string& extra = "")
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" +
           body;
}

// Answers each request on a connection by its target until the client closes it, or until an
// answer holds "Connection: close".
LoopbackServer::Handler
routes(std::function<std::string(const std::string& target, const std::string& request)> f)
{
    // The function is captured by copy because the handler runs long after routes has returned.
    return [f](ServerConnection& c) {
        for (std::string request; !(request = c.readRequest()).empty();) {
            const std::string answer = f(targetOf(request), request);
            c.send(answer);
            // The whole answer is searched, body included. Returning ends the handler, and with it
            // the service of this connection.
            if (answer.find("Connection: close") != std::string::npos)
                return;
        }
    };
}

std::string readBody(HTTPClientRequest& response)
{
    const std::vector<std::uint8_t> bytes = readAll(*response.getInputStream());
    return std::string(bytes.begin(), bytes.end());
}

// A client without a proxy, which is what the empty second argument means. The time limit turns a
// reply that never comes into a failed test instead of a hanging one; tests about stalled servers
// lower it afterwards.
Ref<HTTPClient> clientFor(const LoopbackServer& server)
{
    Ref<HTTPClient> client = newHTTPClient(String(server.url()), "");
    client->setTimeout(10);
    return client;
}

// Pins the request format byte for byte: header order, letter case and the missing space after the
// colon. A change to any of these in the client shows up here first.
TEST(HttpClient, SendsTheExactRequestBytes)
{
    LoopbackServer server(routes(
        [](const std::string& target, const std::string&) { return ok(target == "/a/b" ? "ok" : ""); }));
    Ref<HTTPClient> client = clientFor(server);
    auto response = client->get("/a/b");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(response->getStatusText(), "OK");
    // The expected value goes through float because 1.1f widened to double is about 1.10000002,
    // too far from the double 1.1 for this comparison.
    EXPECT_DOUBLE_EQ(response->getVersion(), static_cast<double>(1.1f));
    EXPECT_EQ(readBody(*response), "ok");
    // An empty target goes out as "/", as the second recorded request shows.
    client->head("");
    // The null pointer ends the list of extra headers; the array carries no count.
    const char* extra[] = {"X-One: 1", "X-Two: 2", nullptr};
    client->post("/form", "text/plain", 3, "abc", extra);
    client->post("/raw", "", 3, "abc");
    client->post("/none", "", 0, nullptr);

    const std::string host = "Host:127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].bytes, "GET /a/b HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_EQ(requests[1].bytes, "HEAD / HTTP/1.1\r\n" + host + "\r\n");
    // The caller's headers stand between Host and the content headers that the client adds itself.
    EXPECT_EQ(requests[2].bytes,
              "POST /form HTTP/1.1\r\n" + host +
                  "X-One: 1\r\nX-Two: 2\r\ncontent-type:text/plain\r\ncontent-length:3\r\n\r\nabc");
    // An empty content type leaves its header out, whereas the length is sent even when it is 0
    // and the data null, as in the request after this one.
    EXPECT_EQ(requests[3].bytes, "POST /raw HTTP/1.1\r\n" + host + "content-length:3\r\n\r\nabc");
    EXPECT_EQ(requests[4].bytes, "POST /none HTTP/1.1\r\n" + host + "content-length:0\r\n\r\n");
    // All five requests share connection 0, which requires each reply to be consumed exactly to
    // its end.
    for (const auto& r : requests)
        EXPECT_EQ(r.connection, 0);
}

// The host "h" is not meant to be resolved: the client connects to the proxy and names the real
// server in the request line and the Host header.
TEST(HttpClient, ThroughAProxyTheTargetIsTheWholeAddress)
{
    LoopbackServer proxy(routes([](const std::string&, const std::string&) { return ok(""); }));
    Ref<HTTPClient> client = newHTTPClient("http://h", String(proxy.url()));
    client->get("/x?y#z");
    Ref<HTTPClient> other = newHTTPClient("http://h:8080", String(proxy.url()));
    other->get("/a/b");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The port is spelled out although the address left it to the default, and the target, "#z"
    // included, goes out as it was passed in.
    EXPECT_EQ(requests[0].bytes, "GET http://h:80/x?y#z HTTP/1.1\r\nHost:h:80\r\n\r\n");
    EXPECT_EQ(requests[1].bytes, "GET http://h:8080/a/b HTTP/1.1\r\nHost:h:8080\r\n\r\n");
}

TEST(HttpClient, KeepAliveReusesOneConnection)
{
    LoopbackServer server(routes([](const std::string& target, const std::string&) {
        // The header makes the handler stop serving this connection and tells the client not to
        // keep it.
        if (target == "/last")
            return ok("bye", "Connection: close\r\n");
        return ok(target);
    }));
    Ref<HTTPClient> client = clientFor(server);
    EXPECT_EQ(readBody(*client->get("/1")), "/1");
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(readBody(*client->get("/2")), "/2");
    EXPECT_EQ(readBody(*client->get("/last")), "bye");
    EXPECT_EQ(readBody(*client->get("/3")), "/3");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].connection, 0);
    EXPECT_EQ(requests[1].connection, 0);
    EXPECT_EQ(requests[2].connection, 0);
    // Only the request after the "Connection: close" reply needed a new connection.
    EXPECT_EQ(requests[3].connection, 1);
    client->close();
    EXPECT_FALSE(client->isConnected());
}

// With keep-alive off, the client announces the close in a header of its own and opens a
// connection for every request.
TEST(HttpClient, WithoutKeepAliveEachRequestClosesItsConnection)
{
    LoopbackServer server([](ServerConnection& c) {
        // The client shuts its sending side after the request, so reading to the end returns.
        c.readToEnd();
        c.send(ok("x"));
    });
    Ref<HTTPClient> client = clientFor(server);
    client->setKeepAlive(false);
    EXPECT_EQ(readBody(*client->get("/a")), "x");
    EXPECT_EQ(readBody(*client->get("/b")), "x");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes, "GET /a HTTP/1.1\r\nHost:127.0.0.1:" + std::to_string(server.port()) +
                                     "\r\nConnection:close\r\n\r\n");
    EXPECT_EQ(requests[1].connection, 1);
}

// A body that was only partly read leaves its remainder on the connection, where the next request
// would take it for the start of a reply. The body is far larger than the 10 bytes read, so that
// the remainder is real.
TEST(HttpClient, AnUnreadBodyClosesTheKeptConnection)
{
    const std::string big(200000, 'z');
    LoopbackServer server(routes([&](const std::string& target, const std::string&) {
        return target == "/big" ? ok(big) : ok("small");
    }));
    Ref<HTTPClient> client = clientFor(server);
    {
        auto response = client->get("/big");
        char buf[10];
        EXPECT_EQ(response->getInputStream()->read(buf, 10), 10);
    }
    EXPECT_EQ(readBody(*client->get("/small")), "small");
    auto response = client->get("/big");
    response->getInputStream()->close();
    EXPECT_EQ(readBody(*client->get("/small")), "small");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // The first response went out of scope with 199990 bytes unread and took connection 0 with it,
    // so /small arrived on the next one.
    EXPECT_EQ(requests[1].connection, 1);
    EXPECT_EQ(requests[3].connection, 1);
}

// Replies to HEAD and those with status 304 may state a length without sending a body. A client
// that waited for the 10 bytes would either stall or swallow the head of the following reply.
TEST(HttpClient, HeadRepliesHaveNoBody)
{
    LoopbackServer server(routes([](const std::string& target, const std::string& request) {
        if (request.rfind("HEAD", 0) == 0)
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
        if (target == "/nc")
            return std::string("HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n");
        return ok("body");
    }));
    Ref<HTTPClient> client = clientFor(server);
    auto head = client->head("/x");
    EXPECT_EQ(head->getContentLength(), 10);
    EXPECT_EQ(head->getInputStream()->read(), -1);
    auto notModified = client->get("/nc");
    EXPECT_EQ(notModified->getStatusCode(), 304);
    EXPECT_EQ(notModified->getInputStream()->read(), -1);
    EXPECT_EQ(readBody(*client->get("/x")), "body");
    // One connection for all three requests shows that nothing was awaited or left over after the
    // two empty replies.
    for (const auto& r : server.requests())
        EXPECT_EQ(r.connection, 0);
}

// Covers the two ways a body can end without a Content-Length: by a chunk of size 0, or by the
// server closing the connection.
TEST(HttpClient, ChunkedAndConnectionEndBodies)
{
    LoopbackServer server([](ServerConnection& c) {
        const std::string request = c.readRequest();
        if (targetOf(request) == "/chunked") {
            c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
            // The size line "6;x=y" means 6 bytes, " world"; what follows the semicolon is an
            // extension and not data. The trailer and the blank line after it must be read too, or
            // the reply "next" would start in the wrong place.
            c.send("6;x=y\r\n world\r\n0\r\nTrailer: 1\r\n\r\n");
            c.readRequest();
            c.send(ok("next"));
        } else {
            // With neither a length nor chunks, the body lasts until the handler returns and the
            // connection closes.
            c.send("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end");
        }
    });
    Ref<HTTPClient> client = clientFor(server);
    EXPECT_EQ(readBody(*client->get("/chunked")), "hello world");
    EXPECT_EQ(readBody(*client->get("/again")), "next");
    auto response = client->get("/end");
    EXPECT_DOUBLE_EQ(response->getVersion(), 1.0);
    EXPECT_EQ(readBody(*response), "until the end");
}

TEST(HttpClient, InterimRepliesAreSkipped)
{
    LoopbackServer server(routes([](const std::string&, const std::string&) {
        // Both interim replies arrive together with the final one, so the client has to skip two
        // heads in a row and not just one.
        return "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\n" + ok("final");
    }));
    // The test's reference to the client ends with this statement while the body is read two lines
    // below, so the response itself must keep alive what reading needs.
    auto response = clientFor(server)->get("/");
    EXPECT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(readBody(*response), "final");
}

// Credentials belong to the server the client was made for. A redirect to another one, here merely
// another port on the same address, must not carry them along.
TEST(HttpClient, CredentialsGoWithEveryRequestToTheirServerOnly)
{
    // Started first, because the other server's handler quotes its address in the Location header.
    LoopbackServer elsewhere(routes([](const std::string&, const std::string&) { return ok("there"); }));
    const std::string there = elsewhere.url();
    LoopbackServer server(routes([&](const std::string& target, const std::string&) {
        if (target == "/away")
            return "HTTP/1.1 302 Found\r\nLocation: " + there + "/landed\r\nContent-Length: 0\r\n\r\n";
        return ok("here");
    }));
    Ref<HTTPClient> client = clientFor(server);
    client->setCredentials("user", "pass");
    client->get("/1");
    client->get("/2");
    EXPECT_EQ(readBody(*client->get("/away")), "there");
    EXPECT_EQ(readBody(*client->get("/3")), "here");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // The request that was redirected away and the one after the detour carry the credentials too,
    // four in all.
    for (const auto& r : requests)
        EXPECT_THAT(r.bytes, HasSubstr("\r\nAuthorization:Basic dXNlcjpwYXNz\r\n"));
    const auto away = elsewhere.requests();
    ASSERT_EQ(away.size(), 1u);
    // Comparing the full bytes proves that the redirected request has no Authorization header, or
    // any other addition.
    EXPECT_EQ(away[0].bytes,
              "GET /landed HTTP/1.1\r\nHost:127.0.0.1:" + std::to_string(elsewhere.port()) + "\r\n\r\n");
}

// Walks a chain in which /hopN points to the hop below it and /hop0 to /done, then tries the
// limit, redirects switched off, and a redirect that names no place to go.
TEST(HttpClient, FollowsThreeRedirectsAndRefusesTheFourth)
{
    LoopbackServer server(routes([](const std::string& target, const std::string&) -> std::string {
        if (target.rfind("/hop", 0) == 0) {
            // The digits start after the four characters of "/hop", so "/hop2" gives 2. Odd
            // numbers answer 301 and even ones 302, which lets the tests tell from the code which
            // hop answered last.
            const int n = std::stoi(target.substr(4));
            const std::string code = n % 2 ? "301 Moved Permanently" : "302 Found";
            // Relative, absolute-path and absolute references, in turn.
            const std::string next =
                n % 3 == 0 ? "hop" + std::to_string(n - 1) : "/hop" + std::to_string(n - 1);
            const std::string location = n == 0 ? "/done" : next;
            // The redirect has a body of its own, which the client must get past before it can use
            // the same connection for the next hop.
            return "HTTP/1.1 " + code + "\r\nLocation: " + location + "\r\nContent-Length: 4\r\n\r\nmove";
        }
        if (target == "/nowhere")
            return "HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n";
        return ok("arrived at " + target);
    }));
    Ref<HTTPClient> client = clientFor(server);
    // /hop2, /hop1 and /hop0 each redirect once; those are the three allowed, and /done answers.
    auto response = client->get("/hop2");
    EXPECT_EQ(readBody(*response), "arrived at /done");
    EXPECT_EQ(response->getURL()->getFile(), "/done");

    try {
        // One hop more: /hop3, /hop2 and /hop1 use up the three redirects, and the one from /hop0
        // is refused. The exception therefore carries that reply's code, 302, and the address it
        // pointed to, /done, already completed with the server.
        client->get("/hop3");
        FAIL() << "followed a fourth redirect";
    } catch (const HTTPClientRedirection& e) {
        EXPECT_EQ(e.getMessage(), "Connection redirected");
        EXPECT_EQ(e.getCode(), 302);
        EXPECT_EQ(e.getURL()->toString(), "http://127.0.0.1:" + std::to_string(server.port()) + "/done");
    }
    // With following off, the first redirect is raised at once: /hop1 answers 301 and the
    // exception names /hop0.
    client->setFollowRedirects(false);
    try {
        client->get("/hop1");
        FAIL() << "followed";
    } catch (const HTTPClientRedirection& e) {
        EXPECT_EQ(e.getCode(), 301);
        EXPECT_EQ(e.getURL()->getFile(), "/hop0");
    }
    // A 301 without a Location counts as a bad server whether or not redirects are followed;
    // following is still off at this point. The connection is dropped, yet the client stays
    // usable, as the last request shows.
    EXPECT_THROW(client->get("/nowhere"), HTTPClientBadServer);
    EXPECT_FALSE(client->isConnected());
    client->setFollowRedirects(true);
    EXPECT_EQ(readBody(*client->get("/fine")), "arrived at /fine");
}

// A 303 asks for the result by GET, without the posted data; a 307 repeats the method and the body
// at the new address.
TEST(HttpClient, PostsAfterRedirectsAsTheCodeSays)
{
    LoopbackServer server(routes([](const std::string& target, const std::string& request) {
        if (target == "/see")
            return std::string("HTTP/1.1 303 See Other\r\nLocation: /result\r\nContent-Length: 0\r\n\r\n");
        if (target == "/again")
            return std::string(
                "HTTP/1.1 307 Temporary Redirect\r\nLocation: /form\r\nContent-Length: 0\r\n\r\n");
        // Echoes the method, a space and the body, so "GET " with nothing after it means that the
        // data was not sent again.
        return ok(request.substr(0, request.find(' ')) + " " + request.substr(request.find("\r\n\r\n") + 4));
    }));
    Ref<HTTPClient> client = clientFor(server);
    EXPECT_EQ(readBody(*client->post("/see", "text/plain", 4, "data")), "GET ");
    EXPECT_EQ(readBody(*client->post("/again", "text/plain", 4, "data")), "POST data");
}

// Follows cookies through setting, replacing by expiry, redirects and a change of host. The
// expected strings also fix the order in which cookies are sent: the order in which they were set.
TEST(HttpClient, CookiesGoWhereTheirDomainPathAndExpiryAllow)
{
    // The handler needs the port, which is known only once the server exists; hence the variable
    // captured by reference and filled in below. It is atomic because the handler runs on another
    // thread while the test waits in get, and it is declared before the server so that it outlives
    // it.
    std::atomic<int> port{0};
    LoopbackServer server(routes([&](const std::string& target, const std::string&) {
        if (target == "/tolocalhost")
            return "HTTP/1.1 302 Found\r\nLocation: http://localhost:" + std::to_string(port.load()) +
                   "/page\r\nContent-Length: 0\r\n\r\n";
        // Of the six cookies, id is secure and never goes out over plain HTTP, foreign names a
        // domain that is not this host and is refused, and sub goes only to addresses under /sub.
        // The unreadable expiry date of odd is ignored and the cookie kept.
        if (target == "/set")
            return ok("", "Set-Cookie: a=1\r\nSet-Cookie: b=2; Path=/\r\nSet-Cookie: id=7; path=/; secure\r\n"
                          "Set-Cookie: sub=3; path=/sub\r\nSet-Cookie: foreign=4; domain=example.com\r\n"
                          "Set-Cookie: odd=5; expires=not a date\r\n");
        if (target == "/redirect")
            return std::string(
                "HTTP/1.1 302 Found\r\nLocation: /drop\r\nSet-Cookie: r=6\r\nContent-Length: 0\r\n\r\n");
        // Two ways of deleting a cookie: a Max-Age of 0 for a, a date in the past for b. The value
        // sent along does not matter.
        if (target == "/drop")
            return ok("", "Set-Cookie: a=gone; Max-Age=0\r\nSet-Cookie: b=x; expires=Thu, 01 Jan 1970 "
                          "00:00:00 GMT\r\n");
        if (target == "/login")
            return ok("", "Set-Cookie: session=9\r\n");
        return ok("");
    }));
    port = server.port();
    Ref<HTTPClient> client = clientFor(server);
    client->get("/set");
    client->get("/page");
    client->get("/sub/page");
    client->get("/redirect");
    client->get("/page");

    const auto requests = server.requests();
    // Five calls make six requests, since /redirect leads on to /drop. The last /page is therefore
    // number 5, counted from 0.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_THAT(requests[0].bytes, Not(HasSubstr("Cookie:")));
    EXPECT_THAT(requests[1].bytes, HasSubstr("\r\nCookie:a=1; b=2; odd=5\r\n"));
    EXPECT_THAT(requests[2].bytes, HasSubstr("\r\nCookie:a=1; b=2; sub=3; odd=5\r\n"));
    // The redirect reply itself set r, so cookies are taken from replies the caller never sees.
    // Cookies a and b are gone after /drop.
    EXPECT_THAT(requests[5].bytes, HasSubstr("\r\nCookie:odd=5; r=6\r\n"));

    // A cookie for one host does not go to another one, even on the same address.
    client->get("/tolocalhost");
    const auto last = server.requests();
    ASSERT_EQ(last.size(), 8u);
    EXPECT_THAT(last[6].bytes, HasSubstr("\r\nCookie:odd=5; r=6\r\n"));
    EXPECT_THAT(last[7].bytes, HasSubstr("Host:localhost:"));
    // The name localhost leads to the same server, but cookies are bound to the host name in the
    // address and not to where it resolves.
    EXPECT_THAT(last[7].bytes, Not(HasSubstr("Cookie:")));

    // A login form's reply sets the session as any other reply does.
    Ref<HTTPClient> form = clientFor(server);
    form->post("/login", "text/plain", 1, "x");
    form->get("/page");
    EXPECT_THAT(server.requests().back().bytes, HasSubstr("\r\nCookie:session=9\r\n"));
}

// Beyond its bounds the jar lets the oldest cookies go and drops oversized ones.
TEST(HttpClient, CookieJarKeepsTheNewestWithinItsLimits)
{
    // Lists the jar as name@domain in its own order, oldest first, which lets the checks below see
    // which cookies were let go.
    const auto names = [](const CookieStore& jar) {
        std::vector<std::string> out;
        for (const Cookie& c : jar.cookies())
            out.push_back(c.name.str() + "@" + c.domain.str());
        return out;
    };
    CookieStore jar;
    const URL one("http://one/");
    // The loop runs one past the limit, so adding the last cookie pushes out c0 and leaves c1 in
    // front.
    for (int i = 0; i <= kMaxCookiesPerDomain; ++i)
        jar.add(String::format("c%d=v", i), one);
    // Replacing changes the value in place: c5 stays at index 4, behind c1 to c4, and is not moved
    // to the end as the newest.
    jar.add("c5=again", one);
    auto held = names(jar);
    ASSERT_EQ(held.size(), static_cast<std::size_t>(kMaxCookiesPerDomain));
    EXPECT_EQ(held.front(), "c1@one");
    EXPECT_EQ(held[4], "c5@one") << "a replaced cookie keeps its age";

    // "big=" takes 4 bytes, so name, equals sign and value together come to exactly
    // kMaxCookieBytes, the largest size accepted. One more byte and the cookie is dropped, while
    // the earlier one of that name stays as it was.
    const std::string value = std::string(kMaxCookieBytes - 4, 'v');
    jar.add(String("big=" + value), one);
    EXPECT_EQ(names(jar).back(), "big@one");
    jar.add(String("big=" + value + "v"), one);
    EXPECT_EQ(jar.cookies().back().value.length(), kMaxCookieBytes - 4);

    CookieStore all;
    // Fills one host more than the jar has room for. With limits of 2 per domain and 6 in total,
    // four hosts would add 8 cookies and the 2 of h0 would go. The expected front, c0@h1, holds
    // only while the total limit is a multiple of the limit per domain.
    for (int host = 0; host * kMaxCookiesPerDomain <= kMaxCookies; ++host) {
        const URL url(String::format("http://h%d/", host));
        for (int i = 0; i < kMaxCookiesPerDomain; ++i)
            all.add(String::format("c%d=v", i), url);
    }
    held = names(all);
    ASSERT_EQ(held.size(), static_cast<std::size_t>(kMaxCookies));
    EXPECT_EQ(held.front(), "c0@h1");
}

// Each of these inputs would change the meaning of the request if it were copied into the head.
// The refusal has to come before any connection is made, which the two checks at the end
// establish.
TEST(HttpClient, RefusesLineBreaksInWhatCallersPassIn)
{
    LoopbackServer server(routes([](const std::string&, const std::string&) { return ok(""); }));
    Ref<HTTPClient> client = clientFor(server);
    const char* injected[] = {"X-A: 1\r\nX-B: 2", nullptr};
    EXPECT_THROW(client->get("/", injected), IllegalArgumentException);
    // A line feed without a carriage return has to be refused as well, because some servers end a
    // line there.
    const char* bare[] = {"X-A: 1\nGET /evil HTTP/1.1", nullptr};
    EXPECT_THROW(client->post("/", "text/plain", 0, nullptr, bare), IllegalArgumentException);
    EXPECT_THROW(client->get("/a\r\nX: y"), IllegalArgumentException);
    // A space would end the target early in the request line, so it is refused like a line break.
    EXPECT_THROW(client->get("/a b"), IllegalArgumentException);
    EXPECT_THROW(client->post("/", "text/plain\r\nX: y", 0, nullptr), IllegalArgumentException);
    // A length of 5 without data has nothing to send; null is accepted only together with a length
    // of 0, as in the first test.
    EXPECT_THROW(client->post("/", "text/plain", 5, nullptr), IllegalArgumentException);
    EXPECT_THROW(newHTTPClient("http://h\r\nX-y/", "")->get("/"), IllegalArgumentException);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, RequestsByUrlStayOnTheirServer)
{
    LoopbackServer server(routes([](const std::string& target, const std::string&) { return ok(target); }));
    Ref<HTTPClient> client = clientFor(server);
    URL mine(String(server.url() + "/by/url?q=1"));
    EXPECT_EQ(readBody(*client->get(&mine)), "/by/url?q=1");
    EXPECT_EQ(client->head(&mine)->getStatusCode(), 200);
    // The port is the same and only the address differs, which is enough to count as another
    // server. The client refuses by comparing, so nothing has to listen at that address.
    URL foreign(String("http://127.0.0.2:" + std::to_string(server.port()) + "/x"));
    EXPECT_THROW(client->get(&foreign), HTTPClientBadRequest);
    try {
        // The cast picks the overload that takes an address object; a bare null would not say
        // which one is meant.
        client->get(static_cast<const URL*>(nullptr));
        FAIL();
    } catch (const NullPointerException& e) {
        EXPECT_EQ(e.getMessage(), "uri");
    }
}

// Addresses are checked when the client is created, so ftp and https fail before any request. A
// client that was never given a server fails on its first request instead.
TEST(HttpClient, ServerAddressMustBeHttp)
{
    try {
        newHTTPClient("ftp://h/", "");
        FAIL();
    } catch (const Throwable& e) {
        EXPECT_EQ(e.getMessage(), "Not an HTTP URL");
    }
    EXPECT_THROW(newHTTPClient("https://h/", ""), IllegalArgumentException);
    EXPECT_THROW(HTTPClientImpl().get("/"), IllegalStateException);
}

TEST(HttpClient, ConnectionRefused)
{
    Ref<HTTPClient> client =
        newHTTPClient(String("http://127.0.0.1:" + std::to_string(testing::closedPort())), "");
    try {
        client->get("/");
        FAIL();
    } catch (const ConnectException& e) {
        // A failure to connect is reported without a space before the bracket, unlike read errors,
        // whose text the last test checks.
        EXPECT_EQ(e.getMessage(), "WSAECONNREFUSED[10061]");
    }
    // The same failure looks different to the two callers: get lets the exception out, whereas
    // post answers a null reference, which its callers have to check for.
    EXPECT_EQ(client->post("/", "text/plain", 1, "x"), nullptr);
}

// One row of the table below: a misbehaving server and what the client should say about it. An
// empty message matches every text, since each string contains the empty one.
struct HostileServer {
    const char* name;
    std::function<void(ServerConnection&)> behaviour;
    // Part of the message the failure carries; empty for any.
    std::string message = "";
};

void endlessHeader(ServerConnection& c)
{
    c.readRequest();
    c.send("HTTP/1.1 200 OK\r\n");
    const std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
    // 200 lines of 1012 bytes make about 200 KB of headers without the blank line that would end
    // them. The client must give up at a bound of its own or at the end of the stream.
    for (int i = 0; i < 200; ++i)
        c.send(line);
}

void whitespaceFlood(ServerConnection& c)
{
    c.readRequest();
    // A line that begins with a space continues the header before it, so this is one continuation
    // of X that grows to 200000 characters without a line end.
    c.send("HTTP/1.1 200 OK\r\nX: 1\r\n" + std::string(200000, ' '));
}

void reply(ServerConnection& c, const std::string& bytes)
{
    c.readRequest();
    c.send(bytes);
}

std::function<void(ServerConnection&)> replying(std::string bytes)
{
    // The bytes are moved into the handler because the table keeps it for the whole run, long
    // after the argument is gone.
    return [bytes = std::move(bytes)](ServerConnection& c) {
        reply(c, bytes);
    };
}

// A whole reply, one byte at a time: no single read waits long, but the exchange would.
void dripFed(ServerConnection& c)
{
    c.readRequest();
    // The reply is 79 bytes long: 17 for the status line, 20 for the length header, 2 for the
    // blank line and 40 for the body. At four bytes a second it would take almost 20 seconds.
    const std::string bytes = ok(std::string(40, 'x'));
    for (char b : bytes) {
        // A failed send means that the client has gone, and stopping here spares the test the rest
        // of the wait.
        if (!c.send(std::string(1, b)))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// The names become part of the test names, so they must be unique and made of letters and digits.
// In the entries about lengths, the 16 characters after the head could be read as a body of 2 or
// of 16; the client must refuse such a reply and not pick one.
const HostileServer kHostile[] = {
    {"EndlessHeader", endlessHeader},
    {"WhitespaceFlood", whitespaceFlood},
    {"HugeChunkSize",
     [](ServerConnection& c) {
         c.readRequest();
         // Taken as a signed 64-bit number this chunk size would wrap round to -15, so the
         // overflow must be noticed while the digits are read.
         c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF1\r\nabc");
     }},
    {"GarbageStatusLine",
     [](ServerConnection& c) {
         c.readRequest();
         // The status line lacks the slash and the version number after "HTTP".
         c.send("HTTP 200 OK\r\nContent-Length: 0\r\n\r\n");
     }},
    {"NotHttp",
     [](ServerConnection& c) {
         c.readRequest();
         c.send("SSH-2.0-Server\r\n");
     }},
    {"EndlessStatusLine",
     [](ServerConnection& c) {
         c.readRequest();
         c.send("HTTP/1.1 200 " + std::string(100000, 'O'));
     }},
    {"CloseBeforeStatus",
     [](ServerConnection& c) {
         c.readRequest();
     }},
    {"CloseInHeaders",
     [](ServerConnection& c) {
         c.readRequest();
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n");
     }},
    {"CloseInBody",
     [](ServerConnection& c) {
         c.readRequest();
         // The head is complete, so the request succeeds and the exception comes only from reading
         // the body, 495 bytes short.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nshort");
     }},
    {"NegativeLength",
     [](ServerConnection& c) {
         c.readRequest();
         c.send("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n");
     }},
    {"HugeLength",
     [](ServerConnection& c) {
         c.readRequest();
         // Well-formed digits, but more than a 32-bit int can hold.
         c.send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n");
     }},
    {"SilentServer", [](ServerConnection& c) { c.readToEnd(); }, "WSAETIMEDOUT"},
    {"DripFedReply", dripFed, "WSAETIMEDOUT"},
    {"HeaderLineWithoutColon", replying("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n16\r\n\r\n0123456789abcdef"),
     "header line without a colon: 16"},
    {"HeaderLineWithoutName",
     replying("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n: 16\r\n\r\n0123456789abcdef"),
     "header line without a name"},
    {"FoldedLength", replying("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n 16\r\n\r\n0123456789abcdef"),
     "is not a length"},
    {"ConflictingLengths",
     replying("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 16\r\n\r\n0123456789abcdef"),
     "differing Content-Length values"},
    {"ConflictingLengthList", replying("HTTP/1.1 200 OK\r\nContent-Length: 2, 16\r\n\r\n0123456789abcdef"),
     "differing Content-Length values"},
    {"UnknownVersion", replying("HTTP/9.7 200 OK\r\nContent-Length: 0\r\n\r\n"),
     "malformed status line: HTTP/9.7"},
};

// GoogleTest finds this function by its name and parameter type and uses it to print the
// parameter; without it, a failure would show the raw bytes of the struct.
void PrintTo(const HostileServer& s, std::ostream* os)
{
    *os << s.name;
}

class HttpClientHostile : public ::testing::TestWithParam<HostileServer> {};

// Each hostile reply ends in an exception: from the request or, for the body, from reading it.
// The request went once: a reply that began, or a server that kept silent, earns no second try.
TEST_P(HttpClientHostile, EndsInAnException)
{
    LoopbackServer server(GetParam().behaviour);
    Ref<HTTPClient> client = clientFor(server);
    // Replaces the longer limit from clientFor, since the silent and the drip-fed server keep the
    // test waiting until it runs out.
    client->setTimeout(1);
    try {
        auto response = client->get("/");
        readAll(*response->getInputStream());
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below cannot swallow it.
        FAIL() << "the reply was read";
    } catch (const Throwable& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr(GetParam().message));
    }
    EXPECT_EQ(server.connectionCount(), 1);
}

// Appends the entry's name to each test in place of its index, as in
// Replies/HttpClientHostile.EndsInAnException/SilentServer.
INSTANTIATE_TEST_SUITE_P(Replies, HttpClientHostile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, NonHttpReplyIsAnErrorNotSuccess)
{
    LoopbackServer server([](ServerConnection& c) {
        c.readRequest();
        c.send("<html>not http</html>");
    });
    Ref<HTTPClient> client = clientFor(server);
    try {
        client->get("/");
        FAIL();
    } catch (const HTTPClientBadServer& e) {
        EXPECT_EQ(e.getMessage(), "the reply is not HTTP");
    }
    EXPECT_EQ(server.connectionCount(), 1);
    // post answers null when no connection can be made, but a reply that is not HTTP is raised
    // here too, so it cannot pass for a missing server. The count of 2 below shows that the first
    // connection was not used again.
    EXPECT_THROW(client->post("/", "text/plain", 1, "x"), HTTPClientBadServer);
    EXPECT_EQ(server.connectionCount(), 2);
}

// The second try exists for a kept connection that the server closed between requests.
TEST(HttpClient, RetriesOnlyAKeptConnectionClosedBeforeAnswering)
{
    // What the server does with the second request on its first connection, and how many
    // connections the client should have made by the end.
    struct Case {
        const char* name;
        std::function<void(ServerConnection&)> second;
        int connections;
    };
    const Case cases[] = {
        {"closed unanswered", [](ServerConnection& c) { c.readRequest(); }, 2},
        {"reply begun", replying("HTTP/1.1 2"), 1},
        {"silent", [](ServerConnection& c) { c.readRequest(), c.readRequest(); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoopbackServer server([&](ServerConnection& c) {
            // A later connection exists only if the client tried again, and it answers "fresh" so
            // that the retry can be told from the first reply.
            if (c.index() > 0)
                return reply(c, ok("fresh"));
            reply(c, ok("first"));
            k.second(c);
        });
        Ref<HTTPClient> client = clientFor(server);
        client->setTimeout(1);
        // Reading this body to its end is what keeps the connection, without which the second
        // request would not meet the scripted behaviour.
        EXPECT_EQ(readBody(*client->get("/1")), "first");
        if (k.connections == 2)
            EXPECT_EQ(readBody(*client->get("/2")), "fresh");
        else
            EXPECT_THROW(client->get("/2"), Throwable);
        // Two connections mean one retry. Once part of a reply has arrived, or the server merely
        // stays silent, it may already have acted on the request, so sending it again could carry
        // it out twice.
        EXPECT_EQ(server.connectionCount(), k.connections);
    }
}

// A deadline of its own bounds the exchange however the time-out is set.
TEST(HttpClient, DeadlineBoundsTheWholeExchange)
{
    LoopbackServer server(dripFed);
    Ref<HTTPClient> client = clientFor(server);
    // The time-out keeps its larger value from clientFor, and each byte arrives well within it, so
    // only the deadline can end this exchange.
    client->setDeadline(1);
    try {
        readBody(*client->get("/"));
        FAIL() << "the reply was read";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.getMessage(), "Socket read error WSAETIMEDOUT [10060]");
    }
}

} // namespace
} // namespace olv::net
