/*
 * Reads TIFF data in two stages. The parser checks the header, follows the chain of directory
 * offsets and makes one node per directory, settling only how many entries each may have. A node
 * decodes its entries later, in makeElements, from its own view of the bytes and its own byte
 * order, so it does not depend on the parser's position. One entry budget is shared by the
 * directories of a parse, and errors met along the chain are queued on the node they concern until
 * it is filled.
 */
#include "binformats/ParserTiff.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace olv::binformats {

namespace {

constexpr std::uint16_t kBigEndianMark = 0x4D4D;    // "MM"
constexpr std::uint16_t kLittleEndianMark = 0x4949; // "II"

enum Tag : std::uint16_t {
    kStripOffsets = 273,
    kStripByteCounts = 279,
    kTileOffsets = 324,
    kTileByteCounts = 325,
};

enum FieldType : std::uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
    kIfd = 13,
};

// The bytes of a file with the reads an entry's values need, in the file's byte order.
class TiffBytes {
public:
    TiffBytes(const std::uint8_t* data, std::uint32_t size, bool bigEndian)
        : m_data(data), m_size(size), m_order(bigEndian ? ByteOrder::Big : ByteOrder::Little)
    {}

    std::uint32_t size() const { return m_size; }
    // Callers check that the bytes lie inside the file.
    std::uint16_t word(std::uint64_t at) const { return loadUnsigned<std::uint16_t>(m_data + at, m_order); }
    std::uint32_t dword(std::uint64_t at) const { return loadUnsigned<std::uint32_t>(m_data + at, m_order); }
    // Built from two 32-bit reads, each already in the file's order; only which of them is the
    // high half depends on that order.
    std::uint64_t qword(std::uint64_t at) const
    {
        const std::uint64_t a = dword(at), b = dword(at + 4);
        return m_order == ByteOrder::Big ? (a << 32) | b : (b << 32) | a;
    }
    std::uint8_t byte(std::uint64_t at) const { return m_data[at]; }
    // Written as a subtraction so that a huge n cannot wrap the sum. In a file of 100 bytes, 4
    // bytes at 96 are held and 5 are not; an empty range at 100 is held too.
    bool holds(std::uint64_t at, std::uint64_t n) const { return at <= m_size && n <= m_size - at; }

private:
    const std::uint8_t* m_data;
    std::uint32_t m_size;
    ByteOrder m_order;
};

// Where an entry's values stand: in the entry itself when they fit in 4 bytes, else at its
// offset. Answers false when they lie outside the file.
bool valuesAt(const TiffBytes& bytes, std::uint32_t entry, std::uint64_t& at, std::uint64_t& length)
{
    const int typeSize = tiff::fieldTypeSize(bytes.word(entry + 2));
    // Multiplied in 64 bits, since a 32-bit count times the size of a value can exceed 32 bits.
    length = std::uint64_t(bytes.dword(entry + 4)) * static_cast<std::uint64_t>(typeSize);
    // Two SHORTs take 4 bytes and stand in the entry itself, from its byte 8; three take 6, so the
    // same place holds the offset of the values instead.
    at = length <= 4 ? entry + 8 : bytes.dword(entry + 8);
    return bytes.holds(at, length);
}

String quotedText(const TiffBytes& bytes, std::uint64_t at, std::uint64_t length)
{
    // The terminating zero is the format's, not the text's.
    if (length > 0 && bytes.byte(at + length - 1) == 0)
        --length;
    StringBuffer out(64);
    out.append('"');
    // The limit counts bytes of the file, not characters of output: an escaped control byte adds
    // four characters but uses up one.
    const std::uint64_t shown = std::min<std::uint64_t>(length, ParserTiff::kShownText);
    for (std::uint64_t i = 0; i < shown; ++i) {
        const std::uint8_t c = bytes.byte(at + i);
        if (c == 0)
            out.append("\\0");
        else if (c < 0x20 || c == 0x7F)
            out.append(String::format("\\x%02x", c));
        else
            out.append(static_cast<char>(c));
    }
    out.append('"');
    if (shown < length)
        out.append("...");
    return out.toString();
}

