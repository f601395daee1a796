#include "binformats/JpegImage.h"

#include "platform/runtime/Throwable.h"

namespace olv::binformats {

namespace {

bool isArithmetic(int marker)
{
    return marker >= 0xC9 && marker != 0xCC;
}

String reasonOfFrame(int marker)
{
    if (isArithmetic(marker))
        return "JPEG: arithmetic coding is not supported";
    if (marker == 0xC3)
        return "JPEG: lossless images are not supported";
    if (marker >= 0xC5 && marker <= 0xC7)
        return "JPEG: hierarchical images are not supported";
    if (marker == 0xC2)
        return "JPEG: progressive images are not supported";
    return String();
}

// Why the pixels are not decoded: a kind of JPEG this decoder leaves out, or a damaged file.
struct Refusal {
    String reason;
    bool unsupported = true;
};

Refusal refusalOf(const ObjectJpeg& jpeg)
{
    const auto damaged = [](String reason) {
        return Refusal{std::move(reason), false};
    };
    const int marker = jpeg.getFrameMarker();
    const JpegScanInfo& info = jpeg.getScanInfo();
    if (marker < 0)
        return damaged("JPEG: the file has no frame header");
    if (String reason = reasonOfFrame(marker); !reason.isEmpty())
        return {reason};
    if (!info.hasFrame)
        return damaged("JPEG: the frame header is damaged");
    if (info.precision != 8)
        return {String::format("JPEG: %d-bit samples are not supported", info.precision)};
    const std::size_t count = info.frame.size();
    if (count == 4)
        return {"JPEG: CMYK images are not supported"};
    if (count != 1 && count != 3)
        return {String::format("JPEG: images of %zu components are not supported", count)};
    if (jpeg.getScanCount() == 0)
        return damaged("JPEG: the file holds no image data");
    if (jpeg.getScanCount() > 1 || info.scan.size() != count)
        return {"JPEG: components in separate scans are not supported"};
    return {};
}

// Whether the three components are Y, Cb and Cr: unless an Adobe segment says they are stored
// untransformed.
bool isYcc(const ObjectJpeg& jpeg)
{
    const int at = jpeg.getAdobe();
    if (at < 0 || at + 5 >= jpeg.getSize())
        return true;
    return jpeg.getData()[at + 5] != 0;
}

// A kind of JPEG left out is no failure of the file: its own exception lets a viewer say why
// without reporting a fault.
void checkSupported(const ObjectJpeg& jpeg)
{
    const Refusal refusal = refusalOf(jpeg);
    if (refusal.reason.isEmpty())
        return;
    if (refusal.unsupported)
        throw UnsupportedOperationException(refusal.reason);
    throw Throwable(refusal.reason);
}

// The only scan of a file whose pixels are decoded, walked; throws the reason when there is none.
const JpegScanTiles& imageScan(const ObjectJpeg& jpeg)
{
    checkSupported(jpeg);
    return jpeg.getScans().front();
}

// A decoder of the file's scan from `from` on, with copies of the Huffman tables (setting up
// rebuilds their lookup parts) that live as long as it.
struct ImageDecoder {
    std::array<JpegHuffmanTable, 8> tables;
    JpegDecoder decoder;

    ImageDecoder(const ObjectJpeg& jpeg, std::uint32_t from, int restartInterval)
        : tables(jpeg.getHuffmanTableSlots())
    {
        const Ref<JpegQuantTables> quant = JpegQuantTables::build(jpeg);
        decoder.setup(jpeg.getScanInfo(),
                      {jpeg.getData() + from, static_cast<std::size_t>(jpeg.getSize()) - from}, tables.data(),
                      quant.get(), restartInterval);
        decoder.setColorTransform(isYcc(jpeg));
        // Only the pixels are wanted, so no positions are followed (the walk checks the data,
        // restarts included), and each coefficient is dequantised as it is decoded.
        decoder.setOutput(JpegEntropyDecoder::Output::Dequantized);
    }
};

} // namespace

String jpegUnsupportedReason(const ObjectJpeg& jpeg)
{
    return refusalOf(jpeg).reason;
}

namespace {

// The picture after the walk of the scan's MCUs.
Ref<ui::Image> decodeWalkedImage(const ObjectJpeg& jpeg)
{
    const JpegScanTiles& scan = imageScan(jpeg);
    // The walk decoded every MCU: a failure there is the image's failure, told before any
    // pixels are allocated. The tiles before it still show.
    if (!scan.error.isEmpty())
        throw Throwable(scan.error);
    ImageDecoder image(jpeg, jpeg.getTiles().at(static_cast<std::size_t>(scan.firstTile)),
                       jpeg.getRestartInterval());
    if (scan.tileCount < image.decoder.getMcuCount())
        throw Throwable(jpeg::kUnexpectedEnd);
    return image.decoder.decodeImage();
}

// Whether the picture is decoded with the tables, restart interval and headers that the walk
// of its scan goes by (a segment after the scan can change them).
bool decodedAsWalked(const ObjectJpeg& jpeg)
{
    const JpegScanWalk& walk = jpeg.getScanWalk(0);
    return walk.headerError.isEmpty() && walk.tables == jpeg.getTableSources() &&
           walk.restartInterval == jpeg.getRestartInterval() && jpeg.getScanInfoOf(0) == jpeg.getScanInfo();
}

} // namespace

Ref<ui::Image> decodeJpegImage(const ObjectJpeg& jpeg)
{
    checkSupported(jpeg);
    // Unless the tree has walked the scan already, the picture is decoded straight away: the
    // walk decodes the same data and fails where this does, so it runs only to tell what is
    // wrong when the decoding fails, or when it would decode with other headers.
    if (!jpeg.isWalked() && decodedAsWalked(jpeg)) {
        try {
            const int start = jpeg.getScanWalk(0).start;
            ImageDecoder image(jpeg, static_cast<std::uint32_t>(start), jpeg.getRestartInterval());
            // Every MCU starts with a bit of the data; with fewer bits the walk fails, before
            // any pixels are allocated.
            const std::int64_t bits = 8 * (std::int64_t(jpeg.getScanEnd(0)) - start);
            if (image.decoder.getMcuCount() <= bits) {
                image.decoder.setStrictRestarts();
                return image.decoder.decodeImage();
            }
        } catch (const Throwable&) {
            // Told as the walk tells it.
        }
    }
    return decodeWalkedImage(jpeg);
}

Ref<ui::Image> decodeJpegTile(const JpegTile& tile)
{
    const ObjectJpeg& jpeg = *tile.getJpeg();
    const JpegScanTiles& scan = imageScan(jpeg);
    const int k = tile.getIndex() - scan.firstTile;
    if (k < 0 || k >= scan.tileCount)
        throw Throwable("JPEG: the tile is not in the image's scan");
    // Every restart interval starts on a byte of its own with the DC predictions at zero.
    const int interval = jpeg.getRestartInterval();
    const int first = interval > 0 ? k / interval * interval : 0;
    ImageDecoder image(jpeg, jpeg.getTiles().at(static_cast<std::size_t>(scan.firstTile + first)), 0);
    for (int i = first; i < k; ++i)
        image.decoder.decodeMcuCoefficients();
    image.decoder.decodeMcuSamples();
    return image.decoder.getMcuImage();
}

} // namespace olv::binformats
