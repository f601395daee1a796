/*
 * Compares, hashes, prints and parses the boxed numbers, and supplies a random value and the
 * clock. Each box's equals accepts only its own type, and the floating-point boxes compare and
 * hash the same bit pattern so that the two stay in step. Text conversion is done by static
 * functions that need no box. Doubles go through to_chars and from_chars and are then reshaped to
 * Java's notation, while integers are handled digit by digit in a wider type that catches
 * overflow.
 */
#include "Values.h"

#include "ObjectFields.h"
#include "Throwable.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>

namespace olv {

bool Integer::equals(const Object* other) const
{
    // The cast gives null for a null argument or another type, so an Integer never equals a Long
    // of the same value.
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
    // Hashes the bits that equals compares, so equal boxes share a hash.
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
    // Folds in the upper half, since many doubles have a low half of zeros: 1.0 is
    // 0x3FF0000000000000 and hashes to 0x3FF00000.
    return static_cast<int>(bits ^ (bits >> 32));
}

void Double::declareFields(ObjectFields& fields)
{
    fields.addDouble("m_value", &Double::m_value);
}

namespace {

// Java writes magnitudes from 10^-3 up to below 10^7 with a point, others as d.dddE<n>.
constexpr int kFirstPlainExponent = -3;
// 1234567 has exponent 6 and prints as "1234567.0"; 10000000 has exponent 7 and prints as "1.0E7".
constexpr int kLastPlainExponent = 6;

} // namespace

String Double::toString(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // Zero needs its own case because -0.0 < 0 is false, so the sign test further down would lose
    // the minus.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    // The shortest digits that read back to the value, as d.ddde<n>.
    char scientific[40];
    const auto end = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                   std::chars_format::scientific)
                         .ptr;
    std::string digits;
    const char* p = scientific;
    // Collects the digits without the point: 1.25e-02 leaves "125" and exponent -2.
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.')
            digits.push_back(*p);
    int exponent = 0;
    // from_chars does not accept a leading plus, so it is stepped over; a minus is read as part of
    // the number.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);

    std::string out = value < 0 ? "-" : "";
    if (exponent >= kFirstPlainExponent && exponent <= kLastPlainExponent) {
        if (exponent < 0) {
            // "125" with exponent -2 gets one zero after the point: "0.0125".
            out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
        } else {
            // Exponent 3 means four digits before the point, so 1200 pads "12" to "1200" and then
            // adds ".0".
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() < whole)
                digits.resize(whole, '0');
            out.append(digits, 0, whole).append(".");
            out.append(digits.size() > whole ? digits.substr(whole) : std::string("0"));
        }
        return String(out);
    }
    out.push_back(digits[0]);
    out.append(".").append(digits.size() > 1 ? digits.substr(1) : std::string("0"));
    out.append("E").append(std::to_string(exponent));
    return String(out);
}

double Double::parseDouble(std::string_view text)
{
    // Quotes the text as it was passed in, before trimming.
    const auto fail = [&]() -> double {
        throw NumberFormatException("For input string: \"" + String(text) + "\"");
    };
    std::string_view s = text;
    // Control characters count as blanks too. The cast keeps bytes from 0x80 up from looking
    // negative and being trimmed.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The names are matched before a suffix is removed, so "NaNd" is refused. A sign before NaN is
    // accepted and dropped.
    if (s == "NaN")
        return std::nan("");
    if (s == "Infinity")
        return negative ? -HUGE_VAL : HUGE_VAL;
    // One suffix letter at most: "1.5f" leaves "1.5", but "1ff" leaves "1f", which fails the end
    // check.
    if (!s.empty() && (s.back() == 'd' || s.back() == 'D' || s.back() == 'f' || s.back() == 'F'))
        s.remove_suffix(1);
    // Only digits and a point may start what is left (from_chars would take "inf", "nan").
    if (s.empty() || s == "." || !(s.front() == '.' || (s.front() >= '0' && s.front() <= '9')))
        return fail();
    double value = 0;
    const auto [end, error] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (end != s.data() + s.size() || error == std::errc::invalid_argument)
        return fail();
    // Out of range reads as Java reads it: infinity, or zero for an underflow.
    if (error == std::errc::result_out_of_range) {
        const std::size_t e = s.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    // Negating at the end also keeps the sign of zero: "-0" gives -0.0.
    return negative ? -value : value;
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
        // Starts above the largest digit value (35), so a character that is no digit fails the
        // radix test like one that is too large.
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
        // Checking after each digit keeps long input from overflowing the 64-bit value. 2147483648
        // may pass here because, with a minus, it is the smallest int; without one it is refused
        // after the loop.
        if (value > 2147483648LL)
            throw NumberFormatException("For input string: \"" + text + "\"");
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        throw NumberFormatException("For input string: \"" + text + "\"");
    return static_cast<int>(value);
}

// Writes the digits from the back of the buffer, `shift` bits at a time. -1 arrives as 0xFFFFFFFF
// and gives "ffffffff" with shift 4 and "37777777777" with shift 3.
static String unsignedDigits(std::uint32_t v, int shift)
{
    const unsigned mask = (1u << shift) - 1;
    char buf[33];
    int pos = 33;
    // Runs at least once, so zero gives "0".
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

String Integer::toString(int value, int radix)
{
    // A radix out of range falls back to 10 here, whereas parseInt throws.
    if (radix < 2 || radix > 36)
        radix = 10;
    // Widened so that the smallest int can be negated.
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
    // One engine per thread, seeded on that thread's first call, so callers need no lock.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

std::int64_t System::currentTimeMillis()
{
    using namespace std::chrono;
    // Wall-clock time, which can jump when the system clock is set, so it does not suit measuring
    // intervals.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace olv

// The header declares these instantiations extern, so they have to be defined once, here, or users
// of the classes would not link.
template class olv::ClassRecord<olv::Integer>;
template class olv::ClassRecord<olv::Long>;
template class olv::ClassRecord<olv::Float>;
template class olv::ClassRecord<olv::Double>;
