// "Save As ..." of a parsed binary file: writes the file's bytes where the user says.
#pragma once

#include "platform/runtime/ObjectByteArray.h"

namespace olv::binformats {

// Asks for a path with a "JFileDialog" in save mode, proposing the object's name, and writes
// the object's bytes there; a file already at the path is replaced only once the new one is
// complete. Answers whether it was written (false when cancelled or when writing failed,
// which the user is told).
bool saveBytesAs(ObjectByteArray* object);

} // namespace olv::binformats
