// Opening a memory range of this process: pages unmapped since the map was listed, pages that
// cannot be read and ranges that run into them give an error naming the address, never a crash.
#include "inspector/LiveMemory.h"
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

std::string failure(std::uint64_t address, std::uint64_t length)
{
    try {
        copyLiveMemory(address, length);
    } catch (const IOException& e) {
        return e.getMessage().str();
    }
    return "no error";
}

std::string hex(const void* p)
{
    return ObjectReference(p).toString().str();
}

TEST(LiveMemory, CopiesReadableBytes)
{
    const char text[] = "bytes of this process";
    const Ref<ByteArrayStream> copy = copyLiveMemory(reinterpret_cast<std::uintptr_t>(text), sizeof text);
    ASSERT_EQ(copy->getSize(), static_cast<int>(sizeof text));
    EXPECT_EQ(std::memcmp(copy->getData(), text, sizeof text), 0);
}

TEST(LiveMemory, UnreadableRangesFailWithTheirAddress)
{
    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, 7, 3 * kPage);
    // The middle page becomes a guard page, the last one is unmapped after it was listed.
    ASSERT_EQ(mprotect(pages + kPage, kPage, PROT_NONE), 0);
    ASSERT_EQ(munmap(pages + 2 * kPage, kPage), 0);
    const auto base = reinterpret_cast<std::uintptr_t>(pages);

    EXPECT_EQ(copyLiveMemory(base, kPage)->getSize(), static_cast<int>(kPage));
    EXPECT_THAT(failure(base + kPage, kPage), HasSubstr("is not readable")) << "guard page";
    EXPECT_THAT(failure(base + 2 * kPage, 16), HasSubstr(hex(pages + 2 * kPage))) << "unmapped page";
    // A range that runs from a readable page into the guard page names the first bad byte.
    EXPECT_THAT(failure(base + 100, kPage), HasSubstr(hex(pages + kPage)));
    EXPECT_THAT(failure(0, 16), HasSubstr("Cannot read 16 bytes at 0x0"));
    EXPECT_THAT(failure(~std::uint64_t(0) - 8, 64), HasSubstr("is not readable"));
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
