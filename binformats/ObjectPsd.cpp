/*
 * Reads header fields and layer bounds from the document's big-endian bytes on every call, because
 * the model keeps offsets rather than values. A layer reaches those bytes through the back pointer
 * that addLayer sets, so its bounds read as 0 until it has both a document and a record offset.
 * The header accessors make no such check: setHeader and setColorModeData must have run first, as
 * both offsets start at -1.
 */
#include "binformats/ObjectPsd.h"

#include "binformats/PsdRecords.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ObjectFields.h"

#include <algorithm>

namespace olv::binformats {

namespace {

std::int32_t boundAt(const ObjectPsdLayer& layer, int offset)
{
    const ObjectPsd* document = layer.getDocument();
    if (!document || layer.getRecord() < 0)
        return 0;
    // The cast keeps the sign: bytes FF FF FF F6 give -10.
    return static_cast<std::int32_t>(loadBE32(document->getData() + layer.getRecord() + offset));
}

} // namespace

std::int32_t ObjectPsdLayer::top() const
{
    return boundAt(*this, 0);
}

std::int32_t ObjectPsdLayer::left() const
{
    return boundAt(*this, 4);
}

std::int32_t ObjectPsdLayer::bottom() const
{
    return boundAt(*this, 8);
}

std::int32_t ObjectPsdLayer::right() const
{
    return boundAt(*this, 12);
}

std::int64_t ObjectPsdLayer::width() const
{
    // Widening before the subtraction avoids 32-bit overflow, as with right 2147483647 and left
    // -1; left 10 and right 4 give -6, returned as 0.
    return std::max<std::int64_t>(0, std::int64_t(right()) - left());
}

std::int64_t ObjectPsdLayer::height() const
{
    return std::max<std::int64_t>(0, std::int64_t(bottom()) - top());
}

void ObjectPsdLayer::addChannelInfo(std::int64_t at, std::uint32_t length)
{
    m_channelInfo.push_back(at);
    m_totalSize += length;
}

ObjectPsd::~ObjectPsd() = default;

int ObjectPsd::getLayerCount() const
{
    return m_layers ? m_layers->size() : 0;
}

ObjectPsdLayer* ObjectPsd::getLayer(int index) const
{
    // An index out of range, or an element of another type, gives null.
    return index >= 0 && index < getLayerCount() ? dynamic_cast<ObjectPsdLayer*>(m_layers->get(index))
                                                 : nullptr;
}

int ObjectPsd::channels() const
{
    return loadBE16(getData() + m_header + psd::kChannelsAt);
}

std::uint32_t ObjectPsd::rows() const
{
    return loadBE32(getData() + m_header + psd::kRowsAt);
}

std::uint32_t ObjectPsd::columns() const
{
    return loadBE32(getData() + m_header + psd::kColumnsAt);
}

int ObjectPsd::depth() const
{
    return loadBE16(getData() + m_header + psd::kDepthAt);
}

int ObjectPsd::mode() const
{
    return loadBE16(getData() + m_header + psd::kModeAt);
}

const std::uint8_t* ObjectPsd::colorModeBytes() const
{
    // Skips the four-byte length that colorModeLength reads.
    return getData() + m_colorModeData + 4;
}

std::uint32_t ObjectPsd::colorModeLength() const
{
    return loadBE32(getData() + m_colorModeData);
}

void ObjectPsd::addLayer(const Ref<ObjectPsdLayer>& layer)
{
    // The list is made with the first layer, so getLayerCount takes a null list as 0.
    if (!m_layers)
        m_layers = make<VectorObject>();
    layer->setDocument(this);
    m_layers->add(layer);
}

void ObjectPsd::setLayerData(std::int64_t at, std::uint64_t size)
{
    m_layerData = at;
    m_layerDataSize = size;
}

void ObjectPsd::declareFields(ObjectFields& fields)
{
    fields.addVector("m_layers", "ObjectPsdLayer", &ObjectPsd::m_layers);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectPsdLayer>;
template class olv::ClassRecord<olv::binformats::ObjectPsd>;
