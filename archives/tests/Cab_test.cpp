// The cabinet readers on cabinets made byte by byte: the MSZIP block decoder, the entries and
// file set of ParserCab with member reading and its checks, and the record view of ViewerCab.
#include "archives/CabMember.h"
#include "archives/MszipInflater.h"
#include "archives/ObjectCab.h"
#include "archives/tests/CabFixtures.h"

#include "platform/runtime/ObjectByteArray.h"

#include <gmock/gmock.h>

#include <map>

namespace olv::archives {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds small cabinets and bare MSZIP blocks in memory, damages some of them at known offsets,
// and checks three ways in: inflateMszipBlock for one block, ParserCab with readEntry or the file
// set for contents, and ViewerCab for the tree of records. BitWriter makes deflate streams bit by
// bit where a test needs a form chosen exactly; CabSpec and makeCabinet make whole cabinets.
// treeOf turns contents and failures alike into text, so one map comparison covers both. Parser
// and viewer tests share a log capture, as several of them check what was logged as well as what
// was returned.
class CabTest : public ArchivesTest {
protected:
    LogCapture log;
};
class CabParser : public CabTest {};
class CabViewer : public CabTest {};
class Mszip : public ::testing::Test {};

// Deflate bits, least significant first; Huffman codes go in from their first bit.
struct BitWriter {
    Bytes out;
    // Counts the bits written after the two signature bytes; a multiple of 8 means the next bit
    // opens a new byte. Code that changes `out` directly must keep this in step.
    unsigned bits = 0;
    BitWriter()
    {
        out.push_back('C');
        out.push_back('K');
    }
    // The lowest bit of `value` goes in first, as deflate wants for header fields and extra bits:
    // put(1, 1) and then put(1, 2) leave 3 in the first byte.
    void put(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            if (bits % 8 == 0)
                out.push_back(0);
            out.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (bits % 8));
            ++bits;
        }
    }
    // Huffman codes go in from their highest bit, the reverse of put: code(6, 5) writes 0, 0, 1,
    // 1, 0.
    void code(unsigned value, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            put((value >> i) & 1, 1);
    }
    // The fixed code of a literal/length symbol (RFC 1951, 3.2.6).
    void fixed(unsigned symbol)
    {
        // Code lengths follow the symbol's range: 'a' (97) becomes 0x91 in 8 bits, end of block
        // (256) seven zero bits, and 264 the value 8 in 7 bits.
        if (symbol < 144)
            code(0x30 + symbol, 8);
        else if (symbol < 256)
            code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            code(symbol - 256, 7);
        else
            code(0xC0 + symbol - 280, 8);
    }
};

// Does not wrap: `from` + `n` must stay within the window.
std::string windowText(const std::vector<std::uint8_t>& window, std::size_t from, std::size_t n)
{
    return std::string(window.begin() + static_cast<long>(from),
                       window.begin() + static_cast<long>(from + n));
}

TEST_F(Mszip, StoredBlocksCheckTheirLength)
{
    // A stored block carries its length and the complement of it: 5 ^ 0xFFFF is 0xFFFA, and 0xFFFB
    // differs from that in one bit, so the second round must be refused.
    for (const auto& [complement, expected] : {std::pair{0xFFFAu, 5}, {0xFFFBu, -1}}) {
        BitWriter w;
        w.put(1, 1);
        w.put(0, 2);
        w.put(0, 5); // to the byte boundary
        w.put(5, 16);
        w.put(complement, 16);
        for (char c : std::string("hello"))
            w.put(static_cast<unsigned char>(c), 8);
        std::vector<std::uint8_t> window(kMszipWindowSize);
        int produced = -1;
        const int read = inflateMszipBlock(w.out, window.data(), &produced);
        if (expected < 0) {
            EXPECT_EQ(read, -1);
        } else {
            // The result counts the input bytes used, signature included: 2 + 1 + 2 + 2 + 5 = 12.
            EXPECT_EQ(read, static_cast<int>(w.out.size()));
            EXPECT_EQ(produced, 5);
            EXPECT_EQ(windowText(window, 0, 5), "hello");
        }
    }
}

