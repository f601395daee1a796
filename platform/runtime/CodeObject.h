// Bases for objects that are counted but never saved: ObjectRefCount for plain records
// shared by reference, CodeObject for behaviour objects (file-set types, actions, handlers).
#pragma once

#include "Object.h"

namespace olv {

class ObjectRefCount : public Extends<ObjectRefCount, Object> {
public:
    static constexpr const char* s_className = "ObjectRefCount";
};

class CodeObject : public Extends<CodeObject, Object> {
public:
    static constexpr const char* s_className = "CodeObject";
};

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectRefCount>;
extern template class olv::ClassRecord<olv::CodeObject>;
