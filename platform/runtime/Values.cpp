#include "Values.h"

#include "ObjectFields.h"
#include "Throwable.h"

#include <bit>
#include <chrono>
#include <random>

namespace olv {

bool Integer::equals(const Object* other) const
{
    auto* i = dynamic_cast<const Integer*>(other);
    return i && i->m_value == m_value;
}

void Integer::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_value", &Integer::m_value);
}

bool Long::equals(const Object* other) const
{
    auto* l = dynamic_cast<const Long*>(other);
    return l && l->m_value == m_value;
}

void Long::declareFields(ObjectFields& fields)
{
    fields.addLong("m_value", &Long::m_value);
}

bool Float::equals(const Object* other) const
{
    auto* f = dynamic_cast<const Float*>(other);
    return f && std::bit_cast<std::uint32_t>(f->m_value) == std::bit_cast<std::uint32_t>(m_value);
}

int Float::hashCode() const
{
    return static_cast<int>(std::bit_cast<std::uint32_t>(m_value));
}

void Float::declareFields(ObjectFields& fields)
{
    fields.addFloat("m_value", &Float::m_value);
}

bool Double::equals(const Object* other) const
{
    auto* d = dynamic_cast<const Double*>(other);
    return d && std::bit_cast<std::uint64_t>(d->m_value) == std::bit_cast<std::uint64_t>(m_value);
}

int Double::hashCode() const
{
    const auto bits = std::bit_cast<std::uint64_t>(m_value);
    return static_cast<int>(bits ^ (bits >> 32));
}

void Double::declareFields(ObjectFields& fields)
{
    fields.addDouble("m_value", &Double::m_value);
}

int Integer::parseInt(const String& text, int radix)
{
    if (radix < 2 || radix > 36)
        throw NumberFormatException(String::format("radix %d out of range", radix));
    const std::string& s = text.str();
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        throw NumberFormatException("For input string: \"" + text + "\"");
    long long value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d = 36;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        if (d >= radix)
            throw NumberFormatException("For input string: \"" + text + "\"");
        value = value * radix + d;
        if (value > 2147483648LL)
            throw NumberFormatException("For input string: \"" + text + "\"");
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        throw NumberFormatException("For input string: \"" + text + "\"");
    return static_cast<int>(value);
}

static String unsignedDigits(std::uint32_t v, int shift)
{
    const unsigned mask = (1u << shift) - 1;
    char buf[33];
    int pos = 33;
    do {
        buf[--pos] = "0123456789abcdef"[v & mask];
        v >>= shift;
    } while (v != 0);
    return String(buf + pos, static_cast<std::size_t>(33 - pos));
}

String Integer::toHexString(int value)
{
    return unsignedDigits(static_cast<std::uint32_t>(value), 4);
}

String Integer::toOctalString(int value)
{
    return unsignedDigits(static_cast<std::uint32_t>(value), 3);
}

String Integer::toBinaryString(int value)
{
    return unsignedDigits(static_cast<std::uint32_t>(value), 1);
}

String Integer::toString(int value, int radix)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    long long v = value;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    char buf[40];
    int pos = 40;
    do {
        buf[--pos] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % radix];
        v /= radix;
    } while (v != 0);
    if (negative)
        buf[--pos] = '-';
    return String(buf + pos, static_cast<std::size_t>(40 - pos));
}

double Math::random()
{
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

std::int64_t System::currentTimeMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace olv
