// Damaged and hostile GZIP and tar files: every reader answers with an error or a correct
// partial view, never a read outside the bytes, a crash or a hang (run under the asan preset).
#include "archives/GzipDecompress.h"
#include "archives/ObjectGzip.h"
#include "archives/ObjectTar.h"
#include "archives/tests/GzipTarFixtures.h"

#include "workspace/MemFileSet.h"

#include "testing/TempDir.h"
#include "testing/TruncationCuts.h"

#include "platform/runtime/FileSystem.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <random>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::TempDir;
using ::testing::HasSubstr;

class Hostile : public ArchivesTest {
protected:
    LogCapture log; // keeps the trace quiet
};

// Reads every file of a set to its end.
void readAll(workspace::FileSet* set)
{
    for (int i = 0; i < set->getFileCount(); ++i)
        if (Ref<InputStream> in = set->getFile(i)->openInputStream())
            olv::readAll(*in);
    for (int i = 0; i < set->getFileSetCount(); ++i)
        readAll(set->getFileSet(i));
}

// Runs every GZIP reader on the bytes; answers the decompressed bytes, or none after an error.
std::optional<Bytes> readGzip(const Bytes& bytes)
{
    try {
        parseBytes<ParserGzip>(bytes);
    } catch (const EFormat&) {
    }
    parseBytes<ViewerGzip>(bytes);
    try {
        Ref<LargeByteArray> out = inflateGzip(make<MemoryInputStream>(bytes).get(), "h.gz");
        return Bytes(out->getData(), out->getData() + out->getSize());
    } catch (const IOException&) {
        return std::nullopt;
    }
}

void readTar(const Bytes& bytes)
{
    try {
        if (auto tar = ref_cast<ObjectTar>(parseBytes<ParserTar>(bytes)))
            readAll(tar->getRootFileSet());
    } catch (const EFormat&) {
    }
    parseBytes<ViewerTar>(bytes);
}

struct GoodGzip {
    Bytes first = pattern(3000, 1), second = bytesOf("the second member, text this time\n");
    Bytes file;
    std::size_t firstEnd = 0;
    GoodGzip()
    {
        file = gzipMember(
            first, GzipOptions().withExtra({1, 2, 3, 4}).withName("a").withComment("c").withHeaderCrc());
        firstEnd = file.size();
        const Bytes more = gzipMember(second, GzipOptions().withName("b"));
        file.insert(file.end(), more.begin(), more.end());
    }
};

// A cut file is whole only where its first member ends; everywhere else it is an error.
TEST_F(Hostile, GzipEveryTruncation)
{
    const GoodGzip good;
    for (std::size_t n = 0; n < good.file.size(); ++n) {
        SCOPED_TRACE(n);
        const std::optional<Bytes> out =
            readGzip(Bytes(good.file.begin(), good.file.begin() + static_cast<long>(n)));
        if (n == good.firstEnd)
            EXPECT_EQ(out, good.first);
        else
            EXPECT_FALSE(out);
    }
}

TEST_F(Hostile, GzipRandomByteChanges)
{
    const GoodGzip good;
    std::mt19937 rng(20);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good.file;
        changeRandomBytes(bytes, rng);
        SCOPED_TRACE(round);
        readGzip(bytes);
    }
}

Bytes goodTar()
{
    TarSpec longName("././@LongLink", bytesOf(std::string(130, 'l') + '\0'), 'L');
    TarSpec link("link", {}, '2');
    link.linkname = "/";
    TarSpec hard("hard", {}, '1');
    hard.linkname = "dir/a.txt";
    std::string map = "2\n0\n3\n600\n2\n";
    map.resize(512, '\0');
    return tarArchive(
        {TarSpec("dir/", {}, '5'), TarSpec("dir/a.txt", pattern(700, 2)), longName,
         TarSpec("ignored", bytesOf("long")), paxEntry({{"path", "pax/p"}, {"size", "3"}}),
         TarSpec("x", bytesOf("pax")), link, TarSpec("empty"), hard,
         gnuSparse("gnu.bin", {{0, 2}, {4, 2}}, {{9, 3}, {20, 1}}, 30, "abcdefgh"),
         paxEntry(
             {{"GNU.sparse.major", "1"}, {"GNU.sparse.name", "pax.bin"}, {"GNU.sparse.realsize", "1000"}}),
         TarSpec("GNUSparseFile.1/pax.bin", bytesOf(map + "abcde")),
         paxEntry({{"GNU.sparse.size", "50"}, {"GNU.sparse.map", "1,2,40,3"}}),
         TarSpec("old.bin", bytesOf("xyzuv"))});
}

// Which cuts of the archive the truncation test reads: all but those in the middle of a stretch
// of zeros (a header's unused fields, the padding of an entry's last block, the end blocks),
// away from the 512-byte block bounds the reader counts in. A one-off check found that each cut
// left out reads as the kept cut before it: the same entries, bytes, view and log lines but for
// the lengths they name. The first and last three cuts of each stretch stay.
std::vector<bool> tarCutsToRead(const Bytes& whole)
{
    return olv::testing::cutsOutsideZeroStretches(
        whole, [](std::size_t n) { return n % 512 <= 3 || n % 512 >= 509; });
}

