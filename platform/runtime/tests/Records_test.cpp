/*
 * Builds record layouts in code, reads small byte arrays through them and compares the text of the
 * resulting properties. Most tests go through shown(), which reads the bytes into property objects
 * and then has a view write the same record as lines, so the two ways of reading are checked
 * against each other. measure() covers the size calculation, which makes no properties. Namespaces
 * are found by name and shared within the process, so the tests use different names to keep their
 * types and enumerations apart.
 */
#include "platform/runtime/Archive.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace olv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes an empty layout; the caller adds the fields. A negative size marks a record whose length
// is known only from its bytes.
Ref<ObjectFields> record(const char* name, const char* ns, int size)
{
    auto f = make<ObjectFields>(name);
    f->setNamespace(ns);
    f->setSize(size);
    f->setVariableSize(size < 0);
    return f;
}

using Lines = std::vector<std::string>;

// Lines of the properties in `v` and in the groups among them, nested ones indented.
void appendShown(const VectorObject& v, const std::string& indent, Lines& lines)
{
    for (const auto& item : v) {
        lines.push_back(indent + item->toString().str());
        if (auto* inner = dynamic_cast<const VectorObject*>(item.get()))
            appendShown(*inner, indent + "  ", lines);
    }
}

// What a view of the record writes as lines, without its property objects, indented as
// shown() indents.
Lines written(const ObjectFields& type, const Bytes& bytes, bool bigEndian)
{
    // Gathers both kinds of output a view can give: finished text, and property objects for what
    // it does not write as text itself. An object's inner properties are walked by appendShown(),
    // so the lines come out the same either way. Each depth adds two spaces.
    struct Sink final : PropertyLineSink {
        Lines lines;
        void line(int depth, std::string_view text) override
        {
            lines.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + std::string(text));
        }
        void object(int depth, Object& property) override
        {
            const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
            lines.push_back(indent + property.toString().str());
            if (auto* inner = dynamic_cast<const VectorObject*>(&property))
                appendShown(*inner, indent + "  ", lines);
        }
    } sink;
    auto view = make<ObjectProperties>(Ref<ObjectFields>(const_cast<ObjectFields*>(&type)),
                                       RecordData(bytes, bigEndian));
    EXPECT_TRUE(view->writePropertyLines(sink));
    return sink.lines;
}

// "name = text" of every property the record shows, nested ones indented; the lines a view
// writes without property objects must be the same, and fail where the read fails.
Lines shown(const ObjectFields& type, const Bytes& bytes, bool bigEndian = false, int* size = nullptr)
{
    auto node = make<ObjectVector>("r");
    int n = 0;
    try {
        n = ObjectProperties::appendObjectFields(node.get(), &type, RecordData(bytes, bigEndian));
    } catch (const EFormat&) {
        // When the read fails, the view must fail as well. The error is then thrown on, so a test
        // can expect it from shown().
        EXPECT_THROW(written(type, bytes, bigEndian), EFormat);
        throw;
    }
    if (size)
        *size = n;
    Lines lines;
    appendShown(*node, "", lines);
    // The comparison sits here so that each successful read in these tests also checks the view.
    EXPECT_EQ(written(type, bytes, bigEndian), lines);
    return lines;
}

// Gives the length in bytes that the record takes up in the data, or throws EFormat when the data
// cannot hold it.
int measure(const ObjectFields& type, const Bytes& bytes)
{
    return VariableObject(type, RecordData(bytes, false)).getSize();
}

