// Damaged and hostile ZIP archives: every reader answers with an error or the sound entries,
// never a read outside the bytes, a crash, a hang or memory sized by a header alone (run
// under the asan preset). Names that would leave the archive's folder come from Python's
// zipfile, so they are written the way real archives carry them.
#include "archives/ObjectZip.h"
#include "archives/ZipFileSet.h"
#include "archives/tests/ZipFixtures.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::TempDir;
using ::testing::HasSubstr;

class ZipHostile : public ArchivesTest {
protected:
    LogCapture log; // keeps the trace quiet
};

// Every file of the set by path: its bytes, or none when it would not open.
void readFiles(workspace::FileSet* set, const std::string& prefix,
               std::map<std::string, std::optional<Bytes>>& out)
{
    for (int i = 0; i < set->getFileCount(); ++i) {
        workspace::DataFile* file = set->getFile(i);
        std::optional<Bytes> bytes;
        try {
            if (Ref<InputStream> in = file->openInputStream())
                bytes = readAll(*in);
        } catch (const EFormat&) {
        }
        out[prefix + file->getFileName().str()] = bytes;
    }
    for (int i = 0; i < set->getFileSetCount(); ++i)
        readFiles(set->getFileSet(i), prefix + set->getFileSet(i)->getDirName().str() + "/", out);
}

// Bytes read by position, as a file on disk is; counts what is read.
class BytesByPosition : public Extends<BytesByPosition, Object, IPositionedRead> {
public:
    static constexpr const char* s_className = "ZipTestBytesByPosition";
    explicit BytesByPosition(const Bytes& bytes) : m_bytes(bytes) {}
    std::int64_t getLength() override { return static_cast<std::int64_t>(m_bytes.size()); }
    void readAt(std::int64_t offset, void* buffer, std::size_t n) override
    {
        if (offset < 0 || static_cast<std::size_t>(offset) > m_bytes.size() || n > m_bytes.size() - offset)
            throw IOException("read past the end");
        std::memcpy(buffer, m_bytes.data() + offset, n);
        read += n;
    }
    std::size_t read = 0;

private:
    const Bytes& m_bytes;
};

std::string describe(const ZipEntryInfo& e)
{
    return e.name + " " + std::to_string(e.flags) + " " + std::to_string(e.method) + " " +
           std::to_string(e.time) + " " + std::to_string(e.date) + " " + std::to_string(e.crc) + " " +
           std::to_string(e.compressedSize) + " " + std::to_string(e.size) + " " +
           std::to_string(e.headerOffset) + " " + std::to_string(e.dataOffset) + " " +
           std::to_string(e.extraOffset) + " " + std::to_string(e.extraLength) + " " + e.error;
}

// The central directory read by position is the one read from the bytes in memory; without
// one, the reader by position answers none.
void expectSameByPosition(const Bytes& bytes)
{
    const ZipDirectory whole = readZipEntries(bytes);
    const auto file = make<BytesByPosition>(bytes);
    const std::optional<ZipDirectory> byPosition = readZipCentralDirectory(*file, bytes.size());
    ASSERT_EQ(byPosition.has_value(), whole.fromCentralDirectory);
    if (!byPosition)
        return;
    ASSERT_EQ(byPosition->entries.size(), whole.entries.size());
    for (std::size_t i = 0; i < whole.entries.size(); ++i)
        EXPECT_EQ(describe(byPosition->entries[i]), describe(whole.entries[i]));
}

// Runs both readers, and the directory read by position; answers what the set's files hold.
std::map<std::string, std::optional<Bytes>> readZip(const Bytes& bytes)
{
    expectSameByPosition(bytes);
    std::map<std::string, std::optional<Bytes>> files;
    auto zip = ref_cast<ObjectZip>(parseBytes<ParserZip>(bytes, "h.zip"));
    readFiles(zip->getRootFileSet(), "", files);
    parseBytes<ViewerZip>(bytes, "h.zip");
    return files;
}

