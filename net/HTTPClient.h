// An HTTP/1.1 client bound to one server, optionally through a proxy: GET, HEAD and POST with
// Basic credentials, extra header lines, keep-alive, cookies and redirects. Callers hold it
// through the HTTPClient interface that newHTTPClient makes.
#pragma once

#include "CookieStore.h"
#include "HTTPClientRequest.h"
#include "Socket.h"

#include "platform/runtime/BufferedStreams.h"

#include <chrono>
#include <optional>

namespace olv::net {

// Extra header lines: an array of C strings ended by a null entry or an empty string; a null
// array means none. A line holding CR or LF is refused with IllegalArgumentException before
// anything is sent.
using HeaderLines = const char* const*;

class HTTPClient : public Interface {
public:
    static constexpr Guid IID = Guid::parse("6c1f2a10-8d3b-4e57-b0a1-3f9e2d7c5a05");
    static constexpr const char* s_interfaceName = "HTTPClient";

    virtual Ref<HTTPClientRequest> get(const URL* url, HeaderLines extra = nullptr) = 0;
    virtual Ref<HTTPClientRequest> get(const String& path, HeaderLines extra = nullptr) = 0;
    virtual Ref<HTTPClientRequest> head(const URL* url, HeaderLines extra = nullptr) = 0;
    virtual Ref<HTTPClientRequest> head(const String& path, HeaderLines extra = nullptr) = 0;
    // None when the connection is refused. The data may be null when the length is 0.
    virtual Ref<HTTPClientRequest> post(const URL* url, const String& contentType, int length,
                                        const void* data, HeaderLines extra = nullptr) = 0;
    virtual Ref<HTTPClientRequest> post(const String& path, const String& contentType, int length,
                                        const void* data, HeaderLines extra = nullptr) = 0;
    virtual void setCredentials(const String& user, const String& password) = 0;
    virtual bool isConnected() = 0;
    virtual void setKeepAlive(bool keepAlive) = 0;
    virtual void close() = 0;
    virtual void setTimeout(int seconds) = 0;
    virtual void setFollowRedirects(bool follow) = 0;
    virtual Ref<InputStream> getInputStream() = 0;
    // The longest a whole exchange may take, from sending the request to the end of the
    // reply's body, after which it fails with the time-out error; 0 (the default) allows
    // kDeadlineFactor times the time-out.
    virtual void setDeadline(int seconds) = 0;
};

inline constexpr int kDeadlineFactor = 3;

// A client for the address (an http URL) through the proxy address (empty: none). Throws
// the URL parser's failures and Throwable "Not an HTTP URL".
Ref<HTTPClient> newHTTPClient(const String& address, const String& proxyAddress);

struct HTTPStatus {
    int code = 0;
    String reason;
    float version = 1.0f;
};

class HTTPClientImpl : public Extends<HTTPClientImpl, CodeObject, HTTPClient> {
public:
    static constexpr const char* s_className = "HTTPClientImpl";

    // A client without a server; requests on it throw IllegalStateException.
    HTTPClientImpl() = default;
    // Throws Throwable "Not an HTTP URL" unless the server's protocol is http.
    HTTPClientImpl(Ref<URL> server, Ref<URL> proxy);

    Ref<HTTPClientRequest> get(const URL* url, HeaderLines extra = nullptr) override;
    Ref<HTTPClientRequest> get(const String& path, HeaderLines extra = nullptr) override;
    Ref<HTTPClientRequest> head(const URL* url, HeaderLines extra = nullptr) override;
    Ref<HTTPClientRequest> head(const String& path, HeaderLines extra = nullptr) override;
    Ref<HTTPClientRequest> post(const URL* url, const String& contentType, int length, const void* data,
                                HeaderLines extra = nullptr) override;
    Ref<HTTPClientRequest> post(const String& path, const String& contentType, int length, const void* data,
                                HeaderLines extra = nullptr) override;
    void setCredentials(const String& user, const String& password) override;
    bool isConnected() override;
    void setKeepAlive(bool keepAlive) override { m_bKeepAlive = keepAlive; }
    void close() override;
    void setTimeout(int seconds) override;
    void setFollowRedirects(bool follow) override { m_bFollowRedirects = follow; }
    Ref<InputStream> getInputStream() override { return m_input; }
    void setDeadline(int seconds) override { m_nDeadline = seconds; }

private:
    enum class Method { Get, Head, Post };
    struct Body {
        String contentType;
        int length = 0;
        const void* data = nullptr;
    };

    Ref<HTTPClientRequest> send(Method method, const String& path, HeaderLines extra, const Body* body);
    String pathOf(const URL* url) const;
    Ref<URL> requestURL(const String& path) const;
    void finishPreviousExchange();
    // Sends the request and reads its final status line; false when a POST finds the
    // connection refused. A GET or HEAD goes once more only when a kept connection ended
    // before any byte of the reply: the server closed it between requests.
    bool attempt(Method method, const URL& url, HeaderLines extra, const Body* body, HTTPStatus& status);
    // Skips interim replies; false when the connection ended before a status line. Sets
    // started once a byte of the reply has come.
    bool readFinalStatus(HTTPStatus& status, bool& started);
    // True when the kept connection serves the request, false for a new one.
    bool openConnection(const URL& url);
    // Sets reused as soon as the connection is known, before a write can fail.
    void writeHead(Method method, const URL& url, HeaderLines extra, bool finish, bool& reused);
    void writeBody(const Body& body);
    bool readStatus(HTTPStatus& status, bool& started);
    void storeCookies(const HTTPHeaders& headers, const URL& url);
    bool isServer(const URL& url) const;
    void closeConnection();

    Ref<Socket> m_socket;
    Ref<BufferedInputStream> m_input;
    Ref<BufferedOutputStream> m_output;
    Ref<URL> m_server;
    Ref<URL> m_proxy;
    Ref<HTTPClientRequestImpl> m_lastResponse;
    CookieStore m_cookies;
    String m_strHostLine;
    bool m_bKeepAlive = true;
    int m_nTimeout = 30;
    int m_nDeadline = 0;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_bFollowRedirects = true;
    String m_strCredentials;
    // Where the open connection goes, as "host:port" in lower case.
    String m_strConnectedTo;
};

// Base64 of the bytes (RFC 4648 alphabet, "=" padding, no line breaks).
String encodeBase64(const String& bytes);

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::HTTPClientImpl>;
