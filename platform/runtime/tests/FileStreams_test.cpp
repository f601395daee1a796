#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileStreams.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RandomAccessFile.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {
namespace {

using testing::TempDir;

// Gives its bytes a few at a time and supports no mark, like a pipe or a socket.
class Trickle : public Extends<Trickle, InputStreamBase> {
public:
    static constexpr const char* s_className = "Trickle";
    Trickle(std::string text, int step) : m_text(std::move(text)), m_step(step) {}
    int available() override { return static_cast<int>(m_text.size() - m_pos); }
    int read(void* buffer, int len) override
    {
        if (len == 0)
            return 0;
        if (m_pos >= m_text.size())
            return -1;
        const std::size_t n = std::min(
            {static_cast<std::size_t>(len), static_cast<std::size_t>(m_step), m_text.size() - m_pos});
        std::memcpy(buffer, m_text.data() + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }
    using InputStreamBase::read;

private:
    std::string m_text;
    int m_step;
    std::size_t m_pos = 0;
};

std::string readString(InputStream& in, int n)
{
    std::string s(static_cast<std::size_t>(n), '\0');
    int got = 0;
    while (got < n) {
        const int r = in.read(s.data() + got, n - got);
        if (r < 0)
            break;
        got += r;
    }
    s.resize(static_cast<std::size_t>(got));
    return s;
}

std::string digits(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + i % 10);
    return s;
}

TEST(BufferedInputStream, MarkAndResetAcrossTheReadLimit)
{
    const std::string text = digits(200);
    BufferedInputStream in(make<Trickle>(text, 3), 8);
    EXPECT_THROW(in.reset(), IOException); // no mark yet
    EXPECT_EQ(readString(in, 2), "01");
    in.mark(4);
    EXPECT_EQ(readString(in, 4), "2345"); // exactly the limit
    in.reset();
    EXPECT_EQ(readString(in, 4), "2345");

    // A limit beyond the buffer keeps everything read since the mark.
    in.mark(100);
    EXPECT_EQ(readString(in, 90), text.substr(6, 90));
    in.reset();
    EXPECT_EQ(readString(in, 3), "678");

    // Once reading past the limit needed more than the buffer, the mark is gone; a failed
    // reset does not move.
    BufferedInputStream small(make<Trickle>(text, 3), 8);
    small.mark(2);
    EXPECT_EQ(readString(small, 40), text.substr(0, 40));
    EXPECT_THROW(small.reset(), IOException);
    EXPECT_EQ(readString(small, 2), text.substr(40, 2));
}

TEST(BufferedInputStream, ReadingPastTheEndKeepsAnsweringEnd)
{
    BufferedInputStream in(make<Trickle>("xyz", 2), 4);
    char buf[16];
    in.mark(10);
    EXPECT_EQ(readString(in, 10), "xyz");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.read(buf, sizeof buf), -1);
        EXPECT_EQ(in.read(), -1);
    }
    EXPECT_EQ(in.skip(5), 0);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(in.read(buf, 0), 0);
    in.reset(); // still within the limit after the end
    EXPECT_EQ(in.read(), 'x');
    EXPECT_THROW(in.read(buf, -1), IndexOutOfBoundsException);
    EXPECT_THROW(in.read(buf, -1, 2), IndexOutOfBoundsException);
}

TEST(BufferedInputStream, SkipsAndCountsWhatIsAvailable)
{
    BufferedInputStream in(make<Trickle>("0123456789", 4), 4);
    EXPECT_EQ(in.read(), '0');
    EXPECT_EQ(in.available(), 9);
    EXPECT_EQ(in.skip(2), 2); // from the buffer
    EXPECT_EQ(in.read(), '3');
    in.mark(0);
    EXPECT_EQ(in.skip(4), 4);
    EXPECT_EQ(in.read(), '8');
    EXPECT_THROW(in.reset(), IOException);
}

// One buffer takes files of every size in turn (growing past what it holds while a file is read),
// the bytes always from a page boundary on, opened inside a folder or by path; a /proc file,
// whose size the system gives as 0, is read whole.
TEST(ReadFileBytesAt, ReadsFilesOfEverySizeIntoOneBuffer)
{
    TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::vector<std::uint8_t> buffer;
    for (const std::size_t size : {5u, 0u, 4096u, 200000u, 1u, 70001u}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + size);
        const String name = "f" + String::valueOf(static_cast<long long>(size));
        dir.writeBytes(name, bytes);
        for (const bool inFolder : {true, false}) {
            const std::span<const std::uint8_t> read =
                inFolder ? readFileBytesAt(folder, name, dir.path(name), buffer)
                         : readFileBytesAt(AT_FDCWD, dir.path(name), dir.path(name), buffer);
            EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()), bytes);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read.data()) % 4096, 0u);
        }
    }
    const std::span<const std::uint8_t> maps =
        readFileBytesAt(AT_FDCWD, "/proc/self/maps", "/proc/self/maps", buffer);
    EXPECT_GT(maps.size(), 0u);
    EXPECT_EQ(maps.back(), '\n');
    EXPECT_EQ(std::count(maps.begin(), maps.end(), 0), 0);
    try {
        readFileBytesAt(folder, "missing", dir.path("missing"), buffer);
        ADD_FAILURE() << "a missing file was read";
    } catch (const IOException& e) {
        EXPECT_THAT(e.getMessage().str(), ::testing::HasSubstr("cannot open " + dir.path("missing").str()));
    }
    EXPECT_THROW(readFileBytesAt(AT_FDCWD, dir.path(), dir.path(), buffer), IOException);
    ::close(folder);
}

