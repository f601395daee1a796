/*
 * Turns bitmap bytes into a QImage and back, and shows the image, or a text in its place, in a
 * scrolling label. Files and streams share one load and one save routine, which differ only in the
 * function that reads or writes the bytes and which turn a Throwable into a kept error. Loading
 * decodes completely before the shown image is replaced, and saving encodes completely before
 * anything is written. The factory at the end wraps the viewer for the document registry.
 */
#include "platform/ui/ImageViewer.h"

#include "platform/os/BmpFile.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

#include <QBuffer>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include <cstring>

namespace olv::ui {

namespace {

// Qt's writer stores 32-bit pixels without their alpha, so images with transparency are
// written with the header that carries an alpha mask.
std::vector<std::uint8_t> writeBmpWithAlpha(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint8_t> out = os::bmpHeadersWithAlpha(static_cast<std::uint32_t>(image.width()),
                                                            static_cast<std::uint32_t>(image.height()));
    // Empty headers give an empty result, which saveBytes reports as a failure instead of writing
    // it.
    if (out.empty())
        return {};
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4);
    // The bottom row goes out first, the usual order in a BMP. At four bytes a pixel a row needs
    // no padding, so 'at' simply runs on.
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, at += 4)
            storeLE32(out.data() + at, line[x]);
    }
    return out;
}

QImage imageOf(const os::BmpPixels& pixels)
{
    QImage image(static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                 pixels.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw EFormat("bitmap: no memory for the pixels");
    // The source rows lie without gaps, so row y starts at word y * width.
    for (std::uint32_t y = 0; y < pixels.height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), pixels.argb.data() + std::size_t{y} * pixels.width,
                    std::size_t{pixels.width} * 4);
    return image;
}

} // namespace

Ref<IndexedImage> indexedImageOf(const QImage& image)
{
    // Going through RGB32 first drops the alpha, so the colour table is built from opaque colours
    // alone.
    const QImage indexed =
        image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    std::vector<std::uint32_t> colors;
    for (const QRgb color : indexed.colorTable())
        colors.push_back(color | 0xFF000000u);
    if (colors.empty())
        colors.push_back(0xFF000000u); // an empty image still has a table to write
    const int width = indexed.width(), height = indexed.height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // QImage pads each 8-bit row to a multiple of four bytes while the target is packed: at width
    // 5 a row takes 8 bytes there and 5 here. Copying the whole block at once would skew the
    // picture.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    indexed.constScanLine(y), static_cast<std::size_t>(width));
    return make<IndexedImage>(width, height, make<IndexColorModel>(8, std::move(colors)), std::move(pixels));
}

QImage readBmpImage(std::span<const std::uint8_t> bytes)
{
    // Owns the bytes when a file header has to be added. It is declared outside the branch because
    // 'file' then points into it until decoding ends.
    std::vector<std::uint8_t> withHeader;
    std::span<const std::uint8_t> file = bytes;
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        withHeader = os::bitmapResourceToBmpFile(bytes);
        file = withHeader;
    }
    // Must come before both decoders, since it bounds the pixel count they will allocate for.
    os::checkBmpFile(file, ImageViewer::kMaxPixels);
    // Qt widens 16-bit channels by shifting, so white would show grey: those are decoded here.
    if (const std::optional<os::BmpPixels> pixels = os::decodeBmp16(file))
        return imageOf(*pixels);
    QImage image;
    if (!image.loadFromData(file.data(), static_cast<int>(file.size()), "BMP") || image.isNull())
        throw EFormat("bitmap: the decoder cannot read the pixels");
    return image;
}

ImageViewer::ImageViewer()
{
    m_area = new QScrollArea;
    m_label = new QLabel;
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_area->setWidget(m_label);
    // The label keeps the size of its picture, and the area scrolls when that is larger than the
    // view.
    m_area->setWidgetResizable(false);
    m_area->setFocusPolicy(Qt::StrongFocus);
    setWidget(m_area);
}

// Undoes the wrapping and resizing that showText switches on. With resizing off the area no longer
// sizes the label, so adjustSize has to fit it to the new pixmap.
void ImageViewer::setImage(const QImage& image)
{
    m_image = image;
    m_area->setWidgetResizable(false);
    m_label->setWordWrap(false);
    m_label->setPixmap(QPixmap::fromImage(image));
    m_label->adjustSize();
}

void ImageViewer::showText(const String& text)
{
    // With the image gone, saving fails until another one is set.
    m_image = QImage();
    m_label->setPixmap(QPixmap());
    // The text fills the view and wraps there, rather than a width fixed before it is shown.
    m_label->setWordWrap(true);
    m_label->setText(QString::fromStdString(text.str()));
    m_area->setWidgetResizable(true);
}

