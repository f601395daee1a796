// OLV_ASSERT states a precondition that only a programming error can break (an index the
// caller checked, a member that must be set by now). A debug build stops at once with the
// condition and its place; a release build writes them to the trace and goes on. Bad input
// never reaches an assertion: readers throw for it.
#pragma once

namespace olv {

[[gnu::cold]] void assertionFailed(const char* condition, const char* file, int line);

} // namespace olv

// A macro, so that the message can name the condition's text and where it stands.
#define OLV_ASSERT(condition) ((condition) ? void(0) : ::olv::assertionFailed(#condition, __FILE__, __LINE__))
