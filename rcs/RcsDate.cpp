/*
 * Converts between time_t, the dotted date form kept in archives and free-form date text. Free
 * text is split into tokens by scanDate and read by DateParser into a broken-down time, with -1 in
 * each field not given, plus a zone in minutes west of UTC. From these maketime fills the gaps,
 * shifts the fields to UTC and lets tm2time search for the matching time_t. Stored dates take the
 * same path once rcsToDisplayDate has rewritten them with slashes and colons. The inner steps
 * report failure as false, -1 or no result, which parseDate turns into ERcsMisc. The search
 * remembers its last hit per thread.
 */
#include "rcs/RcsDate.h"

#include "rcs/ERcs.h"

#include "platform/runtime/AsciiChar.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace olv::rcs {

namespace {

// Days before each zero-based month in a common year. The thirteenth entry lets daysInMonth
// subtract neighbours for December too: 365 - 334 = 31.
constexpr int kCumulativeDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool isLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero, so a quotient of mixed signs with a remainder is one too
    // high: -30 / 60 gives 0, and the floor is -1. adjzone and difftm need the floor for times
    // before midnight and for negative years.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int daysInMonth(int month, std::int64_t year)
{
    // The month is zero-based and must be 0 to 11, since month + 1 also indexes the table;
    // previousDay and nextDay check this before they call.
    return kCumulativeDays[month + 1] - kCumulativeDays[month] + (month == 1 && isLeapYear(year) ? 1 : 0);
}

bool breakDown(std::time_t t, std::tm& out, bool local)
{
    if (!local && gmtime_r(&t, &out))
        return true;
    return localtime_r(&t, &out) != nullptr;
}

// ---- the word table of the free-form parser ----

enum WordType { kMonth = 1, kWeekday = 2, kZone = 3, kLocalTime = 4, kDaylight = 5, kMeridian = 6 };
// Bits of DateWord::flags. A time word next to a bare number makes that number a time rather than
// a date; a daylight zone adds a 60 minute adjustment to its standard offset.
constexpr int kTimeWord = 2;
constexpr int kDaylightZone = 4;

struct DateWord {
    const char* name;
    // Depends on the type: a zero-based month or weekday, minutes west of UTC for a zone, minutes
    // of adjustment for a daylight word, or the code applyMeridian tests.
    int value;
    int flags;
    int type;
};

// Daylight zones carry the offset of their standard zone: "edt" is 300 like "est", and flag 4
// later takes 60 off. The order of the entries does not matter to lookupWord, because an exact
// match wins and prefixes are counted over the whole table.
constexpr DateWord kWords[] = {
    {"january", 0, 0, kMonth},     {"february", 1, 0, kMonth},   {"march", 2, 0, kMonth},
    {"april", 3, 0, kMonth},       {"may", 4, 0, kMonth},        {"june", 5, 0, kMonth},
    {"july", 6, 0, kMonth},        {"august", 7, 0, kMonth},     {"september", 8, 0, kMonth},
    {"october", 9, 0, kMonth},     {"november", 10, 0, kMonth},  {"december", 11, 0, kMonth},
    {"sunday", 0, 0, kWeekday},    {"monday", 1, 0, kWeekday},   {"tuesday", 2, 0, kWeekday},
    {"wednesday", 3, 0, kWeekday}, {"thursday", 4, 0, kWeekday}, {"friday", 5, 0, kWeekday},
    {"saturday", 6, 0, kWeekday},  {"gmt", 0, 2, kZone},         {"utc", 0, 2, kZone},
    {"cut", 0, 2, kZone},          {"ut", 0, 2, kZone},          {"nzst", -720, 2, kZone},
    {"nzdt", -720, 6, kZone},      {"jst", -540, 2, kZone},      {"kst", -540, 2, kZone},
    {"kdt", -540, 6, kZone},       {"ist", -330, 2, kZone},      {"eet", -120, 2, kZone},
    {"cet", -60, 2, kZone},        {"met", -60, 2, kZone},       {"wet", 0, 2, kZone},
    {"bst", 0, 6, kZone},          {"nst", 210, 2, kZone},       {"ndt", 210, 6, kZone},
    {"ast", 240, 2, kZone},        {"adt", 240, 6, kZone},       {"est", 300, 2, kZone},
    {"edt", 300, 6, kZone},        {"cst", 360, 2, kZone},       {"cdt", 360, 6, kZone},
    {"mst", 420, 2, kZone},        {"mdt", 420, 6, kZone},       {"pst", 480, 2, kZone},
    {"pdt", 480, 6, kZone},        {"akst", 540, 2, kZone},      {"akdt", 540, 6, kZone},
    {"hast", 600, 2, kZone},       {"hadt", 600, 6, kZone},      {"hst", 600, 2, kZone},
    {"lt", 0, 2, kLocalTime},      {"dst", 60, 2, kDaylight},    {"ddst", 120, 2, kDaylight},
    {"am", 1, 2, kMeridian},       {"pm", 2, 2, kMeridian},      {"noon", 12, 2, kMeridian},
    {"midnight", 0, 2, kMeridian},
};
static_assert(std::size(kWords) == 58);

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// An exact match wins; otherwise a prefix of exactly one word.
const DateWord* lookupWord(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower)
        c = asciiLower(c);
    const DateWord* prefixMatch = nullptr;
    int prefixMatches = 0;
    // The scan goes on after a prefix match, both to find a later exact match and to detect
    // ambiguity. "mar" fits march alone, while "ma" fits march and may and is refused; "ut" is
    // found exactly although it also begins "utc".
    for (const DateWord& w : kWords) {
        const std::string_view name(w.name);
        if (name == lower)
            return &w;
        if (name.starts_with(lower)) {
            prefixMatch = &w;
            ++prefixMatches;
        }
    }
    return prefixMatches == 1 ? prefixMatch : nullptr;
}

