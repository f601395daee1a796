/*
 * Turns Windows debug data held in one block of memory into a tree of record views, leaving error
 * items beside what could still be read. A separate debug file is walked front to back: header,
 * section table, exported names, then the debug directory, whose entries lead on to MISC, FPO or
 * CodeView data. CodeView data in turn has a subsection directory, and its entries go to a reader
 * chosen by subsection number. Those readers resolve their offsets against m_base, so readCodeView
 * has to set it before the directory walk starts. m_size bounds the reads, and it is narrowed for
 * a while as a symbol table is walked.
 */
#include "executables/ParseDBG.h"

#include "executables/ExecutableBytes.h"
#include "executables/ExecutableNodes.h"
#include "executables/ImageSymbols.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RecordTypes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace olv::executables {

namespace {

constexpr std::uint32_t kDbgSignature = 0x4944;
constexpr std::uint32_t kSeparateHeaderSize = 48;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kDirectoryEntrySize = 28;
constexpr std::uint32_t kSubsectionFirst = 288;

// The type number is the index, so the order matters: 2, 3 and 4 must stay CodeView, FPO and Misc,
// the values readDebugDirectory picks its readers by.
constexpr std::array<const char*, 10> kDebugTypeNames = {
    "Unknown",   "COFF",  "CodeView",    "FPO",           "Misc",
    "Exception", "Fixup", "OMAP_TO_SRC", "OMAP_FROM_SRC", "Borland"};
// Indexed by the subsection number minus 288, so the names must stay in numeric order without
// gaps: 295 - 288 = 7 gives sstSrcModule, and 308 - 288 = 20 gives the last one, sstStaticSym.
constexpr std::array<const char*, 21> kSubsectionNames = {
    "sstModule",      "sstTypes",     "sstPublic",    "sstPublicSym", "sstSymbols",    "sstAlignSym",
    "sstSrcLnSeg",    "sstSrcModule", "sstLibraries", "sstGlobalSym", "sstGlobalPub",  "sstGlobalTypes",
    "sstMPC",         "sstSegMap",    "sstSegName",   "sstPreComp",   "sstPreCompMap", "sstOffsetMap16",
    "sstOffsetMap32", "sstFileIndex", "sstStaticSym"};

// The subsections readCodeViewDirectory has a reader for. Each value has to agree with the place
// of its name in kSubsectionNames.
enum : std::uint32_t {
    kSstModule = 288,
    kSstSrcModule = 295,
    kSstLibraries = 296,
    kSstGlobalSym = 297,
    kSstGlobalPub = 298,
    kSstGlobalTypes = 299,
    kSstStaticSym = 308,
};

// The zero-terminated text in [at, limit).
String textAt(const std::uint8_t* data, std::uint64_t at, std::uint64_t limit)
{
    // A start at or past the limit gives an empty string, which also keeps the unsigned
    // subtraction from wrapping.
    return at < limit ? boundedText({data + at, static_cast<std::size_t>(limit - at)}) : String();
}

// A 16-bit character string up to its zero or the limit, in UTF-8.
String wideTextAt(const std::uint8_t* data, std::uint64_t at, std::uint64_t limit)
{
    std::u16string text;
    // Both bytes of a unit must lie before the limit, so an odd last byte is dropped: from 12 to a
    // limit of 17 the units at 12 and 14 are read, the one at 16 is not.
    for (std::uint64_t p = at; p + 2 <= limit && loadLE16(data + p) != 0; p += 2)
        text += static_cast<char16_t>(loadLE16(data + p));
    return os::utf16ToUtf8(text);
}

// The section headers of a debug file, one node each ("1 = .text") with its header view.
class SectionTableReader {
public:
    // The offset is where the table lies in the data; it only labels the views, while the bytes
    // come from the pointer.
    SectionTableReader(const std::uint8_t* table, std::uint32_t tableOffset, Ref<Interface> owner)
        : m_table(table), m_offset(tableOffset), m_owner(std::move(owner))
    {}
    // Does no bounds check of its own: the caller must pass a count whose headers all lie in the
    // data, as readDbgFile does by clamping the claimed number.
    Ref<ObjectVectorPE> readSectionTable(std::uint32_t count) const
    {
        auto sections = make<ObjectVectorPE>("Sections");
        ObjectFields* type = exeRecord(ExeRecord::SectionHeader);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* header = m_table + std::size_t(i) * kSectionHeaderSize;
            // Eight name bytes, or fewer when a zero ends them.
            const void* zero = std::memchr(header, 0, 8);
            // A name that fills all eight bytes has no terminator, so memchr finds nothing and the
            // length is 8; a plain string read would run on into the next field. ".text" padded
            // with zeros gives 5.
            const std::size_t n =
                zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - header) : 8;
            auto node = make<IndexedVectorPE>(String(reinterpret_cast<const char*>(header), n),
                                              static_cast<int>(i + 1));
            // Header i is labelled with its own place in the data: in a debug file the third one
            // (i = 2) lies at 48 + 2 * 40 = 128.
            node->add(make<ObjectProperties>(Ref<ObjectFields>(type),
                                             RecordData({header, kSectionHeaderSize}, false,
                                                        m_offset + std::uint64_t(i) * kSectionHeaderSize,
                                                        m_owner)));
            sections->add(node);
        }
        return sections;
    }

