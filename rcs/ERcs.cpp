#include "rcs/ERcs.h"

#include "platform/runtime/Archive.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace olv::rcs {

namespace {

// The fixed text of a code, or null for a code outside the table.
const char* tableText(const char* const* table, std::size_t size, int code)
{
    if (code <= 0 || static_cast<std::size_t>(code) >= size)
        return nullptr;
    return table[code];
}

} // namespace

const char* ERcs::what() const noexcept
{
    if (!m_what)
        m_what = getMessage();
    return m_what->c_str();
}

void ERcs::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_message);
    ar.io(m_code);
    forgetText();
}

String EErrno::getMessage() const
{
    static const char* const kTexts[] = {
        nullptr,
        "input error",
        "output error",
        "working directory",
        "spawn I/O redirection",
        "time",
        "non-ASCII character in input",
    };
    if (m_code == 0)
        return m_message;
    const char* text = tableText(kTexts, std::size(kTexts), m_code);
    return text ? text : "unknown error";
}

String ERcsMisc::getMessage() const
{
    switch (m_code) {
    case 0:
        return m_message;
    case 1:
        return "keepdirtemp";
    case 2:
        return "no revisions present";
    case 3:
        return "co failed";
    case 4:
        return "Who are you?  Please setenv LOGNAME.";
    case 5:
        return "too many command arguments";
    case 6:
        return "can't parse date/time: " + m_argument;
    case 7:
        return "bad date/time: " + m_argument;
    case 8:
        return "can't make temporary pathname " + m_argument;
    case 9:
        return m_argument + " failed";
    case 10:
        return m_argument + " isn't a number";
    default:
        return "unknown error";
    }
}

void ERcsMisc::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
}

String ERcsEdit::getMessage() const
{
    static const char* const kTexts[] = {
        nullptr,
        "unexpected EOF in diff output",
        "diff failed",
        "bad diff output line: ",
        "diff line number too large: ",
        "backward deletion in diff output: ",
        "backward insertion in diff output: ",
        "edit script ends prematurely",
        "edit script refers to line past end of file",
    };
    if (m_code == 0)
        return m_message;
    const char* text = tableText(kTexts, std::size(kTexts), m_code);
    if (!text)
        return "unknown error";
    return String(text) + m_argument;
}

void ERcsEdit::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
}

String ERcsLex::getMessage() const
{
    switch (m_code) {
    case 0:
        return m_message;
    case 1:
        return "Delta number corrupted";
    case 2:
        return "Unexpected end of file";
    case 3:
        return "Missing ':' in symbolic name definition";
    case 4:
        return "Missing number in symbolic name definition";
    case 5:
        return "Missing ':' in lock";
    case 6:
        return "Missing number in lock";
    case 7:
        return "Missing delta log";
    case 8:
        return "Duplicate delta log";
    case 9:
    case 16:
        return "Can't find delta for revision " + m_argument;
    case 10:
        return String("Unknown character `") + m_character + "'";
    case 11:
        return "Missing '" + m_argument + "' keyword";
    case 12:
        return "Missing string after '" + m_argument + "' keyword";
    case 13:
        return "Missing ';' after '" + m_argument + "'";
    case 14:
        return m_argument + " isn't a delta number";
    case 15:
        return "Unknown expand mode " + m_argument;
    default:
        return "Unknown error";
    }
}

void ERcsLex::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
    ar.io(m_character);
}

String ERcsArchive::getMessage() const
{
    switch (m_code) {
    case 0:
        return m_message;
    case 1:
        return "Could not find revision " + m_argument;
    case 2:
        return "Invalid symbol name: " + m_argument;
    case 3:
        return "File already checked out";
    case 4:
        return "File already checked out by " + m_argument;
    case 5:
        return "Revision " + m_argument + " locked by " + m_second;
    case 6:
        return "Revision " + m_argument + " is not locked.";
    case 7:
        return "File was not changed. Reverting to the previous version.";
    case 8:
        return "No archive";
    default:
        return "unknown error";
    }
}

void ERcsArchive::serialize(Archive& ar)
{
    Extends::serialize(ar);
    ar.io(m_argument);
    ar.io(m_second);
}

void throwRcsError(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw ERcsMisc(String(buffer));
}

void registerErrorClasses()
{
    registerClass<ERcs>();
    registerClass<EErrno>();
    registerClass<ERcsMisc>();
    registerClass<ERcsEdit>();
    registerClass<ERcsLex>();
    registerClass<ERcsArchive>();
}

} // namespace olv::rcs
