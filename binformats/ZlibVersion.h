// The version text handed to zlib's initialisation calls. zlib compares only its first digit
// with its own, so any 1.x library accepts it; the stream record's size is checked as well.
#pragma once

namespace olv::binformats {

inline constexpr const char* kZlibVersionText = "1.0.4";

} // namespace olv::binformats
