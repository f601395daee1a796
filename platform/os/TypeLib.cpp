/*
 * Decodes a binary type library into descriptions of its types, functions, variables and
 * constants, and writes those descriptions out as fixed 32-bit records. loadTypeLib copies or
 * reads the bytes into one TypeLibData, whose constructor checks the header and the segment
 * directory before anything else is read. The library and the type infos made from it share that
 * object through a shared_ptr, so a type info stays usable after its library handle is gone. A
 * local type info parses its member tables while it is constructed and decodes single records on
 * request. References between types are plain numbers, which getRefTypeInfo turns into further
 * type infos of this file, of the interface half of a dual type, or of another library.
 */
#include "platform/os/TypeLib.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Utf8.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace olv::os {

namespace {

// Segments of the directory that follows the header and the type-info offsets.
enum Segment : int {
    // The values are positions in the file's directory and also index m_segments and the table in
    // segmentName(), so they cannot be renumbered or reordered.
    kSegTypeInfo = 0,
    kSegImpInfo = 1,
    kSegImpFiles = 2,
    kSegRefTab = 3,
    kSegGuidHash = 4,
    kSegGuid = 5,
    kSegNameHash = 6,
    kSegName = 7,
    kSegString = 8,
    kSegTypeDesc = 9,
    kSegArrayDesc = 10,
    kSegCustData = 11,
    // Larger than the last named value plus one: entries 12 to 14 are read and range-checked with
    // the rest, though no reader here looks inside them.
    kSegCount = 15,
};

// The first byte in the file is the lowest of the word: 4D 53 46 54 reads as 0x5446534D.
constexpr std::uint32_t kMagicMsft = 0x5446534D; // "MSFT"
constexpr std::uint32_t kMagicSltg = 0x47544C53; // "SLTG"
// Size of the fixed header. The type-info offsets start here, or 4 bytes later when kHelpDllFlag
// is set.
constexpr std::size_t kHeaderSize = 0x54;
// typeInfoAt() checks this many bytes at once, so the kTi offsets below, the last being 0x54, all
// lie inside a checked record.
constexpr std::size_t kTypeInfoSize = 0x64;
// Tested in the header's varflags word: one extra word then stands between the header and the
// type-info offsets.
constexpr std::uint32_t kHelpDllFlag = 0x100;
// An import-table entry's flag: its third word is an offset into the GUID table.
constexpr std::uint32_t kImportByGuid = 0x10000;
// Typedesc and array chains are at most this deep; a damaged file can make them loop.
constexpr int kMaxDepth = 64;

// Field offsets of a type-info record.
constexpr std::size_t kTiTypeKind = 0x00, kTiMemOffset = 0x04, kTiElements = 0x18, kTiGuid = 0x2C,
                      kTiFlags = 0x30, kTiName = 0x34, kTiVersion = 0x38, kTiDoc = 0x3C,
                      kTiHelpContext = 0x44, kTiImplTypes = 0x4C, kTiSizeVft = 0x4E, kTiSize = 0x50,
                      kTiDataType1 = 0x54;

// Writes 16 bytes at `at`, which the caller must have room for. The first three fields are
// little-endian numbers; the last eight bytes are copied in order, without swapping.
void putGuid(std::uint8_t* at, const Guid& g)
{
    storeLE32(at, g.data1);
    storeLE16(at + 4, g.data2);
    storeLE16(at + 6, g.data3);
    std::memcpy(at + 8, g.data4.data(), 8);
}

} // namespace

// Compares the GUID with a fixed list and returns null when it is not there. The names are string
// literals, so the pointer stays valid for the whole run.
const char* ImportedType::automationTypeName(const Guid& guid)
{
    // The interfaces, dispatch interfaces and classes of the automation library: their GUIDs
    // are the same in every copy of it, and other libraries name them by these alone.
    static constexpr std::pair<Guid, const char*> kTypes[] = {
        {Guid::parse("00000000-0000-0000-C000-000000000046"), "IUnknown"},
        {Guid::parse("00020400-0000-0000-C000-000000000046"), "IDispatch"},
        {Guid::parse("00020404-0000-0000-C000-000000000046"), "IEnumVARIANT"},
        {Guid::parse("BEF6E002-A874-101A-8BBA-00AA00300CAB"), "IFont"},
        {Guid::parse("BEF6E003-A874-101A-8BBA-00AA00300CAB"), "Font"},
        {Guid::parse("7BF80980-BF32-101A-8BBB-00AA00300CAB"), "IPicture"},
        {Guid::parse("7BF80981-BF32-101A-8BBB-00AA00300CAB"), "Picture"},
        {Guid::parse("4EF6100A-AF88-11D0-9846-00C04FC29993"), "FontEvents"},
        {Guid::parse("0BE35203-8F91-11CE-9DE3-00AA004BB851"), "StdFont"},
        {Guid::parse("0BE35204-8F91-11CE-9DE3-00AA004BB851"), "StdPicture"},
    };
    for (const auto& [known, name] : kTypes)
        if (known == guid)
            return name;
    return nullptr;
}

// Picks the most telling name it can form: a known automation name, else library and GUID, else
// library and index. Index 7 in a library called lib.tlb gives "lib.tlb:#7".
String ImportedType::displayName() const
{
    if (guid) {
        if (const char* name = automationTypeName(*guid))
            return String(name);
        return library + ":" + String(guid->toString());
    }
    return library + String::format(":#%u", index);
}

// True for types whose value readValue() leaves in intVal as a plain number, booleans and error
// codes included. VT_CY also lands in intVal but is left out, since it counts ten-thousandths.
bool Variant::isInteger() const
{
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_ERROR:
    case VT_HRESULT:
        return true;
    default:
        return false;
    }
}

// The loaded file: its bytes, header and segment directory, checked once, and the readers
// of names, strings, GUIDs and type descriptors that every type info shares.
class TypeLibData {
public:
    // The name serves as the prefix of error messages; it is not opened or looked up here.
    TypeLibData(std::vector<std::uint8_t> bytes, String name)
        : m_bytes(std::move(bytes)), m_name(std::move(name))
    {
        // The cursor views the storage of m_bytes, so it is set after the bytes have moved in, and
        // m_bytes must not be resized from then on.
        m_cursor = ByteCursor(std::span<const std::uint8_t>(m_bytes));
        try {
            readHeader();
        } catch (const EFormat& e) {
            // Errors raised through fail() already start with the name, while those from the
            // cursor's own reads need it added. Without the test the name would appear twice.
            if (e.getMessage().view().starts_with(m_name.view()))
                throw;
            throw EFormat(m_name + ": " + e.getMessage());
        }
    }

    // Builds messages such as "name: offset 0x54: what". The offset counts from the start of the
    // file, not of a segment.
    [[noreturn]] void fail(std::size_t offset, const String& what) const
    {
        throw EFormat(m_name + String::format(": offset 0x%zx: ", offset) + what);
    }

    const ByteCursor& cursor() const { return m_cursor; }
    // This and the readers below take offsets from the start of the file. need() runs first, so a
    // short file is reported through fail(), with name and offset.
    std::uint32_t u32(std::size_t at, const char* what) const
    {
        need(at, 4, what);
        return m_cursor.u32At(at, what);
    }
    std::int32_t i32(std::size_t at, const char* what) const
    {
        return static_cast<std::int32_t>(u32(at, what));
    }
    std::uint16_t u16(std::size_t at, const char* what) const
    {
        need(at, 2, what);
        return m_cursor.u16At(at, what);
    }
    std::uint64_t u64(std::size_t at, const char* what) const
    {
        need(at, 8, what);
        return m_cursor.u64At(at, what);
    }
    void need(std::size_t at, std::size_t n, const char* what) const
    {
        // Subtracting from the size instead of adding to `at` keeps the test from overflowing. In
        // a file of 100 bytes, 4 bytes at 98 fail because 4 is more than the 2 left.
        if (at > m_bytes.size() || n > m_bytes.size() - at)
            fail(at, String(what) + " past the end of the file");
    }

