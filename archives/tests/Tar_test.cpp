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

// Checks the tar code from single header fields up to whole archives. Two parameterized suites
// feed their tables straight to parseTarNumber and cleanEntryName. The reading tests build bytes
// with tarArchive, parse them through parseTar, and compare the file set, the entry list and the
// captured log lines; the viewer tests parse with ViewerTar instead. The writer tests start from a
// folder on disk, and the ones that succeed read the written archive back with the same parser.
Ref<ObjectTar> parseTar(const Bytes& bytes, const String& name = "t.tar")
{
    return ref_cast<ObjectTar>(parseBytes<ParserTar>(bytes, name));
}

std::string asText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The file at the path in the archive's set, as text; "(none)" when there is none.
std::string fileText(ObjectTar& tar, const String& path)
{
    // The lookup path is made absolute here, so callers pass paths relative to the archive's root,
    // such as "src/main.c".
    DataFile* file = tar.getRootFileSet()->findDataFileByPath("/" + path);
    if (!file)
        return "(none)";
    // The text is built from the byte range and not from a C string, so NUL bytes survive. The
    // sparse tests need this to compare holes.
    const Bytes bytes = readStream(file);
    return std::string(bytes.begin(), bytes.end());
}

// One row for parseTarNumber: the raw field bytes, whether the base-256 form is allowed, and the
// number expected.
struct NumberCase {
    const char* name;
    // A std::string can hold NULs inside the field, but a plain literal ends at its first NUL.
    // Rows where a NUL matters therefore pass an explicit length.
    std::string field;
    bool base256;
    // No value means the field must be refused, which differs from 0: eight NULs are a valid zero.
    std::optional<std::uint64_t> value;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of a dump
// of the struct's bytes.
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

// Octal rows end at a NUL, a blank or the end of the field, so "000012 " gives 012, which is 10.
// In the base-256 row the first byte, 0x80, marks the form and the rest is big-endian: the tail 02
// 00 00 00 01 gives 0x200000001.
TEST_P(TarNumber, ReadsStrictly)
{
    const std::string& f = GetParam().field;
    const Bytes field(f.begin(), f.end());
    // Compares optionals, so a refused field and a wrong number both fail the same check.
    EXPECT_EQ(parseTarNumber(field, GetParam().base256), GetParam().value);
}

// The row's name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tar, TarNumber, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row for cleanEntryName: the name as stored in an archive, and the kind and cleaned path
// expected from it.
struct NameCase {
    const char* name;
    // Kept as std::string because the "Nul" row needs a NUL in the middle of the name.
    std::string stored;
    EntryPath::Kind kind;
    const char* path;
    // Rows that leave this out treat both "/" and "\" as separators; the tar rows at the end of
    // the table set SlashOnly.
    EntrySeparators separators = EntrySeparators::SlashAndBackslash;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty and "." segments are dropped, so "./a//./b" becomes "a/b", and a trailing separator makes
// the entry a folder. A ".." segment is refused wherever it stands, even in "a/..", which would
// not climb out of the archive. Names that merely contain dots, such as "..b" or "...", are
// ordinary.
const NameCase kNameCases[] = {
    {"Plain", "src/main.c", EntryPath::File, "src/main.c"},
    {"DotAndEmptySegmentsCollapse", "./a//./b", EntryPath::File, "a/b"},
    {"FolderEntry", "src/", EntryPath::Folder, "src"},
    {"OnlyDots", "./", EntryPath::Nothing, ""},
    {"ThreeDotsIsAName", "a/...", EntryPath::File, "a/..."},
    {"DotsStartingNames", ".a/..b/.c", EntryPath::File, ".a/..b/.c"},
    {"BackslashSeparates", "a\\b", EntryPath::File, "a/b"},
    {"FolderEndingInADot", "a/./", EntryPath::Folder, "a"},
    {"FolderEndingInTwoSlashes", "a//", EntryPath::Folder, "a"},
    {"OneDot", ".", EntryPath::Nothing, ""},
    {"ParentAtTheEnd", "a/..", EntryPath::Refused, ""},
    {"ParentFolder", "a/../", EntryPath::Refused, ""},
    {"ParentSegment", "../../x", EntryPath::Refused, ""},
    {"ParentInTheMiddle", "a/../../b", EntryPath::Refused, ""},
    {"ParentWithBackslashes", "a\\..\\..\\b", EntryPath::Refused, ""},
    {"Absolute", "/etc/x", EntryPath::Refused, ""},
    {"AbsoluteBackslash", "\\etc\\x", EntryPath::Refused, ""},
    {"DrivePrefix", "C:x", EntryPath::Refused, ""},
    {"Nul", std::string("a\0b", 3), EntryPath::Refused, ""},
    // TAR names: "\" is part of a name, as on Linux.
    {"TarBackslashInAName", "back\\slash", EntryPath::File, "back\\slash", EntrySeparators::SlashOnly},
    {"TarBackslashesAreNoParents", "a\\..\\..\\b", EntryPath::File, "a\\..\\..\\b",
     EntrySeparators::SlashOnly},
    {"TarLeadingBackslashIsNoRoot", "\\etc/x", EntryPath::File, "\\etc/x", EntrySeparators::SlashOnly},
    {"TarParentStillRefused", "a/../../b", EntryPath::Refused, "", EntrySeparators::SlashOnly},
};

class TarEntryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TarEntryName, StaysInsideTheArchive)
{
    const EntryPath path = cleanEntryName(GetParam().stored, GetParam().separators);
    EXPECT_EQ(path.kind, GetParam().kind);
    // The path is compared for Nothing too, where it must be empty. A refused name must instead
    // carry a reason, which ends up in the log line for the entry left out.
    if (path.kind != EntryPath::Refused)
        EXPECT_EQ(path.path, GetParam().path);
    else
        EXPECT_FALSE(path.reason.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tar, TarEntryName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarTest, EntriesBecomeFilesOfTheSet)
{
    // Exactly 100 characters fill the header's name field and leave no room for a closing NUL, so
    // a reader that relies on one would run on into the next field.
    const std::string hundred(100, 'n');
    TarSpec folder("src/", {}, '5');
    TarSpec empty("empty.txt");
    TarSpec longName(hundred, bytesOf("100"));
    // The order matters below: the entry list is indexed by archive position, with the folder at
    // 0, main.c at 1, empty.txt at 2 and the long name at 3.
    const Bytes archive =
        tarArchive({folder, TarSpec("src/main.c", bytesOf("int main;\n")), empty, longName});
    auto tar = parseTar(archive, "demo.tar");
    ASSERT_TRUE(tar);
    RootMemFileSet* root = tar->getRootFileSet();
    EXPECT_EQ(root->getDirName(), "demo.tar");
    // The set points back to the archive object it was made from.
    EXPECT_EQ(root->getAttachment(), tar.get());

    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(tar->getEntries()->size(), 4);
    auto* main = tar->getEntries()->getAs<TarFile>(1);
    EXPECT_EQ(main->getSize(), 10u);
    // 512 bytes of header plus 10 bytes of data padded to 512 give the distance of 1024.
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
    // At 129 characters this path does not fit the 100-byte name field, so it has to be joined
    // from the prefix, a "/" and the name.
    const std::string deep = std::string(120, 'd') + "/file.txt";
    TarSpec prefixed("file.txt", bytesOf("prefix"));
    prefixed.prefix = std::string(120, 'd');
    // Type 'L' carries the real name of the next entry as its data. The closing NUL is part of
    // that data and must not end up in the name.
    TarSpec gnuName("././@LongLink", bytesOf("gnu/" + std::string(150, 'g') + '\0'), 'L');
    TarSpec gnuEntry("gnu/ggg", bytesOf("long link"));
    gnuEntry.ustar = false;
    TarSpec paxSized("cut", bytesOf("twelve bytes"));
    // The header claims 3 bytes while 12 are stored. Both round up to one block, so the walk would
    // go on either way; the text compared below is what shows that the pax size won.
    paxSized.size = "00000000003";
    // Follows the pax-described entry directly, so a path or size left over from it would show up
    // here.
    TarSpec afterPax("plain.txt", bytesOf("plain"));
    TarSpec v7Prefix("v7.txt", bytesOf("v7"));
    v7Prefix.ustar = false;
    // A reader that used the prefix without checking for the ustar magic would name this file
    // "ignored/v7.txt".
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

// A hard link is a file with the bytes of the earlier member it names, with or without "./"
// on either name; symbolic links, devices and FIFOs make no file. A folder's size field
// stores no data, so the header after it is read.
TEST_F(TarTest, HardLinksAreFilesLinksDevicesAndFifosMakeNone)
{
    // Created before the parse, so that it catches the lines logged during it.
    LogCapture log;
    TarSpec sized("dirtype-with-size/", {}, '5');
    // Octal 377 is 255 bytes, which would round up to one block. If the walker skipped that block
    // it would swallow the header of "hard", which comes next.
    sized.size = "377";
    TarSpec hard("hard", {}, '1');
    // The target is stored as "dir/a.txt" and named here with "./"; "bare" tests the reverse. Both
    // sides must be cleaned before they are compared.
    hard.linkname = "./dir/a.txt";
    TarSpec bare("bare", {}, '1');
    bare.linkname = "dir/b.txt";
    TarSpec hardToHard("again", {}, '1');
    hardToHard.linkname = "hard";
    TarSpec early("early", {}, '1');
    // Targets are looked up among the members already read, so a file that comes later does not
    // count even though the archive holds it.
    early.linkname = "later.txt";
    TarSpec missing("missing", {}, '1');
    missing.linkname = "nowhere";
    TarSpec soft("soft", {}, '2');
    // A symbolic link to the root, followed later by "soft/x". The link makes no file, so "soft"
    // becomes an ordinary folder of the set.
    soft.linkname = "/";
    const Bytes archive = tarArchive(
        {TarSpec("dir/a.txt", bytesOf("a")), TarSpec("./dir/b.txt", bytesOf("b")), sized, hard, bare,
         hardToHard, early, missing, soft, TarSpec("chr", {}, '3'), TarSpec("blk", {}, '4'),
         TarSpec("fifo", {}, '6'), TarSpec("soft/x", bytesOf("x")), TarSpec("later.txt", bytesOf("later"))});
    auto tar = parseTar(archive, "links.tar");
    ASSERT_TRUE(tar);
    // The entry list holds all 14 headers, including those that make no file. A skipped block
    // after the sized folder would lower this count.
    EXPECT_EQ(tar->getEntries()->size(), 14);
    RootMemFileSet* root = tar->getRootFileSet();
    // Counts the root's own files; dir/a.txt, dir/b.txt and soft/x lie in sub-folders.
    EXPECT_EQ(root->getFileCount(), 4) << "hard, bare, again and later.txt";
    EXPECT_EQ(fileText(*tar, "hard"), "a");
    EXPECT_EQ(fileText(*tar, "bare"), "b");
    EXPECT_EQ(fileText(*tar, "again"), "a") << "a link to a link";
    EXPECT_EQ(fileText(*tar, "soft/x"), "x") << "a plain folder in memory, never a link";
    // The match is exact and in archive order, so it also shows that the symbolic link, the
    // devices and the FIFO are passed over without a log line.
    EXPECT_THAT(log.lines,
                ::testing::ElementsAre(
                    "links.tar: entry \"early\" left out: its link target \"later.txt\" is no earlier "
                    "file of the archive",
                    "links.tar: entry \"missing\" left out: its link target \"nowhere\" is no earlier "
                    "file of the archive"));
}

// In TAR names only "/" separates; names equal but for case are two files with their own bytes.
TEST_F(TarTest, BackslashesAndCaseStayInTheirNames)
{
    const Bytes archive =
        tarArchive({TarSpec("back\\slash", bytesOf("one file")), TarSpec("man/oshCC.1.gz", bytesOf("upper")),
                    TarSpec("man/oshcc.1.gz", bytesOf("lower!"))});
    auto tar = parseTar(archive);
    ASSERT_TRUE(tar);
    RootMemFileSet* root = tar->getRootFileSet();
    // Splitting at the backslash would add a second folder, "back".
    EXPECT_EQ(root->getFileSetCount(), 1) << "only man/";
    DataFile* back = root->findDataFileExactly("back\\slash");
    ASSERT_TRUE(back);
    EXPECT_EQ(asText(readStream(back)), "one file");
    FileSet* man = root->findFileSetExactly("man");
    ASSERT_TRUE(man);
    // The two names differ only in case. The lookups below use the exact variants, so each name
    // must give its own bytes.
    ASSERT_EQ(man->getFileCount(), 2);
    EXPECT_EQ(asText(readStream(man->findDataFileExactly("oshCC.1.gz"))), "upper");
    EXPECT_EQ(asText(readStream(man->findDataFileExactly("oshcc.1.gz"))), "lower!");
}

// Sparse files show under their real names with their holes as zeros, in GNU's old form and
// in pax forms 0.0, 0.1 and 1.0; a map that does not fit its entry leaves the file out with
// a log line naming it, and the walk goes on.
TEST_F(TarTest, SparseFilesAreExpanded)
{
    // Ten bytes: "ab" at 0, a hole at 2 to 5, "cde" at 6 to 8, and a last zero at 9 that no piece
    // covers.
    const std::string expanded = std::string("ab\0\0\0\0cde\0", 10);
    struct Case {
        const char* name;
        std::vector<TarSpec> entries;
        std::string error; // "": the file "s.bin" holds `expanded`
    };
    // Puts the pax records before an entry with a placeholder path. In the cases that succeed,
    // GNU.sparse.name has to replace that path with "s.bin".
    const auto pax = [](std::vector<std::pair<std::string, std::string>> records, const std::string& stored) {
        return std::vector<TarSpec>{paxEntry(records), TarSpec("GNUSparseFile.7/s.bin", bytesOf(stored))};
    };
    // Form 1.0 keeps its map in front of the data: the count 3, then offset and length pairs, one
    // number per line. The map is padded to a full 512-byte block, and the stored pieces start
    // right after it.
    std::string map10 = "3\n0\n2\n6\n2\n8\n1\n";
    map10.resize(512, '\0');
    // Stored bytes fill the pieces in order: with (0,2), (6,2), (8,1), "abcde" splits into "ab",
    // "cd" and "e". The piece (10,0) is allowed because it ends exactly at the real size of 10.
    // The failing rows each break one rule, such as 6 + 3 = 9 passing a real size of 8, or lengths
    // 2 + 4 = 6 with 3 bytes stored.
    const std::vector<Case> cases = {
        {"gnu", {gnuSparse("s.bin", {{0, 2}, {6, 2}}, {{8, 1}}, 10, "abcde")}, ""},
        {"gnu without extension", {gnuSparse("s.bin", {{0, 2}, {6, 3}, {10, 0}}, {}, 10, "abcde")}, ""},
        {"pax 0.0",
         pax({{"GNU.sparse.size", "10"},
              {"GNU.sparse.numblocks", "3"},
              {"GNU.sparse.offset", "0"},
              {"GNU.sparse.numbytes", "2"},
              {"GNU.sparse.offset", "6"},
              {"GNU.sparse.numbytes", "2"},
              {"GNU.sparse.offset", "8"},
              {"GNU.sparse.numbytes", "1"},
              {"GNU.sparse.name", "s.bin"}},
             "abcde"),
         ""},
        {"pax 0.1",
         pax({{"GNU.sparse.size", "10"}, {"GNU.sparse.map", "0,2,6,2,8,1"}, {"GNU.sparse.name", "s.bin"}},
             "abcde"),
         ""},
        {"pax 1.0",
         pax({{"GNU.sparse.major", "1"},
              {"GNU.sparse.minor", "0"},
              {"GNU.sparse.name", "s.bin"},
              {"GNU.sparse.realsize", "10"}},
             map10 + "abcde"),
         ""},
        {"piece past the real size", pax({{"GNU.sparse.size", "8"}, {"GNU.sparse.map", "0,2,6,3"}}, "abcde"),
         "its sparse map has a piece of 3 bytes at 6 out of order or past its real size of 8 bytes"},
        {"pieces out of order", pax({{"GNU.sparse.size", "10"}, {"GNU.sparse.map", "6,2,0,2"}}, "abcd"),
         "its sparse map has a piece of 2 bytes at 0 out of order or past its real size of 10 bytes"},
        {"more than stored", pax({{"GNU.sparse.size", "10"}, {"GNU.sparse.map", "0,2,6,4"}}, "abc"),
         "its sparse map names 6 stored bytes, the entry holds 3"},
        {"no real size", pax({{"GNU.sparse.map", "0,1"}}, "a"), "its pax sparse records give no real size"},
        {"odd map", pax({{"GNU.sparse.size", "10"}, {"GNU.sparse.map", "0,2,6"}}, "ab"),
         "its pax sparse map has an offset without a length"},
        {"map of words", pax({{"GNU.sparse.size", "10"}, {"GNU.sparse.map", "0,x"}}, "ab"),
         "its pax sparse map \"0,x\" is not a list of numbers"},
        {"larger than memory", pax({{"GNU.sparse.size", "4294967296"}, {"GNU.sparse.map", "0,1"}}, "a"),
         "its real size of 4294967296 bytes is more than an in-memory file holds"},
        {"1.0 map without count", pax({{"GNU.sparse.major", "1"}, {"GNU.sparse.realsize", "10"}}, "x"),
         "its sparse map at the start of its data has no piece count"},
        {"1.0 map cut", pax({{"GNU.sparse.major", "1"}, {"GNU.sparse.realsize", "10"}}, "2\n0\n2\nxxxxxxxx"),
         "its sparse map ends after 1 of 2 pieces"},
        {"gnu piece past the real size",
         {gnuSparse("s.bin", {{0, 2}, {9, 3}}, {}, 10, "abcde")},
         "its sparse map has a piece of 3 bytes at 9 out of order or past its real size of 10 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::vector<TarSpec> entries = c.entries;
        // Found only if the walker moves on by the size stored in the archive, not by the expanded
        // size, and does so for a refused map too.
        entries.push_back(TarSpec("after.txt", bytesOf("after")));
        auto tar = parseTar(tarArchive(entries), "sparse.tar");
        ASSERT_TRUE(tar);
        EXPECT_EQ(fileText(*tar, "after.txt"), "after") << "the walk goes on past the sparse entry";
        if (c.error.empty()) {
            EXPECT_EQ(fileText(*tar, "s.bin"), expanded);
            // A sound sparse file must not log anything.
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(tar->getRootFileSet()->getFileSetCount(), 0) << "no GNUSparseFile folder";
        } else {
            // The one file left is after.txt; the sparse entry must not show up in part.
            EXPECT_EQ(tar->getRootFileSet()->getFileCount(), 1);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_THAT(log.lines[0], HasSubstr("sparse.tar: entry \""));
            EXPECT_THAT(log.lines[0], HasSubstr("left out: " + c.error));
        }
    }
}

// An extension block cut by the end of the archive ends the walk there.
TEST_F(TarTest, SparseExtensionCutByTheEnd)
{
    // The second piece sits in an extension block after the header, which is the block that gets
    // cut.
    TarSpec cut = gnuSparse("s.bin", {{0, 1}}, {{4, 1}}, 10, "ab");
    Bytes archive = tarArchive({TarSpec("first.txt", bytesOf("1")), cut}, false);
    // first.txt takes 1024 bytes and the sparse header 512, so 100 of the extension block's 512
    // bytes remain.
    archive.resize(1024 + 512 + 100);
    LogCapture log;
    auto tar = parseTar(archive, "cut.tar");
    ASSERT_TRUE(tar);
    EXPECT_EQ(fileText(*tar, "first.txt"), "1");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("sparse extension block"));
}

TEST_F(TarTest, TheWalkStopsAtTheEndBlocks)
{
    // Built with its end blocks, so the archive appended below lies behind them and must not be
    // reached.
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
    // Refused names must not leave folders such as "etc" behind.
    EXPECT_EQ(tar->getRootFileSet()->getFileSetCount(), 0);
    // One line for each refused name, in archive order.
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
    // The good entry fills one header block and one data block, which puts the bad header at
    // 0x400, the offset the log must name.
    auto tar = parseTar(tarArchive({TarSpec("good.txt", bytesOf("good")), bad}), "x.tar");
    EXPECT_EQ(fileText(*tar, "good.txt"), "good");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr("tar header at offset 0x400: its checksum does not match"));
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well.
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
    // Two header records and two end blocks.
    ASSERT_EQ(root->size(), 4);
    auto* first = root->getAs<ObjectVector>(0);
    EXPECT_EQ(first->getName(), "src/main.c");
    // The data comes after the header's fields, as the last member of the record.
    auto* data = first->getAs<ObjectBinaryVector>(first->size() - 1);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getName(), "data");
    // The whole block is shown, so the length is 512 and not the file's 10 bytes: the padding
    // belongs to it.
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
    // Built without end blocks, so that the partial header follows the data of a.txt directly.
    Bytes archive = tarArchive({TarSpec("a.txt", bytesOf("a"))}, false);
    const Bytes next = tarHeader(TarSpec("b.txt", bytesOf("b")));
    archive.insert(archive.end(), next.begin(), next.begin() + 200);
    auto root = ref_cast<ObjectTar>(parseBytes<ViewerTar>(archive));
    // The record for a.txt, a message about the cut, and the 200 bytes that are there.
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
    // 2 x 512 for headers, 512 + 1024 for data and 2 x 512 for the end blocks make 3584. The
    // ASSERT also guards the fixed offsets read below.
    ASSERT_EQ(archive.size(), 3584u);
    const std::span<const std::uint8_t, 512> header(archive.data(), 512);
    EXPECT_TRUE(tarChecksumMatches(header));
    // Offset 257 holds the magic and the version. The literal is split because "\000" would be
    // read as a single octal escape, losing the two zero digits.
    EXPECT_EQ(std::string(archive.begin() + 257, archive.begin() + 265), std::string("ustar\0"
                                                                                     "00",
                                                                                     8));
    // The user id field is octal padded with blanks and has no closing NUL, the same form as the
    // "BlankPaddedNoNul" row.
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
    // 121 characters, already past the name field, but with a "/" at which the path can be divided
    // between prefix and name.
    const std::string longDir = std::string(60, 'L') + "/" + std::string(60, 'M');
    // A last part of 120 characters is too long for the name field wherever the path is split, so
    // its full name has to be stored another way.
    const std::string longFile = std::string(120, 'x');
    dir.write("f/run.sh", "#!/bin/sh\n");
    ::chmod(dir.path("f/run.sh").c_str(), 0755);
    dir.write(String("f/" + longDir + "/inner.txt"), "inner");
    dir.write(String("f/" + longDir + "/" + longFile), "no slash to split at");
    // No file implies this folder, so it survives only through an entry of its own.
    dir.mkdir("f/empty");
    auto root = diskRoot(dir.path("f"));
    writeTarFile(root.get(), dir.path("f.tar"));
    const Bytes archive = readFileBytes(dir.path("f.tar"));

