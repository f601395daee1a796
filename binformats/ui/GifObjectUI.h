// The per-class handler of parsed GIF files: caption, the logical screen and last image as
// properties, and a popup menu whose "Show" opens the picture the file shows at its last frame.
#pragma once

#include "binformats/ObjectGif.h"
#include "binformats/ui/PictureObjectUI.h"

namespace olv::binformats {

inline constexpr int kGifShowCommand = kPictureShowCommand;
inline constexpr int kGifSaveAsCommand = kPictureSaveAsCommand;

// Composes the GIF's last frame and opens it through the viewer registry of `actions` (the
// image viewer) in a frame titled with the object's text; answers the frame. A file without an
// image or with bad data opens nothing: the user is told why and none is answered.
Ref<Object> showGif(ObjectGif* gif, app::ObjectActions* actions);

// Asks for a path and writes the file's last image there as a GIF file of its own; the old file
// stays as it was when that fails, and the user is told why. Answers whether it was written.
bool saveGifAs(ObjectGif* gif);

class GifObjectUI : public PictureObjectUIOf<ObjectGif, showGif, saveGifAs> {
public:
    GifObjectUI() : PictureObjectUIOf(MenuTail::None) {}
    String getCaption(app::ActionContext& context) override;
    bool hasProperties(app::ActionContext& context) override;
    // "FileHeader" and "Image" record views (the image's only when the file holds one), then
    // "m_lzwCodeSize" and "m_imageSize".
    Ref<VectorObject> getProperties(app::ActionContext& context) override;
};

// Enters the process-wide handler for ObjectGif with `actions`.
void registerGifObjectUI(app::ObjectActions* actions);

} // namespace olv::binformats