    // The file offset of `n` bytes at `offset` inside a segment; throws naming `what` otherwise.
    std::size_t inSegment(int seg, std::uint64_t offset, std::size_t n, const char* what) const
    {
        // The offset is 64 bits wide so that callers can pass sums such as offset + 12 without
        // wrapping. `seg` is not checked and must be one of the Segment values.
        const auto& s = m_segments[seg];
        // In a segment of 0x40 bytes, 12 bytes at 0x38 fail because only 8 remain. The reported
        // position is held to the segment's end, so a wild offset still gives a place in the file.
        if (offset > s.length || n > s.length - offset)
            fail(s.offset + std::min<std::uint64_t>(offset, s.length),
                 String::format("%s offset 0x%llx outside the %s", what,
                                static_cast<unsigned long long>(offset), segmentName(seg)));
        // readHeader() has checked that the segment lies within the file, so callers may read the
        // `n` bytes here straight from m_bytes.
        return s.offset + static_cast<std::size_t>(offset);
    }
    std::uint32_t segmentLength(int seg) const { return m_segments[seg].length; }

    String readName(std::int32_t offset) const
    {
        // A negative offset is how records say "no name"; it gives an empty string, not an error.
        if (offset < 0)
            return String();
        // An entry is 12 fixed bytes followed by its text. The fixed part is checked first because
        // the length has to be read from it.
        const std::size_t at = inSegment(kSegName, static_cast<std::uint32_t>(offset), 12, "name");
        // Only the low byte of the third word is the length, so a name has at most 255 characters.
        // The other bits are ignored.
        const std::size_t len = u32(at + 8, "name length") & 0xFF;
        // The second check covers the text itself, which may run past the segment even when the 12
        // fixed bytes fit.
        inSegment(kSegName, static_cast<std::uint64_t>(offset) + 12, len, "name");
        return String(latin1ToUtf8(textAt(at + 12, len)));
    }
    String readString(std::int32_t offset) const
    {
        if (offset < 0)
            return String();
        // Strings have a shorter lead than names: a 16-bit length, then the text. The two checks
        // follow the same order as in readName().
        const std::size_t at = inSegment(kSegString, static_cast<std::uint32_t>(offset), 2, "string");
        const std::size_t len = u16(at, "string length");
        inSegment(kSegString, static_cast<std::uint64_t>(offset) + 2, len, "string");
        return String(latin1ToUtf8(textAt(at + 2, len)));
    }
    Guid readGuid(std::int32_t offset) const
    {
        // As with names and strings, a negative offset means the item is absent, and a default
        // Guid stands for it.
        if (offset < 0)
            return Guid{};
        const std::size_t at = inSegment(kSegGuid, static_cast<std::uint32_t>(offset), 16, "GUID");
        Guid g;
        g.data1 = u32(at, "GUID");
        g.data2 = u16(at + 4, "GUID");
        g.data3 = u16(at + 6, "GUID");
        // The last eight bytes are a plain byte sequence and are copied without conversion;
        // inSegment() has already vouched for all 16.
        std::memcpy(g.data4.data(), m_bytes.data() + at + 8, 8);
        return g;
    }

    // A type description word: negative words hold a base VARTYPE, others an offset into
    // the typedesc table.
    TypeDesc typeDesc(std::int32_t word, int depth = 0) const
    {
        TypeDesc td;
        if (word < 0) {
            // The low 12 bits are the VARTYPE. For example 0x80030003 gives 3, VT_I4, without a
            // look at the typedesc table.
            td.vt = static_cast<std::uint16_t>(word & VT_TYPEMASK);
            return td;
        }
        // Both recursive branches below pass depth + 1, so a pointer that leads back to itself
        // ends here and does not exhaust the stack. Depths 0 to 63 are accepted.
        if (depth >= kMaxDepth)
            fail(m_segments[kSegTypeDesc].offset + static_cast<std::uint32_t>(word),
                 "type description nested deeper than 64 (a loop?)");
        const std::size_t at = inSegment(kSegTypeDesc, static_cast<std::uint32_t>(word), 8, "typedesc");
        td.vt = u16(at, "typedesc") & VT_TYPEMASK;
        // What this word means depends on the VARTYPE: another type word, an offset into the
        // arraydesc table, or a reference to a type.
        const std::int32_t ref = i32(at + 4, "typedesc");
        switch (td.vt) {
        // The word is again a type word and may be negative, which ends the chain: a VT_PTR entry
        // holding 0x80030003 is a pointer to VT_I4.
        case VT_PTR:
        case VT_SAFEARRAY:
            td.lptdesc = std::make_shared<TypeDesc>(typeDesc(ref, depth + 1));
            break;
        case VT_CARRAY:
            td.lpadesc = std::make_shared<ArrayDesc>(arrayDesc(ref, depth + 1));
            break;
        // The reference is stored unresolved; getRefTypeInfo() accepts it. Leaving it unfollowed
        // lets types that refer to each other be described without endless recursion.
        case VT_USERDEFINED:
            td.hreftype = static_cast<std::uint32_t>(ref);
            break;
        default:
            break;
        }
        return td;
    }

    ArrayDesc arrayDesc(std::int32_t offset, int depth) const
    {
        // Unlike a type word, an array offset has no packed form, so a negative one is an error.
        if (offset < 0)
            fail(m_segments[kSegTypeDesc].offset, "array description without an offset");
        const std::size_t at = inSegment(kSegArrayDesc, static_cast<std::uint32_t>(offset), 8, "arraydesc");
        ArrayDesc ad;
        // The record is the element's type word, the dimension count at +4, and 8 bytes per
        // dimension from +8.
        const std::uint16_t dims = u16(at + 4, "array dimensions");
        // The space for all bounds is checked before the vector is sized, so a count the segment
        // cannot hold is refused. Two dimensions need 16 bytes.
        const std::size_t bounds = inSegment(kSegArrayDesc, static_cast<std::uint64_t>(offset) + 8,
                                             std::size_t(dims) * 8, "array bounds");
        // The depth goes through unchanged because typeDesc() already added one on the way here;
        // arrays of arrays thus count towards the same limit.
        ad.tdescElem = typeDesc(i32(at, "array element"), depth);
        ad.rgbounds.resize(dims);
        for (std::size_t i = 0; i < dims; ++i) {
            ad.rgbounds[i].cElements = u32(bounds + 8 * i, "array bound");
            ad.rgbounds[i].lLbound = i32(bounds + 8 * i + 4, "array bound");
        }
        return ad;
    }

