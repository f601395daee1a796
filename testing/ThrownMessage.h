// The text of the runtime failure a call throws, for tests that check failures by their text.
#pragma once

#include "platform/runtime/Throwable.h"

#include <functional>
#include <string>

namespace olv::testing {

// The message of the Throwable that `run` throws, or "(no exception)".
inline std::string messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Throwable& e) {
        return e.getMessage().str();
    }
    return "(no exception)";
}

} // namespace olv::testing
