// The YCbCr to RGB conversion of JPEG pixels: three tables, one per input channel, built on
// first use from the inverse of the forward matrix, and summed per output channel.
#pragma once

#include "platform/runtime/Object.h"

#include <array>
#include <cstdint>

namespace olv::binformats {

namespace jpeg {
inline constexpr const char* kConverterInitFailed = "Initialization failed";
inline constexpr const char* kConverterComponents = "Invalid number of components in color converter";
inline constexpr const char* kConverterNoBuffers =
    "The input and output buffer have not been initialized for YCbCr converter";
inline constexpr const char* kNotImplemented = "Not Implemented";
} // namespace jpeg

class JpegColorConverter : public Extends<JpegColorConverter, Object> {
public:
    static constexpr const char* s_className = "JpegColorConverter";
    explicit JpegColorConverter(int componentCount = 3) : m_componentCount(componentCount) {}

    // Always fails with "Not Implemented".
    virtual void reverse(const std::uint8_t* in, std::uint8_t* out, int pixelCount);
    // Converts `pixelCount` pixels of component-count bytes from Y, Cb, Cr to R, G, B; `in`
    // and `out` may be the same buffer. Further bytes of a pixel are copied unchanged.
    virtual void convert(const std::uint8_t* in, std::uint8_t* out, int pixelCount);

    bool isInitialized() const { return m_initialized; }
    // Whether Cb adds nothing to red nor Cr to blue (after prepared()).
    bool isSeparable() const { return m_separable; }
    // Whether the vector code works out the separable tables' offsets by multiplying, which
    // gives every entry exactly (after prepared()).
    bool isFixedPoint() const { return m_fixedPoint; }
    // This converter with its tables built, for toArgb.
    const JpegColorConverter& prepared()
    {
        if (!m_initialized)
            initialize();
        return *this;
    }
    // What Cb and Cr add to Y for R, G and B, rounded: Y's entries are y * 65536 exactly, so
    // a channel of convert() is the byte level of y plus this. The tables must be built
    // (prepared()).
    std::array<int, 3> offsets(std::uint8_t cb, std::uint8_t cr) const
    {
        const auto& tcb = m_tables[1][cb];
        const auto& tcr = m_tables[2][cr];
        return {(tcr[0] + tcb[0] + 0x8000) >> 16, (tcr[1] + tcb[1] + 0x8000) >> 16,
                (tcr[2] + tcb[2] + 0x8000) >> 16};
    }
    // The same from the three samples of a pixel: Cb adds nothing to red nor Cr to blue, as
    // initialize() checks, so those two offsets come from one table each.
    std::uint32_t toArgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) const
    {
        if (!m_separable)
            return toArgb(y, offsets(cb, cr));
        const int green = (m_tables[1][cb][1] + m_tables[2][cr][1] + 0x8000) >> 16;
        return 0xFF000000u | level(y + m_redOfCr[cr]) << 16 | level(y + green) << 8 |
               level(y + m_blueOfCb[cb]);
    }
    // toArgb of `count` pixels whose samples lie one after another.
    void toArgb(const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr, std::size_t count,
                std::uint32_t* out) const;
    // The same for `rows` such rows, one after another, into rows of `out` `stride` words apart.
    void toArgb(const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr, std::size_t count,
                std::uint32_t* out, std::size_t rows, std::size_t stride) const;
    // The offsets() of `count` Cb and Cr samples into `red`, `green` and `blue` (separable
    // tables, after prepared()).
    void offsetsOf(const std::int16_t* cb, const std::int16_t* cr, std::size_t count, std::int16_t* red,
                   std::int16_t* green, std::int16_t* blue) const;
    // `rows` rows of `count` pixels from Y and those offsets, each laid out row after row, into
    // rows of `out` `stride` words apart, as toArgb(y, offsets) makes each.
    void toArgbWithOffsets(const std::int16_t* y, const std::int16_t* red, const std::int16_t* green,
                           const std::int16_t* blue, std::size_t count, std::uint32_t* out, std::size_t rows,
                           std::size_t stride) const;
    // The pixels of an MCU of two Y blocks across (`verticalFactor` 1: 4:2:2) or of four (2: 4:2:0,
    // left to right, top to bottom; 64 samples each) and one block of offsets per channel, each
    // covering 2 x `verticalFactor` pixels, into rows of `out` `stride` words apart: what
    // toArgbWithOffsets makes of them laid out pixel by pixel.
    void toArgbWithOffsetsHalfWidth(const std::int16_t* y, const std::int16_t* red, const std::int16_t* green,
                                    const std::int16_t* blue, int verticalFactor, std::uint32_t* out,
                                    std::size_t stride) const;
    // A level of Y plus an offset, clamped to a byte: levels()[v] for v from -256 to 511.
    const std::uint8_t* levels() const { return m_clamp.data() + kClampBias; }
    std::uint32_t level(int v) const { return levels()[v]; }
    // One pixel as an opaque 0xAARRGGBB word, the bytes convert() gives for it.
    std::uint32_t toArgb(std::uint8_t y, const std::array<int, 3>& offset) const
    {
        return 0xFF000000u | level(y + offset[0]) << 16 | level(y + offset[1]) << 8 | level(y + offset[2]);
    }

private:
    void initialize();
    // Whether the vector code's fixed-point offsets give every entry of the separable tables.
    bool fixedPointMatchesTables() const;
    // A sum of table entries (1/65536 units) rounded to the nearest byte value.
    static std::uint8_t clampByte(std::int32_t fixed)
    {
        const std::int32_t v = (fixed + 0x8000) >> 16;
        return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }

    int m_componentCount;
    // Rows Y, B - Y, R - Y over columns R, G, B.
    std::array<std::array<double, 3>, 3> m_forward = {
        {{0.299, 0.587, 0.114}, {-0.299, -0.587, 0.886}, {0.701, -0.587, -0.114}}};
    // Cb and Cr are centred on 128.
    std::array<double, 3> m_offsets = {0, 128, 128};
    bool m_initialized = false;
    // Per input channel and value: the R, G and B contributions in 1/65536 units.
    std::array<std::array<std::array<std::int32_t, 3>, 256>, 3> m_tables{};
    // Levels from kClampBias below 0 to well above 255 (a Cb or Cr contribution moves Y by
    // less than 256 either way), each clamped to a byte.
    static constexpr int kClampBias = 384;
    std::array<std::uint8_t, 1024> m_clamp{};
    // The red offset of each Cr and the blue offset of each Cb, when the tables have no other
    // contribution to them.
    bool m_separable = false;
    std::array<int, 256> m_redOfCr{};
    std::array<int, 256> m_blueOfCb{};
    // The separable tables' offsets are worked out by multiplying (see fixedPointMatchesTables).
    bool m_fixedPoint = false;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::JpegColorConverter>;
