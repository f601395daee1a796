/*
 * Runs real programs and checks their output, exit code and failure to start.
 */
#include "testing/Peer.h"

#include <gtest/gtest.h>

namespace olv::testing {
namespace {

TEST(Peer, PassesArgumentsInputAndEnvironmentWithoutAShell)
{
    // $(x) comes back as written, so no shell expanded it.
    PeerResult r = runPeer({"sh", "-c", "printf '%s|' \"$1\" \"$X\"; cat", "-", "a b;$(x)"}, "/", {{"X", "y z"}}, "in");
    EXPECT_EQ(r.out, "a b;$(x)|y z|in");
    EXPECT_EQ(runPeerRaw({"sh", "-c", "echo oops >&2; exit 3"}).exitCode, 3);
    EXPECT_THROW(runPeerRaw({"no-such-program-here"}), std::runtime_error);
}

} // namespace
} // namespace olv::testing
