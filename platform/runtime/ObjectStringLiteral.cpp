#include "platform/runtime/ObjectStringLiteral.h"

// The class records of the classes ObjectStringLiteral.h declares, compiled here once.
template class olv::ClassRecord<olv::ObjectStringLiteral>;
