// "PsdImageViewer": the image viewer for .psd files, showing the composite image this program's
// own reader renders (as "Show" does), never a decoder of the toolkit's.
#pragma once

#include "binformats/ui/ParsedImageViewer.h"

namespace olv::binformats {

class PsdImageViewer : public Extends<PsdImageViewer, ParsedImageViewer> {
public:
    static constexpr const char* s_className = "PsdImageViewer";

protected:
    Ref<ui::Image> decode(IByteArray* bytes, const String& name) override;
    String formatName() const override { return "PSD"; }
};

// Registers the class and enters it as the viewer of the extension "psd".
void registerPsdImageViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::PsdImageViewer>;
