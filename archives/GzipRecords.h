// The record types of namespace "Gzip" through which the structure view shows a member
// header (RFC 1952; every multi-byte field little-endian): "Header" (10 bytes, with the
// enumeration "GzipOs" for its "os" byte) and "Extra", the optional extra field.
#pragma once

#include "platform/runtime/ObjectFields.h"

namespace olv::archives {

struct GzipRecords {
    ObjectFields* header;
    ObjectFields* extra;
};

// Flag bits of the header's "flags" byte.
namespace gzipflag {
inline constexpr int kText = 1;
inline constexpr int kHeaderCrc = 2;
inline constexpr int kExtra = 4;
inline constexpr int kName = 8;
inline constexpr int kComment = 16;
inline constexpr int kReserved = 0xE0;
} // namespace gzipflag

// The two records, declared and entered into the namespace on first use.
const GzipRecords& gzipRecords();

} // namespace olv::archives
