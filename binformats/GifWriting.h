// The ways a GIF file is written: a parsed GIF's image encoded again, a device-independent
// bitmap of at most 8 bits per pixel converted, and any image whose producer delivers indexed
// pixels. Files are replaced only by a complete new one; every failure throws.
#pragma once

#include "binformats/ObjectGif.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"
#include "platform/ui/model/ImageModel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace olv::binformats {

// The file's last image as a GIF87a file of its own: same size, colour table, code size and
// interlacing, no extensions. Throws EFormat when the file holds no image or its data is bad.
void writeGifImage(ObjectGif* gif, OutputStream* out);
std::vector<std::uint8_t> reencodeGif(ObjectGif* gif);

// A bitmap resource (info header, colour table, rows bottom up unless the height is negative)
// as a GIF. Throws EFormat for more than 8 bits per pixel, a compressed bitmap, or headers,
// table or rows that do not fit the bytes.
void writeBitmapAsGif(std::span<const std::uint8_t> dib, OutputStream* out);

// Drives the image's producer into a GIF encoder and writes the file at `path`.
void saveImageAsGif(ui::Image* image, const String& path);

} // namespace olv::binformats
