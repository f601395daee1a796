// A resource's bytes written to a file: a bitmap as a whole .bmp file, any resource as it is.
// The chosen file is replaced only by a complete new one; a failure names the file and why.
#pragma once

#include "platform/runtime/String.h"

namespace olv::resources {

class ResourceObject;

// The bitmap resource as a .bmp file: the 14-byte file header before its bytes. Throws
// IOException naming the path when its header or colour table does not fit its bytes or when
// writing fails.
void saveBitmapAsBmp(ResourceObject* bitmap, const String& path);
// The bitmap resource converted to a GIF file. Throws IOException naming the path for more than
// 8 bits per pixel, a compressed bitmap, parts that do not fit its bytes, or a failed write.
void saveBitmapAsGif(ResourceObject* bitmap, const String& path);
// Exactly the resource's bytes. Throws IOException naming the path when the resource has no
// bytes or writing fails.
void saveResourceData(ResourceObject* resource, const String& path);

} // namespace olv::resources
