// Dotted revision and branch numbers (1.4, 1.4.2, 1.4.2.7) held as text. Every comparison
// works field by field on the digit strings, so a field may have any number of digits and
// leading zeros carry no weight (1.02 equals 1.2).
#pragma once

#include "platform/runtime/String.h"

#include <string_view>

namespace olv::rcs {

// The total order of dotted numbers: negative when a sorts first, 0 when equal, positive
// otherwise. A number sorts after every longer number it is a prefix of (1.2 > 1.2.1.1).
// A null pointer counts as the empty number.
int cmpnum(const char* a, const char* b);
int cmpnum(std::string_view a, std::string_view b);

class DotNo {
public:
    DotNo() = default;
    DotNo(const DotNo& other) = default;
    DotNo(const String& text) { assign(text); }
    DotNo(const char* text) { assign(String(text)); }
    ~DotNo() = default;

    DotNo& operator=(const DotNo& other) = default;
    DotNo& operator=(const String& text)
    {
        assign(text);
        return *this;
    }

    // The number of fields: '.' characters plus one, 0 for the empty number.
    int length() const { return m_nLength; }
    bool isEmpty() const { return m_strText.isEmpty(); }
    String toString() const { return m_strText; }
    const String& text() const { return m_strText; }

    // cmpnum of this number and the other.
    int compareTo(const String& other) const;
    int compareTo(const DotNo* other) const;
    // Compares field k (counted from 1) of both numbers only.
    int compareToAt(const DotNo* other, int k) const;
    // Compares the first n fields of both numbers; the side that runs out first is greater.
    int compareToPartial(const DotNo* other, int n) const;

    // The first n fields, without a trailing '.' (the whole text when it has fewer).
    String left(int n) const;
    // The number itself when it names a branch (odd field count), else the branch the
    // revision lies on.
    String leftOdd() const;
    void append(const String& suffix);
    // Adds one to the last field with decimal string arithmetic (1.9 -> 1.10, 1. -> 1.1).
    void increment();

private:
    void assign(const String& text);
    static int countFields(std::string_view text);

    String m_strText;
    int m_nLength = 0;
};

} // namespace olv::rcs
