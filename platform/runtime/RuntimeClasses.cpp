/*
 * Enters the classes of the object runtime into the class registry in one call, some singly
 * through registerClass and others through register functions of their own.
 */
#include "RuntimeClasses.h"

#include "CodeObject.h"
#include "Collections.h"
#include "Date.h"
#include "HashTable.h"
#include "ObjectFields.h"
#include "ObjectProperties.h"
#include "ObjectProps.h"
#include "Streams.h"
#include "SystemClasses.h"
#include "Throwable.h"
#include "TokenizeObject.h"
#include "Types.h"
#include "Values.h"

namespace olv {

void registerRuntimeClasses()
{
    // The root class too, so that a search for the classes derived from "Object" finds it.
    Object::staticClass().registerClass();
    registerClass<ObjectRefCount>();
    registerClass<CodeObject>();
    registerClass<DataObject>();
    registerClass<Date>();
    registerClass<Integer>();
    registerClass<Long>();
    registerClass<Float>();
    registerClass<Double>();
    registerClass<ObjectFields>();
    registerClass<ClassFieldInfo>();
    registerClass<ArchiveException>();
    // From here on the work is passed to other register functions. A class that none of them
    // covers needs its own registerClass line above.
    registerThrowableClasses();
    registerTypeClasses();
    registerCollectionClasses();
    registerObjectPropClasses();
    registerHashTableClasses();
    registerStreamClasses();
    registerRecordClasses();
    registerObjectPropertiesClasses();
    registerTokenClasses();
    registerSystemClasses();
}

} // namespace olv
