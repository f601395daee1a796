// The client against Python's HTTP servers on 127.0.0.1: the standard file server for plain
// files, HEAD, keep-alive and its directory redirects, and a handler of the test's own for
// chunked bodies, cookies read back by Python's cookie parser, redirects and credentials.
#include "net/HTTPClient.h"
#include "net/HTTPExceptions.h"
#include "net/tests/ServerProcess.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace olv::net {
namespace {

using testing::ServerProcess;

// The raw string hands \r\n to Python as escapes, which Python then turns into bytes. Port 0 lets
// the system pick a free port; the script prints it and flushes at once, because output to a pipe
// would otherwise sit in Python's buffer while serve_forever runs. The first argument chooses
// between the file server, which takes its root from the second, and the App handler.
const char* kServerScript = R"(
import base64, email.utils, http.cookies, http.server, sys, time

class App(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def reply(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)
    def do_HEAD(self):
        self.do_GET()
    def do_POST(self):
        n = int(self.headers.get('Content-Length', '0'))
        data = self.rfile.read(n)
        self.reply(200, self.headers.get('Content-Type', '').encode() + b'|' + data)
    def do_GET(self):
        p = self.path
        if p == '/chunked':
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.send_header('Trailer', 'X-Count')
            self.end_headers()
            for i, piece in enumerate([b'hello', b' ', b'chunked', b' ' * 3000, b'world']):
                ext = b';n=%d' % i if i % 2 else b''
                self.wfile.write(b'%x%s\r\n%s\r\n' % (len(piece), ext, piece))
            self.wfile.write(b'0\r\nX-Count: 5\r\n\r\n')
        elif p == '/cookies':
            c = http.cookies.SimpleCookie()
            c['session'] = 'abc'
            c['session']['path'] = '/'
            c['session']['expires'] = email.utils.formatdate(time.time() + 3600, usegmt=True)
            c['lang'] = 'en'
            c['lang']['max-age'] = 3600
            c['secret'] = 'x'
            c['secret']['secure'] = True
            self.reply(200, b'set', [('Set-Cookie', m.OutputString()) for m in c.values()])
        elif p == '/echo-cookies':
            c = http.cookies.SimpleCookie(self.headers.get('Cookie', ''))
            self.reply(200, ','.join('%s=%s' % (k, c[k].value) for k in sorted(c)).encode())
        elif p.startswith('/redirect/'):
            n = int(p.rsplit('/', 1)[1])
            if n == 0:
                self.reply(200, b'done')
            else:
                self.reply(302, b'', [('Location', '/redirect/%d' % (n - 1))])
        elif p == '/auth':
            a = self.headers.get('Authorization', '')
            if a.startswith('Basic '):
                self.reply(200, base64.b64decode(a[6:]))
            else:
                self.reply(401, b'', [('WWW-Authenticate', 'Basic realm="t"')])
        else:
            self.reply(404, b'none')

if sys.argv[1] == 'files':
    import functools
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[2])
    http.server.SimpleHTTPRequestHandler.protocol_version = 'HTTP/1.1'
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
else:
    handler = App
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// Reads up to the end of the body, which leaves a kept connection at the start of the next reply.
std::string readBody(HTTPClientRequest& response)
{
    const std::vector<std::uint8_t> bytes = readAll(*response.getInputStream());
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fresh fixture, hence its own directory and copy of the script. The directory
// has to be declared before the script, whose initializer writes into it.
class PythonPeer : public ::testing::Test {
protected:
    ::olv::testing::TempDir dir;
    String script = dir.write("server.py", kServerScript);
};

TEST_F(PythonPeer, FileServerWithHeadKeepAliveAndDirectoryRedirects)
{
    std::string big;
    // The letters repeat every 26 bytes, a length that does not divide the usual buffer sizes: a
    // lost block of 4096 bytes would shift the rest by 14 letters and show up in the comparison.
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char>('a' + (i * 7) % 26);
    dir.write("root/big.txt", String(big));
    dir.write("root/sub/index.html", "<p>index</p>");
    ServerProcess server({olv::testing::kPython, script.str(), "files", dir.path("root").str()});
    Ref<HTTPClient> client = newHTTPClient(String(server.url()), "");

    auto head = client->head("/big.txt");
    EXPECT_EQ(head->getStatusCode(), 200);
    // HEAD announces all 300000 bytes and sends none, so the read below must answer -1 at once
    // instead of waiting for them.
    EXPECT_EQ(head->getContentLength(), static_cast<int>(big.size()));
    EXPECT_EQ(head->getInputStream()->read(), -1);
    Ref<InputStream> connection = client->getInputStream();

    auto get = client->get("/big.txt");
    EXPECT_EQ(readBody(*get), big);
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("root/big.txt").c_str(), &st), 0);
    // The Last-Modified header counts whole seconds while getTime counts milliseconds, hence the
    // seconds field of the file time multiplied by 1000.
    EXPECT_EQ(get->getLastModified()->getTime(), static_cast<std::int64_t>(st.st_mtime) * 1000);
    // The same stream object as after the HEAD request shows that the connection was kept and not
    // opened anew.
    EXPECT_EQ(client->getInputStream(), connection);

    // The file server answers /sub with a Location of "/sub/" relative to the request.
    auto index = client->get("/sub");
    EXPECT_EQ(index->getStatusCode(), 200);
    EXPECT_EQ(readBody(*index), "<p>index</p>");
    EXPECT_EQ(index->getURL()->getFile(), "/sub/");

    // An error status is an ordinary response with a readable body, not an exception.
    auto missing = client->get("/missing");
    EXPECT_EQ(missing->getStatusCode(), 404);
    EXPECT_THAT(readBody(*missing), ::testing::HasSubstr("404"));
}

TEST_F(PythonPeer, ChunkedCookiesRedirectsCredentialsAndPost)
{
    ServerProcess server({olv::testing::kPython, script.str(), "app"});
    Ref<HTTPClient> client = newHTTPClient(String(server.url()), "");

    // The script adds an extension to every second chunk and a trailer after the last one. Neither
    // may appear in the body, and the trailer must be consumed before the connection can carry
    // another reply.
    EXPECT_EQ(readBody(*client->get("/chunked")), "hello chunked" + std::string(3000, ' ') + "world");
    Ref<InputStream> connection = client->getInputStream();
    // /redirect/3 leads through 2 and 1 to 0, which makes three redirects, the most the client
    // follows; /redirect/4 needs one more.
    EXPECT_EQ(readBody(*client->get("/redirect/3")), "done");
    EXPECT_THROW(client->get("/redirect/4"), HTTPClientRedirection);

    client->get("/cookies");
    // The cookie named secret is marked Secure and stays behind on plain HTTP. The script sorts
    // the names, so lang comes before session whatever order the client sent.
    EXPECT_EQ(readBody(*client->get("/echo-cookies")), "lang=en,session=abc");

    EXPECT_EQ(client->get("/auth")->getStatusCode(), 401);
    client->setCredentials("user", "p:ss word");
    // The script answers with the decoded credentials, so the colon and the space in the password
    // must survive the encoding.
    EXPECT_EQ(readBody(*client->get("/auth")), "user:p:ss word");

    EXPECT_EQ(readBody(*client->post("/form", "text/plain", 5, "a=b&c")), "text/plain|a=b&c");
    // An empty content type sends no such header, and so nothing stands before the bar.
    EXPECT_EQ(readBody(*client->post("/form", "", 3, "xyz")), "|xyz");
}

} // namespace
} // namespace olv::net