// Integers go through valueOf rather than a format: a tree of 10,000 pages holds hundreds of
// thousands of them.
String oneValue(const TiffBytes& bytes, int type, std::uint64_t at)
{
    switch (type) {
    case kByte:
    case kUndefined:
        return String::valueOf(unsigned{bytes.byte(at)});
    case kSByte:
        // The cast to a signed type has to come before the widening: the byte 0xFF shows as -1,
        // where a plain widening would give 255.
        return String::valueOf(int{static_cast<std::int8_t>(bytes.byte(at))});
    case kShort:
        return String::valueOf(unsigned{bytes.word(at)});
    case kSShort:
        return String::valueOf(int{static_cast<std::int16_t>(bytes.word(at))});
    case kLong:
    case kIfd:
        return String::valueOf(unsigned{bytes.dword(at)});
    case kSLong:
        return String::valueOf(static_cast<int>(static_cast<std::int32_t>(bytes.dword(at))));
    case kRational:
        // Numerator and denominator are shown as they stand, undivided, so a denominator of zero
        // needs no special case.
        return String::valueOf(unsigned{bytes.dword(at)}) + "/" +
               String::valueOf(unsigned{bytes.dword(at + 4)});
    case kSRational:
        return String::valueOf(static_cast<int>(static_cast<std::int32_t>(bytes.dword(at)))) + "/" +
               String::valueOf(static_cast<int>(static_cast<std::int32_t>(bytes.dword(at + 4))));
    case kFloat:
        return String::format("%g", double(std::bit_cast<float>(bytes.dword(at))));
    case kDouble:
        return String::format("%g", std::bit_cast<double>(bytes.qword(at)));
    default:
        return String();
    }
}

// An entry's values as text: up to kShownValues of them, blank-separated, a text quoted.
String entryValue(const TiffBytes& bytes, std::uint32_t entry)
{
    const int type = bytes.word(entry + 2);
    const int typeSize = tiff::fieldTypeSize(type);
    // Has to return before the division by typeSize further down.
    if (typeSize == 0)
        return String::format("unknown field type %d", type);
    std::uint64_t at = 0, length = 0;
    if (!valuesAt(bytes, entry, at, length))
        return "outside the file";
    if (type == kAscii)
        return quotedText(bytes, at, length);
    // Derived from the length that valuesAt checked, so the loop below stays within those bytes.
    const std::uint64_t count = length / static_cast<std::uint64_t>(typeSize);
    const std::uint64_t shown = std::min<std::uint64_t>(count, ParserTiff::kShownValues);
    StringBuffer out(64);
    for (std::uint64_t i = 0; i < shown; ++i) {
        if (i > 0)
            out.append(' ');
        out.append(oneValue(bytes, type, at + i * static_cast<std::uint64_t>(typeSize)));
    }
    if (shown < count)
        out.append(" ...");
    return out.toString();
}

// The i-th value of a SHORT or LONG array whose place valuesAt found.
std::uint64_t arrayValue(const TiffBytes& bytes, int type, std::uint64_t at, std::uint64_t i)
{
    // Anything that is not SHORT is read as 4 bytes wide, so callers must have ruled out other
    // types, as firstRangePastEnd does.
    return type == kShort ? bytes.word(at + 2 * i) : bytes.dword(at + 4 * i);
}

// The error text for the first strip or tile whose bytes reach past the file's end, or empty.
String firstRangePastEnd(const TiffBytes& bytes, std::uint32_t offsets, std::uint32_t counts,
                         const char* what)
{
    // Within an entry the tag stands at byte 0, the type at 2, the count at 4 and the value or its
    // offset at 8.
    const int offsetType = bytes.word(offsets + 2), countType = bytes.word(counts + 2);
    const auto integral = [](int type) {
        return type == kShort || type == kLong;
    };
    std::uint64_t offsetAt = 0, offsetLength = 0, countAt = 0, countLength = 0;
    if (!integral(offsetType) || !integral(countType) || !valuesAt(bytes, offsets, offsetAt, offsetLength) ||
        !valuesAt(bytes, counts, countAt, countLength))
        return String();
    // The two arrays may declare different counts. Going only as far as the shorter keeps both
    // reads inside the ranges valuesAt accepted; the surplus of the longer one is not looked at.
    const std::uint64_t n = std::min<std::uint64_t>(bytes.dword(offsets + 4), bytes.dword(counts + 4));
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t start = arrayValue(bytes, offsetType, offsetAt, i);
        const std::uint64_t length = arrayValue(bytes, countType, countAt, i);
        if (!bytes.holds(start, length))
            return String::format(
                "%s %llu (%llu bytes at offset %llu) reaches past the end of the file (%u bytes)", what,
                static_cast<unsigned long long>(i), static_cast<unsigned long long>(length),
                static_cast<unsigned long long>(start), bytes.size());
    }
    return String();
}

