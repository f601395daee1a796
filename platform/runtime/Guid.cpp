/*
 * Renders a Guid as braced, zero-padded upper-case hexadecimal; the 38 characters and terminator
 * fit the 40-byte buffer.
 */
#include "Guid.h"

#include <cstdio>

namespace olv {

std::string Guid::toString() const
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

} // namespace olv