    std::vector<std::string> names;
    // The walker is used here because it shows folder entries, which the parsed file set does not
    // take up.
    TarWalker walker(archive);
    // Meta headers only carry data for the entry after them; they are skipped, and the names
    // collected are the resolved ones.
    while (auto h = walker.next())
        if (!h->isMeta())
            names.push_back(h->name);
    // Folder names end in "/". The order is left open, as the test does not depend on how the
    // sub-folders are listed.
    EXPECT_THAT(names,
                ::testing::UnorderedElementsAre("run.sh", std::string(60, 'L') + "/", longDir + "/",
                                                longDir + "/inner.txt", longDir + "/" + longFile, "empty/"));
    auto tar = parseTar(archive);
    EXPECT_EQ(fileText(*tar, String(longDir + "/" + longFile)), "no slash to split at");
    // Expects the root's file to be written before its sub-folders, so that entry 0 is run.sh.
    auto* run = tar->getEntries()->getAs<TarFile>(0);
    // Reads the 8-byte mode field at offset 100 of that header straight from the archive.
    EXPECT_EQ(parseTarNumber(std::span(archive).subspan(run->getHeaderOffset() + 100, 8), false), 0755u);
}

TEST_F(TarTest, WriterFailuresLeaveTheChosenFileAlone)
{
    TempDir dir;
    dir.write("f/a.txt", "a");
    dir.write("old.tar", "old bytes");
    auto root = diskRoot(dir.path("f"));
    // Lists the folder while a.txt still exists. After the unlink the set still names the file, so
    // the failure comes when the writer wants its contents.
    root->loadChildren();
    ::unlink(dir.path("f/a.txt").c_str());
    EXPECT_THROW(writeTarFile(root.get(), dir.path("old.tar")), Exception);
    // The old archive must keep its bytes when the write fails.
    EXPECT_EQ(dir.read("old.tar"), "old bytes");
    // The target's folder does not exist, so the output cannot be created.
    EXPECT_THROW(writeTarFile(root.get(), dir.path("nowhere/x.tar")), IOException);
}

} // namespace
} // namespace olv::archives
