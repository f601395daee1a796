// GZIP members read, shown, decompressed and written.
#include "archives/GzipDecompress.h"
#include "archives/GzipWriter.h"
#include "archives/ObjectGzip.h"
#include "archives/tests/GzipTarFixtures.h"

#include "workspace/MemFileSet.h"

#include "testing/TempDir.h"
#include "testing/ThrownMessage.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProperties.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <zlib.h>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::TempDir;
using ::testing::HasSubstr;

using GzipTest = ArchivesTest;

// Runs our decompressor over bytes in memory and copies the result out. The name "t.gz" only
// labels the input. With the default limit of INT_MAX a test sets no bound of its own; errors come
// through as exceptions, which the tests turn into text with messageOf.
Bytes inflate(const Bytes& bytes, int limit = INT_MAX)
{
    Ref<LargeByteArray> out = inflateGzip(make<MemoryInputStream>(bytes).get(), "t.gz", limit);
    return Bytes(out->getData(), out->getData() + out->getSize());
}

using olv::testing::messageOf;

// One header layout: the options to build a member with and the offset where its deflate data must
// start. The fixed header takes 10 bytes, an extra field 2 bytes of length plus its content, a
// name or comment its characters plus a zero byte, a header CRC 2 bytes. So "n", "hello" and the
// CRC give 10 + 2 + 6 + 2 = 20, and an empty extra field still moves the data to 12.
struct OffsetCase {
    const char* name;
    GzipOptions options;
    int dataOffset;
};

// GoogleTest finds this overload by argument type and prints the case name in failure output,
// instead of dumping the struct's raw bytes.
void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where the compressed data starts for each combination of optional parts.
const OffsetCase kOffsetCases[] = {
    {"FixedHeaderOnly", {}, 10},
    {"ExtraOfSix", GzipOptions().withExtra(Bytes(6, 0xAB)), 10 + 2 + 6},
    {"ExtraBeforeName", GzipOptions().withExtra(Bytes(6, 1)).withName("a.txt"), 18 + 6},
    {"NameRightAfterItsZero", GzipOptions().withName("notes.txt"), 10 + 10},
    {"NameCommentAndHeaderCrc", GzipOptions().withName("n").withComment("hello").withHeaderCrc(),
     10 + 2 + 6 + 2},
    {"EmptyExtra", GzipOptions().withExtra({}), 12},
};

class GzipParserOffsets : public GzipTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(GzipParserOffsets, DataStartsAfterTheOptionalParts)
{
    const Bytes data = pattern(300, 4);
    const Bytes file = gzipMember(data, GetParam().options);
    auto gzip = ref_cast<ObjectGzip>(parseBytes<ParserGzip>(file, "x.gz"));
    ASSERT_TRUE(gzip);
    ASSERT_EQ(gzip->getMembers()->size(), 1);
    auto* member = gzip->getMembers()->getAs<GzipMember>(0);
    EXPECT_EQ(member->getHeaderOffset(), 0);
    EXPECT_EQ(member->getDataOffset(), GetParam().dataOffset);
    // The parser counts the data as everything from its start to the end of the file, so the 8
    // trailer bytes (CRC-32 and length) are part of this length.
    EXPECT_EQ(member->getDataLength(), static_cast<int>(file.size()) - GetParam().dataOffset);
    EXPECT_EQ(inflate(file), data);
}

// The case name becomes part of the test name, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gzip, GzipParserOffsets, ::testing::ValuesIn(kOffsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GzipTest, BytesWithoutTheSignatureGiveNone)
{
    // Nothing at all, half a signature, the two signature bytes swapped, and the start of a ZIP
    // file. Both parsers answer such input with an empty reference and do not throw.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x1F}, Bytes{0x8B, 0x1F, 8, 0}, bytesOf("PK\x03\x04")}) {
        EXPECT_FALSE(parseBytes<ParserGzip>(bytes));
        EXPECT_FALSE(parseBytes<ViewerGzip>(bytes));
    }
    // Unlike the parsers, the decompressor has no empty result to give, so the same kind of input
    // is an exception here.
    EXPECT_THAT(messageOf([] { inflate(bytesOf("plain text")); }), HasSubstr("not in GZIP format"));
}