// Puts on the strip (or tile) offsets entry of the directory the error of the first strip (or
// tile) that reaches past the end of the file.
void checkStrips(const TiffBytes& bytes, ObjectVector& directory, std::uint32_t offset, int entries)
{
    // The entries are the directory's last `entries` children, in file order.
    const int firstChild = directory.size() - entries;
    // Where a wanted tag was found: its child index in the directory and its entry's place in the
    // file. An index of -1 means not found, and the first of several entries with the same tag
    // wins.
    struct Found {
        int index = -1;
        std::uint32_t at = 0;
    } found[4];
    // The order matters: each offsets tag is followed by its counts tag, so k and k + 1 form a
    // pair and k / 2 selects the word for the message.
    const std::uint16_t tags[4] = {kStripOffsets, kStripByteCounts, kTileOffsets, kTileByteCounts};
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t at = offset + 2 + static_cast<std::uint32_t>(i) * tiff::kEntrySize;
        const std::uint16_t tag = bytes.word(at);
        for (int k = 0; k < 4; ++k)
            if (tag == tags[k] && found[k].index < 0)
                found[k] = {firstChild + i, at};
    }
    const char* what[2] = {"strip", "tile"};
    for (int k = 0; k < 4; k += 2) {
        // Without both halves of a pair there are no ranges to check.
        if (found[k].index < 0 || found[k + 1].index < 0)
            continue;
        const String error = firstRangePastEnd(bytes, found[k].at, found[k + 1].at, what[k / 2]);
        if (!error.isEmpty())
            directory.getAs<ObjectVector>(found[k].index)->addStringProp("error", error);
    }
}

} // namespace

ParserTiff::ParserTiff()
{
    registerTiffRecords();
}

Ref<Object> ParserTiff::parse(const String& name)
{
    m_root = make<ObjectTiff>();
    m_root->init(name, Ref<IByteArray>(getSource()));
    // Room for entries laid side by side: at 12 bytes each, a file of 1,200 bytes allows 100 for
    // the whole parse. It is set again here because readDirectory uses it up.
    m_entryBudget = static_cast<std::uint64_t>(getSize()) / tiff::kEntrySize;
    // A successful readTiff leaves the position just behind the header, so the next round looks
    // for another header there. When there is none, the loop ends and the rest becomes the
    // trailing block.
    while (getPosition() < getSize()) {
        if (!readTiff(*m_root))
            break;
    }
    if (getPosition() < getSize())
        readBinaryBlock(m_root.get(), String(), getSize() - getPosition());
    return m_root;
}

bool ParserTiff::readTiff(ObjectTiff& root)
{
    const auto at = static_cast<std::uint32_t>(getPosition());
    if (static_cast<std::uint32_t>(getSize()) - at < static_cast<std::uint32_t>(tiff::kHeaderSize))
        return false;
    // The byte order mark reads the same either way.
    const std::uint16_t mark = getWordAt(static_cast<int>(at));
    if (mark != kBigEndianMark && mark != kLittleEndianMark)
        return false;
    // The order must be set before the next read: the magic number and the directory offset come
    // out right only in the file's own order.
    setBigEndian(mark == kBigEndianMark);
    if (getWordAt(static_cast<int>(at + 2)) != tiff::kMagic)
        return false;
    root.setHeader(getData() + at);
    root.add(readRecord(tiffRecords().fileHeader));
    // Directories can lie anywhere in the file, so the place behind the header is kept and
    // restored; parse continues from there.
    const int resume = getPosition();
    readDirectories(root, getDwordAt(static_cast<int>(at + 4)));
    setPosition(resume);
    return true;
}

void ParserTiff::readDirectories(ObjectTiff& root, std::uint32_t offset)
{
    const TiffBytes bytes(getData(), static_cast<std::uint32_t>(getSize()), isBigEndian());
    std::unordered_set<std::uint32_t> seen;
    TiffDirectory* previous = nullptr;
    // The three checks run before a directory is touched. The first also guarantees that its
    // 2-byte entry count can be read, which readDirectory relies on.
    for (int read = 0;; ++read) {
        String error;
        if (!bytes.holds(offset, 2))
            error = String::format("%s directory at offset %u lies outside the file (%u bytes)",
                                   previous ? "the next" : "the first", offset, bytes.size());
        else if (!seen.insert(offset).second)
            error =
                String::format("the next directory at offset %u was read before: the chain loops", offset);
        else if (read == kMaxDirectories)
            error = String::format("more than %d directories: the chain is not followed further",
                                   kMaxDirectories);
        if (!error.isEmpty()) {
            // The error belongs to the directory whose next offset led here, or to the root when
            // the first directory already fails.
            if (previous)
                previous->addError(error);
            else
                root.addStringProp("error", error);
            return;
        }
        if (!previous)
            root.setDirectory(getData() + offset);
        bool complete = false;
        Ref<TiffDirectory> directory = readDirectory(root, offset, !previous, complete);
        root.add(directory);
        // The next offset stands behind the last declared entry, so with entries missing it cannot
        // be located.
        if (!complete)
            return;
        // A directory at offset 8 with 10 entries has its next offset at 8 + 2 + 120 = 130.
        const std::uint64_t nextAt = offset + 2 + std::uint64_t(tiff::kEntrySize) * bytes.word(offset);
        // A file that ends before the next directory's offset ends the chain there.
        if (!bytes.holds(nextAt, 4))
            return;
        offset = bytes.dword(nextAt);
        if (offset == 0)
            return;
        // The local reference ends with this round, so the plain pointer relies on the root having
        // taken the directory in.
        previous = directory.get();
    }
}