    // A constant: packed into the word itself (a VARTYPE in bits 26-30, a 26-bit value) or an
    // offset into the custom-data segment, where a VARTYPE word precedes the value.
    Variant readValue(std::int32_t word) const
    {
        Variant v;
        if (word < 0) {
            // The word 0x8C000005 has bits 26 and 27 set, which gives VARTYPE 3, VT_I4, with 5 as
            // the value in the low 26 bits.
            v.vt = static_cast<std::uint16_t>((static_cast<std::uint32_t>(word) & 0x7C000000) >> 26);
            const std::uint32_t raw = static_cast<std::uint32_t>(word) & 0x3FFFFFF;
            v.intVal = raw;
            // For the real types the packed number is the value itself, not a floating-point bit
            // pattern: 5 becomes 5.0.
            if (v.vt == VT_R4 || v.vt == VT_R8 || v.vt == VT_DATE)
                v.realVal = raw;
            return v;
        }
        // Only the type word is checked at this point, as the size of the value is not known
        // before the type is read.
        const std::size_t at = inSegment(kSegCustData, static_cast<std::uint32_t>(word), 2, "constant");
        v.vt = u16(at, "constant type");
        // The value follows the 2-byte type word directly, without alignment padding.
        const std::uint64_t data = static_cast<std::uint64_t>(word) + 2;
        // Checks that `n` bytes of the value lie in the segment and returns their file offset.
        // Each case asks for just its own size, so a small constant may sit at the segment's very
        // end.
        auto bytes = [&](std::size_t n) {
            return inSegment(kSegCustData, data, n, "constant");
        };
        switch (v.vt) {
        case VT_I1:
            // The signed cast comes before the widening, so the byte 0xFF gives -1; VT_UI1 below
            // keeps it as 255.
            v.intVal = static_cast<std::int8_t>(m_bytes[bytes(1)]);
            break;
        case VT_UI1:
            v.intVal = m_bytes[bytes(1)];
            break;
        case VT_I2:
        case VT_BOOL:
            // Booleans are read as signed 16-bit numbers, so a stored 0xFFFF comes out as -1.
            v.intVal = static_cast<std::int16_t>(u16(bytes(2), "constant"));
            break;
        case VT_UI2:
            v.intVal = u16(bytes(2), "constant");
            break;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
        case VT_HRESULT:
            v.intVal = i32(bytes(4), "constant");
            break;
        case VT_UI4:
        case VT_UINT:
            v.intVal = u32(bytes(4), "constant");
            break;
        case VT_I8:
        case VT_UI8:
        case VT_CY:
            // The 64 bits are kept as they are, so a VT_UI8 of 2^63 or more is passed on as a
            // negative number. VT_CY keeps its raw count: 12500 stands for 1.25.
            v.intVal = static_cast<std::int64_t>(u64(bytes(8), "constant"));
            break;
        case VT_R4: {
            const std::uint32_t bits = u32(bytes(4), "constant");
            float f;
            // The bits are copied, not converted as a number, and the float then widens to fill
            // realVal.
            std::memcpy(&f, &bits, 4);
            v.realVal = f;
            break;
        }
        case VT_R8:
        case VT_DATE: {
            const std::uint64_t bits = u64(bytes(8), "constant");
            std::memcpy(&v.realVal, &bits, 8);
            break;
        }
        case VT_BSTR: {
            // The text starts 4 bytes after the length. A length of zero or below leaves strVal
            // empty and reads nothing further.
            const std::int32_t len = i32(bytes(4), "string constant length");
            if (len > 0) {
                const std::size_t text =
                    inSegment(kSegCustData, data + 4, static_cast<std::uint32_t>(len), "string constant");
                v.strVal = String(latin1ToUtf8(textAt(text, static_cast<std::uint32_t>(len))));
            }
            break;
        }
        default:
            // Other types keep their VARTYPE with the value fields at their defaults. They raise
            // no error, so callers should look at vt first.
            break;
        }
        return v;
    }

    const String& name() const { return m_name; }
    std::size_t typeInfoCount() const { return m_typeInfoOffsets.size(); }
    // The file offset of type info `index`'s record, checked to lie in the type-info segment.
    std::size_t typeInfoAt(std::size_t index) const
    {
        // The index is not checked and must be below typeInfoCount(). The table's offsets are
        // relative to the type-info segment; the result is a file offset.
        return inSegment(kSegTypeInfo, m_typeInfoOffsets[index], kTypeInfoSize, "type info");
    }
    std::optional<std::size_t> indexOfHref(std::uint32_t href) const
    {
        // A reference to a type of this file equals the record's offset in its segment. With
        // offsets 0, 0x64 and 0xC8, the reference 0xC8 gives index 2.
        for (std::size_t i = 0; i < m_typeInfoOffsets.size(); ++i)
            if (m_typeInfoOffsets[i] == href)
                return i;
        return std::nullopt;
    }
    // A type of another library: the import-table entry at the reference (flags, with bit 16
    // when the third word is a GUID offset rather than a type index; the import file's offset)
    // and the import file's name (after its GUID, locale and version, a length word whose bits
    // 2-15 count the characters).
    ImportedType importedType(std::uint32_t href) const
    {
        // The two low bits of a reference are a tag and not part of the offset: 0x0D names the
        // entry at 0x0C.
        const std::size_t at = inSegment(kSegImpInfo, href & ~3u, 12, "import");
        ImportedType type;
        const std::uint32_t flags = u32(at, "import flags");
        const std::int32_t file = i32(at + 4, "import file");
        const std::int32_t third = i32(at + 8, "imported type");
        // Just one of the two is set. displayName() tests the guid first and falls back on the
        // index.
        if (flags & kImportByGuid)
            type.guid = readGuid(third);
        else
            type.index = static_cast<std::uint32_t>(third);
        if (file < 0)
            fail(at + 4, "import without a file");
        const std::size_t header =
            inSegment(kSegImpFiles, static_cast<std::uint32_t>(file), 14, "import file");
        // The length sits above two other bits, so a word of 0x2D gives 11 characters.
        const std::size_t length = u16(header + 12, "import file name") >> 2;
        inSegment(kSegImpFiles, static_cast<std::uint64_t>(file) + 14, length, "import file name");
        type.library = String(latin1ToUtf8(textAt(header + 14, length)));
        return type;
    }

    // The name the name table gives a type of another library, if it holds one.
    std::optional<String> externalName(std::uint32_t href) const
    {
        const auto& s = m_segments[kSegName];
        // Entries have no index by reference, so the table is walked from its start. Each step
        // moves at least 12 bytes, which guarantees an end.
        for (std::uint64_t off = 0; off + 12 <= s.length;) {
            const std::size_t at = s.offset + static_cast<std::size_t>(off);
            const std::size_t len = u32(at + 8, "name length") & 0xFF;
            // A last entry cut short ends the search as "not found" and does not throw;
            // getRefTypeInfo() then falls back on the import table.
            if (off + 12 + len > s.length)
                break;
            // The entry's first word is compared with the whole reference, tag bits included, so
            // the caller must not mask them off.
            if (u32(at, "name") == href)
                return String(latin1ToUtf8(textAt(at + 12, len)));
            // Texts are padded to a multiple of 4: a name of 5 characters takes 12 + 8 = 20 bytes.
            off += 12 + ((len + 3) & ~std::size_t(3));
        }
        return std::nullopt;
    }

    // Raw header words, resolved when asked for. The -1 defaults read as "absent" in readName(),
    // readString() and readGuid().
    struct Header {
        std::int32_t posguid = -1;
        std::uint32_t lcid = 0, varflags = 0, version = 0, flags = 0;
        std::int32_t helpString = -1, helpContext = 0, nameOffset = -1, helpFile = -1;
        std::int32_t dispatchHref = -1; // IDispatch, the base every dispatch interface shows
    };
    const Header& header() const { return m_header; }

private:
    // A segment missing from the file keeps length 0, so a request for one or more bytes in it
    // fails in inSegment().
    struct Seg {
        std::size_t offset = 0;
        std::uint32_t length = 0;
    };

