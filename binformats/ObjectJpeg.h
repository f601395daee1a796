// The parsed model of a JPEG file: one node per segment, a "Data" node after each scan whose
// rows and tiles are the scan's MCUs, and the decoding state the image decoder needs.
#pragma once

#include "binformats/JpegDecoder.h"
#include "binformats/JpegHuffmanTable.h"

#include "platform/runtime/ObjectByteArray.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace olv::binformats {

// Where one scan's MCUs stand: a stretch of the tile list and the end of the scan's data.
struct JpegScanTiles {
    int firstTile = 0;
    int tileCount = 0;
    int mcusPerRow = 0;
    // Offset of the marker after the scan's data.
    std::uint32_t end = 0;
    // Why the walk stopped early; empty when it did not.
    String error;
};

// Where a Huffman table slot's definition stands in the file: the table's first byte and the
// end of its segment; `at` is -1 while the slot is undefined.
struct JpegTableSource {
    int at = -1;
    int end = 0;
    bool operator==(const JpegTableSource&) const = default;
};

// What the walk of one scan needs, as the headers before it left things: the walk runs when
// the scan's MCUs are first asked for, after the whole file is parsed.
struct JpegScanWalk {
    // Offset of the scan's entropy-coded data.
    int start = 0;
    // The frame header it belongs to (as ObjectJpeg::addFrame numbered it; -1 for none), and
    // its own header's part.
    int frame = -1;
    std::vector<JpegScanComponent> components;
    int ss = 0;
    int se = 63;
    int ah = 0;
    int al = 0;
    std::array<JpegTableSource, 8> tables;
    int restartInterval = 0;
    bool progressive = false;
    // What is wrong with the scan header; empty when nothing is.
    String headerError;
};

class ObjectJpeg : public Extends<ObjectJpeg, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectJpeg";

    ObjectJpeg() = default;
    ~ObjectJpeg() override;

    // Index class x 4 + id: DC tables 0 to 3, then AC tables 0 to 3.
    JpegHuffmanTable* getHuffmanTables() { return m_tables.data(); }
    const std::array<JpegHuffmanTable, 8>& getHuffmanTableSlots() const { return m_tables; }
    JpegScanInfo& getScanInfo() { return m_scanInfo; }
    const JpegScanInfo& getScanInfo() const { return m_scanInfo; }
    // Offset of each quantisation table's first byte by table id, -1 where none was read.
    std::vector<int>& getQuantTables() { return m_quantTables; }
    const std::vector<int>& getQuantTableList() const { return m_quantTables; }
    // The marker of the last frame header (0xC0 to 0xCF), -1 before any.
    int getFrameMarker() const { return m_frameMarker; }
    void setFrameMarker(int marker) { m_frameMarker = marker; }
    // Offsets of the "JFIF" and "Adobe" records, -1 until read.
    void setJfif(int offset) { m_jfif = offset; }
    int getAdobe() const { return m_adobe; }
    void setAdobe(int offset) { m_adobe = offset; }
    int getRestartInterval() const { return m_restartInterval; }
    void setRestartInterval(int mcus) { m_restartInterval = mcus; }

    // Where each slot's table was defined, as the parse leaves them.
    std::array<JpegTableSource, 8>& getTableSources() { return m_tableSources; }
    const std::array<JpegTableSource, 8>& getTableSources() const { return m_tableSources; }
    // Keeps a frame header whose scans are walked (without its scan part); answers its index.
    int addFrame(const JpegScanInfo& frame);

    // A scan whose data the parse found (its end already known); the walk of its MCUs waits
    // until they are asked for.
    void addScan(std::uint32_t end, JpegScanWalk walk);
    int getScanCount() const { return static_cast<int>(m_walks.size()); }
    const JpegScanWalk& getScanWalk(int scan) const { return m_walks.at(static_cast<std::size_t>(scan)); }
    // The offset of the marker after the scan's data, known without the walk.
    std::uint32_t getScanEnd(int scan) const { return m_scans.at(static_cast<std::size_t>(scan)).end; }
    // The scan's frame and headers put together as the decoder takes them.
    JpegScanInfo getScanInfoOf(int scan) const;
    // The scan's Huffman tables as they stood at it.
    std::array<JpegHuffmanTable, 8> getHuffmanTablesOf(int scan) const;
    // Whether the MCUs of the scans have been walked yet.
    bool isWalked() const;

    // The offset of every MCU of every scan walked, in file order; walks the scans first.
    const std::vector<std::uint32_t>& getTiles() const;
    const std::vector<JpegScanTiles>& getScans() const;
    // The bytes of tile `index` of its scan: from its start to the next tile's, the last one
    // to the end of the scan's data.
    std::uint32_t getTileLength(int scan, int index) const;

    // MCUs per row of the last scan walked.
    int getMcusPerRow() const;

private:
    // Runs the entropy decoder over every scan, in file order, to find where each MCU starts.
    void walkScans();
    void walkScan(std::size_t scan, JpegCoefficientHistory& history, int& historyFrame);
    void ensureWalked() const;

    std::array<JpegHuffmanTable, 8> m_tables;
    JpegScanInfo m_scanInfo;
    std::vector<int> m_quantTables;
    int m_jfif = -1;
    int m_adobe = -1;
    int m_restartInterval = 0;
    int m_frameMarker = -1;
    std::vector<std::uint32_t> m_tiles;
    int m_mcusPerRow = 0;
    std::vector<JpegScanTiles> m_scans;
    std::array<JpegTableSource, 8> m_tableSources;
    std::vector<JpegScanInfo> m_frames;
    std::vector<JpegScanWalk> m_walks;
    mutable std::once_flag m_walked;
    mutable std::atomic<bool> m_walkDone = false;
};

// A binary view of one MCU's bytes.
class JpegTile : public Extends<JpegTile, ObjectBinaryVector> {
public:
    static constexpr const char* s_className = "JpegTile";
    JpegTile() = default;
    JpegTile(Ref<ObjectJpeg> jpeg, int index, std::uint32_t offset, std::uint32_t length);
    ObjectJpeg* getJpeg() const { return m_jpeg.get(); }
    // The tile's index in the file's tile list.
    int getIndex() const { return m_index; }

private:
    Ref<ObjectJpeg> m_jpeg;
    int m_index = 0;
};

// The node after a scan: its rows of MCUs, and why the walk stopped when it did early.
class JpegData : public Extends<JpegData, ObjectCollection> {
public:
    static constexpr const char* s_className = "JpegData";
    JpegData(ObjectJpeg* jpeg, int scan) : m_jpeg(jpeg), m_scan(scan) {}
    String toString() const override { return "Data"; }
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;

private:
    // The model holds this node, so a link that does not hold it back.
    Weak<ObjectJpeg> m_jpeg;
    int m_scan;
};

// One row of a scan's MCUs.
class JpegTileRow : public Extends<JpegTileRow, ObjectCollection> {
public:
    static constexpr const char* s_className = "JpegTileRow";
    JpegTileRow(Ref<ObjectJpeg> jpeg, int scan, int row) : m_jpeg(std::move(jpeg)), m_scan(scan), m_row(row)
    {}
    // "Row = 3 - Tile =21": the row and the scan's MCU that starts it.
    String toString() const override;
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;

private:
    Ref<ObjectJpeg> m_jpeg;
    int m_scan;
    int m_row;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectJpeg>;
extern template class olv::ClassRecord<olv::binformats::JpegTile>;
extern template class olv::ClassRecord<olv::binformats::JpegData>;
extern template class olv::ClassRecord<olv::binformats::JpegTileRow>;
