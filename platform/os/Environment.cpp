/*
 * Looks up who the process runs as and what its environment holds.
 */
#include "platform/os/Environment.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace olv::os {

String getUserName()
{
    std::vector<char> buf(4096);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found still null means there is no entry; then, as after an error, USER
    // is tried.
    if (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return String(found->pw_name);
    if (auto user = getEnv("USER"))
        return *user;
    return String();
}

std::optional<String> getEnv(const char* name)
{
    const char* value = ::getenv(name);
    if (!value)
        return std::nullopt;
    return String(value);
}

} // namespace olv::os
