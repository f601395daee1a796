// The ZIP readers and writer on archives made byte by byte: the entries and file set of
// ParserZip, the record view of ViewerZip, member reading with its checks, "decompress" and
// the archives ZipWriter makes.
#include "archives/ArchiveEntryName.h"
#include "archives/ObjectZip.h"
#include "archives/ZipFileSet.h"
#include "archives/ZipMember.h"
#include "archives/ZipWriter.h"
#include "archives/tests/ZipFixtures.h"

#include "workspace/MemFileSet.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>

#include <map>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// GoogleTest builds a new fixture for each test, so the lines checked in `log` come from that test
// alone. Within a test they gather over every parse, so a test that loops over cases sees the sum
// of all its cases.
class ZipTest : public ArchivesTest {
protected:
    LogCapture log;
};
// These four suites add nothing to ZipTest; they split the tests by subject so that one group can
// be run with a filter.
class ZipParser : public ZipTest {};
class ZipViewer : public ZipTest {};
class ZipMembers : public ZipTest {};
class ZipWriterTest : public ZipTest {};

// The name given here becomes the root folder's name and the prefix of log lines and error
// messages, so tests that expect "t.zip" depend on the default.
Ref<ObjectZip> parseZip(const Bytes& bytes, const String& name = "t.zip")
{
    return ref_cast<ObjectZip>(parseBytes<ParserZip>(bytes, name));
}

// Copies by iterator range, so zero bytes inside the data survive and count in comparisons.
std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Every folder (ending in "/") and file of the set with its bytes, or the error opening it.
void treeOf(workspace::FileSet* set, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        workspace::FileSet* sub = set->getFileSet(i);
        const std::string path = prefix + sub->getDirName().str() + "/";
        // A folder's key ends in "/", so a folder and a file of one name stay two entries in the
        // map. Folders are recorded even when nothing is in them.
        out[path] = "";
        treeOf(sub, path, out);
    }
    for (int i = 0; i < set->getFileCount(); ++i) {
        workspace::DataFile* file = set->getFile(i);
        std::string content;
        try {
            Ref<InputStream> in = file->openInputStream();
            content = in ? text(readAll(*in)) : "<none>";
        } catch (const Throwable& e) {
            content = "<" + e.getMessage().str() + ">";
        }
        out[prefix + file->getFileName().str()] = content;
    }
}

// The map sorts its keys and holds one value for each, so comparing it says nothing of list order
// or of a name listed twice. orderOf prints the lists themselves for that.
std::map<std::string, std::string> treeOf(const Ref<ObjectZip>& zip)
{
    std::map<std::string, std::string> out;
    treeOf(zip->getRootFileSet(), "", out);
    return out;
}

// Lists one level only, in the node's own order; nested nodes have to be passed in by themselves.
std::vector<std::string> childNames(ObjectVector* node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node->size(); ++i)
        names.push_back(node->get(i)->toString().str());
    return names;
}

// Takes the same bytes as parseZip but gives the record tree: the children of the root are
// entries, directory records and blocks of bytes that belong to no record.
Ref<ObjectByteArray> view(const Bytes& bytes)
{
    return ref_cast<ObjectByteArray>(parseBytes<ViewerZip>(bytes, "t.zip"));
}

TEST_F(ZipParser, AnEmptyArchiveHasNoEntries)
{
    const Bytes empty = zipArchive({});
    // With no entries the archive is the end record alone, whose fixed part is 22 bytes when it
    // has no comment.
    ASSERT_EQ(empty.size(), 22u);
    Ref<ObjectZip> zip = parseZip(empty);
    EXPECT_EQ(zip->getEntries()->size(), 0);
    EXPECT_EQ(zip->getRootFileSet()->getDirName(), "t.zip");
    EXPECT_TRUE(treeOf(zip).empty());
    EXPECT_THAT(childNames(view(empty).get()), ElementsAre("EndOfCentralDir"));
}

