/*
 * Turns indexed pixels into a single-image GIF, either pushed in by an image producer or written
 * row by row. The order of calls matters: output, dimensions and palette come first, then the
 * head, the image data and finish, because the head goes to the output at once and is not
 * revisited. The consumer calls run through the same steps, with setColorModel writing the head
 * and imageComplete encoding the collected frame. Pixel values become LZW codes through a tree
 * whose node numbers are the codes, and the code bytes leave in blocks with a length in front.
 */
#include "binformats/GifEncoder.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>

namespace olv::binformats {

namespace {

constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kInterlaceBit = 0x40;

} // namespace

GifDataOutputStream::GifDataOutputStream(OutputStream* out) : m_out(out) {}

GifDataOutputStream::~GifDataOutputStream()
{
    // An exception leaving a destructor would end the program, so a failed flush stops here.
    try {
        if (m_out)
            m_out->flush();
    } catch (const Throwable&) {
        // Nothing can be reported from here; a writer that cares has flushed already.
    }
}

void GifDataOutputStream::writeBlock()
{
    if (!m_out)
        throw IOException("the GIF data stream is closed");
    const std::uint8_t size = static_cast<std::uint8_t>(m_count);
    m_out->write(&size, 0, 1);
    m_out->write(m_block, 0, m_count);
    m_count = 0;
}

void GifDataOutputStream::write(int byte)
{
    // A full block is sent when a further byte arrives, so m_count may stand at 255 between calls.
    if (m_count == kMaxBlock)
        writeBlock();
    m_block[m_count++] = static_cast<std::uint8_t>(byte);
}

void GifDataOutputStream::write(const void* buffer, int offset, int length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer) + offset;
    while (length > 0) {
        // If single-byte writes left the block full, n is 0 here and the check below sends the
        // block, so the loop still advances.
        const int n = std::min(length, kMaxBlock - m_count);
        std::memcpy(m_block + m_count, bytes, static_cast<std::size_t>(n));
        m_count += n, bytes += n, length -= n;
        if (m_count == kMaxBlock)
            writeBlock();
    }
}

void GifDataOutputStream::flush()
{
    // 300 bytes, for example, leave as a block of 255, a block of 45 and the zero byte. As the
    // zero byte ends the image data, flush belongs after the last byte and not between rows.
    if (m_count > 0)
        writeBlock();
    const std::uint8_t terminator = 0;
    if (!m_out)
        throw IOException("the GIF data stream is closed");
    m_out->write(&terminator, 0, 1);
    m_out->flush();
}

void GifDataOutputStream::close()
{
    if (m_out)
        m_out->close();
    m_out = nullptr;
}

LzwEncoder::LzwEncoder(LzwStreamWriter* writer, int codeSize) : m_writer(writer), m_codeSize(codeSize)
{
    if (codeSize < 2 || codeSize > 8)
        throw IllegalArgumentException(String::format("LZW minimum code size %d", codeSize));
    // For a code size of 2 the values are codes 0 to 3, clear is 4, end is 5, the first free code
    // is 6, and codes begin 3 bits wide.
    m_clearWidth = codeSize + 1;
    m_clearCode = 1 << codeSize;
    m_endCode = m_clearCode + 1;
    m_firstFree = m_clearCode + 2;
}

LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::reset()
{
    // Nodes below the clear code stand for the one-value strings. Cutting all links forgets every
    // longer string.
    for (int i = 0; i < kTableSize; ++i)
        m_nodes[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i < m_clearCode ? i : 0), -1, -1};
    m_nextFree = m_firstFree;
    m_width = m_clearWidth;
    m_limit = 1 << m_width;
    m_writer->setWidth(m_width);
}

void LzwEncoder::start()
{
    m_notStarted = false;
    // The width has to reach the writer before the clear code, which is the first code in the
    // stream.
    reset();
    m_prefix = -1;
    putCode(m_clearCode);
}

void LzwEncoder::putCode(int code)
{
    m_writer->put(code);
}