TEST(Records, UnionPicksItsAlternativeBySelector)
{
    auto ordinal = record("OrdinalString", "RecUnion", 4);
    ordinal->addWord("ordinal_tag", 0);
    ordinal->addWord("ordinal_id", 2);
    auto alternatives = record("StringUnion", "RecUnion", -1);
    alternatives->setUnion(true);
    // Both alternatives start at offset 0, since they are different readings of the same bytes.
    alternatives->addRecord("ordinal", ordinal.get(), 0);
    alternatives->addField("string", make<TypeWString>(), 0);
    auto item = record("Item", "RecUnion", -1);
    auto text = make<TypeUnion>();
    text->setDefinition(alternatives.get());
    // The selector is a word read at the union's own position and not used up: ordinal_tag reads
    // the same 0xffff again.
    text->setSelectorType(TypeBase::getBasicType("word"));
    // Alternatives are numbered from 1 in the order they were added, so 0xffff picks "ordinal" and
    // the default, 2, picks "string".
    text->addSelection(0xffff, 1);
    text->setDefaultSelection(2);
    item->addField("text", text, -1);
    // An offset of -1 places a field right behind the one before it, which is needed after a union
    // whose length varies.
    item->addWord("after", -1);

    int size = 0;
    EXPECT_EQ(shown(*item, {0xff, 0xff, 5, 0, 0x34, 0x12}, false, &size),
              (Lines{"text", "  ordinal_tag = 0xffff (65535)", "  ordinal_id = 0x0005 (5)",
                     "after = 0x1234 (4660)"}));
    // The ordinal takes 4 bytes and the word after it 2.
    EXPECT_EQ(size, 6);
    EXPECT_EQ(shown(*item, {'H', 0, 'i', 0, 0, 0, 0x34, 0x12}, false, &size),
              (Lines{"text = Hi", "after = 0x1234 (4660)"}));
    // 'H', 'i' and the closing zero take 2 bytes each, and the word after them 2 more.
    EXPECT_EQ(size, 8);
    // The first word is not 0xffff, so the string is chosen, but the data ends before its closing
    // zero.
    EXPECT_THROW(shown(*item, {'H', 0, 'i', 0}), EFormat);
    // Read on its own, a union record lays every alternative over its first byte.
    EXPECT_EQ(measure(*alternatives, {0x41, 0x42, 0x43, 0, 0, 0}), 6);
}

TEST(Records, UnionSelectedByAnEarlierFieldOrByNone)
{
    auto alternatives = record("Payload", "RecUnion2", -1);
    alternatives->setUnion(true);
    alternatives->addWord("small", 0);
    alternatives->addDword("large", 0);
    auto block = record("Block", "RecUnion2", -1);
    block->addByte("kind", 0);
    auto payload = make<TypeUnion>();
    payload->setDefinition(alternatives.get());
    // The selector is field 0, "kind", which has been read by then, so the union has no selector
    // bytes of its own.
    payload->setSelectorField(0);
    payload->addSelection(1, 1);
    payload->addSelection(2, 2);
    block->addField("payload", payload, -1);
    block->addByte("end", -1);

    int size = 0;
    EXPECT_EQ(shown(*block, {2, 1, 0, 0, 0, 9}, false, &size)[1], "payload = 0x00000001 (1)");
    // One byte for kind, four for the dword and one for end. With kind 1 the payload is a word and
    // the sum is 4.
    EXPECT_EQ(size, 6);
    EXPECT_EQ(shown(*block, {1, 1, 0, 9}, false, &size)[1], "payload = 0x0001 (1)");
    EXPECT_EQ(size, 4);
    // No selection matches 7 and no default is set. The payload then takes no bytes, and "end" is
    // read directly behind "kind".
    EXPECT_EQ(shown(*block, {7, 9}, false, &size),
              (Lines{"kind = 0x07 (7)", "payload = no alternative for 0x7", "end = 0x09 (9)"}));
    EXPECT_EQ(size, 2);
}

TEST(Records, PaddingAlignsFromTheRecordStartAndNeedsNoBytes)
{
    auto padded = record("Padded", "RecPad", -1);
    padded->addByte("a", 0);
    padded->addField("padding", make<TypePadding>(4), -1);
    padded->addDword("b", -1);
    padded->addField("tail", make<TypePadding>(4), -1);
    int size = 0;
    // "a" ends at offset 1, so 3 bytes lead to the next multiple of 4. "b" ends at 8, which is
    // aligned already, so the tail is empty.
    EXPECT_EQ(shown(*padded, {1, 0, 0, 0, 2, 0, 0, 0}, false, &size),
              (Lines{"a = 0x01 (1)", "padding = 3 bytes", "b = 0x00000002 (2)", "tail = 0 bytes"}));
    EXPECT_EQ(size, 8);
    auto last = record("PaddedEnd", "RecPad", -1);
    last->addByte("a", 0);
    last->addField("padding", make<TypePadding>(4), -1);
    // Padding at the end of the data takes what is there: it wants 3 bytes but gets 1 here, and
    // none in the next check.
    EXPECT_EQ(measure(*last, {1, 0}), 2);
    EXPECT_EQ(measure(*last, {1}), 1);
}

