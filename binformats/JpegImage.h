// The pictures of a parsed JPEG: the whole image, or the pixels of one tile (MCU), for the
// "Show" commands and the image viewer. Only what this reader decodes is shown: sequential
// Huffman-coded 8-bit images, grey or three-component, in one interleaved scan; anything
// else is one clear error and no picture.
#pragma once

#include "binformats/ObjectJpeg.h"

#include "platform/ui/model/ImageModel.h"

namespace olv::binformats {

// Why the pixels of this file are not decoded, empty when they are.
String jpegUnsupportedReason(const ObjectJpeg& jpeg);
// The whole image; throws with the reason or the decoding failure, an
// UnsupportedOperationException for a kind of JPEG that is not decoded (progressive, CMYK ...).
Ref<ui::Image> decodeJpegImage(const ObjectJpeg& jpeg);
// The pixels of the tile's MCU, its scan decoded from the start of the tile's restart interval
// (or of the scan) so that its DC values are right; throws like decodeJpegImage, though a
// tile before a damaged part of its scan shows.
Ref<ui::Image> decodeJpegTile(const JpegTile& tile);

} // namespace olv::binformats
