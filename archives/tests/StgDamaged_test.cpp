// Damaged and hostile compound files: every number read from the file is checked, and a bad
// one gives EFormat naming what was wrong, never a read outside the file or a hang.
#include "archives/ArchiveLog.h"
#include "archives/StgLayout.h"
#include "archives/ViewerStg.h"
#include "archives/tests/StgTestFiles.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace olv::archives {
namespace {

using namespace stg;
using testing::Bytes;

// A small file with streams in ordinary sectors and in the mini stream, a storage and a
// second directory sector, and where its parts lie.
struct GoodFile {
    // The complete image of the file. Tests copy it before they change a byte, so one case cannot
    // affect the next.
    Bytes bytes;
    // Sector numbers in chain order. 5000 bytes need ten sectors of 512, so the valid indexes are
    // 0 to 9.
    std::vector<std::int32_t> bigUnits;   // "Big", 5000 bytes
    std::vector<std::int32_t> smallUnits; // "Small", 100 bytes, mini sectors
    // Byte offsets from the start of the image, header included, so that a field offset such as
    // kSectorStart can be added directly.
    std::vector<std::int64_t> entries;    // offsets of entries 0 (root), 1 Big, 2 Small, 3 Folder, 4 Inner
    // First sector of the root entry's chain. Its 512 bytes make 8 mini sectors: Small takes 0 and
    // 1, Inner takes 2 to 6.
    std::int32_t miniStreamSector = 0;
};

// Writes a real file with the engine, reads it back as bytes, then opens it once more to ask where
// the engine put each part. The damage cases take their offsets from that answer. The static local
// makes this happen once per test run.
const GoodFile& goodFile()
{
    static const GoodFile good = [] {
        olv::testing::TempDir dir;
        const String path = dir.path("good.stg");
        {
            // The inner block ends the writing side's references before the bytes are read below,
            // so the snapshot is taken of a finished file.
            Ref<ObjectStg> stg = createStgFile(path);
            stg->setWritable(true);
            RootStgFileSet* root = testing::rootOf(stg);
            testing::writeStream(root, "Big", testing::pattern(5000, 1));
            testing::writeStream(root, "Small", testing::pattern(100, 2));
            Ref<workspace::FileSet> folder = root->getOrCreateFileSet("Folder");
            testing::writeStream(folder.get(), "Inner", testing::pattern(300, 3));
        }
        GoodFile g;
        g.bytes = readFileBytes(path);
        Ref<ObjectStg> stg = testing::openStg(path, false);
        g.bigUnits = stg->getStream(1)->getUnits();
        g.smallUnits = stg->getStream(2)->getUnits();
        // Entries are numbered in the order of creation above, which is why the cases can use
        // fixed indexes. Changing the order of the writes shifts those indexes and the sector
        // numbers in the expected messages.
        for (int e = 0; e < 5; ++e)
            g.entries.push_back(stg->getDirectory()->getEntry(e));
        g.miniStreamSector = stg->getStream(0)->getUnits().front();
        return g;
    }();
    return good;
}

// The offset counts from the start of the file, so header fields are passed as they are and entry
// fields as entry offset plus field offset.
void put32(Bytes& b, std::int64_t at, std::int32_t v)
{
    storeInt(b.data() + at, v);
}
// Replaces an entry's name in place. The stored length is in bytes and includes a two-byte
// terminator, so six letters give 14. The terminator itself is not written, so a new name should
// not be shorter than the old one, or old letters would stay behind it.
void putName(Bytes& b, std::int64_t entry, std::u16string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        storeLE16(b.data() + entry + 2 * i, name[i]);
    storeLE16(b.data() + entry + kNameLength, static_cast<std::uint16_t>(2 * name.size() + 2));
}
// Offset of a sector's FAT entry, for example 512 + 4 * 5 = 532 for sector 5. It holds for sectors
// 0 to 127, the 128 entries that fit in the one FAT sector of this file.
std::int64_t fatEntry(std::int32_t unit)
{
    return 512 + 4 * unit; // FAT sector 0 is sector 0
}

// Opens the image from memory, with no file behind it. The result can be null, so callers that
// need an open file assert it first.
Ref<ObjectStg> parseBytes(const Bytes& bytes)
{
    auto source = make<ByteArrayStream>(bytes);
    return openStgByteArray(nullptr, static_cast<IByteArray*>(source.get()));
}

// Opens the bytes and reads every stream the file set shows; what it logs is dropped.
void walk(const Bytes& bytes)
{
    ArchiveLogScope quiet([](const String&) {});
    Ref<ObjectStg> stg = parseBytes(bytes);
    // A null result is an accepted outcome here, just like an exception the caller catches; there
    // is nothing to read.
    if (!stg)
        return;
    // An explicit stack takes the place of recursion, so the depth of a damaged tree does not
    // become call depth in the test.
    std::vector<workspace::FileSet*> pending{testing::rootOf(stg)};
    while (!pending.empty()) {
        workspace::FileSet* set = pending.back();
        pending.pop_back();
        for (int i = 0; i < set->getFileSetCount(); ++i)
            pending.push_back(set->getFileSet(i));
        // An exception from one stream leaves the whole walk, so streams after the first
        // unreadable one are not visited.
        for (int i = 0; i < set->getFileCount(); ++i)
            testing::readStream(set->getFile(i));
    }
}

// One way to spoil the good file. The function changes a copy of the bytes and takes positions
// from the untouched GoodFile. The message is a part of the expected text, not all of it, and the
// label becomes the test's name, so it may hold only letters, digits and underscores.
struct DamageCase {
    const char* label;
    std::function<void(Bytes&, const GoodFile&)> damage;
    const char* message;
};

// The messages depend on the layout of the good file: sector 0 is the FAT, 1 the directory, 2 the
// mini FAT, 3 to 12 Big, 13 the second directory sector and 14 the mini stream. So LoopingFatChain
// makes sector 8 point back to 5, and a cut 200 bytes into sector 13 leaves room for entry 4 but
// not for entry 5 at 0x1c80.
const DamageCase kDamage[] = {
    {"LoopingFatChain", [](Bytes& b, const GoodFile& g) { put32(b, fatEntry(g.bigUnits[5]), g.bigUnits[2]); },
     "stream Big: its chain loops at sector"},
    {"ChainIntoTheFat", [](Bytes& b, const GoodFile& g) { put32(b, fatEntry(g.bigUnits.back()), 0); },
     "sector 0 is used twice: by FAT sector 0 and by stream Big"},
    {"MoreSharedThanTheFileHolds",
     [](Bytes& b, const GoodFile& g) {
         // Small and Inner made as large as Big and started on its chain: 20 sectors shared of 15.
         for (const std::size_t entry : {std::size_t{2}, std::size_t{4}}) {
             put32(b, g.entries[entry] + kSectorStart, g.bigUnits[0]);
             // The size has to change along with the start: a stream of 100 or 300 bytes belongs
             // to the mini stream, and its start would be taken as a mini sector number. At 5000
             // bytes both follow Big's ten ordinary sectors.
             put32(b, g.entries[entry] + kStreamSize, 5000);
         }
     },
     "stream Inner: the chains share more sectors than the file holds"},
    {"ChainEndsInAFreeEntry",
     [](Bytes& b, const GoodFile& g) { put32(b, fatEntry(g.bigUnits.back()), kFree); },
     "stream Big: chain ends in a free entry"},
    {"StreamStartPastTheEnd",
     [](Bytes& b, const GoodFile& g) { put32(b, g.entries[1] + kSectorStart, 100000); },
     "stream Big: sector 100000 lies past the end of the file"},
    {"ChainPastTheEnd", [](Bytes& b, const GoodFile& g) { put32(b, fatEntry(g.bigUnits[3]), 70); },
     "sector 70 lies past the end of the file"},
    {"ChainBeyondTheFat", [](Bytes& b, const GoodFile& g) { put32(b, fatEntry(g.bigUnits[3]), 5000000); },
     "sector 5000000 lies past the end"},
    {"MiniSectorPastTheMiniStream",
     [](Bytes& b, const GoodFile& g) { put32(b, g.entries[2] + kSectorStart, 9); },
     "stream Small: mini sector 9 lies past the end of the mini stream (8 mini sectors)"},
    {"LoopingMiniChain",
     [](Bytes& b, const GoodFile& g) {
         // Mini FAT sector 0 is sector 2 of every file this engine makes.
         put32(b, 512 + 2 * 512 + 4 * g.smallUnits[1], g.smallUnits[0]);
     },
     "stream Small: its chain loops at mini sector"},
    {"DirectoryCycle", [](Bytes& b, const GoodFile& g) { put32(b, g.entries[4] + kLeftSibling, 3); },
     "directory entries form a cycle at entry 3"},
    {"ChildIsTheRoot", [](Bytes& b, const GoodFile& g) { put32(b, g.entries[3] + kChild, 0); },
     "directory entries form a cycle at entry 0"},
    {"LinkOutsideTheDirectory",
     [](Bytes& b, const GoodFile& g) { put32(b, g.entries[1] + kRightSibling, 57); },
     "its link to entry 57 leads outside the directory"},
    {"NameLengthTooLong",
     [](Bytes& b, const GoodFile& g) { storeLE16(b.data() + g.entries[1] + kNameLength, 200); },
     "directory entry 1: name_length 200"},
    {"FirstEntryNotRoot",
     [](Bytes& b, const GoodFile& g) { b[static_cast<std::size_t>(g.entries[0] + kType)] = 1; },
     "directory entry 0 is not the root entry"},
    {"SecondRoot", [](Bytes& b, const GoodFile& g) { b[static_cast<std::size_t>(g.entries[3] + kType)] = 5; },
     "directory entry 3 is a second root entry"},
    {"DirectoryStartPastTheEnd", [](Bytes& b, const GoodFile&) { put32(b, kDirStart, 1 << 20); },
     "the directory: sector 1048576 lies past the end"},
    {"NoDirectory", [](Bytes& b, const GoodFile&) { put32(b, kDirStart, kEndOfChain); },
     "header: the file has no directory"},
    {"NoEntryInTheDirectory",
     [](Bytes& b, const GoodFile& g) {
         // A name length of 0 marks an entry as unused, so after this loop even the root's place
         // holds no entry.
         for (const std::int64_t entry : g.entries)
             storeLE16(b.data() + entry + kNameLength, 0);
     },
     "directory entry 0 is not the root entry"},
    {"HugeFatCount", [](Bytes& b, const GoodFile&) { put32(b, kFatCount, 0x7FFFFFFF); },
     "fat_count 2147483647 is more than the"},
    {"FatSectorPastTheEnd", [](Bytes& b, const GoodFile&) { put32(b, kFatChain, 4000); },
     "FAT sector 0 lies at sector 4000, outside"},
    {"FatCountNeedsMissingExtension",
     [](Bytes& b, const GoodFile&) {
         // A file just large enough for 110 FAT sectors to be plausible.
         b.resize(512 + 111 * 512, 0);
         // The header has room for 109 FAT sector numbers, so a count of 110 calls for an
         // extension sector. Slots 1 to 108 are set to 0, which slot 0 already names, and the
         // repeated sector is reported before the extension is looked for.
         put32(b, kFatCount, 110);
         for (int k = 1; k < 109; ++k)
             put32(b, kFatChain + 4 * k, 0);
     },
     "sector 0 is used twice: by FAT sector 0 and by FAT sector 1"},
    {"MissingExtension",
     [](Bytes& b, const GoodFile&) {
         // With 200 sectors, the numbers given out below all lie inside the file, so neither the
         // count nor a FAT sector's position is refused first.
         b.resize(512 + 200 * 512, 0);
         put32(b, kFatCount, 110);
         // Gives slots 1 to 108 the sectors 91 to 198, all different and beyond the 15 in use.
         // What remains is the 110th FAT sector, whose extension chain starts at -2, the end mark.
         for (int k = 1; k < 109; ++k)
             put32(b, kFatChain + 4 * k, 90 + k);
     },
     "FAT extension: sector -2 lies outside"},
    {"MiniFatPastTheEnd", [](Bytes& b, const GoodFile&) { put32(b, kMiniFatStart, 99999); },
     "the mini FAT: sector 99999 lies past the end"},
    {"SectorShiftTen", [](Bytes& b, const GoodFile&) { storeLE16(b.data() + kSectorShift, 10); },
     "sector_shift 10"},
    {"MiniSectorShiftFive", [](Bytes& b, const GoodFile&) { storeLE16(b.data() + kMiniSectorShift, 5); },
     "mini_sector_shift 5"},
    {"HeaderCutShort", [](Bytes& b, const GoodFile&) { b.resize(300); }, "header: 512 bytes at offset 0x0"},
    {"DirectorySectorCutShort", [](Bytes& b, const GoodFile&) { b.resize(512 + 13 * 512 + 200); },
     "directory entry: 128 bytes at offset 0x1c80 lie outside the file"},
};

class StgDamage : public ::testing::TestWithParam<DamageCase> {};

// In memory and in a file read where its sectors lie alike.
TEST_P(StgDamage, OpeningRaisesEFormat)
{
    // A fresh copy, while the second argument of damage stays the good file, so a case that makes
    // several changes still reads its positions from undamaged data.
    Bytes bytes = goodFile().bytes;
    GetParam().damage(bytes, goodFile());
    olv::testing::TempDir dir;
    const String path = dir.writeBytes("damaged.stg", bytes);
    // Both ways of opening must give the same message; the trace tells which of them failed.
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "memory");
        try {
            // The result is dropped, because the exception has to come from opening alone, before
            // any stream is read. An exception of another type is not caught below and fails the
            // test.
            file ? testing::openStg(path, false) : parseBytes(bytes);
            FAIL() << "no exception";
        } catch (const EFormat& e) {
            EXPECT_NE(e.getMessage().indexOf(GetParam().message), -1) << e.getMessage().str();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StgDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.label); });