// The view: the header record, the optional parts under their names, then the rest of the
// file as one nameless block.
TEST_F(GzipTest, ViewerShowsHeaderOptionalPartsAndTheRest)
{
    const Bytes file = gzipMember(bytesOf("hello"), GzipOptions()
                                                        .withOs(255)
                                                        .withExtra({1, 2, 3})
                                                        .withName("hello.txt")
                                                        .withComment("a comment")
                                                        .withHeaderCrc());
    auto root = ref_cast<ObjectGzip>(parseBytes<ViewerGzip>(file, "hello.txt.gz"));
    ASSERT_TRUE(root);
    // Header, extra field, name, comment, header CRC and the remaining bytes, in the order they
    // have in the file.
    ASSERT_EQ(root->size(), 6);
    auto header = ref_cast<ObjectProperties>(Ref<Object>(root->get(0)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->getType()->getName(), "Header");
    Ref<VectorObject> fields = header->getProperties();
    ASSERT_EQ(fields->size(), 6);
    EXPECT_THAT(fields->get(5)->toString().str(), HasSubstr("unknow"));
    EXPECT_EQ(ref_cast<ObjectProperties>(Ref<Object>(root->get(1)))->getType()->getName(), "Extra");
    EXPECT_EQ(root->get(2)->toString(), "file_name = hello.txt");
    EXPECT_EQ(root->get(3)->toString(), "comment = a comment");
    EXPECT_THAT(root->get(4)->toString().str(), HasSubstr("crc16"));
    auto rest = ref_cast<ObjectBinaryVector>(Ref<Object>(root->get(5)));
    ASSERT_TRUE(rest);
    // The fixed header, then 2 + 3 bytes of extra field, "hello.txt" and "a comment" with their
    // zero bytes, and the CRC: the block starts at 37 and, as the next check shows, runs to the
    // end of the file, trailer included.
    EXPECT_EQ(rest->getOffset(), 10u + 5 + 10 + 10 + 2);
    EXPECT_EQ(rest->getOffset() + rest->getLength(), file.size());
}

TEST_F(GzipTest, ACutHeaderIsShownAsFarAsItGoes)
{
    // The extra field claims 65,535 bytes at the end of the file.
    Bytes file = gzipHeader(GzipOptions().withExtra({}));
    // With an empty extra field the header is 12 bytes long, and bytes 10 and 11 are its
    // little-endian length. Setting both to 0xFF claims 65,535 bytes where only the 20 added below
    // follow.
    file[10] = 0xFF;
    file[11] = 0xFF;
    file.insert(file.end(), 20, 7);
    auto root = ref_cast<ObjectGzip>(parseBytes<ViewerGzip>(file));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->size(), 2) << "the header, then everything after it as bytes";
    auto rest = ref_cast<ObjectBinaryVector>(Ref<Object>(root->get(1)));
    // The block starts at the length field itself, not after it at 12, so the bytes of the part
    // that could not be read stay visible.
    EXPECT_EQ(rest->getOffset(), 10u);
    // Only the viewer tolerates the cut: the parser and the decompressor both throw on the same
    // bytes.
    EXPECT_THROW(parseBytes<ParserGzip>(file), EFormat);
    EXPECT_THAT(messageOf([&] { inflate(file); }), HasSubstr("GZIP member at offset 0x0: header cut off"));
}

TEST_F(GzipTest, DecompressedFileIsNamedAfterThePathWithoutGz)
{
    TempDir dir;
    const Bytes text = bytesOf("the notes\n");
    // The member stores no name, so the name checked below can come only from the path.
    dir.writeBytes("notes.txt.gz", gzipMember(text));
    auto root = diskRoot(dir.path());
    root->loadChildren();
    workspace::DataFile* gz = root->findDataFile("notes.txt.gz");
    ASSERT_TRUE(gz);
    Ref<workspace::MemDataFile> file = decompressGzipFile(gz);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getFileName(), dir.path("notes.txt"));
    // The file knows the Memory set as its parent although the set does not list it, so a lookup
    // by name there finds nothing.
    EXPECT_EQ(file->getParent(), workspace::RootMemFileSet::getGlobal());
    EXPECT_FALSE(workspace::RootMemFileSet::getGlobal()->findDataFile(file->getFileName()))
        << "not entered in the Memory set's list";
    EXPECT_EQ(readAll(*file->openInputStream()), text);
}