// Makes the node without decoding any entry. The number of entries it gets is the smallest of what
// the directory declares, what fits behind its offset and what is left of the budget; falling
// short of the declared number clears `complete` and queues an error naming the cause. The caller
// must have checked that the 2-byte count at `offset` lies in the file.
Ref<TiffDirectory> ParserTiff::readDirectory(ObjectTiff& root, std::uint32_t offset, bool first,
                                             bool& complete)
{
    const TiffBytes bytes(getData(), static_cast<std::uint32_t>(getSize()), isBigEndian());
    const int declared = bytes.word(offset);
    // In a file of 1,200 bytes, a directory at 1,000 has 198 bytes behind its count, room for 16
    // entries; if it declares 50, 16 are kept.
    const std::uint64_t fit = (bytes.size() - offset - 2) / tiff::kEntrySize;
    // True when the budget, not the end of the file, is the tightest limit; it selects the message
    // below.
    const bool overlapping = m_entryBudget < std::min<std::uint64_t>(declared, fit);
    const int count =
        static_cast<int>(std::min<std::uint64_t>({std::uint64_t(declared), fit, m_entryBudget}));
    m_entryBudget -= static_cast<std::uint64_t>(count);
    if (first)
        for (int i = 0; i < count; ++i)
            root.addEntry(getData() + offset + 2 + static_cast<std::uint32_t>(i) * tiff::kEntrySize);
    // Entries are read from the source's bytes when the directory is first looked at.
    IByteArray* source = getSource();
    // The source is handed on only if its bytes are the very ones being parsed; otherwise the node
    // gets none and has just the byte view.
    auto directory = make<TiffDirectory>(source && source->getData() == getData() ? Ref<IByteArray>(source)
                                                                                  : Ref<IByteArray>(),
                                         getBytes(), offset, count, isBigEndian());
    complete = count == declared;
    if (!complete)
        directory->addError(
            overlapping
                ? String::format("%d entries declared: the directories overlap, holding more entries than "
                                 "the file has room for; %d read",
                                 declared, count)
                : String::format("%d entries declared, only %d fit in the file", declared, count));
    return directory;
}

// The directory's entries are read here, beside the reading of the chain.
void TiffDirectory::makeElements()
{
    const TiffBytes bytes(m_data.data(), static_cast<std::uint32_t>(m_data.size()), m_bigEndian);
    const auto recordAt = [&](std::uint32_t at) {
        return RecordData(m_data.subspan(at), m_bigEndian, at, Ref<Interface>(m_source.get()));
    };
    // The directory's own fields go in ahead of the entries, which must end up as the last
    // children for checkStrips.
    ObjectProperties::appendObjectFields(this, tiffRecords().directory, recordAt(m_offset));
    ObjectFields* entryRecord = tiffRecords().imageEntry;
    for (int i = 0; i < m_entries; ++i) {
        const std::uint32_t at = m_offset + 2 + static_cast<std::uint32_t>(i) * tiff::kEntrySize;
        auto entry = make<ObjectVector>(entryRecord->getName());
        ObjectProperties::appendObjectFields(entry.get(), entryRecord, recordAt(at));
        String name = tiffTagName(bytes.word(at));
        // A tag without a known name leaves the entry with the record's name.
        if (!name.isEmpty())
            entry->setName(std::move(name));
        entry->addStringProp("value", entryValue(bytes, at));
        add(entry);
    }
    // Has to run before the errors are added, as it finds the entries by counting back from the
    // last child.
    checkStrips(bytes, *this, m_offset, m_entries);
    for (const String& error : m_errors)
        addStringProp("error", error);
    // The queued errors have become properties and the entries are built, so the node lets go of
    // both the list and the source.
    m_errors.clear();
    m_source = nullptr;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ParserTiff>;