struct GoodZip {
    std::map<std::string, Bytes> files = {{"dir/stored.bin", pattern(300, 1)},
                                          {"deflated.txt", bytesOf(std::string(2000, 'd') + "end")},
                                          {"streamed.txt", bytesOf("written with a data descriptor")},
                                          {"empty", {}}};
    Bytes archive;
    GoodZip()
    {
        ZipSpec streamed("streamed.txt", files["streamed.txt"], 8);
        streamed.descriptor = true;
        archive = zipArchive({ZipSpec("dir/"), ZipSpec("dir/stored.bin", files["dir/stored.bin"]),
                              ZipSpec("deflated.txt", files["deflated.txt"], 8), streamed, ZipSpec("empty")});
    }
    // Whatever a damaged archive gives, a file that opens holds the bytes of its name.
    void expectSound(const std::map<std::string, std::optional<Bytes>>& read) const
    {
        for (const auto& [name, bytes] : read) {
            auto found = files.find(name);
            if (found != files.end() && bytes) {
                EXPECT_TRUE(*bytes == found->second) << name;
            }
        }
    }
};

TEST_F(ZipHostile, EveryTruncation)
{
    const GoodZip good;
    for (std::size_t n = 0; n < good.archive.size(); ++n) {
        SCOPED_TRACE(n);
        good.expectSound(readZip(Bytes(good.archive.begin(), good.archive.begin() + static_cast<long>(n))));
    }
    EXPECT_EQ(readZip(good.archive).size(), 4u);
}

// An archive on disk is listed from its directory and local headers alone, and shows the
// files one in memory does; cut off before its directory, it is walked header by header.
TEST_F(ZipHostile, AnArchiveOnDiskListsAsOneInMemory)
{
    const GoodZip good;
    const TempDir dir;
    for (const std::size_t cut : {std::size_t(0), std::size_t(10)}) {
        SCOPED_TRACE(cut);
        const Bytes bytes(good.archive.begin(), good.archive.end() - static_cast<long>(cut));
        const Ref<InputStream> in = globalFileSystem().openInputStream(dir.writeBytes("g.zip", bytes));
        ParserZip parser;
        parser.setSource(queryInterface<IByteArray>(in).get());
        auto zip = ref_cast<ObjectZip>(parser.parse("g.zip"));
        ASSERT_TRUE(zip);
        std::map<std::string, std::optional<Bytes>> files;
        readFiles(zip->getRootFileSet(), "", files);
        EXPECT_EQ(files, readZip(bytes));
    }
    // Its bytes are read with the first member, whichever thread reads it.
    {
        const Ref<InputStream> in = globalFileSystem().openInputStream(dir.writeBytes("t.zip", good.archive));
        ParserZip parser;
        parser.setSource(queryInterface<IByteArray>(in).get());
        auto zip = ref_cast<ObjectZip>(parser.parse("t.zip"));
        ASSERT_TRUE(zip);
        workspace::FileSet* folder = zip->getRootFileSet()->findFileSet("dir");
        ASSERT_TRUE(folder);
        workspace::DataFile* stored = folder->findDataFile("stored.bin");
        ASSERT_TRUE(stored);
        std::vector<Bytes> read(4);
        std::vector<std::thread> readers;
        for (Bytes& into : read)
            readers.emplace_back([stored, &into] { into = readAll(*stored->openInputStream()); });
        for (std::thread& reader : readers)
            reader.join();
        for (const Bytes& bytes : read)
            EXPECT_TRUE(bytes == good.files.at("dir/stored.bin"));
    }
    const Bytes large = zipArchive({ZipSpec("a.bin", pattern(1 << 20, 3)), ZipSpec("b.txt", bytesOf("b"))});
    const auto file = make<BytesByPosition>(large);
    ASSERT_TRUE(readZipCentralDirectory(*file, large.size()));
    // The end, searched with room for a comment, the directory and the local headers.
    EXPECT_LT(file->read, 80'000u) << "the member's megabyte is not read";
    // Headers close together share reads, those far apart have their own; both list the same.
    std::vector<ZipSpec> spaced;
    for (const std::size_t size : {10, 5000, 3000, 70000, 1, 100, 4096, 20})
        spaced.emplace_back("m" + std::to_string(spaced.size()), pattern(size, 7));
    expectSameByPosition(zipArchive(spaced));
}

TEST_F(ZipHostile, RandomByteChanges)
{
    const GoodZip good;
    std::mt19937 rng(31);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good.archive;
        changeRandomBytes(bytes, rng);
        SCOPED_TRACE(round);
        // A changed byte of the data is found by the CRC, so nothing wrong is shown as good.
        good.expectSound(readZip(bytes));
    }
}

