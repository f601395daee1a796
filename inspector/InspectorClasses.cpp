/*
 * Hands the inspector's node types to the runtime's class registry in one call. A node can also be
 * made by class name, without the pool or memory source its usual constructor sets, so methods of
 * a type added here should test such members before use, as ObjectFixedMemory does when it returns
 * an empty property list.
 */
#include "inspector/InspectorClasses.h"

#include "inspector/MemoryRoots.h"
#include "inspector/MemoryTest.h"
#include "inspector/ProcessObjects.h"

namespace olv::inspector {

void registerInspectorClasses()
{
    registerClass<ProcessObjectBase>();
    registerClass<ProcessObjectCollection>();
    registerClass<ProcessObjectVector>();
    registerClass<ObjectClass>();
    registerClass<ObjectClass2>();
    registerClass<ObjectInterface>();
    registerClass<ObjectComClass>();
    registerClass<ObjectCodeModule>();
    registerClass<ObjectClasses>();
    registerClass<ObjectMemoryMap>();
    registerClass<ObjectShowFixedMemory>();
    registerClass<ObjectShowGlobalMemory>();
    registerClass<ObjectFixedMemoryPool>();
    registerClass<ObjectMemStrings>();
    registerClass<ObjectMemObjects>();
    registerClass<ObjectFixedMemory>();
    registerClass<ObjectMemoryBlock>();
    registerClass<ObjectMemBlocks>();
    registerClass<ObjectAllocatedClasses>();
    registerClass<ObjectHeapMemory>();
    registerClass<ObjectHeapSection>();
    registerClass<ObjectVirtualMemory>();
    registerClass<ObjectVirtualMemoryBlock>();
    registerClass<ObjectMemoryTest>();
}

} // namespace olv::inspector
