// Cabinets checked against cabextract and gcab: gcab's MSZIP and stored cabinets read by us to
// the lists of `cabextract -l` and `gcab -l -v` and to the bytes of `cabextract -p`; cabinets
// no packaged tool writes (several folders, reserve areas, a set of two cabinets with a file
// continued from one to the next) made from the format's layout, accepted by `cabextract -t`
// first, and read by us to cabextract's bytes for every entry that lies in one cabinet.
#include "archives/CabMember.h"
#include "archives/ObjectCab.h"
#include "archives/tests/CabFixtures.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::PeerEnv;
using olv::testing::runPeer;
using olv::testing::TempDir;
using ::testing::HasSubstr;

// Writes cabinets into a temporary folder, runs cabextract and gcab on them as child processes,
// and compares their output with what ParserCab gives for the same file. Listings are first
// brought to one shape, a map from a path with forward slashes to a size, so that the differing
// row layouts can be compared as maps; contents are compared as strings. The tools run under a
// UTF-8 locale because the names printed by them are matched byte for byte against UTF-8 names. A
// cabinet has to be on disk before either side reads it.
const PeerEnv kUtf8 = {{"LC_ALL", "C.UTF-8"}};

class CabPeer : public ArchivesTest {
protected:
    // Gathers what the readers log during a test: the gcab test expects nothing in it, the
    // folder-name test two exact lines.
    LogCapture log;
};

// A newline at the end of the text adds no empty last line: "a\nb\n" gives two strings.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

using Listing = std::map<std::string, std::uint32_t>; // path with "/" -> size

// "     23893 | 14.12.2026 04:42:30 | numbers.txt" rows.
Listing cabextractList(const String& cab)
{
    Listing out;
    // Headings and totals are dropped by shape: a row needs two " | " marks and a first column of
    // digits and spaces. In the sample row the first column is "     23893", whose leading spaces
    // std::stoul skips, and the name is all that follows the second mark, so a name that itself
    // holds " | " stays whole.
    for (const std::string& line : lines(runPeer({"cabextract", "-l", cab.str()}, {}, kUtf8).out)) {
        const std::size_t bar = line.find(" | ");
        const std::size_t second = bar == std::string::npos ? bar : line.find(" | ", bar + 3);
        const std::string size = line.substr(0, bar);
        if (second == std::string::npos || size.find_first_of("0123456789") == std::string::npos ||
            size.find_first_not_of(" 0123456789") != std::string::npos)
            continue;
        out[line.substr(second + 3)] = static_cast<std::uint32_t>(std::stoul(line.substr(0, bar)));
    }
    return out;
}

// "sub\hello.txt 10 2026-12-14 04:42:30 0x20" rows; the name may hold spaces.
Listing gcabList(const String& cab)
{
    Listing out;
    for (std::string line : lines(runPeer({"gcab", "-l", "-v", cab.str()}, {}, kUtf8).out)) {
        if (std::count(line.begin(), line.end(), ' ') < 4)
            continue;
        // The fields are counted from the right, since spaces in the name would upset a count from
        // the left. In the sample row three steps back pass 0x20, the time and the date and leave
        // `end` just after "10"; one more finds the space before it. The check for four spaces
        // above ensures that these searches succeed.
        std::size_t end = line.size();
        for (int field = 0; field < 3; ++field)
            end = line.rfind(' ', end - 1);
        const std::size_t start = line.rfind(' ', end - 1);
        std::string name = line.substr(0, start);
        std::replace(name.begin(), name.end(), '\\', '/');
        out[name] = static_cast<std::uint32_t>(std::stoul(line.substr(start + 1, end - start - 1)));
    }
    return out;
}

// A null result means the bytes were not taken for a cabinet, so the tests assert on it before
// using it; a format error thrown by the parse passes through to the test.
Ref<ObjectCab> parseFile(const String& path, const String& name)
{
    return ref_cast<ObjectCab>(parseBytes<ParserCab>(readFileBytes(path), name));
}

