/*
 * Feeds short hand-written byte arrays to a ParserByteArray and checks the values it returns,
 * where its position ends up and the text of the nodes it builds. The fixture registers the
 * runtime and binformats classes, then give() wraps bytes in a stream, keeps a reference and hands
 * the stream to the parser, which puts position and displacements back to zero. Later reads in a
 * test start where earlier ones stopped, so the order of calls is often part of the expected
 * values. Reads beyond the data must end in EFormat, except binary blocks, which are shortened
 * instead.
 */
#include "binformats/BinformatsClasses.h"
#include "binformats/ObjectMem.h"
#include "binformats/ParserByteArray.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace olv::binformats {
namespace {

using Bytes = std::vector<std::uint8_t>;

Ref<ByteArrayStream> bytesOf(Bytes bytes)
{
    return make<ByteArrayStream>(std::move(bytes));
}

class ParserByteArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
    }
    // Replaces the data under test. Calling it again within a test is a fresh start, because
    // setSource resets the position and both displacements; EveryReadPastTheEndThrows relies on
    // that for each cut.
    void give(Bytes bytes)
    {
        m_bytes = bytesOf(std::move(bytes));
        m_parser.setSource(m_bytes.get());
    }
    // Declared ahead of m_parser so that it is destroyed after it: setSource takes a bare pointer,
    // and this reference keeps the current stream alive meanwhile.
    Ref<ByteArrayStream> m_bytes;
    ParserByteArray m_parser;
};

TEST_F(ParserByteArrayTest, ReachableByClassName)
{
    Ref<Object> object = globalRuntime().createObject("ParserByteArray");
    auto parser = ref_cast<ParserByteArray>(object);
    ASSERT_TRUE(parser);
    EXPECT_TRUE(parser->isKindOf("ParserBinary"));
    EXPECT_TRUE(parser->isKindOf("CodeObject"));
    auto source = bytesOf({1, 2, 3});
    parser->setSource(source.get());
    // Used directly, the class builds no model of its own: parse gives null even with a source
    // set.
    EXPECT_EQ(parser->parse("file.bin"), nullptr);
    for (const char* name :
         {"ParserBinary", "ObjectStringMem", "ObjectVectorMem", "Decoder", "DecoderInput", "EncoderOutput"})
        EXPECT_NE(globalRuntime().findClass(name), nullptr) << name;
}

TEST_F(ParserByteArrayTest, SetSourceStartsAgain)
{
    give({1, 2, 3, 4, 5, 6, 7, 8});
    // Moves the position to 4, and the next two lines make both displacements non-zero, so the
    // zeros checked below can come only from the second setSource.
    m_parser.readDword();
    m_parser.setDisplacementA(3);
    m_parser.setDisplacementB(-1);
    auto other = bytesOf({9, 9});
    m_parser.setSource(other.get());
    EXPECT_EQ(m_parser.getPosition(), 0);
    EXPECT_EQ(m_parser.getDisplacementA(), 0);
    EXPECT_EQ(m_parser.getDisplacementB(), 0);
    EXPECT_EQ(m_parser.getSize(), 2);
    EXPECT_EQ(m_parser.getSource(), other.get());
}

TEST_F(ParserByteArrayTest, ByteOrderSwapsSixteenAndThirtyTwoBitReads)
{
    give({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0});
    // Little-endian is the starting order: bytes 12 34 give 0x3412. The position is then 2, so
    // readByte returns the third byte.
    EXPECT_EQ(m_parser.readWord(), 0x3412);
    EXPECT_EQ(m_parser.readByte(), 0x56);
    EXPECT_EQ(m_parser.getDwordAt(4), 0xf0debc9au);
    const std::uint64_t little = m_parser.getQwordAt(0);
    EXPECT_EQ(little, 0xf0debc9a78563412ull);

    m_parser.setBigEndian(true);
    // Goes back to the start so that the same bytes are read again in the other order.
    m_parser.setPosition(0);
    EXPECT_EQ(m_parser.readWord(), 0x1234);
    EXPECT_EQ(m_parser.getWordAt(2), 0x5678);
    // Starts at offset 2, which shows that getWordAt(2) above did not move the position; 56 78 9a
    // bc are consumed and the position becomes 6.
    EXPECT_EQ(m_parser.readDword(), 0x56789abcu);
    EXPECT_EQ(m_parser.getPosition(), 6);
    // The 64-bit read ignores setBigEndian and gives the same value as before the switch.
    EXPECT_EQ(m_parser.getQwordAt(0), little);
}

