/*
 * Turns a failed OLV_ASSERT into one line of text; NDEBUG, as set for this source, decides whether
 * the caller carries on.
 */
#include "Assert.h"

#include "CodeModule.h"

#include <cstdio>
#include <cstdlib>

namespace olv {

void assertionFailed(const char* condition, const char* file, int line)
{
#ifdef NDEBUG
    globalCodeModule().trace(String::format("assertion failed: %s (%s:%d)\n", condition, file, line));
#else
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
#endif
}

} // namespace olv