// ---- the token scanner ----

bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c)
{
    // Characters outside this list that are neither digits nor spaces become part of a word, so a
    // stray ";" makes the whole text fail in lookupWord.
    switch (c) {
    case '(':
    case ')':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
        return true;
    default:
        return false;
    }
}

struct DateToken {
    bool number = false;
    // A view into the scanned text, so tokens must not outlive it. Its length matters to the
    // parser, which tells "0930" (four digits) from "930" (three) though the values are equal.
    std::string_view text; // digits only for numbers, the sign excluded
    int value = 0;
    char sign = 0;   // '+' or '-' for a signed number
    char before = 0; // the preceding delimiter
    char after = 0;  // the character that ends the token (0 at the end of the text)
    const DateWord* word = nullptr;

    bool isUnsigned() const { return number && sign == 0; }
    bool isTimeWord() const { return word && (word->flags & kTimeWord); }
};

// Splits the text into tokens; nothing when a number is too large or a word is unknown.
std::optional<std::vector<DateToken>> scanDate(std::string_view text)
{
    std::vector<DateToken> tokens;
    std::size_t pos = 0;
    std::size_t previousEnd = std::string_view::npos;
    char skippedDelimiter = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // A sign counts as part of a number only when it stands apart from the token before it. In
        // "12:00 -0500" the "-" follows a space and starts an offset; in "2024-01-02" and
        // "gmt+0100" it touches the previous token and is a plain delimiter.
        const bool signedStart = (c == '+' || c == '-') && pos + 1 < text.size() &&
                                 isAsciiDigit(text[pos + 1]) && pos != 0 && pos != previousEnd;
        if (!signedStart && isSpace(c)) {
            ++pos;
            continue;
        }
        if (!signedStart && isDelimiter(c)) {
            skippedDelimiter = c;
            ++pos;
            continue;
        }
        DateToken token;
        // The last delimiter skipped wins, even with spaces around it; without one, the character
        // that ended the previous token is used. The 02 in "01/02" thus gets "/" here.
        token.before = skippedDelimiter ? skippedDelimiter : (tokens.empty() ? 0 : tokens.back().after);
        skippedDelimiter = 0;
        if (signedStart) {
            token.sign = c;
            ++pos;
        }
        const std::size_t start = pos;
        if (isAsciiDigit(text[pos])) {
            token.number = true;
            long long value = 0;
            while (pos < text.size() && isAsciiDigit(text[pos])) {
                value = value * 10 + (text[pos] - '0');
                // Checked after every digit, so the long long cannot overflow however long the run
                // of digits is.
                if (value > INT_MAX)
                    return std::nullopt;
                ++pos;
            }
            token.value = static_cast<int>(value);
        } else {
            while (pos < text.size() && !isAsciiDigit(text[pos]) && !isSpace(text[pos]) &&
                   !isDelimiter(text[pos]))
                ++pos;
            token.word = lookupWord(text.substr(start, pos - start));
            if (!token.word)
                return std::nullopt;
        }
        token.text = text.substr(start, pos - start);
        token.after = pos < text.size() ? text[pos] : 0;
        previousEnd = pos;
        tokens.push_back(token);
    }
    return tokens;
}

