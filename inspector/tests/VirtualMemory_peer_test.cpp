// "Virtual Memory" > "All" of this very process against the kernel's own map (/proc/self/maps)
// and `pmap -x`, both read right after the walk: every mapping with its base, pages, state and
// protection names, and the free gaps between them.
#include "inspector/VirtualMemoryNodes.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

namespace olv::inspector {
namespace {

struct Mapping {
    std::uint64_t start = 0, end = 0;
    std::string perms, path;
    bool operator==(const Mapping&) const = default;
};

std::vector<Mapping> readMaps()
{
    std::vector<Mapping> maps;
    std::ifstream in("/proc/self/maps");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string range, offset, device, inode;
        Mapping m;
        fields >> range >> m.perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, m.path);
        m.start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        m.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        maps.push_back(m);
    }
    return maps;
}

// A region line taken apart: "<base>, Size = <n> pages, State = <s>[, Type = <t>, Protect =<names>...]".
struct Region {
    std::uint64_t pages = 0;
    std::string state, protect;
};

std::map<std::uint64_t, Region> readRegions(const VectorObject& all)
{
    std::map<std::uint64_t, Region> regions;
    for (const Ref<Object>& item : all) {
        const std::string text = item->toString().str();
        Region r;
        const auto size = text.find(", Size = ");
        const auto state = text.find(", State = ");
        r.pages = std::stoull(text.substr(size + 9));
        const auto type = text.find(", Type = ");
        r.state = text.substr(state + 10, type == std::string::npos ? std::string::npos : type - state - 10);
        const auto protect = text.find(", Protect =");
        if (protect != std::string::npos) {
            const auto allocation = text.find(", AllocationProtect =");
            r.protect =
                text.substr(protect + 11,
                            allocation == std::string::npos ? std::string::npos : allocation - protect - 11);
        }
        // The runtime's pointer text of address 0 is "null".
        const std::string base = text.substr(0, text.find(','));
        regions[base == "null" ? 0 : std::stoull(base, nullptr, 16)] = r;
    }
    return regions;
}

bool isKernelPage(const Mapping& m)
{
    return m.path == "[vvar]" || m.path == "[vsyscall]" || m.path == "[vvar_vclock]";
}

// The protection names the permission letters stand for; a private file mapping that may be
// written is copied on write.
std::string expectedProtection(const Mapping& m)
{
    const std::string rwx = m.perms.substr(0, 3);
    const bool privateFile = m.perms[3] == 'p' && !m.path.empty() && m.path[0] == '/';
    if (rwx == "r--")
        return " READONLY";
    if (rwx == "rw-")
        return privateFile ? " WRITECOPY" : " READWRITE";
    if (rwx == "r-x")
        return " EXECUTE_READ";
    if (rwx == "rwx")
        return privateFile ? " EXECUTE_WRITECOPY" : " EXECUTE_READWRITE";
    if (rwx == "--x")
        return " EXECUTE";
    return " NOACCESS";
}

TEST(VirtualMemoryPeer, AllRegionsAgreeWithTheKernelsMapAndPmap)
{
    const std::vector<Mapping> before = readMaps();
    const Ref<VectorObject> children = make<ObjectVirtualMemory>()->getChildren();
    const std::vector<Mapping> after = readMaps();
    const std::string pmap = olv::testing::runPeer({"pmap", "-x", std::to_string(getpid())}).out;

    ASSERT_EQ(children->size(), 5);
    const auto* all = children->getAs<VectorObject>(3);
    EXPECT_EQ(children->get(4)->toString().str(), std::to_string(all->size()) + " virtual memory blocks");
    const std::map<std::uint64_t, Region> regions = readRegions(*all);

    // Mappings that did not change while the walk ran (the test's own allocations may have).
    std::vector<Mapping> stable;
    for (const Mapping& m : after)
        if (std::find(before.begin(), before.end(), m) != before.end())
            stable.push_back(m);
    ASSERT_GT(stable.size(), 10u);

    int checked = 0;
    for (const Mapping& m : stable) {
        const auto at = regions.find(m.start);
        ASSERT_TRUE(at != regions.end()) << m.path << " at " << std::hex << m.start;
        const Region& r = at->second;
        EXPECT_EQ(r.pages, (m.end - m.start) / 4096) << m.path;
        const bool reserved = m.perms.substr(0, 3) == "---" || isKernelPage(m);
        EXPECT_EQ(r.state, reserved ? "Reserve" : "Commit") << m.path;
        if (!reserved) {
            EXPECT_EQ(r.protect, expectedProtection(m)) << m.path << " " << m.perms;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);

    // The gap between two neighbouring stable mappings is one free region.
    for (std::size_t i = 0; i + 1 < after.size(); ++i) {
        const Mapping& a = after[i];
        const Mapping& b = after[i + 1];
        if (b.start <= a.end || std::find(stable.begin(), stable.end(), a) == stable.end() ||
            std::find(stable.begin(), stable.end(), b) == stable.end() || isKernelPage(b))
            continue;
        const auto gap = regions.find(a.end);
        ASSERT_TRUE(gap != regions.end()) << std::hex << a.end;
        EXPECT_EQ(gap->second.state, "Free");
        EXPECT_EQ(gap->second.pages, (b.start - a.end) / 4096);
        EXPECT_EQ(gap->second.protect, "");
    }

    // pmap -x: "<address> <Kbytes> <RSS> <Dirty> <Mode> <Mapping>", one line per mapping.
    std::istringstream lines(pmap);
    int matched = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kbytes, rss, dirty, mode;
        if (!(fields >> address >> kbytes >> rss >> dirty >> mode) || address.size() != 16 ||
            address.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        const std::uint64_t base = std::stoull(address, nullptr, 16);
        const auto stableAt =
            std::find_if(stable.begin(), stable.end(), [&](const Mapping& m) { return m.start == base; });
        if (stableAt == stable.end())
            continue;
        const auto at = regions.find(base);
        ASSERT_TRUE(at != regions.end()) << line;
        EXPECT_EQ(at->second.pages * 4, std::stoull(kbytes)) << line;
        EXPECT_EQ(mode.substr(0, 3), stableAt->perms.substr(0, 3)) << line;
        ++matched;
    }
    EXPECT_GT(matched, 10) << pmap;
}

} // namespace
} // namespace olv::inspector
