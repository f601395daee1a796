// The parsed model of a .psd file: its bytes, where the header, the colour mode data, the
// resources and the composite image stand in them, and one ObjectPsdLayer per layer record.
// Places are offsets into the bytes, so they stay right when the bytes move; every place and
// length was checked against the data by the walk that made the model.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectByteArray.h"

#include <cstdint>
#include <vector>

namespace olv::binformats {

// One channel's pixel data: its compression, its table of row byte counts (RLE only) and the
// bytes that follow. A composite stored with zip has one stream for all channels: each channel
// then covers the whole stream and `index` tells how many channels come before it in it.
struct PsdChannel {
    int id = 0;
    int compression = 0;
    std::int64_t rleCounts = -1;
    std::int64_t data = 0;
    std::uint64_t size = 0;
    int index = 0;
};

class ObjectPsd;

class ObjectPsdLayer : public Extends<ObjectPsdLayer, DataObject> {
public:
    static constexpr const char* s_className = "ObjectPsdLayer";

    ObjectPsdLayer() = default;

    // The owner; not held, the document holds its layers.
    ObjectPsd* getDocument() const { return m_document; }
    void setDocument(ObjectPsd* document) { m_document = document; }
    // The "LayerRecord" and its "ChannelInfo" records.
    std::int64_t getRecord() const { return m_record; }
    const std::vector<std::int64_t>& getChannelInfo() const { return m_channelInfo; }
    const std::vector<PsdChannel>& getChannels() const { return m_channels; }
    std::uint64_t getTotalSize() const { return m_totalSize; }

    // The bounds as the record gives them.
    std::int32_t top() const;
    std::int32_t left() const;
    std::int32_t bottom() const;
    std::int32_t right() const;
    // Width and height, 0 for bounds that are upside down.
    std::int64_t width() const;
    std::int64_t height() const;

    void setRecord(std::int64_t at) { m_record = at; }
    void addChannelInfo(std::int64_t at, std::uint32_t length);
    void setBlend(std::int64_t at) { m_blend = at; }
    void addChannel(const PsdChannel& channel) { m_channels.push_back(channel); }

private:
    ObjectPsd* m_document = nullptr;
    std::int64_t m_record = -1;
    std::vector<std::int64_t> m_channelInfo;
    std::int64_t m_blend = -1;
    std::vector<PsdChannel> m_channels;
    std::uint64_t m_totalSize = 0;
};

class ObjectPsd : public Extends<ObjectPsd, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectPsd";

    ObjectPsd() = default;
    ~ObjectPsd() override;

    std::int64_t getHeader() const { return m_header; }
    const std::vector<std::int64_t>& getResources() const { return m_resources; }
    int getLayerCount() const;
    ObjectPsdLayer* getLayer(int index) const;
    std::uint64_t getLayerDataSize() const { return m_layerDataSize; }
    // The composite image's channels, in file order.
    const std::vector<PsdChannel>& getChannels() const { return m_channels; }

    // Header fields (the header is checked to be there before the model is made).
    int channels() const;
    std::uint32_t rows() const;
    std::uint32_t columns() const;
    int depth() const;
    int mode() const;
    // The colour mode data's bytes after its length field, and how many there are.
    const std::uint8_t* colorModeBytes() const;
    std::uint32_t colorModeLength() const;

    void setHeader(std::int64_t at) { m_header = at; }
    void setColorModeData(std::int64_t at) { m_colorModeData = at; }
    void addResource(std::int64_t at) { m_resources.push_back(at); }
    // Adds the layer and makes this document its owner.
    void addLayer(const Ref<ObjectPsdLayer>& layer);
    void setLayerData(std::int64_t at, std::uint64_t size);
    void addChannel(const PsdChannel& channel) { m_channels.push_back(channel); }
    void setImageDataSize(std::uint64_t size) { m_imageDataSize = size; }

    static void declareFields(ObjectFields& fields);

private:
    std::int64_t m_header = -1;
    std::int64_t m_colorModeData = -1;
    std::vector<std::int64_t> m_resources;
    Ref<VectorObject> m_layers;
    std::int64_t m_layerData = -1;
    std::uint64_t m_layerDataSize = 0;
    std::vector<PsdChannel> m_channels;
    std::uint64_t m_imageDataSize = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectPsdLayer>;
extern template class olv::ClassRecord<olv::binformats::ObjectPsd>;