// ---- the parser ----

class DateParser {
public:
    explicit DateParser(std::vector<DateToken> tokens) : m_tokens(std::move(tokens))
    {
        // -1 marks a field as not given, because 0 is a real value for months, hours, minutes and
        // weekdays. set() and maketime both rely on this mark.
        m_tm.tm_sec = m_tm.tm_min = m_tm.tm_hour = m_tm.tm_mday = m_tm.tm_mon = m_tm.tm_year = -1;
        m_tm.tm_wday = m_tm.tm_yday = -1;
        m_tm.tm_isdst = -1;
    }

    bool parse()
    {
        if (m_tokens.empty())
            return false;
        // Handlers may consume following tokens by moving m_index on, and the loop then resumes
        // after them. Meridian words are applied last because "pm" may come before or after its
        // hour.
        for (m_index = 0; m_index < m_tokens.size(); ++m_index)
            if (!parseToken(m_tokens[m_index]))
                return false;
        return applyMeridian();
    }
    const std::tm& fields() const { return m_tm; }
    int zone() const
    {
        if (!m_zoneSet)
            return kZoneNone;
        // Undoes the 1440 added when the zone was stored and takes off the daylight minutes: "edt"
        // is held as 1740 with adjustment 60 and comes out as 240 minutes west. Without a zone the
        // adjustment is not used.
        return m_zone - 1440 - (m_adjustment >= 0 ? m_adjustment : 0);
    }

private:
    static bool set(int& field, int value)
    {
        // Each field may be given once; a second value fails the parse, even if it is the same.
        if (field != -1)
            return false;
        field = value;
        return true;
    }
    const DateToken* next() const { return m_index + 1 < m_tokens.size() ? &m_tokens[m_index + 1] : nullptr; }
    const DateToken* take()
    {
        const DateToken* t = next();
        if (t)
            ++m_index;
        return t;
    }

    // Years before 1900 are refused, which also keeps tm_year from ever being stored as -1, the
    // mark for a missing year.
    bool setYear(int n) { return n >= 1900 && set(m_tm.tm_year, n - 1900); }
    bool setTime(int hhmm) { return set(m_tm.tm_hour, hhmm / 100) && set(m_tm.tm_min, hhmm % 100); }

    // "+hhmm" east or "-hhmm" west of UTC, as minutes west; nothing when not of that form.
    static std::optional<int> offsetMinutes(char sign, const DateToken& number)
    {
        // Exactly four digits are required. "+0530" gives 5 * 60 + 30 = 330 and returns -330, the
        // same value as "ist" in the word table; "-0500" gives 300, as "est" does.
        if (number.text.size() != 4 || number.value > 2400 || number.value % 100 >= 60)
            return std::nullopt;
        const int minutes = number.value / 100 * 60 + number.value % 100;
        return sign == '+' ? -minutes : minutes;
    }

