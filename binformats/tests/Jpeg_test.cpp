// The JPEG reader on files built here: the records, the segment walk and its nodes, Huffman
// tables, the bit reader, the block decoders, restarts, the scan checks and the MCU rows.
#include "JpegTestFiles.h"

#include "binformats/JpegDecoder.h"
#include "binformats/JpegRecords.h"

#include "platform/runtime/Namespace.h"

#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace jpegtest;

// Common fixture for the suites below. The aliases JpegRecordsTest and JpegParser name this same
// class, so a change here reaches their tests and, through JpegEntropy, the decoder tests too.
class JpegTest : public ::testing::Test {
protected:
    void SetUp() override { registerAll(); }
};

// DC table 0 and AC table 0 of one code each (0 and EOB), so that every block is two zero bits.
Bytes zeroTables()
{
    // The one code is the single bit 0. DC category 0 has no difference bits after it and EOB ends
    // the block at once, which makes two bits a block.
    Bytes p = oneCodeTable(0x00, 0);
    append(p, oneCodeTable(0x10, 0x00));
    return segment(0xC4, p);
}

// A baseline file whose every block is zero: the frame, the tables, a scan of the components
// and `blocks` blocks of two zero bits.
Bytes zeroImage(int width, int height, const std::vector<Component>& frame, int blocks)
{
    std::vector<Component> scan;
    // The third value is the table selector byte, DC in the high four bits and AC in the low four.
    // 0x00 picks the two tables of zeroTables().
    for (const Component& c : frame)
        scan.push_back({c.id, 0, 0x00});
    BitWriter bits;
    // The count is the caller's and is not checked against the frame. Too few blocks give a scan
    // that ends early, which AHugeFrameOverFewBytesStopsAtOnce relies on.
    for (int i = 0; i < blocks; ++i)
        bits.put(0, 2);
    return join({kSoi, sof(0xC0, width, height, frame), zeroTables(), sos(scan), bits.finish(), kEoi});
}

using JpegRecordsTest = JpegTest;

TEST_F(JpegRecordsTest, DeclaredOnceInTheirOrderWithTheMarkers)
{
    // Runs on top of the registration in SetUp. The exact list compared below would fail if a
    // record were declared a second time.
    registerJpegRecords();
    Namespace* ns = Namespace::getNamespace("Jpeg");
    ASSERT_NE(ns, nullptr);
    std::vector<std::string> names;
    for (const auto& type : ns->getTypes())
        names.push_back(type->getName().str());
    EXPECT_EQ(names, (std::vector<std::string>{"JFIF", "Section", "Adobe", "Frame", "Component", "Scan",
                                               "ScanComponent", "ScanProgressive", "QuantTable",
                                               "HuffmanTable", "RestartInterval", "JpegFile"}));
    Enum* marker = ns->getEnum("Marker");
    ASSERT_NE(marker, nullptr);
    const std::pair<const char*, int> values[] = {
        {"SOF0", 0xC0}, {"JPG", 0xC8}, {"SOF15", 0xCF}, {"DHT", 0xC4},   {"DAC", 0xCC}, {"RST7", 0xD7},
        {"SOI", 0xD8},  {"EXP", 0xDF}, {"APP15", 0xEF}, {"JPG13", 0xFD}, {"COM", 0xFE}};
    for (const auto& [name, value] : values) {
        // No marker has the value -1, so a lookup that leaves v untouched also fails the
        // comparison.
        std::int64_t v = -1;
        EXPECT_TRUE(marker->findValue(name, v)) << name;
        EXPECT_EQ(v, value) << name;
    }
}

using JpegParser = JpegTest;

