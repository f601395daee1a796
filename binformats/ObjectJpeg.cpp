/*
 * Holds a parsed JPEG and finds where each MCU of its scans starts, which the structure view lists
 * as rows of tiles. The parse records frames and scans through addFrame and addScan; the costly
 * entropy decoding waits until a getter such as getTiles needs its result. That walk runs once
 * over all scans in order and appends their offsets to the shared m_tiles, where each scan owns
 * the run given by firstTile and tileCount. Damaged data ends a scan's run early and leaves a
 * message, and the walk goes on with the next scan.
 */
#include "binformats/ObjectJpeg.h"

#include "platform/runtime/ObjectProps.h"

#include <algorithm>

namespace olv::binformats {

ObjectJpeg::~ObjectJpeg() = default;

int ObjectJpeg::addFrame(const JpegScanInfo& frame)
{
    m_frames.push_back(frame);
    // Scan components belong to each scan's walk record; getScanInfoOf puts them back into a copy
    // of the frame.
    m_frames.back().scan.clear();
    return static_cast<int>(m_frames.size()) - 1;
}

void ObjectJpeg::addScan(std::uint32_t end, JpegScanWalk walk)
{
    // m_scans and m_walks grow together, so one index serves both.
    JpegScanTiles scan;
    scan.end = end;
    m_scans.push_back(std::move(scan));
    m_walks.push_back(std::move(walk));
}

JpegScanInfo ObjectJpeg::getScanInfoOf(int scan) const
{
    const JpegScanWalk& walk = getScanWalk(scan);
    // A scan before any frame header has no frame to go by.
    JpegScanInfo info = walk.frame < 0 ? JpegScanInfo() : m_frames.at(static_cast<std::size_t>(walk.frame));
    info.scan = walk.components;
    info.ss = walk.ss;
    info.se = walk.se;
    info.ah = walk.ah;
    info.al = walk.al;
    return info;
}

std::array<JpegHuffmanTable, 8> ObjectJpeg::getHuffmanTablesOf(int scan) const
{
    std::array<JpegHuffmanTable, 8> tables;
    const std::uint8_t* data = getData();
    const std::array<JpegTableSource, 8>& sources = getScanWalk(scan).tables;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // A definition at offset 100 has its class in the high nibble of that byte, its 16 counts
        // at 101 to 116 and its symbols from 117 up to the end. A negative offset leaves the table
        // undefined.
        const JpegTableSource& s = sources[i];
        if (s.at < 0)
            continue;
        // The parse took this definition, so it is taken again the same way.
        tables[i].define(data[s.at] >> 4, std::span<const std::uint8_t, 16>(data + s.at + 1, 16),
                         {data + s.at + 17, static_cast<std::size_t>(s.end - s.at - 17)});
    }
    return tables;
}

bool ObjectJpeg::isWalked() const
{
    // Pairs with the release store in walkScans: a thread that sees true also sees the finished
    // tiles. Asking does not start the walk.
    return m_walkDone.load(std::memory_order_acquire);
}

void ObjectJpeg::ensureWalked() const
{
    // The walk fills in what the parse left to it; whoever asks first runs it.
    std::call_once(m_walked, [this] { const_cast<ObjectJpeg*>(this)->walkScans(); });
}

void ObjectJpeg::walkScans()
{
    // Shared by all the scans, since a later progressive scan of a frame builds on the earlier
    // ones; walkScan resets it when the frame changes.
    JpegCoefficientHistory history;
    int historyFrame = -1;
    for (std::size_t i = 0; i < m_walks.size(); ++i)
        walkScan(i, history, historyFrame);
    m_walkDone.store(true, std::memory_order_release);
}

void ObjectJpeg::walkScan(std::size_t index, JpegCoefficientHistory& history, int& historyFrame)
{
    // Works on the members directly: getTiles or getScans would enter the same call_once from
    // inside the walk and deadlock.
    const JpegScanWalk& walk = m_walks[index];
    JpegScanTiles& scan = m_scans[index];
    const int start = walk.start;
    // Set before anything can fail, so that a scan whose setup fails ends with a tile count of 0.
    scan.firstTile = static_cast<int>(m_tiles.size());
    JpegDecoder decoder;
    bool ready = false;
    std::int64_t mcu = 0;
    try {
        if (!walk.headerError.isEmpty())
            throw Throwable(walk.headerError);
        const JpegScanInfo info = getScanInfoOf(static_cast<int>(index));
        // A progressive frame's scans carry which coefficients are non-zero from one to the next.
        if (walk.progressive && historyFrame != walk.frame) {
            history.reset(info);
            historyFrame = walk.frame;
        }
        std::array<JpegHuffmanTable, 8> tables = getHuffmanTablesOf(static_cast<int>(index));
        decoder.setup(info, {getData() + start, static_cast<std::size_t>(getSize() - start)}, tables.data(),
                      nullptr, walk.restartInterval, walk.progressive ? &history : nullptr);
        // The walk needs where each MCU starts, not its coefficients.
        decoder.setOutput(JpegEntropyDecoder::Output::Positions);
        ready = true;
        scan.mcusPerRow = decoder.getMcusPerRow();
        const std::int64_t count = decoder.getMcuCount();
        for (; mcu < count; ++mcu) {
            decoder.beginMcu();
            // Stored before decoding, because decoding moves the position on. If MCU 5 then fails,
            // six offsets stand against five whole MCUs, and the handler removes the last.
            m_tiles.push_back(static_cast<std::uint32_t>(start + decoder.getPosition()));
            decoder.decodeMcuBlocks();
        }
    } catch (const Throwable& e) {
        // The tiles stop at the last whole MCU.
        if (ready && static_cast<std::int64_t>(m_tiles.size()) - scan.firstTile > mcu)
            m_tiles.pop_back();
        scan.error =
            ready ? String::format("%s (MCU %lld)", e.getMessage().c_str(), static_cast<long long>(mcu))
                  : e.getMessage();
    }
    scan.tileCount = static_cast<int>(m_tiles.size()) - scan.firstTile;
    // Each scan overwrites this, so getMcusPerRow answers for the last one.
    m_mcusPerRow = scan.mcusPerRow;
}

