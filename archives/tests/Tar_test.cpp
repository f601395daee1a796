// Tar archives walked, browsed as file sets, shown and written.
#include "archives/ArchiveEntryName.h"
#include "archives/ObjectTar.h"
#include "archives/TarWalker.h"
#include "archives/TarWriter.h"
#include "archives/tests/GzipTarFixtures.h"

#include "workspace/MemFileSet.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::TempDir;
using ::testing::HasSubstr;
using workspace::DataFile;
using workspace::FileSet;
using workspace::MemDataFile;
using workspace::RootMemFileSet;

using TarTest = ArchivesTest;

Ref<ObjectTar> parseTar(const Bytes& bytes, const String& name = "t.tar")
{
    return ref_cast<ObjectTar>(parseBytes<ParserTar>(bytes, name));
}

// The file at the path in the archive's set, as text; "(none)" when there is none.
std::string fileText(ObjectTar& tar, const String& path)
{
    DataFile* file = tar.getRootFileSet()->findDataFileByPath("/" + path);
    if (!file)
        return "(none)";
    const Bytes bytes = readStream(file);
    return std::string(bytes.begin(), bytes.end());
}

struct NumberCase {
    const char* name;
    std::string field;
    bool base256;
    std::optional<std::uint64_t> value;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

// What other tools write, and what must not pass for a number.
const NumberCase kNumberCases[] = {
    {"ZeroPaddedWithNul", std::string("0000644\0", 8), false, 0644},
    {"BlankPaddedNoNul", "    1750", false, 01750},
    {"EndedByBlank", std::string("000012 \0", 8), false, 012},
    {"ElevenDigitsMaxSize", std::string("77777777777\0", 12), true, 077777777777ull},
    {"TwelveDigitsFillTheField", "777777777777", true, 0777777777777ull},
    {"AllNulIsZero", std::string(8, '\0'), false, 0},
    {"DigitEight", "0000008\0", false, std::nullopt},
    {"LetterAfterDigits", std::string("12a\0", 4), false, std::nullopt},
    {"Base256Size", std::string("\x80\0\0\0\0\0\0\x02\0\0\0\x01", 12), true, 0x200000001ull},
    {"Base256NotForChecksum", std::string("\x80\0\0\0\0\0\0\x01", 8), false, std::nullopt},
    {"NegativeBase256", std::string("\xff\xff\xff\xff\xff\xff\xff\xfe", 8), true, std::nullopt},
};

class TarNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TarNumber, ReadsStrictly)
{
    const std::string& f = GetParam().field;
    const Bytes field(f.begin(), f.end());
    EXPECT_EQ(parseTarNumber(field, GetParam().base256), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Tar, TarNumber, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    std::string stored;
    EntryPath::Kind kind;
    const char* path;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

const NameCase kNameCases[] = {
    {"Plain", "src/main.c", EntryPath::File, "src/main.c"},
    {"DotAndEmptySegmentsCollapse", "./a//./b", EntryPath::File, "a/b"},
    {"FolderEntry", "src/", EntryPath::Folder, "src"},
    {"OnlyDots", "./", EntryPath::Nothing, ""},
    {"ThreeDotsIsAName", "a/...", EntryPath::File, "a/..."},
    {"ParentSegment", "../../x", EntryPath::Refused, ""},
    {"ParentInTheMiddle", "a/../../b", EntryPath::Refused, ""},
    {"ParentWithBackslashes", "a\\..\\..\\b", EntryPath::Refused, ""},
    {"Absolute", "/etc/x", EntryPath::Refused, ""},
    {"AbsoluteBackslash", "\\etc\\x", EntryPath::Refused, ""},
    {"DrivePrefix", "C:x", EntryPath::Refused, ""},
    {"Nul", std::string("a\0b", 3), EntryPath::Refused, ""},
};

class TarEntryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TarEntryName, StaysInsideTheArchive)
{
    const EntryPath path = cleanEntryName(GetParam().stored);
    EXPECT_EQ(path.kind, GetParam().kind);
    if (path.kind != EntryPath::Refused)
        EXPECT_EQ(path.path, GetParam().path);
    else
        EXPECT_FALSE(path.reason.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tar, TarEntryName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarTest, EntriesBecomeFilesOfTheSet)
{
    const std::string hundred(100, 'n');
    TarSpec folder("src/", {}, '5');
    TarSpec empty("empty.txt");
    TarSpec longName(hundred, bytesOf("100"));
    const Bytes archive =
        tarArchive({folder, TarSpec("src/main.c", bytesOf("int main;\n")), empty, longName});
    auto tar = parseTar(archive, "demo.tar");
    ASSERT_TRUE(tar);
    RootMemFileSet* root = tar->getRootFileSet();
    EXPECT_EQ(root->getDirName(), "demo.tar");
    EXPECT_EQ(root->getAttachment(), tar.get());

    ASSERT_EQ(tar->getEntries()->size(), 4);
    auto* main = tar->getEntries()->getAs<TarFile>(1);
    EXPECT_EQ(main->getSize(), 10u);
    EXPECT_EQ(tar->getEntries()->getAs<TarFile>(2)->getHeaderOffset(), main->getHeaderOffset() + 1024)
        << "the next header follows the 10 bytes rounded up to a block";
    EXPECT_EQ(fileText(*tar, "src/main.c"), "int main;\n");
    EXPECT_EQ(root->getFileSetCount(), 1) << "the folder comes from its file, not from its own entry";
    DataFile* emptyFile = root->findDataFile("empty.txt");
    ASSERT_TRUE(emptyFile);
    EXPECT_EQ(static_cast<MemDataFile*>(emptyFile)->getDataSize(), 0u);
    EXPECT_EQ(fileText(*tar, String(hundred)), "100") << "a name filling its 100 bytes";
}

// The name of an entry comes from the ustar prefix, a GNU long name or a pax path, and a pax
// size replaces the header's.
TEST_F(TarTest, LongNamesComeFromPrefixLongNameOrPax)
{
    const std::string deep = std::string(120, 'd') + "/file.txt";
    TarSpec prefixed("file.txt", bytesOf("prefix"));
    prefixed.prefix = std::string(120, 'd');
    TarSpec gnuName("././@LongLink", bytesOf("gnu/" + std::string(150, 'g') + '\0'), 'L');
    TarSpec gnuEntry("gnu/ggg", bytesOf("long link"));
    gnuEntry.ustar = false;
    TarSpec paxSized("cut", bytesOf("twelve bytes"));
    paxSized.size = "00000000003";
    TarSpec afterPax("plain.txt", bytesOf("plain"));
    TarSpec v7Prefix("v7.txt", bytesOf("v7"));
    v7Prefix.ustar = false;
    v7Prefix.prefix = "ignored";
    const Bytes archive = tarArchive({prefixed, gnuName, gnuEntry,
                                      paxEntry({{"path", "pax/" + std::string(200, 'p')}, {"size", "12"}}),
                                      paxSized, afterPax, v7Prefix});
    auto tar = parseTar(archive);
    ASSERT_TRUE(tar);
    EXPECT_EQ(fileText(*tar, String(deep)), "prefix");
    EXPECT_EQ(fileText(*tar, String("gnu/" + std::string(150, 'g'))), "long link");
    EXPECT_EQ(fileText(*tar, String("pax/" + std::string(200, 'p'))), "twelve bytes");
    EXPECT_EQ(fileText(*tar, "plain.txt"), "plain") << "pax records hold for one entry only";
    EXPECT_EQ(fileText(*tar, "v7.txt"), "v7") << "only a POSIX header has a prefix";
}

TEST_F(TarTest, LinksDevicesAndFifosMakeNoFile)
{
    TarSpec hard("hard", {}, '1');
    hard.linkname = "a.txt";
    TarSpec soft("soft", {}, '2');
    soft.linkname = "/";
    const Bytes archive =
        tarArchive({TarSpec("a.txt", bytesOf("a")), hard, soft, TarSpec("chr", {}, '3'),
                    TarSpec("blk", {}, '4'), TarSpec("fifo", {}, '6'), TarSpec("soft/x", bytesOf("x"))});
    auto tar = parseTar(archive);
    ASSERT_TRUE(tar);
    EXPECT_EQ(tar->getEntries()->size(), 7);
    RootMemFileSet* root = tar->getRootFileSet();
    EXPECT_EQ(root->getFileCount(), 1);
    EXPECT_EQ(fileText(*tar, "soft/x"), "x") << "a plain folder in memory, never a link";
}

TEST_F(TarTest, TheWalkStopsAtTheEndBlocks)
{
    Bytes archive = tarArchive({TarSpec("a.txt", bytesOf("a"))});
    const Bytes after = tarArchive({TarSpec("after.txt", bytesOf("b"))});
    archive.insert(archive.end(), after.begin(), after.end());
    auto tar = parseTar(archive);
    EXPECT_EQ(tar->getEntries()->size(), 1);
    EXPECT_EQ(fileText(*tar, "after.txt"), "(none)");
}

// Names that would leave the archive's folder are left out and named in the log.
TEST_F(TarTest, EscapingNamesAreLeftOutAndLogged)
{
    LogCapture log;
    const Bytes archive = tarArchive({TarSpec("../../x", bytesOf("up")), TarSpec("/etc/x", bytesOf("abs")),
                                      TarSpec("ok.txt", bytesOf("ok"))});
    auto tar = parseTar(archive, "evil.tar");
    EXPECT_EQ(tar->getRootFileSet()->getFileCount(), 1);
    EXPECT_EQ(tar->getRootFileSet()->getFileSetCount(), 0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[0], HasSubstr("evil.tar: entry \"../../x\" left out"));
    EXPECT_THAT(log.lines[1], HasSubstr("entry \"/etc/x\" left out: its name is absolute"));
}

// A fault after the first entry keeps what came before and is logged; a fault in the first
// header is an error.
TEST_F(TarTest, FaultsKeepTheEntriesBeforeThem)
{
    TarSpec bad("bad.txt", bytesOf("bad"));
    bad.breakChecksum = true;
    LogCapture log;
    auto tar = parseTar(tarArchive({TarSpec("good.txt", bytesOf("good")), bad}), "x.tar");
    EXPECT_EQ(fileText(*tar, "good.txt"), "good");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("tar header at offset 0x400: its checksum does not match"));
    try {
        parseTar(tarArchive({bad}), "x.tar");
        ADD_FAILURE() << "no error";
    } catch (const EFormat& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("not a readable tar archive"));
    }
}