TEST_F(ZipParser, NamesMakeFoldersAndFiles)
{
    const std::map<std::string, std::string> expected = {
        {"pics/", ""}, {"pics/icons/", ""}, {"pics/readme.txt", "read me"}};
    // "pics/" has no entry of its own and must come from the paths of the others. Entering the
    // folder entry first and then last shows that the tree does not depend on which entry creates
    // "pics/".
    for (bool folderFirst : {true, false}) {
        SCOPED_TRACE(folderFirst);
        std::vector<ZipSpec> entries = {ZipSpec("pics/readme.txt", bytesOf("read me"), 8)};
        entries.insert(folderFirst ? entries.begin() : entries.end(), ZipSpec("pics/icons/"));
        EXPECT_EQ(treeOf(parseZip(zipArchive(entries))), expected);
    }
    // Empty files stay files of 0 bytes; "." and empty segments collapse.
    EXPECT_EQ(
        treeOf(parseZip(zipArchive({ZipSpec("./a//empty.txt"), ZipSpec("b\\c.txt", bytesOf("c"))}))),
        (std::map<std::string, std::string>{{"a/", ""}, {"a/empty.txt", ""}, {"b/", ""}, {"b/c.txt", "c"}}));
}

TEST_F(ZipParser, TheLaterOfTwoEntriesOfOneNameIsTheFile)
{
    Ref<ObjectZip> zip =
        parseZip(zipArchive({ZipSpec("a.txt", bytesOf("first")), ZipSpec("a.txt", bytesOf("second"), 8)}));
    // Both entries stay in the entry list; just the file tree is reduced to one file, which reads
    // the second entry.
    EXPECT_EQ(zip->getEntries()->size(), 2);
    EXPECT_EQ(treeOf(zip), (std::map<std::string, std::string>{{"a.txt", "second"}}));
}

// The tree in its lists' order, each file with its entry.
void orderOf(workspace::FileSet* set, const std::string& indent, std::string& out)
{
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        out += indent + set->getFileSet(i)->getDirName().str() + "/\n";
        orderOf(set->getFileSet(i), indent + "  ", out);
    }
    for (int i = 0; i < set->getFileCount(); ++i) {
        auto* file = dynamic_cast<ZipDataFile*>(set->getFile(i));
        // The entry index tells which of several entries with one name a file reads. "?" marks a
        // file that is not a ZipDataFile, so a wrong type shows up as a difference in the text.
        out += indent +
               (file ? file->getFileName().str() + " #" + std::to_string(file->getEntryIndex()) : "?") + "\n";
    }
}

