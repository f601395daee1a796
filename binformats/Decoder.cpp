/*
 * Supplies the draining loop that decoding stages share: a subclass overrides read(), and
 * decodeAll() and readAllInto() call it until the data ends.
 */
#include "binformats/Decoder.h"

#include <climits>

namespace olv::binformats {

int Decoder::read(std::uint8_t*, int, int)
{
    return -1;
}

void Decoder::reset() {}

Ref<InputStream> Decoder::decodeAll()
{
    auto bytes = newByteArrayStream();
    readAllInto(*bytes);
    return Ref<InputStream>(new MemoryInputStream(bytes->takeBytes()));
}

void Decoder::readAllInto(IGrowableByteArray& array)
{
    constexpr int kStep = 4096;
    int total = 0;
    array.setSize(kStep);
    int n = read(array.getMutableData(), 0, kStep);
    // With 5000 bytes to decode, the first read fills 4096, the array grows to 8192, and the
    // second read answers 904, which ends the loop; the array is then cut to 5000.
    while (n > 0) {
        total += n;
        if (n < kStep)
            break;
        // Tested before the addition below, so total + kStep cannot overflow an int.
        if (total > INT_MAX - kStep)
            throw IOException("decoded data does not fit in a byte array (2 GB)");
        array.setSize(total + kStep);
        n = read(array.getMutableData(), total, kStep);
    }
    array.setSize(total);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::Decoder>;
