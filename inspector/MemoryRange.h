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

// How much of any range the detail pane copies: a larger region shows from its start.
inline constexpr std::size_t kMaxRangeBytes = std::size_t(64) << 20;
// How much of a code module's image the detail pane shows at most.
inline constexpr std::size_t kCodeModuleBytes = 0x10000;

// The bytes of the mappings of one file that follow each other readable from `start`, the
// first of them starting there; 0 when no mapping starts there.
std::size_t mappedImageLength(std::uintptr_t start);

// The node's range; a start of 0 for a node that has none. A code module's range is its mapped
// image, up to kCodeModuleBytes.
MemoryRange memoryRangeOf(Object* node);

// A copy of the range's bytes up to its first page that cannot be read (unmapped, or mapped
// without read access): live memory is never read in place, where a page that goes away
// while it is shown would stop the program.
std::vector<std::uint8_t> readOwnMemory(const MemoryRange& range);

} // namespace olv::inspector
