/*
 * Sends GET, HEAD and POST requests over one connection that is kept between them where possible,
 * directly or through a proxy. The public calls end in send, which settles the previous reply,
 * sets the deadline, and runs attempt once for the request and once more for each redirect it
 * follows. Each attempt writes the head and body, then reads the status line; the headers and body
 * of the final reply are left to the response object, which reads from the client's own input
 * stream. Socket, streams and last response belong together, and closeConnection drops them as
 * one.
 */
#include "HTTPClient.h"

#include "HTTPExceptions.h"
#include "HTTPHeaders.h"
#include "SocketExceptions.h"

#include "platform/runtime/Values.h"

#include <algorithm>
#include <cctype>

namespace olv::net {

namespace {

constexpr int kInputBufferSize = 4096;
constexpr int kOutputBufferSize = 512;
constexpr int kMaxStatusLine = 8192;
// The redirects that send follows; the next one is thrown to the caller as HTTPClientRedirection
// with its target.
constexpr int kMaxRedirects = 3;
// Interim (1xx) replies that may come before the final one.
constexpr int kMaxInterimReplies = 8;

// The index is the numeric value of a Method, so this order must agree with that enumeration.
const char* methodName(int method)
{
    static const char* const names[] = {"GET", "HEAD", "POST"};
    return names[method];
}

// The list ends at a null pointer or an empty string, the same test writeHead uses. It adds CR LF
// after each line itself, so a line break inside one would start another header or end the head
// early.
void checkExtraLines(HeaderLines extra)
{
    for (HeaderLines line = extra; line && *line && **line; ++line)
        if (holdsLineBreak(*line))
            throw IllegalArgumentException("extra header line holds CR or LF");
}

// Text that goes into the request line or a header as it is: no control characters, and
// for the request target and the host no spaces either.
void checkHeadText(const String& text, bool spaceAllowed, const char* what)
{
    for (int i = 0; i < text.length(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || (c == ' ' && !spaceAllowed))
            throw IllegalArgumentException(String(what) + " holds a space or a control character");
    }
}

bool isRedirect(int code)
{
    // 304 answers a conditional request; it is not a redirect and has no Location.
    return code >= 300 && code <= 399 && code != 304;
}

// A Location that is a reference relative to the request's address (RFC 9110 section 10.2.2
// allows them) becomes an address on the same server.
Ref<URL> resolveLocation(const URL& base, const String& location)
{
    // The position must be above 0, since an absolute address has a scheme name before the "://".
    if (location.indexOf("://") > 0)
        return make<URL>(location);
    if (location.startsWith("//"))
        return make<URL>(base.getProtocol() + ":" + location);
    String file;
    if (location.startsWith("/")) {
        file = location;
    } else if (location.startsWith("?")) {
        file = base.getPath() + location;
    } else if (location.startsWith("#")) {
        file = base.getFile() + location;
    } else {
        // Replaces what follows the last slash: "img/x" against the path "/a/b.html" keeps "/a/"
        // and gives "/a/img/x".
        const int slash = base.getPath().lastIndexOf('/');
        file = (slash < 0 ? String("/") : base.getPath().substring(0, slash + 1)) + location;
    }
    return make<URL>(base.getProtocol(), base.getHost(), base.getPort(), file);
}

String fileWithRef(const URL& url)
{
    return url.getRef().isEmpty() ? url.getFile() : url.getFile() + "#" + url.getRef();
}

} // namespace

String encodeBase64(const String& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    StringBuffer out((bytes.length() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const int n = bytes.length();
    for (int i = 0; i < n; i += 3) {
        // Three bytes fill 24 bits, which are read as four groups of six: "a:b" gives 0x613A62 and
        // "YTpi". Bytes past the end count as zero and their characters become '=', so "a" alone
        // gives "YQ==".
        const unsigned v = (p[i] << 16) | (i + 1 < n ? p[i + 1] << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
        out.append(alphabet[(v >> 18) & 63]).append(alphabet[(v >> 12) & 63]);
        out.append(i + 1 < n ? alphabet[(v >> 6) & 63] : '=').append(i + 2 < n ? alphabet[v & 63] : '=');
    }
    return out.toString();
}

Ref<HTTPClient> newHTTPClient(const String& address, const String& proxyAddress)
{
    auto server = make<URL>(address);
    Ref<URL> proxy = proxyAddress.isEmpty() ? nullptr : make<URL>(proxyAddress);
    return make<HTTPClientImpl>(std::move(server), std::move(proxy));
}

HTTPClientImpl::HTTPClientImpl(Ref<URL> server, Ref<URL> proxy)
    : m_server(std::move(server)), m_proxy(std::move(proxy))
{
    // The members are tested, not the parameters, which have been moved from and are empty by now.
    if (!m_server || !m_server->getProtocol().equalsIgnoreCase("http"))
        throw Throwable("Not an HTTP URL");
}

Ref<HTTPClientRequest> HTTPClientImpl::get(const URL* url, HeaderLines extra)
{
    return send(Method::Get, pathOf(url), extra, nullptr);
}

Ref<HTTPClientRequest> HTTPClientImpl::get(const String& path, HeaderLines extra)
{
    return send(Method::Get, path, extra, nullptr);
}

Ref<HTTPClientRequest> HTTPClientImpl::head(const URL* url, HeaderLines extra)
{
    return send(Method::Head, pathOf(url), extra, nullptr);
}

Ref<HTTPClientRequest> HTTPClientImpl::head(const String& path, HeaderLines extra)
{
    return send(Method::Head, path, extra, nullptr);
}

Ref<HTTPClientRequest> HTTPClientImpl::post(const URL* url, const String& contentType, int length,
                                            const void* data, HeaderLines extra)
{
    const Body body{contentType, length, data};
    return send(Method::Post, pathOf(url), extra, &body);
}

Ref<HTTPClientRequest> HTTPClientImpl::post(const String& path, const String& contentType, int length,
                                            const void* data, HeaderLines extra)
{
    const Body body{contentType, length, data};
    return send(Method::Post, path, extra, &body);
}

void HTTPClientImpl::setCredentials(const String& user, const String& password)
{
    // An empty m_strCredentials means that no Authorization header is sent. Two empty strings do
    // not bring that state back, as the colon alone encodes to "Og==".
    m_strCredentials = encodeBase64(user + ":" + password);
}

bool HTTPClientImpl::isConnected()
{
    return m_socket && m_socket->isConnected();
}

void HTTPClientImpl::close()
{
    closeConnection();
}

void HTTPClientImpl::setTimeout(int seconds)
{
    m_nTimeout = seconds;
    // An open socket takes the new value at once; a later one gets it from openConnection.
    if (m_socket)
        m_socket->setSoTimeout(seconds * 1000);
}

String HTTPClientImpl::pathOf(const URL* url) const
{
    if (!url)
        throw NullPointerException("uri");
    // A full address is accepted only for this client's own host and port, because just the path
    // is handed on and the rest would be lost.
    if (m_server &&
        (!url->getHost().equalsIgnoreCase(m_server->getHost()) || url->getPort() != m_server->getPort()))
        throw HTTPClientBadRequest();
    return fileWithRef(*url);
}

Ref<URL> HTTPClientImpl::requestURL(const String& path) const
{
    String resolved = path;
    // Text without a leading slash is parsed as a full address, of which only the file and
    // reference are used; the request still goes to m_server.
    if (!path.isEmpty() && !path.startsWith("/"))
        resolved = fileWithRef(URL(path));
    if (resolved.isEmpty())
        return make<URL>(*m_server);
    return make<URL>(m_server->getProtocol(), m_server->getHost(), m_server->getPort(), resolved);
}

bool HTTPClientImpl::isServer(const URL& url) const
{
    return url.getHost().equalsIgnoreCase(m_server->getHost()) && url.getPort() == m_server->getPort();
}

// Runs one request to its final reply, following redirects on the way. The result is null only
// when a POST could not connect, so callers of post must test for it; other failures are thrown.
// The arguments checked at the start are refused before the previous reply and its connection are
// touched.
Ref<HTTPClientRequest> HTTPClientImpl::send(Method method, const String& path, HeaderLines extra,
                                            const Body* body)
{
    if (!m_server)
        throw IllegalStateException("HTTP client has no server");
    checkExtraLines(extra);
    if (body) {
        checkHeadText(body->contentType, true, "content type");
        if (body->length < 0 || (body->length > 0 && !body->data))
            throw IllegalArgumentException(
                String::format("POST body of %d bytes without data", body->length));
    }
    finishPreviousExchange();
    // One deadline covers the whole call, retries and redirects included, because openConnection
    // hands the same m_deadline to the socket each time. If the product is 0 as well, there is no
    // deadline.
    const int seconds = m_nDeadline > 0 ? m_nDeadline : kDeadlineFactor * m_nTimeout;
    m_deadline.reset();
    if (seconds > 0)
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Ref<URL> url = requestURL(path);
    try {
        HTTPStatus status;
        Method current = method;
        const Body* currentBody = body;
        if (!attempt(current, *url, extra, currentBody, status))
            return nullptr;
        for (int redirects = 0; isRedirect(status.code);) {
            auto headers = make<HTTPHeaders>();
            if (!headers->read(m_input.get(), kMaxHeaderBlockBytes))
                throw HTTPClientIncompleteRead("connection closed inside the header block");
            // Must come before url moves on to the target, since the cookies belong to the address
            // that set them.
            storeCookies(*headers, *url);
            const String location = headers->getHeader("location");
            // The body of a redirect is never read, so its connection cannot serve the next
            // request and is dropped even when the target is the same server.
            closeConnection();
            if (location.isEmpty())
                throw HTTPClientBadServer(String::format("redirect %d without a Location", status.code));
            Ref<URL> target = resolveLocation(*url, location);
            // The counter rises only when redirects are followed: with a limit of 3, three are
            // taken and the fourth throws.
            if (!m_bFollowRedirects || ++redirects > kMaxRedirects)
                throw HTTPClientRedirection(target, status.code);
            url = target;
            // After 301, 302 and 303 a POST goes on as a GET without its body, as browsers do;
            // 307 and 308 ask for the same request again.
            if (current == Method::Post && status.code >= 301 && status.code <= 303) {
                current = Method::Get;
                currentBody = nullptr;
            }
            if (!attempt(current, *url, extra, currentBody, status))
                return nullptr;
        }
        // These replies end with their headers whatever length they announce; waiting for a body
        // would block on a kept connection.
        const bool bodyAllowed =
            current != Method::Head && status.code >= 200 && status.code != 204 && status.code != 304;
        auto response = make<HTTPClientRequestImpl>(url, status.version, status.code, status.reason, m_input,
                                                    bodyAllowed);
        // Remembered so that the next send can ask whether the body was read to its end. If it was
        // not, that send closes the stream the response reads from.
        m_lastResponse = response;
        if (response->getHeaders())
            storeCookies(*response->getHeaders(), *url);
        return response;
    } catch (...) {
        // After a failure the position in the stream is unknown, so nothing of the connection is
        // kept for the next request.
        closeConnection();
        throw;
    }
}

// Decides whether the connection can carry another request. Surplus bytes are looked for in two
// places, as they may still wait in the socket or already sit in the buffer of m_input. Without a
// previous response there is nothing to settle, and the connection stays as it is.
void HTTPClientImpl::finishPreviousExchange()
{
    if (!m_lastResponse)
        return;
    // A connection serves the next request only when the last reply was read to its end and
    // nothing else waits on it; otherwise its rest would be read as the next reply.
    const bool keep = m_bKeepAlive && m_lastResponse->isPersistent() && m_lastResponse->isBodyComplete() &&
                      (!m_socket || (m_socket->isConnected() && !m_socket->hasPendingInput())) &&
                      (!m_input || m_input->buffered() == 0);
    m_lastResponse.reset();
    if (!keep)
        closeConnection();
}

// Sends the request and reads up to the final status line. It returns false only for a POST that
// could not connect; otherwise it returns true or throws. The loop runs at most twice, the second
// time on a new connection because the handler closed the old one.
bool HTTPClientImpl::attempt(Method method, const URL& url, HeaderLines extra, const Body* body,
                             HTTPStatus& status)
{
    for (int i = 0;; ++i) {
        status = HTTPStatus();
        bool reused = false;
        bool started = false;
        try {
            // A POST head is left open, without its blank line and unflushed, because writeBody
            // still has to add the content headers.
            writeHead(method, url, extra, method != Method::Post, reused);
            if (method == Method::Post)
                writeBody(*body);
            // Nothing more is sent on a connection that is not kept, so the output ends here,
            // while the reply is still read from the input.
            if (!m_bKeepAlive) {
                m_output->close();
                m_output.reset();
            }
            if (!m_input)
                m_input = make<BufferedInputStream>(m_socket->getInputStream(), kInputBufferSize);
            if (readFinalStatus(status, started))
                return true;
            // Thrown inside the try block so that the last handler can decide whether an early end
            // of input earns another try.
            throw HTTPClientIncompleteRead("connection closed before the status line");
        } catch (const ConnectException&) {
            closeConnection();
            if (method == Method::Post)
                return false;
            throw;
        } catch (const IllegalArgumentException&) {
            // The request itself was refused, for instance by checkHeadText, so repeating it would
            // fail in the same way.
            closeConnection();
            throw;
        } catch (const Throwable&) {
            // Only a kept connection that the server closed between requests earns a second
            // try; a reply that began or a time-out is the server's answer. POST goes once.
            const bool closedWhileKept = reused && !started && !(m_socket && m_socket->hasTimedOut());
            closeConnection();
            if (i > 0 || method == Method::Post || !closedWhileKept)
                throw;
        }
    }
}

// Skips interim replies by reading their header blocks and then the next status line. Eight are
// accepted and a ninth throws. Once any byte has arrived, started stays true, so a connection lost
// after an interim reply is not tried again.
bool HTTPClientImpl::readFinalStatus(HTTPStatus& status, bool& started)
{
    bool read = readStatus(status, started);
    for (int interim = 0; read && status.code < 200; ++interim) {
        if (interim == kMaxInterimReplies)
            throw HTTPClientBadServer("too many interim replies");
        HTTPHeaders headers;
        if (!headers.read(m_input.get(), kMaxHeaderBlockBytes))
            throw HTTPClientIncompleteRead("connection closed inside the header block");
        read = readStatus(status, started);
    }
    return read;
}

// Makes sure the socket leads to the right peer and returns true when an open one was reused,
// which attempt needs for its retry rule. With a proxy the peer is the proxy, whatever the
// request's address.
bool HTTPClientImpl::openConnection(const URL& url)
{
    const URL& peer = m_proxy ? *m_proxy : url;
    const String where = peer.getHost().toLowerCase() + ":" + String::valueOf(peer.getPort());
    if (m_socket && (!m_socket->isConnected() || where != m_strConnectedTo))
        closeConnection();
    const bool reused = m_socket != nullptr;
    if (!reused) {
        m_socket = make<Socket>(peer.getHost(), peer.getPort(), -1);
        m_strConnectedTo = where;
        if (m_nTimeout != 0)
            m_socket->setSoTimeout(m_nTimeout * 1000);
    }
    // Set on a reused socket too, which would otherwise keep the deadline of an earlier request.
    m_socket->setDeadline(m_deadline);
    return reused;
}

// Writes the request line and headers, and ends the head only when finish is set. The target and
// host are checked before openConnection, so a refused request opens no connection.
void HTTPClientImpl::writeHead(Method method, const URL& url, HeaderLines extra, bool finish, bool& reused)
{
    // A proxy needs the full address to know where to forward; a server gets only its own path.
    String target = m_proxy ? url.toString() : fileWithRef(url);
    if (target.isEmpty())
        target = "/";
    checkHeadText(target, false, "request target");
    String hostLine;
    if (isServer(url)) {
        if (m_strHostLine.isEmpty())
            m_strHostLine =
                "Host:" + m_server->getHost() + ":" + String::valueOf(m_server->getPort()) + "\r\n";
        hostLine = m_strHostLine;
    } else {
        hostLine = "Host:" + url.getHost() + ":" + String::valueOf(url.getPort()) + "\r\n";
    }
    // The closing CR LF is cut off, as the check refuses control characters: of the 11 characters
    // in "Host:a:80" with its line end, 9 are checked.
    checkHeadText(hostLine.substring(0, hostLine.length() - 2), false, "host");

    // Must precede the test of m_output, because openConnection may close the old connection and
    // reset the streams with it.
    reused = openConnection(url);
    if (!m_output)
        m_output = make<BufferedOutputStream>(m_socket->getOutputStream(), kOutputBufferSize);

    StringBuffer head(256);
    head.append(methodName(static_cast<int>(method))).append(' ').append(target).append(" HTTP/1.1\r\n");
    head.append(hostLine);
    // Credentials belong to the server they were given for; a redirect elsewhere goes without.
    if (!m_strCredentials.isEmpty() && isServer(url))
        head.append("Authorization:Basic ").append(m_strCredentials).append("\r\n");
    // The line brings its own CR LF and is empty when no cookie fits, so it can be appended as it
    // is.
    head.append(m_cookies.cookieLine(url));
    // HTTP/1.1 keeps connections open by default, so only closing has to be announced.
    if (!m_bKeepAlive)
        head.append("Connection:close\r\n");
    for (HeaderLines line = extra; line && *line && **line; ++line)
        head.append(*line).append("\r\n");
    if (finish)
        head.append("\r\n");
    m_output->write(head.str().data(), head.length());
    if (finish)
        m_output->flush();
}

// Completes the head that writeHead left open, then sends the data. An empty body still gets
// "content-length:0" and the blank line.
void HTTPClientImpl::writeBody(const Body& body)
{
    StringBuffer head(64);
    if (!body.contentType.isEmpty())
        head.append("content-type:").append(body.contentType).append("\r\n");
    // The length always goes with the body, or the server could not tell where it ends.
    head.append("content-length:").append(body.length).append("\r\n\r\n");
    m_output->write(head.str().data(), head.length());
    if (body.data && body.length > 0)
        m_output->write(body.data, body.length);
    m_output->flush();
}

// Reads one status line byte by byte, ignoring CR and ending at LF. It returns false only when the
// input ends first, even in the middle of a line; a line that breaks the rules throws.
bool HTTPClientImpl::readStatus(HTTPStatus& status, bool& started)
{
    std::string line;
    for (;;) {
        const int c = m_input->read();
        if (c < 0)
            return false;
        started = true;
        if (c == '\r')
            continue;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
        // Tested as soon as four characters are there, so that a peer speaking something else is
        // refused without waiting for a line end.
        if (line.size() == 4 && !String(line).equalsIgnoreCase("http"))
            throw HTTPClientBadServer("the reply is not HTTP");
        if (line.size() > static_cast<std::size_t>(kMaxStatusLine))
            throw HTTPClientBadServer(String::format("status line longer than %d bytes", kMaxStatusLine));
    }
    if (line.empty())
        throw HTTPClientBadServer("empty status line");

    // "HTTP/1.1 200 OK": version, code, and the reason (RFC 9112 section 4).
    const String text(line);
    // For "HTTP/1.1 200 OK" end1 is 8, start2 becomes 9 and end2 is 12, which gives the version
    // "1.1", the code "200" and the reason "OK". A line without a reason sets end2 to its length
    // and leaves the reason empty.
    const int end1 = text.indexOfAny(" \t");
    const String protocol = end1 < 0 ? text : text.substring(0, end1);
    const String version = protocol.length() > 5 ? protocol.substring(5) : String();
    // This client speaks HTTP/1.x; a reply in any other version cannot be framed by its rules.
    const bool versionOk =
        protocol.length() > 5 && protocol[4] == '/' && (version == "1.0" || version == "1.1");
    if (!versionOk || end1 < 0)
        throw HTTPClientBadServer("malformed status line: " + text.substring(0, std::min(text.length(), 80)));
    int start2 = end1;
    while (start2 < text.length() && (text[start2] == ' ' || text[start2] == '\t'))
        ++start2;
    int end2 = text.indexOfAny(" \t", start2);
    if (end2 < 0)
        end2 = text.length();
    const String code = text.substring(start2, end2);
    bool codeOk = code.length() == 3;
    // Three digits without a leading zero put the code between 100 and 999, so readFinalStatus can
    // take everything below 200 as interim.
    for (int i = 0; codeOk && i < 3; ++i)
        codeOk = std::isdigit(static_cast<unsigned char>(code[i])) && (i > 0 || code[0] != '0');
    if (!codeOk)
        throw HTTPClientBadServer("malformed status line: " + text.substring(0, std::min(text.length(), 80)));
    // The version is known to be "1.0" or "1.1" here, so characters 0 and 2 are digits; "1.1"
    // gives 1 + 1 / 10.0.
    status.version = static_cast<float>((version[0] - '0') + (version[2] - '0') / 10.0);
    status.code = Integer::parseInt(code);
    status.reason = text.substring(end2).trim();
    return true;
}

void HTTPClientImpl::storeCookies(const HTTPHeaders& headers, const URL& url)
{
    // A reply may carry several Set-Cookie headers, one cookie each, so all headers are walked
    // instead of asking for one by name.
    for (int i = 0; i < headers.getCount(); ++i)
        if (headers.getHeaderName(i).equalsIgnoreCase("Set-Cookie"))
            m_cookies.add(headers.getHeaderValue(i), url);
}

// Can be called in any state, even twice, as each part is tested first. The output goes before the
// input and the socket last; errors from closing the streams are swallowed so that the socket is
// still reached.
void HTTPClientImpl::closeConnection()
{
    m_lastResponse.reset();
    if (m_output) {
        try {
            m_output->close();
        } catch (const Throwable&) {
            // The connection is going anyway; what could not be sent no longer matters.
        }
        m_output.reset();
    }
    if (m_input) {
        try {
            m_input->close();
        } catch (const Throwable&) {
        }
        m_input.reset();
    }
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
    m_strConnectedTo = String();
}

} // namespace olv::net

// Stands outside olv::net because an explicit instantiation must be placed in a namespace that
// encloses the template.
template class olv::ClassRecord<olv::net::HTTPClientImpl>;
