// "JpegImageViewer": the image viewer for .jpg and .jpeg files, showing the image this
// program's own JPEG reader decodes (as "Show" does), never a decoder of the toolkit's; a file
// it does not decode shows why in place of the picture.
#pragma once

#include "binformats/ui/ParsedImageViewer.h"

namespace olv::binformats {

class JpegImageViewer : public Extends<JpegImageViewer, ParsedImageViewer> {
public:
    static constexpr const char* s_className = "JpegImageViewer";

protected:
    Ref<ui::Image> decode(IByteArray* bytes, const String& name) override;
    String formatName() const override { return "JPEG"; }
};

// Registers the class and enters it as the viewer of the extensions "jpg" and "jpeg".
void registerJpegImageViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::JpegImageViewer>;
