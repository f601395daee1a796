/*
 * Turns the separate channel planes of a .psd composite or layer into rows of 0xAARRGGBB words for
 * an image consumer. A setup() call checks mode, depth, size and channel lengths and assigns
 * channels to the red, green, blue and alpha roles; produce() then opens decoders for those roles
 * and reads the planes side by side. The decoders are read strictly forward, so rows have to be
 * asked for from the top down. Format problems in either phase end up in m_error, which the next
 * setup() clears. The two free functions at the end run both phases and turn a kept error back
 * into an exception.
 */
#include "binformats/PsdRenderer.h"

#include "binformats/DecoderInput.h"
#include "binformats/PackBitsDecoder.h"
#include "binformats/PassThroughDecoder.h"
#include "binformats/PsdRecords.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>

namespace olv::binformats {

namespace {

// The most a byte of input can give: PackBits repeats 128 bytes from two, deflate about 1032
// from one. Channel data too short for its rows even so is refused before the image is made.
constexpr std::uint64_t kMaxPackBitsRatio = 64;
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Null means "no refusal by name", not "supported": modes 5, 6 and those above 9 also give null
// and are caught by the range test that follows in checkImage().
const char* modeName(int mode)
{
    switch (mode) {
    case psd::Cmyk:
        return "CMYK";
    case psd::Multichannel:
        return "multichannel";
    case psd::Duotone:
        return "duotone";
    case psd::Lab:
        return "Lab";
    default:
        return nullptr;
    }
}

// A channel's bytes inside the document, read without copying; the document stays alive.
class ChannelStream : public Extends<ChannelStream, InputStreamBase> {
public:
    static constexpr const char* s_className = "PsdChannelStream";
    // The range is not checked here or in read(); checkChannelSizes() has to have accepted it
    // first.
    ChannelStream(ObjectPsd* document, std::int64_t at, std::uint64_t size)
        : m_document(document), m_at(at), m_size(size)
    {}