    // A "+hhmm" or "-hhmm" right after a zone word adds to that zone.
    bool takeZoneOffset(const DateToken& word)
    {
        // The scanner left the sign as a delimiter because it touches the word, so it is taken
        // from word.after. "est+0100" gives 300 - 60 = 240. A number of other than four digits is
        // left for parseToken to read as usual, while four digits that form no valid offset fail
        // the parse.
        const DateToken* n = next();
        if ((word.after != '+' && word.after != '-') || !n || !n->isUnsigned() || n->text.size() != 4)
            return true;
        const auto minutes = offsetMinutes(word.after, *n);
        if (!minutes)
            return false;
        m_zone += *minutes;
        ++m_index;
        return true;
    }

    bool parseWord(const DateToken& t)
    {
        const DateWord& w = *t.word;
        switch (w.type) {
        case kMonth:
            return set(m_tm.tm_mon, w.value);
        case kWeekday:
            return set(m_tm.tm_wday, w.value);
        case kZone:
            // A zone word after any other zone is refused, whereas a separate signed offset may
            // follow a zone word and replace it: "gmt +0100" parses, "+0100 gmt" does not.
            if (m_zoneSet)
                return false;
            m_zoneSet = true;
            m_zone = w.value + 1440;
            if ((w.flags & kDaylightZone) && !set(m_adjustment, 60))
                return false;
            return takeZoneOffset(t);
        case kLocalTime:
            // Setting the adjustment to 0 claims it, so "lt" cannot be combined with "dst" or
            // "ddst".
            if (m_zoneSet || !set(m_adjustment, 0))
                return false;
            m_zoneSet = true;
            m_zone = kZoneLocal + 1440;
            return takeZoneOffset(t);
        case kDaylight:
            return set(m_adjustment, w.value);
        case kMeridian:
            return set(m_meridian, w.value);
        default:
            return false;
        }
    }

    bool parseToken(const DateToken& t)
    {
        if (t.word)
            return parseWord(t);
        if (t.sign) {
            const auto minutes = offsetMinutes(t.sign, t);
            if (!minutes)
                return false;
            m_zoneSet = true; // replaces a zone given before
            m_zone = *minutes + 1440;
            return true;
        }
        // The number of digits decides how a plain number is read: five or more are a year, three
        // are hmm ("930" is 9:30), four need context, and one or two are an hour before ":" or
        // else a day, month or hour.
        const std::size_t digits = t.text.size();
        if (digits >= 5)
            return setYear(t.value);
        if (digits == 4)
            return parseFourDigits(t);
        if (digits == 3)
            return setTime(t.value);
        if (t.after == ':')
            return parseClock(t);
        return parseDayOrMonth(t);
    }

    bool parseFourDigits(const DateToken& t)
    {
        // Four digits can be a year or hhmm. Whatever is already known decides first, then the
        // character after the number, then the next token; a year is the last resort. "2024 1430"
        // is thus 14:30 in 2024 and "1430 gmt" is a time, but "1430 2024" fails because 1430 is
        // tried as a year.
        if (m_tm.tm_year != -1)
            return setTime(t.value);
        if (m_tm.tm_hour != -1)
            return setYear(t.value);
        if (t.after == ':') {
            if (!setTime(t.value))
                return false;
            const DateToken* s = take();
            return s && s->isUnsigned() && s->text.size() == 2 && set(m_tm.tm_sec, s->value);
        }
        if (t.after == ',' || t.after == '/')
            return setYear(t.value);
        const DateToken* n = next();
        if (n && (n->sign || n->isTimeWord()))
            return setTime(t.value);
        return setYear(t.value);
    }

