// The record type "FileHeader" of namespace "Tar" through which the structure view shows a
// 512-byte tar header: text fields as arrays of "char", numbers as ASCII octal text.
#pragma once

#include "platform/runtime/ObjectFields.h"

namespace olv::archives {

// Declared and entered into the namespace on first use.
ObjectFields* tarFileHeaderRecord();

} // namespace olv::archives
