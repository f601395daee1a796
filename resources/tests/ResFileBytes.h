// Hand-made .res files and resource sections for the tests: entries with numbered or named
// types and names, and a resource directory laid out as linkers write it.
#pragma once

#include "resources/tests/ResourceBytes.h"

#include <string>
#include <vector>

namespace olv::resources::testing {

// A .res file: the empty first entry, then the entries added.
class ResFileBytes {
public:
    ResFileBytes() { add(0, 0, 0, {}); }
    // Numbered type and name.
    ResFileBytes& add(std::uint16_t type, std::uint16_t name, std::uint16_t language,
                      const std::vector<std::uint8_t>& data)
    {
        ResourceBytes header;
        header.ordinal(type).ordinal(name);
        return entry(header, language, data);
    }
    // Type and name as texts (empty: a number).
    ResFileBytes& addNamed(const std::string& type, std::uint16_t typeId, const std::string& name,
                           std::uint16_t nameId, std::uint16_t language,
                           const std::vector<std::uint8_t>& data)
    {
        ResourceBytes header;
        type.empty() ? header.ordinal(typeId) : header.text(type);
        name.empty() ? header.ordinal(nameId) : header.text(name);
        return entry(header, language, data);
    }
    const std::vector<std::uint8_t>& get() const { return m_bytes.get(); }

private:
    ResFileBytes& entry(ResourceBytes& ids, std::uint16_t language, const std::vector<std::uint8_t>& data)
    {
        ids.align4();
        const std::uint32_t headerSize = 8 + static_cast<std::uint32_t>(ids.size()) + 16;
        m_bytes.align4();
        m_bytes.u32(static_cast<std::uint32_t>(data.size())).u32(headerSize).bytes(ids.get());
        m_bytes.u32(0).u16(0x1030).u16(language).u32(0).u32(0).bytes(data);
        return *this;
    }
    ResourceBytes m_bytes;
};

} // namespace olv::resources::testing
