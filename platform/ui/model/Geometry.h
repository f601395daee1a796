// Points, sizes, rectangles and colours of the window library, in pixels unless a caller says
// dialog units. Plain values, usable by headless code.
#pragma once

#include <cstdint>

namespace olv::ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Dimension {
    // Negative sizes are not refused here; code that needs a real area has to check for itself, as
    // MemoryImage does.
    int width = 0;
    int height = 0;
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The left and top edges belong to the rectangle, the right and bottom ones do not. With x =
    // 10 and width = 5 the columns 10 to 14 are inside and 15 is outside, so adjoining rectangles
    // share no point, and one of zero width or height contains none.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    // The first column past the rectangle, not its last one.
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// The order is top, left, bottom, right, which matters when the values are given as a braced list.
struct Insets {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// An opaque colour as 0xAARRGGBB.
class Color {
public:
    constexpr Color() = default;
    // Components keep their low eight bits and are not clamped: 256 becomes 0 and -1 becomes 255.
    // The casts come before the shifts so that an alpha of 255 is not shifted into the sign bit of
    // an int.
    constexpr Color(int r, int g, int b, int a = 255)
        : m_argb((static_cast<std::uint32_t>(a & 255) << 24) | (static_cast<std::uint32_t>(r & 255) << 16) |
                 (static_cast<std::uint32_t>(g & 255) << 8) | static_cast<std::uint32_t>(b & 255))
    {}
    // A Windows colour value (0x00BBGGRR), as the callers write marker and text colours.
    static constexpr Color fromColorRef(std::uint32_t bgr)
    {
        // Red is the lowest byte here, so 0x000000FF gives 0xFFFF0000. The top byte is ignored and
        // the result is opaque.
        return Color(static_cast<int>(bgr & 255), static_cast<int>((bgr >> 8) & 255),
                     static_cast<int>((bgr >> 16) & 255));
    }
    // Takes the word as it stands, alpha included, so 0x00FFFFFF stays fully transparent.
    static constexpr Color fromArgb(std::uint32_t argb)
    {
        Color c;
        c.m_argb = argb;
        return c;
    }

    constexpr int getRed() const { return static_cast<int>((m_argb >> 16) & 255); }
    constexpr int getGreen() const { return static_cast<int>((m_argb >> 8) & 255); }
    constexpr int getBlue() const { return static_cast<int>(m_argb & 255); }
    constexpr int getAlpha() const { return static_cast<int>(m_argb >> 24); }
    constexpr std::uint32_t getRGB() const { return m_argb; }
    friend constexpr bool operator==(const Color&, const Color&) = default;

    // Only declared here, because Color is still incomplete inside its own body; the constexpr
    // definitions follow the class.
    static const Color white, lightGray, gray, darkGray, black, red, pink, orange, yellow, green, magenta,
        cyan, blue;

private:
    // Opaque black, so a default Color equals Color::black.
    std::uint32_t m_argb = 0xFF000000;
};

inline constexpr Color Color::white{255, 255, 255};
inline constexpr Color Color::lightGray{192, 192, 192};
inline constexpr Color Color::gray{128, 128, 128};
inline constexpr Color Color::darkGray{64, 64, 64};
inline constexpr Color Color::black{0, 0, 0};
inline constexpr Color Color::red{255, 0, 0};
inline constexpr Color Color::pink{255, 175, 175};
inline constexpr Color Color::orange{255, 200, 0};
inline constexpr Color Color::yellow{255, 255, 0};
inline constexpr Color Color::green{0, 255, 0};
inline constexpr Color Color::magenta{255, 0, 255};
inline constexpr Color Color::cyan{0, 255, 255};
inline constexpr Color Color::blue{0, 0, 255};

// The colours of the system's own controls.
struct SystemColor {
    // Fixed values, not read from the desktop's theme.
    static constexpr Color control{240, 240, 240};
    static constexpr Color controlText{0, 0, 0};
    static constexpr Color window{255, 255, 255};
    static constexpr Color windowText{0, 0, 0};
    static constexpr Color textHighlight{51, 153, 255};
};

} // namespace olv::ui
