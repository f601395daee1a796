/*
 * Inflates a source stream on demand through one zlib stream and a 1024-byte input buffer. Every
 * read form and skip() end up in read(buffer, offset, length), which refills the buffer when zlib
 * has used it up, runs inflate and passes the new output to account(). For raw data zlib checks
 * nothing itself, so account() keeps the running checksums that endRawData() compares with the
 * trailer. beginRawDeflate() must come before the first read, as it resets the inflater and the
 * checksums.
 */
#include "binformats/DecoderInput.h"

#include "binformats/ZlibVersion.h"

#include "platform/runtime/ByteOrder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace olv::binformats {

namespace {

constexpr int kInputBufferSize = 1024;

} // namespace

DecoderInput::DecoderInput() = default;

DecoderInput::DecoderInput(InputStream* source)
{
    if (!source)
        throw NullPointerException("Input stream has not been initialized");
    m_source = source;
    initInflater();
}

DecoderInput::~DecoderInput()
{
    if (m_inflater)
        inflateEnd(m_inflater.get());
}

void DecoderInput::initInflater()
{
    // Marked before anything is read, so that reset() can go back to the first compressed byte.
    m_source->mark(0);
    // make_unique zeroes the structure, which tells zlib to use its own allocator and that there
    // is no input yet. It stays in a local until zlib accepts it; the later move passes on the
    // pointer only, since zlib requires the z_stream itself to keep its address.
    auto inflater = std::make_unique<z_stream>();
    m_input.assign(kInputBufferSize, 0);
    if (inflateInit_(inflater.get(), kZlibVersionText, static_cast<int>(sizeof(z_stream))) != Z_OK)
        throw IOException("Decoder initialization failed");
    m_inflater = std::move(inflater);
}

int DecoderInput::beginRawDeflate(RawTrailer trailer)
{
    if (!m_inflater)
        throw NullPointerException("Decoder has not been initialized");
    // Raw inflate with the trailer checked here (endRawData) rather than zlib's trick of a
    // made-up header: the trailer can then be told apart and a GZIP member's CRC verified.
    const int rc = inflateReset2(m_inflater.get(), -MAX_WBITS);
    // Negative window bits mean neither header nor trailer for zlib. If it refuses them, m_raw
    // stays false and account() does nothing.
    m_raw = rc == Z_OK;
    m_checkTrailer = trailer == RawTrailer::Adler32;
    m_adler = adler32(0, nullptr, 0);
    m_crc = crc32(0, nullptr, 0);
    return rc;
}

bool DecoderInput::refill()
{
    // Overwrites the buffer from its start, so it may be called only when avail_in is 0.
    const int n = m_source->read(m_input.data(), kInputBufferSize);
    if (n <= 0)
        return false;
    m_inflater->next_in = m_input.data();
    m_inflater->avail_in = static_cast<uInt>(n);
    return true;
}

void DecoderInput::account(const std::uint8_t* out, std::size_t n)
{
    // zlib checks its own streams. Raw data without a trailer of ours needs only the CRC-32
    // its caller checks; expecting an Adler-32 needs both, since a GZIP trailer is accepted
    // there too and which of the two follows shows only once the data has ended.
    if (!m_raw || n == 0)
        return;
    if (m_checkTrailer)
        m_adler = static_cast<std::uint32_t>(adler32_z(m_adler, out, n));
    m_crc = static_cast<std::uint32_t>(crc32_z(m_crc, out, n));
}

