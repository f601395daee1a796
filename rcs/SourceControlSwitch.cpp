/*
 * Holds one process-wide flag, atomic so that threads may read and set it concurrently.
 */
#include "rcs/SourceControlSwitch.h"

#include <atomic>

namespace olv::rcs {

namespace {
std::atomic<bool> g_enabled = false;
}

bool sourceControlEnabled()
{
    return g_enabled.load();
}

void setSourceControlEnabled(bool enabled)
{
    g_enabled = enabled;
}

} // namespace olv::rcs