String ImageViewer::getShownText() const
{
    return String(m_label->text().toStdString());
}

void ImageViewer::setImage(Image* image)
{
    // A null pointer clears the view instead of failing.
    if (!image) {
        setImage(QImage());
        return;
    }
    Ref<MemoryImage> pixels(dynamic_cast<MemoryImage*>(image));
    if (!pixels) {
        pixels = make<MemoryImage>();
        // The size is read as soon as this returns, so the producer must have delivered everything
        // by then.
        image->getSource()->startProduction(pixels.get());
    }
    const int width = pixels->getWidth();
    const int height = pixels->getHeight();
    // Multiplied in 64 bits, as 65536 x 65536 would overflow an int. 8192 x 8192 is exactly the
    // limit and still passes. The exception goes to the caller and is not kept as the last error.
    if (std::int64_t(width) * height > kMaxPixels)
        throw IllegalArgumentException(String::format("image of %d x %d pixels", width, height));
    // MemoryImage holds QImage's ARGB32 words, row after row.
    QImage shown(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(shown.scanLine(y), pixels->pixels().data() + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * 4);
    setImage(shown);
}

bool ImageViewer::loadBytes(const std::function<std::vector<std::uint8_t>()>& read, const String& context)
{
    try {
        // Reading and decoding both run inside the try, so a failure in either leaves the old
        // image shown. The last error is cleared only after success.
        setImage(readBmpImage(read()));
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e, context);
    }
}

bool ImageViewer::saveBytes(const std::function<void(const std::vector<std::uint8_t>&)>& write,
                            const String& context)
{
    // Encoding comes before the write callback, so a target file is not touched when there is
    // nothing to save.
    const std::vector<std::uint8_t> bytes = bmpBytes();
    if (bytes.empty())
        return m_lastError.keep(context.isEmpty() ? String("no image to save")
                                                  : context + ": no image to save");
    try {
        write(bytes);
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e, context);
    }
}

std::vector<std::uint8_t> ImageViewer::bmpBytes() const
{
    if (m_image.isNull())
        return {};
    // Only images with an alpha channel take the hand-written path; the rest go through Qt's BMP
    // writer, into memory.
    if (m_image.hasAlphaChannel())
        return writeBmpWithAlpha(m_image);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!m_image.save(&buffer, "BMP"))
        return {};
    return {data.begin(), data.end()};
}

bool ImageViewer::load(const String& fileName)
{
    return loadBytes([&] { return readFileBytes(fileName); }, fileName);
}

bool ImageViewer::save(const String& fileName)
{
    return saveBytes([&](const std::vector<std::uint8_t>& bytes) { writeFileAtomically(fileName, bytes); },
                     fileName);
}

bool ImageViewer::load(InputStream* in)
{
    // A null stream answers false before anything is read. Streams have no name, so the error
    // context is empty.
    return in && loadBytes([&] { return readAll(*in); }, String());
}

bool ImageViewer::save(OutputStream* out)
{
    return out && saveBytes(
                      [&](const std::vector<std::uint8_t>& bytes) {
                          out->write(bytes.data(), static_cast<int>(bytes.size()));
                      },
                      String());
}

Ref<Object> ImageDocViewer::createViewer(Interface*)
{
    return make<ImageViewer>();
}

Ref<Object> ImageDocViewer::createViewerForObject(Object* object, Interface*)
{
    auto* holder = dynamic_cast<ObjectImage*>(object);
    // An object of another class, or a holder without an image, gets no viewer.
    if (!holder || !holder->getImage())
        return nullptr;
    auto viewer = make<ImageViewer>();
    viewer->setImage(holder->getImage());
    return viewer;
}

Ref<Object> ImageDocViewer::createViewerForFile(const String& fileName, Interface*)
{
    auto viewer = make<ImageViewer>();
    // The viewer is handed out only if the file loaded; otherwise it is released here.
    return viewer->load(fileName) ? viewer : nullptr;
}

void registerImageViewer(IDocViewerRegistryConfig* registry)
{
    // Created once and kept for the rest of the run, so the raw pointers given to the registry
    // stay valid and repeated calls pass the same factory.
    static const Ref<ImageDocViewer> factory = make<ImageDocViewer>();
    registerClass<ImageViewer>();
    registerClass<ObjectImage>();
    // The classes are registered even without a registry.
    if (!registry)
        return;
    registry->registerClass(&ObjectImage::staticClass(), factory.get());
    registry->registerExtension("bmp", factory.get());
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::ImageViewer>;
template class olv::ClassRecord<olv::ui::ImageDocViewer>;
