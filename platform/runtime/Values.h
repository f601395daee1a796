// Boxed values and the small static helpers of the runtime: Integer, Long, Float, Double, Math,
// System.
#pragma once

#include "DataObject.h"

#include <cstdint>

namespace olv {

class Integer : public Extends<Integer, DataObject> {
public:
    static constexpr const char* s_className = "Integer";
    Integer() = default;
    explicit Integer(int value) : m_value(value) {}

    int intValue() const { return m_value; }
    bool equals(const Object* other) const override;
    int hashCode() const override { return m_value; }
    String toString() const override { return String::valueOf(m_value); }
    static void declareFields(ObjectFields& fields);

    // Reads an optionally signed integer in the radix (2 to 36). Throws NumberFormatException
    // for empty text, stray characters or a value outside 32 bits.
    static int parseInt(const String& text, int radix = 10);
    // Lower-case digits of the value read as unsigned, as Java prints them.
    static String toHexString(int value);
    static String toOctalString(int value);
    static String toString(int value, int radix = 10);
    static Ref<Integer> valueOf(int value) { return make<Integer>(value); }

private:
    int m_value = 0;
};

class Long : public Extends<Long, DataObject> {
public:
    static constexpr const char* s_className = "Long";
    Long() = default;
    explicit Long(std::int64_t value) : m_value(value) {}

    std::int64_t longValue() const { return m_value; }
    bool equals(const Object* other) const override;
    int hashCode() const override { return static_cast<int>(m_value ^ (m_value >> 32)); }
    String toString() const override { return String::valueOf(static_cast<long long>(m_value)); }
    static void declareFields(ObjectFields& fields);

private:
    std::int64_t m_value = 0;
};

// Floating-point boxes compare by their bits, so a value always equals itself (NaN too) and
// 0.0 differs from -0.0.
class Float : public Extends<Float, DataObject> {
public:
    static constexpr const char* s_className = "Float";
    Float() = default;
    explicit Float(float value) : m_value(value) {}

    float floatValue() const { return m_value; }
    bool equals(const Object* other) const override;
    int hashCode() const override;
    String toString() const override { return String::valueOf(static_cast<double>(m_value)); }
    static void declareFields(ObjectFields& fields);

private:
    float m_value = 0;
};

class Double : public Extends<Double, DataObject> {
public:
    static constexpr const char* s_className = "Double";
    Double() = default;
    explicit Double(double value) : m_value(value) {}

    double doubleValue() const { return m_value; }
    bool equals(const Object* other) const override;
    int hashCode() const override;
    String toString() const override { return toString(m_value); }
    static void declareFields(ObjectFields& fields);

    // The value as Java writes it ("1.0", "0.001", "1.0E7", "9.9E-4", "-0.0", "NaN",
    // "Infinity"), with the fewest digits that read back to the same value.
    static String toString(double value);
    // Reads a decimal or scientific number, "NaN" or "Infinity" (signed, blanks around, an
    // "f" or "d" suffix allowed). Throws NumberFormatException for anything else.
    static double parseDouble(std::string_view text);
    static Ref<Double> valueOf(double value) { return make<Double>(value); }
    static Ref<Double> valueOf(std::string_view text) { return make<Double>(parseDouble(text)); }

private:
    double m_value = 0;
};

struct Math {
    // A uniformly distributed value in [0, 1).
    static double random();
};

struct System {
    static std::int64_t currentTimeMillis();
};

} // namespace olv

extern template class olv::ClassRecord<olv::Integer>;
extern template class olv::ClassRecord<olv::Long>;
extern template class olv::ClassRecord<olv::Float>;
extern template class olv::ClassRecord<olv::Double>;