    // hh:mm, hh:mm:ss or hh:mmss.
    bool parseClock(const DateToken& t)
    {
        if (!set(m_tm.tm_hour, t.value))
            return false;
        // A text ending after "14:" is accepted with the hour alone, and maketime later sets the
        // minutes to 0. In "14:3005" the four digits are split into minute 30 and second 5.
        const DateToken* m = take();
        if (!m)
            return true;
        if (!m->isUnsigned())
            return false;
        if (m->text.size() == 4)
            return set(m_tm.tm_min, m->value / 100) && set(m_tm.tm_sec, m->value % 100);
        if (m->text.size() != 2 || !set(m_tm.tm_min, m->value))
            return false;
        if (m->after != ':')
            return true;
        const DateToken* s = take();
        return s && s->isUnsigned() && s->text.size() == 2 && set(m_tm.tm_sec, s->value);
    }

    enum class Field { Day, Month, Hour, None };

    Field bySeparator(const DateToken& t, char sep) const
    {
        const bool followed = t.after == sep, preceded = t.before == sep;
        const bool dotted = sep == '.';
        // A number between two separators: "2024/01/02" has its year already, so 01 is the month,
        // while in "01/02/2024" the year is still to come and 02 is the day. Dotted dates put the
        // day first, so in "02.01.2024" the 01 is the month.
        if (followed && preceded) {
            if (m_tm.tm_mday != -1)
                return dotted ? Field::Month : Field::Day;
            if (m_tm.tm_year != -1)
                return Field::Month;
            return dotted ? Field::Month : Field::Day;
        }
        if (followed) {
            // Followed only by a separator, the number leads the date: the month with "/" or "-",
            // the day with ".". A month name next overrides this, so 02 in "02-jan-2024" is the
            // day.
            const DateToken* n = next();
            if (n && n->word && n->word->type == kMonth)
                return Field::Day;
            return dotted ? Field::Day : Field::Month;
        }
        // The last number of a date is the day once the month is known, as in "2024/01/02". Cases
        // not settled here return None and fall to the rules in chooseField; the 02 of
        // "2024.01.02" becomes the day there because the month is set.
        if (preceded) {
            if (!dotted && m_tm.tm_mon != -1 && m_tm.tm_mday == -1)
                return Field::Day;
            if (dotted && m_tm.tm_mday != -1 && m_tm.tm_mon == -1)
                return Field::Month;
        }
        return Field::None;
    }

    Field chooseField(const DateToken& t) const
    {
        for (char sep : {'/', '-', '.'})
            if (const Field f = bySeparator(t, sep); f != Field::None)
                return f;
        // No separator helped, so the fields still missing decide. The 5 in "5 pm" is an hour
        // because a time word follows; in "5 jan" it is a day, since month names are not time
        // words.
        if (m_tm.tm_hour != -1)
            return Field::Day;
        if (m_tm.tm_mday != -1)
            return Field::Hour;
        if (m_tm.tm_mon != -1 || t.value > 24)
            return Field::Day;
        const DateToken* n = next();
        if (n && (n->sign || n->isTimeWord()))
            return Field::Hour;
        return Field::Day;
    }

    bool parseDayOrMonth(const DateToken& t)
    {
        if (t.value > 31)
            return false;
        switch (chooseField(t)) {
        case Field::Day:
            return set(m_tm.tm_mday, t.value);
        case Field::Month:
            // Month 0 would read as "no month" and silently take the current one.
            return t.value >= 1 && set(m_tm.tm_mon, t.value - 1);
        case Field::Hour:
            return set(m_tm.tm_hour, t.value);
        default:
            return false;
        }
    }

