// The record types of namespace "Tlb": the 32-bit layouts of the automation structures
// (TYPEATTR, FUNCDESC, VARDESC, TLIBATTR and the structures inside them) that the type-library
// views show field by field, over the bytes os::TypeAttr::toRecord32 and its kin give.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <string_view>

namespace olv::executables {

// Declares the fifteen records and their enumerations once per process; later calls return
// at once.
void registerTlbRecordTypes();
// A record of the namespace by its name ("TypeAttr", "FuncDesc", ...), or none.
ObjectFields* tlbRecord(std::string_view name);

} // namespace olv::executables
