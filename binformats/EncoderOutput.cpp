/*
 * Deflates what is written to it into 1024-byte blocks for a sink. Every write form leads to
 * write(data, offset, length), which feeds zlib and hands a block on only when it is full;
 * finish() drains the rest and prepares the deflater for another stream. m_finished tells whether
 * a stream is pending, so finish() and the destructor know if there is anything to end. A failure
 * in write() or finish() abandons the current stream through resetAfterFailure().
 */
#include "binformats/EncoderOutput.h"

#include "binformats/ZlibVersion.h"

#include <zlib.h>

namespace olv::binformats {

namespace {

constexpr int kOutputBufferSize = 1024;

} // namespace

EncoderOutput::EncoderOutput() = default;

EncoderOutput::EncoderOutput(OutputStream* sink, int level) : m_level(level)
{
    if (!sink)
        throw NullPointerException("Encoder has no output stream");
    m_sink = sink;
    initDeflater(MAX_WBITS);
}

EncoderOutput::~EncoderOutput()
{
    if (!m_deflater)
        return;
    // finish() still needs the deflater, so it runs before deflateEnd; an exception must not leave
    // a destructor.
    try {
        finish();
    } catch (const Throwable&) {
        // Nothing can be reported from here; finish() called beforehand reports it.
    }
    deflateEnd(m_deflater.get());
}

void EncoderOutput::initDeflater(int windowBits)
{
    // The new deflater is set up completely before the old one is ended, so a failure here leaves
    // the old one in place. Positive window bits give the zlib header and Adler-32, negative ones
    // bare deflate data.
    auto deflater = std::make_unique<z_stream>();
    if (!m_output)
        m_output = std::make_unique<std::uint8_t[]>(kOutputBufferSize);
    deflater->next_out = m_output.get();
    deflater->avail_out = kOutputBufferSize;
    if (deflateInit2_(deflater.get(), m_level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY,
                      kZlibVersionText, static_cast<int>(sizeof(z_stream))) != Z_OK)
        throw IOException("Encoder initialization failed");
    if (m_deflater)
        deflateEnd(m_deflater.get());
    m_deflater = std::move(deflater);
}

void EncoderOutput::rewindOutput()
{
    m_deflater->next_out = m_output.get();
    m_deflater->avail_out = kOutputBufferSize;
}

void EncoderOutput::endStream()
{
    // Bare data came from a deflater of its own; the next stream is a zlib stream again.
    if (m_bare) {
        // Window bits are fixed when a deflater is made, so deflateReset would keep it bare; a new
        // one is needed to get the header back.
        m_bare = false;
        initDeflater(MAX_WBITS);
    } else {
        deflateReset(m_deflater.get());
    }
}

void EncoderOutput::resetAfterFailure()
{
    endStream();
    m_deflater->next_in = nullptr;
    m_deflater->avail_in = 0;
    rewindOutput();
    // Marks the broken stream as done, so the destructor does not try to finish it.
    m_finished = true;
}

void EncoderOutput::writeOutput(int count)
{
    // The count is 0 when a stream ends just as a block was handed on; the sink then sees no empty
    // write.
    if (count > 0)
        m_sink->write(m_output.get(), 0, count);
    rewindOutput();
}

void EncoderOutput::beginRawDeflate(RawTrailer trailer)
{
    if (!m_deflater || !m_sink)
        throw NullPointerException("Encoder has not been initialized");
    if (trailer == RawTrailer::None) {
        initDeflater(-MAX_WBITS);
        m_bare = true;
        m_finished = false;
        return;
    }
    // With no input, deflate writes just the two header bytes, which land in this local and are
    // dropped. The output then returns to m_output, and total_out goes back to 0 so that the
    // compressed size leaves the header out.
    std::uint8_t header[2];
    z_stream& z = *m_deflater;
    z.next_out = header;
    z.avail_out = sizeof header;
    const int rc = deflate(&z, Z_NO_FLUSH);
    const bool wroteHeader = rc == Z_OK && z.avail_out == 0;
    rewindOutput();
    z.total_out = 0;
    if (!wroteHeader) {
        resetAfterFailure();
        throw IOException("Deflate failed");
    }
}

void EncoderOutput::write(const std::uint8_t* data, int offset, int length)
{
    if (!m_sink)
        return;
    if (!m_deflater)
        throw NullPointerException("Encoder has not been initialized");
    if (!data && length > 0)
        throw NullPointerException("EncoderOutput::write: no data");
    if (offset < 0 || length < 0)
        throw IndexOutOfBoundsException(
            String::format("EncoderOutput::write: offset %d, length %d", offset, length));
    z_stream& z = *m_deflater;
    z.next_in = const_cast<std::uint8_t*>(data) + offset;
    z.avail_in = static_cast<uInt>(length);
    try {
        while (z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) != Z_OK)
                throw IOException("Deflate failed");
            // Set only after deflate has taken data: a write of length 0 skips the loop and starts
            // no stream.
            m_finished = false;
            if (z.avail_out == 0)
                writeOutput(kOutputBufferSize);
        }
    } catch (...) {
        resetAfterFailure();
        throw;
    }
    // The caller's memory is not kept past the call; deflate has taken all of it by now.
    z.next_in = nullptr;
}

void EncoderOutput::finish()
{
    if (m_finished)
        return;
    if (!m_deflater || !m_sink)
        throw NullPointerException("Encoder has not been initialized");
    z_stream& z = *m_deflater;
    z.next_in = nullptr;
    z.avail_in = 0;
    try {
        for (;;) {
            // Z_OK with a full block means more is to come. If 2500 bytes remain, two turns write
            // 1024 each and the last, ending with avail_out = 572, writes 452.
            const int rc = deflate(&z, Z_FINISH);
            if (rc == Z_STREAM_END) {
                writeOutput(kOutputBufferSize - static_cast<int>(z.avail_out));
                m_sink->flush();
                m_finished = true;
                // Read before endStream(), which zeroes total_out or replaces the deflater that z
                // refers to.
                m_compressedSize = static_cast<std::uint32_t>(z.total_out);
                endStream();
                rewindOutput();
                return;
            }
            if (rc != Z_OK || z.avail_out != 0)
                throw IOException("Deflate failed");
            writeOutput(kOutputBufferSize);
        }
    } catch (...) {
        resetAfterFailure();
        throw;
    }
}

void EncoderOutput::close()
{
    if (m_sink)
        m_sink->close();
}

void EncoderOutput::flush()
{
    // Flushes the sink only; bytes that zlib or the block still holds wait for finish().
    if (m_sink)
        m_sink->flush();
}

void EncoderOutput::write(const void* buffer, int len)
{
    write(static_cast<const std::uint8_t*>(buffer), 0, len);
}

void EncoderOutput::write(int byte)
{
    // Keeps the low eight bits: 0x141 is written as 0x41.
    const auto b = static_cast<std::uint8_t>(byte);
    write(&b, 0, 1);
}

void EncoderOutput::write(const void* buffer, int offset, int len)
{
    write(static_cast<const std::uint8_t*>(buffer), offset, len);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::EncoderOutput>;