private:
    const std::uint8_t* m_table;
    std::uint32_t m_offset;
    Ref<Interface> m_owner;
};

} // namespace

ParseDBG::ParseDBG()
{
    // The readers look their record layouts up through exeRecord, so the types are registered as
    // soon as a parser exists.
    registerExecutableRecordTypes();
}

String ParseDBG::debugTypeName(std::uint32_t type)
{
    return type < kDebugTypeNames.size() ? String(kDebugTypeNames[type]) : String();
}

String ParseDBG::subsectionName(std::uint32_t subsection)
{
    if (subsection >= kSubsectionFirst && subsection - kSubsectionFirst < kSubsectionNames.size())
        return kSubsectionNames[subsection - kSubsectionFirst];
    return "Unknown CodeView Subsection";
}

bool ParseDBG::isDbgFile() const
{
    return m_size >= 2 && loadLE16(m_data) == kDbgSignature;
}

// The sum is taken in 64 bits, so two large 32-bit values cannot wrap. The result can lie below
// the offset: 500 in a block of 300 bytes gives 300. Callers therefore compare against it before
// they subtract.
std::uint64_t ParseDBG::limitOf(std::uint64_t offset, std::uint64_t size) const
{
    return std::min<std::uint64_t>(offset + size, m_size);
}

// Finds the record's size first, from its layout or from a name count inside the record, and only
// then tests it against the limit. The result tells a caller whether fields of the record may be
// loaded.
bool ParseDBG::addView(ObjectVector* parent, ExeRecord record, std::uint64_t offset, std::uint64_t limit,
                       const String& name)
{
    ObjectFields* type = exeRecord(record);
    limit = std::min<std::uint64_t>(limit, m_size);
    // The layout's size holds except for the two symbol records with a counted name. A public
    // symbol takes 15 bytes plus the count at byte 14, so a count of 6 makes 21; a procedure
    // symbol takes 40 plus the count at byte 39. If the fixed part does not fit, the count is not
    // read, and the bare 15 or 40 then fails the test below.
    std::uint64_t size = static_cast<std::uint64_t>(std::max(type->getSize(), 0));
    // The counted names of the symbol records follow their fixed part.
    if (record == ExeRecord::CVPublicSymbol32 && offset + 15 <= limit)
        size = 15 + std::uint64_t(m_data[offset + 14]);
    else if (record == ExeRecord::CVProcSymbol32 && offset + 40 <= limit)
        size = 40 + std::uint64_t(m_data[offset + 39]);
    else if (record == ExeRecord::CVPublicSymbol32)
        size = 15;
    else if (record == ExeRecord::CVProcSymbol32)
        size = 40;
    // The first comparison has to come first: limit - offset is unsigned and would wrap to a huge
    // size for an offset past the limit.
    if (offset > limit || size > limit - offset) {
        addError(parent, String::format("%s at 0x%llx is cut by the end of its block at 0x%llx (%llu bytes)",
                                        type->getName().c_str(), static_cast<unsigned long long>(offset),
                                        static_cast<unsigned long long>(limit),
                                        static_cast<unsigned long long>(size)));
        return false;
    }
    auto view = make<ObjectProperties>(Ref<ObjectFields>(type),
                                       RecordData({m_data + offset, static_cast<std::size_t>(size)}, false,
                                                  offset, Ref<Interface>(m_source.get())));
    if (!name.isEmpty())
        view->setName(name);
    parent->add(view);
    return true;
}

