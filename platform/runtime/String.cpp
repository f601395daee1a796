/*
 * Compares, searches, cuts, rewrites and formats text held as a string of bytes, and builds it up
 * in a buffer. Positions and lengths count bytes and case folding covers ASCII letters only, so an
 * index can fall inside a multi-byte UTF-8 character. Operations that change text work on a copy
 * and leave the receiver as it was, while the buffer is changed in place and returns itself so
 * that calls chain. A search answers -1 when it finds nothing; charAt, substring and insert throw
 * through a shared helper instead.
 */
#include "String.h"

#include "Throwable.h"
#include "Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>

namespace olv {

namespace {

// Folds by arithmetic on A to Z, so the result does not depend on the locale and bytes from 0x80
// up pass unchanged.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

[[noreturn]] void outOfRange(const char* what, long long index, std::size_t size)
{
    throw IndexOutOfBoundsException(
        String::format("%s: index %lld outside text of length %zu", what, index, size));
}

} // namespace

char String::charAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_s.size())
        outOfRange("charAt", index, m_s.size());
    return m_s[static_cast<std::size_t>(index)];
}

bool String::equalsIgnoreCase(const String& other) const
{
    // Folding never changes a length, so texts of different sizes are told apart without looking
    // at their bytes.
    return m_s.size() == other.m_s.size() && compareToIgnoreCase(other) == 0;
}

