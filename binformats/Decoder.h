// Decoder: the base of the decoding stages that yield bytes on demand (inflate, LZW, run
// lengths). The base yields nothing.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"

#include <cstdint>

namespace olv::binformats {

class Decoder : public Extends<Decoder, CodeObject> {
public:
    static constexpr const char* s_className = "Decoder";

    // Places up to `length` decoded bytes at buffer + offset and answers how many, or -1 at
    // the end. Decoders fill the whole request unless the data ends, so a short read is the
    // end.
    virtual int read(std::uint8_t* buffer, int offset, int length);
    virtual void reset();

    // Everything the decoder yields, as a stream over memory.
    Ref<InputStream> decodeAll();
    // Everything the decoder yields, placed in the array from its first byte; the array's
    // length becomes the count decoded.
    void readAllInto(IGrowableByteArray& array);
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::Decoder>;
