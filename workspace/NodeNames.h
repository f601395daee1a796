// The check a new name of a file or folder node passes before the node is renamed or made:
// one name of one folder on a Linux disk, and none that a sibling already shows.
#pragma once

#include "platform/runtime/Utf8.h"
#include "workspace/FileSet.h"

namespace olv::workspace {

// The longest name a Linux file system takes, in bytes.
inline constexpr int kMaxNameBytes = 255;

// The message that refuses `name` for `self` (a node of `parent`, or one about to be made
// there), or an empty text when the name can be used. `folder` chooses whether the folder or
// the file siblings (and the words of the message) are meant. A name that names `self`
// already is fine. With `onDisk` an entry of the folder on disk that the tree does not show
// refuses the name too (display names of named nodes name nothing on disk).
String checkNodeName(const String& name, FileSet* parent, Object* self, bool folder, bool onDisk = true);

} // namespace olv::workspace
