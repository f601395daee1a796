// A small format declared the way every binary reader declares its records, parsed into the
// tree shape of a binary parse: root, record vectors, addressed strings and a trailing block.
#include "binformats/BinformatsClasses.h"
#include "binformats/ObjectMem.h"
#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace olv::binformats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One holder per record, filled once per process by its builder.
Ref<ObjectFields> s_header;
// Has to be filled before s_entry, whose builder embeds this record by pointer.
Ref<ObjectFields> s_point;
// The one record of variable size, declared with -1.
Ref<ObjectFields> s_entry;
// Guards the whole set, while build also checks each holder. A second declaration therefore needs
// this flag and all three holders cleared.
bool s_registered = false;

// Fixed layout of 12 bytes with explicit offsets. The namespace is set first because the
// enumerations are added to it and then referred to by name.
void addHeaderFields(ObjectFields& f)
{
    f.setNamespace("Demo");
    auto kind = make<Enum>("FileKind");
    kind->addValue("IMAGE", 1);
    kind->addValue("SOUND", 2);
    f.getNamespace()->addEnum(kind);
    auto mode = make<Enum>("Mode");
    mode->addValue("OFF", 0);
    mode->addValue("ON", 1);
    mode->addValue("AUTO", 2);
    // The bit field below takes the pointer returned here and not the local one, since a namespace
    // that already has its enumerations keeps them when this builder runs again.
    Enum* modeEnum = f.getNamespace()->addEnum(mode);

    f.addWord("magic", 0);
    f.addByte("version", 2);
    f.addByte("kind", 3);
    f.setEnum("", "FileKind");
    auto flags = make<TypeFlags>();
    flags->setType("word");
    f.addField("flags", flags, 4);
    // Bit fields are taken from the lowest bit up, and 2 + 3 + 11 fill the 16-bit word. For
    // 0x000d, binary 1101, the low two bits are 1 (ON) and the next three are 3.
    flags->addBitfieldEnum("mode", 2, modeEnum);
    flags->addBitfield("level", 3);
    flags->addBitfield("reserved", 11);
    f.addWord("entry_count", 6);
    f.addDword("data_offset", 8);
}

// Shorts are signed where words are not: 0xfffe shows as -2 here, while the same bits in a word
// would be 65534.
void addPointFields(ObjectFields& f)
{
    f.setNamespace("Demo");
    f.addShort("x", 0);
    f.addShort("y", 2);
}

// After the first byte no offset can be fixed, because the label runs to its terminating zero; -1
// places a field directly after the one before it. The two arrays find their counts by field name,
// so length and samples_count must be declared, and read, ahead of them.
void addEntryFields(ObjectFields& f)
{
    f.setNamespace("Demo");
    auto type = make<Enum>("EntryType");
    type->addValue("TEXT", 1);
    type->addValue("BLOB", 2);
    f.getNamespace()->addEnum(type);

    f.addByte("tag", 0);
    f.setEnum("tag", "EntryType");
    f.addField("label", make<TypeCString>(), -1);
    f.addWord("length", -1);
    f.addField("data", TypeVarArray::create(f, "byte", "length"), -1);
    f.addRecord("origin", s_point.get(), -1);
    f.addByte("samples_count", -1);
    f.addField("samples", TypeVarArray::create(f, "word", "samples_count"), -1);
}

// Fills a holder once and does nothing if it is already filled. A negative size marks the record
// as variable. Registration comes last, so the namespace receives a record that has all its
// fields.
void build(Ref<ObjectFields>& holder, const char* name, int size, void (*addFields)(ObjectFields&))
{
    if (holder)
        return;
    holder = make<ObjectFields>();
    holder->setName(name);
    holder->setSize(size);
    if (size < 0)
        holder->setVariableSize(true);
    addFields(*holder);
    holder->registerTypeRecord();
}

void registerDemoRecords()
{
    if (s_registered)
        return;
    s_registered = true;
    build(s_header, "FileHeader", 12, addHeaderFields);
    // Point goes before Entry: addEntryFields passes s_point.get(), which would still be null the
    // other way round.
    build(s_point, "Point", 4, addPointFields);
    build(s_entry, "Entry", -1, addEntryFields);
}

