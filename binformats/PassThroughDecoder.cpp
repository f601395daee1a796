/*
 * Copies a source stream's bytes unchanged, reading again after short reads, so a partial count is
 * returned only once the source gives nothing more.
 */
#include "binformats/PassThroughDecoder.h"

namespace olv::binformats {

int PassThroughDecoder::read(std::uint8_t* buffer, int offset, int length)
{
    if (!m_source || length <= 0)
        return length == 0 ? 0 : -1;
    int placed = 0;
    while (placed < length) {
        const int n = m_source->read(buffer + offset + placed, length - placed);
        if (n <= 0)
            break;
        placed += n;
    }
    return placed == 0 ? -1 : placed;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::PassThroughDecoder>;