    // Serves error messages only. The texts must stay in the order of Segment, with three more for
    // the unnamed entries at the end.
    static const char* segmentName(int seg)
    {
        static const char* const names[kSegCount] = {
            "type-info table",        "import table",     "import-file table", "reference table",
            "GUID hash table",        "GUID table",       "name hash table",   "name table",
            "string table",           "typedesc table",   "arraydesc table",   "custom-data table",
            "custom-data GUID table", "reserved segment", "reserved segment"};
        return names[seg];
    }

    // Makes a view into m_bytes without any check, so callers run inSegment() on the same range
    // first. They convert the result at once and do not keep the view.
    std::string_view textAt(std::size_t at, std::size_t n) const
    {
        return {reinterpret_cast<const char*>(m_bytes.data() + at), n};
    }

    void readHeader()
    {
        // Reads through a copy, so m_cursor stays at the start of the file for cursor() to hand
        // out.
        ByteCursor c = m_cursor;
        const std::uint32_t magic = c.readU32("signature");
        if (magic == kMagicSltg)
            fail(0, "unsupported type-library format (SLTG)");
        if (magic != kMagicMsft)
            fail(0, "not a type library");
        // From here the order of reads and skips alone fixes the offsets: posguid comes from 0x08,
        // the type-info count from 0x20, dispatchHref from 0x4C. Dropping or adding a skip shifts
        // all that follow.
        c.skip(4);
        m_header.posguid = c.readI32("header");
        m_header.lcid = c.readU32("header");
        c.skip(4);
        m_header.varflags = c.readU32("header");
        m_header.version = c.readU32("header");
        m_header.flags = c.readU32("header");
        const std::uint32_t typeInfos = c.readU32("type-info count");
        m_header.helpString = c.readI32("header");
        c.skip(4);
        m_header.helpContext = c.readI32("header");
        c.skip(8);
        m_header.nameOffset = c.readI32("header");
        m_header.helpFile = c.readI32("header");
        c.skip(12, "header");
        m_header.dispatchHref = c.readI32("header");
        // One word of the header is still unread after dispatchHref, at 0x50; the seek passes over
        // it to the fixed end.
        c.seek(kHeaderSize, "header");
        // Without this skip the extra word would be taken for the first type-info offset, and the
        // segment directory would be read 4 bytes early.
        if (m_header.varflags & kHelpDllFlag)
            c.skip(4, "help-string library");
        // The count comes straight from the file, so it is checked at 4 bytes per entry before the
        // resize uses it as an allocation size.
        c.checkCount(typeInfos, 4, "type-info offsets");
        m_typeInfoOffsets.resize(typeInfos);
        c.readArray(std::span<std::uint32_t>(m_typeInfoOffsets), "type-info offsets");
        // The directory follows the offsets directly, 16 bytes per entry: offset, length and two
        // words that are not used.
        for (int i = 0; i < kSegCount; ++i) {
            const std::size_t at = c.position();
            const std::int32_t offset = c.readI32("segment directory");
            const std::uint32_t length = c.readU32("segment directory");
            c.skip(8, "segment directory");
            // This must come before the cast to unsigned below, which would turn -1 into a huge
            // offset and reject a valid file.
            if (offset < 0)
                continue; // an empty segment
            // The first half of the test keeps the subtraction in the second from wrapping. Later
            // reads rely on this check, since inSegment() compares with the segment's length
            // alone.
            if (static_cast<std::uint32_t>(offset) > m_bytes.size() || length > m_bytes.size() - offset)
                fail(at, String::format("%s at 0x%x, 0x%x bytes, runs past the end of the file",
                                        segmentName(i), static_cast<unsigned>(offset), length));
            m_segments[i] = {static_cast<std::size_t>(offset), length};
        }
    }

    // Owned here for the object's whole life; m_cursor and the views from textAt() point into it.
    std::vector<std::uint8_t> m_bytes;
    String m_name;
    ByteCursor m_cursor;
    Header m_header;
    std::vector<std::uint32_t> m_typeInfoOffsets;
    Seg m_segments[kSegCount];
};

// ---------------------------------------------------------------------------------------------
// 32-bit record layouts

std::vector<std::uint8_t> TypeDesc::toRecord32() const
{
    // The record is 8 bytes: a word that depends on the type, then vt at +4. For pointers and
    // arrays the word stays 0, so what they refer to must be followed through lptdesc or lpadesc.
    std::vector<std::uint8_t> out(8);
    if (vt == VT_USERDEFINED)
        storeLE32(out.data(), hreftype);
    storeLE16(out.data() + 4, vt);
    return out;
}

// Covers a 16-byte slot but leaves bytes 8 to 11 and 14 to 15 untouched. The callers pass freshly
// zeroed buffers, so those come out as 0.
void ElemDesc::writeRecord32(std::uint8_t* at) const
{
    const auto td = tdesc.toRecord32();
    std::memcpy(at, td.data(), 8);
    storeLE16(at + 12, wParamFlags);
}

std::vector<std::uint8_t> TypeAttr::toRecord32() const
{
    // The vector starts zeroed, and bytes not stored below stay 0, among them the word at +32. The
    // alias type takes up +60 to +67.
    std::vector<std::uint8_t> out(76);
    std::uint8_t* p = out.data();
    putGuid(p, guid);
    storeLE32(p + 16, lcid);
    storeLE32(p + 20, dwReserved);
    storeLE32(p + 24, static_cast<std::uint32_t>(memidConstructor));
    storeLE32(p + 28, static_cast<std::uint32_t>(memidDestructor));
    storeLE32(p + 36, cbSizeInstance);
    storeLE32(p + 40, typekind);
    storeLE16(p + 44, cFuncs);
    storeLE16(p + 46, cVars);
    storeLE16(p + 48, cImplTypes);
    storeLE16(p + 50, cbSizeVft);
    storeLE16(p + 52, cbAlignment);
    storeLE16(p + 54, wTypeFlags);
    storeLE16(p + 56, wMajorVerNum);
    storeLE16(p + 58, wMinorVerNum);
    const auto td = tdescAlias.toRecord32();
    std::memcpy(p + 60, td.data(), 8);
    storeLE32(p + 68, idlReserved);
    storeLE16(p + 72, wIDLFlags);
    return out;
}

std::vector<std::uint8_t> FuncDesc::toRecord32() const
{
    // The words at +4 and +8, which are pointers in the native structure, stay 0. Parameters are
    // therefore not reachable from the record and must be taken from lprgelemdescParam.
    std::vector<std::uint8_t> out(52);
    std::uint8_t* p = out.data();
    storeLE32(p, static_cast<std::uint32_t>(memid));
    storeLE32(p + 12, funckind);
    storeLE32(p + 16, invkind);
    storeLE32(p + 20, callconv);
    storeLE16(p + 24, static_cast<std::uint16_t>(cParams));
    storeLE16(p + 26, static_cast<std::uint16_t>(cParamsOpt));
    storeLE16(p + 28, static_cast<std::uint16_t>(oVft));
    storeLE16(p + 30, static_cast<std::uint16_t>(cScodes));
    elemdescFunc.writeRecord32(p + 32);
    storeLE16(p + 48, wFuncFlags);
    return out;
}

