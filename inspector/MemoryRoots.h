// The memory roots of the process tree: the memory managers' counters ("Memory Map"), the
// classes with an allocator of their own ("Allocated Objects") and the process's address
// space ("Virtual Memory"). Each is a collection, read anew whenever it opens.
#pragma once

#include "inspector/MemoryMapNodes.h"
#include "inspector/VirtualMemoryNodes.h"
