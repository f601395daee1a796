/*
 * Keeps the state a GIF parse gathers: the colour table in force, the last image and the list of
 * frames. The global table has to be set before frames are added, because setting it replaces the
 * table in force. The screen fields are not stored but read from the file's bytes at each call.
 */
#include "binformats/ObjectGif.h"

#include "binformats/GifRecords.h"

#include "platform/runtime/ObjectFields.h"

namespace olv::binformats {

ObjectGif::~ObjectGif() = default;

void ObjectGif::setGlobalColorTable(int at, int entries)
{
    m_globalColorTable = at;
    m_globalColorTableEntries = entries;
    m_colorTable = at;
}

void ObjectGif::addFrame(const GifFrame& frame, int localTable)
{
    // A frame without a local table leaves the table in force as it was.
    if (localTable >= 0) {
        m_imageColorTable = localTable;
        m_colorTable = localTable;
    }
    m_imageDescriptor = frame.descriptor;
    m_lzwCodeSize = frame.lzwCodeSize;
    m_imageStart = frame.imageStart;
    m_imageSize = frame.imageSize;
    m_frames.push_back(frame);
}

int ObjectGif::screenWidth() const
{
    // The width stands at offset 0 of the descriptor, the height at 2 and the flags at 4, so a
    // header offset needs five bytes behind it.
    return m_header >= 0 ? gif::readWord(getData() + m_header) : 0;
}

int ObjectGif::screenHeight() const
{
    return m_header >= 0 ? gif::readWord(getData() + m_header + 2) : 0;
}

int ObjectGif::screenFlags() const
{
    return m_header >= 0 ? getData()[m_header + 4] : 0;
}

void ObjectGif::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_colorTable", &ObjectGif::m_colorTable);
    fields.addInteger("m_imageColorTable", &ObjectGif::m_imageColorTable);
    fields.addInteger("m_lzwCodeSize", &ObjectGif::m_lzwCodeSize);
    fields.addInteger("m_imageSize", &ObjectGif::m_imageSize);
    fields.addInteger("m_imageStart", &ObjectGif::m_imageStart);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectGif>;
