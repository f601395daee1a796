// Dialog units to pixels as Windows converts them: halves round away from zero, on both sides
// of zero, and the average character width rounds the 52 letters' advance.
#include "platform/ui/model/DialogUnits.h"

#include <gtest/gtest.h>

namespace olv::ui {
namespace {

TEST(DialogUnits, ProductsRoundHalfAwayFromZero)
{
    struct Case {
        int value, numerator, denominator, expected;
    };
    for (const Case& c :
         {Case{2, 1, 4, 1}, Case{-2, 1, 4, -1}, Case{1, 1, 4, 0}, Case{3, 1, 4, 1}, Case{6, 1, 4, 2},
          Case{-6, 1, 4, -2}, Case{7, 13, 8, 11}, Case{4, 13, 8, 7}, Case{-4, 13, 8, -7},
          Case{32767, 40, 4, 327670}, Case{5, 0, 4, 0}, Case{5, 3, 0, 0}, Case{-32768, 17, 8, -69632}})
        EXPECT_EQ(mulDivRound(c.value, c.numerator, c.denominator), c.expected)
            << c.value << " * " << c.numerator << " / " << c.denominator;
    EXPECT_EQ(dialogUnitsToPixels({7, 13}, 50, 14), (Dimension{88, 23}));
}

TEST(DialogUnits, TheAverageWidthRoundsTheLettersAdvance)
{
    EXPECT_EQ(averageCharWidth(337), 6); // 6.48
    EXPECT_EQ(averageCharWidth(338), 7); // 6.5
    EXPECT_EQ(averageCharWidth(389), 7);
    EXPECT_EQ(averageCharWidth(0), 0);
}

} // namespace
} // namespace olv::ui
