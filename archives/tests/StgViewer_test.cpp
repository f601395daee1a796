// The structure view of compound files: its pages in order, what each shows when opened, and
// files it refuses or shows with an error node.
#include "archives/StgLayout.h"
#include "archives/ViewerStg.h"
#include "archives/tests/StgTestFiles.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProperties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace olv::archives {
namespace {

using namespace stg;
using testing::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives null when the viewer refuses the bytes. The viewer and this function's reference to the
// source are gone on return, so pages opened later rest on what the ObjectStg itself keeps.
Ref<ObjectStg> viewBytes(const Bytes& bytes)
{
    auto source = make<ByteArrayStream>(bytes);
    ViewerStg viewer;
    viewer.setSource(static_cast<IByteArray*>(source.get()));
    return ref_cast<ObjectStg>(viewer.parse("t.stg"));
}

Ref<ObjectStg> viewFile(const String& path)
{
    auto file = make<FileInputStream>(path);
    ViewerStg viewer;
    viewer.setSource(static_cast<IByteArray*>(file.get()));
    return ref_cast<ObjectStg>(viewer.parse(path));
}

std::vector<std::string> textsOf(const VectorObject& list)
{
    std::vector<std::string> out;
    for (const Ref<Object>& o : list)
        out.push_back(o->toString().str());
    return out;
}

// Opens the first StgPage with that text. A missing page is recorded as a failure and gives an
// empty list rather than null, so callers can dereference the result and go on.
Ref<VectorObject> pageChildren(ObjectStg& stg, const char* name)
{
    for (const Ref<Object>& o : stg)
        if (o->toString() == name)
            if (auto* page = dynamic_cast<StgPage*>(o.get()))
                return page->getChildren();
    ADD_FAILURE() << "no page " << name;
    return make<VectorObject>();
}

// The length field counts bytes, not characters, and includes a two-byte terminator: "Root Entry"
// has 10 characters, so it stores 22. The terminator itself is not written, so the entry must be
// zeroed beforehand.
void putName(std::uint8_t* entry, std::u16string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        storeLE16(entry + 2 * i, name[i]);
    storeLE16(entry + kNameLength, static_cast<std::uint16_t>(2 * name.size() + 2));
}

// Three sectors written by hand: the directory in sector 0 (entries 0 and 2 in use, 1 and 3
// not) and the FAT in sector 1.
Bytes directoryFirstFile()
{
    // The 512-byte header comes before sector 0, so sector n starts at (n + 1) * 512: the
    // directory at 512, the FAT at 1024 and the free sector at 1536.
    Bytes b(4 * 512, 0);
    std::memcpy(b.data(), kSignature, sizeof kSignature);
    storeLE16(b.data() + kMinorVersion, 0x3E);
    storeLE16(b.data() + kDllVersion, 3);
    storeLE16(b.data() + kByteOrder, 0xFFFE);
    // Sizes are stored as powers of two: 1 << 9 gives 512-byte sectors, and 1 << 6 below gives
    // 64-byte mini sectors.
    storeLE16(b.data() + kSectorShift, 9);
    storeLE16(b.data() + kMiniSectorShift, 6);
    storeLE32(b.data() + kFatCount, 1);
    storeInt(b.data() + kDirStart, 0);
    storeLE32(b.data() + kMiniStreamMax, 4096);
    storeInt(b.data() + kMiniFatStart, kEndOfChain);
    storeInt(b.data() + kDiFatStart, kEndOfChain);
    // Marks every FAT slot in the header as unused before the first one is pointed at sector 1.
    std::memset(b.data() + kFatChain, 0xFF, 512 - kFatChain);
    storeInt(b.data() + kFatChain, 1);
    std::uint8_t* root = b.data() + 512;
    putName(root, u"Root Entry");
    root[kType] = kTypeRoot;
    for (int link : {kLeftSibling, kRightSibling})
        storeInt(root + link, kNoEntry);
    // The child link skips entry 1, so "A" is found only if the index is honoured and unused
    // entries are passed over.
    storeInt(root + kChild, 2);
    storeInt(root + kSectorStart, kEndOfChain);
    std::uint8_t* a = root + 2 * kEntrySize;
    putName(a, u"A");
    a[kType] = kTypeStream;
    for (int link : {kLeftSibling, kRightSibling, kChild})
        storeInt(a + link, kNoEntry);
    storeInt(a + kSectorStart, kEndOfChain);
    std::uint8_t* fat = b.data() + 1024;
    std::memset(fat, 0xFF, 512);
    // Sector 0 ends its chain, which makes the directory one sector long; sector 1 is marked as
    // the FAT itself. The other entries stay 0xFF, free.
    storeInt(fat, kEndOfChain);
    storeInt(fat + 4, kFatSector);
    // Sector 2 is free and lies after the directory: the trailing bytes.
    std::memset(b.data() + 1536, 0xAB, 512);
    return b;
}

TEST(StgViewer, ShowsTheRealFatSectorAndTheUsedEntriesOfAHandMadeFile)
{
    const Bytes bytes = directoryFirstFile();
    Ref<ObjectStg> stg = viewBytes(bytes);
    ASSERT_TRUE(stg);
    // No mini FAT; the bytes after the directory's only sector close the list.
    EXPECT_THAT(textsOf(*stg), ElementsAre("Header", "FAT", "Directory", "Streams", "1024 bytes at 0x400"));
    // The header must be followed to find the FAT: taking sector 0 for it would show the
    // directory's bytes and fail the comparison below.
    Ref<VectorObject> fat = pageChildren(*stg, "FAT");
    ASSERT_EQ(fat->size(), 1);
    auto* view = fat->getAs<ObjectProperties>(0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->toString(), "Fat");
    EXPECT_EQ(std::memcmp(view->getPointer(), bytes.data() + 1024, 512), 0) << "sector 1 is the FAT";
    EXPECT_THAT(textsOf(*pageChildren(*stg, "Directory")), ElementsAre("Root Entry", "A"));
    // The size fields were never set in the zeroed buffer, hence 0x0 for both.
    EXPECT_THAT(textsOf(*pageChildren(*stg, "Streams")), ElementsAre("Root Entry 0x0", "A 0x0"));
}

TEST(StgViewer, ShowsEveryMiniFatSectorAndEachStreamsUnits)
{
    olv::testing::TempDir dir;
    const String path = dir.path("mini.stg");
    {
        Ref<ObjectStg> stg = createStgFile(path);
        stg->setWritable(true);
        // 3 x 63 mini sectors: more than one mini FAT sector describes.
        for (const char* name : {"One", "Two", "Three"})
            testing::writeStream(testing::rootOf(stg), name, testing::pattern(4000));
        // 5000 bytes is over the 4096 limit for mini streams, so this one lies in ordinary
        // sectors.
        testing::writeStream(testing::rootOf(stg), "Big", testing::pattern(5000));
    }
    Ref<ObjectStg> stg = viewFile(path);
    ASSERT_TRUE(stg);
    EXPECT_THAT(textsOf(*stg),
                ::testing::IsSupersetOf({"Header", "FAT", "Mini FAT", "Directory", "Streams"}));
    const std::vector<std::int32_t>& chain = stg->getMiniFat()->getChain();
    // Each 4000-byte stream takes 63 mini sectors of 64 bytes, 189 in all. A 512-byte sector holds
    // 128 four-byte entries, so two are needed.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_THAT(textsOf(*pageChildren(*stg, "Mini FAT")),
                ElementsAre("Sector " + std::to_string(chain[0]), "Sector " + std::to_string(chain[1])));
    Ref<VectorObject> streams = pageChildren(*stg, "Streams");
    std::vector<std::string> names = textsOf(*streams);
    EXPECT_THAT(names, ::testing::Contains("Big 0x1388"));
    EXPECT_THAT(names, ::testing::Contains("One 0xfa0"));
    for (const Ref<Object>& o : *streams) {
        if (o->toString() == "Big 0x1388") {
            // 5000 bytes fill nine 512-byte sectors and part of a tenth; counted in 64-byte mini
            // sectors there would be 79. The Contains check above ensures that this branch is
            // reached.
            EXPECT_EQ(static_cast<StgStream&>(*o).getChildren()->size(), 10);
        }
    }
}