TEST_F(JpegParser, SegmentNodesOfSmallFiles)
{
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0, 1, 2, 3};
    // Precision 0 and id 0 in one byte, then 64 one-byte values, which makes 65 bytes. The 0x11
    // that follows is precision 1 and id 1, with 64 two-byte values: 1 + 128 = 129 bytes more.
    Bytes qt = {0x00};
    qt.resize(65, 1);
    qt.push_back(0x11);
    qt.resize(65 + 129, 2);
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> nodes;
    };
    // SOI gets no node, so the offsets in the names start at 0x2. Where the walk can't go on, the
    // rest of the file becomes one block: with a length of 1, the four bytes of the segment and
    // the two of EOI give "6 bytes at 0x2", and no EOI node follows.
    const Case cases[] = {
        {"SOI and EOI", join({kSoi, kEoi}), {"EOI"}},
        {"bytes after EOI", join({kSoi, kEoi, {1, 2, 3}}), {"EOI", "3 bytes at 0x4"}},
        {"no marker where one is due", join({kSoi, {0x12, 0x34}}), {"2 bytes at 0x2"}},
        {"fill bytes before a marker", join({kSoi, {0xFF, 0xFF, 0xFF}, kEoi}), {"EOI"}},
        {"a length below 2", join({kSoi, {0xFF, 0xE3, 0x00, 0x01}, kEoi}), {"6 bytes at 0x2"}},
        {"a length past the end", join({kSoi, {0xFF, 0xFE, 0x00, 0x09, 'a'}}), {"5 bytes at 0x2"}},
        {"APP1", join({kSoi, segment(0xE1, app1), kEoi}), {"App 1", "EOI"}},
        {"DQT", join({kSoi, segment(0xDB, qt), kEoi}), {"Quant Tables", "EOI"}},
        {"comment and generic",
         join({kSoi, segment(0xFE, {'h', 'i'}), segment(0xF1, {}), kEoi}),
         {"Comment", "Jpeg", "EOI"}},
        {"SOF1 is a frame", join({kSoi, sof(0xC1, 8, 8, {{1, 0x11, 0}}), kEoi}), {"Frame 1", "EOI"}},
        {"restart and other markers",
         join({kSoi, segment(0xD3, {}), segment(0xDE, {9}), kEoi}),
         {"Rst", "Misc", "EOI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ObjectJpeg> jpeg = parseJpeg(c.file);
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(childNames(*jpeg), c.nodes);
    }
}

TEST_F(JpegParser, SegmentChildrenAndProperties)
{
    Bytes qt = {0x00};
    qt.resize(65, 1);
    qt.push_back(0x11);
    qt.resize(65 + 129, 2);
    Ref<ObjectJpeg> jpeg = parseJpeg(join({kSoi, segment(0xDB, qt), kEoi}));
    auto& tables = static_cast<VectorObject&>(*jpeg->get(0));
    ASSERT_EQ(tables.size(), 3); // the size, then the two tables
    auto& t1 = static_cast<VectorObject&>(*tables.get(2));
    EXPECT_EQ(t1.toString(), "Table 1");
    // The values are the last child of a table, after its header fields. Their length shows that
    // the precision was honoured: 128 bytes for 16-bit values here, 64 for the 8-bit table below.
    EXPECT_EQ(static_cast<ObjectBinaryVector*>(t1.get(t1.size() - 1))->getLength(), 128u);
    EXPECT_EQ(
        static_cast<ObjectBinaryVector*>(static_cast<VectorObject&>(*tables.get(1))
                                             .get(static_cast<VectorObject&>(*tables.get(1)).size() - 1))
            ->getLength(),
        64u);
    // The entries are file offsets of each table's precision and id byte. SOI, the marker and the
    // length take 2 bytes each, so table 0 is at 6, and table 1 follows its 65 bytes at 71.
    EXPECT_EQ(jpeg->getQuantTables(), (std::vector<int>{4 + 2, 4 + 2 + 65}));

    // The tables share one array of eight slots, indexed by class * 4 + id. 0x01 is DC table 1 in
    // slot 1, and 0x10 is AC table 0 in slot 4, hence the name "Table 4".
    Bytes dht = eightBitTable(0x01, {0, 1, 2});
    append(dht, eightBitTable(0x10, {0x00, 0x01}));
    jpeg = parseJpeg(join({kSoi, segment(0xC4, dht), kEoi}));
    auto& huffman = static_cast<VectorObject&>(*jpeg->get(0));
    ASSERT_EQ(huffman.size(), 3);
    auto& dc1 = static_cast<VectorObject&>(*huffman.get(1));
    EXPECT_EQ(dc1.toString(), "Table 1");
    EXPECT_EQ(static_cast<VectorObject&>(*huffman.get(2)).toString(), "Table 4");
    // The record's fields, then one block per code length, which together hold the symbols.
    ASSERT_GT(dc1.size(), 16);
    std::uint32_t symbols = 0;
    // Counted from the end, so the check doesn't depend on how many header fields come before the
    // 16 blocks. Lengths without codes must still have a block, or the cast below would meet
    // another kind of node.
    for (int i = dc1.size() - 16; i < dc1.size(); ++i) {
        auto* block = dynamic_cast<ObjectBinaryVector*>(dc1.get(i));
        ASSERT_NE(block, nullptr);
        symbols += block->getLength();
    }
    EXPECT_EQ(symbols, 3u);
    EXPECT_TRUE(jpeg->getHuffmanTables()[1].isDefined());
    EXPECT_TRUE(jpeg->getHuffmanTables()[4].isDefined());
    EXPECT_FALSE(jpeg->getHuffmanTables()[0].isDefined());

    // The size field counts its own two bytes: 2 + 5 bytes of payload give 7. The id ends at the
    // zero byte, and the 7 and 8 after it become "Rest".
    jpeg = parseJpeg(join({kSoi, segment(0xF1, {}), segment(0xE1, {'i', 'd', 0, 7, 8}), kEoi}));
    EXPECT_EQ(static_cast<VectorObject&>(*jpeg->get(0)).size(), 1); // size alone
    auto& app = static_cast<VectorObject&>(*jpeg->get(1));
    EXPECT_EQ(childNames(app), (std::vector<std::string>{"size = 0x0007 (7)", "id = id", "Rest"}));
}

TEST_F(JpegParser, BadHuffmanTablesAreMarkedAndNotUsed)
{
    // Each table breaks one rule. One bit has room for two codes, not three; the second table
    // announces two symbols but brings one; classes are 0 and 1, and ids are 0 to 3.
    const Bytes cases[] = {
        huffmanTable(0x00, {3}, {0, 1, 2}),                // three codes of one bit
        huffmanTable(0x00, {0, 0, 0, 0, 0, 0, 0, 2}, {0}), // counts past the segment
        eightBitTable(0x24, {0}),                          // class 2
        eightBitTable(0x05, {0}),                          // id 5
    };
    for (const Bytes& table : cases) {
        Ref<ObjectJpeg> jpeg = parseJpeg(join({kSoi, segment(0xC4, table), kEoi}));
        auto& huffman = static_cast<VectorObject&>(*jpeg->get(0));
        // The size and the rejected table: a bad table still gets its node, so that it can be
        // inspected.
        ASSERT_EQ(huffman.size(), 2);
        const std::vector<std::string> names = childNames(static_cast<VectorObject&>(*huffman.get(1)));
        EXPECT_EQ(names.back(), "Bad Huffman table");
        // All eight slots are checked, since a bad class or id must not spill into the slot of
        // another table.
        for (int i = 0; i < 8; ++i)
            EXPECT_FALSE(jpeg->getHuffmanTables()[i].isDefined());
        // The segment length is still good, so the walk goes on after the bad table and reaches
        // EOI.
        EXPECT_EQ(childNames(*jpeg).back(), "EOI");
    }
}

TEST_F(JpegParser, RowsAndTilesOfAScan)
{
    // 100 x 50 at 2 x 2: 7 MCUs a row, 4 rows, six blocks each.
    Ref<ObjectJpeg> jpeg =
        parseJpeg(zeroImage(100, 50, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}}, 7 * 4 * 6));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(childNames(*jpeg),
              (std::vector<std::string>{"Frame 0", "Huffman Tables", "Scan", "Data", "EOI"}));
    auto* data = dynamic_cast<JpegData*>(jpeg->get(3));
    ASSERT_NE(data, nullptr);
    Ref<VectorObject> rows = data->getChildren();
    // An MCU is 16 x 16 pixels here, so 100 / 16 and 50 / 16 round up to 7 and 4. A row's name
    // gives its first tile, row * 7.
    EXPECT_EQ(childNames(*rows), (std::vector<std::string>{"Row = 0 - Tile =0", "Row = 1 - Tile =7",
                                                           "Row = 2 - Tile =14", "Row = 3 - Tile =21"}));
    Ref<VectorObject> tiles = static_cast<JpegTileRow*>(rows->get(3))->getChildren();
    ASSERT_EQ(tiles->size(), 7);
    // Tile indexes run through the whole scan and don't start again with each row: row 3 begins at
    // 3 * 7 = 21.
    EXPECT_EQ(tiles->getAs<JpegTile>(0)->getIndex(), 21);
    EXPECT_EQ(jpeg->getMcusPerRow(), 7);
    EXPECT_EQ(jpeg->getScans()[0].error, "");
}