TEST(Records, StringsOfBothWidths)
{
    auto strings = record("Strings", "RecStr", -1);
    strings->addField("narrow", make<TypeCString>(), 0);
    strings->addField("wide", make<TypeWString>(), -1);
    strings->addArray("fixed", "char", 4, -1);
    strings->addArray("fixed_wide", "jchar", 2, -1);
    // Little-endian data. The units 0xd83d and 0xde00 are a surrogate pair for one character,
    // U+1F600, which becomes four bytes of UTF-8; 0x00e9 becomes two. The fixed arrays show text
    // only up to their first zero but still take their full length: 3 + 8 + 4 + 4 = 19 bytes.
    const Bytes le = {'a', 'b', 0, 0x3d, 0xd8, 0x00, 0xde, 0xe9, 0x00, 0, 0, 'x', 0, 'y', 'z', 'Q', 0, 0, 0};
    int size = 0;
    EXPECT_EQ(shown(*strings, le, false, &size),
              (Lines{"narrow = ab", "wide = \xF0\x9F\x98\x80\xC3\xA9", "fixed = x", "fixed_wide = Q"}));
    EXPECT_EQ(size, 19);
    const Bytes be = {0, 0, 'A', 0, 0};
    auto wide = record("Wide", "RecStr", -1);
    // Offset 1 puts the two-byte characters at odd positions, so they have to be put together from
    // single bytes.
    wide->addField("text", make<TypeWString>(), 1);
    EXPECT_EQ(shown(*wide, be, true), Lines{"text = A"});
    // Eight bytes end in the middle of the wide string's third unit, before its closing zero.
    EXPECT_THROW(shown(*strings, Bytes(le.begin(), le.begin() + 8)), EFormat);
    EXPECT_THROW(shown(*strings, {'a', 'b'}), EFormat);
}

TEST(Records, OctalTextAndFileTimes)
{
    auto header = record("TarLike", "RecMisc", 24);
    header->addField("mode", make<TypeAsciiOctal>(8), 0);
    header->addField("size", make<TypeAsciiOctal>(8), 8);
    header->addField("mtime", make<TypeWinNTFiletime>(), 16);
    // Octal digits: 644 is 6*64 + 4*8 + 4 = 420, and 17 is 8 + 7 = 15. Spaces before and after the
    // digits are skipped, and the shown text leaves them out.
    Bytes bytes = {'0', '0', '0', '0', '6', '4', '4', 0, ' ', ' ', '1', '7', ' ', 0, 0, 0};
    // File times count steps of 100 nanoseconds, 10000 to a millisecond, so 1500 milliseconds are
    // added to the start of 1970.
    const std::uint64_t epoch = 116444736000000000ull + 10000ull * 1500; // 1970-01-01 00:00:01.5
    // Lowest byte first, to match the little-endian read below.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(epoch >> (8 * i)));
    const Lines lines = shown(*header, bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "mode = 0000644 (420)");
    EXPECT_EQ(lines[1], "size = 17 (15)");
    EXPECT_EQ(TypeWinNTFiletime::toMillis(epoch), 1500);
    EXPECT_THROW(make<TypeAsciiOctal>(0), IllegalArgumentException);
}

TEST(Records, FlagWordsShowBitFieldsAndMasks)
{
    auto ns = Namespace::getNamespace("RecFlags", true);
    auto styles = make<Enum>("WindowStyle");
    styles->addValue("WS_OVERLAPPED", 0);
    styles->addValue("WS_VISIBLE", 0x10000000);
    styles->addValue("WS_CAPTION", 0x00C00000);
    styles->addValue("WS_BORDER", 0x00800000);
    ns->addEnum(styles);
    auto window = record("Window", "RecFlags", 4);
    auto style = make<TypeFlags>();
    style->setType("dword");
    window->addField("style", style, 0);
    window->setEnum("", "WindowStyle");
    // Lies over the same four bytes as "style" but has no enumeration, so it shows the plain
    // number.
    window->addDword("raw", 0);

    // 0x10c00001 holds WS_VISIBLE and both bits of WS_CAPTION. WS_BORDER is one of those two bits
    // and is not listed again, and the bit without a name is shown as the rest, 0x1.
    EXPECT_EQ(shown(*window, {0x01, 0, 0xC0, 0x10}),
              (Lines{"style = 0x10c00001 WS_VISIBLE|WS_CAPTION|0x1", "raw = 0x10c00001 (281018369)"}));
    // A name with the value 0 fits only when no bit is set; it does not appear beside other flags.
    EXPECT_EQ(shown(*window, {0, 0, 0, 0})[0], "style = 0x00000000 WS_OVERLAPPED");

    auto bits = make<TypeFlags>();
    bits->setType("word");
    bits->addBitfield("a", 2);
    bits->addBitfield("b", 3);
    bits->addBitfield("c", 11);
    // Fields are taken from the lowest bit up. 0x000D is binary 1101: the low two bits give 1, the
    // next three give 3 and the other eleven give 0.
    EXPECT_EQ(bits->getBits(0x000D, 0), 1u);
    EXPECT_EQ(bits->getBits(0x000D, 1), 3u);
    EXPECT_EQ(bits->getBits(0x000D, 2), 0u);
    // 2 + 3 + 11 bits fill the 16 of the word, so not even one more fits.
    EXPECT_THROW(bits->addBitfield("d", 1), IllegalArgumentException);
}

