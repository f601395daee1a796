// A class as a table: its declared field list and one row per given instance, each field's
// value as an object (the held object, else its text), written as a table archive.
#pragma once

#include "database/ArchivedTable.h"

#include <vector>

namespace olv::inspector {

Ref<database::ArchivedTable> archiveClass(const ClassHelper& cls, const std::vector<Object*>& instances);

// The archive's bytes, written to a temporary file beside `path` and renamed over it, so that
// a failed write leaves any earlier file whole. Throws IOException.
void saveClassArchive(const ClassHelper& cls, const std::vector<Object*>& instances, const String& path);

// The live instances of a class with a pool of its own, oldest block last; none for a class
// whose objects share the global size classes, which do not tell one class from another.
std::vector<Object*> liveInstances(const ClassHelper& cls);

} // namespace olv::inspector
