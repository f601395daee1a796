// The layout of a new compound file, the signature test and the record types of "Stg".
#include "archives/ArchivesClasses.h"
#include "archives/StgLayout.h"
#include "archives/StgRecords.h"
#include "archives/tests/StgTestFiles.h"

#include "binformats/DecoderInput.h"
#include "binformats/ParserByteArray.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RecordTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::archives {
namespace {

using olv::testing::TempDir;
using testing::Bytes;

// Low byte first, so 0xFFFE is stored as FE FF. `at` counts from the start of the file, and the
// caller must leave room for both bytes.
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low byte first again: 4096, or 0x1000, is stored as 00 10 00 00.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An empty file as the format's description gives it, written out field by field.
Bytes expectedNewFile()
{
    // The header and three sectors, 512 bytes each. Sector n starts at 512 * (n + 1), and whatever
    // isn't set below must be zero in the file.
    Bytes b(2048, 0);
    const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), b.begin());
    put16(b, 24, 0x003E);
    put16(b, 26, 3);
    put16(b, 28, 0xFFFE);
    // Sizes are given as powers of two: 9 for sectors of 512 bytes, and 6 on the next line for
    // mini sectors of 64.
    put16(b, 30, 9);
    put16(b, 32, 6);
    put32(b, 44, 1);          // fat_count
    put32(b, 48, 1);          // dir_start
    put32(b, 56, 4096);       // mini_stream_max
    put32(b, 60, 2);          // mini_fat_start
    put32(b, 64, 1);          // mini_fat_count
    put32(b, 68, 0xFFFFFFFE); // di_fat_start
    // The rest of the header is 109 slots of 4 bytes for the numbers of FAT sectors. All are
    // marked unused first, and then the first slot is set, so the order matters.
    for (std::size_t at = 76; at < 512; ++at)
        b[at] = 0xFF;
    put32(b, 76, 0); // FAT sector 0 lies at sector 0
    // Sector 0: the FAT.
    for (std::size_t at = 512; at < 1024; ++at)
        b[at] = 0xFF;
    // One FAT entry for each sector in use: sector 0 is marked as part of the FAT itself, while
    // sectors 1 and 2 are chains of a single sector that end at once. The fill above has to come
    // first.
    put32(b, 512, 0xFFFFFFFD);
    put32(b, 516, 0xFFFFFFFE);
    put32(b, 520, 0xFFFFFFFE);
    // Sector 1: the directory with "Root Entry".
    const char* name = "Root Entry";
    for (int i = 0; name[i]; ++i)
        put16(b, 1024 + 2 * i, static_cast<std::uint16_t>(name[i]));
    // The name's length in bytes with its closing zero: (10 + 1) * 2 = 22.
    put16(b, 1024 + 64, 22);
    // Type 5 is the root storage, and colour 1 on the next line is black.
    b[1024 + 66] = 5;
    b[1024 + 67] = 1;
    // No left sibling, no right sibling and, third, no child.
    put32(b, 1024 + 68, 0xFFFFFFFF);
    put32(b, 1024 + 72, 0xFFFFFFFF);
    put32(b, 1024 + 76, 0xFFFFFFFF);
    // No first sector, as the mini stream is still empty.
    put32(b, 1024 + 116, 0xFFFFFFFF);
    // Sector 2: the mini FAT, all free.
    for (std::size_t at = 1536; at < 2048; ++at)
        b[at] = 0xFF;
    return b;
}

TEST(StgLayout, NewFileIsByteExact)
{
    TempDir dir;
    const String path = dir.path("new.stg");
    ASSERT_TRUE(createStgFile(path));
    EXPECT_EQ(readFileBytes(path), expectedNewFile());
}

TEST(StgLayout, CreatingReplacesWhateverThePathHeld)
{
    TempDir dir;
    // At 5000 bytes the old file is longer than the 2048 of a new one, so any tail left in place
    // would show in the comparison.
    const String path = dir.write("old.doc", String(std::string(5000, 'x')));
    Ref<ObjectStg> stg = createStgFile(path);
    ASSERT_TRUE(stg);
    // Read while `stg` is still held: the new file must be complete on disk before anyone releases
    // it.
    EXPECT_EQ(readFileBytes(path), expectedNewFile());
    EXPECT_EQ(testing::listTree(testing::rootOf(stg)), std::vector<std::string>{});
    EXPECT_EQ(stg->getEntryName(0), "Root Entry");
    EXPECT_EQ(testing::rootOf(stg)->getDirName(), "Storage");
}

TEST(StgLayout, CreatingInAMissingFolderGivesNoneWithTheReason)
{
    TempDir dir;
    LastError error;
    EXPECT_FALSE(createStgFile(dir.path("no/such/folder.stg"), &error));
    EXPECT_THAT(error.getText().str(), ::testing::HasSubstr("No such file or directory"));
}

// Opening never creates or replaces: a missing path stays missing, a file that is no
// compound file keeps its bytes, and an existing compound file opens with what it holds.
TEST(StgLayout, OpeningTakesOnlyAnExistingCompoundFile)
{
    TempDir dir;
    LastError error;
    EXPECT_FALSE(openStgFile(dir.path("missing.stg"), &error));
    EXPECT_THAT(error.getText().str(), ::testing::HasSubstr("missing.stg: no such file"));
    // The failed open must not have left an empty file behind.
    EXPECT_FALSE(globalFileSystem().exists(dir.path("missing.stg")));

    // 600 bytes are more than a whole header, so the refusal rests on the content and not on a
    // file that is too short.
    const String text = dir.write("notes.txt", String(std::string(600, 'x')));
    EXPECT_FALSE(openStgFile(text, &error));
    EXPECT_THAT(error.getText().str(), ::testing::HasSubstr("not a compound file"));
    EXPECT_EQ(readFileBytes(text).size(), 600u);

    const String path = dir.path("kept.stg");
    {
        // The block releases the created file before the same path is opened again.
        Ref<ObjectStg> made = createStgFile(path);
        ASSERT_TRUE(made);
        made->setWritable(true);
        testing::rootOf(made)->getOrCreateFileSet("Folder");
    }
    Ref<ObjectStg> opened = openStgFile(path, &error);
    ASSERT_TRUE(opened) << error.getText().str();
    EXPECT_EQ(testing::listTree(testing::rootOf(opened)), std::vector<std::string>{"Folder/"});
}

