/*
 * Decodes one frame of a GIF into rows of colour indexes and passes them on with a table of 256
 * colours. configure takes size, colours and data from the file model and calls open, which builds
 * the chain from sub-block stream to code reader to LZW decoder. decodeIndexes pulls the rows
 * through that chain, and produce and getImage are built on it. An unusable argument found in open
 * is held in m_error until decoding is asked for, so that produce can report it to its consumer.
 */
#include "binformats/GifImageDecoder.h"

#include "binformats/GifRecords.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>

namespace olv::binformats {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

} // namespace

GifDataInputStream::GifDataInputStream(InputStream* source) : m_source(source)
{
    // Loading the first block here lets m_size == 0 mean the end of the data in the read methods.
    loadBlock();
}

GifDataInputStream::~GifDataInputStream() = default;

void GifDataInputStream::loadBlock()
{
    m_position = 0;
    m_size = 0;
    // A source that ends before the zero block answers -1 here: that is the end as well.
    const int n = m_source ? m_source->read() : -1;
    if (n <= 0) {
        m_source = nullptr;
        return;
    }
    int got = 0;
    while (got < n) {
        const int r = m_source->read(m_block, got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    m_size = got;
    // A block cut short still yields the bytes it had; with the source dropped, the next load
    // finds the end.
    if (got < n)
        m_source = nullptr;
}

int GifDataInputStream::read()
{
    if (m_position >= m_size) {
        if (m_size == 0)
            return -1;
        loadBlock();
        if (m_size == 0)
            return -1;
    }
    return m_block[m_position++];
}

int GifDataInputStream::read(void* buffer, int offset, int length)
{
    if (m_size == 0)
        return -1;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int copied = 0;
    while (copied < length) {
        if (m_position >= m_size) {
            loadBlock();
            if (m_size == 0)
                break;
        }
        const int n = std::min(length - copied, m_size - m_position);
        if (out)
            std::memcpy(out + offset + copied, m_block + m_position, static_cast<std::size_t>(n));
        copied += n;
        m_position += n;
    }
    // With 5 bytes left, a read of 8 answers 5 and the next one answers -1.
    return copied > 0 || length <= 0 ? copied : -1;
}

std::int64_t GifDataInputStream::skip(std::int64_t count)
{
    std::int64_t passed = 0;
    while (passed < count) {
        // Pieces of at most 1 << 20 bytes keep the length within an int.
        const int n = read(nullptr, 0, static_cast<int>(std::min<std::int64_t>(count - passed, 1 << 20)));
        if (n <= 0)
            return passed == 0 && n < 0 ? -1 : passed;
        passed += n;
    }
    return passed;
}

std::vector<int> gifInterlacedRows(int height)
{
    // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: every row once.
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(std::max(height, 0)));
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            rows.push_back(y);
    return rows;
}

GifImageDecoder::~GifImageDecoder() = default;

void GifImageDecoder::configure(ObjectGif* gif)
{
    if (!gif || gif->getFrames().empty())
        throw EFormat("The file holds no image");
    configure(gif, gif->getFrames().back());
}

void GifImageDecoder::configure(ObjectGif* gif, const GifFrame& frame)
{
    if (!gif || frame.descriptor < 0)
        throw EFormat("The file holds no image");
    m_gif = gif;
    const std::uint8_t* data = gif->getData();
    const std::uint8_t* descriptor = data + frame.descriptor;
    m_width = gif::readWord(descriptor + 5);
    m_height = gif::readWord(descriptor + 7);
    m_colorBits = ((gif->screenFlags() >> 4) & 7) + 1;
    // Comes before open, which supplies a black palette when there is none yet.
    setPalette(frame.colorTable >= 0 ? data + frame.colorTable : nullptr, frame.colorTableEntries);
    std::vector<std::uint8_t> bytes(data + frame.imageStart, data + frame.imageStart + frame.imageSize);
    auto stream = make<MemoryInputStream>(std::move(bytes));
    open(stream.get(), frame.lzwCodeSize, gif::isInterlaced(descriptor[9]));
}

void GifImageDecoder::setPalette(const std::uint8_t* table, int entries)
{
    // All 256 slots are filled so that any decoded byte is a valid index. The table bytes 0x12,
    // 0x34, 0x56 become 0xFF123456.
    m_palette.assign(256, kOpaqueBlack);
    for (int i = 0; table && i < std::min(entries, 256); ++i) {
        const std::uint8_t* c = table + 3 * i;
        m_palette[static_cast<std::size_t>(i)] =
            kOpaqueBlack | (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
    }
}

void GifImageDecoder::open(InputStream* data, int codeSize, bool interlaced)
{
    m_interlaced = interlaced;
    m_error = String();
    // Cleared first, so that a failed set-up cannot leave the previous image's decoder in use.
    m_decoder = nullptr;
    if (m_palette.empty())
        setPalette(nullptr, 0);
    try {
        auto blocks = make<GifDataInputStream>(data);
        auto reader = make<LzwStreamReader>(blocks.get());
        m_decoder = make<LzwDecoder>(reader.get(), codeSize);
    } catch (const IllegalArgumentException& e) {
        m_error = e.getMessage();
    }
}

std::vector<std::uint8_t> GifImageDecoder::decodeIndexes()
{
    if (!m_error.isEmpty())
        throw EFormat(m_error);
    if (!m_decoder)
        throw EFormat("The file holds no image");
    // Multiplied in 64 bits, as two 16-bit sizes can exceed an int. 8192 x 8192 is exactly the
    // limit and passes.
    if (std::int64_t(m_width) * m_height > kMaxPixels)
        throw EFormat(String::format("a GIF image of %d x %d pixels is too large", m_width, m_height));
    const auto width = static_cast<std::size_t>(m_width);
    std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(m_height));
    auto readRow = [&](int y) {
        if (m_decoder->readPixels(pixels.data() + static_cast<std::size_t>(y) * width, m_width, 8) < 0) {
            m_error = m_decoder->getError();
            throw EFormat(m_error);
        }
    };
    if (m_width > 0) {
        // Interlaced rows arrive in pass order, but each is stored at its own y, so the result
        // runs from the top down either way.
        if (m_interlaced)
            for (int y : gifInterlacedRows(m_height))
                readRow(y);
        else
            for (int y = 0; y < m_height; ++y)
                readRow(y);
    }
    return pixels;
}

void GifImageDecoder::produce(ui::ImageConsumer* consumer)
{
    if (!consumer)
        throw NullPointerException("no image consumer");
    try {
        // Decoding is complete before the consumer hears anything, so bad data reaches it as
        // imageComplete(IMAGEERROR) with no size or pixels before it.
        const std::vector<std::uint8_t> pixels = decodeIndexes();
        // The dimensions go before the colour model: a GifEncoder as consumer writes its head on
        // receiving the model.
        consumer->setDimensions(m_width, m_height);
        auto model = make<ui::IndexColorModel>(8, m_palette);
        consumer->setColorModel(model.get());
        consumer->setPixels(0, 0, m_width, m_height, model.get(), pixels.data(), 0, m_width);
        consumer->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
    } catch (const Throwable& e) {
        // Exceptions from the consumer's calls above land here too. One thrown by the call below
        // leaves produce, as happens with a GifEncoder, which answers IMAGEERROR with an
        // IOException.
        m_error = e.getMessage();
        consumer->imageComplete(ui::ImageConsumer::IMAGEERROR);
    }
}

Ref<ui::Image> GifImageDecoder::getImage()
{
    auto image = make<ui::MemoryImage>();
    produce(image.get());
    // produce has turned a failure into a status; here it becomes an exception again.
    if (image->getStatus() == ui::ImageConsumer::IMAGEERROR)
        throw EFormat(m_error);
    return image->getImage();
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::GifDataInputStream>;
template class olv::ClassRecord<olv::binformats::GifImageDecoder>;