int LzwEncoder::write(const std::uint8_t* pixels, int count, int bitsPerPixel)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 6 && bitsPerPixel != 8)
        throw IllegalArgumentException(
            String::format("GIF pixels of %d bits cannot be encoded", bitsPerPixel));
    if (count <= 0)
        return 0;
    if (m_notStarted)
        start();
    if (bitsPerPixel == 6) {
        for (int i = 0; i < count; ++i) {
            // Four values in three bytes, from the lowest bits of the first byte up.
            const std::uint8_t* group = pixels + 3 * (i / 4);
            // The second and third bytes are read just for the values that need them, so a count
            // that is not a multiple of four does not read past the row. Value 1 takes the top two
            // bits of the first byte and the low four of the second.
            const std::uint32_t bits = group[0] | (i % 4 >= 1 ? std::uint32_t(group[1]) << 8 : 0) |
                                       (i % 4 >= 2 ? std::uint32_t(group[2]) << 16 : 0);
            encode(static_cast<int>((bits >> (6 * (i % 4))) & 0x3F));
        }
        return count;
    }
    const int perByte = 8 / bitsPerPixel;
    const int mask = (1 << bitsPerPixel) - 1;
    for (int i = 0; i < count; ++i) {
        // At 2 bits per pixel the byte 0x1B is read with shifts 6, 4, 2 and 0 and gives the values
        // 0, 1, 2 and 3.
        const int shift = 8 - bitsPerPixel * (i % perByte + 1);
        encode((pixels[i / perByte] >> shift) & mask);
    }
    return count;
}

// Extends the current string while the tree knows it; otherwise writes its code, records the
// longer string and starts again from this value. With a code size of 2, the values 1, 1, 1 give
// clear 4, code 1, and then code 6 for the pair (1, 1), which finish writes before the end code 5.
void LzwEncoder::encode(int value)
{
    // Values from the clear code up would be taken for clear, end or string codes.
    if (value >= m_clearCode)
        throw IllegalArgumentException(
            String::format("pixel value %d does not fit a code size of %d", value, m_codeSize));
    if (m_prefix < 0) {
        m_prefix = value;
        return;
    }
    for (int c = m_nodes[static_cast<std::size_t>(m_prefix)].child; c >= 0;
         c = m_nodes[static_cast<std::size_t>(c)].sibling) {
        if (m_nodes[static_cast<std::size_t>(c)].byte == value) {
            m_prefix = c;
            return;
        }
    }
    putCode(m_prefix);
    m_prefix = addNode(value) ? -1 : value;
}

bool LzwEncoder::addNode(int value)
{
    Node& parent = m_nodes[static_cast<std::size_t>(m_prefix)];
    // The free index is the new string's code. It goes to the front of the parent's child list, so
    // linking needs no search.
    Node& node = m_nodes[static_cast<std::size_t>(m_nextFree)];
    node.byte = static_cast<std::uint8_t>(value);
    node.child = -1;
    node.sibling = parent.child;
    parent.child = static_cast<std::int16_t>(m_nextFree);
    ++m_nextFree;
    // The width grows once the newest code no longer fits. At 3 bits the limit is 8: adding code 7
    // makes m_nextFree 8 and changes nothing, adding code 8 makes it 9 and moves to 4 bits.
    if (m_nextFree > m_limit - m_earlyChange && m_width < kMaxWidth) {
        ++m_width;
        m_limit <<= 1;
        m_writer->setWidth(m_width);
    }
    if (m_nextFree < kRestartCode)
        return false;
    // The pending value is written as a string of its own, because the tree it would continue in
    // is about to go. The clear code must leave at the current width, so reset, which narrows it,
    // comes last.
    putCode(value);
    putCode(m_clearCode);
    reset();
    return true;
}

void LzwEncoder::finish()
{
    if (m_notStarted)
        return;
    // After a table restart m_prefix is -1 and no value is pending.
    if (m_prefix >= 0)
        putCode(m_prefix);
    putCode(m_endCode);
    m_writer->finish();
    m_notStarted = true;
}

