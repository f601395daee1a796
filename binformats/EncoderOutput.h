// EncoderOutput: deflates everything written to it into an output stream, as an output
// stream itself. finish() ends one deflate stream; later writes start another.
#pragma once

#include "binformats/RawTrailer.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"

#include <cstdint>
#include <memory>

struct z_stream_s;

namespace olv::binformats {

class EncoderOutput : public Extends<EncoderOutput, CodeObject, OutputStream> {
public:
    static constexpr const char* s_className = "EncoderOutput";

    // Made by class name: no sink, and writes do nothing.
    EncoderOutput();
    // Throws NullPointerException without a sink, IOException when zlib cannot start (an
    // unknown level among them).
    EncoderOutput(OutputStream* sink, int level);
    // Finishes a pending stream. A failure there cannot be reported: call finish() first
    // when it matters.
    ~EncoderOutput() override;

    // Leaves out the two-byte zlib header (RFC 1950) of the next stream. With Adler32 the
    // stream still ends with its four-byte Adler-32, which the compressed size counts; with
    // None it ends with the deflate data (RFC 1951), and finish() ends it even when nothing
    // was written, as an empty file still needs its deflate data. Call it before the first
    // write; the stream after this one has its header again.
    void beginRawDeflate(RawTrailer trailer = RawTrailer::Adler32);
    // Throws IOException "Deflate failed", or what the sink throws; the encoder is then reset
    // and can be used again.
    virtual void write(const std::uint8_t* data, int offset, int length);
    // Ends the deflate stream and writes the rest to the sink; does nothing when nothing was
    // written since the last finish.
    void finish();
    bool isFinished() const { return m_finished; }
    // The bytes the last finished stream wrote to the sink.
    std::uint32_t getCompressedSize() const { return m_compressedSize; }

    void close() override;
    void flush() override;
    void write(const void* buffer, int len) override;
    void write(int byte) override;
    void write(const void* buffer, int offset, int len) override;

private:
    void initDeflater(int windowBits);
    void rewindOutput();
    void endStream();
    void resetAfterFailure();
    void writeOutput(int count);

    Ref<OutputStream> m_sink;
    std::unique_ptr<z_stream_s> m_deflater;
    std::unique_ptr<std::uint8_t[]> m_output;
    int m_level = 0;
    bool m_finished = true;
    // The deflater makes bare deflate data until its stream ends.
    bool m_bare = false;
    std::uint32_t m_compressedSize = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::EncoderOutput>;
