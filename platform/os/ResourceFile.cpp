#include "platform/os/ResourceFile.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/UnicodeString.h"

namespace olv::os {

namespace {

// Little-endian reads over the file; every read checks what is left first and names the
// field and the offset when it does not fit.
class ResCursor {
public:
    ResCursor(std::span<const std::uint8_t> bytes, std::size_t pos, std::size_t end)
        : m_bytes(bytes), m_pos(pos), m_end(end)
    {}
    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_end - m_pos; }

    std::uint16_t word(const char* field)
    {
        need(2, field);
        const std::uint16_t v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    std::uint32_t dword(const char* field)
    {
        need(4, field);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | m_bytes[m_pos + static_cast<std::size_t>(i)];
        m_pos += 4;
        return v;
    }
    // A number (0xFFFF, then the number) or a zero-terminated UTF-16 text.
    ResourceId id(const char* field)
    {
        const std::uint16_t first = word(field);
        if (first == 0xFFFF)
            return ResourceId::of(word(field));
        std::u16string text;
        for (std::uint16_t c = first; c != 0; c = word(field))
            text.push_back(static_cast<char16_t>(c));
        return ResourceId::named(utf16ToUtf8(text));
    }
    void alignDword(const char* field)
    {
        const std::size_t pad = (4 - m_pos % 4) % 4;
        need(pad, field);
        m_pos += pad;
    }
    void need(std::size_t n, const char* field) const
    {
        if (n > remaining())
            throw EFormat(String::format("resource file: %s: need %zu bytes at offset 0x%zx, %zu left", field,
                                         n, m_pos, remaining()));
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos;
    std::size_t m_end;
};

bool sameLanguage(std::uint16_t a, std::uint16_t b)
{
    return a == b;
}
bool samePrimaryLanguage(std::uint16_t a, std::uint16_t b)
{
    return (a & 0x3FF) == (b & 0x3FF);
}
bool isNeutral(std::uint16_t language, std::uint16_t)
{
    return (language & 0x3FF) == 0;
}
bool anyLanguage(std::uint16_t, std::uint16_t)
{
    return true;
}

std::uint32_t readLe32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

bool ResourceId::matches(const ResourceId& other) const
{
    if (isNumber() || other.isNumber())
        return number == other.number;
    return text.equalsIgnoreCase(other.text);
}

String ResourceId::toString() const
{
    return isNumber() ? "#" + String::valueOf(static_cast<int>(*number)) : text;
}

ResourceFile::ResourceFile(std::span<const std::uint8_t> bytes) : m_bytes(bytes)
{
    std::size_t pos = 0;
    int index = 0;
    while (pos < bytes.size()) {
        const String where = String::format("entry %d", index);
        ResCursor c(bytes, pos, bytes.size());
        ResourceEntry e;
        e.headerOffset = pos;
        const std::uint32_t dataSize = c.dword("DataSize");
        const std::uint32_t headerSize = c.dword("HeaderSize");
        // The header counts its own two sizes and at least the two ids and the fixed tail.
        if (headerSize < 32 || headerSize > c.remaining() + 8)
            throw EFormat(
                String::format("resource file: %s: HeaderSize %u at offset 0x%zx does not fit the %zu "
                               "bytes left",
                               where.c_str(), headerSize, pos, bytes.size() - pos));
        ResCursor h(bytes, c.pos(), pos + headerSize);
        e.type = h.id("TYPE");
        e.name = h.id("NAME");
        h.alignDword("NAME padding");
        e.dataVersion = h.dword("DataVersion");
        e.memoryFlags = h.word("MemoryFlags");
        e.language = h.word("LanguageId");
        e.version = h.dword("Version");
        e.characteristics = h.dword("Characteristics");
        const std::size_t dataStart = pos + headerSize;
        if (dataSize > bytes.size() - dataStart)
            throw EFormat(
                String::format("resource file: %s (%s %s): data of %u bytes at offset 0x%zx runs past the "
                               "end (%zu bytes left)",
                               where.c_str(), e.type.toString().c_str(), e.name.toString().c_str(), dataSize,
                               dataStart, bytes.size() - dataStart));
        e.data = bytes.subspan(dataStart, dataSize);
        // The first entry of every .res file is an empty marker (type and name 0) that names
        // the file as 32-bit; it is no resource.
        const bool marker = index == 0 && dataSize == 0 && e.type.number == 0 && e.name.number == 0;
        if (!marker)
            m_entries.push_back(std::move(e));
        const std::size_t next = dataStart + dataSize;
        pos = next + (4 - next % 4) % 4;
        ++index;
    }
}

const ResourceEntry* ResourceFile::find(const ResourceId& type, const ResourceId& name,
                                        std::uint16_t language) const
{
    for (auto accept : {sameLanguage, samePrimaryLanguage, isNeutral, anyLanguage})
        for (const ResourceEntry& e : m_entries)
            if (e.type.matches(type) && e.name.matches(name) && accept(e.language, language))
                return &e;
    return nullptr;
}

String utf16ToUtf8(std::u16string_view text)
{
    return UnicodeString(std::u16string(text)).toUtf8();
}

std::vector<std::uint8_t> bitmapResourceToBmpFile(std::span<const std::uint8_t> dib)
{
    if (dib.size() < 12)
        throw EFormat(String::format("bitmap resource: header needs 12 bytes, %zu present", dib.size()));
    const std::uint32_t headerSize = readLe32(dib, 0);
    std::uint64_t colours = 0;
    std::uint64_t masks = 0;
    std::uint32_t entrySize = 4;
    if (headerSize == 12) { // the old core header: 16-bit sizes, 3-byte colour entries
        const unsigned bits = dib[10] | (dib[11] << 8);
        colours = bits >= 1 && bits <= 8 ? (1u << bits) : 0;
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        const unsigned bits = dib[14] | (dib[15] << 8);
        const std::uint32_t compression = readLe32(dib, 16);
        const std::uint32_t used = readLe32(dib, 32);
        colours = used != 0 ? used : (bits >= 1 && bits <= 8 ? (1u << bits) : 0);
        if (headerSize == 40 && (compression == 3 || compression == 6)) // bit-field masks follow
            masks = compression == 3 ? 12 : 16;
    } else {
        throw EFormat(String::format("bitmap resource: header size %u does not fit the %zu bytes", headerSize,
                                     dib.size()));
    }
    const std::uint64_t pixelStart = headerSize + masks + colours * entrySize;
    if (pixelStart > dib.size())
        throw EFormat(
            String::format("bitmap resource: colour table of %llu entries ends at %llu, past the %zu bytes",
                           static_cast<unsigned long long>(colours),
                           static_cast<unsigned long long>(pixelStart), dib.size()));
    std::vector<std::uint8_t> out;
    out.reserve(14 + dib.size());
    out.push_back('B');
    out.push_back('M');
    appendLe32(out, static_cast<std::uint32_t>(14 + dib.size()));
    appendLe32(out, 0);
    appendLe32(out, static_cast<std::uint32_t>(14 + pixelStart));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

} // namespace olv::os