GifEncoder::GifEncoder() = default;
GifEncoder::~GifEncoder() = default;

void GifEncoder::setOutput(OutputStream* out)
{
    m_out = out;
}

void GifEncoder::fail(const String& why)
{
    // The first reason is kept, so that imageComplete can report the cause and not a consequence
    // of it.
    if (m_error.isEmpty())
        m_error = why;
    throw IllegalArgumentException(why);
}

void GifEncoder::checkOutput() const
{
    if (!m_out)
        throw IOException("the GIF encoder has no output");
}

void GifEncoder::setWord(std::uint8_t* at, int value)
{
    // Low byte first: 300 becomes 0x2C, 0x01.
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void GifEncoder::setDimensions(int width, int height)
{
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        fail(String::format("a GIF image cannot be %d x %d pixels", width, height));
    // Screen and image get the same size, so the image fills the screen; width() and height() read
    // it back from m_screen.
    setWord(m_screen, width);
    setWord(m_screen + 2, height);
    setWord(m_descriptor + 5, width);
    setWord(m_descriptor + 7, height);
}

// The dimensions must be set before this call, as the head it writes contains them.
void GifEncoder::setColorModel(ui::ColorModel* model)
{
    auto* indexed = dynamic_cast<ui::IndexColorModel*>(model);
    if (!indexed)
        fail("only images of indexed colours can be written as GIF");
    const int bits = indexed->getPixelSize();
    if (indexed->getMapSize() > 256 || bits < 1 || bits > 8)
        fail(String::format("a colour table of %d entries at %d bits cannot be written as GIF",
                            indexed->getMapSize(), bits));
    std::vector<std::uint8_t> table;
    for (std::uint32_t argb : indexed->getColors()) {
        table.push_back(static_cast<std::uint8_t>(argb >> 16));
        table.push_back(static_cast<std::uint8_t>(argb >> 8));
        table.push_back(static_cast<std::uint8_t>(argb));
    }
    setPalette(table, bits);
    writeHeader();
    // The consumer's values come one per byte: the code size follows the table's depth.
    startImageData(std::max(2, bits));
}

void GifEncoder::setPixels(int x, int y, int w, int h, ui::ColorModel*, const std::uint8_t* pixels,
                           int offset, int scan)
{
    const int width = this->width(), height = this->height();
    if (width == 0 || w <= 0 || h <= 0 || !pixels)
        return;
    // Multiplied in 64 bits, since 65535 x 65535 exceeds an int. The bound also lets imageComplete
    // pass the pixel count as an int.
    if (std::int64_t(width) * height > kMaxPixels)
        fail(String::format("a GIF image of %d x %d pixels is too large", width, height));
    if (m_frame.empty())
        m_frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int row = 0; row < h; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= height)
            continue;
        const std::uint8_t* source = pixels + offset + std::ptrdiff_t(row) * scan;
        for (int column = 0; column < w; ++column) {
            const int tx = x + column;
            // Parts outside the image are dropped and not counted: with a width of 10, x = 8 and w
            // = 4 store columns 8 and 9.
            if (tx < 0 || tx >= width)
                continue;
            m_frame[static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(tx)] = source[column];
            ++m_delivered;
        }
    }
}

void GifEncoder::setPixels(int, int, int, int, ui::ColorModel*, const std::uint32_t*, int, int)
{
    // Does not throw: the reason is stored, and imageComplete gives it when it finds pixels
    // missing.
    if (m_error.isEmpty())
        m_error = "only images of indexed colours can be written as GIF";
}