TEST_F(Mszip, BlocksOnlyEndingOrOfTypeThree)
{
    BitWriter end;
    end.put(1, 1);
    end.put(1, 2);
    end.fixed(256);
    std::vector<std::uint8_t> window(kMszipWindowSize);
    int produced = -1;
    // One bit, two bits and the 7-bit end code make 10 bits, so two bytes follow the two of the
    // signature.
    EXPECT_EQ(inflateMszipBlock(end.out, window.data(), &produced), 4);
    EXPECT_EQ(produced, 0);
    BitWriter three;
    three.put(1, 1);
    three.put(3, 2);
    // Gives the block further bits, so that its type is the reason for the refusal and not a lack
    // of input.
    three.put(0, 16);
    EXPECT_EQ(inflateMszipBlock(three.out, window.data()), -1);
}

// At window position 3 a copy of 10 bytes from 10 back starts at index 32,761 (the previous
// block's last bytes) and continues from index 0.
TEST_F(Mszip, BackReferencesWrapIntoThePreviousBlock)
{
    std::vector<std::uint8_t> window(kMszipWindowSize);
    // Puts A to G in the last seven bytes of the window, as if a previous block had ended with
    // them.
    for (int i = 0; i < 7; ++i)
        window[kMszipWindowSize - 7 + i] = static_cast<std::uint8_t>('A' + i);
    BitWriter w;
    w.put(1, 1);
    w.put(1, 2);
    for (char c : std::string("xyz"))
        w.fixed(static_cast<unsigned char>(c));
    w.fixed(264); // length 10
    w.code(6, 5); // distance 9 + 1 extra bit
    w.put(1, 1);
    w.fixed(256);
    int produced = 0;
    ASSERT_GT(inflateMszipBlock(w.out, window.data(), &produced), 0);
    EXPECT_EQ(produced, 13);
    // The ten copied bytes are A to G from the window's end and then x, y, z, which this same
    // block wrote at 0 to 2; with the three literals that makes 13.
    EXPECT_EQ(windowText(window, 0, 13), "xyzABCDEFGxyz");
}

// Literals 'a', 'b', end of block and length 3 in a complete code of two bits each; a distance
// code of lengths 1 and 2 leaves a quarter of its code space unused, and still decodes.
TEST_F(Mszip, DynamicBlockWithAnIncompleteDistanceCode)
{
    BitWriter w;
    w.put(1, 1);
    w.put(2, 2);
    w.put(1, 5);  // 258 literal/length codes
    w.put(1, 5);  // 2 distance codes
    w.put(14, 4); // 18 code-length codes, up to the one of length 1
    const unsigned order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    // Four symbols of length 2 fill the code space exactly; the others get length 0 and are
    // absent.
    for (unsigned symbol : order)
        w.put(symbol == 18 || symbol == 0 || symbol == 1 || symbol == 2 ? 2 : 0, 3);
    // Code-length codes: 0 -> 00, 1 -> 01, 2 -> 10, 18 -> 11.
    const auto zeros = [&](unsigned n) {
        // Symbol 18 repeats a zero length 11 to 138 times, its 7 extra bits holding the count less
        // 11, so `n` must lie in that range.
        w.code(3, 2);
        w.put(n - 11, 7);
    };
    zeros(97);
    w.code(2, 2); // 'a'
    w.code(2, 2); // 'b'
    // Symbols 99 to 255 have no code. That is 157 zeros, more than one run can hold, hence 138 and
    // then 19.
    zeros(138);
    zeros(19);
    w.code(2, 2); // 256
    w.code(2, 2); // 257
    // The distance lengths follow the literal lengths in the same coded sequence. Lengths 1 and 2
    // use a half and a quarter of the code space.
    w.code(1, 2); // distance 0: length 1
    w.code(2, 2); // distance 1: length 2
    // The four literal/length codes are handed out in symbol order: 'a' 00, 'b' 01, 256 10 and 257
    // 11.
    w.code(0, 2); // 'a'
    w.code(1, 2); // 'b'
    w.code(3, 2); // length 3
    w.code(0, 1); // distance 1
    w.code(2, 2); // end of block
    std::vector<std::uint8_t> window(kMszipWindowSize);
    int produced = 0;
    ASSERT_GT(inflateMszipBlock(w.out, window.data(), &produced), 0);
    // The copy of 3 from one byte back overlaps its own output, so the 'b' before it is repeated
    // three times.
    EXPECT_EQ(windowText(window, 0, static_cast<std::size_t>(produced)), "abbbb");
}

