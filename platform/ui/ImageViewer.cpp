#include "platform/ui/ImageViewer.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

#include <QBuffer>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include <climits>

namespace olv::ui {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at)
{
    return le16(b, at) | (le16(b, at + 2) << 16);
}

[[noreturn]] void refuse(const String& why)
{
    throw EFormat(String("bitmap: ") + why);
}

// Run-length pixels must reach the end-of-bitmap mark, or the last row, within the bytes;
// the decoder would quietly show a cut file as a partly black image.
void checkRuns(std::span<const std::uint8_t> runs, int bits, std::int64_t height)
{
    std::size_t at = 0;
    std::int64_t row = 0;
    while (row < height) {
        if (at + 2 > runs.size())
            refuse("the compressed pixels end early");
        const unsigned count = runs[at];
        const unsigned code = runs[at + 1];
        at += 2;
        if (count != 0)
            continue;
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            if (at + 2 > runs.size())
                refuse("the compressed pixels end early");
            row += runs[at + 1];
            at += 2;
        } else {
            const std::size_t bytes = bits == 8 ? code : (code + 1) / 2;
            at += (bytes + 1) / 2 * 2;
        }
    }
}

// What the decoder will rely on, checked against the bytes that are there.
void checkBmpFile(std::span<const std::uint8_t> file)
{
    if (file.size() < kFileHeaderSize + 16)
        refuse(String::format("%zu bytes are too few for the headers", file.size()));
    if (file.size() > INT_MAX)
        refuse("the file is too large");
    const std::uint64_t headerSize = le32(file, 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
        headerSize != 108 && headerSize != 124)
        refuse(String::format("unknown header size %llu", static_cast<unsigned long long>(headerSize)));
    if (kFileHeaderSize + headerSize > file.size())
        refuse("the header runs past the end of the file");

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t colours = 0;
    std::uint64_t entrySize = 4;
    std::uint64_t masks = 0;
    if (headerSize == 12) {
        width = le16(file, 18);
        height = le16(file, 20);
        bits = le16(file, 24);
        entrySize = 3;
    } else {
        width = static_cast<std::int32_t>(le32(file, 18));
        height = static_cast<std::int32_t>(le32(file, 22));
        bits = le16(file, 28);
        compression = le32(file, 30);
        colours = le32(file, 46);
        if (headerSize == 40 && compression == 3)
            masks = 12;
    }
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (width <= 0 || height <= 0)
        refuse(String::format("%lld x %lld pixels", static_cast<long long>(width),
                              static_cast<long long>(height)));
    if (width * height > ImageViewer::kMaxPixels)
        refuse(String::format("%lld x %lld pixels are more than this viewer shows",
                              static_cast<long long>(width), static_cast<long long>(height)));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        refuse(String::format("%u bits a pixel", bits));
    const bool rle = compression == 1 || compression == 2;
    if (!(compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
          (compression == 3 && (bits == 16 || bits == 32))))
        refuse(String::format("compression %u with %u bits a pixel", compression, bits));
    if (rle && topDown)
        refuse("a compressed bitmap cannot be stored top-down");

    if (bits <= 8) {
        if (colours > (1u << bits))
            refuse(String::format("a colour table of %llu entries for %u bits a pixel",
                                  static_cast<unsigned long long>(colours), bits));
        if (colours == 0)
            colours = 1u << bits;
    } else {
        colours = 0;
    }
    const std::uint64_t tableEnd = kFileHeaderSize + headerSize + masks + colours * entrySize;
    if (tableEnd > file.size())
        refuse("the colour table runs past the end of the file");
    const std::uint64_t pixelStart = le32(file, 10);
    if (pixelStart < kFileHeaderSize + headerSize || pixelStart >= file.size())
        refuse(String::format("pixels start at %llu in a file of %zu bytes",
                              static_cast<unsigned long long>(pixelStart), file.size()));
    if (rle) {
        checkRuns(file.subspan(pixelStart), static_cast<int>(bits), height);
    } else {
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        if (pixelStart + rowBytes * static_cast<std::uint64_t>(height) > file.size())
            refuse(String::format("%lld rows of %llu bytes do not fit the file",
                                  static_cast<long long>(height), static_cast<unsigned long long>(rowBytes)));
    }
}

void appendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Qt's writer stores 32-bit pixels without their alpha, so images with transparency are
// written with the header that carries an alpha mask.
std::vector<std::uint8_t> writeBmpWithAlpha(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    constexpr std::uint32_t headerSize = 124;
    const std::uint32_t pixelStart = kFileHeaderSize + headerSize;
    if (std::uint64_t{width} * height * 4 > UINT32_MAX - pixelStart)
        return {};
    const std::uint32_t pixelBytes = width * height * 4;
    std::vector<std::uint8_t> out;
    out.reserve(pixelStart + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    appendLe(out, pixelStart + pixelBytes);
    appendLe(out, 0);
    appendLe(out, pixelStart);
    appendLe(out, headerSize);
    appendLe(out, width);
    appendLe(out, height);
    appendLe(out, 1, 2);  // planes
    appendLe(out, 32, 2); // bits a pixel
    appendLe(out, 3);     // bit fields
    appendLe(out, pixelBytes);
    appendLe(out, 2835); // 72 dots an inch, as metres
    appendLe(out, 2835);
    appendLe(out, 0);
    appendLe(out, 0);
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        appendLe(out, mask);
    appendLe(out, 0x73524742);           // "sRGB"
    out.resize(out.size() + 36 + 12, 0); // end points and gamma, unused for sRGB
    appendLe(out, 4);                    // rendering intent: images
    out.resize(pixelStart, 0);           // profile offset, size and the reserved field
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            appendLe(out, line[x]);
    }
    return out;
}

} // namespace

QImage readBmpImage(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> withHeader;
    std::span<const std::uint8_t> file = bytes;
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        withHeader = os::bitmapResourceToBmpFile(bytes);
        file = withHeader;
    }
    checkBmpFile(file);
    QImage image;
    if (!image.loadFromData(file.data(), static_cast<int>(file.size()), "BMP") || image.isNull())
        refuse("the decoder cannot read the pixels");
    return image;
}

ImageViewer::ImageViewer()
{
    auto* area = new QScrollArea;
    m_label = new QLabel;
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setWidget(m_label);
    area->setWidgetResizable(false);
    area->setFocusPolicy(Qt::StrongFocus);
    setWidget(area);
}

void ImageViewer::setImage(const QImage& image)
{
    m_image = image;
    m_label->setPixmap(QPixmap::fromImage(image));
    m_label->adjustSize();
}

bool ImageViewer::loadBytes(std::span<const std::uint8_t> bytes)
{
    try {
        setImage(readBmpImage(bytes));
        return true;
    } catch (const Throwable&) {
        return false;
    }
}

std::vector<std::uint8_t> ImageViewer::bmpBytes() const
{
    if (m_image.isNull())
        return {};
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
    try {
        return loadBytes(readFileBytes(fileName));
    } catch (const Throwable&) {
        return false;
    }
}

bool ImageViewer::save(const String& fileName)
{
    const std::vector<std::uint8_t> bytes = bmpBytes();
    if (bytes.empty())
        return false;
    try {
        writeFileAtomically(fileName, bytes);
        return true;
    } catch (const Throwable&) {
        return false;
    }
}

bool ImageViewer::load(InputStream* in)
{
    if (!in)
        return false;
    try {
        return loadBytes(readAll(*in));
    } catch (const Throwable&) {
        return false;
    }
}

bool ImageViewer::save(OutputStream* out)
{
    const std::vector<std::uint8_t> bytes = bmpBytes();
    if (!out || bytes.empty())
        return false;
    try {
        out->write(bytes.data(), static_cast<int>(bytes.size()));
        return true;
    } catch (const Throwable&) {
        return false;
    }
}

} // namespace olv::ui
