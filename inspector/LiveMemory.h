// Copies of this process's own memory for the inspector's detail pane. The bytes are read with
// a checked read of the process's memory, never through a pointer: a region unmapped or made
// unreadable since it was listed gives an IOException, not a crash.
#pragma once

#include "platform/runtime/Streams.h"

#include <cstdint>

namespace olv::inspector {

// A range longer than this is shown from its start only.
inline constexpr std::uint64_t kMaxLiveCopy = 64ull << 20;

// The `length` bytes at `address` (at most kMaxLiveCopy of them). Throws IOException naming the
// address when any of them cannot be read.
Ref<ByteArrayStream> copyLiveMemory(std::uint64_t address, std::uint64_t length);

} // namespace olv::inspector