TEST_F(ZipParser, TheTreeIsTheOneEntriesMakeOneByOne)
{
    // Out of order, equal but for case, repeated, a file and a folder of one name, folders met
    // before, after and between their files, names that clean to others, names left out.
    const std::vector<std::string> names = {
        "b/Zeta.txt", "b/alpha.txt", "b/Alpha.txt", "b/alpha.txt",  "B/x",        "a/",
        "a/b/c/",     "a/b/c/d.txt", "a\\b\\e.txt", "./a//b/f",     "b/beta/",    "b/beta",
        "Makefile",   "makefile",    "MAKEFILE",    "z/y/x/w.txt",  "z/y/",       "a-b/c",
        "a.b",        "a_b",         "a b",         "\xc3\xa9.txt", "E.txt",      "e.txt",
        "../evil",    "/abs",        "c/./d/../e",  "./",           "b/Zeta.txt", "a/b/c/d.txt"};
    std::vector<ZipSpec> specs;
    for (const std::string& name : names)
        specs.emplace_back(name);
    Ref<ObjectZip> zip = parseZip(zipArchive(specs));
    // What each entry makes when entered alone through the workspace's own calls.
    auto expected = make<RootZipFileSet>("t.zip");
    // The hand-made root is tied to the same archive as the parsed one, so that both trees refer
    // to the same entries by index.
    ZipFileSetType::setArchive(expected.get(), zip.get());
    // The index counts all names, including those left out, because it must match the entry's
    // position in the archive. A repeated name finds the file already made and overwrites its
    // index: "b/Zeta.txt" first gets 0 and ends with 28. Names that clean to neither a folder nor
    // a file are skipped.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const EntryPath path = cleanEntryName(names[i]);
        if (path.kind == EntryPath::Folder)
            expected->getOrCreateFileSetByPath(path.path);
        else if (path.kind == EntryPath::File)
            dynamic_cast<ZipDataFile&>(*expected->getOrCreateDataFileByPath(path.path))
                .setEntryIndex(static_cast<int>(i));
    }
    std::string ours, theirs;
    orderOf(zip->getRootFileSet(), "", ours);
    orderOf(expected.get(), "", theirs);
    EXPECT_EQ(ours, theirs);
    // Comparing the two trees would not notice a mistake they share, so one result is fixed by
    // hand: "b/alpha.txt" is at index 1 and index 3, and the later one must win. The two leading
    // spaces place it one folder below the root.
    EXPECT_THAT(ours, HasSubstr("  alpha.txt #3\n"));
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(ZipParser, EntriesComeFromTheCentralDirectory)
{
    // The payload contains the signature of a local header, which must not be taken for the start
    // of another entry when the archive is read without its directory.
    const Bytes payload = bytesOf(std::string(3000, 'x') + "PK\x03\x04 inside the data");
    struct Case {
        const char* name;
        ZipArchiveOptions options;
    };
    // The options are the bytes before the first entry, whether the central directory is written,
    // and the bytes at the end. The third case has no directory, so the entries have to be found
    // by walking forward from the start.
    const Case cases[] = {
        {"Central", {}},
        {"CommentAndPrefix", {"#!/bin/sh stub\n", true, ""}},
        {"CutOff: forward walk", {"", false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipSpec described("described.txt", payload, 8);
        // A data descriptor puts the checksum and sizes after the data, so a forward walk has to
        // find where the data ends. It is tried on both a deflated and a stored entry.
        described.descriptor = true;
        ZipSpec stored("stored.bin", pattern(100, 3));
        stored.descriptor = true;
        ZipSpec big("big.bin", pattern(500, 4), 8);
        big.zip64 = true;
        const Bytes archive =
            zipArchive({described, stored, big, ZipSpec("last.txt", bytesOf("last"))}, c.options);
        Ref<ObjectZip> zip = parseZip(archive);
        EXPECT_EQ(treeOf(zip), (std::map<std::string, std::string>{{"described.txt", text(payload)},
                                                                   {"stored.bin", text(pattern(100, 3))},
                                                                   {"big.bin", text(pattern(500, 4))},
                                                                   {"last.txt", "last"}}));
    }
    // One line for three cases: the first two found the central directory, and only the last fell
    // back to the walk.
    EXPECT_THAT(log.lines, ElementsAre(HasSubstr("t.zip: no central directory found")));
}

TEST_F(ZipParser, DisagreeingEntriesAreLeftOutAndTheOthersStay)
{
    // Each bad entry breaks one rule: the local name differs from the central one, the local
    // method differs, the local offset lies far past the end of this small archive, or the name
    // climbs above the root. The log is expected in the same order as the entries.
    ZipSpec renamed("a.txt", bytesOf("a"));
    renamed.localName = "b.txt";
    ZipSpec method("m.txt", bytesOf("m"), 8);
    method.localMethod = 0;
    ZipSpec outside("o.txt", bytesOf("o"));
    outside.localOffset = 0x7FFFFFF0;
    ZipSpec climbing("../../evil", bytesOf("e"));
    Ref<ObjectZip> zip =
        parseZip(zipArchive({renamed, method, outside, climbing, ZipSpec("good.txt", bytesOf("good"))}));
    EXPECT_EQ(treeOf(zip), (std::map<std::string, std::string>{{"good.txt", "good"}}));
    EXPECT_THAT(
        log.lines,
        ElementsAre(
            HasSubstr("\"a.txt\" left out: its local header names \"b.txt\""),
            HasSubstr(
                "\"m.txt\" left out: its local header gives compression method 0, the central directory 8"),
            HasSubstr("\"o.txt\" left out: no local header at offset 0x7ffffff0"),
            HasSubstr("\"../../evil\" left out: its name climbs out")));
}

TEST_F(ZipMembers, EachCheckNamesTheEntryAndWhy)
{
    struct Case {
        const char* name;
        ZipSpec spec;
        const char* error;
    };
    // Takes the spec by value and returns the changed copy, so each row of the table can spoil one
    // field inline.
    auto with = [](ZipSpec s, auto change) {
        change(s);
        return s;
    };
    // `size` and `crc` replace the values the archive declares while the data stays as it is.
    // "data" has 4 bytes, so declaring 5 tests the short result and declaring 3 the long one.
    // 0xF0000000 is 4026531840, which fits the unsigned 32-bit field but is beyond 2 GiB and would
    // be negative as a signed int.
    const Case cases[] = {
        {"Method12", ZipSpec("bz.txt", bytesOf("x"), 12), "entry \"bz.txt\": compression method 12"},
        {"Encrypted", with(ZipSpec("e.txt", bytesOf("x")), [](ZipSpec& s) { s.flags = 1; }),
         "\"e.txt\": encrypted"},
        {"WrongCrc", with(ZipSpec("c.txt", bytesOf("data"), 8), [](ZipSpec& s) { s.crc = 1; }),
         "does not match the stored 0x00000001"},
        {"StoredWrongCrc", with(ZipSpec("s.txt", bytesOf("data")), [](ZipSpec& s) { s.crc = 1; }),
         "does not match the stored 0x00000001"},
        {"InflatesToLess", with(ZipSpec("l.txt", bytesOf("data"), 8), [](ZipSpec& s) { s.size = 5; }),
         "it inflates to 4 bytes, not the 5 it declares"},
        {"InflatesToMore", with(ZipSpec("m.txt", bytesOf("data"), 8), [](ZipSpec& s) { s.size = 3; }),
         "it inflates to more than the 3 bytes it declares"},
        {"DeclaresPast2GiB",
         with(ZipSpec("huge.bin", pattern(1024, 1), 8), [](ZipSpec& s) { s.size = 0xF0000000; }),
         "its 4026531840 bytes are too large for an in-memory file (2 GiB)"},
        {"StoredSizesDiffer", with(ZipSpec("d.txt", bytesOf("data")), [](ZipSpec& s) { s.size = 9; }),
         "stored with 4 bytes of data for 9 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing must accept all of these entries and still list the file; the checks run when
        // the file is opened, so the error appears there.
        Ref<ObjectZip> zip = parseZip(zipArchive({c.spec}));
        workspace::DataFile* file = zip->getRootFileSet()->getFile(0);
        try {
            file->openInputStream();
            ADD_FAILURE() << "opened";
        } catch (const EFormat& e) {
            EXPECT_THAT(e.getMessage().str(), HasSubstr("t.zip: "));
            EXPECT_THAT(e.getMessage().str(), HasSubstr(c.error));
        }
    }
}

TEST_F(ZipMembers, StoredAndDeflatedEntriesOpenAsTheirBytes)
{
    const Bytes data = pattern(200000, 7);
    // The same data goes in stored and deflated, so both ways of reading must give equal bytes.
    // "e" is deflated with no content: its size is 0, unlike the -1 of a file that has no entry.
    Ref<ObjectZip> zip =
        parseZip(zipArchive({ZipSpec("s", data), ZipSpec("d", data, 8), ZipSpec("e", {}, 8)}));
    workspace::FileSet* root = zip->getRootFileSet();
    for (const char* name : {"s", "d"}) {
        workspace::DataFile* file = root->findDataFile(name);
        EXPECT_TRUE(readAll(*file->openInputStream()) == data) << name;
        EXPECT_EQ(file->getSize(), 200000);
        EXPECT_EQ(file->getFileInfo()->getSize(), 200000);
        EXPECT_TRUE(file->exists());
        EXPECT_TRUE(file->isReadOnly());
    }
    EXPECT_EQ(root->findDataFile("e")->getSize(), 0);
    EXPECT_TRUE(root->findDataFile("e")->exists()) << "an empty file is a file";
}

TEST_F(ZipMembers, RenamedFilesReadTheSameEntryAndNamedOnesHaveNone)
{
    Ref<ObjectZip> zip = parseZip(zipArchive({ZipSpec("dir/a.txt", bytesOf("a"))}));
    workspace::FileSet* root = zip->getRootFileSet();
    // The file finds its data through its entry index and not through its name, so renaming it in
    // the tree leaves its content readable.
    root->findDataFileByPath("/dir/a.txt")->rename("b.txt");
    EXPECT_EQ(treeOf(zip), (std::map<std::string, std::string>{{"dir/", ""}, {"dir/b.txt", "a"}}));
    // A file created by name in the set has no entry. It reports this through a null stream, size
    // -1 and a null result from decompressZipDataFile, so callers must test for null instead of
    // relying on an exception.
    Ref<workspace::DataFile> made = root->getOrCreateDataFile("new.txt");
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->openInputStream());
    EXPECT_EQ(made->getSize(), -1);
    EXPECT_FALSE(made->exists());
    EXPECT_FALSE(decompressZipDataFile(made.get()));
    EXPECT_FALSE(root->findFileSet("dir")->moveFileSet(root->findFileSet("dir"))) << "not into itself";
}

TEST_F(ZipMembers, DecompressingTwiceGivesTwoFilesInOneSet)
{
    Ref<ObjectZip> zip = parseZip(zipArchive({ZipSpec("dir/a.txt", bytesOf("alpha"), 8)}));
    workspace::DataFile* file = zip->getRootFileSet()->findDataFileByPath("/dir/a.txt");
    Ref<workspace::MemDataFile> first = decompressZipDataFile(file);
    Ref<workspace::MemDataFile> second = decompressZipDataFile(file);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // The decompressed file carries the full path as its name, since it lies directly under one
    // flat set and its folder would otherwise be lost.
    EXPECT_EQ(first->getFileName(), "dir/a.txt");
    EXPECT_EQ(text(readAll(*second->openInputStream())), "alpha");
    EXPECT_EQ(first->getParent(), second->getParent());
    EXPECT_EQ(first->getParent(), zip->getDecompressedSet());
    EXPECT_EQ(zip->getDecompressedSet()->getDirName(), "Zip Decompressed");
    // Both files name the set as their parent, but the set does not list them. Code that goes
    // through the set's files will not find them; the returned references are what leads to them.
    EXPECT_EQ(zip->getDecompressedSet()->getFileCount(), 0);
}

// Records by hand: a ZIP64 end record with the given size field, its locator and the end record.
Bytes zip64Ending(std::uint64_t sizeField, std::size_t extensible)
{
    // The fixed record is 56 bytes: 4 of signature, 8 of size field and 44 of other fields. The
    // size field is 64 bits wide, but just its low half is written at offset 4; the high half
    // stays zero from the fill, which is enough for these small sizes.
    Bytes out(56 + extensible, 0);
    put32(out, 0, 0x06064B50);
    put32(out, 4, static_cast<std::uint32_t>(sizeField));
    Bytes locator(20, 0);
    put32(locator, 0, 0x07064B50);
    append(out, locator);
    Bytes end(22, 0);
    put32(end, 0, 0x06054B50);
    append(out, end);
    return out;
}

TEST_F(ZipViewer, ShowsTheRecordsInFileOrder)
{
    ZipSpec described("d.txt", bytesOf("described"), 8);
    described.descriptor = true;
    ZipSpec big("big", bytesOf("zip64"));
    big.zip64 = true;
    // The four bytes before the first entry get no node in the view, whereas the 14 after the end
    // record are shown as a block with their offset.
    const Bytes archive = zipArchive({described, big}, {"PK00", true, "trailing bytes"});
    Ref<ObjectByteArray> root = view(archive);
    EXPECT_THAT(childNames(root.get()),
                ElementsAre("d.txt", "big", "CentralDir", "CentralDir", "EndOfCentralDir",
                            "14 bytes at 0x" + String::format("%zx", archive.size() - 14).str()));
    auto* first = root->getAs<ObjectVector>(0);
    EXPECT_THAT(childNames(first), ElementsAre("FileHeader", "file_data"));
    // The descriptor written here takes 16 bytes: a signature, the CRC and two sizes of 4 bytes
    // each. The viewer counts them as part of the data span, so its length is not the compressed
    // size alone.
    EXPECT_EQ(first->getAs<ObjectBinaryVector>(1)->getLength(), rawDeflate(bytesOf("described")).size() + 16)
        << "the span holds the descriptor";
    auto* second = root->getAs<ObjectVector>(1);
    // The ZIP64 sizes are kept in an extra field, so this entry has a node between its header and
    // its data.
    EXPECT_THAT(childNames(second), ElementsAre("FileHeader", "Extra Field", "file_data"));
    EXPECT_EQ(second->getAs<ObjectVector>(1)->getAs<ObjectProperties>(0)->getType()->getName(),
              "ExtraHeader");
}

// The size field leaves out the signature and itself: a plain record says 44, and only what
// lies beyond that is extensible data.
TEST_F(ZipViewer, Zip64EndRecordsSizeFieldLeavesOutItsFirstTwelveBytes)
{
    struct Case {
        std::uint64_t sizeField;
        std::vector<std::string> children;
    };
    // 88 means 88 - 44 = 44 extensible bytes in a record of 100 bytes. Taking 88 for the whole
    // record would leave 88 - 56 = 32, so the block's length shows which reading was used.
    for (const Case& c : {Case{44, {}}, Case{88, {"zip64_extensible_data_sector"}}}) {
        SCOPED_TRACE(c.sizeField);
        Ref<ObjectByteArray> root = view(zip64Ending(c.sizeField, c.sizeField - 44));
        ASSERT_THAT(childNames(root.get()),
                    ElementsAre("Zip64EndOfCentralDir", "Zip64EndOfCentralDirLocator", "EndOfCentralDir"));
        auto* node = root->getAs<ObjectVector>(0);
        // The fixed fields make ten children, which puts the extensible data, when present, at
        // index 10.
        EXPECT_EQ(node->size(), 10 + static_cast<int>(c.children.size()));
        if (!c.children.empty()) {
            auto* block = node->getAs<ObjectBinaryVector>(10);
            EXPECT_EQ(block->getName(), "zip64_extensible_data_sector");
            EXPECT_EQ(block->getLength(), 44u);
        }
    }
}

TEST_F(ZipViewer, CutAndForeignBytesShowAsOneBlock)
{
    // 20 bytes end inside the 30-byte fixed part of the local header, so no record is complete and
    // the whole input becomes one block.
    const Bytes archive = zipArchive({ZipSpec("a.txt", bytesOf("aaaa"))});
    Ref<ObjectByteArray> cut = view(Bytes(archive.begin(), archive.begin() + 20));
    EXPECT_THAT(childNames(cut.get()), ElementsAre("20 bytes at 0x0"));
    Ref<ObjectByteArray> foreign = view(bytesOf("not an archive"));
    EXPECT_THAT(childNames(foreign.get()), ElementsAre("14 bytes at 0x0"));
    EXPECT_EQ(parseZip(bytesOf("not an archive"))->getEntries()->size(), 0);
}

TEST_F(ZipWriterTest, WritesFoldersFilesAndTheirChecks)
{
    TempDir dir;
    dir.mkdir("tree");
    auto empty = diskRoot(dir.path("tree"));
    writeZipFile(empty.get(), dir.path("empty.zip"));
    // Compared byte for byte with the fixture's archive, so an empty folder must give a bare end
    // record without an entry for the root itself.
    EXPECT_TRUE(readFileBytes(dir.path("empty.zip")) == zipArchive({}));

    dir.write("tree/a.txt", "alpha");
    dir.write("tree/sub/deeper/b.txt", "beta");
    dir.write("tree/\xc3\xa9t\xc3\xa9.txt", "");
    writeZipFile(diskRoot(dir.path("tree")).get(), dir.path("t.zip"));
    const Bytes bytes = readFileBytes(dir.path("t.zip"));
    Ref<ObjectZip> zip = parseZip(bytes);
    EXPECT_EQ(treeOf(zip), (std::map<std::string, std::string>{{"a.txt", "alpha"},
                                                               {"sub/", ""},
                                                               {"sub/deeper/", ""},
                                                               {"sub/deeper/b.txt", "beta"},
                                                               {"\xc3\xa9t\xc3\xa9.txt", ""}}));
    std::vector<std::string> names;
    for (int i = 0; i < zip->getEntries()->size(); ++i) {
        const ZipEntryInfo& info = zip->getEntries()->getAs<ZipFile>(i)->getInfo();
        names.push_back(info.name);
        // Flag 0x800 marks a name as UTF-8. It must be set for the accented name, the one that
        // starts with byte 0xC3, and clear for the ASCII names.
        EXPECT_EQ((info.flags & 0x800) != 0, info.name[0] == '\xc3') << info.name;
        EXPECT_NE(info.date, 0x21) << "the file's own date, not 1980";
    }
    // At each level files come before subfolders, and a folder's own entry comes before its
    // content.
    EXPECT_THAT(names,
                ElementsAre("a.txt", "\xc3\xa9t\xc3\xa9.txt", "sub/", "sub/deeper/", "sub/deeper/b.txt"));
}

TEST_F(ZipWriterTest, DosTimesAndTheEntryLimit)
{
    // The date is in the upper 16 bits and the time in the lower. DOS dates start in 1980, so time
    // 0, which is 1970, is raised to 1 January 1980: date 0x21 is year 0, month 1, day 1.
    EXPECT_EQ(dosDateTime(0), 0x00210000u) << "before 1980";
    const std::uint32_t t = dosDateTime(1700000000);
    // The top 7 bits hold the years since 1980, here 43. The moment is in November 2023, so the
    // local time zone cannot change the year.
    EXPECT_EQ(t >> 25, 2023u - 1980u);
    // The entry count in the plain end record is a 16-bit field, and 65535 is its largest value.
    EXPECT_EQ(ZipWriter::kMaxEntries, 65535u);
}

} // namespace
} // namespace olv::archives
