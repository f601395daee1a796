// The CRC-32 of RFC 1952, which GZIP members and ZIP entries carry for their data.
#pragma once

#include <cstdint>
#include <span>

namespace olv::binformats {

// The CRC-32 of `bytes` continued from `crc` (0 to start a new one).
std::uint32_t updateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

} // namespace olv::binformats
