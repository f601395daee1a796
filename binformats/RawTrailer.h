// What follows raw (headerless) deflate data.
#pragma once

namespace olv::binformats {

enum class RawTrailer {
    // The four-byte Adler-32 of the data, as zlib ends its streams. A decoder told to expect
    // it also accepts nothing, or a GZIP member's eight trailer bytes.
    Adler32,
    // Nothing of the stream's own: the caller writes or checks what follows the data (the
    // CRC-32 and length of GZIP members, the sizes of ZIP entries).
    None,
};

} // namespace olv::binformats