TEST_F(JpegParser, EachDataNodeListsItsOwnScan)
{
    // In a scan of one component an MCU is a single block, whatever the sampling factors.
    // Component 1 covers 16 x 16 samples, 2 x 2 blocks; component 2 is halved both ways to 8 x 8,
    // one block.
    const std::vector<Component> frame = {{1, 0x22, 0}, {2, 0x11, 0}};
    BitWriter first;
    for (int i = 0; i < 4; ++i)
        first.put(0, 2);
    BitWriter second;
    // More bits than the single block of this scan uses. The number of tiles comes from the frame
    // and the scan header, not from the amount of data.
    for (int i = 0; i < 2 * 2; ++i)
        second.put(0, 2);
    // 16 x 16 luma in one scan (4 blocks, one a MCU), chroma 8 x 8... as its own scan of 1.
    const Bytes file = join({kSoi, sof(0xC0, 16, 16, frame), zeroTables(), sos({{1, 0, 0}}), first.finish(),
                             sos({{2, 0, 0}}), second.finish(), kEoi});
    Ref<ObjectJpeg> jpeg = parseJpeg(file);
    ASSERT_EQ(jpeg->getScans().size(), 2u);
    EXPECT_EQ(jpeg->getScans()[0].tileCount, 4);
    EXPECT_EQ(jpeg->getScans()[0].mcusPerRow, 2);
    EXPECT_EQ(jpeg->getScans()[1].tileCount, 1);
    // firstTile counts on across the scans of the file, after the 4 tiles of the first one, while
    // the row names below start again at 0 in each scan.
    EXPECT_EQ(jpeg->getScans()[1].firstTile, 4);
    // The children are Frame, Huffman Tables, Scan, Data, Scan, Data, so 5 is the second Data
    // node.
    auto* second_data = dynamic_cast<JpegData*>(jpeg->get(5));
    ASSERT_NE(second_data, nullptr);
    EXPECT_EQ(childNames(*second_data->getChildren()), (std::vector<std::string>{"Row = 0 - Tile =0"}));
}