// Reads the header, then up to entry_count entries, then a list of their labels and whatever bytes
// remain. The constructor declares the records, so creating the parser by name is enough to use
// it.
class ParserDemo : public Extends<ParserDemo, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserDemo";
    ParserDemo() { registerDemoRecords(); }

    Ref<Object> parse(const String& name) override
    {
        // Read before the byte order is known. That works because both accepted values have two
        // equal bytes and come out the same either way; the order is then set before any record is
        // read.
        const std::uint16_t magic = getWordAt(0);
        if (magic != 0x4949 && magic != 0x4d4d)
            return nullptr;
        setBigEndian(magic == 0x4d4d);
        auto root = make<ObjectByteArray>();
        root->init(name, Ref<IByteArray>(getSource()));
        auto header = readRecord(s_header.get());
        // Field 4 of the header is entry_count, after magic, version, kind and flags.
        const auto count = static_cast<int>(header->getAs<ObjectPropValue>(4)->getValue());
        root->add(header);
        auto labels = make<ObjectVectorMem>("Labels", getPosition());
        // The count alone does not drive the loop: a file that ends exactly after a record gives a
        // shorter tree, while one that ends inside a record makes the read throw.
        for (int i = 0; i < count && getPosition() < getSize(); ++i) {
            const int at = getPosition();
            auto entry = readNamedRecord("Entry " + String::valueOf(i), s_entry.get());
            // The label begins one byte into the entry, after the tag. For the entry at 0x19 that
            // gives 0x1a.
            labels->addStringAt(entry->getAs<ObjectPropString>(1)->getValue(), at + 1);
            root->add(entry);
        }
        root->add(labels);
        // Without this test a file that ends with its last entry would get an empty trailing
        // block.
        if (getPosition() < getSize())
            readBinaryBlock(root.get(), "", getSize() - getPosition());
        return root;
    }
};

// Writes values in one byte order.
struct Writer {
    bool bigEndian;
    Bytes out;
    // Keeps the low eight bits only, so u16 can pass v and v >> 8 without masking. Each method
    // returns the writer to allow chaining.
    Writer& u8(unsigned v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Writer& u16(unsigned v) { return bigEndian ? u8(v >> 8).u8(v) : u8(v).u8(v >> 8); }
    Writer& u32(std::uint32_t v) { return bigEndian ? u16(v >> 16).u16(v) : u16(v).u16(v >> 16); }
    Writer& text(const std::string& s)
    {
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
};

// Header at 0x00, "Hi" entry at 0x0c, "Hello" entry at 0x19 (its label at 0x1a), then three
// bytes the format does not cover.
Bytes demoFile(bool bigEndian)
{
    // The string lengths 3 and 6 count the terminating zero that TypeCString needs. The entries
    // come to 1 + 3 + 2 + 2 + 4 + 1 = 13 and 1 + 6 + 2 + 3 + 4 + 1 + 4 = 21 bytes, and the whole
    // file to 12 + 13 + 21 + 3 = 49.
    Writer w{bigEndian, {}};
    w.u16(bigEndian ? 0x4d4d : 0x4949).u8(1).u8(2).u16(0x000d).u16(2).u32(12);
    w.u8(1).text(std::string("Hi", 3)).u16(2).u8(0xaa).u8(0xbb).u16(1).u16(0xfffe).u8(0);
    w.u8(2).text(std::string("Hello", 6)).u16(3).text("xyz").u16(0xfffb).u16(7).u8(2).u16(0x1234).u16(0xabcd);
    w.text("END");
    return w.out;
}

// Children come from one of three places: the node itself if it is a vector, the property list a
// record view builds on request, or the parts of a value such as the bit fields of flags.
void dump(const Object* node, int depth, std::string& out)
{
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node->toString().str() + "\n";
    const VectorObject* children = dynamic_cast<const VectorObject*>(node);
    // Holds a view's freshly built list for as long as the loop below walks it through a plain
    // pointer.
    Ref<VectorObject> computed;
    if (auto* view = dynamic_cast<const ObjectProperties*>(node))
        children = (computed = const_cast<ObjectProperties*>(view)->getProperties()).get();
    else if (auto* value = dynamic_cast<const ObjectPropValue*>(node))
        children = value->getParts();
    if (children)
        for (const auto& child : *children)
            dump(child.get(), depth + 1, out);
}

std::string dumpOf(const Object* root)
{
    std::string out;
    dump(root, 0, out);
    return out;
}

// Creates the parser by its registered name, so the fixture's SetUp must have run. Returns null
// for a file of another format.
Ref<Object> parseDemo(const Bytes& bytes)
{
    auto parser = ref_cast<ParserByteArray>(globalRuntime().createObject("ParserDemo"));
    auto source = make<ByteArrayStream>(bytes);
    parser->setSource(source.get());
    return parser->parse("demo.bin");
}

class RecordDeclarationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerClass<ParserDemo>();
    }
};