// Does not test the signature; the caller asks isDbgFile first. The parts have no offsets of their
// own in the header, so each is found by adding up the sizes of those before it.
void ParseDBG::readDbgFile(ObjectVector* parent)
{
    // The field loads and the subtraction of the header size below rely on a whole header, so a
    // cut one ends the read here with its error item.
    if (!addView(parent, ExeRecord::SeparateDebugHeader, 0, m_size))
        return;
    const std::uint32_t sections = loadLE32(m_data + 24);
    const std::uint32_t exportedNames = loadLE32(m_data + 28);
    const std::uint32_t directorySize = loadLE32(m_data + 32);
    // Whole headers the data can hold after the file header: 1000 bytes give (1000 - 48) / 40 =
    // 23, so a claim of 30 shows 23 and an error item.
    const std::uint32_t held = (m_size - kSeparateHeaderSize) / kSectionHeaderSize;
    const std::uint32_t shown = std::min(sections, held);
    parent->add(
        SectionTableReader(m_data + kSeparateHeaderSize, kSeparateHeaderSize, Ref<Interface>(m_source.get()))
            .readSectionTable(shown));
    if (shown < sections)
        addError(parent, String::format("%u section headers claimed, %u of them in the data (%u bytes)",
                                        sections, shown, m_size));
    // Steps over the claimed number of headers, not the number shown, because the next part lies
    // behind the full table. With an inflated claim this lands past the data, and the branches
    // below deal with that.
    std::uint64_t p = kSeparateHeaderSize + std::uint64_t(sections) * kSectionHeaderSize;
    if (exportedNames != 0) {
        auto names = make<ObjectVector>("Exported Names");
        const std::uint64_t end = limitOf(p, exportedNames);
        // The names follow each other, each ended by a zero. An empty name still moves on by one
        // byte, so the loop ends. Text is bounded by the data and not by the area, so a last name
        // that crosses the area's end is shown whole.
        for (std::uint64_t at = p; at < end;) {
            const String name = textAt(m_data, at, m_size);
            names->add(make<ObjectString>(name));
            at += name.length() + 1;
        }
        parent->add(names);
        // Moves on by the claimed size, however many bytes the names really took.
        p += exportedNames;
    }
    auto debug = make<ObjectVector>("Debug");
    // The size is clamped because a larger one would turn negative as an int, and
    // readDebugDirectory takes a negative size for an empty directory.
    if (p < m_size)
        readDebugDirectory(debug.get(), static_cast<int>(p),
                           static_cast<int>(std::min<std::uint64_t>(directorySize, INT32_MAX)));
    else if (directorySize != 0)
        addError(debug.get(), String::format("the debug directory at 0x%llx lies outside the data (%u bytes)",
                                             static_cast<unsigned long long>(p), m_size));
    parent->add(debug);
}

void ParseDBG::readDebugDirectory(ObjectVector* parent, int position, int size)
{
    if (m_size == 0 || size <= 0 || position < 0)
        return;
    const auto start = static_cast<std::uint64_t>(position);
    // The loop runs to the claimed end while each entry is tested against the end that is held, so
    // a cut directory is reported instead of just stopping. With 56 bytes claimed and 40 held, the
    // first entry is shown and the second, ending at 56, gives the error.
    const std::uint64_t wanted = start + static_cast<std::uint64_t>(size);
    const std::uint64_t end = limitOf(start, static_cast<std::uint64_t>(size));
    for (std::uint64_t at = start; at < wanted; at += kDirectoryEntrySize) {
        if (at + kDirectoryEntrySize > end) {
            addError(parent, String::format("debug directory entry at 0x%llx is cut by the end of the data "
                                            "(%u bytes)",
                                            static_cast<unsigned long long>(at), m_size));
            return;
        }
        const std::uint8_t* entry = m_data + at;
        const std::uint32_t type = loadLE32(entry + 12);
        const std::uint32_t dataSize = loadLE32(entry + 16);
        const std::uint32_t data = loadLE32(entry + (m_dataByAddress ? 20 : 24));
        auto node = make<ObjectVector>(debugTypeName(type));
        addView(node.get(), ExeRecord::PEDebugDirectory, at, end);
        // Clamped instead of cast, so a large value does not turn into a negative position or
        // size. The reader called below makes its own range test.
        const int dataAt = static_cast<int>(std::min<std::uint32_t>(data, INT32_MAX));
        const int dataLength = static_cast<int>(std::min<std::uint32_t>(dataSize, INT32_MAX));
        // Types without a reader, such as 1 (COFF), show just their directory entry.
        if (type == 4)
            readMiscRecord(node.get(), dataAt, dataLength);
        else if (type == 3)
            readFpoRecords(node.get(), dataAt, dataLength);
        else if (type == 2)
            readCodeView(node.get(), dataAt, dataLength);
        parent->add(node);
    }
}