TEST_F(ParserByteArrayTest, ReadStringAdvancesPastTheZero)
{
    give({'a', 'b', 'c', 0, 'x', 'y'});
    EXPECT_EQ(m_parser.readString(), "abc");
    // Three characters plus the terminator: the zero is consumed but not returned. The fixed read
    // then takes exactly two bytes and needs no zero after them.
    EXPECT_EQ(m_parser.getPosition(), 4);
    EXPECT_EQ(m_parser.readFixedString(2), "xy");
    EXPECT_EQ(m_parser.getPosition(), 6);
}

TEST_F(ParserByteArrayTest, BinaryBlockStopsAtTheEnd)
{
    give({1, 2, 3, 4, 5});
    ObjectVector root("root");
    m_parser.setPosition(1);
    m_parser.readBinaryBlock(&root, "two", 2);
    // The block before took offsets 1 and 2, so this one starts at 3. The 1000 bytes asked for are
    // cut to the two that remain, and the position stops at 5.
    m_parser.readBinaryBlock(&root, "rest", 1000);
    EXPECT_EQ(m_parser.getPosition(), 5);
    // A negative position is treated as the end of the data: the block comes out empty at offset 5
    // and the position becomes 5, with no exception.
    m_parser.setPosition(-7);
    m_parser.readBinaryBlock(&root, "", 3);
    EXPECT_EQ(m_parser.getPosition(), 5);
    ASSERT_EQ(root.size(), 3);
    auto* rest = root.getAs<ObjectBinaryVector>(1);
    EXPECT_EQ(rest->getOffset(), 3u);
    EXPECT_EQ(rest->getLength(), 2u);
    // The bytes pointer starts at the block's own first byte, offset 3 of the stream, not at the
    // start of the stream.
    EXPECT_EQ(rest->getBytes()[0], 4);
    EXPECT_EQ(root.getAs<ObjectBinaryVector>(2)->getLength(), 0u);
    EXPECT_EQ(root.get(2)->toString(), "0 bytes at 0x5");
}

TEST_F(ParserByteArrayTest, DisplacementsMoveRecordAndStringReadsOnly)
{
    // The same offsets hold different data with and without the displacement of 0x100: 0x11
    // against 0x22 at offset 0. The size of 0x108 makes 7 the last displaced offset inside the
    // data.
    Bytes bytes(0x108, 0);
    bytes[0] = 0x11;
    bytes[0x100] = 0x22;
    bytes[0x104] = 'o';
    bytes[0x105] = 'k';
    give(bytes);
    auto type = make<ObjectFields>("Pair");
    type->setSize(4);
    type->addDword("value", 0);
    m_parser.setDisplacementA(0x100);
    // Reads the dword at 0 + 0x100, while the position itself advances only by the record's size,
    // from 0 to 4. The string read then looks at 4 + 0x100 and finds "ok".
    auto record = m_parser.readNamedRecord("pair", type.get());
    EXPECT_EQ(m_parser.getPosition(), 4);
    EXPECT_EQ(record->get(0)->toString(), "value = 0x00000022 (34)");
    EXPECT_EQ(m_parser.readString(), "ok");
    m_parser.setPosition(0);
    // Plain number reads skip the displacement: this returns the value at offset 0, not the one at
    // 0x100.
    EXPECT_EQ(m_parser.readDword(), 0x11u);
    EXPECT_EQ(m_parser.getPointer(4), m_parser.getRawPointer(0x104));
    // 7 + 0x100 is 0x107, the last byte; 8 lands one past the end, and -0x101 lands one before the
    // start.
    EXPECT_TRUE(m_parser.isInside(m_parser.getPointer(7)));
    EXPECT_FALSE(m_parser.isInside(m_parser.getPointer(8)));
    EXPECT_FALSE(m_parser.isInside(m_parser.getPointer(-0x101)));
}

