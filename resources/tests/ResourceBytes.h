// Little-endian bytes of hand-made resources for the tests: numbers, UTF-16 texts, ordinals
// and the 4-byte alignment of templates.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace olv::resources::testing {

class ResourceBytes {
public:
    ResourceBytes& u8(std::uint32_t v)
    {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // The low byte goes first, and u8 cuts off the higher bits: u16(0x1030) appends 30 10, and
    // u32(0x12345678) appends 78 56 34 12.
    ResourceBytes& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    ResourceBytes& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    // ASCII text as zero-terminated UTF-16.
    ResourceBytes& text(std::string_view s)
    {
        // The cast keeps a char above 0x7F from being sign-extended into the high byte. An empty
        // text still appends its terminator.
        for (char c : s)
            u16(static_cast<unsigned char>(c));
        return u16(0);
    }
    ResourceBytes& ordinal(std::uint16_t id) { return u16(0xFFFF).u16(id); }
    // Pads with zeros, counted from the start of this object: 6 bytes become 8, while 8 stay 8.
    ResourceBytes& align4()
    {
        while (m_bytes.size() % 4)
            u8(0);
        return *this;
    }
    ResourceBytes& bytes(const std::vector<std::uint8_t>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& get() const { return m_bytes; }
    // This reference and the span below view the live vector, so a later append can leave the span
    // dangling.
    operator const std::vector<std::uint8_t>&() const { return m_bytes; }
    operator std::span<const std::uint8_t>() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace olv::resources::testing