std::vector<std::uint8_t> VarDesc::toRecord32() const
{
    std::vector<std::uint8_t> out(36);
    std::uint8_t* p = out.data();
    storeLE32(p, static_cast<std::uint32_t>(memid));
    // The native structure shares this word between the instance offset and a pointer to a
    // constant's value. For a constant it stays 0, and the value is found in the VarDesc itself.
    if (varkind == VAR_PERINSTANCE)
        storeLE32(p + 8, oInst);
    elemdescVar.writeRecord32(p + 12);
    storeLE16(p + 28, wVarFlags);
    storeLE32(p + 32, varkind);
    return out;
}

std::vector<std::uint8_t> TLibAttr::toRecord32() const
{
    // Fields fill bytes 0 to 29; the last two are padding and stay 0.
    std::vector<std::uint8_t> out(32);
    std::uint8_t* p = out.data();
    putGuid(p, guid);
    storeLE32(p + 16, lcid);
    storeLE32(p + 20, syskind);
    storeLE16(p + 24, wMajorVerNum);
    storeLE16(p + 26, wMinorVerNum);
    storeLE16(p + 28, wLibFlags);
    return out;
}

// ---------------------------------------------------------------------------------------------
// TypeInfo

// One function or variable: where its record lies, its member id and its name's offset.
struct TypeInfo::Member {
    // Not unique: the get and put functions of one property carry the same id, so a search by id
    // may meet several functions.
    std::int32_t memid = 0;
    // Negative when the function has no name of its own; getFuncNames() then borrows one from a
    // function with the same id.
    std::int32_t nameOffset = -1;
    std::size_t record = 0; // file offset of the record's size word
    // Size of the whole record, parameters included. members() admits none shorter than its fixed
    // part, so subtracting kFuncFixed from a function's length cannot wrap.
    std::size_t length = 0;
};

// Both lists keep the file's order, which is what the index arguments of getFuncDesc() and
// getVarDesc() count in.
struct TypeInfo::Members {
    std::vector<Member> funcs;
    std::vector<Member> vars;
};

namespace {

// Function records: size word, return type, flags, vtable offset, kind bits, argument counts,
// then optional fields as the size allows, default values and the parameters.
constexpr std::size_t kFuncFixed = 24;
constexpr std::size_t kFuncHelpContext = 24, kFuncHelpString = 28, kFuncEntry = 32;
// Parameters are located from the end of the record backwards, because the optional fields before
// them vary in number.
constexpr std::size_t kParamSize = 12; // type, name, flags
// Variable records: size word, type, flags, kind, value or offset, then optional fields.
constexpr std::size_t kVarFixed = 20;
constexpr std::size_t kVarHelpContext = 20, kVarHelpString = 24;

} // namespace

TypeInfo::TypeInfo(std::shared_ptr<const TypeLibData> lib, std::size_t index, bool dualInterface)
    : m_lib(std::move(lib)), m_index(index), m_dualInterface(dualInterface)
{
    // Checks the record, its name and its member tables now, so that a damaged entry fails
    // at getTypeInfo rather than half way through a walk.
    const std::size_t at = m_lib->typeInfoAt(m_index);
    // The results of this read and the next are dropped; the calls are made for the exceptions
    // they throw. members() also fills the cache that later calls use.
    m_lib->readName(m_lib->i32(at + kTiName, "type name"));
    m_lib->readGuid(m_lib->i32(at + kTiGuid, "type GUID"));
    members();
}

// `lib` is the library that holds the reference, not the one that defines the type. No record is
// read here, so the methods that need one go through checkLocal() first.
TypeInfo::TypeInfo(std::shared_ptr<const TypeLibData> lib, String externalName, ImportedType imported)
    : m_lib(std::move(lib)), m_externalName(std::move(externalName)), m_imported(std::move(imported))
{}

// An external type has no record in this file and m_index means nothing for it, so this has to run
// before m_index is used.
void TypeInfo::checkLocal(const char* call) const
{
    if (isExternal())
        throw EFormat(m_lib->name() + ": " + call + " of " + m_externalName + ", a type of another library");
}

const TypeInfo::Members& TypeInfo::members() const
{
    // The constructor has already filled this for a local type, so calls from the other methods
    // return here.
    if (m_members)
        return *m_members;
    checkLocal("members");
    const TypeLibData& lib = *m_lib;
    const std::size_t at = lib.typeInfoAt(m_index);
    const std::uint32_t elements = lib.u32(at + kTiElements, "member counts");
    // Functions are counted in the low half and variables in the high half: 0x00020005 means 5
    // functions and 2 variables.
    const std::size_t cFuncs = elements & 0xFFFF, cVars = elements >> 16;
    auto out = std::make_shared<Members>();
    const std::size_t n = cFuncs + cVars;
    // A type without members may have no valid member offset, so the offset is not read at all.
    if (n > 0) {
        // This offset counts from the start of the file, unlike most others, which are relative to
        // a segment.
        const std::size_t base = lib.u32(at + kTiMemOffset, "member offset");
        const std::uint32_t infoLen = lib.u32(base, "member records size");
        lib.need(base + 4, infoLen, "member records");
        ByteCursor c = lib.cursor();
        c.seek(base + 4);
        // Cuts out the records as a cursor of their own and moves `c` past them, to the start of
        // the three tables.
        ByteCursor records = c.readCursor(infoLen);
        // Three arrays follow the records: member ids, name offsets, record offsets.
        if (n > c.remaining() / 12)
            lib.fail(c.position(), String::format("tables of %zu members past the end of the file", n));
        // Each table has one 4-byte entry per member. With 3 members the names begin 12 bytes and
        // the record offsets 24 bytes after the ids.
        const std::size_t ids = c.position(), names = ids + 4 * n, offsets = names + 4 * n;
        // Functions come first in all three tables, so an index below cFuncs is a function and the
        // rest are variables.
        for (std::size_t i = 0; i < n; ++i) {
            Member m;
            m.memid = lib.i32(ids + 4 * i, "member id");
            m.nameOffset = lib.i32(names + 4 * i, "member name");
            const std::uint32_t rel = lib.u32(offsets + 4 * i, "member record offset");
            // Makes sure the size word itself can be read before the record's length is taken from
            // it.
            if (rel > infoLen || infoLen - rel < 4)
                lib.fail(offsets + 4 * i,
                         String::format("member record offset 0x%x outside the records", rel));
            // Just the low 16 bits are the length; the upper half is ignored.
            const std::size_t len = records.u32At(rel) & 0xFFFF;
            const std::size_t minLen = i < cFuncs ? kFuncFixed : kVarFixed;
            // The lower limit lets the readers of the fixed fields skip length tests of their own.
            // The upper one keeps a record from running into the tables.
            if (len < minLen || len > infoLen - rel)
                lib.fail(records.base() + rel, String::format("member record of 0x%zx bytes", len));
            // Stored as a file offset, since the later reads go through the library and not
            // through this cursor.
            m.record = records.base() + rel;
            m.length = len;
            (i < cFuncs ? out->funcs : out->vars).push_back(m);
        }
    }
    // Kept only once every member has passed, so an exception above leaves no half-filled list
    // behind.
    m_members = std::move(out);
    return *m_members;
}

