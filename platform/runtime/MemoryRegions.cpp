/*
 * Builds a picture of the process's address space from the kernel's maps text and answers
 * Windows-style region queries on it. readMemoryMaps loads the text and parseMemoryMaps turns it
 * into a vector that is sorted, free of overlaps and cut at the address limit. queryMemoryRegion
 * depends on that order for its binary search, and walkMemoryRegions steps through the space by
 * asking it for one region after another. Nothing is cached here: the caller passes in the
 * mappings and image paths, so answers describe the moment those were read.
 */
#include "MemoryRegions.h"

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace olv {

namespace {

constexpr std::uint64_t kPageMask = 0xFFF;

// Consumes up to 16 hex digits from the front of s. A 17th digit makes it fail instead of being
// shifted in, so the 64-bit value cannot overflow. On failure s is left as it was, but value has
// already been overwritten.
bool parseMapsHex(std::string_view& s, std::uint64_t& value)
{
    std::size_t i = 0;
    value = 0;
    for (; i < s.size() && i < 16; ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value << 4 | std::uint64_t(digit);
    }
    if (i == 0 || (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))))
        return false;
    s.remove_prefix(i);
    return true;
}

bool skipChar(std::string_view& s, char c)
{
    if (s.empty() || s[0] != c)
        return false;
    s.remove_prefix(1);
    return true;
}

// The next space-separated word.
std::string_view nextWord(std::string_view& s)
{
    while (!s.empty() && s[0] == ' ')
        s.remove_prefix(1);
    std::size_t n = 0;
    while (n < s.size() && s[n] != ' ')
        ++n;
    std::string_view w = s.substr(0, n);
    s.remove_prefix(n);
    return w;
}

bool parseMapsLine(std::string_view line, MappedRegion& region)
{
    if (!parseMapsHex(line, region.start) || !skipChar(line, '-') || !parseMapsHex(line, region.end))
        return false;
    const std::string_view perms = nextWord(line);
    if (perms.size() != 4)
        return false;
    region.perms = std::string(perms);
    nextWord(line); // offset
    nextWord(line); // device
    const std::string_view inode = nextWord(line);
    // The empty check is needed because all_of answers true for an empty range, so a line cut off
    // before the inode would otherwise pass.
    if (inode.empty() ||
        !std::all_of(inode.begin(), inode.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    region.inode = std::strtoull(std::string(inode).c_str(), nullptr, 10);
    // The path is the whole rest of the line, not one more word, because file names may contain
    // spaces.
    while (!line.empty() && line[0] == ' ')
        line.remove_prefix(1);
    region.path = std::string(line);
    return true;
}

// Needs the four permission letters that parseMapsLine insists on, since it indexes them without
// checking. A write to a private file mapping goes to a copy of the page, so "rw-p" on a file
// gives PAGE_WRITECOPY while the same letters on the heap give PAGE_READWRITE.
std::uint32_t protectionOf(const MappedRegion& region)
{
    const bool r = region.perms[0] == 'r', w = region.perms[1] == 'w', x = region.perms[2] == 'x';
    const bool privateFile = region.perms[3] == 'p' && region.isFile();
    if (x)
        return w ? PAGE_EXECUTE_READWRITE : r ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    if (w)
        return privateFile ? PAGE_WRITECOPY : PAGE_READWRITE;
    return r ? PAGE_READONLY : PAGE_NOACCESS;
}

} // namespace

std::vector<MappedRegion> parseMemoryMaps(std::string_view text)
{
    std::vector<MappedRegion> regions;
    std::uint64_t previousEnd = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // A last line without a newline must be handled apart: npos + 1 wraps to 0, nothing would
        // be removed and the loop would never end.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty())
            continue;
        MappedRegion region;
        // Whatever cannot be read in order ends the list, so that a walk over it always ends.
        if (!parseMapsLine(line, region) || region.end <= region.start || region.start < previousEnd ||
            region.start >= kUserAddressLimit)
            break;
        // The start is already known to lie below the limit, so a clipped mapping still has a size
        // above zero.
        region.end = std::min(region.end, kUserAddressLimit);
        // The next mapping may start exactly at this address; only a lower start counts as out of
        // order.
        previousEnd = region.end;
        regions.push_back(std::move(region));
    }
    return regions;
}