const std::vector<std::uint32_t>& ObjectJpeg::getTiles() const
{
    ensureWalked();
    return m_tiles;
}

const std::vector<JpegScanTiles>& ObjectJpeg::getScans() const
{
    ensureWalked();
    return m_scans;
}

int ObjectJpeg::getMcusPerRow() const
{
    ensureWalked();
    return m_mcusPerRow;
}

std::uint32_t ObjectJpeg::getTileLength(int scan, int index) const
{
    ensureWalked();
    const JpegScanTiles& s = m_scans.at(static_cast<std::size_t>(scan));
    const std::uint32_t start = m_tiles.at(static_cast<std::size_t>(s.firstTile + index));
    // Offsets 1000 and 1012 with a scan end of 1030 give lengths 12 and 18. The last tile runs to
    // the scan's end, even when the walk stopped early. Offsets are whole bytes, so two MCUs that
    // start within one byte give 0.
    const std::uint32_t next =
        index + 1 < s.tileCount ? m_tiles[static_cast<std::size_t>(s.firstTile + index + 1)] : s.end;
    return next > start ? next - start : 0;
}

// The base takes a pointer into the file's bytes, so the tile holds a reference to the ObjectJpeg
// that owns them. Bases are initialised before members, so jpeg is moved from only after its last
// use.
JpegTile::JpegTile(Ref<ObjectJpeg> jpeg, int index, std::uint32_t offset, std::uint32_t length)
    : Extends(String(), jpeg->getData() + offset, offset, length, Ref<Interface>(jpeg->getSource())),
      m_jpeg(std::move(jpeg)), m_index(index)
{}

Ref<VectorObject> JpegData::getChildren()
{
    auto children = make<VectorObject>();
    // The local reference keeps the file alive while the list is built. Asking for its scans runs
    // the walk if that has not happened yet.
    Ref<ObjectJpeg> jpeg(m_jpeg.get());
    if (!jpeg || m_scan >= static_cast<int>(jpeg->getScans().size()))
        return children;
    const JpegScanTiles& scan = jpeg->getScans()[m_scan];
    // Ten tiles at four a row give (10 + 3) / 4 = 3 rows, the last with two tiles. A scan whose
    // setup failed can have no row length, and the test avoids dividing by zero.
    if (scan.mcusPerRow > 0) {
        // A walk that stopped early ends in a partial row, listed with the tiles it has.
        const int rows = (scan.tileCount + scan.mcusPerRow - 1) / scan.mcusPerRow;
        for (int row = 0; row < rows; ++row)
            children->add(make<JpegTileRow>(jpeg, m_scan, row));
    }
    if (!scan.error.isEmpty())
        children->add(make<ObjectString>(scan.error));
    return children;
}

String JpegTileRow::toString() const
{
    // The tile number shown counts from the start of this scan: row 2 at four a row starts at tile
    // 8.
    const JpegScanTiles& scan = m_jpeg->getScans()[m_scan];
    return String::format("Row = %d - Tile =%d", m_row, m_row * scan.mcusPerRow);
}

Ref<VectorObject> JpegTileRow::getChildren()
{
    auto children = make<VectorObject>();
    const JpegScanTiles& scan = m_jpeg->getScans()[m_scan];
    const int first = m_row * scan.mcusPerRow;
    const int last = std::min(first + scan.mcusPerRow, scan.tileCount);
    // k counts within the scan, as getTileLength expects, while index counts across all scans.
    // With firstTile 100, the third row of ten tiles at four a row has k 8 and 9, hence index 108
    // and 109.
    for (int k = first; k < last; ++k) {
        const int index = scan.firstTile + k;
        children->add(make<JpegTile>(m_jpeg, index, m_jpeg->getTiles()[static_cast<std::size_t>(index)],
                                     m_jpeg->getTileLength(m_scan, k)));
    }
    return children;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectJpeg>;
template class olv::ClassRecord<olv::binformats::JpegTile>;
template class olv::ClassRecord<olv::binformats::JpegData>;
template class olv::ClassRecord<olv::binformats::JpegTileRow>;
