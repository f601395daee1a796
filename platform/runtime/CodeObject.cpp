#include "platform/runtime/CodeObject.h"

// The class records of the classes CodeObject.h declares, compiled here once.
template class olv::ClassRecord<olv::ObjectRefCount>;
template class olv::ClassRecord<olv::CodeObject>;