Documentation TypeInfo::getDocumentation(std::int32_t memid) const
{
    // The name is all that is known of an external type; its help fields keep their defaults.
    // Asking for one of its members throws in checkLocal().
    if (isExternal() && memid == MEMBERID_NIL) {
        Documentation d;
        d.name = m_externalName;
        return d;
    }
    checkLocal("getDocumentation");
    const TypeLibData& lib = *m_lib;
    Documentation d;
    // The help file belongs to the library, so types and members report the same one.
    d.helpFile = lib.readString(lib.header().helpFile);
    if (memid == MEMBERID_NIL) {
        const std::size_t at = lib.typeInfoAt(m_index);
        d.name = lib.readName(lib.i32(at + kTiName, "type name"));
        d.docString = lib.readString(lib.i32(at + kTiDoc, "type help string"));
        d.helpContext = lib.u32(at + kTiHelpContext, "type help context");
        return d;
    }
    const Members& ms = members();
    // Functions and variables keep their help fields at different offsets, so the caller passes
    // those in.
    auto doc = [&](const Member& m, std::size_t ctxAt, std::size_t strAt) {
        d.name = lib.readName(m.nameOffset);
        if (m.length >= ctxAt + 4)
            d.helpContext = lib.u32(m.record + ctxAt, "help context");
        if (m.length >= strAt + 4)
            d.docString = lib.readString(lib.i32(m.record + strAt, "help string"));
    };
    // A nameless function is passed over, so that the named one of a property pair answers for the
    // id. Functions are searched before variables.
    for (const Member& m : ms.funcs)
        if (m.memid == memid && m.nameOffset >= 0) {
            doc(m, kFuncHelpContext, kFuncHelpString);
            return d;
        }
    for (const Member& m : ms.vars)
        if (m.memid == memid) {
            doc(m, kVarHelpContext, kVarHelpString);
            return d;
        }
    // The inner call asks for the type's own name and returns before any member search, so it
    // cannot recurse further.
    throw EFormat(lib.name() + String::format(": no member 0x%x in ", static_cast<unsigned>(memid)) +
                  getDocumentation(MEMBERID_NIL).name);
}

TypeAttr TypeInfo::getTypeAttr() const
{
    checkLocal("getTypeAttr");
    const TypeLibData& lib = *m_lib;
    const std::size_t at = lib.typeInfoAt(m_index);
    TypeAttr a;
    const std::uint32_t kind = lib.u32(at + kTiTypeKind, "type kind");
    // The kind is in the low 4 bits and the alignment in bits 11 to 15: 0x2003 is an interface (3)
    // with alignment 4.
    a.typekind = kind & 0xF;
    a.cbAlignment = static_cast<std::uint16_t>((kind >> 11) & 0x1F);
    a.guid = lib.readGuid(lib.i32(at + kTiGuid, "type GUID"));
    a.lcid = lib.header().lcid;
    const std::uint32_t elements = lib.u32(at + kTiElements, "member counts");
    a.cFuncs = static_cast<std::uint16_t>(elements);
    a.cVars = static_cast<std::uint16_t>(elements >> 16);
    a.wTypeFlags = static_cast<std::uint16_t>(lib.u32(at + kTiFlags, "type flags"));
    // The major number is the low half: 0x00010002 is version 2.1.
    const std::uint32_t version = lib.u32(at + kTiVersion, "type version");
    a.wMajorVerNum = static_cast<std::uint16_t>(version);
    a.wMinorVerNum = static_cast<std::uint16_t>(version >> 16);
    a.cImplTypes = lib.u16(at + kTiImplTypes, "implemented types");
    a.cbSizeVft = lib.u16(at + kTiSizeVft, "vtable size");
    a.cbSizeInstance = lib.u32(at + kTiSize, "instance size");
    // The meaning follows the kind: a type word for an alias, the base's reference for an
    // interface, the start of the reference chain for a coclass.
    const std::int32_t dataType1 = lib.i32(at + kTiDataType1, "type data");
    if (a.typekind == TKIND_ALIAS)
        a.tdescAlias = lib.typeDesc(dataType1);
    // This object shows the interface half of a dual type. The record still says dispatch, so this
    // test must come before the one on the record's kind.
    if (m_dualInterface) {
        a.typekind = TKIND_INTERFACE;
        a.cImplTypes = 1;
    } else if (a.typekind == TKIND_INTERFACE || a.typekind == TKIND_DISPATCH) {
        // The file counts implemented types only for coclasses; an interface has its base.
        a.cImplTypes = baseHref(dataType1) == -1 ? 0 : 1;
    } else if (a.typekind == TKIND_COCLASS) {
        // No more than the reference table can hold: a damaged count is not walked in vain.
        a.cImplTypes = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(a.cImplTypes, lib.segmentLength(kSegRefTab) / 16));
    } else {
        a.cImplTypes = 0;
    }
    return a;
}

FuncDesc TypeInfo::getFuncDesc(unsigned index) const
{
    checkLocal("getFuncDesc");
    const Members& ms = members();
    if (index >= ms.funcs.size())
        throw EFormat(m_lib->name() + String::format(": function %u of %zu", index, ms.funcs.size()));
    const TypeLibData& lib = *m_lib;
    const Member& m = ms.funcs[index];
    const std::size_t r = m.record;
    FuncDesc f;
    f.memid = m.memid;
    f.elemdescFunc.tdesc = lib.typeDesc(lib.i32(r + 4, "return type"));
    f.wFuncFlags = static_cast<std::uint16_t>(lib.u32(r + 8, "function flags"));
    // The lowest bit is not part of the offset and is cleared: 0x1D gives 0x1C.
    f.oVft = static_cast<std::int16_t>(lib.u16(r + 12, "vtable offset") & ~1u);
    // Several small fields share this word. For example 0x40C gives funckind 4, invkind 1 and
    // callconv 4, and bit 12 would announce default values.
    const std::uint32_t bits = lib.u32(r + 16, "function kind");
    f.funckind = bits & 0x7;
    f.invkind = (bits >> 3) & 0xF;
    f.callconv = (bits >> 8) & 0xF;
    const bool hasDefaults = bits & 0x1000;
    f.cParams = static_cast<std::int16_t>(lib.u16(r + 20, "parameter count"));
    f.cParamsOpt = static_cast<std::int16_t>(lib.u16(r + 22, "optional parameter count"));
    // The kind from the record is replaced by the one that fits the view: the same function is
    // virtual through the interface half and dispatched through the other.
    if (m_dualInterface)
        f.funckind = 1; // FUNC_PUREVIRTUAL: the interface half is called through its vtable
    else if (lib.u32(lib.typeInfoAt(m_index) + kTiTypeKind, "type kind") % 16 == TKIND_DISPATCH)
        f.funckind = 4; // FUNC_DISPATCH
    const std::size_t params = static_cast<std::uint16_t>(f.cParams);
    // A parameter takes 12 bytes, plus 4 in the table of defaults when there is one: 3 parameters
    // with defaults need 48.
    const std::size_t paramBytes = params * (kParamSize + (hasDefaults ? 4 : 0));
    // The signed count is tested too, since a value of 0x8000 or more in the file appears as
    // negative in cParams.
    if (f.cParams < 0 || paramBytes > m.length - kFuncFixed)
        lib.fail(r + 20,
                 String::format("%d parameters do not fit a record of 0x%zx bytes", f.cParams, m.length));
    // What is left belongs to the fixed and optional fields. A record of 72 bytes with 3
    // parameters and no defaults leaves 36, just enough to include the entry at +32.
    const std::size_t optional = m.length - paramBytes;
    if (optional >= kFuncEntry + 4) {
        const std::int32_t entry = lib.i32(r + kFuncEntry, "entry");
        // The flag tells whether the word is an ordinal number or an offset into the string table.
        if (bits & 0x2000)
            f.entryOrdinal = static_cast<std::uint16_t>(entry);
        else
            f.entry = lib.readString(entry);
    }
    // In a record of 64 bytes with 2 parameters and defaults, the parameters start at +40 and the
    // defaults at +32.
    const std::size_t paramAt = r + m.length - params * kParamSize;
    const std::size_t defaultsAt = paramAt - params * 4;
    f.lprgelemdescParam.resize(params);
    for (std::size_t j = 0; j < params; ++j) {
        ElemDesc& e = f.lprgelemdescParam[j];
        e.tdesc = lib.typeDesc(lib.i32(paramAt + j * kParamSize, "parameter type"));
        e.wParamFlags = static_cast<std::uint16_t>(lib.u32(paramAt + j * kParamSize + 8, "parameter flags"));
        // The defaults table has a slot for each parameter, but a slot is read only when the
        // parameter's own flag says it has a default.
        if (hasDefaults && (e.wParamFlags & PARAMFLAG_FHASDEFAULT))
            e.defaultValue = lib.readValue(lib.i32(defaultsAt + 4 * j, "default value"));
    }
    return f;
}

