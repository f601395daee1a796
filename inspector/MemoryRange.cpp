#include "inspector/MemoryRange.h"

#include "inspector/ProcessObjects.h"
#include "inspector/VirtualMemoryNodes.h"

#include "platform/runtime/MemoryRegions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace olv::inspector {

namespace {

// Where process_vm_readv is refused (a sandbox's system-call filter): the same read through
// the process's memory file, a page at a time, which fails with EIO at a page it cannot read.
std::size_t readThroughMemFile(const std::vector<iovec>& local, const std::vector<iovec>& remote)
{
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t read = 0;
    for (std::size_t i = 0; i < local.size(); ++i) {
        const ssize_t got = ::pread(fd, local[i].iov_base, local[i].iov_len,
                                    static_cast<off_t>(reinterpret_cast<std::uintptr_t>(remote[i].iov_base)));
        if (got <= 0)
            break;
        read += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < local[i].iov_len)
            break;
    }
    ::close(fd);
    return read;
}

} // namespace

std::size_t mappedImageLength(std::uintptr_t start)
{
    const std::vector<MappedRegion> maps = readMemoryMaps();
    auto at = std::find_if(maps.begin(), maps.end(), [&](const MappedRegion& m) { return m.start == start; });
    if (at == maps.end())
        return 0;
    // The image's mappings that follow without a gap, as far as they can be read.
    std::uint64_t end = at->start;
    for (auto m = at; m != maps.end() && m->start == end && m->path == at->path && m->perms[0] == 'r'; ++m)
        end = m->end;
    return static_cast<std::size_t>(end - at->start);
}

MemoryRange memoryRangeOf(Object* node)
{
    if (auto* module = dynamic_cast<ObjectCodeModule*>(node); module && module->getModule()) {
        const auto start = static_cast<std::uintptr_t>(module->getModule()->getId());
        return {start, std::min(kCodeModuleBytes, mappedImageLength(start))};
    }
    if (auto* ranged = dynamic_cast<MemoryRangeNode*>(node)) {
        std::uint64_t start = 0, length = 0;
        if (ranged->getMemoryRange(start, length))
            return {static_cast<std::uintptr_t>(start),
                    static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxRangeBytes))};
    }
    return {};
}

std::vector<std::uint8_t> readOwnMemory(const MemoryRange& range)
{
    std::vector<std::uint8_t> bytes(range.length);
    if (range.start == 0 || range.length == 0)
        return {};
    // The kernel reads through the process's page tables and answers a fault with a short
    // count: one entry per page, so that the count stops at the first page it cannot read.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<iovec> local, remote;
    std::size_t done = 0;
    while (done < range.length) {
        const std::uintptr_t at = range.start + done;
        const std::size_t n = std::min(range.length - done, page - at % page);
        local.push_back({bytes.data() + done, n});
        remote.push_back({reinterpret_cast<void*>(at), n});
        done += n;
    }
    std::size_t read = 0;
    for (std::size_t first = 0; first < local.size();) {
        const std::size_t count = std::min<std::size_t>(local.size() - first, IOV_MAX);
        const ssize_t got = process_vm_readv(getpid(), &local[first], count, &remote[first], count, 0);
        if (got < 0 && first == 0 && (errno == EPERM || errno == ENOSYS)) {
            read = readThroughMemFile(local, remote);
            break;
        }
        if (got <= 0)
            break;
        read += static_cast<std::size_t>(got);
        std::size_t wanted = 0;
        for (std::size_t i = first; i < first + count; ++i)
            wanted += local[i].iov_len;
        if (static_cast<std::size_t>(got) < wanted)
            break;
        first += count;
    }
    bytes.resize(read);
    return bytes;
}

} // namespace olv::inspector
