// "PngImageViewer": the image viewer for .png files, showing the image this program's own PNG
// reader and renderer make of the file (as "Show" does), never a decoder of the toolkit's.
#pragma once

#include "binformats/ui/ParsedImageViewer.h"

namespace olv::binformats {

class PngImageViewer : public Extends<PngImageViewer, ParsedImageViewer> {
public:
    static constexpr const char* s_className = "PngImageViewer";

protected:
    Ref<ui::Image> decode(IByteArray* bytes, const String& name) override;
    String formatName() const override { return "PNG"; }
};

// Registers the class and enters it as the viewer of the extension "png".
void registerPngImageViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::PngImageViewer>;