// The view: a record per header named after its entry, its data as "data", and the end
// blocks as "Unknown".
TEST_F(TarTest, ViewerShowsHeadersDataAndEndBlocks)
{
    const Bytes archive = tarArchive({TarSpec("src/main.c", bytesOf("int main;\n")), TarSpec("empty")});
    auto root = ref_cast<ObjectTar>(parseBytes<ViewerTar>(archive, "v.tar"));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->size(), 4);
    auto* first = root->getAs<ObjectVector>(0);
    EXPECT_EQ(first->getName(), "src/main.c");
    auto* data = first->getAs<ObjectBinaryVector>(first->size() - 1);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getName(), "data");
    EXPECT_EQ(data->getLength(), 512u);
    EXPECT_EQ(root->getAs<ObjectVector>(1)->getName(), "empty");
    for (int i : {2, 3}) {
        auto* end = root->getAs<ObjectBinaryVector>(i);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->getName(), "Unknown");
    }
}

TEST_F(TarTest, ViewerShowsACutHeaderAsFarAsItGoes)
{
    Bytes archive = tarArchive({TarSpec("a.txt", bytesOf("a"))}, false);
    const Bytes next = tarHeader(TarSpec("b.txt", bytesOf("b")));
    archive.insert(archive.end(), next.begin(), next.begin() + 200);
    auto root = ref_cast<ObjectTar>(parseBytes<ViewerTar>(archive));
    ASSERT_EQ(root->size(), 3);
    EXPECT_THAT(root->get(1)->toString().str(),
                HasSubstr("cut off by the end of the archive (200 of 512 bytes)"));
    auto* cut = root->getAs<ObjectBinaryVector>(2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->getLength(), 200u);
}