    bool applyMeridian()
    {
        if (m_meridian == 1 || m_meridian == 2) {
            if (m_tm.tm_hour == -1)
                return m_meridian == 1; // "pm" needs an hour to move
            if (m_tm.tm_hour > 12)
                return false;
            // Hour 12 counts as 0 before "pm" adds 12: "12 am" becomes 0, "12 pm" becomes 12 and
            // "5 pm" becomes 17.
            if (m_tm.tm_hour == 12)
                m_tm.tm_hour = 0;
            if (m_meridian == 2)
                m_tm.tm_hour += 12;
            return true;
        }
        if (m_meridian == 12 || m_meridian == 0) {
            // "noon" and "midnight" name an exact hour, so minutes or seconds other than zero
            // contradict them. "12 midnight" becomes hour 0.
            if ((m_tm.tm_min != -1 && m_tm.tm_min != 0) || (m_tm.tm_sec != -1 && m_tm.tm_sec != 0))
                return false;
            if (m_tm.tm_hour == -1 || m_tm.tm_hour == 12)
                m_tm.tm_hour = m_meridian;
            else if (m_meridian == 0 && (m_tm.tm_hour == 0 || m_tm.tm_hour == 24))
                return false;
        }
        return true;
    }

    std::vector<DateToken> m_tokens;
    std::size_t m_index = 0;
    std::tm m_tm{};
    bool m_zoneSet = false;
    int m_zone = 0;
    int m_adjustment = -1;
    // -1 means no meridian word; 0 cannot serve for that because it is the code of "midnight".
    int m_meridian = -1;
};

// ---- calendar arithmetic ----

void previousDay(std::tm& t)
{
    // The weekday moves with the date, so that maketime can still compare it after the shift to
    // UTC. A weekday that was not given stays -1.
    if (t.tm_wday >= 0)
        t.tm_wday = (t.tm_wday + 6) % 7;
    // Stepping back from 1 March 2024 makes the day 0, so the month becomes February and the day
    // its length, 29. A month out of range returns here, before it could index the day table;
    // tm2time refuses it later.
    if (--t.tm_mday >= 1 || t.tm_mon < 0 || t.tm_mon > 11)
        return;
    if (--t.tm_mon < 0) {
        t.tm_mon = 11;
        --t.tm_year;
    }
    t.tm_mday = daysInMonth(t.tm_mon, std::int64_t(t.tm_year) + 1900);
}

void nextDay(std::tm& t)
{
    if (t.tm_wday >= 0)
        t.tm_wday = (t.tm_wday + 1) % 7;
    // The month test comes first so that daysInMonth is not called with a month outside its table.
    if (t.tm_mon < 0 || t.tm_mon > 11 || ++t.tm_mday <= daysInMonth(t.tm_mon, std::int64_t(t.tm_year) + 1900))
        return;
    t.tm_mday = 1;
    if (++t.tm_mon > 11) {
        t.tm_mon = 0;
        ++t.tm_year;
    }
}

// Shifts broken-down time by at most a day either way.
void adjzone(std::tm& t, int minutes)
{
    if (minutes == 0)
        return;
    // Minutes carry into hours by floor division, leaving 0 to 59. 23:30 plus 300 gives 330
    // minutes, carry 5, hour 28, so 04:30 the next day; 00:30 minus 60 gives -30, carry -1, hour
    // -1, so 23:30 the day before.
    const std::int64_t m = std::int64_t(t.tm_min) + minutes;
    const std::int64_t carry = floorDiv(m, 60);
    std::int64_t hour = t.tm_hour + carry;
    if (hour < 0) {
        hour += 24;
        previousDay(t);
    } else if (hour > 23) {
        hour -= 24;
        nextDay(t);
    }
    t.tm_hour = static_cast<int>(hour);
    t.tm_min = static_cast<int>(m - carry * 60);
}

// Seconds from time b to time a.
std::int64_t difftm(const std::tm& a, const std::tm& b)
{
    // Leap days are counted through the year before each date, because the leap day of the date's
    // own year is already in tm_yday. Both arguments therefore need a correct tm_yday.
    const std::int64_t ay = std::int64_t(a.tm_year) + 1900 - 1, by = std::int64_t(b.tm_year) + 1900 - 1;
    const auto leapDays = [](std::int64_t y) {
        return floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400);
    };
    const std::int64_t days = 365 * (ay - by) + (leapDays(ay) - leapDays(by)) + (a.tm_yday - b.tm_yday);
    return ((days * 24 + (a.tm_hour - b.tm_hour)) * 60 + (a.tm_min - b.tm_min)) * 60 + (a.tm_sec - b.tm_sec);
}