TEST(Records, EnumerationsDeclaredLaterAreFoundWhenRead)
{
    auto method = record("MethodLike", "RecLate", 2);
    method->addWord("access_flags", 0);
    // The enumeration does not exist yet. Its name is looked up when a value is read, so
    // declaration order does not matter.
    method->setEnum("access_flags", "AccessFlags");
    auto access = make<Enum>("AccessFlags");
    access->addValue("ACC_PUBLIC", 1);
    Namespace* ns = method->getNamespace();
    // addEnum() returns the enumeration the namespace holds under that name. For a duplicate that
    // is the first one, so a caller must go on with the result, not with the object it passed in.
    EXPECT_EQ(ns->addEnum(access), access.get());
    auto duplicate = make<Enum>("AccessFlags");
    EXPECT_EQ(ns->addEnum(duplicate), access.get());
    EXPECT_EQ(ns->getEnumCount(), 1);
    EXPECT_EQ(shown(*method, {1, 0})[0], "access_flags = 0x0001 ACC_PUBLIC");
    // A value without a name falls back to its decimal number.
    EXPECT_EQ(shown(*method, {2, 0})[0], "access_flags = 0x0002 (2)");
}

TEST(Records, ArraysOfRecordsAndNumbers)
{
    auto pair = record("Pair", "RecArrays", 3);
    pair->addByte("a", 0);
    pair->addShort("b", 1);
    // Lets the table find the layout by the name "Pair" within their namespace, so it comes before
    // the fields that use it.
    pair->registerTypeRecord();
    auto table = record("Table", "RecArrays", -1);
    table->addShort("count", 0);
    // The number of elements is read from the field "count" of the same record.
    table->addField("pairs", TypeVarArray::create(*table, "Pair", "count"), -1);
    table->addArray("words", "word", 2, -1);
    EXPECT_EQ(table->findType("Pair"), pair->getNamespace()->findType("Pair"));
    EXPECT_EQ(table->findType("dword")->getSize(), 4);
    EXPECT_EQ(table->findType("Nothing"), nullptr);

    int size = 0;
    // 2 bytes of count, two pairs of 3 bytes and two words of 2 make 12. A short is signed, so
    // 0xffff shows as -1.
    const Bytes bytes = {2, 0, 1, 0xff, 0xff, 2, 3, 0, 7, 0, 8, 0};
    EXPECT_EQ(shown(*table, bytes, false, &size),
              (Lines{"count = 0x0002 (2)", "pairs", "  [0]", "    a = 0x01 (1)", "    b = 0xffff (-1)",
                     "  [1]", "    a = 0x02 (2)", "    b = 0x0003 (3)", "words", "  [0] = 0x0007 (7)",
                     "  [1] = 0x0008 (8)"}));
    EXPECT_EQ(size, 12);
    EXPECT_EQ(measure(*table, bytes), 12);
    // A signed count is taken as unsigned: 0xffff pairs cannot fit in what is left.
    EXPECT_THROW(measure(*table, {0xff, 0xff, 1, 2, 3}), EFormat);
    EXPECT_THROW(table->addArray("bad", "Nothing", 1, -1), IllegalArgumentException);
    // The index passed is the one the array itself is about to get. A count has to come from a
    // field that was read earlier, so this is refused when the field is added.
    EXPECT_THROW(table->addField(
                     "self", make<TypeVarArray>(TypeBase::getBasicType("byte"), table->getFieldCount()), -1),
                 IllegalArgumentException);
}