// The folder of a.txt (3 bytes) and b.txt (600 bytes): two headers, 512 + 1,024 data bytes
// and the two end blocks.
TEST_F(TarTest, WriterWritesHeadersDataAndEndBlocks)
{
    TempDir dir;
    dir.write("f/a.txt", "abc");
    dir.writeBytes("f/b.txt", pattern(600, 1));
    auto root = diskRoot(dir.path("f"));
    writeTarFile(root.get(), dir.path("f.tar"));
    const Bytes archive = readFileBytes(dir.path("f.tar"));
    ASSERT_EQ(archive.size(), 3584u);
    const std::span<const std::uint8_t, 512> header(archive.data(), 512);
    EXPECT_TRUE(tarChecksumMatches(header));
    EXPECT_EQ(std::string(archive.begin() + 257, archive.begin() + 265), std::string("ustar\0"
                                                                                     "00",
                                                                                     8));
    EXPECT_EQ(std::string(archive.begin() + 108, archive.begin() + 116), "    1750");

    auto tar = parseTar(archive);
    EXPECT_EQ(fileText(*tar, "a.txt"), "abc");
    EXPECT_EQ(static_cast<MemDataFile*>(tar->getRootFileSet()->findDataFile("b.txt"))->getDataSize(), 600u);
}