void ParseDBG::readMiscRecord(ObjectVector* node, int position, int size)
{
    // Data that starts outside the block adds nothing here; the node keeps the directory entry
    // that names the position.
    if (position < 0 || static_cast<std::uint32_t>(position) >= m_size)
        return;
    const auto at = static_cast<std::uint64_t>(position);
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(std::max(size, 0)));
    if (!addView(node, ExeRecord::PEDebugMisc, at, end))
        return;
    // Only data type 1, the name of an executable, has a text to show.
    if (loadLE32(m_data + at) != 1)
        return;
    // The record's own Length bounds the name too.
    const std::uint64_t nameEnd = std::min(end, at + loadLE32(m_data + at + 4));
    // Byte 8 tells 16-bit text from 8-bit text, and the text starts at byte 12. A Length below 12
    // puts the end before the text and gives an empty string.
    node->add(make<ObjectString>(m_data[at + 8] != 0 ? wideTextAt(m_data, at + 12, nameEnd)
                                                     : textAt(m_data, at + 12, nameEnd)));
}

void ParseDBG::readFpoRecords(ObjectVector* node, int position, int size)
{
    if (position < 0 || static_cast<std::uint32_t>(position) >= m_size)
        return;
    const auto at = static_cast<std::uint64_t>(position);
    const std::uint64_t wanted = at + static_cast<std::uint32_t>(std::max(size, 0));
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(std::max(size, 0)));
    // Steps by records of 16 bytes over the claimed size. The first record that does not fit
    // leaves one error item and ends the walk, so a huge size does not produce an error for each
    // missing record.
    for (std::uint64_t p = at; p < wanted; p += 16)
        if (!addView(node, ExeRecord::PEDebugFPO, p, end))
            return;
}

void ParseDBG::readCodeView(ObjectVector* node, int position, int size)
{
    if (position < 0 || static_cast<std::uint32_t>(position) >= m_size || size <= 0)
        return;
    const auto at = static_cast<std::uint32_t>(position);
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(size));
    // A block shorter than four bytes gives a shorter signature, which then matches neither
    // directory layout below.
    const String signature = textAt(m_data, at, std::min<std::uint64_t>(at + 4, end));
    node->add(make<ObjectPropString>("Signature", signature));
    const std::uint32_t held = static_cast<std::uint32_t>(end - at);
    // Only the subsection directories of NB09 and NB11 are read; any other layout is shown as it
    // is rather than misread as a directory.
    if (signature != "NB09" && signature != "NB11") {
        // Current linkers name the program database: its GUID, age and path.
        if (auto pdb = readRsds({m_data + at, held})) {
            node->add(make<ObjectPropString>("GUID", pdb->guidText()));
            node->add(make<ObjectPropInt>("Age", static_cast<int>(pdb->age)));
            node->add(make<ObjectPropString>("PDB", pdb->path));
        }
        node->add(make<ObjectBinaryVector>(String::format("%s, %u bytes", signature.c_str(), held),
                                           m_data + at, at, held, Ref<Interface>(m_source.get())));
        return;
    }
    if (!addView(node, ExeRecord::PEDebugCodeView, at, end))
        return;
    // The subsection readers take offsets from the start of this CodeView block: with the block at
    // 0x400, an offset of 0x58 is read at 0x458. Both values are put back afterwards, so the next
    // debug directory entry starts from what its caller had set.
    const std::uint32_t savedBase = m_base;
    const int savedDisplacement = getDisplacementA();
    m_base = at;
    setDisplacementA(position);
    readCodeViewDirectory(node,
                          static_cast<int>(std::min<std::uint32_t>(loadLE32(m_data + at + 4), INT32_MAX)));
    m_base = savedBase;
    setDisplacementA(savedDisplacement);
}

