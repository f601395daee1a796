// The base of the image viewers that show what this program's own readers make of a file (as
// "Show" does), never a decoder of the toolkit's: it reads the file or stream as bytes and
// shows the image the subclass decodes from them.
#pragma once

#include "platform/ui/ImageViewer.h"

namespace olv::binformats {

class ParsedImageViewer : public Extends<ParsedImageViewer, ui::ImageViewer> {
public:
    static constexpr const char* s_className = "ParsedImageViewer";
    // False, with getLastError saying why and the viewer showing that text in place of a
    // picture, for a file that is not of the viewer's format or a damaged one.
    bool load(const String& fileName) override;
    bool load(InputStream* in) override;

protected:
    // The image of the bytes; none when they are not of the format. Throws for a damaged file.
    virtual Ref<ui::Image> decode(IByteArray* bytes, const String& name);
    // The format's name in messages ("PNG").
    virtual String formatName() const { return String(); }

private:
    bool loadBytes(IByteArray* bytes, const String& name);
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ParsedImageViewer>;