// Sub-folders go in under their relative paths; long paths keep their full names; modes are
// the files' own.
TEST_F(TarTest, WriterKeepsSubFoldersLongNamesAndModes)
{
    TempDir dir;
    const std::string longDir = std::string(60, 'L') + "/" + std::string(60, 'M');
    const std::string longFile = std::string(120, 'x');
    dir.write("f/run.sh", "#!/bin/sh\n");
    ::chmod(dir.path("f/run.sh").c_str(), 0755);
    dir.write(String("f/" + longDir + "/inner.txt"), "inner");
    dir.write(String("f/" + longDir + "/" + longFile), "no slash to split at");
    dir.mkdir("f/empty");
    auto root = diskRoot(dir.path("f"));
    writeTarFile(root.get(), dir.path("f.tar"));
    const Bytes archive = readFileBytes(dir.path("f.tar"));

    std::vector<std::string> names;
    TarWalker walker(archive);
    while (auto h = walker.next())
        if (!h->isMeta())
            names.push_back(h->name);
    EXPECT_THAT(names,
                ::testing::UnorderedElementsAre("run.sh", std::string(60, 'L') + "/", longDir + "/",
                                                longDir + "/inner.txt", longDir + "/" + longFile, "empty/"));
    auto tar = parseTar(archive);
    EXPECT_EQ(fileText(*tar, String(longDir + "/" + longFile)), "no slash to split at");
    auto* run = tar->getEntries()->getAs<TarFile>(0);
    EXPECT_EQ(parseTarNumber(std::span(archive).subspan(run->getHeaderOffset() + 100, 8), false), 0755u);
}

TEST_F(TarTest, WriterFailuresLeaveTheChosenFileAlone)
{
    TempDir dir;
    dir.write("f/a.txt", "a");
    dir.write("old.tar", "old bytes");
    auto root = diskRoot(dir.path("f"));
    root->loadChildren();
    ::unlink(dir.path("f/a.txt").c_str());
    EXPECT_THROW(writeTarFile(root.get(), dir.path("old.tar")), Exception);
    EXPECT_EQ(dir.read("old.tar"), "old bytes");
    EXPECT_THROW(writeTarFile(root.get(), dir.path("nowhere/x.tar")), IOException);
}

} // namespace
} // namespace olv::archives