TEST_F(ZipHostile, DirectoriesAndSizesThatLie)
{
    struct Case {
        const char* name;
        std::function<Bytes()> archive;
        std::map<std::string, std::optional<Bytes>> files;
        const char* logged;
    };
    const Case cases[] = {
        {"DirectoryOutsideTheFile",
         [] {
             Bytes b = zipArchive({ZipSpec("a.txt", bytesOf("a"))});
             put32(b, b.size() - 6, 0x7FFFFF00);
             return b;
         },
         {{"a.txt", bytesOf("a")}},
         "no central directory found"},
        {"CountBeyondTheDirectory",
         [] {
             Bytes b = zipArchive({ZipSpec("a.txt", bytesOf("a"))});
             put16(b, b.size() - 12, 0xFFFE);
             return b;
         },
         {{"a.txt", bytesOf("a")}},
         "no central directory found"},
        {"FourGiBWithoutZip64",
         [] {
             ZipSpec s("big", pattern(1024, 2), 8);
             s.size = 0xFFFFFFFF;
             return zipArchive({s, ZipSpec("ok", bytesOf("ok"))});
         },
         {{"ok", bytesOf("ok")}},
         "\"big\" left out: its sizes need a ZIP64 extra field"},
        {"DataPastTheEnd",
         [] {
             Bytes b = zipArchive({ZipSpec("ok", bytesOf("ok")), ZipSpec("a.txt", bytesOf("a"))});
             // The second central entry follows the first, named "ok".
             const std::size_t central = b[b.size() - 6] + (b[b.size() - 5] << 8) + 46 + 2;
             put32(b, central + 20, 0x10000);
             return b;
         },
         {{"ok", bytesOf("ok")}},
         "\"a.txt\" left out: its 65536 bytes of data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        EXPECT_EQ(readZip(c.archive()), c.files);
        EXPECT_THAT(log.lines, ::testing::Contains(HasSubstr(c.logged)));
    }
}

TEST_F(ZipHostile, NamesThatLeaveTheFolderAreLeftOutAndACopyStaysInside)
{
    TempDir dir;
    olv::testing::runPeer({olv::testing::kPython, "-c", R"(
import zipfile
with zipfile.ZipFile('evil.zip', 'w') as z:
    for name in ['../../evil', '/etc/evil', 'C:\\evil', 'a/../../evil', 'ok/./fine.txt']:
        z.writestr(zipfile.ZipInfo(name), name.encode())
)"},
                          dir.path().str());
    auto zip = ref_cast<ObjectZip>(parseBytes<ParserZip>(readFileBytes(dir.path("evil.zip")), "evil.zip"));
    ASSERT_TRUE(zip);
    std::map<std::string, std::optional<Bytes>> files;
    readFiles(zip->getRootFileSet(), "", files);
    EXPECT_EQ(files,
              (std::map<std::string, std::optional<Bytes>>{{"ok/fine.txt", bytesOf("ok/./fine.txt")}}));
    EXPECT_THAT(log.lines, ::testing::ElementsAre(
                               HasSubstr("\"../../evil\" left out"), HasSubstr("\"/etc/evil\" left out"),
                               HasSubstr("\"C:\\evil\" left out"), HasSubstr("\"a/../../evil\" left out")));

    dir.mkdir("outer/target");
    auto target = diskRoot(dir.path("outer/target"));
    copyInto(zip->getRootFileSet(), target.get());
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path("outer").str()))
        written.push_back(std::filesystem::relative(entry.path(), dir.path().str()).string());
    std::sort(written.begin(), written.end());
    EXPECT_THAT(written,
                ::testing::ElementsAre("outer/target", "outer/target/ok", "outer/target/ok/fine.txt"));
}

} // namespace
} // namespace olv::archives
