#include "binformats/ObjectJpeg.h"

#include "platform/runtime/ObjectProps.h"

#include <algorithm>

namespace olv::binformats {

ObjectJpeg::~ObjectJpeg() = default;

std::uint32_t ObjectJpeg::getTileLength(int scan, int index) const
{
    const JpegScanTiles& s = m_scans.at(static_cast<std::size_t>(scan));
    const std::uint32_t start = m_tiles.at(static_cast<std::size_t>(s.firstTile + index));
    const std::uint32_t next =
        index + 1 < s.tileCount ? m_tiles[static_cast<std::size_t>(s.firstTile + index + 1)] : s.end;
    return next > start ? next - start : 0;
}

void ObjectJpeg::setLastScan(int start, int length, int lastTileLength, int mcusPerRow)
{
    m_scanDataStart = start;
    m_scanDataLength = length;
    m_lastTileLength = lastTileLength;
    m_mcusPerRow = mcusPerRow;
}

JpegTile::JpegTile(Ref<ObjectJpeg> jpeg, int index, std::uint32_t offset, std::uint32_t length)
    : Extends(String(), jpeg->getData() + offset, offset, length, Ref<Interface>(jpeg->getSource())),
      m_jpeg(std::move(jpeg)), m_index(index)
{}

Ref<VectorObject> JpegData::getChildren()
{
    auto children = make<VectorObject>();
    Ref<ObjectJpeg> jpeg(m_jpeg.get());
    if (!jpeg || m_scan >= static_cast<int>(jpeg->getScans().size()))
        return children;
    const JpegScanTiles& scan = jpeg->getScans()[m_scan];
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
    const JpegScanTiles& scan = m_jpeg->getScans()[m_scan];
    return String::format("Row = %d - Tile =%d", m_row, m_row * scan.mcusPerRow);
}

Ref<VectorObject> JpegTileRow::getChildren()
{
    auto children = make<VectorObject>();
    const JpegScanTiles& scan = m_jpeg->getScans()[m_scan];
    const int first = m_row * scan.mcusPerRow;
    const int last = std::min(first + scan.mcusPerRow, scan.tileCount);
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
