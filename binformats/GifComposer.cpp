/*
 * Paints a GIF's frames one after another onto a canvas of ARGB words and returns the result as an
 * image. composeGif checks the frame sizes, sizes and colours the canvas, then for each frame
 * undoes the previous one as its disposal asks, decodes the colour indexes and draws them clipped
 * to the screen. The previous rectangle, its disposal and the saved pixels carry over from one
 * turn to the next. Offsets into the file's data come from ObjectGif and its frames, with a
 * negative offset standing for an absent block.
 */
#include "binformats/GifComposer.h"

#include "binformats/GifImageDecoder.h"
#include "binformats/GifRecords.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <vector>

namespace olv::binformats {

namespace {

constexpr std::uint32_t kTransparent = 0x00000000;

// Half open: x1 and y1 lie just outside. The default is empty, so loops over it do nothing.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The screen, row after row with no padding between rows.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t* row(int y)
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    // The frame's rectangle inside the screen (empty when it lies outside).
    Rect clip(int left, int top, int w, int h) const
    {
        // A frame 20 wide at left 90 on a screen 100 wide gives x0 = 90 and x1 = 100. Left and top
        // are not raised to 0, so they must not be negative.
        Rect r;
        r.x0 = std::min(left, width);
        r.y0 = std::min(top, height);
        r.x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(left) + w, width));
        r.y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(top) + h, height));
        return r.x0 < r.x1 && r.y0 < r.y1 ? r : Rect{};
    }
    void fill(const Rect& r, std::uint32_t value)
    {
        for (int y = r.y0; y < r.y1; ++y)
            std::fill(row(y) + r.x0, row(y) + r.x1, value);
    }
    // Copies the rectangle's rows end to end; restore() needs the same rectangle to put them back
    // in place.
    std::vector<std::uint32_t> save(const Rect& r)
    {
        std::vector<std::uint32_t> kept;
        for (int y = r.y0; y < r.y1; ++y)
            kept.insert(kept.end(), row(y) + r.x0, row(y) + r.x1);
        return kept;
    }
    void restore(const Rect& r, const std::vector<std::uint32_t>& kept)
    {
        auto from = kept.begin();
        for (int y = r.y0; y < r.y1; ++y, from += r.x1 - r.x0)
            std::copy(from, from + (r.x1 - r.x0), row(y) + r.x0);
    }
};

void checkSize(std::int64_t width, std::int64_t height, const char* what)
{
    // The product needs 64 bits: an extent built from two 16-bit words can reach 131070 a side,
    // about 17 billion pixels.
    if (width * height > GifImageDecoder::kMaxPixels)
        throw EFormat(String::format("a GIF %s of %lld x %lld pixels is too large", what,
                                     static_cast<long long>(width), static_cast<long long>(height)));
}

// What the screen holds before the first frame: the background colour of the global table,
// unless the first frame has a transparent index (or there is no such colour); ImageMagick
// starts its pictures the same way.
std::uint32_t initialColor(const ObjectGif& gif)
{
    // Needs at least one frame, which composeGif has made sure of.
    const GifFrame& first = gif.getFrames().front();
    const int background = gif.getHeader() >= 0 ? gif.getData()[gif.getHeader() + 5] : 0;
    if (gifFrameControl(gif, first).transparentIndex >= 0 || gif.getGlobalColorTable() < 0 ||
        background >= gif.getGlobalColorTableEntries())
        return kTransparent;
    // Table entries are three bytes, red, green, blue: index 2 starts at byte 6. The colour gets
    // full alpha.
    const std::uint8_t* c = gif.getData() + gif.getGlobalColorTable() + 3 * background;
    return 0xFF000000u | (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
}

// The screen's size; a 0 x 0 screen takes the first frame's extent.
void sizeCanvas(Canvas& canvas, const ObjectGif& gif)
{
    std::int64_t width = gif.screenWidth(), height = gif.screenHeight();
    // Only when both sides are 0: a first frame at left 10 and 50 wide then makes the screen 60
    // wide.
    if (width == 0 && height == 0) {
        const std::uint8_t* d = gif.getData() + gif.getFrames().front().descriptor;
        width = gif::readWord(d + 1) + gif::readWord(d + 5);
        height = gif::readWord(d + 3) + gif::readWord(d + 7);
    }
    checkSize(width, height, "screen");
    canvas.width = static_cast<int>(width);
    canvas.height = static_cast<int>(height);
    canvas.pixels.assign(static_cast<std::size_t>(width * height), initialColor(gif));
}

void drawFrame(Canvas& canvas, const Rect& r, int left, int top, const GifImageDecoder& decoder,
               const std::vector<std::uint8_t>& indexes, int transparent)
{
    // A frame wholly outside the screen draws nothing.
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return;
    const std::vector<std::uint32_t>& palette = decoder.getPalette();
    const auto width = static_cast<std::size_t>(decoder.getWidth());
    for (int y = r.y0; y < r.y1; ++y) {
        // Indexes are stored at the frame's full width, even where it is clipped. For a frame 20
        // wide at left 90, top 5, screen row 7 starts at index (7 - 5) * 20 = 40, and on a
        // 100-wide screen 10 pixels are drawn.
        const std::uint8_t* from = indexes.data() + static_cast<std::size_t>(y - top) * width + (r.x0 - left);
        std::uint32_t* to = canvas.row(y) + r.x0;
        for (int x = r.x0; x < r.x1; ++x, ++from, ++to)
            if (*from != transparent)
                *to = palette[*from];
    }
}

} // namespace

