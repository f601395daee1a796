// The function ranges an image's ".eh_frame" section gives (the call-frame information of
// DWARF as compilers write it for exception handling): one per frame description entry, its
// code from the initial location for the address range. Exception handling finds a
// function's landing pads through them, so they hold code no instruction jumps to.
//
// Records are read through a bounded cursor; a record cut by the section's end, a length that
// leaves the section or an encoding that is not read ends the walk or skips the entry, so a
// damaged section gives fewer ranges, never a read past it. 64-bit lengths are not read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace olv::native {

struct UnwindRange {
    std::uint32_t start = 0; // relative to the image base
    std::uint32_t size = 0;
    // The frame's base (the stack pointer before the call) at the range's first byte, as the
    // entry's instructions give it: a register (DWARF numbers: 4 ESP, 5 EBP) plus an offset;
    // register -1 where they give it otherwise or not at all. A function entered by a call
    // starts at ESP + 4; a part placed apart, entered by a jump, where its function stood.
    int cfaRegister = -1;
    std::int64_t cfaOffset = 0;
};

// The ranges of the section whose bytes lie at `sectionAddress` (relative) in an image based
// at `imageBase`, sorted by start; empty entries and ones that wrap are left out.
std::vector<UnwindRange> readUnwindRanges(std::span<const std::uint8_t> bytes, std::uint32_t sectionAddress,
                                          std::uint32_t imageBase);

} // namespace olv::native
