// The user and the environment of this process.
#pragma once

#include "platform/runtime/String.h"

#include <optional>

namespace olv::os {

// The login name of the effective user (from the password database; $USER when the user has
// no entry there). Revision control records it as the author of a check-in and the holder of
// a lock.
String getUserName();
// The value of an environment variable, or none when it is not set.
std::optional<String> getEnv(const char* name);

} // namespace olv::os
