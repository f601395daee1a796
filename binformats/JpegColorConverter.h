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

private:
    void initialize();

    int m_componentCount;
    // Rows Y, B - Y, R - Y over columns R, G, B.
    std::array<std::array<double, 3>, 3> m_forward = {
        {{0.299, 0.587, 0.114}, {-0.299, -0.587, 0.886}, {0.701, -0.587, -0.114}}};
    // Cb and Cr are centred on 128.
    std::array<double, 3> m_offsets = {0, 128, 128};
    bool m_initialized = false;
    // Per input channel and value: the R, G and B contributions in 1/65536 units.
    std::array<std::array<std::array<std::int32_t, 3>, 256>, 3> m_tables{};
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::JpegColorConverter>;
