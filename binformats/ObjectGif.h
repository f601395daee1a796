// The parsed model of a GIF file: its bytes, where the logical screen, the colour tables and the
// image data stand in them, and the list of frames that composing an animation needs. Places
// are offsets into the bytes (-1 for none), so they stay right when the bytes move.
#pragma once

#include "platform/runtime/ObjectByteArray.h"

#include <cstdint>
#include <vector>

namespace olv::binformats {

// One image block with the graphic control that stood before it.
struct GifFrame {
    int descriptor = -1;     // the "Image" record
    int graphicControl = -1; // the "GraphicControl" record, -1 for none
    int colorTable = -1;     // the table in force for this frame: its own, else the global one
    int colorTableEntries = 0;
    std::uint8_t lzwCodeSize = 0;
    int imageStart = -1; // the first sub-block of the image data
    int imageSize = 0;   // its sub-blocks: size bytes, data and the zero block
};

class ObjectGif : public Extends<ObjectGif, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectGif";

    ObjectGif() = default;
    ~ObjectGif() override;

    // The logical screen descriptor, the global (or last local) table in force, and the last
    // image's descriptor, local table, code size and data.
    int getHeader() const { return m_header; }
    int getColorTable() const { return m_colorTable; }
    int getImageDescriptor() const { return m_imageDescriptor; }
    int getImageColorTable() const { return m_imageColorTable; }
    int getLzwCodeSize() const { return m_lzwCodeSize; }
    int getImageSize() const { return m_imageSize; }
    int getImageStart() const { return m_imageStart; }
    // The global colour table, -1 for none, and its entries.
    int getGlobalColorTable() const { return m_globalColorTable; }
    int getGlobalColorTableEntries() const { return m_globalColorTableEntries; }
    const std::vector<GifFrame>& getFrames() const { return m_frames; }

    void setHeader(int at) { m_header = at; }
    void setGlobalColorTable(int at, int entries);
    // Enters an image block: it becomes the last image and is added to the frames.
    void addFrame(const GifFrame& frame, int localTable);

    // Logical screen fields read from the bytes (0 when the header is missing).
    int screenWidth() const;
    int screenHeight() const;
    int screenFlags() const;

    static void declareFields(ObjectFields& fields);

private:
    int m_header = -1;
    int m_colorTable = -1;
    int m_imageDescriptor = -1;
    int m_imageColorTable = -1;
    int m_lzwCodeSize = 0;
    int m_imageSize = 0;
    int m_imageStart = -1;
    int m_globalColorTable = -1;
    int m_globalColorTableEntries = 0;
    std::vector<GifFrame> m_frames;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectGif>;
