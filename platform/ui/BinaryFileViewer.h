// The binary viewer ("BinaryFileViewer"): a hex dump of a file or stream, sixteen bytes a
// row: the offset, the bytes in groups, and the printable characters.
#pragma once

#include "platform/ui/JScrollComponent.h"
#include "platform/ui/SaveFile.h"

namespace olv::ui {

class BinaryFileViewer : public Extends<BinaryFileViewer, JScrollComponent, ISaveFile, ISaveIOStream> {
public:
    static constexpr const char* s_className = "BinaryFileViewer";
    static constexpr int kBytesPerRow = 16;
    BinaryFileViewer();

    void setBytes(std::vector<std::uint8_t> bytes);
    const std::vector<std::uint8_t>& getBytes() const { return m_bytes; }
    // Bytes per group of the dump: 1, 2, 4 or 8 (other values keep single bytes).
    void setDisplaySetting(int bytesPerGroup);
    int getDisplaySetting() const { return m_group; }
    // The text of one row as it is drawn.
    String getRowText(int row) const;
    int getRowCount() const { return static_cast<int>((m_bytes.size() + kBytesPerRow - 1) / kBytesPerRow); }

    bool load(const String& fileName) override;
    bool save(const String& fileName) override;
    bool load(InputStream* in) override;
    bool save(OutputStream* out) override;

protected:
    void paintRows(Graphics& g, int first, int last, int columnWidth) override;

private:
    std::vector<std::uint8_t> m_bytes;
    int m_group = 1;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::BinaryFileViewer>;