TEST(FileInputStream, ReadsAFileAndAnswersItsWholeBytes)
{
    TempDir dir;
    std::string text(10000, 'a');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const String path = dir.write("big.txt", text);

    auto in = make<FileInputStream>(path);
    EXPECT_EQ(in->available(), 10000);
    EXPECT_EQ(readString(*in, 5), "abcde");
    EXPECT_EQ(in->skip(20), 20);
    EXPECT_EQ(in->available(), 9975);
    EXPECT_EQ(in->read(), 'z');
    // The whole file, whatever has been read.
    EXPECT_EQ(in->getSize(), 10000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(in->getData()), 10000), text);
    EXPECT_EQ(in->skip(1000000), 9974);
    EXPECT_EQ(in->read(), -1);
    in->close();
    EXPECT_THROW(in->read(), IOException);

    // Through the file system: buffered, with mark/reset, still a byte array.
    Ref<InputStream> buffered = globalFileSystem().openInputStream(path);
    buffered->mark(320);
    EXPECT_EQ(readString(*buffered, 320).substr(0, 3), "abc");
    buffered->reset();
    EXPECT_EQ(buffered->read(), 'a');
    EXPECT_EQ(queryInterface<IByteArray>(buffered)->getSize(), 10000);
}

// Two streams over one file unchanged for a while share its bytes; a file just written is read
// afresh each time, as a second write within the same clock tick would not change its times.
TEST(FileInputStream, StreamsOfAnUnchangedFileShareItsBytes)
{
    const String old = "/usr/include/stdio.h";
    auto one = make<FileInputStream>(old);
    auto two = make<FileInputStream>(old);
    EXPECT_EQ(one->getData(), two->getData());
    EXPECT_EQ(one->getSize(), two->getSize());

    TempDir dir;
    const String fresh = dir.write("fresh.bin", "first");
    auto three = make<FileInputStream>(fresh);
    auto four = make<FileInputStream>(fresh);
    EXPECT_NE(three->getData(), four->getData());
    dir.write("fresh.bin", "again");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(make<FileInputStream>(fresh)->getData()), 5),
              "again");
}

// Positioned reads leave the stream where it was and never read the whole file.
TEST(FileInputStream, ReadsPartsWhereTheyLie)
{
    TempDir dir;
    const String path = dir.write("parts.txt", "0123456789");
    Ref<InputStream> buffered = globalFileSystem().openInputStream(path);
    Ref<IPositionedRead> parts = queryInterface<IPositionedRead>(buffered);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->getLength(), 10);
    EXPECT_EQ(buffered->read(), '0');
    char bytes[4] = {};
    parts->readAt(6, bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_EQ(buffered->read(), '1');
    EXPECT_THROW(parts->readAt(8, bytes, 4), IOException);
    EXPECT_THROW(parts->readAt(-1, bytes, 1), IOException);
    buffered->close();
    EXPECT_THROW(parts->readAt(0, bytes, 1), IOException);
}

// Writes land where they are aimed, past the end too (the gap reads as zeros); reads past
// the end fail; the length can be cut and extended.
TEST(RandomAccessFile, ChangesAFileWhereItsBytesLie)
{
    TempDir dir;
    const String path = dir.write("file.bin", "0123456789");
    auto file = make<RandomAccessFile>(path);
    EXPECT_EQ(file->getLength(), 10);
    file->writeAt(2, "ab", 2);
    file->writeAt(12, "xy", 2);
    EXPECT_EQ(dir.read("file.bin"), std::string("01ab456789\0\0xy", 14));
    char bytes[4] = {};
    file->readAt(10, bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), std::string("\0\0xy", 4));
    EXPECT_THROW(file->readAt(12, bytes, 4), IOException);
    file->setLength(4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->getData()), 4), "01ab");
    file->setLength(6);
    file->sync();
    EXPECT_EQ(dir.read("file.bin"), std::string("01ab\0\0", 6));
    EXPECT_THROW(make<RandomAccessFile>(dir.path("missing.bin")), ESystem);
    EXPECT_THROW(make<RandomAccessFile>(dir.path("")), Exception);
}

TEST(FileOutputStream, RefusesReadOnlyFilesAndClosedStreams)
{
    TempDir dir;
    const String locked = dir.write("locked.txt", "keep");
    ::chmod(locked.c_str(), 0444);
    EXPECT_THROW(make<FileOutputStream>(locked), ESystem);
    EXPECT_EQ(dir.read("locked.txt"), "keep");

    auto out = make<FileOutputStream>(dir.path("out.bin"), kOpenCreate, 16);
    std::string big(100, 'b');
    out->write("small", 5);
    out->write(big.data(), 100);
    out->close();
    out->close(); // a second close changes nothing
    EXPECT_EQ(dir.read("out.bin"), "small" + big);
    EXPECT_THROW(out->write('x'), IOException);
}

TEST(FileOutputStream, CreateNewRefusesAnExistingFile)
{
    TempDir dir;
    const String taken = dir.write("taken.txt", "keep");
    EXPECT_THROW(make<FileOutputStream>(taken, FileOutputStream::kCreateNew), ESystem);
    EXPECT_EQ(dir.read("taken.txt"), "keep");

    auto out = make<FileOutputStream>(dir.path("new.txt"), FileOutputStream::kCreateNew);
    out->write("new", 3);
    out->sync();
    EXPECT_EQ(dir.read("new.txt"), "new");
    out->close();
    EXPECT_THROW(out->sync(), IOException);
}

} // namespace
} // namespace olv
