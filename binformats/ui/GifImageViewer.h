// "GifImageViewer": the image viewer for .gif files, showing the image this program's own GIF
// reader composes (the last frame, as "Show" shows it), never a decoder of the toolkit's.
#pragma once

#include "binformats/ui/ParsedImageViewer.h"

namespace olv::binformats {

class GifImageViewer : public Extends<GifImageViewer, ParsedImageViewer> {
public:
    static constexpr const char* s_className = "GifImageViewer";

protected:
    Ref<ui::Image> decode(IByteArray* bytes, const String& name) override;
    String formatName() const override { return "GIF"; }
};

// Registers the class and enters it as the viewer of the extension "gif".
void registerGifImageViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::GifImageViewer>;
