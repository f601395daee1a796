/*
 * Builds a reply from the bytes that follow the status line: the constructor takes the header
 * block off the connection first, then wraps the same connection in a body stream and tells it
 * where to end. The header accessors consult only the parsed block and answer an empty string when
 * there is none.
 */
#include "HTTPClientRequest.h"

#include "HTTPExceptions.h"

namespace olv::net {

HTTPClientRequestImpl::HTTPClientRequestImpl(Ref<URL> url, double version, int statusCode,
                                             const String& reason, Ref<InputStream> connection,
                                             bool bodyAllowed)
    : m_url(std::move(url)), m_dVersion(version), m_nStatusCode(statusCode), m_strReason(reason)
{
    int contentLength = -1;
    bool chunked = false;
    // A 0.9 reply has no header block, so its length stays -1; a 1.0 reply has one but is not
    // counted as persistent.
    if (m_dVersion > 0.9) {
        m_headers = make<HTTPHeaders>();
        if (!m_headers->read(connection.get(), kMaxHeaderBlockBytes))
            throw HTTPClientIncompleteRead("connection closed inside the header block");
        contentLength = m_headers->getContentLength();
        if (m_dVersion >= 1.1) {
            chunked = m_headers->isChunked();
            m_bPersistent = !m_headers->isConnectionClose();
        }
    }
    m_body = make<HTTPInputStreamImpl>(connection);
    // The order settles conflicts: a reply to HEAD with Content-Length 500 still has an empty
    // body, and chunked framing outranks a length.
    if (!bodyAllowed) {
        m_body->setLength(0);
    } else if (chunked) {
        m_body->setChunked(true);
    } else if (contentLength >= 0) {
        m_body->setLength(contentLength);
    } else {
        // Without a length the body runs to the end of the connection (RFC 9112 section 6.3),
        // so the connection cannot serve another request.
        m_body->setUntilClose();
        m_bPersistent = false;
    }
}

String HTTPClientRequestImpl::getHeaderValue(int index) const
{
    return m_headers ? m_headers->getHeaderValue(index) : String();
}

String HTTPClientRequestImpl::getHeader(const String& name) const
{
    return m_headers ? m_headers->getHeader(name) : String();
}

String HTTPClientRequestImpl::getHeaderName(int index) const
{
    return m_headers ? m_headers->getHeaderName(index) : String();
}

Ref<InputStream> HTTPClientRequestImpl::getInputStream()
{
    return m_body;
}

Ref<URL> HTTPClientRequestImpl::getURL() const
{
    return m_url ? make<URL>(*m_url) : nullptr;
}

} // namespace olv::net

template class olv::ClassRecord<olv::net::HTTPClientRequestImpl>;