// Chains that run into each other, as some writers' do: each stream reads along its own chain,
// the shared sectors are named, and nothing is written into the file.
struct SharedCase {
    const char* label;
    std::function<void(Bytes&, const GoodFile&)> damage;
    const char* shared;
    // Listed in the order in which the test reads them: Folder/Inner, Big, Small. This is not the
    // order of the directory entries.
    std::vector<std::string> tree; // each stream's name and the size it reads as, or "!" and why not
};

// In the first case the root's chain becomes 14, 3 to 12, which leaves the first 512 bytes of the
// mini stream in place, so Small and Inner still read. In the second, Big starts at 14, where the
// chain ends after one sector, and 512 bytes cannot hold its 5000.
const SharedCase kShared[] = {
    {"MiniStreamRunsIntoBig",
     [](Bytes& b, const GoodFile& g) { put32(b, fatEntry(g.miniStreamSector), g.bigUnits[0]); },
     "sectors 3-12 are shared by stream Root Entry and stream Big",
     {"Folder/Inner 300", "Big 5000", "Small 100"}},
    {"BigStartsInTheMiniStream",
     [](Bytes& b, const GoodFile& g) { put32(b, g.entries[1] + kSectorStart, g.miniStreamSector); },
     "sector 14 is shared by stream Root Entry and stream Big",
     {"Folder/Inner 300", "Big !its size is 5000 bytes, but its chain holds only 512", "Small 100"}},
    {"SmallStartsInInner",
     [](Bytes& b, const GoodFile& g) {
         // Parsed while the bytes are still undamaged, to learn where Inner starts, which GoodFile
         // does not record.
         Ref<ObjectStg> stg = parseBytes(b);
         // Small now starts at mini sector 2 and runs along Inner's chain to 6. Its 100 bytes need
         // just the first two, yet the whole chain counts as shared.
         put32(b, g.entries[2] + kSectorStart, stg->getStream(4)->getUnits()[0]);
     },
     "mini sectors 2-6 are shared by stream Small and stream Inner",
     {"Folder/Inner 300", "Big 5000", "Small 100"}},
};