// The data arrays show only their name here, so the test below checks their bytes separately. An
// array of zero elements still has its node, as samples in Entry 0 shows.
const char* const kDemoTree = R"(demo.bin
  FileHeader
    magic = 0x4949 (18761)
    version = 0x01 (1)
    kind = 0x02 SOUND
    flags = 0x000d (mode=ON, level=3, reserved=0)
      mode = ON
      level = 3
      reserved = 0
    entry_count = 0x0002 (2)
    data_offset = 0x0000000c (12)
  Entry 0
    tag = 0x01 TEXT
    label = Hi
    length = 0x0002 (2)
    data
    origin
      x = 0x0001 (1)
      y = 0xfffe (-2)
    samples_count = 0x00 (0)
    samples
  Entry 1
    tag = 0x02 BLOB
    label = Hello
    length = 0x0003 (3)
    data
    origin
      x = 0xfffb (-5)
      y = 0x0007 (7)
    samples_count = 0x02 (2)
    samples
      [0] = 0x1234 (4660)
      [1] = 0xabcd (43981)
  0x000c Labels
    0x000d Hi
    0x001a Hello
  3 bytes at 0x2e
)";

TEST_F(RecordDeclarationsTest, ParsesIntoTheRecordTree)
{
    const Bytes bytes = demoFile(false);
    Ref<Object> root = parseDemo(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(dumpOf(root.get()), kDemoTree);

    auto* tree = dynamic_cast<ObjectByteArray*>(root.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getSize(), static_cast<int>(bytes.size()));
    // Child 2 is Entry 1, after the header and Entry 0. Its data begins at 0x19 + 1 + 6 + 2 =
    // 0x22.
    auto* entry = tree->getAs<ObjectVector>(2);
    auto* data = entry->getAs<ObjectBinaryVector>(3);
    EXPECT_EQ(data->getOffset(), 0x22u);
    EXPECT_EQ(std::string(data->getBytes().begin(), data->getBytes().end()), "xyz");
    auto* rest = tree->getAs<ObjectBinaryVector>(tree->size() - 1);
    EXPECT_EQ(rest->getName(), "");
    EXPECT_EQ(std::string(rest->getBytes().begin(), rest->getBytes().end()), "END");
}

TEST_F(RecordDeclarationsTest, BothByteOrdersGiveTheSameTree)
{
    std::string expected = kDemoTree;
    // The 14 characters replaced are the hex and decimal forms of magic, the only value that
    // differs between the two files.
    expected.replace(expected.find("0x4949 (18761)"), 14, "0x4d4d (19789)");
    Ref<Object> root = parseDemo(demoFile(true));
    ASSERT_TRUE(root);
    EXPECT_EQ(dumpOf(root.get()), expected);
}

TEST_F(RecordDeclarationsTest, ForeignBytesAreNotOfTheFormat)
{
    EXPECT_EQ(parseDemo({'P', 'K', 3, 4}), nullptr);
}

// Cut anywhere, the file either ends between two records (a shorter tree) or raises EFormat;
// under the asan preset this also shows that no cut reads outside the bytes.
TEST_F(RecordDeclarationsTest, EveryTruncationFailsCleanly)
{
    for (bool bigEndian : {false, true}) {
        const Bytes full = demoFile(bigEndian);
        // The ends of the header and of the two entries, then two cuts within the trailing block,
        // which may have any length.
        const std::set<std::size_t> recordEnds = {0x0c, 0x19, 0x2e, 0x2f, 0x30};
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
            if (recordEnds.count(n)) {
                EXPECT_TRUE(parseDemo(cut));
                continue;
            }
            EXPECT_THROW(parseDemo(cut), EFormat);
        }
    }
}

TEST_F(RecordDeclarationsTest, HostileCountsAreRefused)
{
    Bytes bytes = demoFile(false);
    bytes[0x0d + 3] = 0xff; // the first entry's length: 0xff02 bytes of data
    bytes[0x0d + 4] = 0xff;
    try {
        parseDemo(bytes);
        ADD_FAILURE() << "no exception";
    } catch (const EFormat& e) {
        // Both bytes of the length at 0x10 and 0x11 are now 0xff, hence 65535. The data would
        // begin at 0x12 = 18, and 49 - 18 leaves 31 bytes. The count must be compared with what is
        // left before the array is read.
        EXPECT_STREQ(e.what(), "data: 65535 elements at offset 0x12, only 31 bytes left");
    }
}

TEST_F(RecordDeclarationsTest, DeclaringTwiceLeavesOneOfEach)
{
    auto a = make<ParserDemo>();
    auto b = make<ParserDemo>();
    Namespace* demo = Namespace::getNamespace("Demo");
    ASSERT_NE(demo, nullptr);
    // FileHeader, Point and Entry, with the enumerations FileKind, Mode and EntryType. Building a
    // second parser adds nothing.
    EXPECT_EQ(demo->getTypeCount(), 3);
    EXPECT_EQ(demo->getEnumCount(), 3);
    // Builders that run again (their guards cleared) replace each record and leave the
    // enumerations as they were.
    s_registered = false;
    s_header.reset();
    s_point.reset();
    s_entry.reset();
    registerDemoRecords();
    EXPECT_EQ(demo->getTypeCount(), 3);
    EXPECT_EQ(demo->getEnumCount(), 3);
    EXPECT_EQ(demo->findType("Entry")->getSize(), -1);
    EXPECT_EQ(demo->findType("FileHeader")->getSize(), 12);
}

