// The picture a GIF shows at its last frame: every frame in order on the logical screen at its
// left/top, each graphic control's transparent index left out, and the previous frame's
// disposal honoured (0/1 keep, 2 clear to transparent, 3 restore what was there before). The
// screen starts as the global table's background colour, or transparent (alpha 0) when the
// first frame has a transparent index, as ImageMagick composes animations.
// A still image is the one-frame case.
#pragma once

#include "binformats/ObjectGif.h"

#include "platform/ui/model/ImageModel.h"

namespace olv::binformats {

// What the graphic control before a frame says; no transparency and disposal 0 without one.
struct GifFrameControl {
    int disposal = 0;
    int transparentIndex = -1;
    int delay = 0;
};
GifFrameControl gifFrameControl(const ObjectGif& gif, const GifFrame& frame);

// The composed last frame as 0xAARRGGBB words in a new MemoryImage. Throws EFormat with the
// reason when the file holds no image ("The file holds no image"), a size is too large, or a
// frame's data is bad.
Ref<ui::MemoryImage> composeGif(ObjectGif* gif);

} // namespace olv::binformats