TEST_F(Hostile, TarEveryTruncation)
{
    const Bytes good = goodTar();
    const std::vector<bool> read = tarCutsToRead(good);
    for (std::size_t n = 0; n < good.size(); ++n) {
        if (!read[n])
            continue;
        SCOPED_TRACE(n);
        readTar(Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    }
}

TEST_F(Hostile, TarRandomByteChanges)
{
    const Bytes good = goodTar();
    std::mt19937 rng(30);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good;
        // Changes land in headers mostly, where they matter.
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
            const std::size_t block = rng() % (bytes.size() / 512);
            bytes[block * 512 + rng() % 512] = static_cast<std::uint8_t>(rng());
        }
        SCOPED_TRACE(round);
        readTar(bytes);
    }
}

struct TarCase {
    const char* name;
    std::function<Bytes()> archive;
    const char* logged; // in the archive log
};

void PrintTo(const TarCase& c, std::ostream* os)
{
    *os << c.name;
}

TarSpec sized(const char* name, std::string size)
{
    TarSpec s(name, bytesOf("x"));
    s.size = std::move(size);
    return s;
}

TarSpec checksumBroken()
{
    TarSpec s("b.txt", bytesOf("b"));
    s.breakChecksum = true;
    return s;
}

TarSpec unterminated()
{
    TarSpec s(std::string(100, 'u'), bytesOf("u"));
    s.prefix = std::string(155, 'p'); // no NUL in either field
    return s;
}

const TarCase kTarCases[] = {
    {"HugeOctalSize",
     [] {
         return tarArchive({TarSpec("ok"), sized("big", "77777777777")});
     },
     "its size of 8589934591 bytes reaches past the end"},
    {"NegativeBase256Size",
     [] {
         return tarArchive({TarSpec("ok"), sized("neg", std::string(12, '\xff'))});
     },
     "its size field is not a number"},
    {"BadChecksum",
     [] {
         return tarArchive({TarSpec("ok"), checksumBroken()});
     },
     "checksum does not match"},
    {"ClimbingName", [] { return tarArchive({TarSpec("../../x", bytesOf("x"))}); }, "\"../../x\" left out"},
    {"AbsoluteName", [] { return tarArchive({TarSpec("/etc/x", bytesOf("x"))}); }, "\"/etc/x\" left out"},
    {"UnterminatedName",
     [] {
         return tarArchive({unterminated(), sized("z", "1234567890123")});
     },
     "size field is not a number"},
    {"HardLinkToItself",
     [] {
         TarSpec self("self", {}, '1');
         self.linkname = "self";
         return tarArchive({self});
     },
     "\"self\" left out: its link target \"self\" is no earlier file"},
    {"SparseRealSizePastMemory",
     [] {
         return tarArchive({gnuSparse("s", {{0, 1}}, {}, std::uint64_t(1) << 32, "x")});
     },
     "its real size of 4294967296 bytes is more than an in-memory file holds"},
    {"SparseMapCountPastItsData",
     [] {
         return tarArchive({paxEntry({{"GNU.sparse.major", "1"}, {"GNU.sparse.realsize", "10"}}),
                            TarSpec("s", bytesOf("99999999999\n0\n"))});
     },
     "its sparse map at the start of its data has no piece count"},
    {"SparseExtensionsWithoutEnd",
     [] {
         // Every extension block says another follows, up to the end of the archive.
         TarSpec entry = gnuSparse("s", {{0, 1}}, {{2, 1}}, 4, "ab");
         Bytes chain(512 * 6, 0);
         for (std::size_t at = 504; at < chain.size(); at += 512)
             chain[at] = 1;
         entry.data.insert(entry.data.begin(), chain.begin(), chain.end());
         Bytes archive = tarArchive({TarSpec("first"), entry}, false);
         archive.resize(512 * 2 + 512 * 4);
         return archive;
     },
     "sparse extension block"},
};

class HostileTar : public Hostile, public ::testing::WithParamInterface<TarCase> {};

TEST_P(HostileTar, GivesAnErrorOrAPartialView)
{
    readTar(GetParam().archive());
    EXPECT_THAT(log.lines, ::testing::Contains(HasSubstr(GetParam().logged)));
}

INSTANTIATE_TEST_SUITE_P(Tar, HostileTar, ::testing::ValuesIn(kTarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the entries are called, a copy of the set writes inside the chosen folder only.
TEST_F(Hostile, TarSetCopiedToDiskStaysInsideTheFolder)
{
    TarSpec link("link", {}, '2');
    link.linkname = "/";
    TarSpec parentLink("up", {}, '1');
    parentLink.linkname = "../..";
    const Bytes archive = tarArchive({TarSpec("../../x", bytesOf("1")), TarSpec("/etc/x", bytesOf("2")),
                                      TarSpec("C:x", bytesOf("3")), link, TarSpec("link/x", bytesOf("4")),
                                      parentLink, TarSpec("up/y", bytesOf("5")),
                                      TarSpec("./a/../b", bytesOf("6")), TarSpec("ok/./z", bytesOf("7"))});
    auto tar = ref_cast<ObjectTar>(parseBytes<ParserTar>(archive, "h.tar"));
    ASSERT_TRUE(tar);

    TempDir dir;
    dir.mkdir("outer/target");
    auto target = diskRoot(dir.path("outer/target"));
    copyInto(tar->getRootFileSet(), target.get());

    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path().str()))
        written.push_back(std::filesystem::relative(entry.path(), dir.path().str()).string());
    std::sort(written.begin(), written.end());
    EXPECT_THAT(written, ::testing::ElementsAre("outer", "outer/target", "outer/target/link",
                                                "outer/target/link/x", "outer/target/ok", "outer/target/ok/z",
                                                "outer/target/up", "outer/target/up/y"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path("outer/target/link").str()));
}

} // namespace
} // namespace olv::archives
