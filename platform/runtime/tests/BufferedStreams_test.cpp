/*
 * Drives the buffered streams against a source that gives out few bytes at a time and a sink held
 * in memory. The source bytes count up from zero, so a byte's value is also its position and one
 * comparison shows whether anything was lost or repeated. The checks run in order on one stream,
 * each starting where the last left it, so a read added or removed shifts the numbers after it.
 */
#include "platform/runtime/BufferedStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace olv {
namespace {

// Hands out at most three bytes a read, as a socket may.
class Trickle : public Extends<Trickle, InputStreamBase> {
public:
    static constexpr const char* s_className = "Trickle";
    explicit Trickle(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    using InputStreamBase::read;
    int read(void* buffer, int len) override
    {
        if (m_pos >= m_bytes.size())
            return -1;
        // The smallest of the request, three and what is left. With 10 bytes, a reader asking for
        // 100 gets 3, 3, 3, 1 and then -1.
        const int n = std::min<int>({len, 3, static_cast<int>(m_bytes.size() - m_pos)});
        std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<std::size_t>(n));
        m_pos += static_cast<std::size_t>(n);
        ++reads;
        return n;
    }
    int reads = 0;

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

std::vector<std::uint8_t> counting(int n)
{
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), std::uint8_t{0});
    return v;
}

TEST(BufferedInputStream, MarkAndResetWithinTheLimit)
{
    auto source = make<Trickle>(counting(40));
    BufferedInputStream in(source, 4);
    EXPECT_EQ(in.read(), 0);
    // The limit of 8 is larger than the buffer of 4, so the stream has to keep more than its
    // normal size for the reset to work.
    in.mark(8);
    std::uint8_t buf[8];
    int got = 0;
    while (got < 8)
        got += in.read(buf + got, 8 - got);
    EXPECT_EQ(buf[7], 8);
    in.reset();
    EXPECT_EQ(in.read(), 1);

    in.mark(2);
    for (int i = 0; i < 10; ++i)
        in.read();
    // Ten bytes were read after a mark good for two, so the mark is gone. The failed reset must
    // not move the stream: 2 to 11 were read, and 12 comes next.
    EXPECT_THROW(in.reset(), IOException);
    EXPECT_EQ(in.read(), 12);
}

TEST(BufferedInputStream, LargeReadsBypassTheBufferAndEndCleanly)
{
    auto source = make<Trickle>(counting(10));
    BufferedInputStream in(source, 4);
    std::uint8_t buf[100];
    EXPECT_EQ(in.read(buf, 100), 3);
    EXPECT_EQ(in.buffered(), 0);
    EXPECT_EQ(in.read(), 3);
    // The single read fetched 3, 4 and 5 from the source and handed out 3, leaving two buffered.
    EXPECT_EQ(in.buffered(), 2);
    EXPECT_EQ(readAll(in).size(), 6u);
    EXPECT_EQ(in.read(), -1);
    EXPECT_EQ(in.read(buf, 100), -1);
    in.close();
    EXPECT_THROW(in.read(), IOException);

    // Once a read went straight, small ones follow it while no buffer was needed (the last
    // piece of a file read whole); a mark brings the buffer back.
    BufferedInputStream straight(make<Trickle>(counting(10)), 4);
    EXPECT_EQ(straight.read(buf, 100), 3);
    EXPECT_EQ(straight.read(buf, 2), 2);
    EXPECT_EQ(straight.buffered(), 0);
    EXPECT_EQ(buf[1], 4);
    straight.mark(4);
    EXPECT_EQ(straight.read(buf, 1), 1);
    // The source gave 5, 6 and 7 to the refilled buffer and one was taken.
    EXPECT_EQ(straight.buffered(), 2);
    straight.reset();
    EXPECT_EQ(straight.read(), 5);
}

TEST(BufferedOutputStream, GathersSmallWritesAndPassesLargeOnes)
{
    auto sink = newByteArrayStream();
    BufferedOutputStream out(sink, 8);
    out.write("abc", 3);
    out.write('d');
    EXPECT_EQ(sink->getSize(), 0);
    // Ten bytes exceed the buffer of 8, but the four waiting must reach the sink first or the
    // order breaks.
    out.write("0123456789", 10);
    EXPECT_EQ(sink->toString(), "abcd0123456789");
    out.write("xy", 2);
    out.flush();
    EXPECT_EQ(sink->toString(), "abcd0123456789xy");
    out.write("z", 1);
    out.close();
    EXPECT_EQ(sink->toString(), "abcd0123456789xyz");
    EXPECT_THROW(out.write("q", 1), IOException);
}

} // namespace
} // namespace olv
