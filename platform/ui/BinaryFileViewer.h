// The binary viewer ("BinaryFileViewer"): a hex dump of a file or stream, sixteen bytes a
// row: the offset, the bytes in groups, and the printable characters. A stream that reads by
// position (a file) is not copied: the rows read their page of it when drawn.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/ui/JScrollComponent.h"
#include "platform/ui/SaveFile.h"

#include <span>

namespace olv::ui {

class BinaryFileViewer : public Extends<BinaryFileViewer, JScrollComponent, ISaveFile, ISaveIOStream> {
public:
    static constexpr const char* s_className = "BinaryFileViewer";
    static constexpr int kBytesPerRow = 16;
    BinaryFileViewer();

    void setBytes(std::vector<std::uint8_t> bytes);
    // The bytes shown, read whole.
    std::vector<std::uint8_t> getBytes() const;
    // Bytes per group of the dump: 1, 2, 4 or 8 (other values keep single bytes).
    void setDisplaySetting(int bytesPerGroup);
    // The text of one row as it is drawn.
    String getRowText(int row) const;
    int getRowCount() const { return static_cast<int>((m_size + kBytesPerRow - 1) / kBytesPerRow); }

    bool load(const String& fileName) override;
    bool save(const String& fileName) override;
    bool load(InputStream* in) override;
    bool save(OutputStream* out) override;

protected:
    void paintRows(Graphics& g, int first, int last, int columnWidth) override;

private:
    static constexpr std::size_t kPageSize = 65536; // a multiple of kBytesPerRow
    void showSize(std::size_t size);
    // Up to `n` bytes from `start`, fewer at the end; empty when the stream cannot be read there.
    std::span<const std::uint8_t> bytesAt(std::size_t start, std::size_t n) const;

    std::vector<std::uint8_t> m_bytes; // the bytes, when not read by position
    std::size_t m_size = 0;
    // The stream read by position, from m_start, and the page of it last read.
    Ref<IPositionedRead> m_reader;
    std::int64_t m_start = 0;
    mutable std::vector<std::uint8_t> m_page;
    mutable std::size_t m_pageStart = 0;
    int m_group = 1;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::BinaryFileViewer>;
