// Helpers of the compound-file tests: files opened the way the program opens them, streams
// written and read through the file set, and the tree of a file set as text.
#pragma once

#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileStreams.h"
#include "platform/runtime/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace olv::archives::testing {

using Bytes = std::vector<std::uint8_t>;

// The compound file at the path, the way the program opens it: for reading through a file
// stream, read where its sectors lie; for writing through a memory file, made writable.
inline Ref<ObjectStg> openStg(const String& path, bool writable)
{
    if (!writable) {
        auto file = make<FileInputStream>(path);
        return openStgByteArray(nullptr, static_cast<IByteArray*>(file.get()));
    }
    Ref<MemoryFile> file = globalFileSystem().openMapped(path, IMemMapFile::kReadWrite);
    Ref<ObjectStg> stg = openStgByteArray(nullptr, static_cast<IByteArray*>(file.get()));
    if (stg)
        stg->setWritable(true);
    return stg;
}

inline RootStgFileSet* rootOf(const Ref<ObjectStg>& stg)
{
    return stg->getAs<RootStgFileSet>(0);
}

// Bytes that differ from one position to the next and from one seed to another.
inline Bytes pattern(std::size_t n, unsigned seed = 1)
{
    Bytes out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

inline void writeAll(OutputStream& out, const Bytes& data)
{
    if (!data.empty())
        out.write(data.data(), static_cast<int>(data.size()));
    out.close();
}

// Makes (or reuses) the file and writes the bytes into it.
inline Ref<workspace::DataFile> writeStream(workspace::FileSet* folder, const String& name, const Bytes& data)
{
    Ref<workspace::DataFile> file = folder->getOrCreateDataFile(name);
    Ref<OutputStream> out = file->openOutputStream();
    writeAll(*out, data);
    return file;
}

inline Bytes readStream(workspace::DataFile* file)
{
    Ref<InputStream> in = file->openInputStream();
    return in ? readAll(*in) : Bytes();
}

// "folder/", "folder/file size" lines of the tree below a folder, in the file set's order.
inline std::vector<std::string> listTree(workspace::FileSet* folder, const std::string& prefix = "")
{
    std::vector<std::string> lines;
    for (int i = 0; i < folder->getFileSetCount(); ++i) {
        workspace::FileSet* sub = folder->getFileSet(i);
        const std::string path = prefix + sub->getDirName().str();
        lines.push_back(path + "/");
        for (std::string& line : listTree(sub, path + "/"))
            lines.push_back(std::move(line));
    }
    for (int i = 0; i < folder->getFileCount(); ++i) {
        workspace::DataFile* file = folder->getFile(i);
        lines.push_back(prefix + file->getFileName().str() + " " + std::to_string(file->getSize()));
    }
    return lines;
}

// A new compound file in a folder of its own for each test; `writable` makes it writable.
class NewStgFileTest : public ::testing::Test {
protected:
    explicit NewStgFileTest(bool writable) : m_writable(writable) {}
    void SetUp() override
    {
        m_path = m_dir.path("t.stg");
        m_stg = createStgFile(m_path);
        ASSERT_TRUE(m_stg);
        if (m_writable)
            m_stg->setWritable(true);
    }
    // Drops the file and opens it again from disk.
    void reopenStg(bool writable)
    {
        m_stg = nullptr;
        m_stg = openStg(m_path, writable);
    }

    olv::testing::TempDir m_dir;
    String m_path;
    Ref<ObjectStg> m_stg;

private:
    bool m_writable;
};

} // namespace olv::archives::testing
