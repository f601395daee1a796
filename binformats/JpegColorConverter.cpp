#include "binformats/JpegColorConverter.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cmath>

namespace olv::binformats {

namespace {

constexpr double kFixedOne = 65536.0;

// What one unit of Cb and Cr stands for in B - Y and R - Y (JFIF: 2 (1 - Kb), 2 (1 - Kr)).
constexpr double kCbRange = 1.772;
constexpr double kCrRange = 1.402;

} // namespace

void JpegColorConverter::reverse(const std::uint8_t*, std::uint8_t*, int)
{
    throw Throwable(jpeg::kNotImplemented);
}

void JpegColorConverter::initialize()
{
    const auto& m = m_forward;
    auto minor = [&](int row, int column) {
        const int r0 = row == 0 ? 1 : 0, r1 = row == 2 ? 1 : 2;
        const int c0 = column == 0 ? 1 : 0, c1 = column == 2 ? 1 : 2;
        return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    };
    const double determinant = m[0][0] * minor(0, 0) - m[1][0] * minor(1, 0) + m[2][0] * minor(2, 0);
    if (determinant == 0)
        throw Throwable(jpeg::kConverterInitFailed);
    // inverse[i][j]: output channel i (R, G, B) from input j (Y, B - Y, R - Y).
    double inverse[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inverse[i][j] = ((i + j) % 2 == 0 ? 1 : -1) * minor(j, i) / determinant;
    const double range[3] = {1.0, kCbRange, kCrRange};
    for (std::size_t v = 0; v < 256; ++v)
        for (std::size_t k = 0; k < 3; ++k) {
            // Y passes through with a factor of exactly 1, whatever rounding the inverse has.
            m_tables[0][v][k] = static_cast<std::int32_t>(v) << 16;
            for (std::size_t channel = 1; channel < 3; ++channel) {
                const double value = static_cast<double>(v) - m_offsets[channel];
                m_tables[channel][v][k] = static_cast<std::int32_t>(
                    std::lround(inverse[k][channel] * range[channel] * value * kFixedOne));
            }
        }
    m_separable = true;
    for (std::size_t v = 0; v < 256; ++v) {
        m_separable = m_separable && m_tables[1][v][0] == 0 && m_tables[2][v][2] == 0;
        m_redOfCr[v] = (m_tables[2][v][0] + 0x8000) >> 16;
        m_blueOfCb[v] = (m_tables[1][v][2] + 0x8000) >> 16;
    }
    for (std::size_t i = 0; i < m_clamp.size(); ++i)
        m_clamp[i] = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(i) - kClampBias, 0, 255));
    m_initialized = true;
}

void JpegColorConverter::convert(const std::uint8_t* in, std::uint8_t* out, int pixelCount)
{
    if (!in || !out)
        throw NullPointerException(jpeg::kConverterNoBuffers);
    if (m_componentCount < 3)
        throw Throwable(jpeg::kConverterComponents);
    if (!m_initialized)
        initialize();
    const auto& yTable = m_tables[0];
    const auto& cbTable = m_tables[1];
    const auto& crTable = m_tables[2];
    const std::size_t step = static_cast<std::size_t>(m_componentCount);
    for (std::size_t p = 0; p < static_cast<std::size_t>(pixelCount); ++p) {
        const std::uint8_t* i = in + p * step;
        std::uint8_t* o = out + p * step;
        const auto& y = yTable[i[0]];
        const auto& cb = cbTable[i[1]];
        const auto& cr = crTable[i[2]];
        const std::uint8_t r = clampByte(cr[0] + cb[0] + y[0]);
        const std::uint8_t g = clampByte(cr[1] + cb[1] + y[1]);
        const std::uint8_t b = clampByte(cr[2] + cb[2] + y[2]);
        if (in != out)
            for (std::size_t k = 3; k < step; ++k)
                o[k] = i[k];
        o[0] = r;
        o[1] = g;
        o[2] = b;
    }
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::JpegColorConverter>;