TEST_F(JpegParser, ScansThatCannotBeWalked)
{
    const std::vector<Component> frame = {{1, 0x11, 0}};
    const Bytes zeros = {0x00, 0x00};
    struct Case {
        const char* what;
        Bytes file;
        std::string error; // on the Data node; empty for a block of data not decoded
        std::string block;
    };
    // Two outcomes are kept apart. A scan that breaks a rule keeps its Data node and records an
    // error; a coding that isn't decoded gives a plain block whose name says why. In the selector
    // 0x40 the DC half is 4, and 0x11 asks for DC and AC table 1 where only the tables 0 are
    // defined.
    const Case cases[] = {
        {"a scan before any frame", join({kSoi, zeroTables(), sos({{1, 0, 0}}), zeros, kEoi}),
         "Scan without a frame header before it", ""},
        {"a selector above 3",
         join({kSoi, sof(0xC0, 8, 8, frame), zeroTables(), sos({{1, 0, 0x40}}), zeros, kEoi}),
         "Invalid Huffman table selector in the scan", ""},
        {"five components",
         join({kSoi, sof(0xC0, 8, 8, frame), zeroTables(),
               sos({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}), zeros, kEoi}),
         "Invalid number of components in the scan", ""},
        {"a component not in the frame",
         join({kSoi, sof(0xC0, 8, 8, frame), zeroTables(), sos({{9, 0, 0}}), zeros, kEoi}),
         "Scan component not in the frame", ""},
        {"a missing table",
         join({kSoi, sof(0xC0, 8, 8, frame), zeroTables(), sos({{1, 0, 0x11}}), zeros, kEoi}),
         "Required huffman table not found. (MCU 0)", ""},
        {"arithmetic coding", join({kSoi, sof(0xC9, 8, 8, frame), sos({{1, 0, 0}}), zeros, kEoi}), "",
         "Data (arithmetic coding, not decoded)"},
        {"lossless", join({kSoi, sof(0xC3, 8, 8, frame), sos({{1, 0, 0}}), zeros, kEoi}), "",
         "Data (lossless, not decoded)"},
        {"12-bit precision", join({kSoi, sof(0xC1, 8, 8, frame, 12), sos({{1, 0, 0}}), zeros, kEoi}), "",
         "Data (12-bit precision, not decoded)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ObjectJpeg> jpeg = parseJpeg(c.file);
        ASSERT_TRUE(jpeg);
        const std::vector<std::string> names = childNames(*jpeg);
        EXPECT_EQ(names.back(), "EOI");
        // An empty error marks the codings that aren't decoded; for them only the named block is
        // looked for.
        if (c.error.empty()) {
            EXPECT_NE(std::find(names.begin(), names.end(), c.block), names.end());
            continue;
        }
        ASSERT_EQ(jpeg->getScans().size(), 1u);
        EXPECT_EQ(jpeg->getScans()[0].error, c.error);
        EXPECT_EQ(jpeg->getScans()[0].tileCount, 0);
    }
}

TEST_F(JpegParser, ADamagedScanKeepsTheFileAndItsWholeMcus)
{
    // 4 MCUs of an 32 x 8 image; the third one's DC code is not in the table.
    Bytes tables = huffmanTable(0x00, {1}, {0});
    append(tables, oneCodeTable(0x10, 0x00));
    BitWriter bits;
    // Four zero bits are two whole MCUs of two bits each. The ones after them start MCU 2, counted
    // from 0, with a code that doesn't exist.
    bits.put(0, 4).put(0xFF, 8).put(0xFF, 8);
    const Bytes file = join({kSoi, sof(0xC0, 32, 8, {{1, 0x11, 0}}), segment(0xC4, tables), sos({{1, 0, 0}}),
                             bits.finish(), segment(0xFE, {'x'}), kEoi});
    Ref<ObjectJpeg> jpeg = parseJpeg(file);
    ASSERT_TRUE(jpeg);
    // The damage stays inside the scan: the walk still finds the marker after the data, so the
    // comment and EOI get their nodes.
    EXPECT_EQ(childNames(*jpeg),
              (std::vector<std::string>{"Frame 0", "Huffman Tables", "Scan", "Data", "Comment", "EOI"}));
    ASSERT_EQ(jpeg->getScans().size(), 1u);
    EXPECT_EQ(jpeg->getScans()[0].error, "Image data corrupt(0002). (MCU 2)");
    EXPECT_EQ(jpeg->getScans()[0].tileCount, 2);
    Ref<VectorObject> children = static_cast<JpegData*>(jpeg->get(3))->getChildren();
    // The row holds the tiles decoded before the damage, and the error follows as a node of its
    // own.
    EXPECT_EQ(childNames(*children),
              (std::vector<std::string>{"Row = 0 - Tile =0", "Image data corrupt(0002). (MCU 2)"}));
}

TEST_F(JpegParser, AHugeFrameOverFewBytesStopsAtOnce)
{
    // The frame asks for 8192 x 8192 MCUs, over 67 million, and the data holds 16. Past the data
    // the bit reader supplies zeros, which these tables would accept as good blocks, so without a
    // check for the end the scan would run on through the whole frame.
    Ref<ObjectJpeg> jpeg = parseJpeg(zeroImage(65535, 65535, {{1, 0x11, 0}}, 16));
    ASSERT_EQ(jpeg->getScans().size(), 1u);
    EXPECT_EQ(jpeg->getScans()[0].error, "Unexpected end of file (MCU 16)");
    EXPECT_EQ(jpeg->getScans()[0].tileCount, 16);
}

// The entropy decoders over hand-made bits.
class JpegEntropy : public JpegTest {
protected:
    // DC table 0: categories 0 to 15 with 4-bit codes (the code is the category); AC table 0:
    // the given symbols with 8-bit codes (the code is the index).
    void defineTables(const std::vector<int>& acSymbols)
    {
        std::array<std::uint8_t, 16> dcCounts{};
        // Index i counts the codes of i + 1 bits, so [3] stands for 4 bits and [7] below for 8.
        // Sixteen codes use up all 4-bit values, which makes each code equal to its category.
        dcCounts[3] = 16;
        std::vector<std::uint8_t> dcSymbols;
        for (int i = 0; i < 16; ++i)
            dcSymbols.push_back(static_cast<std::uint8_t>(i));
        // A failed ASSERT leaves only this helper, and the calling test goes on with undefined
        // tables.
        ASSERT_TRUE(m_tables[0].define(0, dcCounts, dcSymbols));
        std::array<std::uint8_t, 16> acCounts{};
        acCounts[7] = static_cast<std::uint8_t>(acSymbols.size());
        std::vector<std::uint8_t> ac(acSymbols.begin(), acSymbols.end());
        // Slot 4 is AC table 0, by the same class * 4 + id as in the parser.
        ASSERT_TRUE(m_tables[4].define(1, acCounts, ac));
    }
    std::array<JpegHuffmanTable, 8> m_tables;
    std::array<std::int16_t, 64> m_block{};
};

TEST_F(JpegEntropy, BitReaderStuffingAndMarkers)
{
    // A zero byte after 0xFF is stuffing: the pair stands for one data byte 0xFF, and the next
    // eight bits come from 0x12.
    const Bytes stuffed = {0xFF, 0x00, 0x12};
    JpegEntropyDecoder reader;
    reader.setInput(stuffed, m_tables.data());
    EXPECT_EQ(reader.getBits(8), 0xFF);
    EXPECT_EQ(reader.getBits(8), 0x12);

    const Bytes marked = {0xAB, 0xFF, 0xD9};
    reader.setInput(marked, m_tables.data());
    EXPECT_EQ(reader.getBits(8), 0xAB);
    // Past the last real bit the reader supplies zeros and stays on the marker's 0xFF.
    EXPECT_EQ(reader.getBits(12), 0);
    EXPECT_EQ(reader.getPosition(), 1u);
    EXPECT_EQ(reader.getBits(0), 0);
}

TEST_F(JpegEntropy, SequentialBlocks)
{
    defineTables({0x00, 0xF0, 0xE1, 0xF1, 0x10, 0x01, 0x0B, 0x11});
    // The names are positions in the list above and so the codes to write. RxSy is a run of x
    // zeros before a value of y bits: R14S1 is code 2, for the symbol 0xE1.
    enum { EOB = 0, ZRL, R14S1, R15S1, R1S0, R0S1, R0S11, R1S1 };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bits; // value, count
        std::string error;
        std::vector<std::pair<int, int>> coefficients; // index, value
    };
    // Category 2 with bits 00 means 0 - 3 = -3. R14S1 puts its value at 1 + 14 = 15, and three ZRL
    // go from 16 to exactly 64, a full block without EOB. After R15S1 the next index is 17: three
    // ZRL reach 65, and two ZRL with a run of 15 reach 64, both outside the block. Run 1 with size
    // 0 is neither EOB nor ZRL. Category 12 and size 11 are one above the baseline limits.
    const Case cases[] = {
        {"DC category 0", {{0, 4}, {EOB, 8}}, "", {{0, 0}}},
        {"DC difference -3", {{2, 4}, {0, 2}, {EOB, 8}}, "", {{0, -3}}},
        {"ZRL to exactly 64", {{0, 4}, {R14S1, 8}, {1, 1}, {ZRL, 8}, {ZRL, 8}, {ZRL, 8}}, "", {{15, 1}}},
        {"ZRL beyond 64", {{0, 4}, {R15S1, 8}, {0, 1}, {ZRL, 8}, {ZRL, 8}, {ZRL, 8}}, jpeg::kCorrupt0000, {}},
        {"a run past 63",
         {{0, 4}, {R15S1, 8}, {1, 1}, {ZRL, 8}, {ZRL, 8}, {R15S1, 8}},
         jpeg::kCorrupt0000,
         {}},
        {"invalid rrrr", {{0, 4}, {R1S0, 8}}, jpeg::kInvalidRrrr, {}},
        {"DC category 12", {{12, 4}}, jpeg::kCorrupt0002, {}},
        {"AC size 11", {{0, 4}, {R0S11, 8}}, jpeg::kCorrupt0002, {}},
        {"no such code", {{0, 4}, {0xFE, 8}, {0xFF, 8}}, jpeg::kCorrupt0002, {}},
        {"values",
         {{1, 4}, {1, 1}, {R0S1, 8}, {0, 1}, {R1S1, 8}, {1, 1}, {EOB, 8}},
         "",
         {{0, 1}, {1, -1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitWriter w;
        for (const auto& [value, count] : c.bits)
            w.put(static_cast<std::uint32_t>(value), count);
        const Bytes data = join({w.finish(), kEoi});
        JpegEntropyDecoder decoder;
        // A new decoder for each case starts with a DC prediction of 0, so the DC coefficient
        // equals the coded difference.
        decoder.setInput(data, m_tables.data());
        decoder.startUnit();
        try {
            // m_block isn't cleared between cases, so the comparison of all 64 values also fails
            // if a coefficient of an earlier case stays behind.
            decoder.decodeBlock(m_block.data(), 0, 0, 0);
            EXPECT_EQ(c.error, "");
            std::array<std::int16_t, 64> expected{};
            // The indexes are in zigzag order, as coded, not row by row.
            for (const auto& [k, v] : c.coefficients)
                expected[k] = static_cast<std::int16_t>(v);
            EXPECT_EQ(m_block, expected);
        } catch (const JpegException& e) {
            // A failure in a case that expects none ends here too, and then differs from the empty
            // string.
            EXPECT_EQ(e.getMessage(), c.error);
        }
    }
}

TEST_F(JpegEntropy, EndOfBandRunsOfTheFirstAcScan)
{
    defineTables({0x20, 0x01});
    for (int extra = 0; extra < 4; ++extra) {
        SCOPED_TRACE(extra);
        // EOBRUN 4 + extra blocks, this one included, then a block with one coefficient.
        BitWriter w;
        // Code 0 is the symbol 0x20, an end-of-band run of 2^2 blocks plus the value of two extra
        // bits: 4 to 7. Code 1 with bit 1 puts a 1 at the start of the band, and another
        // end-of-band code closes that block.
        w.put(0, 8).put(static_cast<std::uint32_t>(extra), 2).put(1, 8).put(1, 1).put(0, 8).put(0, 2);
        const Bytes data = join({w.finish(), kEoi});
        JpegAcFirstDecoder decoder(0, 1, 63);
        decoder.setInput(data, m_tables.data());
        // The previous round left a 1 at index 1, which would spoil the check after the run. This
        // decoder is given a block that is already zero.
        m_block.fill(0);
        // The whole run has a single code in the stream. The blocks after the first must take no
        // bits, or the coefficient that follows would be read at the wrong place.
        for (int i = 0; i < 4 + extra; ++i)
            decoder.decodeBlock(m_block.data(), 0, 0, 0);
        EXPECT_EQ(m_block[1], 0);
        decoder.decodeBlock(m_block.data(), 0, 0, 0);
        EXPECT_EQ(m_block[1], 1);
    }
}

TEST_F(JpegEntropy, AcFirstRunPastTheBandIsCorrupt)
{
    // Run 5, size 1: from the band's start at 1 the value would land at 6, past the band's end at
    // 5.
    defineTables({0x51});
    BitWriter w;
    w.put(0, 8).put(1, 1);
    const Bytes data = join({w.finish(), kEoi});
    JpegAcFirstDecoder decoder(0, 1, 5);
    decoder.setInput(data, m_tables.data());
    m_block.fill(0);
    try {
        decoder.decodeBlock(m_block.data(), 0, 0, 0);
        FAIL() << "no failure";
    } catch (const JpegException& e) {
        EXPECT_EQ(e.getMessage(), jpeg::kCorrupt0000);
    }
    // The failing value must not be written, neither past the band nor inside it.
    EXPECT_EQ(m_block, (std::array<std::int16_t, 64>{}));
}

TEST_F(JpegEntropy, RestartIntervalOfTwo)
{
    // A 40 x 8 grey image: five MCUs, restart markers before the 3rd and the 5th.
    defineTables({0x00});
    auto mcu = [](BitWriter& w) {
        // Category 1 with bit 1 is a DC difference of +1, then EOB: 13 bits an MCU.
        w.put(1, 4).put(1, 1).put(0, 8);
    };
    const auto build = [&](bool markers) {
        Bytes data;
        for (int part = 0; part < 3; ++part) {
            // A writer for each part, because every restart interval ends on a whole byte. Two
            // MCUs are 26 bits and are filled up to 32.
            BitWriter w;
            for (int i = 0; i < (part < 2 ? 2 : 1); ++i)
                mcu(w);
            append(data, w.finish());
            // The restart markers count up from 0xD0, here 0xD0 and 0xD1. None follows the last
            // part.
            if (part < 2 && markers)
                append(data, {0xFF, static_cast<std::uint8_t>(0xD0 + part)});
        }
        append(data, kEoi);
        return data;
    };
    JpegScanInfo info;
    info.hasFrame = true;
    info.width = 40;
    info.height = 8;
    info.frame = {{1, 1, 1, 0}};
    info.scan = {{1, 0, 0}};
    for (bool markers : {true, false}) {
        SCOPED_TRACE(markers);
        const Bytes data = build(markers);
        JpegDecoder decoder;
        // The final 2 is the restart interval in MCUs.
        decoder.setup(info, data, m_tables.data(), nullptr, 2);
        ASSERT_EQ(decoder.getMcuCount(), 5);
        std::string error;
        int decoded = 0;
        try {
            for (; decoded < 5; ++decoded) {
                decoder.decodeMcuCoefficients();
                // Each restart starts the prediction again, so every MCU's DC is 1 or 2.
                EXPECT_EQ(decoder.getCoefficients()[0], decoded % 2 == 0 ? 1 : 2);
            }
        } catch (const JpegException& e) {
            error = e.getMessage().str();
        }
        // Without markers the first interval still decodes. The failure comes when the third MCU
        // is due, so decoded stays at 2.
        EXPECT_EQ(error, markers ? "" : jpeg::kRestartExpected);
        EXPECT_EQ(decoded, markers ? 5 : 2);
    }
}

TEST_F(JpegEntropy, ScanChoiceErrors)
{
    struct Case {
        int components, ss, se, ah, al;
        const char* error;
    };
    // ss and se choose the kind of scan. Both 0 is a progressive DC scan, ss above 0 a progressive
    // AC scan, and the rest must be the full 0 to 63 without approximation, so 0 to 62 fails
    // there. The bit position al may not reach 14, and a refining scan must improve by exactly one
    // bit: ah 3 with al 1 skips one.
    const Case cases[] = {
        {1, 0, 63, 1, 0, "Invalid JPEG Scan: Full resolution required for a non-progressive scan"},
        {1, 0, 62, 0, 0, "Invalid JPEG Scan: Full resolution required for a non-progressive scan"},
        {2, 1, 5, 0, 0, "Invalid JPEG Scan: AC progressive scans can contain only one component"},
        {1, 1, 5, 0, 14, "Invalid bit position approximation values"},
        {1, 1, 5, 3, 1, "Non continuos bit position approximation values"},
        {1, 6, 5, 0, 0, "Invalid value for spectral selection in a progressive JPEG scan"},
        {1, 1, 64, 0, 0, "Invalid value for spectral selection in a progressive JPEG scan"},
        {1, 0, 0, 0, 14, "Invalid approximation point transform"},
        {1, 0, 0, 2, 0, "Invalid bit position approximation values"},
        {1, 0, 0, 1, 14, "Invalid bit position approximation values"},
    };
    defineTables({0x00});
    const Bytes data = {0x00, 0xFF, 0xD9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        JpegScanInfo info;
        info.hasFrame = true;
        info.width = 8;
        info.height = 8;
        info.frame = {{1, 1, 1, 0}, {2, 1, 1, 0}};
        info.scan = {{1, 0, 0}};
        // The second component is in the frame, so that the number of components in an AC scan is
        // what fails.
        if (c.components == 2)
            info.scan.push_back({2, 0, 0});
        info.ss = c.ss;
        info.se = c.se;
        info.ah = c.ah;
        info.al = c.al;
        JpegDecoder decoder;
        try {
            decoder.setup(info, data, m_tables.data(), nullptr, 0);
            FAIL() << "accepted";
        } catch (const Throwable& e) {
            // The whole text is compared, so its spelling has to stay the same as in the decoder.
            EXPECT_EQ(e.getMessage(), c.error);
        }
    }
}

TEST_F(JpegEntropy, HuffmanTableBuild)
{
    // Lengths 2, 3, 3 and a 9-bit code: 00, 010, 011, then 100000000.
    std::array<std::uint8_t, 16> counts{};
    // Codes of a length follow on from the last one, shifted left when the length grows: 00, then
    // (0 + 1) * 2 = 010 and 011, then 100 shifted by six, 100000000 = 0x100.
    counts[1] = 1;
    counts[2] = 2;
    counts[8] = 1;
    const std::vector<std::uint8_t> symbols = {5, 6, 7, 9};
    JpegHuffmanTable table;
    ASSERT_TRUE(table.define(0, counts, symbols));
    table.build();
    // The look tables are indexed by the next 8 bits, and a short code fills every entry that
    // begins with it: 00 takes 0x00 to 0x3F, 010 takes 0x40 to 0x5F and 011 takes 0x60 to 0x7F.
    EXPECT_EQ(table.lookLength[0x00], 2);
    EXPECT_EQ(table.lookSymbol[0x3F], 5);
    EXPECT_EQ(table.lookSymbol[0x40], 6);
    EXPECT_EQ(table.lookSymbol[0x60], 7);
    // Length 0 means that no code of up to 8 bits fits. 0x80 begins the 9-bit code, which is found
    // through minCode and maxCode, indexed by length - 1.
    EXPECT_EQ(table.lookLength[0x80], 0);
    EXPECT_EQ(table.minCode[8], 0x100);
    EXPECT_EQ(table.maxCode[8], 0x100);
    // There are no codes of one bit, and no code read can be as low as -1.
    EXPECT_EQ(table.maxCode[0], -1);
    // Over-subscribed: three codes of two bits, then two of three bits.
    counts = {};
    // Three 2-bit codes leave only 11 free, which has room for 110 and 111. The third 3-bit code
    // has no place.
    counts[1] = 3;
    counts[2] = 3;
    EXPECT_FALSE(table.define(0, counts, std::vector<std::uint8_t>(6, 0)));
    // The table was good before this call. A failed define must not leave the old codes in use.
    EXPECT_FALSE(table.isDefined());
}

} // namespace
} // namespace olv::binformats
