// Locates entries in a compiled 32-bit resource file (.res): type, name, language and the
// bytes of each resource. It reads only the entry headers; what a menu, dialog or bitmap
// holds is decoded by whoever asks for it.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace olv {
class ByteCursor;
}

namespace olv::os {

// Resource types by number, as resource files and executables number them.
namespace ResourceType {
inline constexpr std::uint16_t Cursor = 1;
inline constexpr std::uint16_t Bitmap = 2;
inline constexpr std::uint16_t Icon = 3;
inline constexpr std::uint16_t Menu = 4;
inline constexpr std::uint16_t Dialog = 5;
inline constexpr std::uint16_t StringTable = 6;
inline constexpr std::uint16_t Accelerator = 9;
inline constexpr std::uint16_t RcData = 10;
inline constexpr std::uint16_t GroupCursor = 12;
inline constexpr std::uint16_t GroupIcon = 14;
inline constexpr std::uint16_t Version = 16;
} // namespace ResourceType

// English (United States), the language of the program's own resources.
inline constexpr std::uint16_t kLanguageEnglishUS = 0x0409;
inline constexpr std::uint16_t kLanguageNeutral = 0;

// A resource type or name: a 16-bit number, or a text (kept in UTF-8).
struct ResourceId {
    std::optional<std::uint16_t> number;
    String text;

    static ResourceId of(std::uint16_t n) { return ResourceId{n, {}}; }
    static ResourceId named(String s) { return ResourceId{std::nullopt, std::move(s)}; }
    bool isNumber() const { return number.has_value(); }
    // Numbers compare by value; texts without regard to ASCII case, as resource names do.
    bool matches(const ResourceId& other) const;
    // "#5" for a number, the text otherwise.
    String toString() const;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint16_t memoryFlags = 0;
    std::uint32_t dataVersion = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    std::size_t headerOffset = 0; // where the entry starts in the file
    std::span<const std::uint8_t> data;
};

class ResourceFile {
public:
    // Reads the entries of the .res bytes, which must outlive this object. Throws EFormat
    // naming the entry, the field and the offset when the bytes are damaged or truncated.
    explicit ResourceFile(std::span<const std::uint8_t> bytes);

    const std::vector<ResourceEntry>& entries() const { return m_entries; }

    // The entry of that type and name in the language asked for. When the file has no entry
    // in exactly that language, the first one in the same primary language is taken, then a
    // language-neutral one, then the first of any language. None when type and name are absent.
    const ResourceEntry* find(const ResourceId& type, const ResourceId& name,
                              std::uint16_t language = kLanguageNeutral) const;
    const ResourceEntry* find(std::uint16_t type, std::uint16_t id,
                              std::uint16_t language = kLanguageNeutral) const
    {
        return find(ResourceId::of(type), ResourceId::of(id), language);
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::vector<ResourceEntry> m_entries;
};

// UTF-16 little-endian text as UTF-8; unpaired surrogates become U+FFFD.
String utf16ToUtf8(std::u16string_view text);

// A zero-terminated UTF-16 text at the cursor, which moves past its zero; EFormat naming
// `what` when the zero is missing.
String readZeroTerminatedUtf16(ByteCursor& c, const char* what);

} // namespace olv::os
