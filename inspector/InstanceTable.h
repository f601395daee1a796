// The rows of the instance table: one row per element in use of a class's own pool (or of one
// block), one cell per declared field read from the element, and the allocation site when the
// pool records it. A field bound to a member is read through the member; a field placed at an
// offset is read from a checked copy of the element's bytes, and only when it lies inside the
// element, so no field list reads past an element.
#pragma once

#include "inspector/MemorySource.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::inspector {

// The fields of a row: the class's own declared fields, then each base class's, up the chain.
std::vector<ClassFieldInfo*> instanceFields(const ClassHelper& cls);
// Whether the class has a pool of its own that records allocation sites.
bool recordsSites(const ClassHelper& cls, const MemorySource& memory = runtimeMemory());
// "Object", the field names, then "File Name", "Line" and "Pointer" when sites are recorded.
Ref<VectorString> instanceTitles(const ClassHelper& cls, const MemorySource& memory = runtimeMemory());
// The cells of one element (a live object, or an ObjectReference to the element's address):
// the class's text of the instance, one cell per field ("?" for a field that cannot be read),
// and for a recorded element its file name, line and address. Without a class, the element's
// own class. A raw element is read as far as the elements of `pool` (the class's own pool when
// none is given) reach.
Ref<VectorObject> instanceRow(const ClassHelper* cls, Object* element,
                              const MemorySource& memory = runtimeMemory(), PoolHandle pool = nullptr);
// The text a cell of a field shows when it cannot be read.
inline constexpr const char* kUnreadableCell = "?";

} // namespace olv::inspector