// PNG's chunk: a length, a type, that many bytes of data, then a CRC, read big-endian.
TEST_F(RecordDeclarationsTest, VariableRecordWithAnEmptyArrayMeasuresItsFixedPart)
{
    auto chunk = make<ObjectFields>("Chunk");
    chunk->setNamespace("DemoPng");
    chunk->setSize(-1);
    chunk->setVariableSize(true);
    chunk->addDword("length", 0);
    chunk->addArray("type", "char", 4, 4);
    chunk->addField("data", TypeVarArray::create(*chunk, "byte", "length"), -1);
    chunk->addDword("crc", -1);
    const Bytes iend = {0, 0, 0, 0,   'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82, 0,
                        0, 0, 1, 'x', 'x', 'x', 'x', 7,   1,    2,    3,    4};
    auto source = make<ByteArrayStream>(iend);
    ParserByteArray parser;
    parser.setSource(source.get());
    parser.setBigEndian(true);
    // Skipping has to read the length field, since the size depends on it: 4 + 4 + 0 + 4 = 12. The
    // second chunk has one data byte and ends at 12 + 13 = 25.
    parser.skipRecord(chunk.get());
    EXPECT_EQ(parser.getPosition(), 12);
    auto next = parser.readRecord(chunk.get());
    EXPECT_EQ(parser.getPosition(), 25);
    EXPECT_EQ(next->get(1)->toString(), "type = xxxx");
    EXPECT_EQ(next->get(3)->toString(), "crc = 0x01020304 (16909060)");
}

TEST_F(RecordDeclarationsTest, CopiedHeaderFieldsComeFirst)
{
    auto base = make<ObjectFields>("ChunkBase");
    base->setNamespace("DemoCopy");
    base->setSize(8);
    base->addDword("length", 0);
    base->addDword("type", 4);
    auto derived = make<ObjectFields>("ChunkTime");
    derived->setNamespace("DemoCopy");
    derived->setSize(12);
    // The copied fields keep their offsets 0 and 4 and their place in front, so the new field is
    // added afterwards at 8.
    derived->addAllFields(*base);
    derived->addDword("time", 8);
    const Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    auto vector = createRecordVector(derived.get(), bytes, false);
    EXPECT_EQ(vector->toString(), "ChunkTime");
    ASSERT_EQ(vector->size(), 3);
    EXPECT_EQ(vector->get(0)->toString(), "length = 0x00000001 (1)");
    EXPECT_EQ(vector->get(1)->toString(), "type = 0x00000002 (2)");
    EXPECT_EQ(vector->get(2)->toString(), "time = 0x00000003 (3)");
    // Eleven bytes are one short of the declared 12, and the record is refused as a whole.
    EXPECT_THROW(createRecordVector(derived.get(), std::span(bytes).first(11), false), EFormat);
}

TEST_F(RecordDeclarationsTest, RecordViewsReadWhenAsked)
{
    const Bytes bytes = demoFile(false);
    auto source = make<ByteArrayStream>(bytes);
    auto parser = make<ParserDemo>();
    parser->setSource(source.get());
    ObjectVector parent("entries");
    // parse is not called here, so the position is moved past the 12-byte header by hand.
    parser->setPosition(0x0c);
    auto first = parser->readRecordProperties(&parent, s_entry.get());
    auto second = parser->readNamedRecordProperties(&parent, s_entry.get(), "second");
    EXPECT_EQ(parser->getPosition(), 0x2e);
    // Offset 0x14 is the origin inside the first entry: 0x0c + 1 + 3 + 2 + 2. The add call uses
    // the position without moving it, unlike the two read calls, which advanced to 0x2e; all three
    // append their view to parent.
    parser->setPosition(0x14);
    auto again = parser->addRecordProperties(&parent, s_point.get());
    EXPECT_EQ(parser->getPosition(), 0x14);
    EXPECT_EQ(parent.size(), 3);
    EXPECT_EQ(first->toString(), "Entry");
    EXPECT_EQ(second->toString(), "second");
    source.reset(); // the views hold the bytes they point into
    EXPECT_EQ(second->getProperties()->get(1)->toString(), "label = Hello");
    EXPECT_EQ(again->getProperties()->get(1)->toString(), "y = 0xfffe (-2)");
}

} // namespace
} // namespace olv::binformats