TEST_F(ParserByteArrayTest, DecodesModifiedUtf8)
{
    // Input is a counted run of bytes and output is standard UTF-8. A surrogate pair written as
    // two three-byte sequences becomes one four-byte character: D83D and DE00 combine to 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    const struct {
        Bytes in;
        std::string out;
    } cases[] = {
        {{0x61, 0xC3, 0xA9}, "a\xC3\xA9"},                          // two characters, 0x61 and 0xE9
        {{0x7F}, "\x7F"},                                           // one character
        {{0xC0, 0x80, 0x41}, std::string("\0A", 2)},                // the encoded NUL
        {{0xE2, 0x82, 0xAC}, "\xE2\x82\xAC"},                       // three bytes: U+20AC
        {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, "\xF0\x9F\x98\x80"}, // surrogates: U+1F600
        {{0xED, 0xA0, 0xBD, 0x41},
         "\xEF\xBF\xBD"
         "A"},                                 // a lone surrogate
        {{0x80, 0x41, 0xF0, 0x42}, "AB"},      // stray bytes dropped
        {{0x41, 0xE2, 0x82}, "A\xEF\xBF\xBD"}, // cut by the count
        {{0x41, 0xC3}, "A\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        give(c.in);
        EXPECT_EQ(m_parser.decodeUtf8(static_cast<int>(c.in.size()), m_parser.getRawPointer(0)).str(), c.out);
        EXPECT_EQ(m_parser.getPosition(), 0);
    }
    give({0x41, 0x42});
    // The count is checked against the source: three bytes from offset 0 of two, one byte from the
    // end, and a negative count are refused rather than shortened.
    EXPECT_THROW(m_parser.decodeUtf8(3, m_parser.getRawPointer(0)), EFormat);
    EXPECT_THROW(m_parser.decodeUtf8(1, m_parser.getRawPointer(2)), EFormat);
    EXPECT_THROW(m_parser.decodeUtf8(-1, m_parser.getRawPointer(0)), EFormat);
}

TEST_F(ParserByteArrayTest, PropertyReadsAddNamedValues)
{
    // Laid out in the order of the reads: one byte, a little-endian word, a dword, "hi" with its
    // zero, then three characters without one.
    give({0x1a, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 'h', 'i', 0, 'x', 'y', 'z'});
    ObjectVector node("Header");
    EXPECT_EQ(m_parser.readByteProp(&node, "b"), 0x1a);
    EXPECT_EQ(m_parser.readWordProp(&node, "w"), 0x0102);
    EXPECT_EQ(m_parser.readDwordProp(&node, "d"), 0x01020304u);
    EXPECT_EQ(m_parser.readStringProp(&node, "s"), "hi");
    EXPECT_EQ(m_parser.readFixedStringProp(&node, "f", 3), "xyz");
    std::vector<std::string> texts;
    for (const auto& p : node)
        texts.push_back(p->toString().str());
    // Byte and word values are padded to eight hex digits just like the dword, and the nodes keep
    // the order of the reads.
    EXPECT_EQ(texts, (std::vector<std::string>{"b = 0x0000001a", "w = 0x00000102", "d = 0x01020304", "s = hi",
                                               "f = xyz"}));
}

TEST_F(ParserByteArrayTest, MemoryStreamsReadInPlaceBytes)
{
    give({1, 2, 3, 4, 5, 6});
    m_parser.setPosition(2);
    auto stream = m_parser.openMemoryStream(3);
    // Opening a stream leaves the position at 2, so the remaining stream below starts with byte 3
    // again.
    EXPECT_EQ(m_parser.getPosition(), 2);
    EXPECT_EQ(readAll(*stream), (Bytes{3, 4, 5}));
    EXPECT_EQ(readAll(*m_parser.openRemainingStream()), (Bytes{3, 4, 5, 6}));
    // Four bytes are left from position 2, so asking for five throws where readBinaryBlock would
    // shorten.
    EXPECT_THROW(m_parser.openMemoryStream(5), EFormat);
    EXPECT_THROW(m_parser.openMemoryStream(-1), EFormat);
}