TEST_F(Mszip, TheSignatureIsNotCompared)
{
    const Bytes data = cabContent(20000, 3);
    Bytes block = mszipBlock(data, {});
    std::vector<std::uint8_t> window(kMszipWindowSize);
    int produced = 0;
    const int read = inflateMszipBlock(block, window.data(), &produced);
    EXPECT_EQ(read, static_cast<int>(block.size()));
    // Changes just the two signature bytes; the result, the count and the whole window must come
    // out as before.
    block[0] = 'X';
    block[1] = 'Y';
    std::vector<std::uint8_t> other(kMszipWindowSize);
    EXPECT_EQ(inflateMszipBlock(block, other.data(), &produced), read);
    EXPECT_EQ(produced, 20000);
    EXPECT_EQ(other, window);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), window.begin()));
}

TEST_F(Mszip, DamagedBlocksAnswerMinusOne)
{
    const Bytes data = cabContent(32768, 4);
    const Bytes good = mszipBlock(data, {});
    BitWriter farDistance;
    farDistance.put(1, 1);
    farDistance.put(1, 2);
    farDistance.fixed('a');
    farDistance.fixed(257);
    farDistance.code(30, 5); // distance code 30 does not exist
    farDistance.fixed(256);
    BitWriter pastWindow;
    pastWindow.put(1, 1);
    pastWindow.put(0, 2);
    pastWindow.put(0, 5);
    // The length and its complement agree and all 40,000 bytes are supplied below, so the window's
    // 32,768 bytes are the one limit this block breaks.
    pastWindow.put(40000, 16);
    pastWindow.put(40000 ^ 0xFFFF, 16);
    pastWindow.out.resize(pastWindow.out.size() + 40000);
    BitWriter copyPastWindow; // 32,767 stored bytes, then a copy of 3
    // The last-block bit is 0 here, so the decoder goes on to the second block, which starts with
    // one byte of the window left.
    copyPastWindow.put(0, 1);
    copyPastWindow.put(0, 2);
    copyPastWindow.put(0, 5);
    copyPastWindow.put(32767, 16);
    copyPastWindow.put(32767 ^ 0xFFFF, 16);
    copyPastWindow.out.resize(copyPastWindow.out.size() + 32767, 'q');
    // The resize added bytes that put did not count. Setting the count again, without the two
    // signature bytes, keeps it a multiple of 8, so the next put opens a new byte.
    copyPastWindow.bits = static_cast<unsigned>(copyPastWindow.out.size() - 2) * 8;
    copyPastWindow.put(1, 1);
    copyPastWindow.put(1, 2);
    copyPastWindow.fixed(257);
    copyPastWindow.code(0, 5);
    copyPastWindow.fixed(256);
    const std::map<std::string, Bytes> cases = {
        {"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"no last block", Bytes(good.begin(), good.end() - 1)},
        {"distance code 30", farDistance.out},
        {"stored past the window", pastWindow.out},
        {"copy past the window", copyPastWindow.out},
        {"signature only", bytesOf("CK")},
        {"nothing", {}},
    };
    for (const auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> window(kMszipWindowSize);
        EXPECT_EQ(inflateMszipBlock(block, window.data()), -1);
    }
}

TEST_F(Mszip, OverSubscribedAndIncompleteCodes)
{
    HuffmanTable table;
    // The call changes this value (9 becomes 2 below, then 0), so it is set again before each
    // further call.
    int bits = 9;
    // One-bit codes number two, so a third of that length cannot exist.
    const unsigned over[] = {1, 1, 1};
    EXPECT_EQ(buildHuffmanTable(over, 3, {}, {}, table, bits), kHuffmanOversubscribed);
    // Three of the four possible two-bit codes: one stays unused, which gets its own result and
    // not the one for too many codes.
    const unsigned incomplete[] = {2, 2, 2};
    bits = 9;
    EXPECT_EQ(buildHuffmanTable(incomplete, 3, {}, {}, table, bits), kHuffmanIncomplete);
    EXPECT_EQ(bits, 2);
    // A single one-bit code leaves half of the code space unused, yet counts as good, unlike the
    // incomplete set above.
    const unsigned single[] = {1};
    bits = 9;
    EXPECT_EQ(buildHuffmanTable(single, 1, {}, {}, table, bits), kHuffmanOk);
    // With no symbol in use the result is still good, with an empty table and 0 bits.
    const unsigned none[] = {0, 0};
    bits = 9;
    EXPECT_EQ(buildHuffmanTable(none, 2, {}, {}, table, bits), kHuffmanOk);
    EXPECT_EQ(bits, 0);
    EXPECT_TRUE(table.entries.empty());
}

// Every file of the set by path, with its bytes or the error opening it.
void treeOf(workspace::FileSet* set, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        workspace::FileSet* sub = set->getFileSet(i);
        treeOf(sub, prefix + sub->getDirName().str() + "/", out);
    }
    for (int i = 0; i < set->getFileCount(); ++i) {
        workspace::DataFile* file = set->getFile(i);
        std::string content;
        try {
            Ref<InputStream> in = file->openInputStream();
            const Bytes b = in ? readAll(*in) : Bytes{};
            content = in ? std::string(b.begin(), b.end()) : "<none>";
        } catch (const Throwable& e) {
            content = "<" + e.getMessage().str() + ">";
        }
        out[prefix + file->getFileName().str()] = content;
    }
}

