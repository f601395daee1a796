// String and StringBuffer: text as bytes (UTF-8 on this platform, raw bytes from files), with
// the Java-like operations the rest of the system is written against. Indexes are int;
// case-insensitive operations fold ASCII letters only, as the file formats expect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace olv {

class String {
public:
    String() = default;
    String(const char* s) : m_s(s ? s : "") {}
    String(const char* s, std::size_t n) : m_s(s, n) {}
    String(std::string s) : m_s(std::move(s)) {}
    explicit String(std::string_view s) : m_s(s) {}
    String(std::size_t count, char c) : m_s(count, c) {}

    const char* c_str() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }
    std::string_view view() const { return m_s; }
    operator std::string_view() const { return m_s; }
    const char* data() const { return m_s.data(); }

    int length() const { return static_cast<int>(m_s.size()); }
    std::size_t size() const { return m_s.size(); }
    bool isEmpty() const { return m_s.empty(); }
    bool empty() const { return m_s.empty(); }
    // Throws IndexOutOfBoundsException outside 0..length()-1.
    char charAt(int index) const;
    char operator[](int index) const { return charAt(index); }

    bool equals(const String& other) const { return m_s == other.m_s; }
    bool equalsIgnoreCase(const String& other) const;
    int compareTo(const String& other) const;
    int compareToIgnoreCase(const String& other) const;
    bool regionMatches(bool ignoreCase, int offset, const String& other, int otherOffset, int len) const;
    bool startsWith(const String& prefix, int offset = 0) const;
    bool endsWith(const String& suffix) const;
    // -1 when not found; a start outside the text finds nothing.
    int indexOf(char c, int from = 0) const;
    int indexOf(const String& s, int from = 0) const;
    int lastIndexOf(char c) const;
    int lastIndexOf(char c, int from) const;
    int lastIndexOf(const String& s) const;
    // Index of the first character that is one of `chars`, or -1.
    int indexOfAny(const String& chars, int from = 0) const;
    // Throws IndexOutOfBoundsException when the range is not inside the text.
    String substring(int begin) const;
    String substring(int begin, int end) const;
    String toLowerCase() const;
    String toUpperCase() const;
    String trim() const;
    String replace(char from, char to) const;
    String replace(const String& from, const String& to) const;
    int hashCode() const;

    static String valueOf(int v);
    static String valueOf(unsigned v);
    static String valueOf(long long v);
    static String valueOf(unsigned long long v);
    static String valueOf(long v) { return valueOf(static_cast<long long>(v)); }
    static String valueOf(unsigned long v) { return valueOf(static_cast<unsigned long long>(v)); }
    static String valueOf(double v);
    static String valueOf(char c) { return String(1, c); }
    static String valueOf(bool b) { return b ? "true" : "false"; }
    // printf-style formatting into a new String.
    [[gnu::format(printf, 1, 2)]] static String format(const char* fmt, ...);

    String& operator+=(const String& s)
    {
        m_s += s.m_s;
        return *this;
    }
    String& operator+=(const char* s)
    {
        m_s += s;
        return *this;
    }
    String& operator+=(char c)
    {
        m_s += c;
        return *this;
    }

    friend String operator+(String a, const String& b) { return a += b; }
    friend String operator+(String a, const char* b) { return a += b; }
    friend String operator+(const char* a, const String& b) { return String(a) += b; }
    friend String operator+(String a, char b) { return a += b; }
    friend bool operator==(const String& a, const String& b) { return a.m_s == b.m_s; }
    friend bool operator==(const String& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend auto operator<=>(const String& a, const String& b) { return a.m_s <=> b.m_s; }

private:
    std::string m_s;
};

// A growable text buffer, appended to piece by piece.
class StringBuffer {
public:
    explicit StringBuffer(int capacity = 128) { m_s.reserve(capacity > 0 ? capacity : 0); }
    explicit StringBuffer(const String& s) : m_s(s.str()) {}

    StringBuffer& append(const String& s)
    {
        m_s += s.str();
        return *this;
    }
    StringBuffer& append(const char* s)
    {
        m_s += s ? s : "";
        return *this;
    }
    StringBuffer& append(const char* s, std::size_t n)
    {
        m_s.append(s, n);
        return *this;
    }
    StringBuffer& append(char c)
    {
        m_s += c;
        return *this;
    }
    // Appends one character by its Unicode code point, in UTF-8; a code point that is not a
    // character (a surrogate, beyond U+10FFFF) becomes U+FFFD.
    StringBuffer& appendCodePoint(char32_t c);
    // Numbers in decimal, as String::valueOf writes them, without a text of their own.
    StringBuffer& append(int v);
    StringBuffer& append(long long v);
    StringBuffer& append(unsigned v);
    StringBuffer& append(double v) { return append(String::valueOf(v)); }
    StringBuffer& append(bool v) { return append(String::valueOf(v)); }
    StringBuffer& insert(int offset, const String& s);

    int length() const { return static_cast<int>(m_s.size()); }
    void setLength(int n) { m_s.resize(n > 0 ? static_cast<std::size_t>(n) : 0); }
    char charAt(int index) const;
    String toString() const& { return String(m_s); }
    // The text without a copy, from a buffer that is done with: std::move(out).toString().
    String toString() && { return String(std::move(m_s)); }
    const std::string& str() const { return m_s; }

private:
    std::string m_s;
};

} // namespace olv

template <>
struct std::hash<olv::String> {
    std::size_t operator()(const olv::String& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