// Joined members come out one after another, as gzip -dc gives them; zero padding after the
// last one is accepted and other trailing bytes leave a warning with their offset.
TEST_F(GzipTest, FollowsJoinedMembersAndWarnsOfTrailingGarbage)
{
    // The third member is empty. It adds nothing to the expected output, but the reader must still
    // step over its header and trailer to reach the true end.
    const Bytes one = pattern(70000, 1), two = bytesOf("second member"), three;
    Bytes file = gzipMember(one, GzipOptions().withName("one"));
    const Bytes second = gzipMember(two), third = gzipMember(three);
    file.insert(file.end(), second.begin(), second.end());
    file.insert(file.end(), third.begin(), third.end());
    Bytes expected = one;
    expected.insert(expected.end(), two.begin(), two.end());

    LogCapture log;
    EXPECT_EQ(inflate(file), expected);
    Bytes padded = file;
    padded.resize(file.size() + 1000, 0);
    EXPECT_EQ(inflate(padded), expected);
    // Checked after both the plain and the padded file, so the single line counted further down
    // can only come from the garbage.
    EXPECT_TRUE(log.lines.empty());

    Bytes garbage = file;
    garbage.insert(garbage.end(), {'j', 'u', 'n', 'k'});
    EXPECT_EQ(inflate(garbage), expected);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0],
                HasSubstr(String::format("trailing garbage at offset 0x%zx", file.size()).str()));
}

struct DamageCase {
    const char* name;
    // Changes the joined file in place. The second argument is where the second member starts, for
    // damage placed from its front; damage to the trailer counts back from the end of the file.
    std::function<void(Bytes&, std::size_t secondAt)> damage;
    const char* message;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each fault is an error that names the member's offset; none gives a short file.
const DamageCase kDamageCases[] = {
    {"CrcMismatch", [](Bytes& b, std::size_t) { b[b.size() - 8] ^= 1; }, "CRC-32"},
    {"LengthMismatch", [](Bytes& b, std::size_t) { b[b.size() - 1] ^= 1; }, "the member says"},
    {"CutInTrailer", [](Bytes& b, std::size_t) { b.erase(b.end() - 3, b.end()); }, "cut off in its trailer"},
    {"CutInData", [](Bytes& b, std::size_t at) { b.resize(at + 30); }, "Deflate failed"},
    {"ReservedFlags", [](Bytes& b, std::size_t at) { b[at + 3] |= 0x20; }, "reserved flag bits"},
    {"MethodNotDeflate", [](Bytes& b, std::size_t at) { b[at + 2] = 7; }, "compression method 7"},
    {"HeaderCrcMismatch", [](Bytes& b, std::size_t at) { b[at + 4] ^= 1; }, "header CRC"},
    {"SecondHeaderCut", [](Bytes& b, std::size_t at) { b.resize(at + 5); }, "header cut off"},
};

class GzipDamage : public GzipTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(GzipDamage, IsAnErrorNamingTheMember)
{
    Bytes file = gzipMember(pattern(5000, 2));
    const std::size_t secondAt = file.size();
    // The name and CRC make this header 10 + 7 + 2 = 19 bytes, so a cut at 30 leaves 11 bytes of
    // deflate data. The header CRC is what exposes a flipped bit in the time field, which nothing
    // else would catch.
    const Bytes second = gzipMember(pattern(4000, 3), GzipOptions().withName("second").withHeaderCrc());
    file.insert(file.end(), second.begin(), second.end());
    GetParam().damage(file, secondAt);
    const std::string message = messageOf([&] { inflate(file); });
    EXPECT_THAT(message, HasSubstr(String::format("GZIP member at offset 0x%zx", secondAt).str()));
    // Changing the flags or the method also breaks the header CRC, so those cases pass only while
    // the reader checks these fields before that CRC.
    EXPECT_THAT(message, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Gzip, GzipDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GzipTest, OutputPastTheLimitFailsWithNothingShown)
{
    const Bytes file = gzipMember(Bytes(100000, 'a'));
    // The limit is inclusive: exactly 100,000 bytes pass, and a limit one lower fails.
    EXPECT_EQ(inflate(file, 100000).size(), 100000u);
    EXPECT_THAT(messageOf([&] { inflate(file, 99999); }), HasSubstr("inflates to more than 99999 bytes"));
}

// A written file is the 10-byte header the writer always writes, the deflate data and the
// CRC-32 and length; zlib's own GZIP reader takes it back.
TEST_F(GzipTest, WriterWritesARealMember)
{
    TempDir dir;
    for (const Bytes& data : {Bytes{}, Bytes{'x'}, pattern(100000, 5)}) {
        SCOPED_TRACE(data.size());
        dir.writeBytes("in.bin", data);
        // in.bin is rewritten on each pass, so the folder is loaded again after the write.
        auto root = diskRoot(dir.path());
        root->loadChildren();
        writeGzipFile(root->findDataFile("in.bin"), dir.path("in.bin.gz"));
        const Bytes file = readFileBytes(dir.path("in.bin.gz"));
        // 10 bytes of header, 8 of trailer and the 2 that deflate needs even for empty data.
        ASSERT_GE(file.size(), 20u);
        // Flags and time are zero: the written header carries neither the input's name nor its
        // date.
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), (Bytes{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 11}));

