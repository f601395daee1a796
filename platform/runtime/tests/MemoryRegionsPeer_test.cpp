// The region query over this test's own process beside the kernel's maps file, read right
// after, and `pmap -x` (package procps) of the same process.
#include "platform/runtime/GlobalMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace olv {
namespace {

// One mapping as the peer shows it.
struct PeerRegion {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    // Three letters for read, write and execute. Both readers cut off the fourth one, private or
    // shared, since permsOf has no counterpart for it.
    std::string perms;
    // True for a mapping with a file behind it; on the runtime's side this is any type other than
    // MEM_PRIVATE.
    bool file = false;
    // Compares all four fields, so two equal vectors hold the same mappings in the same order.
    bool operator==(const PeerRegion&) const = default;
};

// Lets googletest print readable rows when a comparison fails; the stream goes back to decimal
// after the addresses.
std::ostream& operator<<(std::ostream& out, const PeerRegion& r)
{
    return out << std::hex << r.start << "+" << r.size << std::dec << " " << r.perms
               << (r.file ? " file" : "");
}

std::vector<PeerRegion> kernelMaps()
{
    std::ifstream in("/proc/self/maps");
    std::vector<PeerRegion> rows;
    std::string line;
    while (std::getline(in, line)) {
        unsigned long start, end, inode;
        char perms[8];
        int used = 0;
        // Offset and device are skipped, and %n does not count in the result, so four values make
        // a full row. The blank before %n swallows the padding, which leaves used at the first
        // character of the path.
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %lu %n", &start, &end, perms, &inode, &used) < 4)
            continue;
        // The runtime's walk ends at this limit, so kernel rows beyond it would have no partner.
        if (start >= kUserAddressLimit)
            continue;
        const std::string path = line.substr(std::size_t(used));
        // "r-xp" becomes "r-x". Names in brackets such as [heap] belong to no file, nor do rows
        // with inode 0.
        rows.push_back(
            {start, end - start, std::string(perms, 3), inode != 0 && !path.empty() && path[0] != '['});
    }
    return rows;
}

// Passes this process's own id, as the command itself runs in a child. If it cannot be started the
// result is empty, which the test reports as a failure.
std::vector<PeerRegion> pmapRegions()
{
    const std::string command = "pmap -x " + std::to_string(::getpid()) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::vector<PeerRegion> rows;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        unsigned long start, kbytes;
        char mode[16];
        int used = 0;
        // The heading, ruler and total lines yield fewer than three values and drop out here.
        if (std::sscanf(line, "%lx %lu %*s %*s %15s %n", &start, &kbytes, mode, &used) < 3 ||
            start >= kUserAddressLimit)
            continue;
        std::string name = line + used;
        // Sizes are printed in KiB. Memory without a file shows a name in brackets, as in the
        // kernel's rows.
        rows.push_back({start, kbytes * 1024, std::string(mode, 3), !name.empty() && name[0] != '['});
    }
    ::pclose(pipe);
    return rows;
}

// Several protections share one set of letters: write-copy reads as "rw-" like plain read-write,
// because the kernel's letters do not tell them apart. No access falls to the default.
std::string permsOf(std::uint32_t protect)
{
    switch (protect) {
    case PAGE_READONLY:
        return "r--";
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
        return "rw-";
    case PAGE_EXECUTE_READ:
        return "r-x";
    case PAGE_EXECUTE_READWRITE:
        return "rwx";
    case PAGE_EXECUTE:
        return "--x";
    default:
        return "---";
    }
}

// Gives the process one reservation and one shared file mapping at known addresses, so both kinds
// are present whatever else is mapped.
class RegionPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_reserved = ::mmap(nullptr, 16 * 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(m_reserved, MAP_FAILED);
        // mkstemp writes the real name over the X's, so this has to be a writable array. The file
        // lives on through its descriptor once the name is unlinked.
        char path[] = "/tmp/olv-region-XXXXXX";
        m_fd = ::mkstemp(path);
        ASSERT_GE(m_fd, 0);
        ::unlink(path);
        // Two full pages, so the whole mapping is backed by the file.
        ASSERT_EQ(::ftruncate(m_fd, 8192), 0);
        m_file = ::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, m_fd, 0);
        ASSERT_NE(m_file, MAP_FAILED);
    }
    void TearDown() override
    {
        // googletest calls TearDown even when an assertion stopped SetUp halfway, so each resource
        // is checked for never made and for failed.
        if (m_file && m_file != MAP_FAILED)
            ::munmap(m_file, 8192);
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_reserved && m_reserved != MAP_FAILED)
            ::munmap(m_reserved, 16 * 4096);
    }
    void* m_reserved = nullptr;
    void* m_file = nullptr;
    int m_fd = -1;
};

