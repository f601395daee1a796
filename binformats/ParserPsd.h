// The two readers of .psd files: ViewerPsd builds the tree of records that the generic tree
// viewer shows, ParserPsd builds the ObjectPsd model that rendering uses. Both read 16- and
// 32-bit values most significant byte first.
//
// Every length, count and row table is checked against the data and against the section it
// stands in before it is followed. The view stops where something reaches past either end and
// shows what is left as an unnamed block; the model refuses the file with "PSD: <section>
// past the end", and a document or layer of more than 56 channels with "PSD: n channels".
#pragma once

#include "binformats/ObjectPsd.h"
#include "binformats/ParserByteArray.h"

namespace olv::binformats {

class ViewerPsd : public Extends<ViewerPsd, ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerPsd";
    ViewerPsd();
    // An ObjectByteArray holding "FileHeader", "ColorModeData", "ImageResources",
    // "LayerAndMask" and "ImageData"; none when the bytes do not start with "8BPS".
    Ref<Object> parse(const String& name) override;

    int getChannels() const { return m_channels; }
    std::uint32_t getRows() const { return m_rows; }
    std::uint32_t getColumns() const { return m_columns; }

private:
    void walk();
    void readResources();
    void readLayerAndMask();
    void readLayers(ObjectVector& layerRecords, std::int64_t end);
    void readImageData();

    Ref<ObjectByteArray> m_root;
    int m_header = -1;
    int m_channels = 0;
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    int m_depth = 0;
};

class ParserPsd : public Extends<ParserPsd, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserPsd";
    ParserPsd();
    // An ObjectPsd, or none when the bytes do not start with "8BPS". Throws EFormat for a file
    // whose sections reach past their ends.
    Ref<Object> parse(const String& name) override;

private:
    void readResources();
    void readLayerAndMask();
    void readLayers(std::int64_t end);
    void readImageData();

    Ref<ObjectPsd> m_root;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ViewerPsd>;
extern template class olv::ClassRecord<olv::binformats::ParserPsd>;
