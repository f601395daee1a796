// The choice of reader by file kind for executables, object files, libraries, debug files and
// compiled resources, on bytes already in memory.
#pragma once

#include "workspace/FileKind.h"

#include "platform/runtime/Streams.h"

namespace olv::executables {

// The tree of the bytes of a file named `name` (its full path) by its kind: images for the
// executable, library, control, control-panel, driver and font kinds, object files, libraries,
// debug files, and compiled resources, cursors and icons. A file of the unknown kind tries an
// image, an object file, a .res file and a library in turn; the first tree wins. None when no
// reader recognises the bytes.
Ref<Object> parseExecutableBytes(workspace::FileKind kind, const String& name, IByteArray* bytes);

} // namespace olv::executables
