/*
 * Checks a memory file in two roles: as a window over bytes that another object holds, and as an
 * in-memory image of a disk file that is written back later. The first two tests fill a source
 * with bytesOf, open a runtime-created file over a block of it, and reach its reading, writing and
 * raw-byte sides through queryInterface. The other two open paths in a temporary folder through
 * the global file system and compare the object's content with the disk's. The interfaces queried
 * from one file share its state, so a size set through one shows through the others.
 */
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/MemoryFile.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/StreamText.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace olv {
namespace {

using testing::readText;
using testing::TempDir;

Ref<IMemMapFile> newMemoryFile()
{
    // Registering on each call lets a test run alone or in any order, since createObject is given
    // nothing but the class name.
    registerRuntimeClasses();
    return queryInterface<IMemMapFile>(globalRuntime().createObject("MemoryFile"));
}

Ref<ByteArrayStream> bytesOf(const char* text)
{
    auto array = newByteArrayStream();
    // strlen leaves out the closing zero, so "0123456789" gives ten bytes and the offsets in the
    // tests count characters only.
    array->write(text, static_cast<int>(std::strlen(text)));
    return array;
}

TEST(MemoryFile, ReadsAnotherObjectsBytesInPlace)
{
    auto array = bytesOf("0123456789");
    Ref<IMemMapFile> file = newMemoryFile();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->open(MemoryBlock{queryInterface<IByteArray>(array), 2}, IMemMapFile::kRead));
    // Offset 2 leaves eight of the ten bytes; size 5 narrows the window to source indexes 2 to 6,
    // "23456".
    file->setSize(5);
    Ref<InputStream> in = queryInterface<InputStream>(file);
    Ref<IByteArray> view = queryInterface<IByteArray>(file);
    ASSERT_TRUE(in && view);
    EXPECT_EQ(view->getData(), array->getData() + 2); // no copy
    EXPECT_EQ(in->available(), 5);
    // The limit given is 1, yet five bytes are read before the reset, which must still go back to
    // '2'.
    in->mark(1);
    EXPECT_EQ(readText(*in), "23456");
    EXPECT_EQ(in->read(), -1);
    in->reset();
    EXPECT_EQ(in->read(), '2');

    // The block holds its source: the bytes stay readable after the creator lets go.
    file.reset();
    array.reset();
    view.reset();
    EXPECT_EQ(readText(*in), "3456");
}

TEST(MemoryFile, NeverReadsOutsideItsSource)
{
    auto array = bytesOf("abcdef");
    Ref<IByteArray> source = queryInterface<IByteArray>(array);
    Ref<IMemMapFile> file = newMemoryFile();
    // Offset 7 lies past the six bytes. Offset 6, tried below, equals the size and opens as an
    // empty window.
    EXPECT_FALSE(file->open(MemoryBlock{source, 7}, IMemMapFile::kRead));
    EXPECT_FALSE(file->open(MemoryBlock{nullptr, 0}, IMemMapFile::kRead));
    EXPECT_FALSE(file->open(MemoryBlock{source, 0}, IMemMapFile::kReadWrite));
    ASSERT_TRUE(file->open(MemoryBlock{source, 6}, IMemMapFile::kRead)); // empty, at the end
    EXPECT_EQ(queryInterface<InputStream>(file)->read(), -1);

    ASSERT_TRUE(file->open(MemoryBlock{source, 1}, IMemMapFile::kRead));
    // From offset 1 five bytes remain, so 6 is the first size that reaches outside; a negative
    // size is a different error.
    EXPECT_THROW(file->setSize(6), IndexOutOfBoundsException);
    EXPECT_THROW(file->setSize(-1), IllegalArgumentException);
    file->setSize(5);
    Ref<InputStream> in = queryInterface<InputStream>(file);
    EXPECT_EQ(in->read(), 'b');
    array->setSize(3); // the source shrinks under the open block
    // Three source bytes less offset 1 leave "bc". The stream has already taken 'b', so only "c"
    // follows.
    EXPECT_EQ(queryInterface<IByteArray>(file)->getSize(), 2);
    EXPECT_EQ(readText(*in), "c");

    // A block over other bytes is read-only.
    Ref<OutputStream> out = queryInterface<OutputStream>(file);
    EXPECT_THROW(out->write('x'), IOException);
    EXPECT_THROW(queryInterface<IGrowableByteArray>(file)->getMutableData(), IOException);
}

TEST(MemoryFile, ChangesADiskFileAndWritesItBack)
{
    TempDir dir;
    const String path = dir.write("archive.bin", "old content");
    ::chmod(path.c_str(), 0640);
    {
        // Opened to write, the file keeps its bytes until its user sets a size; an open
        // that changes nothing writes nothing.
        Ref<MemoryFile> untouched = globalFileSystem().openMapped(path, IMemMapFile::kReadWrite);
        EXPECT_EQ(untouched->getSize(), 11);
    }
    EXPECT_EQ(dir.read("archive.bin"), "old content");
    {
        Ref<MemoryFile> file = globalFileSystem().openMapped(path, IMemMapFile::kReadWrite);
        EXPECT_TRUE(file->isWritable());
        // Without this the eleven old bytes would stay: grow(4) would add nothing, and "tail"
        // would land behind them.
        file->setSize(0); // replaced, not extended
        file->grow(4);
        std::memcpy(file->getMutableData(), "HEAD", 4);
        file->grow(2);          // never shrinks
        file->write("tail", 4); // appended at the end
        EXPECT_EQ(file->getSize(), 8);
        EXPECT_EQ(dir.read("archive.bin"), "old content"); // nothing on disk before write-back
    }
    EXPECT_EQ(dir.read("archive.bin"), "HEADtail");
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits, leaving the mode set with chmod before the first open.
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the replaced file keeps its permissions

    Ref<MemoryFile> again = globalFileSystem().openMapped(path, IMemMapFile::kReadWrite);
    again->getMutableData()[0] = 'h';
    // An explicit write-back reaches the disk while the object is still open; the cut to three
    // bytes below gets there with the last release.
    again->writeBack();
    EXPECT_EQ(dir.read("archive.bin"), "hEADtail");
    again->setSize(3);
    again.reset();
    EXPECT_EQ(dir.read("archive.bin"), "hEA");

    Ref<MemoryFile> reading = globalFileSystem().openMapped(path, IMemMapFile::kRead);
    EXPECT_FALSE(reading->isWritable());
    EXPECT_EQ(reading->getName(), path);
    EXPECT_THROW(reading->setSize(10), IOException);
    EXPECT_EQ(readText(*reading), "hEA");
}

TEST(MemoryFile, RefusesWhatCannotBeOpened)
{
    TempDir dir;
    const String locked = dir.write("locked.bin", "keep");
    ::chmod(locked.c_str(), 0444);
    EXPECT_THROW(globalFileSystem().openMapped(locked, IMemMapFile::kReadWrite), ESystem);
    // The refused open must not have emptied or replaced the file.
    EXPECT_EQ(dir.read("locked.bin"), "keep");
    EXPECT_THROW(globalFileSystem().openMapped(dir.path("missing"), IMemMapFile::kRead), ESystem);
    // Opening to write creates a missing file, as the fresh one below shows, but not the missing
    // folders on the way to it.
    EXPECT_THROW(globalFileSystem().openMapped(dir.path("no/folder/x"), IMemMapFile::kReadWrite), ESystem);
    EXPECT_THROW(globalFileSystem().openMapped(dir.path(), IMemMapFile::kRead), ESystem);
    EXPECT_THROW(globalFileSystem().openMapped(locked, 1), ESystem);

    // A new file opened for reading and writing exists at once and stays empty.
    Ref<MemoryFile> fresh = globalFileSystem().openMapped(dir.path("fresh.bin"), IMemMapFile::kReadWrite);
    EXPECT_TRUE(globalFileSystem().exists(dir.path("fresh.bin")));
    EXPECT_EQ(fresh->getSize(), 0);
}

} // namespace
} // namespace olv
