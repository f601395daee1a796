// Opening a memory range of this process: pages unmapped since the map was listed, pages that
// cannot be read and ranges that run into them are copied only as far as they can be read,
// never read in place; the region walk offers no range for pages that cannot be read.
#include "inspector/MemoryRange.h"
#include "inspector/VirtualMemoryNodes.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include <sys/mman.h>

namespace olv::inspector {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kPage = 4096;

std::size_t readable(std::uintptr_t address, std::size_t length)
{
    return readOwnMemory({address, length}).size();
}

TEST(LiveMemory, CopiesOnlyWhatCanBeRead)
{
    const char text[] = "bytes of this process";
    const std::vector<std::uint8_t> copy =
        readOwnMemory({reinterpret_cast<std::uintptr_t>(text), sizeof text});
    ASSERT_EQ(copy.size(), sizeof text);
    EXPECT_EQ(std::memcmp(copy.data(), text, sizeof text), 0);

    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, 7, 3 * kPage);
    // The middle page becomes a guard page, the last one is unmapped after it was listed.
    ASSERT_EQ(mprotect(pages + kPage, kPage, PROT_NONE), 0);
    ASSERT_EQ(munmap(pages + 2 * kPage, kPage), 0);
    const auto base = reinterpret_cast<std::uintptr_t>(pages);

    struct Case {
        const char* what;
        std::uintptr_t address;
        std::size_t length, copied;
    } cases[] = {
        {"readable page", base, kPage, kPage},
        {"guard page", base + kPage, kPage, 0},
        {"unmapped page", base + 2 * kPage, 16, 0},
        {"into the guard page", base + 100, kPage, kPage - 100},
        {"null", 0, 16, 0},
        {"past the top", ~std::uintptr_t(0) - 8, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readable(c.address, c.length), c.copied) << c.what;
    munmap(pages, kPage);
    munmap(pages + kPage, kPage);
}

// The region walk of the real process: a guard page and the kernel's own pages have no range.
TEST(LiveMemory, OnlyCommittedReadableRegionsCanBeOpened)
{
    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + kPage, kPage, PROT_NONE), 0);
    const Ref<VectorObject> children = make<ObjectVirtualMemory>()->getChildren();
    const auto* all = children->getAs<VectorObject>(3);
    const String guard = ObjectReference(pages + kPage).toString() + ",";
    const String readable = ObjectReference(pages).toString() + ",";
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
    munmap(pages, 2 * kPage);
}

} // namespace
} // namespace olv::inspector
