// The parsed model of a TIFF file: its bytes, and where its header, its first image file
// directory and that directory's entries stand in them.
#pragma once

#include "platform/runtime/ObjectByteArray.h"

#include <cstdint>
#include <vector>

namespace olv::binformats {

class ObjectTiff : public Extends<ObjectTiff, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectTiff";

    ObjectTiff() = default;
    ~ObjectTiff() override;

    // Each points into the parsed bytes, or is null when the file has none.
    const std::uint8_t* getHeader() const { return m_header; }
    const std::uint8_t* getDirectory() const { return m_directory; }
    // The first directory's 12-byte entries, in directory order.
    const std::vector<const std::uint8_t*>& getEntries() const { return m_entries; }

    void setHeader(const std::uint8_t* header) { m_header = header; }
    void setDirectory(const std::uint8_t* directory) { m_directory = directory; }
    void addEntry(const std::uint8_t* entry) { m_entries.push_back(entry); }

private:
    const std::uint8_t* m_header = nullptr;
    const std::uint8_t* m_directory = nullptr;
    std::vector<const std::uint8_t*> m_entries;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectTiff>;
