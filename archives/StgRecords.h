// The record types of namespace "Stg" through which the structure view shows a compound
// file: "Header" (512 bytes), "Fat" (one 512-byte table sector) and "DirEntry" (128 bytes),
// with the enumerations "StorageType" and "NodeColor".
#pragma once

#include "platform/runtime/ObjectFields.h"

namespace olv::archives {

struct StgRecords {
    ObjectFields* header;
    ObjectFields* fat;
    ObjectFields* dirEntry;
};

// The three records, declared and entered into the namespace on first use.
const StgRecords& stgRecords();

} // namespace olv::archives