TEST(StgLayout, AnyChangedSignatureByteIsNoCompoundFile)
{
    const Bytes good = expectedNewFile();
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // A fresh copy for each round, so that exactly one byte is wrong. Flipping a bit changes
        // the byte whatever its value.
        auto bytes = make<ByteArrayStream>(good);
        bytes->getMutableData()[i] ^= 0x20;
        EXPECT_FALSE(openStgByteArray(nullptr, static_cast<IByteArray*>(bytes.get())));
    }
    auto bytes = make<ByteArrayStream>(good);
    // The unchanged bytes open, which ties the refusals above to the flipped byte alone.
    EXPECT_TRUE(openStgByteArray(nullptr, static_cast<IByteArray*>(bytes.get())));
    EXPECT_FALSE(openStgByteArray(nullptr, nullptr));
    // A stream that answers no byte array.
    auto inflating = make<binformats::DecoderInput>();
    EXPECT_FALSE(openStgByteArray(nullptr, static_cast<InputStream*>(inflating.get())));
}

TEST(StgLayout, ParsedFileIsNamedAfterTheDataFile)
{
    auto bytes = make<ByteArrayStream>(expectedNewFile());
    auto file = make<workspace::DataFile>("archive.stg");
    Ref<ObjectStg> stg = openStgByteArray(file.get(), static_cast<IByteArray*>(bytes.get()));
    ASSERT_TRUE(stg);
    EXPECT_EQ(stg->getName(), "archive.stg");
    // The compound file is a container with its root folder as the one element.
    EXPECT_EQ(stg->size(), 1);
    EXPECT_EQ(stg->get(0), testing::rootOf(stg));
}

TEST(StgLayout, RecordTypesShowTheHeaderAndTheRootEntry)
{
    binformats::ParserByteArray parser; // the records must not need a parser of their own
    const StgRecords& records = stgRecords();
    EXPECT_EQ(records.header->getSize(), 512);
    EXPECT_EQ(records.fat->getSize(), 512);
    EXPECT_EQ(records.dirEntry->getSize(), 128);
    EXPECT_EQ(records.header->getFieldCount(), 19);
    EXPECT_EQ(records.dirEntry->getFieldCount(), 15);
    Namespace* ns = Namespace::getNamespace("Stg");
    ASSERT_TRUE(ns);
    // Asked for twice, the type must be the same object and not one built anew for each lookup.
    EXPECT_EQ(ns->findType("DirEntry"), ns->findType("DirEntry"));
    ASSERT_TRUE(ns->getEnum("StorageType"));
    EXPECT_EQ(*ns->getEnum("StorageType")->findName(5), "ROOT");
    EXPECT_EQ(*ns->getEnum("NodeColor")->findName(1), "black_node");

    const Bytes file = expectedNewFile();
    // The index of a value in the vector is the position of its field in the record, so the
    // numbers below shift if a field is added or removed.
    Ref<ObjectVector> header =
        binformats::createRecordVector(records.header, std::span(file).subspan(0, 512), false);
    ASSERT_EQ(header->size(), 19);
    EXPECT_EQ(header->getAs<ObjectPropValue>(3)->getValue(), 3);  // dll_version
    EXPECT_EQ(header->getAs<ObjectPropValue>(15)->getValue(), 1); // mini_fat_count
    // The directory is sector 1 and therefore starts at 512 * 2 = 1024; its first 128 bytes are
    // the root entry.
    Ref<ObjectVector> root =
        binformats::createRecordVector(records.dirEntry, std::span(file).subspan(1024, 128), false);
    ASSERT_EQ(root->size(), 15);
    EXPECT_EQ(root->getAs<ObjectPropValue>(1)->getValue(), 22);
    EXPECT_NE(root->getAs<ObjectPropValue>(2)->getValueText().indexOf("ROOT"), -1);
    EXPECT_EQ(root->getAs<ObjectPropValue>(4)->getValue(), -1); // left_sibling, signed
}

TEST(StgLayout, ClassesAreCreatedByName)
{
    registerArchivesClasses();
    // Repeated on purpose: registering a second time must do no harm.
    registerArchivesClasses();
    for (const char* name :
         {"StgBase", "StgFat", "StgSectorChain", "StgStream", "StgStorage", "StgMiniFat", "StgDirectory",
          "ObjectStg", "StgDataFile", "StgFileSet", "RootStgFileSet", "ParserStg"}) {
        SCOPED_TRACE(name);
        Ref<Object> object = globalRuntime().createObject(name);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->getClass()->getClassName(), name);
    }
    // A parser made by name has no input yet, so the source must be set before parse is called.
    auto parser = ref_cast<ParserStg>(globalRuntime().createObject("ParserStg"));
    auto bytes = make<ByteArrayStream>(expectedNewFile());
    parser->setSource(bytes.get());
    EXPECT_TRUE(ref_cast<ObjectStg>(parser->parse("by name")));
}

} // namespace
} // namespace olv::archives