std::vector<MappedRegion> readMemoryMaps()
{
    std::string text;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[16384];
    for (;;) {
        // The kernel hands the text out in pieces, so one read is not enough. An error ends the
        // loop just as the end of the file does, and what was read so far is parsed.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return parseMemoryMaps(text);
}

std::set<std::string> loadedImagePaths()
{
    std::set<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            // The main program is reported with an empty name, so its link under /proc is resolved
            // instead. A name that does not resolve to a file is left out. Resolved paths are
            // needed because describeRegion compares them as plain strings with the paths in the
            // maps text.
            const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
            char resolved[PATH_MAX];
            if (::realpath(name, resolved))
                static_cast<std::set<std::string>*>(data)->insert(resolved);
            return 0;
        },
        &paths);
    return paths;
}

MemoryBasicInformation describeRegion(const MappedRegion& region, const std::set<std::string>& images)
{
    MemoryBasicInformation info;
    info.baseAddress = region.start;
    info.allocationBase = region.start;
    info.regionSize = region.end - region.start;
    // The named kernel areas are reported as reserved whatever their letters say, while protect
    // below still follows the letters.
    const bool reserved = region.perms.compare(0, 3, "---") == 0 || region.path == "[vvar]" ||
                          region.path == "[vvar_vclock]" || region.path == "[vsyscall]";
    info.state = reserved ? MEM_RESERVE : MEM_COMMIT;
    info.type = !region.isFile() ? MEM_PRIVATE : images.count(region.path) ? MEM_IMAGE : MEM_MAPPED;
    info.protect = protectionOf(region);
    info.allocationProtect = info.protect;
    return info;
}

bool queryMemoryRegion(const std::vector<MappedRegion>& maps, const std::set<std::string>& images,
                       std::uint64_t address, MemoryBasicInformation& info)
{
    if (address >= kUserAddressLimit)
        return false;
    const std::uint64_t page = address & ~kPageMask;
    // Finds the first mapping that ends above the page, the only one that can hold it in a sorted
    // list. With mappings 0x1000-0x3000 and 0x5000-0x6000, page 0x3000 finds the second; it starts
    // above the page, so the answer is a free gap of 0x2000 bytes.
    auto it = std::upper_bound(maps.begin(), maps.end(), page,
                               [](std::uint64_t a, const MappedRegion& r) { return a < r.end; });
    if (it != maps.end() && it->start <= page) {
        info = describeRegion(*it, images);
        // Base and size are narrowed to begin at the asked page, while allocationBase keeps the
        // start of the mapping.
        info.baseAddress = page;
        info.regionSize = it->end - page;
        return true;
    }
    // The caller may pass a record still filled from an earlier query, as the walk does, so a free
    // gap must not inherit its type or allocation fields.
    info = MemoryBasicInformation();
    info.baseAddress = page;
    info.regionSize = (it != maps.end() ? it->start : kUserAddressLimit) - page;
    info.state = MEM_FREE;
    info.protect = PAGE_NOACCESS;
    return true;
}

std::vector<MemoryBasicInformation> walkMemoryRegions(const std::vector<MappedRegion>& maps,
                                                      const std::set<std::string>& images)
{
    std::vector<MemoryBasicInformation> regions;
    std::uint64_t address = 0;
    MemoryBasicInformation info;
    while (queryMemoryRegion(maps, images, address, info) && info.regionSize > 0) {
        regions.push_back(info);
        const std::uint64_t next = info.baseAddress + info.regionSize;
        // Guards against standing still. If a mapping ended at 0x1800, asking for that address
        // would round down to page 0x1000 and find the same end again, without end.
        if (next <= address)
            break;
        address = next;
    }
    return regions;
}

} // namespace olv