void GifEncoder::imageComplete(int status)
{
    if (status == ui::ImageConsumer::IMAGEERROR || status == ui::ImageConsumer::IMAGEABORTED)
        throw IOException(m_error.isEmpty() ? String("the image could not be read") : m_error);
    if (!m_headWritten)
        throw IOException(m_error.isEmpty() ? String("the image has no colour table") : m_error);
    const std::int64_t pixels = std::int64_t(width()) * height();
    if (m_delivered < pixels)
        throw IOException(m_error.isEmpty() ? String::format("the image gave %lld of its %lld pixels",
                                                             static_cast<long long>(m_delivered),
                                                             static_cast<long long>(pixels))
                                            : m_error);
    // Rectangles may arrive in any order, so encoding waits for the whole frame, which then passes
    // as one long row.
    writeRow(m_frame.data(), static_cast<int>(pixels), 8);
    m_frame = {};
    finish();
}

void GifEncoder::setPalette(std::span<const std::uint8_t> table, int bits)
{
    if (bits < 1 || bits > 8)
        throw IllegalArgumentException(String::format("a GIF colour table of %d bits", bits));
    // Bits 7 and 3 are kept, and the depth less one goes into both three-bit fields: 8 bits turn
    // the initial 0x80 into 0xF7.
    m_screen[4] = static_cast<std::uint8_t>((m_screen[4] & 0x88) | (bits - 1) << 4 | (bits - 1));
    const std::size_t size = 3 * (std::size_t{1} << bits);
    m_colorTable.assign(table.begin(), table.begin() + std::ptrdiff_t(std::min(size, table.size())));
    m_colorTable.resize(size, 0);
}

void GifEncoder::setInterlaced(bool on)
{
    m_descriptor[9] =
        static_cast<std::uint8_t>(on ? m_descriptor[9] | kInterlaceBit : m_descriptor[9] & ~kInterlaceBit);
}

void GifEncoder::writeHeader()
{
    checkOutput();
    std::vector<std::uint8_t> head = {'G', 'I', 'F', '8', '7', 'a'};
    head.insert(head.end(), m_screen, m_screen + sizeof m_screen);
    std::vector<std::uint8_t> table = m_colorTable;
    // Without setPalette the flags still announce two entries, so six zero bytes fill their place.
    table.resize(3 * static_cast<std::size_t>(colorTableEntries()), 0);
    head.insert(head.end(), table.begin(), table.end());
    head.insert(head.end(), m_descriptor, m_descriptor + sizeof m_descriptor);
    m_out->write(head.data(), 0, static_cast<int>(head.size()));
    m_headWritten = true;
}

void GifEncoder::startImageData(int codeSize)
{
    checkOutput();
    if (codeSize < 2 || codeSize > 8)
        throw IllegalArgumentException(String::format("LZW minimum code size %d", codeSize));
    // The code size byte stands outside the sub-blocks, so it goes straight to the output.
    const std::uint8_t size = static_cast<std::uint8_t>(codeSize);
    m_out->write(&size, 0, 1);
    auto blocks = make<GifDataOutputStream>(m_out.get());
    auto writer = make<LzwStreamWriter>(blocks.get());
    m_lzw = make<LzwEncoder>(writer.get(), codeSize);
    m_encoded = 0;
}

void GifEncoder::writeRow(const std::uint8_t* pixels, int count, int bits)
{
    if (!m_lzw)
        throw IllegalStateException("the GIF image data has not been started");
    m_encoded += m_lzw->write(pixels, count, bits);
}

void GifEncoder::finish()
{
    checkOutput();
    if (m_finished)
        return;
    const std::int64_t pixels = std::int64_t(width()) * height();
    // Tested before the end code is written, so missing rows can still be supplied and finish
    // called again.
    if (!m_lzw || m_encoded < pixels)
        throw IOException(String::format("the GIF image holds %lld of its %lld pixels",
                                         static_cast<long long>(m_encoded), static_cast<long long>(pixels)));
    m_lzw->finish();
    m_out->write(&kTrailer, 0, 1);
    m_out->flush();
    m_finished = true;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::GifDataOutputStream>;
template class olv::ClassRecord<olv::binformats::LzwEncoder>;
template class olv::ClassRecord<olv::binformats::GifEncoder>;