TEST(StgViewer, RefusesOtherBytesAndShowsDamageAsAnErrorNode)
{
    // 600 zero bytes are long enough for a header but lack the signature; the next case has only
    // the signature's first four bytes.
    EXPECT_FALSE(viewBytes(Bytes(600, 0)));
    EXPECT_FALSE(viewBytes(Bytes(kSignature, kSignature + 4)));

    // Entry 0 is no root entry: the file cannot be opened, no "Streams" page is made.
    Bytes bytes = directoryFirstFile();
    // Overwrites the type byte of entry 0, which starts right after the header; the rest of the
    // file stays well formed.
    bytes[512 + kType] = kTypeStorage;
    Ref<ObjectStg> stg = viewBytes(bytes);
    ASSERT_TRUE(stg);
    const std::vector<std::string> pages = textsOf(*stg);
    // Stops the test here on a wrong count, since pages[1] is read below.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], "Header");
    EXPECT_THAT(pages[1], HasSubstr("Error: directory entry 0 is not the root entry"));
}

TEST(StgViewer, BuildsAPageOnceWhenItIsFirstOpened)
{
    int builds = 0;
    auto stg = make<ObjectStg>();
    auto page = make<StgPage>("P", stg.get(), [&](ObjectStg&, VectorObject& out) {
        ++builds;
        out.add(make<ObjectVector>("x"));
    });
    EXPECT_EQ(builds, 0);
    // Both calls must give the same list object, not just equal contents, and the builder must run
    // in the first call only.
    EXPECT_EQ(page->getChildren().get(), page->getChildren().get());
    EXPECT_EQ(builds, 1);
    // A page whose file is gone says so.
    auto orphan = make<StgPage>("Q", make<ObjectStg>().get(), [](ObjectStg&, VectorObject&) {});
    // The temporary ObjectStg died at the end of the statement that made the page. The builder
    // adds nothing, so the single error text comes from the page itself.
    EXPECT_THAT(textsOf(*orphan->getChildren()), ElementsAre(HasSubstr("Error: ")));
}

} // namespace
} // namespace olv::archives
