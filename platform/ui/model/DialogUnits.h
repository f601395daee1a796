// Dialog units, the coordinates of dialog templates and forms, to pixels as Windows converts
// them: a horizontal unit is a quarter of the font's average character width, a vertical unit
// an eighth of its height, and each product is rounded half away from zero as MulDiv rounds.
// Every form uses this one rule, whatever built it.
#pragma once

#include "platform/ui/model/Geometry.h"

#include <cstdint>
#include <cstdlib>

namespace olv::ui {

// The letters whose advance gives the average character width.
inline constexpr const char* kDialogBaseLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The font's base units in pixels.
struct DialogBaseUnits {
    int x = 0; // average character width
    int y = 0; // ascent + descent
};

// The average character width from the advance of the 52 letters, rounded as Windows does.
inline int averageCharWidth(int lettersAdvance)
{
    return (lettersAdvance + 26) / 52;
}

// value * numerator / denominator, rounded half away from zero; 0 for a zero denominator.
inline int mulDivRound(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return 0;
    const std::int64_t product = std::int64_t{value} * numerator;
    const std::int64_t magnitude =
        (std::llabs(product) + std::llabs(denominator) / 2) / std::llabs(denominator);
    const bool negative = (product < 0) != (denominator < 0);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

inline Dimension dialogUnitsToPixels(DialogBaseUnits base, int x, int y)
{
    return {mulDivRound(x, base.x, 4), mulDivRound(y, base.y, 8)};
}

// The inverse: pixels to the dialog units nearest them.
inline Dimension pixelsToDialogUnits(DialogBaseUnits base, int x, int y)
{
    return {mulDivRound(x, 4, base.x), mulDivRound(y, 8, base.y)};
}

} // namespace olv::ui