int String::compareTo(const String& other) const
{
    // compare() promises only a sign, which is reduced here to -1, 0 or 1.
    const int c = m_s.compare(other.m_s);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int String::compareToIgnoreCase(const String& other) const
{
    const std::size_t n = std::min(m_s.size(), other.m_s.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared unsigned, so that bytes from 0x80 up sort after ASCII even where char is
        // signed. This matches the order of compareTo.
        const auto a = static_cast<unsigned char>(lower(m_s[i]));
        const auto b = static_cast<unsigned char>(lower(other.m_s[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The common part is equal, so the shorter text sorts first: "abc" against "ABCD" gives -1.
    if (m_s.size() == other.m_s.size())
        return 0;
    return m_s.size() < other.m_s.size() ? -1 : 1;
}

bool String::regionMatches(bool ignoreCase, int offset, const String& other, int otherOffset, int len) const
{
    // A negative length with valid offsets counts as a match of nothing; a negative offset never
    // matches.
    if (offset < 0 || otherOffset < 0 || len < 0)
        return len <= 0 && offset >= 0 && otherOffset >= 0;
    // The sums are made in size_t, where two large int values cannot overflow as they would in
    // int.
    if (static_cast<std::size_t>(offset) + len > m_s.size() ||
        static_cast<std::size_t>(otherOffset) + len > other.m_s.size())
        return false;
    for (int i = 0; i < len; ++i) {
        char a = m_s[offset + i], b = other.m_s[otherOffset + i];
        if (ignoreCase) {
            a = lower(a);
            b = lower(b);
        }
        if (a != b)
            return false;
    }
    return true;
}

bool String::startsWith(const String& prefix, int offset) const
{
    return regionMatches(false, offset, prefix, 0, prefix.length());
}

bool String::endsWith(const String& suffix) const
{
    // The size test must come first: it keeps the subtraction from wrapping when the suffix is
    // longer than the text.
    return suffix.m_s.size() <= m_s.size() &&
           m_s.compare(m_s.size() - suffix.m_s.size(), suffix.m_s.size(), suffix.m_s) == 0;
}

int String::indexOf(char c, int from) const
{
    if (from < 0)
        from = 0;
    if (static_cast<std::size_t>(from) >= m_s.size())
        return -1;
    const auto pos = m_s.find(c, static_cast<std::size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int String::indexOf(const String& s, int from) const
{
    if (from < 0)
        from = 0;
    // The end itself is a valid start here, unlike in the search for a char, because empty text
    // can be found there: in "abc", "" from 3 answers 3 and from 4 answers -1.
    if (static_cast<std::size_t>(from) > m_s.size())
        return -1;
    const auto pos = m_s.find(s.m_s, static_cast<std::size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int String::lastIndexOf(char c) const
{
    const auto pos = m_s.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int String::lastIndexOf(char c, int from) const
{
    if (from < 0)
        return -1;
    // Finds the last match at or before `from`: in "banana", 'a' from 4 answers 3. A start past
    // the end searches the whole text.
    const auto pos = m_s.rfind(c, static_cast<std::size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int String::lastIndexOf(const String& s) const
{
    const auto pos = m_s.rfind(s.m_s);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int String::indexOfAny(const String& chars, int from) const
{
    if (from < 0)
        from = 0;
    if (static_cast<std::size_t>(from) >= m_s.size())
        return -1;
    const auto pos = m_s.find_first_of(chars.m_s, static_cast<std::size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

String String::substring(int begin) const
{
    return substring(begin, length());
}

String String::substring(int begin, int end) const
{
    // The end is exclusive, so begin == end gives empty text. Once the first two tests pass, end
    // cannot be negative and its cast keeps the value.
    if (begin < 0 || end < begin || static_cast<std::size_t>(end) > m_s.size())
        outOfRange("substring", begin < 0 ? begin : end, m_s.size());
    return String(m_s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

String String::toLowerCase() const
{
    std::string s = m_s;
    std::transform(s.begin(), s.end(), s.begin(), lower);
    return String(std::move(s));
}

String String::toUpperCase() const
{
    std::string s = m_s;
    std::transform(s.begin(), s.end(), s.begin(), upper);
    return String(std::move(s));
}

String String::trim() const
{
    std::size_t b = 0, e = m_s.size();
    // Strips spaces and control bytes, that is 0 to 32. Without the unsigned cast, bytes of UTF-8
    // characters could be negative and would be stripped too.
    while (b < e && static_cast<unsigned char>(m_s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(m_s[e - 1]) <= ' ')
        --e;
    return String(m_s.substr(b, e - b));
}

String String::replace(char from, char to) const
{
    std::string s = m_s;
    std::replace(s.begin(), s.end(), from, to);
    return String(std::move(s));
}

String String::replace(const String& from, const String& to) const
{
    // Empty text is found at each position without moving `pos`, so the loop below would not end.
    if (from.isEmpty())
        return *this;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = m_s.find(from.m_s, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += to.m_s;
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        pos = hit + from.m_s.size();
    }
    out.append(m_s, pos, std::string::npos);
    return String(std::move(out));
}

int String::hashCode() const
{
    // Unsigned arithmetic lets the hash wrap without undefined behaviour. "ab" gives 31 * 97 + 98
    // = 3105.
    std::uint32_t h = 0;
    for (char c : m_s)
        h = 31 * h + static_cast<unsigned char>(c);
    return static_cast<int>(h);
}

String String::valueOf(int v)
{
    return String(std::to_string(v));
}

String String::valueOf(unsigned v)
{
    return String(std::to_string(v));
}

String String::valueOf(long long v)
{
    return String(std::to_string(v));
}

String String::valueOf(unsigned long long v)
{
    return String(std::to_string(v));
}

String String::valueOf(double v)
{
    char buf[64];
    // Kept for NaN, which equals nothing and so never leaves the loop below early. Seventeen
    // significant digits restore a finite double; 0.1 already returns at precision 1.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    // Prefer the shortest text that reads back to the same value.
    for (int precision = 1; precision <= 17; ++precision) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, v);
        if (std::strtod(shorter, nullptr) == v)
            return String(shorter);
    }
    return String(buf);
}

String String::format(const char* fmt, ...)
{
    // Most texts fit a small buffer: formatted once there; a longer one is formatted again
    // into a string of its length.
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass takes the copy and `args` stays
    // fresh for a second.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return String();
    }
    // n leaves out the terminator: 255 characters still fit the buffer, 256 need the second pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(args);
        return String(std::string(small, static_cast<std::size_t>(n)));
    }
    std::string s(static_cast<std::size_t>(n), '\0');
    // The extra 1 is for the terminator, which lands on the string's own closing zero.
    std::vsnprintf(s.data(), s.size() + 1, fmt, args);
    va_end(args);
    return String(std::move(s));
}

namespace {

template <class Number>
void appendDecimal(std::string& out, Number v)
{
    // A 64-bit value takes at most 20 characters with its sign, so to_chars cannot run out of
    // room. It writes no terminator, hence the append by length.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

} // namespace

StringBuffer& StringBuffer::append(int v)
{
    appendDecimal(m_s, v);
    return *this;
}

StringBuffer& StringBuffer::append(long long v)
{
    appendDecimal(m_s, v);
    return *this;
}

StringBuffer& StringBuffer::append(unsigned v)
{
    appendDecimal(m_s, v);
    return *this;
}

StringBuffer& StringBuffer::appendCodePoint(char32_t c)
{
    // Surrogates and values above 0x10FFFF have no valid UTF-8 form and become the replacement
    // character U+FFFD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    appendUtf8(m_s, c);
    return *this;
}

StringBuffer& StringBuffer::insert(int offset, const String& s)
{
    // An offset equal to the length is allowed and appends, one further than charAt accepts.
    if (offset < 0 || static_cast<std::size_t>(offset) > m_s.size())
        outOfRange("insert", offset, m_s.size());
    m_s.insert(static_cast<std::size_t>(offset), s.str());
    return *this;
}

char StringBuffer::charAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_s.size())
        outOfRange("charAt", index, m_s.size());
    return m_s[static_cast<std::size_t>(index)];
}

} // namespace olv