// Every read that would look past the end throws EFormat naming the offset and leaves the
// position alone, at every truncation of its bytes.
TEST_F(ParserByteArrayTest, EveryReadPastTheEndThrows)
{
    // A word at 0 and a dword at 2 fill the six bytes exactly, hence the need of 6 in the record
    // entries below.
    auto record = make<ObjectFields>("Six");
    record->setSize(6);
    record->addWord("a", 0);
    record->addDword("b", 2);
    constexpr std::size_t kNever = 100; // the data below holds no zero to end a string
    const struct {
        const char* name;
        // The fewest bytes with which the read succeeds from position 0. A read of 4 must throw
        // for cuts 0 to 3 and pass for 4 to 8.
        std::size_t needs;
        std::function<void(ParserByteArray&)> read;
    } reads[] = {
        {"readByte", 1,
         [](ParserByteArray& p) {
             p.readByte();
         }},
        {"readWord", 2,
         [](ParserByteArray& p) {
             p.readWord();
         }},
        {"readDword", 4,
         [](ParserByteArray& p) {
             p.readDword();
         }},
        {"getByteAt", 1,
         [](ParserByteArray& p) {
             p.getByteAt(0);
         }},
        {"getWordAt", 2,
         [](ParserByteArray& p) {
             p.getWordAt(0);
         }},
        {"getDwordAt", 4,
         [](ParserByteArray& p) {
             p.getDwordAt(0);
         }},
        {"getQwordAt", 8,
         [](ParserByteArray& p) {
             p.getQwordAt(0);
         }},
        {"readString", kNever,
         [](ParserByteArray& p) {
             p.readString();
         }},
        {"readFixedString", 6,
         [](ParserByteArray& p) {
             p.readFixedString(6);
         }},
        {"readRecord", 6,
         [&](ParserByteArray& p) {
             p.readRecord(record.get());
         }},
        {"skipRecord", 6,
         [&](ParserByteArray& p) {
             p.skipRecord(record.get());
         }},
        {"createRecordProperties", 6,
         [&](ParserByteArray& p) {
             p.createRecordProperties(record.get());
         }},
        {"readRecordProperties", 6,
         [&](ParserByteArray& p) {
             ObjectVector v;
             p.readRecordProperties(&v, record.get());
         }},
        {"openMemoryStream", 6,
         [](ParserByteArray& p) {
             p.openMemoryStream(6);
         }},
    };
    const Bytes full = {'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    for (const auto& r : reads) {
        for (std::size_t cut = 0; cut <= full.size(); ++cut) {
            SCOPED_TRACE(std::string(r.name) + " over " + std::to_string(cut) + " bytes");
            give(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
            if (cut >= r.needs) {
                EXPECT_NO_THROW(r.read(m_parser));
                continue;
            }
            try {
                r.read(m_parser);
                // Records the failure without leaving the loops, so the other cuts and reads are
                // still tried.
                ADD_FAILURE() << "no exception";
            } catch (const EFormat& e) {
                EXPECT_NE(std::string(e.what()).find("offset 0x0"), std::string::npos) << e.what();
                EXPECT_EQ(m_parser.getPosition(), 0);
            }
        }
    }
    give({1, 2, 3});
    m_parser.setPosition(-1);
    EXPECT_THROW(m_parser.readByte(), EFormat);
    // Position plus four would overflow a signed 32-bit sum; the bounds check must not wrap round
    // to an offset that looks valid.
    m_parser.setPosition(0x7fffffff);
    EXPECT_THROW(m_parser.readDword(), EFormat);
    EXPECT_THROW(m_parser.getDwordAt(-2), EFormat);
    m_parser.setPosition(1);
    // 1 - 2 is -1, before the first byte: displacement B counts for strings too, and the range
    // check applies to the sum.
    m_parser.setDisplacementB(-2);
    EXPECT_THROW(m_parser.readString(), EFormat);
}

TEST_F(ParserByteArrayTest, AddressedNodesShowTheirOffset)
{
    // Addresses are padded to at least four hex digits and grow beyond that rather than being cut,
    // as 0x12345 shows.
    EXPECT_EQ(formatAddressedText("Hello", 0x1a), "0x001a Hello");
    EXPECT_EQ(formatAddressedText("Hello", 0x12345), "0x12345 Hello");
    EXPECT_EQ(formatAddressedText("x", 0), "0x0000 x");
    ObjectVectorMem strings("Strings", 0x40);
    strings.addStringAt("Hello", 0x1a);
    EXPECT_EQ(strings.toString(), "0x0040 Strings");
    EXPECT_EQ(strings.get(0)->toString(), "0x001a Hello");
    EXPECT_NE(classOf<ObjectStringMem>().findField("m_address"), nullptr);

    // Saves and reloads the list, to show that its own address and that of its child survive the
    // archive.
    Archive out("mem");
    out.writeObject(&strings);
    const Bytes saved = out.takeBytes();
    Archive in("mem", saved);
    auto back = ref_cast<ObjectVectorMem>(in.readObject());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toString(), "0x0040 Strings");
    EXPECT_EQ(back->get(0)->toString(), "0x001a Hello");
}

} // namespace
} // namespace olv::binformats