TEST_F(RegionPeer, RegionsTileTheSpaceAndMatchTheKernelsMapsAndPmap)
{
    std::vector<MemoryBasicInformation> regions;
    std::vector<PeerRegion> ours;
    std::vector<PeerRegion> kernel;
    // The process may map memory between the two readings (the reading itself allocates): a few
    // tries find a quiet moment.
    for (int attempt = 0; attempt < 5; ++attempt) {
        regions = globalMemory().getMemoryRegions();
        kernel = kernelMaps();
        ours.clear();
        // Free gaps are left out, since the kernel's list names only what is mapped.
        for (const auto& r : regions)
            if (r.state != MEM_FREE)
                ours.push_back({r.baseAddress, r.regionSize, permsOf(r.protect), r.type != MEM_PRIVATE});
        if (ours == kernel)
            break;
    }
    std::uint64_t at = 0;
    for (const auto& r : regions) {
        ASSERT_EQ(r.baseAddress, at) << "a gap or an overlap";
        at += r.regionSize;
    }
    EXPECT_EQ(at, kUserAddressLimit);
    EXPECT_EQ(ours, kernel);

    // Every mapped region's record against the kernel's letters.
    for (const auto& r : regions) {
        if (r.state == MEM_FREE)
            continue;
        MemoryBasicInformation one;
        // Asking for a region's first address must give the same extent as the walk did.
        ASSERT_TRUE(globalMemory().getMemoryInfo(r.baseAddress, one));
        EXPECT_EQ(one.baseAddress, r.baseAddress);
        EXPECT_EQ(one.regionSize, r.regionSize);
    }

    std::vector<PeerRegion> peer;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The kernel's rows are read again for each try, because starting pmap may itself change
        // the mappings.
        kernel = kernelMaps();
        peer = pmapRegions();
        if (peer == kernel)
            break;
    }
    ASSERT_FALSE(peer.empty()) << "pmap (package procps) did not run";
    EXPECT_EQ(peer, kernel);
}

TEST_F(RegionPeer, AReservationAndAFileMappingShowAsTheirKind)
{
    MemoryBasicInformation info;
    // 5000 bytes in is the second page, so the answer starts at 4096 and not at the reservation's
    // start.
    ASSERT_TRUE(globalMemory().getMemoryInfo(reinterpret_cast<std::uint64_t>(m_reserved) + 5000, info));
    EXPECT_EQ(info.state, MEM_RESERVE);
    EXPECT_EQ(info.type, MEM_PRIVATE);
    EXPECT_EQ(info.protect, PAGE_NOACCESS);
    EXPECT_EQ(info.baseAddress, reinterpret_cast<std::uint64_t>(m_reserved) + 4096);

    ASSERT_TRUE(globalMemory().getMemoryInfo(reinterpret_cast<std::uint64_t>(m_file), info));
    EXPECT_EQ(info.state, MEM_COMMIT);
    EXPECT_EQ(info.type, MEM_MAPPED);
    EXPECT_EQ(info.protect, PAGE_READONLY);
    EXPECT_EQ(info.regionSize, 8192u);

    // This program's code is an image, and so is the C library's.
    ASSERT_TRUE(globalMemory().getMemoryInfo(reinterpret_cast<std::uint64_t>(&kernelMaps), info));
    EXPECT_EQ(info.type, MEM_IMAGE);
    EXPECT_EQ(info.protect, PAGE_EXECUTE_READ);
    ASSERT_TRUE(globalMemory().getMemoryInfo(reinterpret_cast<std::uint64_t>(&std::fopen), info));
    EXPECT_EQ(info.type, MEM_IMAGE);

    // The runtime's own section heap: committed where it is filled, reserved beyond.
    void* object = globalAllocObject(40);
    ASSERT_TRUE(globalMemory().getMemoryInfo(reinterpret_cast<std::uint64_t>(object), info));
    EXPECT_EQ(info.state, MEM_COMMIT);
    EXPECT_EQ(info.protect, PAGE_READWRITE);
    // The first address past the committed part. It is still reserved as long as the heap has not
    // committed its whole reserve.
    const auto* heapEnd = globalMemory().getBase() + globalMemory().getCommitSize();
    ASSERT_TRUE(globalMemory().getMemoryInfo(reinterpret_cast<std::uint64_t>(heapEnd), info));
    EXPECT_EQ(info.state, MEM_RESERVE);
    globalFreeObject(object, 40);
}

} // namespace
} // namespace olv
