// The stretch of the process's own memory that a node of the process tree stands for, and a
// safe read of it.
#pragma once

#include "platform/runtime/Object.h"

#include <cstdint>
#include <vector>

namespace olv::inspector {

struct MemoryRange {
    std::uintptr_t start = 0;
    std::size_t length = 0;
};

// How much of a code module's image the detail pane shows.
inline constexpr std::size_t kCodeModuleBytes = 0x10000;

// The node's range; a start of 0 for a node that has none.
MemoryRange memoryRangeOf(Object* node);

// A copy of the range's bytes up to its first page that cannot be read (unmapped, or mapped
// without read access): live memory is never read in place, where a page that goes away
// while it is shown would stop the program.
std::vector<std::uint8_t> readOwnMemory(const MemoryRange& range);

} // namespace olv::inspector