TEST(Records, NestingIsBounded)
{
    std::vector<Ref<ObjectFields>> levels;
    levels.push_back(record("Level0", "RecDeep", 1));
    levels.back()->addByte("leaf", 0);
    // Goes one level past the limit: levels[kMaxDepth] has as many records inside it as allowed,
    // and the last has one more. Each level is a single byte long, so only the depth can make the
    // read fail.
    for (int i = 1; i <= RecordReader::kMaxDepth + 1; ++i) {
        levels.push_back(record(("Level" + std::to_string(i)).c_str(), "RecDeep", 1));
        levels.back()->addRecord("inner", levels[static_cast<std::size_t>(i - 1)].get(), 0);
    }
    EXPECT_NO_THROW(shown(*levels[RecordReader::kMaxDepth], {1}));
    EXPECT_THROW(shown(*levels.back(), {1}), EFormat);
}

TEST(Records, ViewsKeepTheirBytesAlive)
{
    auto point = record("ViewPoint", "RecViews", 4);
    point->addWord("x", 0);
    point->addWord("y", 2);
    // The last argument of RecordData names the owner of the bytes. The view holds it through that
    // reference, so the bytes stay valid once "source" is reset and the later reads depend on it
    // alone.
    auto source = make<ByteArrayStream>(Bytes{1, 0, 2, 0});
    auto view = make<ObjectProperties>(
        point, RecordData(source->bytes(), false, 0, Ref<Interface>(static_cast<IByteArray*>(source.get()))));
    source.reset();
    EXPECT_TRUE(view->hasProperties());
    EXPECT_EQ(view->toString(), "ViewPoint");
    EXPECT_EQ(view->getProperties()->get(1)->toString(), "y = 0x0002 (2)");
    // Without the flag that asks for creation, an unknown name gives null and no new namespace.
    EXPECT_EQ(Namespace::getNamespace("NoSuchNamespace"), nullptr);
}

// A number read from a record makes its text when shown; saved, it must read back and save
// exactly as a value whose text was given when it was made.
TEST(Records, ValuesSaveAndLoadTheTextTheyShow)
{
    // Has to run before the archive is read back, where the object is asked for by its class name.
    registerRuntimeClasses();
    auto type = record("Saved", "RecSaved", 8);
    type->addWord("kind", 0);
    type->setEnum("kind", "SavedKinds");
    auto kinds = make<Enum>("SavedKinds");
    kinds->addValue("THREE", 3);
    type->getNamespace()->addEnum(kinds);
    type->addField("letter", TypeBase::getBasicType("char"), 2);
    type->addField("delta", TypeBase::getBasicType("short"), 3);
    type->addField("rest", TypeBase::getBasicType("byte"), 5);
    // "delta" starts at the odd offset 3: 0xfe, 0xff is 0xfffe, or -2 as a short. The last two
    // bytes belong to no field and are not shown.
    const Bytes bytes = {3, 0, 'A', 0xfe, 0xff, 9, 0, 0};
    auto node = make<ObjectVector>("r");
    ObjectProperties::appendObjectFields(node.get(), type.get(), RecordData(bytes, false));
    const Lines expected = {"kind = 0x0003 THREE", "letter = 0x41 (65) 'A'", "delta = 0xfffe (-2)",
                            "rest = 0x09 (9)"};
    // Stops the test on a mismatch, since the loop uses the same index for the properties and the
    // expected lines.
    ASSERT_EQ(node->size(), static_cast<int>(expected.size()));
    for (int i = 0; i < node->size(); ++i) {
        auto* read = node->getAs<ObjectPropValue>(i);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->toString().str(), expected[static_cast<std::size_t>(i)]);
        // The counterpart whose text is handed over at construction. Name and value are the same,
        // so a difference in the saved bytes can only come from how the text was made.
        auto given = make<ObjectPropValue>(read->getName(), read->getValue(), read->getValueText());
        Archive lazy("value"), eager("value");
        lazy.writeObject(read);
        eager.writeObject(given.get());
        // The bytes are moved to a variable because they are needed twice: to compare with the
        // other archive and to load from.
        const std::vector<std::uint8_t> saved = lazy.takeBytes();
        EXPECT_EQ(saved, eager.takeBytes()) << expected[static_cast<std::size_t>(i)];
        Archive in("value", saved);
        auto loaded = ref_cast<ObjectPropValue>(in.readObject("ObjectPropValue"));
        ASSERT_TRUE(loaded);
        // The loaded value has no record behind it, so text and number must both have come through
        // the archive.
        EXPECT_EQ(loaded->toString().str(), expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(loaded->getValue(), read->getValue());
    }
}

} // namespace
} // namespace olv
