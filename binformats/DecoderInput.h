// DecoderInput: inflates deflate data (RFC 1950 with its header, or RFC 1951 without it after
// beginRawDeflate) read from a stream, as a Decoder and as an input stream.
#pragma once

#include "binformats/Decoder.h"
#include "binformats/RawTrailer.h"

#include <memory>
#include <vector>

struct z_stream_s;

namespace olv::binformats {

class DecoderInput : public Extends<DecoderInput, Decoder, InputStream> {
public:
    static constexpr const char* s_className = "DecoderInput";

    // Made by class name: no source, and every read answers -1.
    DecoderInput();
    // Throws NullPointerException without a source, IOException when zlib cannot start.
    explicit DecoderInput(InputStream* source);
    ~DecoderInput() override;

    // Reads headerless deflate data from here on; call it before the first read. Answers
    // zlib's result (0 for success).
    //
    // With Adler32, what follows the headerless data decides how it ends: nothing (or fewer
    // than four bytes) ends it plainly; the four-byte Adler-32 that EncoderOutput writes
    // after raw data ends it when it matches; exactly eight bytes are the CRC-32 and length
    // that end a GZIP member (RFC 1952), and must match. Anything else is an error.
    //
    // With None the data ends where its last deflate block ends and nothing after it is
    // looked at: the caller finds what follows at getInputUsed() and checks it against
    // getCrc32(). That is how members joined one after another are told apart.
    int beginRawDeflate(RawTrailer trailer = RawTrailer::Adler32);

    // Source bytes the deflate data took, once it has ended (the source may have been read
    // further ahead).
    std::uint64_t getInputUsed() const;
    // The CRC-32 (RFC 1952) of the bytes raw data yielded so far.
    std::uint32_t getCrc32() const { return m_crc; }

    // Fills the request unless the data ends; -1 once it has ended. Throws IOException
    // "Deflate failed" on damaged data and when the source ends before the deflate data does.
    int read(std::uint8_t* buffer, int offset, int length) override;
    // Starts decoding again from the source's mark (set at construction).
    void reset() override;

    int available() override { return 1; }
    void close() override {}
    void mark(int) override {}
    bool markSupported() override { return false; }
    int read(void* buffer, int len) override;
    int read() override;
    int read(void* buffer, int offset, int len) override;
    // Reads and drops up to n bytes, 1024 at a time; answers how many were dropped.
    std::int64_t skip(std::int64_t n) override;

private:
    void initInflater();
    bool refill();
    void account(const std::uint8_t* out, std::size_t n);
    void endRawData();

    Ref<InputStream> m_source;
    std::unique_ptr<z_stream_s> m_inflater;
    std::vector<std::uint8_t> m_input;
    bool m_raw = false;
    bool m_checkTrailer = false;
    bool m_ended = false;
    // Checks of the raw data's output, compared with the bytes that follow it.
    std::uint32_t m_adler = 1;
    std::uint32_t m_crc = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::DecoderInput>;
