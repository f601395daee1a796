// The per-class handler of parsed PNG files: their popup menu offers "Show" and "Save As ...".
#pragma once

#include "binformats/ui/PictureObjectUI.h"
#include "binformats/ui/PngCommands.h"

namespace olv::binformats {

class PngObjectUI : public PictureObjectUIOf<ObjectPng, showPng, savePngAs> {
public:
    PngObjectUI() : PictureObjectUIOf(MenuTail::None) {}
};

// Enters the process-wide handler for ObjectPng with `actions`.
void registerPngObjectUI(app::ObjectActions* actions);

} // namespace olv::binformats
