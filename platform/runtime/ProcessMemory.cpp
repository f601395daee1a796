#include "ProcessMemory.h"

#include <malloc.h>

namespace olv {

void keepFreedMemory()
{
    // Setting either value also stops the library's own adjustment of both.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

} // namespace olv
