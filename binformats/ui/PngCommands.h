// The commands of a PNG model's popup menu: "Show" renders the image and opens it in the
// image viewer, "Save As ..." writes the PNG's bytes to a file the user picks.
#pragma once

#include "binformats/ObjectPng.h"
#include "binformats/ui/PictureObjectUI.h"

#include "platform/ui/Component.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::binformats {

inline constexpr int kPngShowCommand = kPictureShowCommand;
inline constexpr int kPngSaveAsCommand = kPictureSaveAsCommand;

// Renders the PNG and opens the image through the viewer registry of `actions` (the image
// viewer) in a frame titled with the object's name; answers the frame. A damaged image opens
// nothing: the user is told why and none is answered.
Ref<Object> showPng(ObjectPng* png, app::ObjectActions* actions);
// Asks for a path with a "JFileDialog" in save mode, proposing the object's name, and writes
// the PNG's bytes there; a file already at the path is replaced only once the new one is
// complete. Answers whether it was written (false when cancelled or when writing failed,
// which the user is told).
bool savePngAs(ObjectPng* png);

} // namespace olv::binformats
