/*
 * Checks the login name against what `id -un` prints, and that an unset environment variable comes
 * back empty while PATH does not.
 */
#include "platform/os/Environment.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

namespace olv::os {
namespace {

TEST(Environment, UserNameIsTheEffectiveUsersLogin)
{
    const auto r = testing::runPeer({"id", "-un"});
    EXPECT_EQ(getUserName().str() + "\n", r.out);
}

TEST(Environment, UnsetVariablesAreNone)
{
    EXPECT_FALSE(getEnv("OLV_SURELY_NOT_SET_ANYWHERE"));
    ASSERT_TRUE(getEnv("PATH"));
}

} // namespace
} // namespace olv::os
