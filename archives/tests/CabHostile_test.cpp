// Damaged and hostile cabinets: every reader answers with an error or the sound entries,
// never a read outside the bytes, a crash, a hang or memory sized by a header alone (run
// under the asan preset); names that would leave the cabinet's folder stay out of the set.
#include "archives/CabMember.h"
#include "archives/ObjectCab.h"
#include "archives/tests/CabFixtures.h"

#include "testing/TempDir.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::TempDir;
using ::testing::HasSubstr;

class CabHostile : public ArchivesTest {
protected:
    LogCapture log; // keeps the trace quiet
};

using Files = std::map<std::string, std::optional<Bytes>>;

// Every file of the set by path: its bytes, or none when it would not open.
void readFiles(workspace::FileSet* set, const std::string& prefix, Files& out)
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

// Runs both readers; answers what the set's files hold (nothing when the parse refused).
Files readCab(const Bytes& bytes)
{
    Files files;
    try {
        if (auto cab = ref_cast<ObjectCab>(parseBytes<ParserCab>(bytes, "h.cab")))
            readFiles(cab->getRootFileSet(), "", files);
    } catch (const EFormat&) {
    }
    parseBytes<ViewerCab>(bytes, "h.cab");
    return files;
}

struct GoodCab {
    std::map<std::string, Bytes> files = {{"a.txt", cabContent(3000, 1)},
                                          {"dir/b.bin", cabContent(70000, 2)},
                                          {"empty", {}},
                                          {"stored.txt", bytesOf("stored bytes")}};
    Bytes cabinet;
    GoodCab()
    {
        CabSpec spec;
        spec.folders = {CabFolderSpec{1}, CabFolderSpec{0}};
        spec.files = {CabFileSpec("a.txt", files["a.txt"]), CabFileSpec("dir\\b.bin", files["dir/b.bin"]),
                      CabFileSpec("empty", {}), CabFileSpec("stored.txt", files["stored.txt"], 1)};
        cabinet = makeCabinet(spec);
    }
    // Whatever a damaged cabinet gives, a file that opens holds the bytes of its name.
    void expectSound(const Files& read) const
    {
        for (const auto& [name, bytes] : read) {
            auto found = files.find(name);
            if (found != files.end() && bytes) {
                EXPECT_TRUE(*bytes == found->second) << name;
            }
        }
    }
};

// Every truncation, in four tests (each a stretch of the cuts), so that a sharded run spreads them.
class CabTruncations : public CabHostile, public ::testing::WithParamInterface<int> {};

// Which cuts the truncation tests read: all but those in the middle of a data block's compressed
// bytes. A cut there leaves the block short of the length its record names, so the readers find
// it outside the cabinet whatever its length: a one-off check found that each cut left out
// reads as the kept cut before it (the same entries, bytes, view and log lines but for the
// length they name). The first and last three cuts of each block's bytes stay.
std::vector<bool> cutsToRead(const Bytes& cabinet)
{
    std::vector<bool> read(cabinet.size(), true);
    auto cab = ref_cast<ObjectCab>(parseBytes<ParserCab>(cabinet, "h.cab"));
    for (const CabFolderInfo& folder : cab->getLayout().folders) {
        std::size_t at = folder.dataOffset;
        // The fixture is well formed; the bounds only keep a broken one from reading past it.
        for (unsigned b = 0; b < folder.blockCount && at + 8 <= cabinet.size(); ++b) {
            const std::size_t end =
                std::min(cabinet.size(), at + 8 + (cabinet[at + 4] | cabinet[at + 5] << 8));
            for (std::size_t n = at + 8 + 4; n + 3 < end; ++n)
                read[n] = false;
            at = end;
        }
    }
    return read;
}

std::size_t truncationPartStart(std::size_t size, int part)
{
    return static_cast<std::size_t>(static_cast<double>(size) * std::sqrt(part / 4.0));
}

TEST_P(CabTruncations, EachGivesSoundEntriesOrAnError)
{
    const GoodCab good;
    const std::size_t size = good.cabinet.size();
    const std::size_t end = GetParam() == 3 ? size : truncationPartStart(size, GetParam() + 1);
    const std::vector<bool> read = cutsToRead(good.cabinet);
    for (std::size_t n = truncationPartStart(size, GetParam()); n < end; ++n) {
        if (!read[n])
            continue;
        SCOPED_TRACE(n);
        good.expectSound(readCab(Bytes(good.cabinet.begin(), good.cabinet.begin() + static_cast<long>(n))));
    }
}

INSTANTIATE_TEST_SUITE_P(Quarters, CabTruncations, ::testing::Range(0, 4));

TEST_F(CabHostile, WholeCabinetReadsBack)
{
    const GoodCab good;
    const Files whole = readCab(good.cabinet);
    ASSERT_EQ(whole.size(), 4u);
    for (const auto& [name, bytes] : whole)
        EXPECT_TRUE(bytes && *bytes == good.files.at(name)) << name;
}

// The bytes of the data blocks, their checksum fields left out: a change there is found by the
// block's checksum. Header and entry records carry no check, so a change there may make an
// entry read other bytes of its folder, which is not a fault of the reader.
std::vector<bool> checkedBytes(const Bytes& cabinet)
{
    std::vector<bool> checked(cabinet.size(), false);
    auto cab = ref_cast<ObjectCab>(parseBytes<ParserCab>(cabinet, "h.cab"));
    for (const CabFolderInfo& folder : cab->getLayout().folders) {
        std::size_t at = folder.dataOffset;
        for (unsigned b = 0; b < folder.blockCount; ++b) {
            const std::size_t compressed = cabinet[at + 4] | cabinet[at + 5] << 8;
            std::fill(checked.begin() + static_cast<long>(at + 4),
                      checked.begin() + static_cast<long>(at + 8 + compressed), true);
            at += 8 + compressed;
        }
    }
    return checked;
}

