#include "rcs/RcsClasses.h"

#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"

#include "platform/runtime/RuntimeClasses.h"

namespace olv::rcs {

void registerRcsClasses()
{
    // The tree is made of runtime lists and dates, which must be known by name as well.
    registerRuntimeClasses();
    registerClass<Delta>();
    registerClass<Branch>();
    registerClass<MainBranch>();
    registerClass<DeltaArchive>();
    registerErrorClasses();
}

} // namespace olv::rcs