GifFrameControl gifFrameControl(const ObjectGif& gif, const GifFrame& frame)
{
    GifFrameControl control;
    if (frame.graphicControl < 0)
        return control;
    const std::uint8_t* g = gif.getData() + frame.graphicControl;
    // Bits 2 to 4 of the flags hold the disposal and bit 0 says whether the transparent index
    // counts: 0x09 gives disposal 2 with transparency.
    control.disposal = (g[3] >> 2) & 7;
    control.delay = gif::readWord(g + 4);
    if (g[3] & 1)
        control.transparentIndex = g[6];
    return control;
}

Ref<ui::MemoryImage> composeGif(ObjectGif* gif)
{
    if (!gif || gif->getFrames().empty())
        throw EFormat("The file holds no image");
    const std::vector<GifFrame>& frames = gif->getFrames();
    // Every frame's size is checked before any memory is given to the screen.
    for (const GifFrame& frame : frames) {
        const std::uint8_t* d = gif->getData() + frame.descriptor;
        checkSize(gif::readWord(d + 5), gif::readWord(d + 7), "frame");
    }
    Canvas canvas;
    sizeCanvas(canvas, *gif);
    Rect previous;
    int previousDisposal = 0;
    std::vector<std::uint32_t> kept;
    for (const GifFrame& frame : frames) {
        // Disposal is applied only when another frame follows, so the last frame stays visible.
        // Disposal 2 clears to transparent, not to the colour the screen started with.
        if (previousDisposal == 2)
            canvas.fill(previous, kTransparent);
        else if (previousDisposal == 3)
            canvas.restore(previous, kept);
        auto decoder = make<GifImageDecoder>();
        decoder->configure(gif, frame);
        const std::vector<std::uint8_t> indexes = decoder->decodeIndexes();
        const std::uint8_t* d = gif->getData() + frame.descriptor;
        const int left = gif::readWord(d + 1), top = gif::readWord(d + 3);
        const Rect r = canvas.clip(left, top, decoder->getWidth(), decoder->getHeight());
        const GifFrameControl control = gifFrameControl(*gif, frame);
        // Saved before drawing, so that it holds what lay under this frame. The next turn restores
        // it through previous, which is set to this same rectangle.
        if (control.disposal == 3)
            kept = canvas.save(r);
        drawFrame(canvas, r, left, top, *decoder, indexes, control.transparentIndex);
        previous = r;
        previousDisposal = control.disposal;
    }
    auto image = make<ui::MemoryImage>(canvas.width, canvas.height);
    auto model = make<ui::DirectColorModel>();
    image->setColorModel(model.get());
    // Offset 0 and a scan length of one canvas width match the unpadded rows; completion is
    // reported only after the pixels are set.
    image->setPixels(0, 0, canvas.width, canvas.height, model.get(), canvas.pixels.data(), 0, canvas.width);
    image->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
    return image;
}

} // namespace olv::binformats