TEST_F(CabHostile, RandomByteChanges)
{
    const GoodCab good;
    const std::vector<bool> checked = checkedBytes(good.cabinet);
    std::mt19937 rng(75);
    int sound = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good.cabinet;
        bool inChecked = true;
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
            const std::size_t at = rng() % bytes.size();
            bytes[at] = static_cast<std::uint8_t>(rng());
            inChecked = inChecked && checked[at];
        }
        SCOPED_TRACE(round);
        const Files read = readCab(bytes);
        if (inChecked) {
            good.expectSound(read);
            ++sound;
        }
    }
    EXPECT_GT(sound, 2000);
}

TEST_F(CabHostile, CountsOffsetsAndSizesThatLie)
{
    const GoodCab good;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        std::string expected; // in the parse's error, or in the read of a.txt
    };
    const Case cases[] = {
        {"folder count", [](Bytes& b) { put16(b, 26, 0xFFFF); }, "65535 folder records"},
        {"file count", [](Bytes& b) { put16(b, 28, 0xFFFF); }, "65535 entry records"},
        {"file offset", [](Bytes& b) { put32(b, 16, 0xFFFFFFF0); }, "entry records at offset 0xfffffff0"},
        {"header reserve",
         [](Bytes& b) {
             b[30] |= 4;
             put16(b, 36, 0xFFFF);
         },
         "the header's reserve area"},
        {"data offset", [](Bytes& b) { put32(b, 36, 0xFFFFFFFF); }, "its header lies outside the cabinet"},
        {"block count", [](Bytes& b) { put16(b, 40, 0xFFFF); }, "a.txt"},
        {"65,535 bytes declared", [](Bytes& b) { put16(b, b[36] + (b[37] << 8) + 6, 0xFFFF); },
         "it declares 65535 uncompressed bytes, more than 32768"},
        {"compressed size", [](Bytes& b) { put16(b, b[36] + (b[37] << 8) + 4, 0xFFFF); },
         "its 65535 compressed bytes reach past the end of the cabinet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good.cabinet;
        c.change(bytes);
        std::string outcome;
        try {
            auto cab = ref_cast<ObjectCab>(parseBytes<ParserCab>(bytes, "h.cab"));
            workspace::DataFile* file = cab->getRootFileSet()->findDataFile("a.txt");
            readAll(*file->openInputStream());
            outcome = "read a.txt";
        } catch (const EFormat& e) {
            outcome = e.getMessage().str();
        }
        EXPECT_THAT(outcome, HasSubstr(c.expected));
        parseBytes<ViewerCab>(bytes, "h.cab");
    }
}

// A deflate block storing 40,000 bytes in an MSZIP block that declares 32,768: the window
// ends first. (Copies that cross the window's end are in the decoder's own tests.)
TEST_F(CabHostile, MszipBlockThatOverrunsTheWindow)
{
    constexpr std::size_t kStored = 40000;
    const std::uint8_t head[] = {
        'C', 'K', 1, kStored & 0xFF, kStored >> 8, ~kStored & 0xFF, (~kStored >> 8) & 0xFF};
    Bytes block(sizeof head + kStored, 'x');
    std::copy(std::begin(head), std::end(head), block.begin());
    CabSpec spec;
    spec.folders[0].type = 0; // the block goes in as given, then the folder is marked MSZIP
    spec.files = {CabFileSpec("a.txt", block)};
    spec.checksums = false;
    Bytes cabinet = makeCabinet(spec);
    put16(cabinet, 36 + 6, 1);
    const std::size_t header = cabinet[36] + (cabinet[37] << 8);
    put16(cabinet, header + 6, 32768);
    auto cab = ref_cast<ObjectCab>(parseBytes<ParserCab>(cabinet, "h.cab"));
    try {
        readEntry(*cab, 0);
        ADD_FAILURE() << "read";
    } catch (const EFormat& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("its MSZIP data is damaged"));
    }
}

TEST_F(CabHostile, NamesThatLeaveTheFolderAreLeftOutAndACopyStaysInside)
{
    CabSpec spec;
    spec.files = {CabFileSpec("..\\..\\evil", bytesOf("1")), CabFileSpec("\\evil", bytesOf("2")),
                  CabFileSpec("C:evil", bytesOf("3")), CabFileSpec("a\\..\\..\\evil", bytesOf("4")),
                  CabFileSpec("ok\\.\\fine.txt", bytesOf("5"))};
    auto cab = ref_cast<ObjectCab>(parseBytes<ParserCab>(makeCabinet(spec), "evil.cab"));
    ASSERT_TRUE(cab);
    Files files;
    readFiles(cab->getRootFileSet(), "", files);
    EXPECT_EQ(files, (Files{{"ok/fine.txt", bytesOf("5")}}));
    EXPECT_THAT(log.lines, ::testing::ElementsAre(
                               HasSubstr("\"..\\..\\evil\" left out"), HasSubstr("\"\\evil\" left out"),
                               HasSubstr("\"C:evil\" left out"), HasSubstr("\"a\\..\\..\\evil\" left out")));

    TempDir dir;
    dir.mkdir("outer/target");
    auto target = diskRoot(dir.path("outer/target"));
    copyInto(cab->getRootFileSet(), target.get());
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path("outer").str()))
        written.push_back(std::filesystem::relative(entry.path(), dir.path().str()).string());
    std::sort(written.begin(), written.end());
    EXPECT_THAT(written,
                ::testing::ElementsAre("outer/target", "outer/target/ok", "outer/target/ok/fine.txt"));
}

} // namespace
} // namespace olv::archives
