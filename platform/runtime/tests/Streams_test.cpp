/*
 * Checks reading from and writing to memory streams, then sends an archive through them. Input
 * streams are made over a whole buffer or a part of a shared one, and the cases cover the end of
 * data, marks and bad ranges. The byte array stream is filled first and then read back through the
 * input stream it hands out.
 */
#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace olv {
namespace {

std::vector<std::uint8_t> bytesOf(const char* text)
{
    // strlen leaves out the closing NUL, so the stream ends after the last visible character.
    return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

TEST(MemoryInputStream, ReadsMarksAndResets)
{
    MemoryInputStream in(bytesOf("abcdef"));
    EXPECT_EQ(in.available(), 6);
    EXPECT_EQ(in.read(), 'a');
    in.mark(2);
    // The zero fill ends the string after the three bytes read, which EXPECT_STREQ relies on.
    char buf[8] = {};
    EXPECT_EQ(in.read(buf, 3), 3);
    EXPECT_STREQ(buf, "bcd");
    // Three bytes were read after mark(2), and the mark still holds: reading starts again at 'b'.
    in.reset();
    EXPECT_EQ(in.read(), 'b');
    // Four bytes are left after "ab", so skip reports 4 and not 100.
    EXPECT_EQ(in.skip(100), 4);
    EXPECT_EQ(in.read(), -1);
    EXPECT_EQ(in.read(buf, 4), -1);
    // Asking for zero bytes gives 0 even at the end, where other reads give -1.
    EXPECT_EQ(in.read(buf, 0), 0);
    EXPECT_EQ(in.available(), 0);
    EXPECT_THROW(in.read(buf, -1, 2), IndexOutOfBoundsException);
}

TEST(MemoryInputStream, RangesAreChecked)
{
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytesOf("0123456789"));
    MemoryInputStream part(shared, 2, 3);
    EXPECT_EQ(part.getSize(), 3);
    EXPECT_EQ(part.read(), '2');
    // 8 + 3 is 11, one more than the ten bytes there are.
    EXPECT_THROW(MemoryInputStream(shared, 8, 3), IndexOutOfBoundsException);
    // SIZE_MAX + 3 wraps round to 2, so a check on the plain sum would let this range through.
    EXPECT_THROW(MemoryInputStream(shared, SIZE_MAX, 3), IndexOutOfBoundsException);
}

TEST(ByteArrayStream, WritesThenReadsBackAndAnswersByteArray)
{
    auto s = newByteArrayStream(16);
    s->write("hello", 5);
    s->write(' ');
    // Offset 1 and length 5 pick "world" out of the padded text.
    s->write("xworldx", 1, 5);
    EXPECT_EQ(s->toString(), "hello world");
    Ref<IByteArray> array = queryInterface<IByteArray>(s);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->getSize(), 11);
    Ref<InputStream> in = s->getInputStream();
    EXPECT_EQ(readAll(*in).size(), 11u);

    auto copy = newByteArrayStream();
    MemoryInputStream big(std::vector<std::uint8_t>(10000, 7));
    EXPECT_EQ(copyInputStream(big, *copy), 10000);
    EXPECT_EQ(copy->getSize(), 10000);
}

TEST(ArchiveStreams, ArchivesGoThroughStreams)
{
    registerRuntimeClasses();
    auto out = newByteArrayStream();
    {
        Archive ar("props");
        ar.writeObject(make<ObjectPropString>("k", "v").get());
        ar.writeTo(*out);
    }
    Ref<InputStream> in = out->getInputStream();
    Archive ar("props", *in);
    // Written as an ObjectPropString but asked for as ObjectProp; the text shows that key and
    // value both came back.
    EXPECT_EQ(ar.readObject("ObjectProp")->toString(), "k = v");
}

} // namespace
} // namespace olv
