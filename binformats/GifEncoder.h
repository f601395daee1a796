// Writing single-image GIF files ("GIF87a"): GifEncoder writes the head and hands the pixels to
// an LzwEncoder, whose codes go through an LzwStreamWriter into a GifDataOutputStream, which
// cuts them into data sub-blocks.
//
// Pixels arrive either as an image consumer's one value per byte, placed where the producer
// says, or as packed rows of 1, 2, 4, 6 or 8 bits (writeRow). Every failure reaches the caller:
// a bad colour model, a depth that cannot be unpacked, a value outside the code size, an image
// that ended with an error or with pixels missing, and any write failure of the output.
#pragma once

#include "binformats/LzwBitStream.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/model/ImageModel.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace olv::binformats {

// Cuts what is written into data sub-blocks of at most 255 bytes; each flush ends them with a
// zero-length block.
class GifDataOutputStream : public Extends<GifDataOutputStream, CodeObject, OutputStream> {
public:
    static constexpr const char* s_className = "GifDataOutputStream";
    static constexpr int kMaxBlock = 255;

    explicit GifDataOutputStream(OutputStream* out);
    ~GifDataOutputStream() override;

    void close() override;
    void flush() override;
    void write(const void* buffer, int length) override { write(buffer, 0, length); }
    void write(int byte) override;
    void write(const void* buffer, int offset, int length) override;

private:
    void writeBlock();

    Ref<OutputStream> m_out;
    std::uint8_t m_block[256] = {};
    int m_count = 0;
};

// LZW compression of pixel values with a string tree of 4096 nodes; the table starts again
// when the next free code reaches 4094.
class LzwEncoder : public Extends<LzwEncoder, CodeObject> {
public:
    static constexpr const char* s_className = "LzwEncoder";
    static constexpr int kTableSize = 4096;
    static constexpr int kRestartCode = 4094;
    static constexpr int kMaxWidth = 12;

    // Throws IllegalArgumentException for a code size outside 2..8.
    LzwEncoder(LzwStreamWriter* writer, int codeSize);
    ~LzwEncoder() override;

    // Encodes `count` values packed at `bitsPerPixel` bits: 1, 2, 4 and 8 bits high bits first,
    // 6 bits four values in three bytes from the lowest bits up. Answers the values taken.
    // Throws IllegalArgumentException for another depth or a value the code size cannot hold.
    int write(const std::uint8_t* pixels, int count, int bitsPerPixel);
    // Writes the last prefix and the end code and closes the writer; nothing when nothing was
    // written.
    void finish();

private:
    struct Node {
        std::uint8_t byte = 0;
        std::int16_t child = -1;
        std::int16_t sibling = -1;
    };
    void reset();
    void start();
    void encode(int value);
    // Adds (prefix, value); true when the table started again.
    bool addNode(int value);
    void putCode(int code);

    Ref<LzwStreamWriter> m_writer;
    int m_codeSize;
    int m_clearWidth;
    int m_clearCode;
    int m_endCode;
    int m_firstFree;
    std::array<Node, kTableSize> m_nodes;
    int m_width = 0;
    int m_nextFree = 0;
    int m_limit = 0;
    int m_prefix = -1;
    bool m_notStarted = true;
    int m_earlyChange = 0;
};

class GifEncoder : public Extends<GifEncoder, CodeObject, ui::ImageConsumer> {
public:
    static constexpr const char* s_className = "GifEncoder";
    // Consumer images above this are refused before their pixels are held.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

    GifEncoder();
    ~GifEncoder() override;

    void setOutput(OutputStream* out);

    // ImageConsumer. Dimensions must be 1..65535. The colour model must be an IndexColorModel
    // of 1 to 8 bits with at most 256 entries (IllegalArgumentException); it writes the head.
    void setDimensions(int width, int height) override;
    void setColorModel(ui::ColorModel* model) override;
    void setHints(int) override {}
    // One value per byte, placed at (x, y) with rows `scan` bytes apart.
    void setPixels(int x, int y, int w, int h, ui::ColorModel* model, const std::uint8_t* pixels, int offset,
                   int scan) override;
    // Colour words cannot be written as indexes: the image then lacks these pixels.
    void setPixels(int x, int y, int w, int h, ui::ColorModel* model, const std::uint32_t* pixels, int offset,
                   int scan) override;
    // Encodes the image and writes the trailer; throws IOException when the image ended with an
    // error or lacks pixels.
    void imageComplete(int status) override;

    // The direct way: the colour table (3 bytes an entry, 2^bits entries, missing ones black),
    // then writeHeader, startImageData and writeRow, then finish.
    void setPalette(std::span<const std::uint8_t> table, int bits);
    void setInterlaced(bool on);
    void writeHeader();
    void startImageData(int codeSize);
    void writeRow(const std::uint8_t* pixels, int count, int bits);
    // Ends the image data and writes the trailer; throws IOException when fewer than
    // width x height values were encoded.
    void finish();

    bool isFinished() const { return m_finished; }
    // The colour table entries the head holds: 2^bits.
    int colorTableEntries() const { return 1 << ((m_screen[4] & 7) + 1); }

private:
    void checkOutput() const;
    void setWord(std::uint8_t* at, int value);
    int width() const { return m_screen[0] | m_screen[1] << 8; }
    int height() const { return m_screen[2] | m_screen[3] << 8; }
    [[noreturn]] void fail(const String& why);

    std::uint8_t m_screen[7] = {0, 0, 0, 0, 0x80, 0, 0};
    std::uint8_t m_descriptor[10] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> m_colorTable;
    Ref<OutputStream> m_out;
    Ref<LzwEncoder> m_lzw;
    std::int64_t m_encoded = 0;
    // The consumer's pixels until the image is complete, and how many were delivered.
    std::vector<std::uint8_t> m_frame;
    std::int64_t m_delivered = 0;
    bool m_headWritten = false;
    bool m_finished = false;
    String m_error;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::GifDataOutputStream>;
extern template class olv::ClassRecord<olv::binformats::LzwEncoder>;
extern template class olv::ClassRecord<olv::binformats::GifEncoder>;
