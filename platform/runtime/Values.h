// Boxed values and the small static helpers of the runtime: Integer, Math, System.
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
    static String toBinaryString(int value);
    static String toString(int value, int radix = 10);
    static Ref<Integer> valueOf(int value) { return make<Integer>(value); }

private:
    int m_value = 0;
};

struct Math {
    // A uniformly distributed value in [0, 1).
    static double random();
};

struct System {
    static std::int64_t currentTimeMillis();
};

} // namespace olv