class StgShared : public ::testing::TestWithParam<SharedCase> {};

TEST_P(StgShared, StreamsReadAlongTheirOwnChainsAndNothingIsWritten)
{
    Bytes bytes = goodFile().bytes;
    GetParam().damage(bytes, goodFile());
    olv::testing::TempDir dir;
    const String path = dir.writeBytes("shared.stg", bytes);
    std::vector<String> logged;
    ArchiveLogScope log([&](const String& line) { logged.push_back(line); });
    // Opened for writing on purpose: the refusal checked further down must come from the shared
    // sectors, not from a read-only opening.
    Ref<ObjectStg> stg = testing::openStg(path, true);
    ASSERT_TRUE(stg);
    EXPECT_NE(stg->getSharedUnits().indexOf(GetParam().shared), -1) << stg->getSharedUnits().str();
    // Opening a named file logs them; the structure view names them after the header.
    auto source = make<ByteArrayStream>(bytes);
    ParserStg parser;
    parser.setSource(static_cast<IByteArray*>(source.get()));
    ASSERT_TRUE(parser.parse("shared.stg"));
    // Comparing the whole list also shows that opening through openStg above logged nothing, since
    // the scope was already collecting lines then.
    EXPECT_EQ(logged, std::vector<String>{"shared.stg: " + stg->getSharedUnitsWarning()});
    ViewerStg viewer;
    viewer.setSource(static_cast<IByteArray*>(source.get()));
    Ref<ObjectStg> view = ref_cast<ObjectStg>(viewer.parse("shared.stg"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->get(1)->toString(), "Warning: " + stg->getSharedUnitsWarning());
    RootStgFileSet* root = testing::rootOf(stg);
    std::vector<std::string> read;
    for (const std::string& path : {"Folder/Inner", "Big", "Small"}) {
        workspace::DataFile* file = root->findDataFileByPath(String("/" + path));
        ASSERT_TRUE(file) << path;
        try {
            read.push_back(path + " " + std::to_string(testing::readStream(file).size()));
        } catch (const IOException& e) {
            const std::string why = e.getMessage().str();
            // Keeps the message from "its size" on, so that the expected lists need not repeat
            // what comes before it.
            read.push_back(path + " !" + why.substr(why.find("its size")));
        }
    }
    EXPECT_EQ(read, GetParam().tree);
    EXPECT_TRUE(root->findDataFile("Big")->isReadOnly());
    try {
        // Adding a stream that touches none of the shared sectors must be refused too, because the
        // rule covers the whole file.
        testing::writeStream(root, "Added", testing::pattern(10));
        FAIL() << "written";
    } catch (const Exception& e) {
        EXPECT_NE(e.getMessage().indexOf("is not changed: "), -1) << e.getMessage().str();
    }
    // Let go of the file before comparing, so that anything written on closing would show up as a
    // difference from the damaged input.
    stg = nullptr;
    EXPECT_TRUE(readFileBytes(path) == bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, StgShared, ::testing::ValuesIn(kShared),
                         [](const auto& info) { return std::string(info.param.label); });

// The baseline for the other tests: the undamaged image opens and lists fully, so a failure
// elsewhere comes from the damage and not from how the image was made.
TEST(StgDamaged, GoodFileWalks)
{
    Ref<ObjectStg> stg = parseBytes(goodFile().bytes);
    ASSERT_TRUE(stg);
    EXPECT_EQ(testing::listTree(testing::rootOf(stg)),
              (std::vector<std::string>{"Folder/", "Folder/Inner 300", "Big 5000", "Small 100"}));
}

// A size larger than its chain does not stop the file from opening. It is found when that one
// stream is opened: ten sectors of 512 bytes hold 5120, not 50000.
TEST(StgDamaged, SizeBeyondTheChainFailsWhenRead)
{
    Bytes bytes = goodFile().bytes;
    put32(bytes, goodFile().entries[1] + kStreamSize, 50000);
    Ref<ObjectStg> stg = parseBytes(bytes);
    ASSERT_TRUE(stg);
    try {
        testing::rootOf(stg)->findDataFile("Big")->openInputStream();
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_NE(e.getMessage().indexOf("its size is 50000 bytes, but its chain holds only 5120"), -1)
            << e.getMessage().str();
    }
    // The other streams still read.
    EXPECT_EQ(testing::readStream(testing::rootOf(stg)->findDataFile("Small")), testing::pattern(100, 2));
}

// State bits of 8 mean deflated only in a file this engine marked compressed; elsewhere they
// are another writer's own data.
TEST(StgDamaged, StateBitsEightInAPlainFileReadAsStored)
{
    Bytes bytes = goodFile().bytes;
    put32(bytes, goodFile().entries[1] + kUserFlags, static_cast<std::int32_t>(kDeflatedFlag));
    Ref<ObjectStg> stg = parseBytes(bytes);
    ASSERT_TRUE(stg);
    // Inflating these bytes could not give the pattern back, so equality shows that they were read
    // as stored.
    EXPECT_EQ(testing::readStream(testing::rootOf(stg)->findDataFile("Big")), testing::pattern(5000, 1));
}

// "S0006/" is shown cleaned up as "S0006_", the name of its sibling: each keeps its own bytes.
TEST(StgDamaged, ClashingShownNamesKeepTheirOwnBytes)
{
    Bytes bytes = goodFile().bytes;
    putName(bytes, goodFile().entries[1], u"S0006/");
    putName(bytes, goodFile().entries[2], u"S0006_");
    Ref<ObjectStg> stg = parseBytes(bytes);
    ASSERT_TRUE(stg);
    RootStgFileSet* root = testing::rootOf(stg);
    // The name that needed no cleaning keeps its plain form, although its entry has the higher
    // number; the cleaned one gets the suffix. The sizes 100 and 5000 tell the two apart.
    EXPECT_EQ(testing::listTree(root),
              (std::vector<std::string>{"Folder/", "Folder/Inner 300", "S0006_ 100", "S0006_ (2) 5000"}));
    EXPECT_EQ(testing::readStream(root->findDataFile("S0006_")), testing::pattern(100, 2));
    EXPECT_EQ(testing::readStream(root->findDataFile("S0006_ (2)")), testing::pattern(5000, 1));
}

// A file cut short on disk after it was opened fails when a stream reaches past its end.
TEST(StgDamaged, FileCutShortWhileOpenFailsWhenRead)
{
    olv::testing::TempDir dir;
    const String path = dir.writeBytes("cut.stg", goodFile().bytes);
    Ref<ObjectStg> stg = testing::openStg(path, false);
    ASSERT_TRUE(stg);
    const Bytes& good = goodFile().bytes;
    // Six blocks of 512 leave the header and sectors 0 to 4. Big's chain, 3 to 12, loses
    // everything from its third sector on, while the open object still holds the old layout.
    dir.writeBytes("cut.stg", Bytes(good.begin(), good.begin() + 512 * 6));
    EXPECT_THROW(testing::readStream(testing::rootOf(stg)->findDataFile("Big")), IOException);
}

TEST(StgDamaged, EveryTruncationFailsCleanly)
{
    const Bytes& good = goodFile().bytes;
    // Cuts at each length through the header and the start of the FAT, then every seventh. As 7 is
    // odd, the later cuts still fall at all positions within a four-byte field.
    for (std::size_t n = 0; n < good.size(); n += (n < 600 ? 1 : 7)) {
        SCOPED_TRACE(n);
        try {
            walk(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        } catch (const IOException&) {
        }
    }
}

TEST(StgDamaged, EveryChangedByteFailsCleanlyOrReads)
{
    // Every byte of the header, the FAT and the directory set to a few telling values.
    const Bytes& good = goodFile().bytes;
    // Three blocks of 512 are the header, the FAT in sector 0 and the first directory sector in
    // sector 1.
    for (std::size_t at = 0; at < 512 * 3 && at < good.size(); ++at)
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0xFE, 0xFF}) {
            // Copied anew for each value, so exactly one position differs from the good file at a
            // time.
            Bytes bytes = good;
            bytes[at] = value;
            try {
                // Reading without an exception is as good as an IOException here; the changed byte
                // may not matter, or may give another valid file. Any other exception fails the
                // test.
                walk(bytes);
            } catch (const IOException&) {
            }
        }
}

} // namespace
} // namespace olv::archives
