// "GifImageViewer": the image viewer for .gif files, showing the picture this program's own GIF
// reader composes (the last frame, as "Show" does), never a decoder of the toolkit's.
#pragma once

#include "platform/ui/ImageViewer.h"

namespace olv::binformats {

class GifImageViewer : public Extends<GifImageViewer, ui::ImageViewer> {
public:
    static constexpr const char* s_className = "GifImageViewer";
    // False, with the shown image kept and getLastError saying why, for a file that is no GIF
    // or a damaged one.
    bool load(const String& fileName) override;
    bool load(InputStream* in) override;

private:
    bool loadBytes(IByteArray* bytes, const String& name);
};

// Registers the class and enters it as the viewer of the extension "gif".
void registerGifImageViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::binformats
