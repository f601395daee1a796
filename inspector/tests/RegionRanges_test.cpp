// The memory ranges the detail pane may open: a mapped image ends with its mapping, and the
// region walk offers no range for pages that cannot be read.
#include "inspector/MemoryRange.h"
#include "inspector/VirtualMemoryNodes.h"

#include "platform/runtime/ObjectProps.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace olv::inspector {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kPage = 4096;

// A file mapped smaller than the 64 KiB the detail pane shows at most: its range is the
// mapping, so that nothing past it is asked for.
TEST(RegionRanges, AnImageRangeEndsWithItsMapping)
{
    olv::testing::TempDir dir;
    dir.write("image.bin", std::string(2 * kPage, 'x'));
    const int fd = ::open(dir.path("image.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* map = mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(map, MAP_FAILED);
    EXPECT_EQ(mappedImageLength(reinterpret_cast<std::uintptr_t>(map)), 2 * kPage);
    EXPECT_EQ(mappedImageLength(reinterpret_cast<std::uintptr_t>(map) + kPage), 0u)
        << "no mapping starts there";
    munmap(map, 2 * kPage);
}

// The region walk of the real process: a guard page and the kernel's own pages have no range.
TEST(RegionRanges, OnlyCommittedReadableRegionsCanBeOpened)
{
    // The readable page lies between two guard pages: a readable neighbour of the same kind
    // would otherwise merge with it, and its region would start before it.
    auto* pages =
        static_cast<std::uint8_t*>(mmap(nullptr, 3 * kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + kPage, kPage, PROT_READ | PROT_WRITE), 0);
    const Ref<VectorObject> children = make<ObjectVirtualMemory>()->getChildren();
    const auto* all = children->getAs<VectorObject>(3);
    const String guard = ObjectReference(pages + 2 * kPage).toString() + ",";
    const String readable = ObjectReference(pages + kPage).toString() + ",";
    int seen = 0;
    for (const Ref<Object>& item : *all) {
        const String text = item->toString();
        const bool range = dynamic_cast<ObjectVirtualMemoryBlock*>(item.get()) != nullptr;
        if (text.startsWith(guard)) {
            EXPECT_FALSE(range) << text.str();
            ++seen;
        } else if (text.startsWith(readable)) {
            EXPECT_TRUE(range) << text.str();
            ++seen;
        } else if (text.str().find("0xffffffffff600000") == 0) {
            EXPECT_FALSE(range) << text.str();
        }
    }
    EXPECT_EQ(seen, 2);
    munmap(pages, 3 * kPage);
}

} // namespace
} // namespace olv::inspector
