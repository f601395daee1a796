// The choice of reader by file kind for executables, object files, libraries, debug files and
// compiled resources, on bytes already in memory.
#pragma once

#include "platform/runtime/Streams.h"

namespace olv::executables {

inline constexpr int kDefaultFileKind = 64;

// The tree of the bytes of a file named `name` (its full path) by its kind: images for 26-28 and
// 33-35, object files 29, libraries 30, debug files 31, compiled resources 37-39. Kind 64
// tries an image, an object file, a .res file and a library in turn; the first tree wins.
// None when no reader recognises the bytes.
Ref<Object> parseExecutableBytes(int kind, const String& name, IByteArray* bytes);

} // namespace olv::executables
