/*
 * Continues a CRC-32 through zlib's crc32_z, which takes a size_t length.
 */
#include "binformats/Crc32.h"

#include <zlib.h>

namespace olv::binformats {

std::uint32_t updateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

} // namespace olv::binformats
