// The address space of this process region by region, in the fields and constants of the
// Windows region record, read from /proc/self/maps. Free gaps between mappings are made up
// up to the top of the 47-bit user address space, so that a walk from 0 covers it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace olv {

// States.
inline constexpr std::uint32_t MEM_COMMIT = 0x1000;
inline constexpr std::uint32_t MEM_RESERVE = 0x2000;
inline constexpr std::uint32_t MEM_FREE = 0x10000;
// Types.
inline constexpr std::uint32_t MEM_PRIVATE = 0x20000;
inline constexpr std::uint32_t MEM_MAPPED = 0x40000;
inline constexpr std::uint32_t MEM_IMAGE = 0x1000000;
// Protections, one bit each.
inline constexpr std::uint32_t PAGE_NOACCESS = 0x01;
inline constexpr std::uint32_t PAGE_READONLY = 0x02;
inline constexpr std::uint32_t PAGE_READWRITE = 0x04;
inline constexpr std::uint32_t PAGE_WRITECOPY = 0x08;
inline constexpr std::uint32_t PAGE_EXECUTE = 0x10;
inline constexpr std::uint32_t PAGE_EXECUTE_READ = 0x20;
inline constexpr std::uint32_t PAGE_EXECUTE_READWRITE = 0x40;
inline constexpr std::uint32_t PAGE_EXECUTE_WRITECOPY = 0x80;
inline constexpr std::uint32_t PAGE_GUARD = 0x100;
inline constexpr std::uint32_t PAGE_NOCACHE = 0x200;
inline constexpr std::uint32_t PAGE_WRITECOMBINE = 0x400;

// The end of the user address space that the region walk covers.
inline constexpr std::uint64_t kUserAddressLimit = std::uint64_t(1) << 47;

struct MemoryBasicInformation {
    std::uint64_t baseAddress = 0;
    std::uint64_t allocationBase = 0;
    std::uint32_t allocationProtect = 0;
    std::uint64_t regionSize = 0;
    std::uint32_t state = 0;
    std::uint32_t protect = 0;
    std::uint32_t type = 0;
};

// One line of a maps file.
struct MappedRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    // The permission letters as written: "r-xp".
    std::string perms;
    std::uint64_t inode = 0;
    // The file or the kernel's name ("[heap]"); empty for anonymous memory.
    std::string path;
    bool isFile() const { return inode != 0 && !path.empty() && path[0] != '['; }
};

// The mappings of a maps text in address order. A malformed line, an empty mapping, or one that
// does not start past the end of the one before ends the list with what was read before it.
std::vector<MappedRegion> parseMemoryMaps(std::string_view text);
// The mappings of this process now; empty when the maps file cannot be read.
std::vector<MappedRegion> readMemoryMaps();
// The files of the program and of its loaded shared objects (the image files).
std::set<std::string> loadedImagePaths();

// The region record of one mapping, with `images` naming the image files.
MemoryBasicInformation describeRegion(const MappedRegion& region, const std::set<std::string>& images);
// The region holding `address` (from its page to the region's end), a mapping or the free gap
// around it; false at or above kUserAddressLimit.
bool queryMemoryRegion(const std::vector<MappedRegion>& maps, const std::set<std::string>& images,
                       std::uint64_t address, MemoryBasicInformation& info);
// Every region from 0 to kUserAddressLimit, free gaps included.
std::vector<MemoryBasicInformation> walkMemoryRegions(const std::vector<MappedRegion>& maps,
                                                      const std::set<std::string>& images);

} // namespace olv
