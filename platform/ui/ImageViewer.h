// The image viewer ("ImageViewer"): shows a bitmap at its own size in a scrolling view. It
// loads whole .bmp files and also the headerless bitmaps that resources hold, and saves .bmp.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/model/ImageModel.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <span>

class QLabel;
class QScrollArea;

namespace olv::ui {

// Decodes a .bmp file, or a device-independent bitmap without the file header. The header
// is checked against the byte count first, so a short or hostile one throws EFormat before
// the decoder allocates anything.
QImage readBmpImage(std::span<const std::uint8_t> bytes);

// The image reduced to at most 256 colours (Qt's own quantiser; transparency is dropped), as
// an image whose producer delivers colour indexes, for writers that need them (GIF).
Ref<IndexedImage> indexedImageOf(const QImage& image);

class ImageViewer : public Extends<ImageViewer, JComponent, ISaveFile, ISaveIOStream> {
public:
    static constexpr const char* s_className = "ImageViewer";
    // Larger images are refused: about a quarter of a gigabyte once decoded.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
    ImageViewer();

    void setImage(const QImage& image);
    // Shows what the image produces (a MemoryImage's pixels as they are).
    void setImage(Image* image);
    const QImage& getImage() const { return m_image; }
    // Shows `text` in place of a picture (why there is none), dropping the image.
    void showText(const String& text);
    // The text shown in place of a picture, empty while an image is shown.
    String getShownText() const;

    // Loading answers false and keeps the shown image when the bytes are not a bitmap;
    // saving answers false when there is no image. getLastError tells why.
    bool load(const String& fileName) override;
    bool save(const String& fileName) override;
    bool load(InputStream* in) override;
    bool save(OutputStream* out) override;

private:
    // One load or save, its failure kept in m_lastError after `context` (the file name).
    bool loadBytes(const std::function<std::vector<std::uint8_t>()>& read, const String& context);
    bool saveBytes(const std::function<void(const std::vector<std::uint8_t>&)>& write, const String& context);
    std::vector<std::uint8_t> bmpBytes() const;
    QScrollArea* m_area = nullptr;
    QLabel* m_label = nullptr;
    QImage m_image;
};

// The image viewer's factory: an ObjectImage opens in a viewer showing its image, a .bmp file
// in a viewer that loaded it.
class ImageDocViewer : public Extends<ImageDocViewer, CodeObject, IDocViewer> {
public:
    static constexpr const char* s_className = "ImageDocViewer";
    String getViewerClass() override { return ImageViewer::s_className; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    Ref<Object> createViewer(Interface*) override;
    Ref<Object> createViewerForObject(Object* object, Interface* registry) override;
    Ref<Object> createViewerForFile(const String& fileName, Interface* registry) override;
    Ref<Object> createViewerForName(const String&, const String&, const String&) override { return nullptr; }
};

// Registers the image viewer for ObjectImage and for .bmp files.
void registerImageViewer(IDocViewerRegistryConfig* registry);

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::ImageViewer>;
extern template class olv::ClassRecord<olv::ui::ImageDocViewer>;