// Gives null for bytes that are not a cabinet; records that reach outside it throw EFormat
// instead.
Ref<ObjectCab> parseCab(const Bytes& bytes, const String& name = "t.cab")
{
    return ref_cast<ObjectCab>(parseBytes<ParserCab>(bytes, name));
}

// For cabinets expected to parse: the result is used without a null check, and parse errors reach
// the caller.
std::map<std::string, std::string> treeOf(const Bytes& cabinet)
{
    std::map<std::string, std::string> out;
    Ref<ObjectCab> cab = parseCab(cabinet);
    treeOf(cab->getRootFileSet(), "", out);
    return out;
}

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Reads by entry index, past the file set, so that tests can choose the order of reads and count
// the blocks decoded. A failing read throws.
std::string entryText(ObjectCab& cab, int index)
{
    Ref<IByteArray> bytes = readEntry(cab, index);
    return std::string(reinterpret_cast<const char*>(bytes->getData()),
                       static_cast<std::size_t>(bytes->getSize()));
}

TEST_F(CabParser, EntriesBecomeFoldersAndFiles)
{
    CabSpec spec;
    spec.files = {CabFileSpec("a\\b\\c.txt", bytesOf("deep")), CabFileSpec("top.txt", bytesOf("first")),
                  CabFileSpec("empty", {}), CabFileSpec("top.txt", bytesOf("second"))};
    Ref<ObjectCab> cab = parseCab(makeCabinet(spec));
    ASSERT_TRUE(cab);
    EXPECT_EQ(cab->getRootFileSet()->getDirName(), "t.cab");
    std::map<std::string, std::string> tree;
    treeOf(cab->getRootFileSet(), "", tree);
    // Of the two entries named top.txt the later one gives the file, hence the size of 6 below.
    EXPECT_EQ(tree, (std::map<std::string, std::string>{
                        {"a/b/c.txt", "deep"}, {"top.txt", "second"}, {"empty", ""}}));
    workspace::FileSet* root = cab->getRootFileSet();
    workspace::DataFile* empty = root->findDataFile("empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->exists());
    EXPECT_EQ(empty->getSize(), 0);
    workspace::DataFile* top = root->findDataFile("top.txt");
    EXPECT_TRUE(top->exists());
    EXPECT_EQ(top->getSize(), 6);
    EXPECT_TRUE(top->isReadOnly());
    EXPECT_FALSE(parseCab(bytesOf("MSCZ not a cabinet")));
}

// Blocks of 32,768 bytes: an entry from folder offset 70,000 copies from 4,464 of the third.
TEST_F(CabParser, EntriesAcrossBlocksAndFolders)
{
    for (std::uint16_t type : {std::uint16_t(0), std::uint16_t(1)}) {
        SCOPED_TRACE(type);
        CabSpec spec;
        spec.folders = {CabFolderSpec{type}, CabFolderSpec{type}};
        const Bytes lead = cabContent(70000, 1);
        const Bytes late = cabContent(1000, 2);
        const Bytes three = cabContent(80000, 3);
        spec.files = {CabFileSpec("lead", lead), CabFileSpec("late", late), CabFileSpec("three", three, 1)};
        Ref<ObjectCab> cab = parseCab(makeCabinet(spec));
        ASSERT_EQ(cab->getEntry(1)->folderOffset, 70000u);
        EXPECT_EQ(entryText(*cab, 1), text(late));
        // Bytes 70,000 to 70,999 lie in the third block (2 * 32,768 = 65,536), and the two blocks
        // before it are decoded on the way there.
        EXPECT_EQ(cab->getBlocksDecoded(), 3u);
        EXPECT_EQ(entryText(*cab, 2), text(three));
        // Returns to the start of the first folder after a read in the second, so nothing kept
        // from the earlier reads may leak into this one.
        EXPECT_EQ(entryText(*cab, 0), text(lead));
    }
}

TEST_F(CabParser, ReadingAFolderInOrderDecodesEachBlockOnce)
{
    CabSpec spec;
    std::vector<Bytes> parts;
    for (unsigned i = 0; i < 8; ++i) {
        // Sizes from 15,000 to 22,000 sum to 148,000 bytes, which is five blocks, so neighbouring
        // entries share blocks and decoding anew for each entry would raise the count.
        parts.push_back(cabContent(15000 + i * 1000, i));
        spec.files.emplace_back(std::string("f").append(std::to_string(i)), parts.back());
    }
    Ref<ObjectCab> cab = parseCab(makeCabinet(spec));
    const std::uint16_t blocks = cab->getLayout().folders[0].blockCount;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(entryText(*cab, i), text(parts[static_cast<std::size_t>(i)]));
    EXPECT_EQ(cab->getBlocksDecoded(), blocks);
    // Going back starts the folder again.
    EXPECT_EQ(entryText(*cab, 1), text(parts[1]));
    EXPECT_GT(cab->getBlocksDecoded(), blocks);
}

TEST_F(CabParser, FoldersThatCannotBeReadStillListTheirFiles)
{
    struct Case {
        std::uint16_t type;
        const char* error;
    };
    // The low four bits hold the type: 0x1503 is type 3 with the LZX window size in its higher
    // bits.
    for (const Case& c : {Case{3, "compression type LZX is not supported"},
                          Case{0x1503, "compression type LZX is not supported"},
                          Case{2, "compression type Quantum is not supported"},
                          Case{7, "compression type 7 is not supported"}}) {
        CabSpec spec;
        spec.folders = {CabFolderSpec{c.type}};
        spec.files = {CabFileSpec("x.txt", bytesOf("xx")), CabFileSpec("y.txt", bytesOf("yy"))};
        const auto tree = treeOf(makeCabinet(spec));
        EXPECT_EQ(tree.size(), 2u);
        EXPECT_THAT(tree.at("x.txt"), HasSubstr(c.error));
    }
}

// Each failure names the cabinet, the entry and the block; no bytes are given.
TEST_F(CabParser, DamagedEntriesFailWithTheirReason)
{
    struct Case {
        const char* name;
        std::function<Bytes()> cabinet;
        const char* error;
    };
    // Makes a cabinet with one entry of 40,000 bytes, thus a full block of 32,768 and a shorter
    // second one, after `change` has adjusted the spec.
    const auto one = [](std::function<void(CabSpec&)> change) {
        CabSpec spec;
        spec.files = {CabFileSpec("a.txt", cabContent(40000, 5))};
        change(spec);
        return makeCabinet(spec);
    };
    // The first block's header follows the header, the folder and the entry "a.txt".
    constexpr std::size_t kBlock = 36 + 8 + 16 + 6;
    const Case cases[] = {
        {"checksum",
         [&] {
             Bytes b = one([](CabSpec&) {});
             // Flips one bit past the block's 8-byte header; the checksums are left on, so the
             // mismatch is reported before any decoding error.
             b[kBlock + 8 + 40] ^= 0x01;
             return b;
         },
         "t.cab: entry \"a.txt\": data block at offset 0x42: checksum 0x"},
        {"damaged data",
         [&] {
             // Without checksums the damage gets past that check and reaches the MSZIP decoder.
             Bytes b = one([](CabSpec& s) { s.checksums = false; });
             for (std::size_t i = 20; i < 60; ++i)
                 b[kBlock + 8 + i] = 0xFF;
             return b;
         },
         "data block at offset 0x42: its MSZIP data is damaged"},
        {"declared count",
         [&] {
             Bytes b = one([](CabSpec& s) { s.checksums = false; });
             // Offset 6 of the block header is the uncompressed size; the block really holds
             // 32,768 bytes.
             put16(b, kBlock + 6, 30000);
             return b;
         },
         "it decodes to 32768 bytes, not the 30000 it declares"},
        {"65535 bytes declared",
         [&] {
             Bytes b = one([](CabSpec& s) { s.checksums = false; });
             put16(b, kBlock + 6, 65535);
             return b;
         },
         "it declares 65535 uncompressed bytes, more than 32768"},
        {"past the folder", [&] { return one([](CabSpec& s) { s.files[0].size = 50000; }); },
         "its bytes end at 50000, past its folder's 40000 bytes"},
        {"no such folder", [&] { return one([](CabSpec& s) { s.files[0].folderIndex = 4; }); },
         "folder_index 4 names no folder (the cabinet has 1)"},
        {"continued", [&] { return one([](CabSpec& s) { s.files[0].folderIndex = 0xFFFD; }); },
         "t.cab: entry \"a.txt\": continued in another cabinet"},
        {"data outside",
         [&] {
             Bytes b = one([](CabSpec&) {});
             // Points the folder's data offset at the last four bytes, too few for a block header
             // of 8.
             put32(b, 36, static_cast<std::uint32_t>(b.size() - 4));
             return b;
         },
         "its header lies outside the cabinet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cabinets all parse and list a.txt; the error appears when treeOf opens it and stands
        // in the map as that file's text.
        EXPECT_THAT(treeOf(c.cabinet()).at("a.txt"), HasSubstr(c.error));
    }
}

TEST_F(CabParser, RecordsOutsideTheCabinetAreErrors)
{
    CabSpec spec;
    spec.files = {CabFileSpec("a.txt", bytesOf("a"))};
    const Bytes good = makeCabinet(spec);
    // Returns "parsed" when nothing was thrown, so a damaged cabinet that gets through fails the
    // match with a readable text.
    const auto error = [](const Bytes& b) {
        try {
            parseCab(b);
        } catch (const EFormat& e) {
            return e.getMessage().str();
        }
        return std::string("parsed");
    };
    Bytes folders = good;
    // Offset 26 is the folder count; 60,000 records of 8 bytes from offset 36 (0x24) run far past
    // the end.
    put16(folders, 26, 60000);
    EXPECT_THAT(error(folders), HasSubstr("t.cab: 60000 folder records at offset 0x24"));
    Bytes files = good;
    // Offset 28 is the entry count, and an entry record takes 16 bytes before its name.
    put16(files, 28, 500);
    EXPECT_THAT(error(files), HasSubstr("500 entry records"));
    Bytes reserve = good;
    // Bit 4 of the flags announces reserve sizes, four bytes from offset 36; the cut at 38 leaves
    // two of them.
    reserve[30] |= 4;
    EXPECT_THAT(error(Bytes(reserve.begin(), reserve.begin() + 38)), HasSubstr("the reserve sizes"));
    EXPECT_THAT(error(Bytes(good.begin(), good.begin() + 20)), HasSubstr("the header"));
}

TEST_F(CabParser, NamesThatLeaveTheFolderAreLeftOut)
{
    CabSpec spec;
    // Steps to a parent, a rooted path and a drive prefix: three ways for a name to point outside
    // the folder it is unpacked to.
    spec.files = {CabFileSpec("..\\..\\evil", bytesOf("1")), CabFileSpec("\\evil", bytesOf("2")),
                  CabFileSpec("C:evil", bytesOf("3")), CabFileSpec("ok\\fine.txt", bytesOf("4"))};
    EXPECT_EQ(treeOf(makeCabinet(spec)), (std::map<std::string, std::string>{{"ok/fine.txt", "4"}}));
    EXPECT_THAT(log.lines, ElementsAre(HasSubstr("\"..\\..\\evil\" left out"),
                                       HasSubstr("\"\\evil\" left out"), HasSubstr("\"C:evil\" left out")));
}

TEST_F(CabParser, NamesWithoutTheUtf8AttributeAreLatin1)
{
    CabSpec spec;
    spec.files = {CabFileSpec("caf\xE9.txt", bytesOf("latin")),
                  CabFileSpec("na\xC3\xAFve.txt", bytesOf("utf"))};
    // This attribute bit marks the name as UTF-8. Without it the bytes C3 AF would be read as two
    // Latin-1 letters, as E9 in the first name is read as one and becomes C3 A9.
    spec.files[1].attribs |= 0x80;
    EXPECT_EQ(treeOf(makeCabinet(spec)), (std::map<std::string, std::string>{{"caf\xC3\xA9.txt", "latin"},
                                                                             {"na\xC3\xAFve.txt", "utf"}}));
}

std::vector<std::string> childNames(ObjectVector* node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node->size(); ++i)
        names.push_back(node->get(i)->toString().str());
    return names;
}

Ref<ObjectByteArray> view(const Bytes& bytes)
{
    return ref_cast<ObjectByteArray>(parseBytes<ViewerCab>(bytes, "t.cab"));
}

// Compares the start of the label, since labels such as "block_count = 0x0001 (1)" carry a value
// after the field name.
bool hasChildStartingWith(ObjectVector* node, const std::string& prefix)
{
    for (const std::string& name : childNames(node))
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST_F(CabViewer, ShowsHeaderFoldersBlocksAndEntries)
{
    CabSpec spec;
    spec.folders = {CabFolderSpec{1}, CabFolderSpec{1}};
    spec.files = {CabFileSpec("dir\\file.txt", cabContent(40000, 1)), CabFileSpec("b.txt", bytesOf("b"), 1)};
    const Bytes cabinet = makeCabinet(spec);
    Ref<ObjectByteArray> root = view(cabinet);
    ASSERT_TRUE(root);
    // The bytes after the last entry record (here the data blocks) end the tree as one block.
    const std::size_t entriesEnd = 36 + 2 * 8 + 2 * 16 + 13 + 6;
    // The last label is worked out from the layout: the records end at 36 + 16 + 32 + 13 + 6 =
    // 103, the names counted with their closing zero bytes.
    EXPECT_THAT(
        childNames(root.get()),
        ElementsAre("Header", "Folder", "Folder", "dir\\file.txt", "b.txt",
                    String::format("%zu bytes at 0x%zx", cabinet.size() - entriesEnd, entriesEnd).str()));
    auto* header = root->getAs<ObjectVector>(0);
    EXPECT_FALSE(hasChildStartingWith(header, "header_reserved"));
    EXPECT_FALSE(hasChildStartingWith(header, "Previous"));
    auto* folder = root->getAs<ObjectVector>(1);
    EXPECT_THAT(childNames(folder), ::testing::IsSupersetOf({"Data", "compressed_data"}));
    // The folder's own three fields come first; 40,000 bytes make two blocks, with two children
    // for each.
    EXPECT_EQ(folder->size() - 3, 2 * 2) << "two blocks, each a record and its data";
    EXPECT_FALSE(parseBytes<ViewerCab>(bytesOf("not a cabinet"), "t.cab"));
}

TEST_F(CabViewer, ReserveAreasAndNeighbourNames)
{
    CabSpec spec;
    spec.reserve = true;
    spec.headerReserved = 20;
    spec.folderReserved = 3;
    spec.dataReserved = 5;
    spec.next = std::pair{std::string("next.cab"), std::string("Disk 2")};
    spec.files = {CabFileSpec("a.txt", bytesOf("aaaa"))};
    Ref<ObjectByteArray> root = view(makeCabinet(spec));
    // The records end at 36 + 4 + 20 + 9 + 7 + 11 + 22 = 109 (0x6d): header, reserve sizes, header
    // reserve, the two neighbour names, folder with its reserve, and entry.
    ASSERT_THAT(childNames(root.get()),
                ElementsAre("Header", "Folder", "folder_reserved", "a.txt", ::testing::EndsWith("at 0x6d")));
    auto* header = root->getAs<ObjectVector>(0);
    EXPECT_TRUE(hasChildStartingWith(header, "header_reserved"));
    EXPECT_TRUE(hasChildStartingWith(header, "Next CAB"));
    EXPECT_TRUE(hasChildStartingWith(header, "Next Disk"));
    EXPECT_FALSE(hasChildStartingWith(header, "Previous"));
    // The next cabinet's name and disk are the header's last two children, which puts the reserve
    // area third from the end.
    auto* headerBlock = dynamic_cast<ObjectBinaryVector*>(header->get(header->size() - 3));
    ASSERT_TRUE(headerBlock);
    EXPECT_EQ(headerBlock->getLength(), 20u);
    auto* folder = root->getAs<ObjectVector>(1);
    EXPECT_THAT(childNames(folder), ElementsAre("data_offset = 0x0000006d (109)", "block_count = 0x0001 (1)",
                                                "compress_type = 0x0001 COMPTYPE_MSZIP", "Data",
                                                "data_reserved", "compressed_data"));
    // The reserve areas do not disturb reading.
    EXPECT_EQ(treeOf(makeCabinet(spec)).at("a.txt"), "aaaa");
}

TEST_F(CabViewer, AFolderWithoutBlocksAndRecordsOutsideTheBytes)
{
    CabSpec spec;
    spec.files = {CabFileSpec("a.txt", bytesOf("a"))};
    Bytes cabinet = makeCabinet(spec);
    // Offset 4 of the folder record is its block count.
    put16(cabinet, 36 + 4, 0);
    Ref<ObjectByteArray> root = view(cabinet);
    auto* folder = root->getAs<ObjectVector>(1);
    EXPECT_EQ(childNames(folder).size(), 3u) << "the folder's own fields only";
    put16(cabinet, 36 + 4, 9);
    put32(cabinet, 36, 0x7FFFFFF0);
    // The data offset now lies outside the bytes, yet the view still shows the records; the
    // unreachable block is logged, and its real bytes fall into the closing block at 0x42 (36 + 8
    // + 16 + 6).
    EXPECT_THAT(childNames(view(cabinet).get()),
                ElementsAre("Header", "Folder", "a.txt", "13 bytes at 0x42"));
    EXPECT_THAT(log.lines, ::testing::Contains(HasSubstr("a data block at offset 0x7ffffff0")));
}

} // namespace
} // namespace olv::archives