void DecoderInput::endRawData()
{
    // Up to nine bytes of what follows: enough to tell "exactly eight" from "more".
    std::uint8_t tail[9];
    z_stream& z = *m_inflater;
    // The trailer may be partly in the input buffer already: with 3 bytes left there and 5 in the
    // source, the copy gives k = 3 and the loop raises it to 8. total_in is not touched, so
    // getInputUsed() still counts the deflate data alone.
    std::size_t k = std::min<std::size_t>(z.avail_in, sizeof tail);
    if (k > 0)
        std::memcpy(tail, z.next_in, k);
    z.next_in += k;
    z.avail_in -= static_cast<uInt>(k);
    while (k < sizeof tail) {
        const int n = m_source->read(tail + k, static_cast<int>(sizeof tail - k));
        if (n <= 0)
            break;
        k += static_cast<std::size_t>(n);
    }
    if (k < 4)
        return;
    // The Adler-32 is stored high byte first, the GZIP fields low byte first. This test looks at
    // the first four bytes only, so after a match it does not matter how many follow.
    if (loadBE32(tail) == m_adler)
        return;
    if (k == 8) {
        if (loadLE32(tail) != m_crc)
            throw IOException("Deflate failed: CRC-32 of the data does not match");
        // The GZIP length field holds the size modulo 2^32, hence the cast of total_out.
        if (loadLE32(tail + 4) != static_cast<std::uint32_t>(z.total_out))
            throw IOException("Deflate failed: length of the data does not match");
        return;
    }
    throw IOException("Deflate failed");
}

int DecoderInput::read(std::uint8_t* buffer, int offset, int length)
{
    if (!buffer)
        throw IllegalArgumentException();
    if (offset < 0 || length < 0)
        throw IndexOutOfBoundsException(
            String::format("DecoderInput::read: offset %d, length %d", offset, length));
    // An object made by class name answers -1 here, before the check that would throw for its
    // missing inflater.
    if (!m_source)
        return -1;
    if (!m_inflater || m_input.empty())
        throw IllegalStateException("Decoder not initialized");
    if (length == 0)
        return 0;
    if (m_ended)
        return -1;
    z_stream& z = *m_inflater;
    z.next_out = buffer + offset;
    z.avail_out = static_cast<uInt>(length);
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !refill())
            throw IOException("Deflate failed: the compressed data ends early");
        std::uint8_t* out = z.next_out;
        const int rc = inflate(&z, Z_PARTIAL_FLUSH);
        account(out, static_cast<std::size_t>(z.next_out - out));
        if (rc == Z_STREAM_END) {
            if (m_raw && m_checkTrailer)
                endRawData();
            m_ended = true;
            break;
        }
        // Z_BUF_ERROR with no input left means only that zlib could not go on; the next turn
        // refills. With input still there it is a real failure.
        if (rc == Z_OK || (rc == Z_BUF_ERROR && z.avail_in == 0))
            continue;
        throw IOException("Deflate failed");
    }
    const int placed = length - static_cast<int>(z.avail_out);
    // A request for 100 bytes with 30 left answers 30, and the next one -1. When the data fills a
    // request exactly, the end, and with it the trailer check, may show only in the following
    // read, which then places nothing.
    return placed == 0 && m_ended ? -1 : placed;
}

std::uint64_t DecoderInput::getInputUsed() const
{
    return m_inflater ? static_cast<std::uint64_t>(m_inflater->total_in) : 0;
}

void DecoderInput::reset()
{
    if (!m_source || !m_inflater || m_input.empty())
        throw NullPointerException("Decoder has not been initialized");
    m_source->reset();
    // inflateReset keeps the window bits, so raw data stays raw on the second pass. The buffered
    // input is dropped because it was read from the source's old position.
    inflateReset(m_inflater.get());
    m_inflater->next_in = nullptr;
    m_inflater->avail_in = 0;
    m_ended = false;
    m_adler = adler32(0, nullptr, 0);
    m_crc = crc32(0, nullptr, 0);
}

int DecoderInput::read(void* buffer, int len)
{
    return read(static_cast<std::uint8_t*>(buffer), 0, len);
}

int DecoderInput::read()
{
    std::uint8_t b = 0;
    return read(&b, 0, 1) == 1 ? b : -1;
}

int DecoderInput::read(void* buffer, int offset, int len)
{
    // The cast selects the uint8_t overload; with a void pointer this method would call itself
    // without end.
    return read(static_cast<std::uint8_t*>(buffer), offset, len);
}

std::int64_t DecoderInput::skip(std::int64_t n)
{
    std::uint8_t scratch[kInputBufferSize];
    std::int64_t done = 0;
    while (done < n) {
        // The minimum is taken in 64 bits before narrowing: skip(3000) asks for 1024, 1024 and 952
        // bytes.
        const int want = static_cast<int>(std::min<std::int64_t>(n - done, kInputBufferSize));
        const int got = read(scratch, 0, want);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::DecoderInput>;
