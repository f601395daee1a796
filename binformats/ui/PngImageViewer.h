// "PngImageViewer": the image viewer for .png files, showing the image this program's own PNG
// reader and renderer make of the file (as "Show" does), never a decoder of the toolkit's.
#pragma once

#include "platform/ui/ImageViewer.h"

namespace olv::binformats {

class PngImageViewer : public Extends<PngImageViewer, ui::ImageViewer> {
public:
    static constexpr const char* s_className = "PngImageViewer";
    // False, with the shown image kept and getLastError saying why, for a file that is no PNG
    // or a damaged one.
    bool load(const String& fileName) override;
    bool load(InputStream* in) override;

private:
    bool loadBytes(IByteArray* bytes, const String& name);
};

// Registers the class and enters it as the viewer of the extension "png".
void registerPngImageViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::binformats
