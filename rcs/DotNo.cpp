/*
 * Orders, cuts and counts up dotted numbers as text, without turning a field into an integer, so
 * no field can overflow. The comparisons walk both texts with a FieldCursor, which yields a
 * field's digits without leading zeros, and let compareRuns order each pair. They differ in what a
 * missing field means, so they are not interchangeable. DotNo keeps its field count beside the
 * text, and whatever changes the text must keep the two in step.
 */
#include "rcs/DotNo.h"

#include "platform/runtime/AsciiChar.h"

#include <algorithm>

namespace olv::rcs {

namespace {

// A cursor over one text that walks it field by field.
struct FieldCursor {
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    char current() const { return atEnd() ? '\0' : text[pos]; }
    // The next field's digits without leading zeros; the cursor moves past them.
    std::string_view takeRun()
    {
        // "007" yields "7" and "0" yields an empty run, so a zero field equals an empty one. The
        // cursor stops at the '.', which the caller has to step over.
        while (pos < text.size() && text[pos] == '0')
            ++pos;
        std::size_t n = 0;
        while (pos + n < text.size() && isAsciiDigit(text[pos + n]))
            ++n;
        const std::string_view run = text.substr(pos, n);
        pos += n;
        return run;
    }
};

// Orders two digit runs without leading zeros: the shorter run is the smaller number.
int compareRuns(std::string_view a, std::string_view b)
{
    // This makes 10 greater than 9; for runs of equal length, character order is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Skips `fields` fields by scanning past that many '.' characters.
std::size_t skipFields(std::string_view text, int fields)
{
    // For "1.4.2" and two fields the answer is 4, the place of the "2". A text with too few fields
    // gives its end.
    std::size_t pos = 0;
    for (int i = 0; i < fields && pos < text.size(); ++i) {
        const std::size_t dot = text.find('.', pos);
        pos = dot == std::string_view::npos ? text.size() : dot + 1;
    }
    return pos;
}

} // namespace

int cmpnum(std::string_view a, std::string_view b)
{
    FieldCursor ca{a}, cb{b};
    for (;;) {
        if (ca.atEnd())
            return static_cast<unsigned char>(cb.current());
        if (cb.atEnd())
            return -1;
        if (const int c = compareRuns(ca.takeRun(), cb.takeRun()); c != 0)
            return c;
        // Steps over whatever character ended the run, not just a '.', so each round moves on and
        // the loop ends on malformed text too.
        if (!ca.atEnd())
            ++ca.pos;
        if (!cb.atEnd())
            ++cb.pos;
    }
}

int cmpnum(const char* a, const char* b)
{
    return cmpnum(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}

int DotNo::countFields(std::string_view text)
{
    if (text.empty())
        return 0;
    return static_cast<int>(std::count(text.begin(), text.end(), '.')) + 1;
}

void DotNo::assign(const String& text)
{
    m_strText = text;
    m_nLength = countFields(m_strText.view());
}

int DotNo::compareTo(const String& other) const
{
    return cmpnum(m_strText.view(), other.view());
}

int DotNo::compareTo(const DotNo* other) const
{
    return cmpnum(m_strText.view(), other ? other->m_strText.view() : std::string_view());
}

// A missing field reads as an empty run and so as zero: at field 3, 1.4 is less than 1.4.2, the
// reverse of what cmpnum says.
int DotNo::compareToAt(const DotNo* other, int k) const
{
    const std::string_view otherText = other ? other->m_strText.view() : std::string_view();
    FieldCursor ca{m_strText.view(), skipFields(m_strText.view(), k - 1)};
    FieldCursor cb{otherText, skipFields(otherText, k - 1)};
    return compareRuns(ca.takeRun(), cb.takeRun());
}

int DotNo::compareToPartial(const DotNo* other, int n) const
{
    // This side is tested first, so two empty numbers give 1 and not 0.
    if (m_strText.isEmpty())
        return 1;
    if (!other || other->m_strText.isEmpty())
        return -1;
    FieldCursor ca{m_strText.view()}, cb{other->m_strText.view()};
    // Each round consumes one of the n fields, so a malformed text cannot keep it going.
    for (;;) {
        if (ca.atEnd())
            return 1;
        if (cb.atEnd())
            return -1;
        if (const int c = compareRuns(ca.takeRun(), cb.takeRun()); c != 0)
            return c;
        // The count is checked before either end is, so 1.4 and 1.4.2 are equal for n = 2, while
        // for n = 3 the next round finds 1.4 used up and returns 1.
        if (--n <= 0)
            return 0;
        if (ca.current() == '.')
            ++ca.pos;
        if (cb.current() == '.')
            ++cb.pos;
    }
}

String DotNo::left(int n) const
{
    const std::string_view text = m_strText.view();
    std::size_t end = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t dot = text.find('.', end);
        if (dot == std::string_view::npos)
            return m_strText;
        if (i == n - 1)
            return String(text.substr(0, dot));
        end = dot + 1;
    }
    return String();
}

String DotNo::leftOdd() const
{
    if (m_nLength % 2 == 1)
        return m_strText;
    return left(m_nLength - 1);
}

void DotNo::append(const String& suffix)
{
    assign(m_strText + suffix);
}

void DotNo::increment()
{
    const std::string& text = m_strText.str();
    std::string tail;
    std::size_t i = text.size();
    // Trailing nines become zeros and carry to the left: 1.19 turns into 1.2 plus "0", so 1.20.
    while (i > 0 && text[i - 1] == '9') {
        tail.insert(tail.begin(), '0');
        --i;
    }
    std::string result;
    if (i > 0 && isAsciiDigit(text[i - 1])) {
        result = text.substr(0, i - 1);
        result += static_cast<char>(text[i - 1] + 1);
    } else {
        // The carry has reached a '.' or the start of the text, so the field grows by a digit: 1.9
        // becomes "1." + "1" + "0".
        result = text.substr(0, i);
        result += '1';
    }
    result += tail;
    m_strText = String(std::move(result));
    // No '.' is ever added here, so the count changes only when the empty number becomes "1".
    if (m_nLength == 0)
        m_nLength = countFields(m_strText.view());
}

} // namespace olv::rcs
