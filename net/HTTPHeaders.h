// An HTTP header block: read from a stream into ordered name/value pairs, with the headers
// that frame a body interpreted. Also offers a server's view through HTTPRequestHeaders
// (cookies, user agent, if-modified-since) and HTTPResponseHeaders (building reply headers).
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Date.h"
#include "platform/runtime/Enumeration.h"
#include "platform/runtime/Streams.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace olv::net {

class HeaderEnumeration;

// Bounds for header blocks that come from the network: bytes of the whole block (every byte
// counts, white space too) and header lines.
inline constexpr int kMaxHeaderBlockBytes = 64 * 1024;
inline constexpr int kMaxHeaderLines = 256;

// Whether a text holds CR or LF, which would end a header line inside it.
inline bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

class HTTPRequestHeaders : public Interface {
public:
    static constexpr Guid IID = Guid::parse("6c1f2a10-8d3b-4e57-b0a1-3f9e2d7c5a01");
    static constexpr const char* s_interfaceName = "HTTPRequestHeaders";

    virtual String getHeader(const String& name) const = 0;
    virtual Ref<HeaderEnumeration> getHeaders() = 0;
    virtual String getContentType() const = 0;
    virtual int getContentLength() const = 0;
    // Milliseconds since 1970 of "if-modified-since"; 0 when absent or empty.
    virtual std::int64_t getIfModifiedSince() const = 0;
    virtual String getCookie(const String& name) = 0;
    virtual String getUserAgent() const = 0;
};

class HTTPResponseHeaders : public Interface {
public:
    static constexpr Guid IID = Guid::parse("6c1f2a10-8d3b-4e57-b0a1-3f9e2d7c5a02");
    static constexpr const char* s_interfaceName = "HTTPResponseHeaders";

    // Kept unused: the setters of the response headers' interface; the client reads them from
    // the response.
    virtual void setContentType(const String& type) = 0;
    virtual void setContentLength(int length) = 0;
    // Adds "Last-modified" for a time in milliseconds since 1970.
    virtual void setLastModified(std::int64_t time) = 0;
    // Adds a "Set-Cookie" header; an expiry of -1 sets none.
    virtual void setCookie(const String& name, const String& value, int expires, const String& domain,
                           const String& path, bool secure) = 0;
    // Adds a header; false for one that the server manages itself. Throws
    // IllegalArgumentException for a name or value holding CR or LF.
    virtual bool setHeader(const String& name, const String& value) = 0;
};

class HTTPHeaders : public Extends<HTTPHeaders, ObjectRefCount, HTTPRequestHeaders, HTTPResponseHeaders> {
public:
    static constexpr const char* s_className = "HTTPHeaders";

    // Reads one header block, up to and including its empty line. A limit above 0 bounds the
    // bytes of the block (Throwable "Maximum request length exceeded"); the number of lines is
    // always bounded. Answers false when the stream ended before the empty line (the complete
    // lines read stay). Throws NullPointerException without a stream, and HTTPClientBadServer
    // for a line without a colon or a name and for Content-Length values that differ; a line
    // that starts with white space continues the value before it.
    bool read(InputStream* in, int limit);

    String getHeader(const String& name) const override;
    String getHeaderName(int index) const;
    String getHeaderValue(int index) const;
    int getCount() const { return static_cast<int>(m_pairs.size()); }
    bool isChunked() const { return m_bChunked; }
    bool isConnectionClose() const { return m_bConnectionClose; }
    bool isDateSeen() const { return m_bDateSeen; }
    int getContentLength() const override { return m_nContentLength; }
    String getContentType() const override { return m_strContentType; }
    // The date of "Last-modified", or none when the header is absent or empty.
    Ref<Date> getLastModified() const;

    Ref<HeaderEnumeration> getHeaders() override;
    std::int64_t getIfModifiedSince() const override;
    String getCookie(const String& name) override;
    String getUserAgent() const override;

    void setContentType(const String& type) override { m_strContentType = type; }
    void setContentLength(int length) override { m_nContentLength = length; }
    void setLastModified(std::int64_t time) override;
    void setCookie(const String& name, const String& value, int expires, const String& domain,
                   const String& path, bool secure) override;
    bool setHeader(const String& name, const String& value) override;

private:
    struct Pair {
        String name;
        String value;
    };
    void reset();
    int addPair(const String& name);
    void interpret(const Pair& pair);

    std::vector<Pair> m_pairs;
    String m_strContentType;
    int m_nContentLength = -1;
    bool m_bChunked = false;
    bool m_bConnectionClose = false;
    bool m_bDateSeen = false;
    std::map<String, String> m_cookies;
    bool m_bCookiesParsed = false;
    StringBuffer m_lineBuffer{128};
};

// Walks the pairs of a header block as "name = value" texts.
class HeaderEnumeration : public Extends<HeaderEnumeration, CodeObject, Enumeration> {
public:
    static constexpr const char* s_className = "HeaderEnumeration";
    HeaderEnumeration() = default;
    explicit HeaderEnumeration(Ref<HTTPHeaders> headers) : m_headers(std::move(headers)) {}

    bool hasMoreElements() override;
    // An ObjectString with the next pair's text, or none after the last pair.
    Ref<Object> nextElement() override;
    // The text of the pair that nextElement handed out last.
    const String& current() const { return m_strCurrent; }

private:
    Ref<HTTPHeaders> m_headers;
    int m_nIndex = 0;
    String m_strCurrent;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::HTTPHeaders>;
extern template class olv::ClassRecord<olv::net::HeaderEnumeration>;
