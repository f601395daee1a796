// The reply to one HTTP request: its status, its header block and a stream over its body.
#pragma once

#include "HTTPHeaders.h"
#include "HTTPInputStream.h"
#include "URL.h"

namespace olv::net {

class HTTPClientRequest : public Interface {
public:
    static constexpr Guid IID = Guid::parse("6c1f2a10-8d3b-4e57-b0a1-3f9e2d7c5a04");
    static constexpr const char* s_interfaceName = "HTTPClientRequest";

    virtual double getVersion() const = 0;
    virtual int getStatusCode() const = 0;
    virtual String getStatusText() const = 0;
    // -1 when the reply names no length; 0 for a reply without headers.
    virtual int getContentLength() const = 0;
    virtual String getContentType() const = 0;
    virtual Ref<Date> getLastModified() const = 0;
    virtual String getHeaderValue(int index) const = 0;
    virtual String getHeader(const String& name) const = 0;
    virtual String getHeaderName(int index) const = 0;
    // The body, or none.
    virtual Ref<InputStream> getInputStream() = 0;
    // A copy of the request's address.
    virtual Ref<URL> getURL() const = 0;
};

class HTTPClientRequestImpl : public Extends<HTTPClientRequestImpl, CodeObject, HTTPClientRequest> {
public:
    static constexpr const char* s_className = "HTTPClientRequestImpl";

    HTTPClientRequestImpl() = default;
    // Reads the header block from the connection and frames the body. A reply that may not
    // carry a body (to HEAD, or 1xx, 204, 304: RFC 9112 section 6.3) gets an empty one.
    // Throws NullPointerException without a connection, HTTPClientIncompleteRead when the
    // connection ends inside the header block, and what reading the block raises.
    HTTPClientRequestImpl(Ref<URL> url, double version, int statusCode, const String& reason,
                          Ref<InputStream> connection, bool bodyAllowed = true);

    double getVersion() const override { return m_dVersion; }
    int getStatusCode() const override { return m_nStatusCode; }
    String getStatusText() const override { return m_strReason; }
    int getContentLength() const override { return m_headers ? m_headers->getContentLength() : 0; }
    String getContentType() const override { return m_headers ? m_headers->getContentType() : String(); }
    Ref<Date> getLastModified() const override { return m_headers ? m_headers->getLastModified() : nullptr; }
    String getHeaderValue(int index) const override;
    String getHeader(const String& name) const override;
    String getHeaderName(int index) const override;
    Ref<InputStream> getInputStream() override;
    Ref<URL> getURL() const override;

    const Ref<HTTPHeaders>& getHeaders() const { return m_headers; }
    // True when the connection may serve another request after this reply.
    bool isPersistent() const { return m_bPersistent; }
    // True when the body has been read to its end (or there is none).
    bool isBodyComplete() const { return !m_body || m_body->isComplete(); }

private:
    Ref<URL> m_url;
    double m_dVersion = 0;
    int m_nStatusCode = 0;
    String m_strReason;
    Ref<HTTPInputStreamImpl> m_body;
    Ref<HTTPHeaders> m_headers;
    bool m_bPersistent = false;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::HTTPClientRequestImpl>;
