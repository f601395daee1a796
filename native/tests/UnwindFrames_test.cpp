// The unwind section's function ranges: both encodings compilers use for the initial location,
// records after a terminator, and damaged sections that give fewer ranges, never a read past
// their end (run under the asan preset).
#include "native/UnwindFrames.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace olv::native {
namespace {

struct Section {
    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // A CIE: version 1, the augmentation, code alignment 1, data alignment -4, return column 8,
    // then the instructions.
    std::size_t cie(const char* augmentation, std::uint8_t encoding,
                    std::vector<std::uint8_t> instructions = {})
    {
        const std::size_t at = bytes.size();
        u32(0);
        u32(0);
        u8(1);
        for (const char* c = augmentation; *c; ++c)
            u8(static_cast<std::uint8_t>(*c));
        u8(0);
        u8(1);
        u8(0x7C);
        u8(8);
        if (augmentation[0] == 'z') {
            u8(1);
            u8(encoding);
        }
        bytes.insert(bytes.end(), instructions.begin(), instructions.end());
        put32(at, static_cast<std::uint32_t>(bytes.size() - at - 4));
        return at;
    }
    // An FDE of the CIE at `cie` whose initial location field holds `location`, then the
    // instructions.
    void fde(std::size_t cie, std::uint32_t location, std::uint32_t size, bool augmented,
             std::vector<std::uint8_t> instructions = {})
    {
        const std::size_t at = bytes.size();
        u32(0);
        u32(static_cast<std::uint32_t>(bytes.size() - cie));
        u32(location);
        u32(size);
        if (augmented)
            u8(0);
        bytes.insert(bytes.end(), instructions.begin(), instructions.end());
        put32(at, static_cast<std::uint32_t>(bytes.size() - at - 4));
    }
};

// At 0x3000 of an image based at 0x400000: a function at 0x1000 (pc-relative) and, after a
// terminator, one at 0x1100 (absolute).
Section sample()
{
    Section s;
    const std::size_t relative = s.cie("zR", 0x1B);
    const std::size_t field = s.bytes.size() + 8;
    s.fde(relative, static_cast<std::uint32_t>(0x1000 - (0x3000 + field)), 0x40, true);
    s.u32(0);
    const std::size_t absolute = s.cie("", 0);
    s.fde(absolute, 0x401100, 0x20, false);
    return s;
}

TEST(UnwindFrames, ReadsBothEncodingsAndRecordsAfterATerminator)
{
    const Section s = sample();
    const std::vector<UnwindRange> ranges = readUnwindRanges(s.bytes, 0x3000, 0x400000);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].start, 0x1000u);
    EXPECT_EQ(ranges[0].size, 0x40u);
    EXPECT_EQ(ranges[1].start, 0x1100u);
    EXPECT_EQ(ranges[1].size, 0x20u);
}

TEST(UnwindFrames, DamagedSectionsGiveFewerRanges)
{
    const Section good = sample();
    // Every cut: a record cut short is left out, the ones before it stand.
    for (std::size_t n = 0; n <= good.bytes.size(); ++n) {
        const std::vector<std::uint8_t> cut(good.bytes.begin(), good.bytes.begin() + static_cast<long>(n));
        EXPECT_LE(readUnwindRanges(cut, 0x3000, 0x400000).size(), 2u) << n;
    }
    struct Change {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        std::size_t ranges;
    };
    const Change changes[] = {
        {"LengthPastTheEnd", 0, 0x7FFFFFF0, 0},
        {"SixtyFourBitLength", 0, 0xFFFFFFFF, 0},
        {"CiePointerBeforeTheSection", 0x15, 0x7FFFFFFF, 1},
        {"CiePointerToNoCie", 0x15, 4, 1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Section s = good;
        s.put32(c.at, c.value);
        EXPECT_EQ(readUnwindRanges(s.bytes, 0x3000, 0x400000).size(), c.ranges);
    }
    std::mt19937 random(104);
    for (int round = 0; round < 2000; ++round) {
        Section s = good;
        for (int k = 0; k < 4; ++k)
            s.bytes[random() % s.bytes.size()] = static_cast<std::uint8_t>(random());
        for (const UnwindRange& r : readUnwindRanges(s.bytes, 0x3000, 0x400000))
            EXPECT_GT(r.size, 0u);
    }
}

// The frame's base at each range's first byte: the CIE's initial instructions, then the FDE's
// own up to its first advance. A part placed apart starts where its function stood (ESP + 32
// here); one whose instructions give the base otherwise, or are cut, has none.
TEST(UnwindFrames, TheFrameBaseAtTheFirstByte)
{
    // def_cfa ESP+4; offset of the return column.
    const std::vector<std::uint8_t> initial = {0x0C, 0x04, 0x04, 0x88, 0x01};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> instructions;
        int baseRegister;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"CalledFunction", {}, 4, 4},
        // def_cfa_offset 32, offset EBX, advance, def_cfa_offset 36.
        {"ColdPart", {0x0E, 0x20, 0x83, 0x03, 0x41, 0x0E, 0x24}, 4, 32},
        // def_cfa_register EBP, def_cfa_offset_sf -2 (times -4).
        {"FramePointer", {0x0D, 0x05, 0x13, 0x7E}, 5, 8},
        {"NopsAndStates", {0x00, 0x0A, 0x0E, 0x10, 0x0B, 0x2E, 0x08}, 4, 16},
        {"Expression", {0x0F, 0x02, 0x74, 0x00}, -1, 0},
        {"Cut", {0x0E}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section s;
        const std::size_t cie = s.cie("zR", 0x00, initial);
        s.fde(cie, 0x401000, 0x40, true, c.instructions);
        const std::vector<UnwindRange> ranges = readUnwindRanges(s.bytes, 0x3000, 0x400000);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].cfaRegister, c.baseRegister);
        EXPECT_EQ(ranges[0].cfaOffset, c.offset);
    }
}

} // namespace
} // namespace olv::native