// The last time found for each kind (UTC, local): a near guess for the next search. Kept per
// thread, so concurrent callers cannot disturb each other.
struct SearchStart {
    bool known = false;
    std::time_t time = 0;
    std::tm fields{};
};
thread_local SearchStart g_searchStarts[2];

std::time_t tm2time(std::tm& t, bool local)
{
    if (t.tm_mon < 0 || t.tm_mon > 11)
        return -1;
    // difftm reads tm_yday, so it is computed here from month and day; the extra day applies only
    // from March of a leap year.
    t.tm_yday = kCumulativeDays[t.tm_mon] + t.tm_mday - 1 +
                (t.tm_mon > 1 && isLeapYear(std::int64_t(t.tm_year) + 1900) ? 1 : 0);
    SearchStart& start = g_searchStarts[local ? 1 : 0];
    if (!start.known) {
        if (!breakDown(0, start.fields, local))
            return -1;
        start.time = 0;
        start.known = true;
    }
    std::time_t guess = start.time;
    std::tm found = start.fields;
    // Each round breaks the guess down and moves it by the difference still left. Local time can
    // need more than one round when the UTC offset changes on the way. A local time skipped by a
    // clock change has no match, so the search gives up after seven corrections.
    for (int corrections = 0;; ++corrections) {
        const std::int64_t d = difftm(t, found);
        if (d == 0)
            break;
        if (corrections == 7 || __builtin_add_overflow(guess, d, &guess) || !breakDown(guess, found, local))
            return -1;
    }
    // Stored only after the search has converged, so a failed search leaves the earlier starting
    // point intact.
    start.time = guess;
    start.fields = found;
    // A zero difference does not prove the fields were valid: 30 February 2023 has day of year 60,
    // the same as 2 March. Comparing field by field refuses such dates instead of rolling them
    // over.
    if (found.tm_year != t.tm_year || found.tm_mon != t.tm_mon || found.tm_mday != t.tm_mday ||
        found.tm_hour != t.tm_hour || found.tm_min != t.tm_min || found.tm_sec != t.tm_sec)
        return -1;
    t.tm_wday = found.tm_wday;
    return guess;
}

// Storage form: the year, then two-digit month, day, hour, minute and second.
bool isStorageForm(std::string_view s)
{
    // The part from the first dot on is always 15 characters, with dots at offsets 0, 3, 6, 9 and
    // 12 from it, while the year may have two or more digits. Only the shape is tested; a month of
    // 13 passes here and fails in tm2time.
    const std::size_t dot = s.find('.');
    if (dot == std::string_view::npos || dot < 2 || s.size() != dot + 15)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool separator = i == dot || (i > dot && (i - dot) % 3 == 0);
        if (separator ? s[i] != '.' : !isAsciiDigit(s[i]))
            return false;
    }
    return true;
}

} // namespace

String formatRcsDate(std::time_t t)
{
    std::tm tm{};
    if (!breakDown(t, tm, false) || tm.tm_year < 0)
        throw ERcsMisc(MiscError::BadDate, String::valueOf(static_cast<long long>(t)));
    // Years 1900 to 1999 are stored with two digits and later ones in full: 1999 gives "99", 2024
    // gives "2024". rcsToDisplayDate reverses this, so the two must change together.
    const long long year = tm.tm_year < 100 ? tm.tm_year : tm.tm_year + 1900LL;
    return String::format("%.2lld.%.2d.%.2d.%.2d.%.2d.%.2d", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                          tm.tm_min, tm.tm_sec);
}

String dateToRcsString(const Date* date)
{
    // No date is written as time 0, which gives "70.01.01.00.00.00".
    return formatRcsDate(date ? date->getTimeT() : 0);
}

