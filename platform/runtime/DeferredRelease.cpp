#include "DeferredRelease.h"

#include <vector>

namespace olv {

namespace {

// The references waiting on this thread while a release loop runs; none outside the loop.
thread_local std::vector<Ref<Object>>* t_pending = nullptr;

} // namespace

void releaseDeferred(Ref<Object> object)
{
    if (!object)
        return;
    if (t_pending) {
        t_pending->push_back(std::move(object));
        return;
    }
    std::vector<Ref<Object>> pending;
    t_pending = &pending;
    object.reset();
    while (!pending.empty()) {
        Ref<Object> next = std::move(pending.back());
        pending.pop_back();
        next.reset();
    }
    t_pending = nullptr;
}

} // namespace olv
