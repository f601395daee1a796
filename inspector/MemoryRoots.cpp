/*
 * Instantiates the class records of the tree's three memory root nodes.
 */
#include "inspector/MemoryRoots.h"

template class olv::ClassRecord<olv::inspector::ObjectMemoryMap>;
template class olv::ClassRecord<olv::inspector::ObjectAllocatedClasses>;
template class olv::ClassRecord<olv::inspector::ObjectVirtualMemory>;