String rcsToDisplayDate(const String& storage)
{
    const std::string_view s = storage.view();
    if (!isStorageForm(s))
        throw ERcsMisc(MiscError::CannotParseDate, storage);
    const std::size_t dot = s.find('.');
    // A two-digit year belongs to the 1900s: "99.12.31.23.59.58" becomes "1999/12/31 23:59:58".
    // The full year is needed because DateParser would take two digits for a day or month.
    String display(dot == 2 ? "19" : "");
    display += String(s.substr(0, dot));
    display += "/";
    display += String(s.substr(dot + 1, 2));
    display += "/";
    display += String(s.substr(dot + 4, 2));
    display += " ";
    display += String(s.substr(dot + 7, 2));
    display += ":";
    display += String(s.substr(dot + 10, 2));
    display += ":";
    display += String(s.substr(dot + 13));
    return display;
}

std::time_t rcsDateToTime(const String& storage)
{
    return parseDate(rcsToDisplayDate(storage));
}

Ref<Date> parseRcsDate(const String& storage)
{
    const std::time_t seconds = rcsDateToTime(storage);
    // A year of many digits gives a time no Date can hold in milliseconds.
    if (seconds > INT64_MAX / 1000 || seconds < INT64_MIN / 1000)
        throw ERcsMisc(MiscError::BadDate, storage);
    return Date::fromTimeT(seconds);
}

bool partime(std::string_view text, std::tm& fields, int& zone)
{
    auto tokens = scanDate(text);
    if (!tokens)
        return false;
    DateParser parser(std::move(*tokens));
    if (!parser.parse())
        return false;
    // The outputs are written only on success; fields not found in the text are left at -1 for
    // maketime to fill.
    fields = parser.fields();
    zone = parser.zone();
    return true;
}

std::time_t maketime(const std::tm& fields, int zone)
{
    std::tm t = fields;
    const bool local = zone == kZoneLocal;
    // Only fields larger than the largest one given come from the current date; smaller ones take
    // their lowest value. "14:30" means today, "jan" means 1 January of this year, and a year
    // alone means its 1 January.
    if (t.tm_year == -1) {
        std::tm now{};
        if (!breakDown(currentTime(), now, local))
            return -1;
        // Moves the current UTC time into the requested zone, so that "today" is the date there,
        // which near midnight can differ from the UTC date.
        if (!local)
            adjzone(now, -zone);
        t.tm_year = now.tm_year;
        if (t.tm_mon == -1) {
            t.tm_mon = now.tm_mon;
            if (t.tm_mday == -1)
                t.tm_mday = now.tm_mday;
        }
    }
    if (t.tm_mon == -1)
        t.tm_mon = 0;
    if (t.tm_mday == -1)
        t.tm_mday = 1;
    for (int* f : {&t.tm_hour, &t.tm_min, &t.tm_sec})
        if (*f == -1)
            *f = 0;
    if (!local)
        adjzone(t, zone);
    // Saved after adjzone, which moved it along with the date, and before tm2time overwrites it.
    // "mon 2024/01/01 23:00 est" becomes Tuesday 04:00 UTC and matches; a weekday that does not
    // fit the date is refused.
    const int weekday = t.tm_wday;
    const std::time_t result = tm2time(t, local);
    if (result == -1 || (weekday != -1 && weekday != t.tm_wday))
        return -1;
    return result;
}

std::time_t parseDate(const String& text)
{
    std::tm fields{};
    int zone = 0;
    if (!partime(text.view(), fields, zone))
        throw ERcsMisc(MiscError::CannotParseDate, text);
    // A zone above kZoneLocal is replaced by 0, so the fields are read as UTC; kZoneLocal itself
    // is passed on and makes maketime search in local time.
    if (zone > kZoneLocal)
        zone = 0;
    const std::time_t t = maketime(fields, zone);
    if (t == -1)
        throw ERcsMisc(MiscError::BadDate, text);
    return t;
}

std::time_t currentTime()
{
    return Date().getTimeT();
}

} // namespace olv::rcs