VarDesc TypeInfo::getVarDesc(unsigned index) const
{
    checkLocal("getVarDesc");
    const Members& ms = members();
    if (index >= ms.vars.size())
        throw EFormat(m_lib->name() + String::format(": variable %u of %zu", index, ms.vars.size()));
    const TypeLibData& lib = *m_lib;
    const Member& m = ms.vars[index];
    const std::size_t r = m.record;
    VarDesc v;
    v.memid = m.memid;
    v.elemdescVar.tdesc = lib.typeDesc(lib.i32(r + 4, "variable type"));
    v.wVarFlags = static_cast<std::uint16_t>(lib.u32(r + 8, "variable flags"));
    v.varkind = lib.u16(r + 12, "variable kind");
    // One word serves two purposes: for a constant it is a value word for readValue(), otherwise
    // the offset of the variable in its instance.
    const std::int32_t value = lib.i32(r + 16, "variable value");
    if (v.varkind == VAR_CONST)
        v.value = lib.readValue(value);
    else
        v.oInst = static_cast<std::uint32_t>(value);
    return v;
}

std::vector<String> TypeInfo::getFuncNames(unsigned index, unsigned maxNames) const
{
    checkLocal("getFuncNames");
    const TypeLibData& lib = *m_lib;
    const Members& ms = members();
    if (index >= ms.funcs.size())
        throw EFormat(lib.name() + String::format(": function %u of %zu", index, ms.funcs.size()));
    std::vector<String> out;
    // Comes after the index check, so a bad index throws even when no names are wanted.
    if (maxNames == 0)
        return out;
    const Member& m = ms.funcs[index];
    std::int32_t nameOffset = m.nameOffset;
    // A property's second accessor may be nameless, so the first named function with the same id
    // supplies the name. If there is none, readName() gives an empty string and the list still
    // starts with the function's slot.
    for (std::size_t i = 0; i < ms.funcs.size() && nameOffset < 0; ++i)
        if (ms.funcs[i].memid == m.memid)
            nameOffset = ms.funcs[i].nameOffset;
    out.push_back(lib.readName(nameOffset));
    appendParameterNames(m, maxNames, out);
    return out;
}

// `out` must already hold the function's own name, because maxNames counts it too: a limit of 3
// leaves room for 2 parameters.
void TypeInfo::appendParameterNames(const Member& m, unsigned maxNames, std::vector<String>& out) const
{
    const TypeLibData& lib = *m_lib;
    const std::size_t params = lib.u16(m.record + 20, "parameter count");
    const bool hasDefaults = lib.u32(m.record + 16, "function kind") & 0x1000;
    // The same size rule as in getFuncDesc(), repeated because names can be asked for without
    // decoding the function first.
    if (params * (kParamSize + (hasDefaults ? 4 : 0)) > m.length - kFuncFixed)
        lib.fail(m.record + 20, "parameters do not fit their record");
    const std::size_t paramAt = m.record + m.length - params * kParamSize;
    for (std::size_t j = 0; j < params && out.size() < maxNames; ++j) {
        const std::int32_t name = lib.i32(paramAt + j * kParamSize + 4, "parameter name");
        // Stops at the first nameless parameter and does not skip it, so that name j + 1 in the
        // list still belongs to parameter j.
        if (name < 0)
            break;
        out.push_back(lib.readName(name));
    }
}

// Looks up by member id, while getFuncNames() goes by position. An unknown id gives an empty list,
// where getDocumentation() throws.
std::vector<String> TypeInfo::getNames(std::int32_t memid, unsigned maxNames) const
{
    checkLocal("getNames");
    const TypeLibData& lib = *m_lib;
    const Members& ms = members();
    std::vector<String> out;
    if (maxNames == 0)
        return out;
    for (const Member& m : ms.funcs) {
        // The second of a property get and put pair may come without a name of its own.
        if (m.memid != memid || m.nameOffset < 0)
            continue;
        out.push_back(lib.readName(m.nameOffset));
        appendParameterNames(m, maxNames, out);
        return out;
    }
    for (const Member& m : ms.vars)
        if (m.memid == memid) {
            out.push_back(lib.readName(m.nameOffset));
            return out;
        }
    return out;
}

// A coclass's implemented types: a chain of 16-byte records in the reference table, read once
// up to the count the type states; a chain that loops or leaves the table ends there, and
// asking past its end answers why.
const TypeInfo::ImplRefs& TypeInfo::implRefs(std::size_t count) const
{
    // The first call fixes the list and later counts are ignored. That works because the callers
    // pass the type's own cImplTypes, which does not change.
    if (m_implRefs)
        return *m_implRefs;
    auto out = std::make_shared<ImplRefs>();
    const std::size_t at = m_lib->typeInfoAt(m_index);
    // Remembers the offsets visited, so a chain that returns to an earlier record is noticed on
    // the first repeat.
    std::unordered_set<std::int32_t> seen;
    try {
        for (std::int32_t ref = m_lib->i32(at + kTiDataType1, "implemented types");
             ref != -1 && out->refs.size() < count;) {
            // The zero-length request just turns the offset into a file position for the message.
            if (!seen.insert(ref).second)
                m_lib->fail(m_lib->inSegment(kSegRefTab, static_cast<std::uint32_t>(ref), 0, "reference"),
                            "implemented-type chain loops");
            const std::size_t r =
                m_lib->inSegment(kSegRefTab, static_cast<std::uint32_t>(ref), 16, "reference");
            // A record holds the reference at +0, the flags at +4 and the offset of the next
            // record at +12, where -1 ends the chain.
            out->refs.push_back({m_lib->u32(r, "reference"),
                                 static_cast<std::uint16_t>(m_lib->u32(r + 4, "reference flags"))});
            ref = m_lib->i32(r + 12, "next reference");
        }
    } catch (const EFormat& e) {
        // Kept and not thrown, so the references read before the damage stay usable.
        out->error = e.getMessage();
    }
    m_implRefs = std::move(out);
    return *m_implRefs;
}

// With a count of 3 and a chain that loops after 2 records, indexes 0 and 1 are answered and index
// 2 throws the saved error. The returned reference points into the cached list of this type info.
const TypeInfo::ImplRef& TypeInfo::implRef(unsigned index, unsigned count) const
{
    const ImplRefs& refs = implRefs(count);
    if (index < refs.refs.size())
        return refs.refs[index];
    // No saved error means the chain ended properly but sooner than the type's count promised.
    if (!refs.error.str().empty())
        throw EFormat(refs.error);
    throw EFormat(m_lib->name() + String::format(": implemented type %u missing", index));
}