void ParseDBG::readCodeViewDirectory(ObjectVector* node, int directoryOffset)
{
    const std::uint64_t header = base(static_cast<std::uint32_t>(directoryOffset));
    if (directoryOffset < 0 || !fits(header, 16)) {
        addError(node, String::format("the subsection directory at 0x%x lies outside the data (%u bytes)",
                                      directoryOffset, m_size));
        return;
    }
    // Only a header of 16 bytes with entries of 12 is walked, since the steps below are fixed to
    // those sizes. Another layout leaves the node without a directory.
    if (loadLE16(m_data + header) != 16 || loadLE16(m_data + header + 2) != 12)
        return;
    auto directory = make<ObjectVector>("Directory Header");
    addView(directory.get(), ExeRecord::OMFDirHeader, header, m_size);
    const std::uint32_t count = loadLE32(m_data + header + 4);
    // Whole entries that follow the header in the data. The range test above keeps the subtraction
    // from wrapping: a header at 100 in 200 bytes leaves (200 - 100 - 16) / 12 = 7.
    const std::uint64_t held = (m_size - header - 16) / 12;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = header + 16 + i * 12;
        if (i >= held) {
            addError(directory.get(), String::format("%u directory entries claimed, %llu of them in the data",
                                                     count, static_cast<unsigned long long>(held)));
            break;
        }
        const std::uint32_t subsection = loadLE16(m_data + entry);
        const std::uint32_t lfo = loadLE32(m_data + entry + 4);
        const std::uint32_t cb = loadLE32(m_data + entry + 8);
        auto item = make<ObjectVector>(subsectionName(subsection));
        addView(item.get(), ExeRecord::OMFDirEntry, entry, m_size);
        const std::uint64_t at = base(lfo);
        // An entry that points outside the data still shows its own fields and an error, and the
        // walk goes on, because the entries do not depend on each other.
        if (!fits(at, cb)) {
            addError(item.get(), String::format("%u bytes at 0x%x lie outside the data", cb, lfo));
            directory->add(item);
            continue;
        }
        const int offset = static_cast<int>(std::min<std::uint32_t>(lfo, INT32_MAX));
        const int size = static_cast<int>(std::min<std::uint32_t>(cb, INT32_MAX));
        switch (subsection) {
        case kSstModule:
            readModule(item.get(), offset, size);
            break;
        case kSstSrcModule:
            readSourceModule(item.get(), offset, size);
            break;
        case kSstLibraries:
            readLibraries(item.get(), offset, size);
            break;
        case kSstGlobalSym:
        case kSstGlobalPub:
        case kSstStaticSym:
            readSymbolTable(item.get(), offset, size);
            break;
        case kSstGlobalTypes:
            readGlobalTypes(item.get(), offset);
            break;
        default:
            break;
        }
        directory->add(item);
        // The raw bytes come after whatever the reader decoded, and they are the only content for
        // a subsection without a reader.
        item->add(make<ObjectBinaryVector>(String(), m_data + at, static_cast<std::uint32_t>(at), cb,
                                           Ref<Interface>(m_source.get())));
    }
    node->add(directory);
}

void ParseDBG::readModule(ObjectVector* node, int offset, int size)
{
    const std::uint64_t at = base(static_cast<std::uint32_t>(offset));
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(std::max(size, 0)));
    if (!addView(node, ExeRecord::OMFModule, at, end))
        return;
    const String style(reinterpret_cast<const char*>(m_data + at + 6), 2);
    node->add(make<ObjectPropString>("Style", style));
    // The segment list and the name are laid out as below only for the style "CV"; with another
    // style the reading stops at the style.
    if (style != "CV")
        return;
    const std::uint32_t segments = loadLE16(m_data + at + 4);
    // The segment descriptors start at byte 8 and take 12 bytes each, with the name right behind
    // them: two segments at 8 and 20 put it at 32.
    std::uint64_t p = at + 8;
    for (std::uint32_t i = 0; i < segments; ++i, p += 12)
        if (!addView(node, ExeRecord::OMFSegDesc, p, end))
            return;
    if (p >= end) {
        addError(node, "the module's name lies outside its subsection");
        return;
    }
    // The first byte counts the name's characters. It is cut to what the subsection has left after
    // that byte.
    const std::uint64_t length = std::min<std::uint64_t>(m_data[p], end - p - 1);
    node->add(make<ObjectPropString>("Name", String(reinterpret_cast<const char*>(m_data + p + 1), length)));
}

