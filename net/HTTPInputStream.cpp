/*
 * Delivers a reply body from a source stream and stops where the framing says the body ends. Reads
 * go through readFixed, readChunked or a plain pass-through, depending on whether setLength,
 * setChunked or setUntilClose was called; with none of them the body counts as empty. m_nRemaining
 * holds what is left of the whole body or, in chunked mode, of the current chunk. m_bEnded makes
 * later reads answer -1 and is not cleared again, so the framing has to be set before the first
 * read.
 */
#include "HTTPInputStream.h"

#include "HTTPExceptions.h"

#include "platform/runtime/AsciiChar.h"

#include <algorithm>

namespace olv::net {

namespace {

[[noreturn]] void corrupted()
{
    throw Throwable("chunked HTTP input is corrupted");
}

// CRs that may stand before the LF of a line end; a stream of them is not a line end.
constexpr int kMaxCarriageReturns = 16;

} // namespace

HTTPInputStreamImpl::HTTPInputStreamImpl(Ref<InputStream> source) : m_source(std::move(source))
{
    if (!m_source)
        throw NullPointerException();
}

int HTTPInputStreamImpl::sourceRead(std::uint8_t* buffer, int len)
{
    int n = 0;
    while ((n = m_source->read(buffer, len)) == 0) {
    }
    return n;
}

bool HTTPInputStreamImpl::isComplete() const
{
    if (m_bFailed)
        return false;
    // A remainder of 0 proves nothing in chunked mode, since it is also 0 between two chunks.
    // m_bLastChunk records that the zero-size chunk and its trailers were read.
    if (m_bChunked)
        return m_bLastChunk;
    if (m_bUntilClose)
        return m_bEnded;
    return m_nRemaining <= 0;
}

int HTTPInputStreamImpl::available()
{
    if (m_bEnded || !m_source)
        return 0;
    // In chunked mode the answer stops at the current chunk: between chunks it is 0 even when the
    // source has bytes ready, so 0 does not mean the end.
    const int ready = m_source->available();
    return m_bUntilClose ? ready : std::max(0, std::min(ready, m_nRemaining));
}

void HTTPInputStreamImpl::close()
{
    if (m_bEnded || !m_source)
        return;
    if (m_bUntilClose) {
        m_bEnded = true;
        return;
    }
    // Failures while draining are kept from the caller; m_bFailed records them, which makes
    // isComplete answer false.
    try {
        std::uint8_t scratch[4096];
        if (m_bChunked) {
            // A null buffer makes readChunked discard the bytes. The call that meets the last
            // chunk can still answer a positive count; the next one sees m_bEnded and answers -1.
            while (readChunked(nullptr, INT32_MAX) >= 0) {
            }
        } else {
            while (m_nRemaining > 0 && readFixed(scratch, static_cast<int>(sizeof scratch)) >= 0) {
            }
            m_bEnded = true;
        }
    } catch (const Throwable&) {
        m_bEnded = m_bFailed = true;
        if (m_bChunked)
            m_source->close();
    }
}

void HTTPInputStreamImpl::mark(int)
{
    throw Throwable("not supported");
}

void HTTPInputStreamImpl::reset()
{
    throw Throwable("not supported");
}

int HTTPInputStreamImpl::readFixed(std::uint8_t* buffer, int len)
{
    if (m_bEnded)
        return -1;
    if (m_nRemaining <= 0) {
        m_bEnded = true;
        return -1;
    }
    // Has to come before sourceRead, which repeats for as long as the source answers 0 and might
    // not return for a zero-length request.
    if (len == 0)
        return 0;
    // Bytes past the body are left in the source: with 10 remaining and a len of 4096, 10 are
    // requested.
    const int n = sourceRead(buffer, std::min(len, m_nRemaining));
    if (n < 0) {
        m_bEnded = m_bFailed = true;
        throw HTTPClientIncompleteRead(
            String::format("connection closed with %d bytes of the body still to come", m_nRemaining));
    }
    m_nRemaining -= n;
    if (m_nRemaining <= 0)
        m_bEnded = true;
    return n;
}

// Fills the buffer across chunk borders, so it can wait for another chunk with some bytes already
// in hand. With chunks of 5 and 3 bytes and a len of 6 it takes 5, the line end, the next size and
// 1 more, then answers 6 and leaves m_nRemaining at 2.
int HTTPInputStreamImpl::readChunked(std::uint8_t* buffer, int len)
{
    if (m_bEnded)
        return -1;
    std::uint8_t scratch[4096];
    int sum = 0;
    try {
        while (len > 0) {
            if (m_nRemaining < 1) {
                m_nRemaining = readChunkSize();
                // Bytes gathered before the last chunk are handed out first; readChunkSize has set
                // m_bEnded, so the next call answers -1.
                if (m_nRemaining == 0)
                    return sum > 0 ? sum : -1;
            }
            int want = std::min(m_nRemaining, len);
            if (!buffer)
                want = std::min(want, static_cast<int>(sizeof scratch));
            const int n = sourceRead(buffer ? buffer + sum : scratch, want);
            if (n < 0)
                throw HTTPClientIncompleteRead(
                    String::format("connection closed with %d bytes of a chunk still to come", m_nRemaining));
            m_nRemaining -= n;
            len -= n;
            sum += n;
            // The line end after the data is consumed together with the last data byte, so that
            // the next round starts at a size line.
            if (m_nRemaining == 0)
                readLineEnd();
        }
    } catch (...) {
        // After an error the position within the framing is lost, so the stream ends for good.
        m_bEnded = m_bFailed = true;
        throw;
    }
    return sum;
}

// One chunk-size line: hexadecimal digits, then optional extensions after ";" (ignored).
// A size of 0 is the last chunk; the trailer section after it is read and dropped.
int HTTPInputStreamImpl::readChunkSize()
{
    long long size = 0;
    bool digits = false;
    bool extension = false;
    for (int count = 0;; ++count) {
        if (count >= kMaxChunkSizeLine)
            corrupted();
        const int c = m_source->read();
        if (c < 0)
            throw HTTPClientIncompleteRead("connection closed inside a chunk-size line");
        if (c == '\n') {
            if (!digits)
                corrupted();
            if (size == 0) {
                // The trailers come before the flags: a connection lost inside them leaves
                // m_bLastChunk false.
                skipTrailers();
                m_bEnded = m_bLastChunk = true;
            }
            return static_cast<int>(size);
        }
        if (extension || c == ' ' || c == '\t' || c == '\r')
            continue;
        if (c == ';') {
            extension = true;
            continue;
        }
        const int digit = hexDigitValue(c);
        if (digit < 0)
            corrupted();
        digits = true;
        // For "1A;x" size becomes 1, then 1 * 16 + 10 = 26. Checking after each digit accepts
        // 7FFFFFFF, refuses 80000000 and keeps the sum well within a long long.
        size = size * 16 + digit;
        // A size past what an int holds is an attack or garbage, never a real chunk.
        if (size > INT32_MAX)
            corrupted();
    }
}

void HTTPInputStreamImpl::readLineEnd()
{
    // A bare LF passes, and so do up to 16 CRs before it; a 17th CR or another byte is corruption.
    for (int returns = 0;;) {
        const int c = m_source->read();
        if (c < 0) {
            m_bEnded = true;
            throw IOException();
        }
        if (c == '\n')
            return;
        if (c != '\r' || ++returns > kMaxCarriageReturns) {
            m_bEnded = true;
            corrupted();
        }
    }
}

// The trailer section (RFC 9112 section 7.1.2): header lines up to an empty line. They are
// read past and dropped.
void HTTPInputStreamImpl::skipTrailers()
{
    // Counts the bytes of the current line without CRs, so an LF at length 0 is the empty line.
    // "A: 1" raises it to 4, its LF sets it back to 0, and a following CR LF ends the section.
    int lineLength = 0;
    for (int count = 0;; ++count) {
        if (count >= kMaxTrailerBytes)
            corrupted();
        const int c = m_source->read();
        if (c < 0) {
            m_bEnded = true;
            throw IOException();
        }
        if (c == '\n') {
            if (lineLength == 0)
                return;
            lineLength = 0;
        } else if (c != '\r') {
            ++lineLength;
        }
    }
}

int HTTPInputStreamImpl::read(void* buffer, int len)
{
    if (len < 0)
        throw IndexOutOfBoundsException(String::format("read: length %d", len));
    // Checked before the length is looked at, so even a zero-length read answers -1 after the end.
    if (!m_source || m_bEnded)
        return -1;
    auto* p = static_cast<std::uint8_t*>(buffer);
    if (m_bChunked)
        return readChunked(p, len);
    if (m_bUntilClose) {
        if (len == 0)
            return 0;
        const int n = sourceRead(p, len);
        if (n < 0)
            m_bEnded = true;
        return n;
    }
    return readFixed(p, len);
}

int HTTPInputStreamImpl::read(void* buffer, int offset, int len)
{
    if (offset < 0)
        throw IndexOutOfBoundsException(String::format("read: offset %d", offset));
    return read(static_cast<std::uint8_t*>(buffer) + offset, len);
}

int HTTPInputStreamImpl::read()
{
    std::uint8_t b = 0;
    const int n = read(&b, 1);
    return n == 1 ? b : -1;
}

std::int64_t HTTPInputStreamImpl::skip(std::int64_t n)
{
    if (!m_source || m_bEnded)
        return -1;
    if (n <= 0)
        return 0;
    // One call skips at most INT32_MAX bytes, because readChunked counts in int.
    const int want = static_cast<int>(std::min<std::int64_t>(n, INT32_MAX));
    if (m_bChunked)
        return readChunked(nullptr, want);
    std::uint8_t scratch[4096];
    std::int64_t done = 0;
    while (done < want) {
        const int got = read(scratch, static_cast<int>(std::min<std::int64_t>(want - done, sizeof scratch)));
        if (got < 0)
            break;
        done += got;
    }
    return done;
}

void HTTPInputStreamImpl::setChunked(bool chunked)
{
    // m_nRemaining is left alone: it must still be 0 here so that the first read fetches a size
    // line.
    m_bChunked = chunked;
    if (chunked)
        m_bUntilClose = false;
}

void HTTPInputStreamImpl::setLength(int length)
{
    // In chunked mode m_nRemaining belongs to the current chunk, and a body length would overwrite
    // it.
    if (m_bChunked)
        throw Throwable("not in chunked state");
    if (length < 0)
        throw IllegalArgumentException(String::format("body length %d", length));
    m_nRemaining = length;
    m_bUntilClose = false;
}

void HTTPInputStreamImpl::setUntilClose()
{
    m_bChunked = false;
    m_bUntilClose = true;
}

} // namespace olv::net

template class olv::ClassRecord<olv::net::HTTPInputStreamImpl>;
