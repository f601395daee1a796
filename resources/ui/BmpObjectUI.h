// The per-class handler of parsed BMP files: a popup menu whose "Show" opens the file in the
// image viewer and whose "Save As ..." writes the file's bytes where the user says.
#pragma once

#include "resources/ParserBmp.h"

#include "binformats/ui/PictureObjectUI.h"
#include "binformats/ui/SaveBytesAs.h"

namespace olv::resources {

inline constexpr int kBmpShowCommand = binformats::kPictureShowCommand;
inline constexpr int kBmpSaveAsCommand = binformats::kPictureSaveAsCommand;

// The file's picture in an "ImageViewer" titled with the object's text; answers the frame. A
// file the viewer cannot read opens nothing: the user is told why and none is answered.
Ref<Object> showBmp(ObjectBmp* bmp, app::ObjectActions* actions);

class BmpObjectUI : public binformats::PictureObjectUIOf<ObjectBmp, showBmp, binformats::saveBytesAs> {
public:
    BmpObjectUI() : PictureObjectUIOf(MenuTail::SeparatorAndObjectItems) {}
};

// Enters the process-wide handler for ObjectBmp with `actions`.
void registerBmpObjectUI(app::ObjectActions* actions);

} // namespace olv::resources
