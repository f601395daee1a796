/*
 * Splits the bytes of a .res file into entries and looks them up by type, name and language. The
 * constructor walks the file once, compares each length with what is left and throws on the first
 * that does not fit, so an object exists only for a file read to its end. Lookups then scan the
 * entries in file order.
 */
#include "platform/os/ResourceFile.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/UnicodeString.h"

#include <algorithm>

namespace olv::os {

namespace {

// A number (0xFFFF, then the number) or a zero-terminated UTF-16 text.
ResourceId readId(ByteCursor& c, const char* field)
{
    // Peeks without moving, so that a text keeps its first unit.
    if (c.u16At(c.position(), field) == 0xFFFF) {
        c.skip(2);
        return ResourceId::of(c.readU16(field));
    }
    return ResourceId::named(readZeroTerminatedUtf16(c, field));
}

// Fields after a text start on a 4-byte boundary of the file.
void alignDword(ByteCursor& c, const char* field)
{
    // The header is read through a cursor of its own, so its base is added to get the file offset;
    // at offset 74, two bytes are skipped.
    const std::size_t at = c.base() + c.position();
    c.skip((4 - at % 4) % 4, field);
}

// These four tests share one signature so that find can list them; they take the entry's language
// first, then the wanted one.
bool sameLanguage(std::uint16_t a, std::uint16_t b)
{
    return a == b;
}
bool samePrimaryLanguage(std::uint16_t a, std::uint16_t b)
{
    // The low ten bits hold the primary language: 0x0409 and 0x0809 both give 9.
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

} // namespace

bool ResourceId::matches(const ResourceId& other) const
{
    // A number never matches a text: when only one side has a number, the two optionals differ.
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
    ByteCursor c(bytes);
    int index = 0;
    while (!c.atEnd()) {
        const std::size_t pos = c.position();
        const String where = String::format("entry %d", index);
        ResourceEntry e;
        e.headerOffset = pos;
        const std::uint32_t dataSize = c.readU32("resource file: DataSize");
        const std::uint32_t headerSize = c.readU32("resource file: HeaderSize");
        // The header counts its own two sizes and at least the two ids and the fixed tail.
        if (headerSize < 32 || headerSize - 8 > c.remaining())
            throw EFormat(
                String::format("resource file: %s: HeaderSize %u at offset 0x%zx does not fit the %zu "
                               "bytes left",
                               where.c_str(), headerSize, pos, bytes.size() - pos));
        // Moves past the whole header at once, so bytes beyond the fields read below are passed
        // over. The subtraction cannot wrap, as sizes under 32 were refused.
        ByteCursor h = c.readCursor(headerSize - 8);
        e.type = readId(h, "resource file: TYPE");
        e.name = readId(h, "resource file: NAME");
        alignDword(h, "resource file: NAME padding");
        e.dataVersion = h.readU32("resource file: DataVersion");
        e.memoryFlags = h.readU16("resource file: MemoryFlags");
        e.language = h.readU16("resource file: LanguageId");
        e.version = h.readU32("resource file: Version");
        e.characteristics = h.readU32("resource file: Characteristics");
        const std::size_t dataStart = c.position();
        if (dataSize > c.remaining())
            throw EFormat(
                String::format("resource file: %s (%s %s): data of %u bytes at offset 0x%zx runs past the "
                               "end (%zu bytes left)",
                               where.c_str(), e.type.toString().c_str(), e.name.toString().c_str(), dataSize,
                               dataStart, c.remaining()));
        e.data = c.readBytes(dataSize);
        // The first entry of every .res file is an empty marker (type and name 0) that names
        // the file as 32-bit; it is no resource.
        const bool marker = index == 0 && dataSize == 0 && e.type.number == 0 && e.name.number == 0;
        if (!marker)
            m_entries.push_back(std::move(e));
        // Entries start on 4-byte boundaries; the last may end without its padding.
        c.skip(std::min<std::size_t>((4 - c.position() % 4) % 4, c.remaining()));
        // The marker is counted too, so messages number the entries as they stand in the file,
        // from 0.
        ++index;
    }
}

const ResourceEntry* ResourceFile::find(const ResourceId& type, const ResourceId& name,
                                        std::uint16_t language) const
{
    // Language is the outer loop, so an exact match late in the file beats a looser one before it.
    // Wanting 0x0409 where only 0 and 0x0809 exist gives 0x0809. Within a pass the first entry
    // wins, and null means that no entry has this type and name, since the last pass takes any
    // language.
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

String readZeroTerminatedUtf16(ByteCursor& c, const char* what)
{
    std::u16string text;
    // The zero is read but not stored, which leaves the cursor just past the text.
    for (std::uint16_t unit = c.readU16(what); unit != 0; unit = c.readU16(what))
        text.push_back(static_cast<char16_t>(unit));
    return utf16ToUtf8(text);
}

} // namespace olv::os
