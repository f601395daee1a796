/*
 * Runs withoutPoolIndexes over short listings and compares the whole result: a # followed by
 * digits loses them and the padding after them and keeps one space, while a # without digits stays
 * as it is.
 */
#include "testing/JdkToolRuns.h"

#include <gtest/gtest.h>

namespace {

TEST(JdkToolRuns, PoolIndexesAndTheirPaddingAreDropped)
{
    struct Case {
        const char* listing;
        const char* expected;
    };
    const Case cases[] = {
        {"   0: getstatic     #7                  // Field java/lang/System.out\n",
         "   0: getstatic     # // Field java/lang/System.out\n"},
        {"invokevirtual #13,  2\n", "invokevirtual # ,  2\n"},
        {"#1 = Class #2\n", "# = Class # \n"},
        {"# alone, #x and a # at the end #", "# alone, #x and a # at the end #"},
        {"ends with #42", "ends with # "},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(olv::testing::withoutPoolIndexes(c.listing), c.expected) << c.listing;
}

} // namespace