// Built from the entry records and not from the file set, so entries that give no file, such as
// names ending in a separator, are listed as well. Two entries of one name leave the size of the
// later one.
Listing ourList(ObjectCab& cab)
{
    Listing out;
    for (int i = 0; i < cab.getEntryCount(); ++i) {
        std::string name = cabNameToUtf8(*cab.getEntry(i));
        std::replace(name.begin(), name.end(), '\\', '/');
        out[name] = cab.getEntry(i)->size;
    }
    return out;
}

// A missing path gives a marker text, so the comparison fails with a mismatch instead of following
// a null pointer. Errors from opening the file pass to the caller.
std::string ourBytes(ObjectCab& cab, const std::string& path)
{
    workspace::DataFile* file = cab.getRootFileSet()->findDataFileByPath(String("/" + path));
    if (!file)
        return "<no file " + path + ">";
    Ref<InputStream> in = file->openInputStream();
    const Bytes bytes = readAll(*in);
    return std::string(bytes.begin(), bytes.end());
}

// With -p the contents go to standard output, and -q keeps progress text out of them. The -F
// argument is a pattern, so a path holding wildcard characters could select more than one entry.
std::string theirBytes(const String& cab, const std::string& path)
{
    return runPeer({"cabextract", "-q", "-p", "-F", path, cab.str()}, {}, kUtf8).out;
}

// Empty, small, over one block, over 1 MB, in sub-folders, names with a space and UTF-8.
void writeInput(const TempDir& dir)
{
    dir.write("in/empty", "");
    dir.write("in/small.txt", "a few bytes");
    // 40,000 bytes cannot fit in one block of 32,768, and the 1,100,000 of the next file need more
    // than 33 blocks.
    dir.writeBytes("in/block.bin", cabContent(40000, 1));
    dir.writeBytes("in/mega.bin", cabContent(1100000, 2));
    dir.writeBytes("in/sub/deep/f.txt", cabContent(33000, 3));
    dir.write("in/with space.txt", "spaced");
    dir.write("in/na\xC3\xAFve.txt", "utf-8 name");
}

// These must match the files writeInput makes, relative to "in": the same strings are gcab's
// arguments, the expected entry count and the paths looked up on both sides.
const std::vector<std::string> kInputs = {"empty",          "small.txt",      "block.bin",       "mega.bin",
                                          "sub/deep/f.txt", "with space.txt", "na\xC3\xAFve.txt"};

TEST_F(CabPeer, ReadsGcabsCabinetsAsCabextractDoes)
{
    TempDir dir;
    writeInput(dir);
    // The first round makes an MSZIP cabinet, the second a stored one under the same file name, so
    // the second replaces the first.
    for (const char* option : {"-z", ""}) {
        SCOPED_TRACE(option);
        std::vector<std::string> argv = {"gcab", "-c"};
        // An empty string passed on would reach gcab as an argument of its own, so the stored
        // round adds none.
        if (*option)
            argv.emplace_back(option);
        argv.push_back(dir.path("made.cab").str());
        argv.insert(argv.end(), kInputs.begin(), kInputs.end());
        // gcab starts in "in" because the input paths are relative to it; the cabinet's own path
        // comes from the temporary folder.
        runPeer(argv, dir.path("in").str(), kUtf8);
        const String cabPath = dir.path("made.cab");
        Ref<ObjectCab> cab = parseFile(cabPath, "made.cab");
        ASSERT_TRUE(cab);
        ASSERT_EQ(cab->getLayout().folders.size(), 1u);
        EXPECT_EQ(cab->getLayout().folders[0].compressType, *option ? 1 : 0);
        const Listing ours = ourList(*cab);
        // The count is checked as well as the lists because entries whose names collide would
        // merge in a map.
        EXPECT_EQ(ours.size(), kInputs.size());
        EXPECT_EQ(ours, cabextractList(cabPath));
        EXPECT_EQ(ours, gcabList(cabPath));
        for (const std::string& path : kInputs) {
            SCOPED_TRACE(path);
            const std::string theirs = theirBytes(cabPath, path);
            EXPECT_EQ(theirs.size(), ours.at(path));
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both contents, which for
            // mega.bin are 1,100,000 bytes long.
            EXPECT_TRUE(ourBytes(*cab, path) == theirs);
        }
        EXPECT_TRUE(log.lines.empty());
    }
}

