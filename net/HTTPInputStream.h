// The body of an HTTP reply as a stream: framed by a length, by chunked transfer coding
// (RFC 9112 section 7.1) or by the end of the connection. The stream reads from the client's
// connection stream and never closes it.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"

namespace olv::net {

class HTTPInputStream : public InputStream {
public:
    static constexpr Guid IID = Guid::parse("6c1f2a10-8d3b-4e57-b0a1-3f9e2d7c5a03");
    static constexpr const char* s_interfaceName = "HTTPInputStream";
    using InterfaceBase = InputStream;

    virtual void setChunked(bool chunked) = 0;
    // The body's length; throws Throwable "not in chunked state" in chunked mode.
    virtual void setLength(int length) = 0;
};

// Bounds for the framing bytes of a chunked body.
inline constexpr int kMaxChunkSizeLine = 4096;
inline constexpr int kMaxTrailerBytes = 16 * 1024;

class HTTPInputStreamImpl : public Extends<HTTPInputStreamImpl, ObjectRefCount, HTTPInputStream> {
public:
    static constexpr const char* s_className = "HTTPInputStreamImpl";

    HTTPInputStreamImpl() = default;
    // Throws NullPointerException without a source.
    explicit HTTPInputStreamImpl(Ref<InputStream> source);

    int available() override;
    // Reads past what is left of the body so that the connection stands after it; a body
    // that runs to the end of the connection is only marked ended.
    void close() override;
    void mark(int) override;
    bool markSupported() override { return false; }
    int read(void* buffer, int len) override;
    int read() override;
    int read(void* buffer, int offset, int len) override;
    void reset() override;
    // Answers the bytes skipped.
    std::int64_t skip(std::int64_t n) override;

    void setChunked(bool chunked) override;
    void setLength(int length) override;
    // The body runs to the end of the connection.
    void setUntilClose();

    // True once the whole body has been read, so that the connection stands right after it.
    bool isComplete() const;

private:
    int readFixed(std::uint8_t* buffer, int len);
    int readChunked(std::uint8_t* buffer, int len);
    int readChunkSize();
    void readLineEnd();
    void skipTrailers();
    int sourceRead(std::uint8_t* buffer, int len);

    Ref<InputStream> m_source;
    int m_nRemaining = 0;
    bool m_bEnded = false;
    bool m_bChunked = false;
    bool m_bUntilClose = false;
    bool m_bLastChunk = false;
    bool m_bFailed = false;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::HTTPInputStreamImpl>;