        z_stream z{};
        // 15 is the largest window; adding 16 makes zlib accept only the GZIP wrapper and check
        // its CRC and length.
        ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
        // The spare byte gives empty data a real buffer and leaves room for a surplus byte, which
        // would then show in total_out.
        Bytes out(data.size() + 1);
        z.next_in = const_cast<std::uint8_t*>(file.data());
        z.avail_in = static_cast<uInt>(file.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // This is zlib's function, not the helper above: the z_stream argument brings the global
        // one into overload resolution.
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        // Input left over would mean that the writer put bytes after the trailer.
        EXPECT_EQ(z.avail_in, 0u);
        out.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_EQ(out, data);
        EXPECT_EQ(inflate(file), data);
    }
}

// A failed open, read or write is reported, and the chosen file keeps its old bytes.
TEST_F(GzipTest, WriterFailuresLeaveTheChosenFileAlone)
{
    TempDir dir;
    dir.write("in.txt", "content");
    dir.write("old.gz", "old bytes");
    auto root = diskRoot(dir.path());
    root->loadChildren();
    Ref<workspace::DataFile> in(root->findDataFile("in.txt"));

    EXPECT_THAT(messageOf([&] { writeGzipFile(in.get(), dir.path("missing/x.gz")); }),
                HasSubstr("no folder"));
    ::chmod(dir.path("old.gz").c_str(), 0444);
    EXPECT_THAT(messageOf([&] { writeGzipFile(in.get(), dir.path("old.gz")); }), HasSubstr("read-only"));
    ::chmod(dir.path("old.gz").c_str(), 0644);

    ::unlink(dir.path("in.txt").c_str());
    // The folder was loaded before the input was deleted, so the entry still exists but its bytes
    // cannot be read. messageOf gives "(no exception)" when nothing is thrown, so any error text
    // passes. old.gz is writable again by now, which leaves the input as the cause.
    EXPECT_NE(messageOf([&] { writeGzipFile(in.get(), dir.path("old.gz")); }), "(no exception)");
    EXPECT_EQ(dir.read("old.gz"), "old bytes");

    // A memory file that was given no content, so the failure comes from opening the input and not
    // from the disk.
    workspace::MemDataFile detached("nowhere.txt");
    EXPECT_THAT(messageOf([&] { writeGzipFile(&detached, dir.path("old.gz")); }), HasSubstr("cannot open"));
    EXPECT_EQ(dir.read("old.gz"), "old bytes");
}

} // namespace
} // namespace olv::archives