void ParseDBG::readSourceModule(ObjectVector* node, int offset, int size)
{
    const std::uint64_t at = base(static_cast<std::uint32_t>(offset));
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(std::max(size, 0)));
    if (!addView(node, ExeRecord::OMFSourceModule, at, end))
        return;
    const std::uint32_t files = loadLE16(m_data + at);
    for (std::uint32_t i = 0; i < files; ++i) {
        // The offsets of the source files start at byte 4, behind two 16-bit counts. They are
        // listed as values; the records they point to are not followed.
        const std::uint64_t p = at + 4 + std::uint64_t(i) * 4;
        if (p + 4 > end) {
            addError(node, String::format("%u source files claimed, %u of them in the subsection", files, i));
            return;
        }
        node->add(make<ObjectPropDword>("Base Source File", loadLE32(m_data + p)));
    }
}

void ParseDBG::readLibraries(ObjectVector* node, int offset, int size)
{
    const std::uint64_t at = base(static_cast<std::uint32_t>(offset));
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(std::max(size, 0)));
    if (!addView(node, ExeRecord::OMFLibrary, at, end))
        return;
    // The names start at byte 1, each behind a length byte. One that would run past the end closes
    // the list without an error item, and a zero length adds an empty string and moves on by one.
    for (std::uint64_t p = at + 1; p < end;) {
        const std::uint32_t length = m_data[p];
        if (length > end - p - 1)
            return;
        node->add(make<ObjectString>(String(reinterpret_cast<const char*>(m_data + p + 1), length)));
        p += 1 + length;
    }
}

void ParseDBG::readGlobalTypes(ObjectVector* node, int offset)
{
    // Shows the header alone, bounded by the whole data since no size is passed in; the types stay
    // in the bytes node the directory walk adds.
    addView(node, ExeRecord::OMFGlobalTypes, base(static_cast<std::uint32_t>(offset)), m_size);
}

void ParseDBG::readSymbolTable(ObjectVector* node, int offset, int size)
{
    const std::uint64_t at = base(static_cast<std::uint32_t>(offset));
    const std::uint64_t end = limitOf(at, static_cast<std::uint32_t>(std::max(size, 0)));
    if (!addView(node, ExeRecord::OMFSymHash, at, end))
        return;
    const int saved = getPosition();
    // The records start behind the table's 16-byte header. readSymbolRecord works from the shared
    // position, so the old one is kept and put back at the end.
    setPosition(static_cast<int>(at + 16));
    const std::uint32_t savedSize = m_size;
    // The records end with the table; m_size stands for its end while they are read.
    m_size = static_cast<std::uint32_t>(end);
    while (static_cast<std::uint64_t>(getPosition()) < end)
        if (!readSymbolRecord(node))
            break;
    // Has to be put back before returning: the directory walk goes on testing its entries against
    // m_size.
    m_size = savedSize;
    setPosition(saved);
}

bool ParseDBG::readSymbolRecord(ObjectVector* node)
{
    const auto at = static_cast<std::uint32_t>(getPosition());
    if (getPosition() < 0 || !fits(at, 4))
        return false;
    // The length does not count its own two bytes: a record of length 14 takes 16.
    const std::uint32_t length = loadLE16(m_data + at);
    const std::uint32_t type = loadLE16(m_data + at + 2);
    // A record shorter than its own type word cannot be walked past; it ends the table.
    if (length < 2) {
        addError(node, String::format("symbol record at 0x%x has length %u", at, length));
        return false;
    }
    // Records of other types add no view but are still stepped over. A view that does not fit
    // leaves its error and does not end the walk, because the step depends on the length alone.
    if (type == 4106 || type == 4107)
        addView(node, ExeRecord::CVProcSymbol32, at, m_size);
    else if (type == 4103 || type == 4104 || type == 4105)
        addView(node, ExeRecord::CVPublicSymbol32, at, m_size);
    // The new position may lie past the data; the range test at the start of the next call catches
    // that.
    setPosition(static_cast<int>(std::min<std::uint64_t>(std::uint64_t(at) + length + 2, INT32_MAX)));
    return true;
}

} // namespace olv::executables

// The one instantiation that the extern declaration in the header refers to.
template class olv::ClassRecord<olv::executables::ParseDBG>;
