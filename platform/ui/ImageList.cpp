/*
 * Builds a list of small images by cutting bitmap strips into cells, and composes icons from it. A
 * bitmap resource is decoded, cut and appended cell by cell as ARGB32; a lookup copies one image
 * out and may paint a second over it. The mask colour is applied while a strip is cut, so it must
 * be set before loading.
 */
#include "platform/ui/ImageList.h"

#include "platform/os/ProgramResources.h"
#include "platform/ui/ImageViewer.h"

#include <QPainter>

namespace olv::ui {

Ref<ImageList> newImageList()
{
    return make<ImageList>();
}

bool ImageList::loadBitmap(int bitmapId, int imageWidth, int grow)
{
    const auto dib = os::findResource(os::ResourceType::Bitmap, static_cast<std::uint16_t>(bitmapId));
    if (!dib)
        return false;
    const QImage strip = readBmpImage(*dib);
    m_images.reserve(m_images.size() + static_cast<std::size_t>(std::max(grow, 0)));
    addStrip(strip, imageWidth);
    return true;
}

void ImageList::addStrip(const QImage& strip, int imageWidth)
{
    // Columns left over at the right are dropped: a strip 70 wide cut at 16 gives four images.
    if (imageWidth <= 0 || strip.isNull())
        return;
    QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    if (m_maskColor) {
        // Both sides are made opaque, so a pixel's own alpha does not affect the match.
        const QRgb mask = m_maskColor->getRGB() | 0xFF000000;
        for (int y = 0; y < argb.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if ((line[x] | 0xFF000000) == mask)
                    line[x] = 0;
        }
    }
    for (int x = 0; x + imageWidth <= argb.width(); x += imageWidth)
        addImage(argb.copy(x, 0, imageWidth, argb.height()));
}

int ImageList::addImage(const QImage& image)
{
    if (m_images.empty())
        m_size = {image.width(), image.height()};
    m_images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    return static_cast<int>(m_images.size()) - 1;
}

QImage ImageList::getImage(int iconValue) const
{
    const int base = iconValue & 0xFFFF;
    // 0x00020005 draws image 2 over image 5; image 0 cannot be an overlay, as 0 means none.
    const int overlay = (iconValue >> 16) & 0xFFFF;
    if (iconValue < 0 || base >= getImageCount())
        return {};
    QImage image = m_images[static_cast<std::size_t>(base)];
    if (overlay != 0 && overlay < getImageCount()) {
        // Painting detaches this copy, so the stored image stays unchanged.
        QPainter painter(&image);
        painter.drawImage(0, 0, m_images[static_cast<std::size_t>(overlay)]);
    }
    return image;
}

QIcon ImageList::getIcon(int iconValue) const
{
    const QImage image = getImage(iconValue);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::ImageList>;