    int available() override { return static_cast<int>(std::min<std::uint64_t>(m_size - m_read, INT32_MAX)); }
    void mark(int) override { m_mark = m_read; }
    bool markSupported() override { return true; }
    // Without an earlier mark() this goes back to the start of the channel, since m_mark begins at
    // 0.
    void reset() override { m_read = m_mark; }
    int read(void* buffer, int len) override
    {
        // Must come before the cast to unsigned below, which would turn a negative length into a
        // huge one.
        if (len <= 0)
            return len == 0 ? 0 : -1;
        const auto n =
            static_cast<int>(std::min<std::uint64_t>(m_size - m_read, static_cast<std::uint64_t>(len)));
        // End of the channel, reported as -1 even if the document has more bytes after it.
        if (n == 0)
            return -1;
        std::memcpy(buffer, m_document->getData() + m_at + m_read, static_cast<std::size_t>(n));
        m_read += static_cast<std::uint64_t>(n);
        return n;
    }
    using InputStreamBase::read;

private:
    Ref<ObjectPsd> m_document;
    std::int64_t m_at;
    std::uint64_t m_size;
    std::uint64_t m_read = 0;
    std::uint64_t m_mark = 0;
};

[[noreturn]] void endsEarly()
{
    throw EFormat("PSD: channel data ends early");
}

} // namespace

// The reading state of one role. A role without a channel of its own keeps a null decoder, which
// is how produceRows() tells them apart. The channel pointer leads into m_channels, so that vector
// must not change while sources are open.
struct PsdRenderer::Source {
    const PsdChannel* channel = nullptr;
    Ref<Decoder> decoder;
    PackBitsDecoder* packBits = nullptr;
    std::vector<std::uint8_t> row;
};

PsdRenderer::~PsdRenderer() = default;

// A null document throws at once and leaves an earlier setup untouched; Throwables raised by the
// checks are kept in m_error for produce().
void PsdRenderer::setup(ObjectPsd* document)
{
    if (!document)
        throw NullPointerException("no PSD document to render");
    m_error = String();
    m_roles = {-1, -1, -1, -1};
    try {
        // Has to run first: it fills m_mode, on which the number of colour channels depends.
        checkImage(*document, document->columns(), document->rows());
        m_channels = document->getChannels();
        const int colours = m_mode == psd::Rgb ? 3 : 1;
        if (static_cast<int>(m_channels.size()) < colours)
            throw EFormat(String::format("PSD: %d channels are too few for the colour mode",
                                         static_cast<int>(m_channels.size())));
        // With a single colour channel the three colour roles share channel 0, which openSources()
        // and produceRows() recognise by the equal index.
        for (int role = 0; role < 3; ++role)
            m_roles[static_cast<std::size_t>(role)] = colours == 3 ? role : 0;
        // The first channel after the colours is alpha and later ones are ignored: of five RGB
        // channels, 3 is alpha and 4 is not read.
        if (static_cast<int>(m_channels.size()) > colours)
            m_roles[Alpha] = colours;
        checkChannelSizes();
    } catch (const Throwable& e) {
        m_error = e.getMessage();
    }
}

void PsdRenderer::setup(ObjectPsdLayer* layer)
{
    if (!layer || !layer->getDocument())
        throw NullPointerException("no PSD layer to render");
    m_error = String();
    m_roles = {-1, -1, -1, -1};
    try {
        // Tested ahead of checkImage() so that an empty layer is reported with its bounds instead
        // of as a bad size.
        if (layer->width() == 0 || layer->height() == 0)
            throw EFormat(String::format("PSD: the layer is empty (top %d, left %d, bottom %d, right %d)",
                                         layer->top(), layer->left(), layer->bottom(), layer->right()));
        checkImage(*layer->getDocument(), layer->width(), layer->height());
        m_channels = layer->getChannels();
        const int colours = m_mode == psd::Rgb ? 3 : 1;
        for (std::size_t i = 0; i < m_channels.size(); ++i) {
            const int id = m_channels[i].id;
            // Other ids get no role. If an id occurs twice, the later channel wins; a colour that
            // does not occur keeps -1 and is drawn as 0.
            if (id >= 0 && id < colours)
                m_roles[static_cast<std::size_t>(colours == 3 ? id : 0)] = static_cast<int>(i);
            else if (id == -1)
                m_roles[Alpha] = static_cast<int>(i);
        }
        if (colours == 1)
            m_roles[Green] = m_roles[Blue] = m_roles[Red];
        checkChannelSizes();
    } catch (const Throwable& e) {
        m_error = e.getMessage();
    }
}

// Throws at the first thing that cannot be shown, leaving the members partly filled; produce()
// does not use them then, because it looks at m_error first.
void PsdRenderer::checkImage(ObjectPsd& document, std::int64_t width, std::int64_t height)
{
    m_document = &document;
    m_palette.clear();
    m_mode = document.mode();
    m_depth = document.depth();
    if (const char* name = modeName(m_mode))
        throw EFormat(String::format("PSD: %s images are not shown", name));
    if (m_mode > psd::Rgb)
        throw EFormat(String::format("PSD: colour mode %d is not shown", m_mode));
    const bool depthFits = m_mode == psd::Bitmap    ? m_depth == 1
                           : m_mode == psd::Indexed ? m_depth == 8
                                                    : m_depth == 8 || m_depth == 16;
    if (!depthFits)
        throw EFormat(String::format("PSD: depth %d is not shown for this colour mode", m_depth));
    // The sign tests come before the casts to unsigned. With both sides at least 1, the area limit
    // also holds each side to 2^26, so narrowing to int below loses nothing. 8192 x 8192 is
    // exactly 2^26 and passes.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxPixels)
        throw EFormat(String::format("PSD: an image of %lld x %lld pixels: at most 2^26 pixels are shown",
                                     static_cast<long long>(width), static_cast<long long>(height)));
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    // Rows are padded to whole bytes: 10 pixels take 2 bytes at depth 1 and 20 bytes at depth 16.
    m_rowBytes = psd::rowBytes(static_cast<std::uint64_t>(width), m_depth);
    if (m_mode == psd::Indexed)
        readPalette(document);
}

void PsdRenderer::readPalette(const ObjectPsd& document)
{
    // The colour mode data of an indexed image: 256 reds, then 256 greens, then 256 blues.
    if (document.colorModeLength() != 768)
        throw EFormat(String::format("PSD: an indexed image needs 768 bytes of colours, not %u",
                                     document.colorModeLength()));
    const std::uint8_t* p = document.colorModeBytes();
    // A full 256 entries, so that any sample byte is a valid index in produceRows().
    m_palette.resize(256);
    // Entry 5, for example, is made of bytes 5, 261 and 517. The alpha of 255 is replaced pixel by
    // pixel later.
    for (std::size_t i = 0; i < 256; ++i)
        m_palette[i] = ui::argb(p[i], p[256 + i], p[512 + i], 255);
}

void PsdRenderer::checkChannelSizes() const
{
    const std::uint64_t needed = m_rowBytes * static_cast<std::uint64_t>(m_height);
    for (const int role : m_roles) {
        if (role < 0)
            continue;
        const PsdChannel& c = m_channels[static_cast<std::size_t>(role)];
        // Offset first, then size against what is left after it: the subtraction cannot go
        // negative, and no sum of offset and size can overflow.
        if (c.data < 0 || c.data > m_document->getSize() ||
            c.size > static_cast<std::uint64_t>(m_document->getSize() - c.data))
            endsEarly();
        // A zip composite's channel comes after the ones before it in the same stream.
        std::uint64_t ratio = 1;
        std::uint64_t before = 0;
        if (c.compression == psd::Rle) {
            ratio = kMaxPackBitsRatio;
        } else if (c.compression == psd::ZipNoPrediction || c.compression == psd::ZipWithPrediction) {
            ratio = kMaxInflateRatio;
            before = static_cast<std::uint64_t>(c.index);
        } else if (c.compression != psd::Raw) {
            throw EFormat(String::format("PSD: compression %d is unknown", c.compression));
        }
        // A lower bound only; data that passes can still run out in readRow(). For 100 x 50 pixels
        // at 8 bits, a plane is 5000 bytes, so PackBits data needs at least 79 bytes. A zip
        // channel with index 2 needs 15000 bytes of output, thus at least 15 bytes of input.
        if (c.size * ratio < needed * (before + 1))
            endsEarly();
    }
}

// Opens fresh decoders from the start of the data on each call, so produce() can be repeated. The
// vector has its full size from the beginning, which keeps the references into it valid.
std::vector<PsdRenderer::Source> PsdRenderer::openSources() const
{
    std::vector<Source> sources(kRoles);
    for (std::size_t r = 0; r < kRoles; ++r) {
        const int role = m_roles[r];
        if (role < 0)
            continue;
        // Grey images read their one channel once, for red; green and blue copy it.
        if (r > 0 && role == m_roles[0])
            continue;
        const PsdChannel& c = m_channels[static_cast<std::size_t>(role)];
        Source& s = sources[r];
        s.channel = &c;
        auto stream = make<ChannelStream>(m_document.get(), c.data, c.size);
        if (c.compression == psd::Rle) {
            auto packBits = make<PackBitsDecoder>(stream);
            // A second, typed pointer to the object that s.decoder owns, so that readRow() can ask
            // about unfinished runs.
            s.packBits = packBits.get();
            s.decoder = packBits;
        } else if (c.compression == psd::Raw) {
            s.decoder = make<PassThroughDecoder>(stream);
        } else {
            s.decoder = make<DecoderInput>(stream.get());
        }
        s.row.resize(static_cast<std::size_t>(m_rowBytes));
        // A zip composite holds every channel in one stream: the ones before are passed over.
        const std::uint64_t skip =
            m_rowBytes * static_cast<std::uint64_t>(m_height) * static_cast<std::uint64_t>(c.index);
        if (c.index > 0 && c.compression != psd::Rle && c.compression != psd::Raw) {
            std::vector<std::uint8_t> scratch(64 * 1024);
            // A read may give less than asked, hence the loop. For 100 x 50 pixels at 8 bits, the
            // channel with index 2 passes over 10000 bytes; a result of 0 or less ends the loop
            // with an error instead of spinning.
            for (std::uint64_t left = skip; left > 0;) {
                const int want = static_cast<int>(std::min<std::uint64_t>(left, scratch.size()));
                const int n = s.decoder->read(scratch.data(), 0, want);
                if (n <= 0)
                    endsEarly();
                left -= static_cast<std::uint64_t>(n);
            }
        }
    }
    return sources;
}

// Fills source.row with the next row and undoes prediction in place. The decoder keeps the
// position; y serves only the error message, counted from 1 there.
void PsdRenderer::readRow(Source& source, int y) const
{
    const int length = static_cast<int>(m_rowBytes);
    int placed = 0;
    while (placed < length) {
        const int n = source.decoder->read(source.row.data(), placed, length - placed);
        if (n <= 0)
            break;
        placed += n;
    }
    if (placed < length)
        endsEarly();
    // PackBits rows are packed separately, so a run still open once the row is full means the data
    // does not match the row length.
    if (source.packBits && source.packBits->isInsideRun())
        throw EFormat(String::format("PSD: a run crosses the end of row %d", y + 1));
    if (source.channel->compression != psd::ZipWithPrediction)
        return;
    // Each sample was stored as the difference from the one to its left.
    std::uint8_t* row = source.row.data();
    if (m_depth == 16) {
        for (int i = 2; i + 1 < length; i += 2) {
            // Samples are big-endian and added as whole 16-bit values modulo 65536, so that the
            // carry reaches the high byte: 0x01F0 plus a difference of 0x0020 gives 0x0210. Going
            // left to right matters, since the left neighbour must already be restored.
            const auto v =
                static_cast<std::uint16_t>(((row[i] << 8) | row[i + 1]) + ((row[i - 2] << 8) | row[i - 1]));
            row[i] = static_cast<std::uint8_t>(v >> 8);
            row[i + 1] = static_cast<std::uint8_t>(v);
        }
    } else {
        // Sums wrap modulo 256: 250 and a difference of 10 give 4.
        for (int i = 1; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
    }
}

// Ends with exactly one imageComplete() call. A failure partway down can follow rows already
// delivered, so the consumer must go by the status. The error is kept, and further calls fail at
// once until the next setup().
void PsdRenderer::produce(ui::ImageConsumer* consumer)
{
    if (!consumer)
        throw NullPointerException("no image consumer");
    if (!m_document && m_error.isEmpty())
        m_error = "the renderer was not set up";
    if (!m_error.isEmpty()) {
        consumer->imageComplete(ui::ImageConsumer::IMAGEERROR);
        return;
    }
    try {
        produceRows(*consumer);
    } catch (const Throwable& e) {
        m_error = e.getMessage();
        consumer->imageComplete(ui::ImageConsumer::IMAGEERROR);
        return;
    }
    consumer->imageComplete(0);
}

void PsdRenderer::produceRows(ui::ImageConsumer& consumer)
{
    // Opened before the consumer hears anything, so a failure here comes without dimensions or
    // rows.
    std::vector<Source> sources = openSources();
    consumer.setDimensions(m_width, m_height);
    auto model = make<ui::DirectColorModel>();
    consumer.setColorModel(model.get());
    std::vector<std::uint32_t> words(static_cast<std::size_t>(m_width));
    std::array<const std::uint8_t*, kRoles> rows{};
    const std::uint8_t opaque = 255;
    for (int y = 0; y < m_height; ++y) {
        for (std::size_t r = 0; r < kRoles; ++r) {
            if (sources[r].decoder) {
                readRow(sources[r], y);
                rows[r] = sources[r].row.data();
            } else {
                // Red is handled first in this loop, so rows[0] already holds the current row when
                // green and blue borrow it.
                rows[r] = r > 0 && m_roles[r] >= 0 && m_roles[r] == m_roles[0] ? rows[0] : nullptr;
            }
        }
        // One sample of a role as eight bits: none is 0 (alpha 255), 16-bit samples give their
        // high byte, a set bit of a bitmap is black.
        auto sample = [&](std::size_t r, int x) -> std::uint32_t {
            // Examples: at depth 16, pixel 3 is byte 6; at depth 1, pixel 10 is bit 5 of byte 1,
            // as the leftmost pixel sits in the highest bit.
            const std::uint8_t* row = rows[r];
            if (!row)
                return r == Alpha ? opaque : 0;
            if (m_depth == 16)
                return row[2 * x];
            if (m_depth == 1)
                return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
            return row[x];
        };
        for (int x = 0; x < m_width; ++x) {
            const std::uint32_t a = sample(Alpha, x);
            if (m_mode == psd::Indexed) {
                // In indexed mode the red role carries the palette index. A layer without that
                // channel is filled with entry 0.
                const std::uint32_t c = rows[Red] ? m_palette[rows[Red][x]] : m_palette[0];
                words[static_cast<std::size_t>(x)] = (c & 0x00FFFFFF) | (a << 24);
            } else {
                words[static_cast<std::size_t>(x)] =
                    ui::argb(sample(Red, x), sample(Green, x), sample(Blue, x), a);
            }
        }
        consumer.setPixels(0, y, m_width, 1, model.get(), words.data(), 0, m_width);
    }
}

namespace {

// Shared by both entry points; the argument type picks the setup() overload. The status has to be
// checked before getImage(), because produce() reports failures through it instead of throwing.
template <class T>
Ref<ui::Image> render(T* object)
{
    auto renderer = make<PsdRenderer>();
    renderer->setup(object);
    auto image = make<ui::MemoryImage>();
    renderer->produce(image.get());
    if (image->getStatus() == ui::ImageConsumer::IMAGEERROR)
        throw EFormat(renderer->getError());
    return image->getImage();
}

} // namespace

Ref<ui::Image> renderPsd(ObjectPsd* document)
{
    return render(document);
}

Ref<ui::Image> renderPsdLayer(ObjectPsdLayer* layer)
{
    return render(layer);
}

} // namespace olv::binformats

// The instantiation that the header's extern template declaration relies on; without it, users of
// that header could fail to link.
template class olv::ClassRecord<olv::binformats::PsdRenderer>;
