/*
 * Checks a bounds-checked reader over one small byte array whose last three bytes, ff fe fd, make
 * signs and byte order visible. Reads that move the cursor, reads at a given offset, cursors over
 * a part and array reads are each tried up to and past the end. A failed read has to leave the
 * position alone and name the place in the message, so most checks come in pairs: the message,
 * then the position.
 */
#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace olv;
using testing::HasSubstr;

namespace {

const std::uint8_t kBytes[] = {0x4d, 0x5a, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0xff, 0xfe, 0xfd};

// Returns a fixed text when nothing is thrown, so a message check fails instead of passing by
// accident. Exceptions of other types go through to the test.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EFormat& e) {
        return e.getMessage().c_str();
    }
    return "(no exception)";
}

} // namespace

TEST(ByteCursor, ReadsBothByteOrders)
{
    ByteCursor le(kBytes);
    EXPECT_EQ(le.readU16(), 0x5a4d);
    EXPECT_EQ(le.readU16(), 0x0090);
    EXPECT_EQ(le.readU32(), 3u);
    EXPECT_EQ(le.readI8(), -1);
    EXPECT_EQ(le.remaining(), 2u);

    ByteCursor be(kBytes, ByteOrder::Big);
    EXPECT_EQ(be.readU32(), 0x4d5a9000u);
    // A read at an offset ignores the position, which stays at 4 after the first four bytes.
    EXPECT_EQ(be.u16At(8), 0xfffeu);
    EXPECT_EQ(be.position(), 4u);
    EXPECT_EQ(loadLE64(kBytes), 0x0000000300905a4dull);
}

TEST(ByteCursor, FailedReadNamesFieldAndOffsetAndDoesNotMove)
{
    ByteCursor c(std::span(kBytes, 3));
    EXPECT_THAT(messageOf([&] { c.readU32("e_lfanew"); }),
                HasSubstr("e_lfanew: need 4 bytes at offset 0x0, 3 left"));
    EXPECT_EQ(c.position(), 0u);
    c.skip(2);
    EXPECT_THAT(messageOf([&] { c.readU16(); }), HasSubstr("need 2 bytes at offset 0x2, 1 left"));
    EXPECT_EQ(c.position(), 2u);
    EXPECT_THAT(messageOf([&] { c.seek(4); }), HasSubstr("past the end"));
    // Offset plus size wraps around here: the largest value minus 1, plus 4, is 2, which would
    // look inside the three bytes.
    EXPECT_THAT(messageOf([&] { c.u32At(std::numeric_limits<std::size_t>::max() - 1); }),
                HasSubstr("need 4 bytes"));
}

TEST(ByteCursor, SubCursorsReportOffsetsOfTheWholeData)
{
    ByteCursor c(kBytes);
    c.skip(4);
    ByteCursor section = c.readCursor(4, "section");
    EXPECT_EQ(c.position(), 8u);
    EXPECT_EQ(section.readU32(), 3u);
    // The part covers offsets 4 to 7, so its end is reported as 8 and not as 4.
    EXPECT_THAT(messageOf([&] { section.readU8("tail"); }),
                HasSubstr("tail: need 1 bytes at offset 0x8, 0 left"));
}

TEST(ByteCursor, CountsAreCheckedBeforeUse)
{
    ByteCursor c(kBytes);
    EXPECT_EQ(c.checkCount(5, 2), 10u);
    EXPECT_THAT(messageOf([&] { c.checkCount(0xFFFFFFFFFFFFFFFFull, 8, "symbols"); }),
                HasSubstr("symbols: 18446744073709551615 entries of 8 bytes claimed"));
    std::array<std::uint16_t, 5> words{};
    c.readArray(std::span(words));
    EXPECT_EQ(words[0], 0x5a4d);
    EXPECT_EQ(words[4], 0xfeff);
    // Ten of the eleven bytes are used, so five more entries of two bytes do not fit and nothing
    // is consumed.
    EXPECT_THAT(messageOf([&] { c.readArray(std::span(words)); }), HasSubstr("entries of 2 bytes claimed"));
    EXPECT_EQ(c.position(), 10u);
}
