// Releasing long chains of objects without deep recursion. An object that holds the next link
// of a chain (an expression holding its operand, a block holding its child blocks) hands its
// references here from its destructor: the outermost release on the thread lets them go one
// after the other in a loop, so freeing a chain of any length needs a few stack frames only.
#pragma once

#include "Object.h"

#include <utility>

namespace olv {

// Lets go of the reference now when no release is running on this thread, else once the
// running one is done.
void releaseDeferred(Ref<Object> object);

template <class T>
void releaseDeferred(Ref<T>& ref)
{
    if (T* p = ref.detach())
        releaseDeferred(Ref<Object>::adopt(static_cast<Object*>(p)));
}

} // namespace olv
