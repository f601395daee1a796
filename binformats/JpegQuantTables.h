// Reconstruction of JPEG samples: the quantisation tables of the DQT segments, and the
// dequantiser that turns a block of quantised coefficients into 8x8 samples through a
// fixed-point inverse DCT of 9-bit constants.
#pragma once

#include "platform/runtime/Object.h"

#include <array>
#include <cstdint>
#include <vector>

namespace olv::binformats {

class ObjectJpeg;

namespace jpeg {
inline constexpr const char* kInvalidQuantTable = "Invalid quant. table";
inline constexpr const char* kNoQuantTables = "Quant. tables have not been initialized";
} // namespace jpeg

// The four quantisation tables by id, each 64 values in the file's zigzag order.
class JpegQuantTables : public Extends<JpegQuantTables, Object> {
public:
    static constexpr const char* s_className = "JpegQuantTables";

    // The tables of the file's DQT segments as the parser recorded them; none when a table is
    // of a precision other than 8 or 16 bits.
    static Ref<JpegQuantTables> build(const ObjectJpeg& jpeg);
    // The tables from their DQT entries: each a table byte (precision and id) and its values.
    static Ref<JpegQuantTables> build(const std::vector<std::vector<std::uint8_t>>& entries);

    bool isDefined(int id) const { return id >= 0 && id < 4 && m_defined[static_cast<std::size_t>(id)]; }
    const std::array<int, 64>& get(int id) const { return m_tables[static_cast<std::size_t>(id)]; }

private:
    // False for a precision above 16 bits or values cut short.
    bool add(const std::uint8_t* entry, std::size_t available);
    std::array<std::array<int, 64>, 4> m_tables{};
    std::array<bool, 4> m_defined{};
};

class JpegDequantizer : public Extends<JpegDequantizer, Object> {
public:
    static constexpr const char* s_className = "JpegDequantizer";

    // Throws NullPointerException "Quant. tables have not been initialized" for none.
    explicit JpegDequantizer(JpegQuantTables* tables);

    // The 64 samples (0 to 255, natural order) of one block of coefficients in zigzag order,
    // quantised with table `tableId`.
    void dequantizeBlock(const std::int16_t* coefficients, std::int16_t* samples, int tableId) const;
    // The same from the coefficients already dequantised, in natural order.
    void transformBlock(const std::int16_t* dequantized, std::int16_t* samples) const;
    // Table `tableId`'s quantisers (0 to 3) in zigzag order, each times 4, as 16-bit factors:
    // the products of a block's coefficients with these are what is transformed.
    const std::int16_t* getScaled(int tableId) const
    {
        return m_scaled[static_cast<std::size_t>(tableId)].data();
    }

private:
    Ref<JpegQuantTables> m_tables;
    std::array<std::array<std::int16_t, 64>, 4> m_scaled{};
};

// The natural-order position of each zigzag index (ITU T.81 Figure A.6).
extern const std::array<std::uint8_t, 64> kJpegZigzag;

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::JpegQuantTables>;
extern template class olv::ClassRecord<olv::binformats::JpegDequantizer>;
