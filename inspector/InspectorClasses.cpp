#include "inspector/InspectorClasses.h"

#include "inspector/MemoryRoots.h"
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
    registerClass<ObjectAllocatedClasses>();
    registerClass<ObjectVirtualMemory>();
}

} // namespace olv::inspector