// Three folders (MSZIP, stored, MSZIP) behind reserve areas, then a set of two cabinets whose
// second folder runs on from the first cabinet into the second.
TEST_F(CabPeer, ReadsSeveralFoldersAndCabinetSetsAsCabextractDoes)
{
    TempDir dir;
    CabSpec three;
    three.folders = {CabFolderSpec{1}, CabFolderSpec{0}, CabFolderSpec{1}};
    three.reserve = true;
    // The three reserve sizes differ and none is zero, so a reader that mixed them up or skipped
    // one would find the following records at the wrong place.
    three.headerReserved = 20;
    three.folderReserved = 3;
    three.dataReserved = 5;
    three.files = {CabFileSpec("first.bin", cabContent(50000, 4)), CabFileSpec("empty", {}),
                   CabFileSpec("stored\\plain.txt", cabContent(40000, 5), 1),
                   CabFileSpec("late.bin", cabContent(70000, 6), 2),
                   CabFileSpec("dir\\e.txt", bytesOf("end"), 2)};
    dir.writeBytes("three.cab", makeCabinet(three));

    const Bytes big = cabContent(100000, 7);
    CabSpec one;
    one.folders = {CabFolderSpec{1}, CabFolderSpec{1}};
    // The format splits a block between cabinets: its first part declares 0 bytes.
    one.folders[1].endBlock = 2;
    // `two` sets the same two numbers, block 2 and split 1000, to start where this folder stops,
    // so they must be changed together.
    one.folders[1].splitAt = 1000;
    // cabextract follows this name to the next cabinet, so it must be the name the second one is
    // written under, in the same folder.
    one.next = std::pair{std::string("two.cab"), std::string("Disk 2")};
    one.files = {CabFileSpec("a1.bin", cabContent(20000, 8)), CabFileSpec("a2.txt", cabContent(15000, 9)),
                 CabFileSpec("big.bin", big, 1)};
    // The constructor's 1 places the bytes in the second folder; this replaces the index in the
    // record with the format's mark for a file that goes on in the next cabinet.
    one.files[2].folderIndex = 0xFFFE;
    dir.writeBytes("one.cab", makeCabinet(one));
    CabSpec two;
    two.cabinetIndex = 1;
    two.folders = {CabFolderSpec{1}, CabFolderSpec{1}};
    two.folders[0].firstBlock = 2;
    two.folders[0].splitAt = 1000;
    two.prev = std::pair{std::string("one.cab"), std::string("Disk 1")};
    two.files = {CabFileSpec("big.bin", big, 0), CabFileSpec("c1.txt", cabContent(5000, 10), 1),
                 CabFileSpec("c2.bin", cabContent(40000, 11), 1)};
    // The counterpart mark: the file began in the previous cabinet.
    two.files[0].folderIndex = 0xFFFD;
    dir.writeBytes("two.cab", makeCabinet(two));

    struct Case {
        const char* cab;
        std::vector<std::string> whole;
        std::vector<std::string> continued;
    };
    const Case cases[] = {
        {"three.cab", {"first.bin", "empty", "stored/plain.txt", "late.bin", "dir/e.txt"}, {}},
        {"one.cab", {"a1.bin", "a2.txt"}, {"big.bin"}},
        {"two.cab", {"c1.txt", "c2.bin"}, {"big.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cab);
        const String path = dir.path(c.cab);
        const auto tested = olv::testing::runPeerRaw({"cabextract", "-t", path.str()}, {}, kUtf8);
        // Stops here when cabextract refuses the cabinet, as its output would then be no reference
        // for the entries.
        ASSERT_EQ(tested.exitCode, 0) << tested.out << tested.err;
        EXPECT_THAT(tested.out, HasSubstr("All done, no errors."));
        Ref<ObjectCab> cab = parseFile(path, c.cab);
        ASSERT_TRUE(cab);
        for (const std::string& entry : c.whole) {
            SCOPED_TRACE(entry);
            EXPECT_TRUE(ourBytes(*cab, entry) == theirBytes(path, entry));
        }
        for (const std::string& entry : c.continued) {
            workspace::DataFile* file = cab->getRootFileSet()->findDataFileByPath(String("/" + entry));
            // A continued entry still appears as a file; the refusal comes when it is opened.
            ASSERT_TRUE(file);
            try {
                file->openInputStream();
                ADD_FAILURE() << "read a continued entry";
            } catch (const EFormat& e) {
                EXPECT_THAT(e.getMessage().str(), HasSubstr("continued in another cabinet"));
            }
            // Either cabinet of the set leads cabextract to all 100,000 bytes; just the length is
            // compared.
            EXPECT_EQ(theirBytes(path, entry).size(), big.size()) << "cabextract reads it across the set";
        }
    }
}

// Entries whose names end in a separator: cabextract lists them with their sizes and cannot
// extract them ("Is a directory"); we list them too, as folders, and log why they give no
// file. The files both extract are the same.
TEST_F(CabPeer, EntriesNamedLikeFoldersAreListedAndLogged)
{
    TempDir dir;
    CabSpec spec;
    spec.files = {CabFileSpec("dir\\", bytesOf("bytes")), CabFileSpec("dir\\inner.txt", bytesOf("inner")),
                  CabFileSpec("empty\\", {}), CabFileSpec("top.txt", bytesOf("top"))};
    const String path = dir.writeBytes("folders.cab", makeCabinet(spec));
    Ref<ObjectCab> cab = parseFile(path, "folders.cab");
    ASSERT_TRUE(cab);
    EXPECT_EQ(ourList(*cab), cabextractList(path));
    EXPECT_TRUE(cab->getRootFileSet()->findFileSetByPath("/dir"));
    // No other entry lies below "empty", so this folder can come only from its own entry, while
    // "dir" would also arise from dir\inner.txt.
    EXPECT_TRUE(cab->getRootFileSet()->findFileSetByPath("/empty"));
    EXPECT_THAT(log.lines,
                ::testing::ElementsAre("folders.cab: entry \"dir\\\" is listed as a folder and not "
                                       "extracted: its name ends in a separator (5 bytes)",
                                       "folders.cab: entry \"empty\\\" is listed as a folder and not "
                                       "extracted: its name ends in a separator"));

    const String out = dir.mkdir("out");
    // The raw form is used because cabextract reports an error for "dir/" here, and its error text
    // is what the next line examines.
    const auto run = olv::testing::runPeerRaw({"cabextract", "-q", "-d", out.str(), path.str()}, {}, kUtf8);
    EXPECT_THAT(run.err, HasSubstr("dir/: Is a directory"));
    std::map<std::string, std::string> theirs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.str()))
        if (entry.is_regular_file()) {
            const Bytes bytes = readFileBytes(entry.path().string());
            theirs[std::filesystem::relative(entry.path(), out.str()).string()] =
                std::string(bytes.begin(), bytes.end());
        }
    std::map<std::string, std::string> ours;
    for (const char* file : {"dir/inner.txt", "top.txt"})
        ours[file] = ourBytes(*cab, file);
    // Comparing whole maps also catches a file that cabextract wrote beyond the two named here.
    EXPECT_EQ(ours, theirs);
}

} // namespace
} // namespace olv::archives
