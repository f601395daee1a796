// The parsed model of a TIFF file: its bytes, and where its header, its first image file
// directory and that directory's entries stand in them; and the node of each directory, whose
// entries are read the first time anything looks at them.
#pragma once

#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/String.h"

#include <cstdint>
#include <span>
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

// An image file directory: "Directory" with its entry count, one node per entry (named after
// its tag, showing its fields and "value") and the errors of the directory. A file of
// thousands of pages shows them all, though most are never opened: the entries are read from
// the file's bytes (held by the node) when the directory is first looked at.
class TiffDirectory : public Extends<TiffDirectory, ObjectVector> {
public:
    static constexpr const char* s_className = "TiffDirectory";

    TiffDirectory() = default;
    // The directory at `offset` of `data`, of which `entries` fit in it. The entries wait to be
    // looked at when `source` holds the data; without one they are read now.
    TiffDirectory(Ref<IByteArray> source, std::span<const std::uint8_t> data, std::uint32_t offset,
                  int entries, bool bigEndian);
    ~TiffDirectory() override;

    // An error shown after the entries, in the order added.
    void addError(const String& text);

protected:
    void makeElements() override;

private:
    Ref<IByteArray> m_source;
    std::span<const std::uint8_t> m_data;
    std::uint32_t m_offset = 0;
    int m_entries = 0;
    bool m_bigEndian = false;
    std::vector<String> m_errors;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectTiff>;
extern template class olv::ClassRecord<olv::binformats::TiffDirectory>;