std::uint16_t TypeInfo::getImplTypeFlags(unsigned index) const
{
    const TypeAttr a = getTypeAttr();
    if (index >= a.cImplTypes)
        throw EFormat(m_lib->name() + String::format(": implemented type %u of %u", index, a.cImplTypes));
    // Only coclasses have flags in the reference table; the single base of an interface reports 0.
    if (a.typekind != TKIND_COCLASS)
        return 0;
    return implRef(index, a.cImplTypes).flags;
}

std::uint32_t TypeInfo::getRefTypeOfImplType(int index) const
{
    const TypeAttr a = getTypeAttr();
    const std::size_t at = m_lib->typeInfoAt(m_index);
    const std::int32_t dataType1 = m_lib->i32(at + kTiDataType1, "implemented types");
    // Index -1 asks a dual dispatch type for its interface half. The answer is a special value,
    // not a reference from the file, and it means something only to getRefTypeInfo() on this same
    // type.
    if (index == -1 && !m_dualInterface && a.typekind == TKIND_DISPATCH && (a.wTypeFlags & TYPEFLAG_FDUAL))
        return kDualInterfaceHref;
    // Also rejects -1 for types that are not dual, and for the interface half itself.
    if (index < 0 || static_cast<unsigned>(index) >= a.cImplTypes)
        throw EFormat(m_lib->name() + String::format(": implemented type %d of %u", index, a.cImplTypes));
    if (a.typekind == TKIND_COCLASS)
        return implRef(static_cast<unsigned>(index), a.cImplTypes).href;
    return static_cast<std::uint32_t>(baseHref(dataType1));
}

std::int32_t TypeInfo::baseHref(std::int32_t dataType1) const
{
    // A plain dispinterface stores no base: it shows IDispatch, as the library names it.
    if (dataType1 == -1 && !m_dualInterface &&
        (m_lib->u32(m_lib->typeInfoAt(m_index) + kTiTypeKind, "type kind") & 0xF) == TKIND_DISPATCH)
        return m_lib->header().dispatchHref;
    // For other types -1 is passed on unchanged and means "no base", which getTypeAttr() turns
    // into a count of 0.
    return dataType1;
}

Ref<TypeInfo> TypeInfo::getRefTypeInfo(std::uint32_t hreftype) const
{
    checkLocal("getRefTypeInfo");
    // Tested before the tag bits, because the special value is not built like a reference from the
    // file.
    if (hreftype == kDualInterfaceHref && !m_dualInterface) {
        const TypeAttr a = getTypeAttr();
        // Same library and same record, but with the flag that makes it describe itself as an
        // interface.
        if (a.typekind == TKIND_DISPATCH && (a.wTypeFlags & TYPEFLAG_FDUAL))
            return make<TypeInfo>(m_lib, m_index, true);
    }
    // The low two bits say where the type lives: 0 for this file, an odd value for another
    // library. Thus 0x64 is local, while 0x0D goes to the import table.
    if ((hreftype & 3) == 0) {
        // A new type info is made on each call, so its constructor checks the record again and may
        // throw.
        if (auto index = m_lib->indexOfHref(hreftype))
            return make<TypeInfo>(m_lib, *index, false);
        throw EFormat(m_lib->name() + String::format(": no type info at reference 0x%x", hreftype));
    }
    if (hreftype & 1) {
        // A type of another library: the import table says which; the name table may name it,
        // else its GUID does.
        m_lib->inSegment(kSegImpInfo, hreftype & ~3u, 12, "import");
        // The name table comes first because it can name the type even when the import entry is
        // unreadable.
        if (auto name = m_lib->externalName(hreftype)) {
            ImportedType imported;
            try {
                imported = m_lib->importedType(hreftype);
            } catch (const EFormat&) {
                // The name is all a damaged entry still tells.
            }
            return make<TypeInfo>(m_lib, *name, std::move(imported));
        }
        // Without a name in the table the import entry is the sole source, so an error in it is
        // passed on to the caller.
        ImportedType imported = m_lib->importedType(hreftype);
        String name = imported.displayName();
        return make<TypeInfo>(m_lib, std::move(name), std::move(imported));
    }
    // Reached with tag 2, which matches neither kind of reference.
    throw EFormat(m_lib->name() + String::format(": reference 0x%x", hreftype));
}

Ref<TypeComp> TypeInfo::getTypeComp() const
{
    return make<TypeComp>();
}

// ---------------------------------------------------------------------------------------------
// TypeLib

Documentation TypeLib::getDocumentation(int index) const
{
    // Any negative index means the library itself; others go through the type info, which also
    // checks the type's record and members.
    if (index >= 0)
        return getTypeInfo(static_cast<unsigned>(index))->getDocumentation(MEMBERID_NIL);
    const auto& h = m_data->header();
    Documentation d;
    d.name = m_data->readName(h.nameOffset);
    d.docString = m_data->readString(h.helpString);
    d.helpContext = static_cast<std::uint32_t>(h.helpContext);
    d.helpFile = m_data->readString(h.helpFile);
    return d;
}

TLibAttr TypeLib::getLibAttr() const
{
    const auto& h = m_data->header();
    TLibAttr a;
    a.guid = m_data->readGuid(h.posguid);
    a.lcid = h.lcid;
    // Just the low 4 bits of varflags are the system kind; the word also carries flags such as
    // kHelpDllFlag.
    a.syskind = h.varflags & 0xF;
    // Major in the low half, minor in the high half, as for types.
    a.wMajorVerNum = static_cast<std::uint16_t>(h.version);
    a.wMinorVerNum = static_cast<std::uint16_t>(h.version >> 16);
    a.wLibFlags = static_cast<std::uint16_t>(h.flags);
    return a;
}

unsigned TypeLib::getTypeInfoCount() const
{
    return static_cast<unsigned>(m_data->typeInfoCount());
}

std::uint32_t TypeLib::getTypeInfoType(unsigned index) const
{
    // typeInfoAt() does not check the index itself, so this test must come first.
    if (index >= m_data->typeInfoCount())
        throw EFormat(m_data->name() +
                      String::format(": type info %u of %zu", index, m_data->typeInfoCount()));
    // The kind is the record's first word. Reading it directly avoids building a type info, so
    // damaged member tables do not get in the way.
    return m_data->u32(m_data->typeInfoAt(index), "type kind") & 0xF;
}

Ref<TypeInfo> TypeLib::getTypeInfo(unsigned index) const
{
    if (index >= m_data->typeInfoCount())
        throw EFormat(m_data->name() +
                      String::format(": type info %u of %zu", index, m_data->typeInfoCount()));
    // Every call builds a separate object and parses the members anew; callers that need a type
    // often should keep the result.
    return make<TypeInfo>(m_data, index, false);
}

Ref<TypeLib> loadTypeLib(std::span<const std::uint8_t> bytes, const String& name)
{
    // The bytes are copied, so the caller's buffer may go away once this returns.
    return make<TypeLib>(
        std::make_shared<const TypeLibData>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name));
}

Ref<TypeLib> loadTypeLib(const String& path)
{
    // The path doubles as the name that starts the error messages.
    return make<TypeLib>(std::make_shared<const TypeLibData>(readFileBytes(path), path));
}

} // namespace olv::os
