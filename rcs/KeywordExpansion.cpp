// The keyword expander of RcsExpand.
#include "rcs/RcsExpand.h"

#include "platform/runtime/Path.h"

#include <array>

namespace olv::rcs {

namespace {

// The values are positions in kKeywords below, so both lists must stay in the same order. Counting
// starts at 1 because 0 means no keyword.
enum Keyword {
    kAuthor = 1,
    kDate,
    kHeader,
    kId,
    kLocker,
    kLog,
    kRCSfile,
    kRevision,
    kSource,
    kState,
};

constexpr std::array<std::string_view, 11> kKeywords = {
    "", "Author", "Date", "Header", "Id", "Locker", "Log", "RCSfile", "Revision", "Source", "State",
};

// Expansion modes, as the archive numbers them.
constexpr int kKeyValue = 0;
constexpr int kKeyValueLocker = 1;
constexpr int kKeyOnly = 2;
constexpr int kOld = 4;
constexpr int kBinary = 5;

// logEntry gives an empty entry for a log that starts with this text.
constexpr std::string_view kNoLogPrefix = "checked in with -k by ";

// The last component of an archive name: after the last path separator, else after the
// last ":", else the whole name.
String fileNameOf(const String& name)
{
    int at = Path::getLastSeparatorIndex(name);
    if (at < 0)
        at = name.lastIndexOf(':');
    return at < 0 ? name : name.substring(at + 1);
}

} // namespace

RcsExpand::RcsExpand() = default;

// Without an archive the mode is key and value. Both forms of the name are kept, since Header and
// Source show it whole while Id, RCSfile and Log show its last component.
RcsExpand::RcsExpand(const String& name, DeltaArchive* archive, bool showLocker)
    : m_showLocker(showLocker), m_expand(archive ? archive->getExpand() : kKeyValue),
      m_archiveFileName(fileNameOf(name)), m_archiveName(name)
{}

// Names match in full and by case: "Date" gives 2, "date" gives 0, which expandLine reads as no
// keyword.
int RcsExpand::keywordIndex(std::string_view name)
{
    for (std::size_t i = 1; i < kKeywords.size(); ++i)
        if (kKeywords[i] == name)
            return static_cast<int>(i);
    return 0;
}

bool RcsExpand::isLockerShown(const Delta* delta) const
{
    return !delta->getLockedBy().isEmpty() && (m_showLocker || m_expand == kKeyValueLocker);
}

String RcsExpand::keywordValue(int index, Delta* delta) const
{
    // Header and Id share this form: name, number, date, author, state, and the locker at the end
    // only when it is shown.
    const auto header = [&](const String& name) {
        String value = name + " " + delta->getNumber().toString() + " " + delta->getDateString() + " " +
                       delta->getAuthor() + " " + delta->getState();
        if (isLockerShown(delta))
            value += " " + delta->getLockedBy();
        return value;
    };
    switch (index) {
    case kAuthor:
        return delta->getAuthor();
    case kDate:
        return delta->getDateString();
    case kHeader:
        return header(m_archiveName);
    case kId:
        return header(m_archiveFileName);
    case kLocker:
        return isLockerShown(delta) ? delta->getLockedBy() : String();
    // Log itself yields the file name too; the entry with the revision's message comes from
    // logEntry, which expandLine picks when useLogEntry is set.
    case kLog:
    case kRCSfile:
        return m_archiveFileName;
    case kRevision:
        return delta->getNumber().toString();
    case kSource:
        return m_archiveName;
    case kState:
        return delta->getState();
    default:
        return String();
    }
}

String RcsExpand::logEntry(Delta* delta) const
{
    if (delta->getLog().view().starts_with(kNoLogPrefix))
        return String();
    return "Revision " + delta->getNumber().toString() + " " + delta->getDateString() + " " +
           delta->getAuthor() + " " + delta->getLog();
}

String RcsExpand::expandLine(const String& line, Delta* delta, bool useLogEntry)
{
    // Old and binary texts keep every byte: rewriting values would change binary files.
    if (m_expand == kOld || m_expand == kBinary || line.indexOf('$') < 0)
        return line;
    m_buffer.clear();
    std::string_view rest = line.view();
    std::size_t scan = 0;
    while (!rest.empty()) {
        const std::size_t open = rest.find('$', scan);
        // The shortest keyword is "$Id$", so with fewer than 4 bytes left from the "$" on nothing
        // can match.
        if (open == std::string_view::npos || rest.size() - open < 4)
            break;
        const std::size_t close = rest.find('$', open + 1);
        if (close == std::string_view::npos)
            break;
        // With no colon, find gives npos, which is not below close, so the keyword counts as
        // having no value. A colon after the closing "$" fails the same test.
        const std::size_t colon = rest.find(':', open + 1);
        const bool hasValue = colon < close;
        const std::string_view name = rest.substr(open + 1, (hasValue ? colon : close) - open - 1);
        const int index = keywordIndex(name);
        // Skipped text stays in rest and is copied with the next match or by the last append.
        if (index == 0 || (m_expand == kKeyOnly && !hasValue)) {
            scan = close + 1;
            continue;
        }
        if (m_expand == kKeyOnly) {
            m_buffer.append(rest.substr(0, colon + 1)).push_back('$');
        } else {
            m_buffer.append(rest.substr(0, open + 1));
            // In key and value mode "$Revision: 1.1 $" for revision 1.2 becomes "$Revision: 1.2
            // $": the old value lies before close, so remove_prefix below drops it.
            if (m_expand == kKeyValue || m_expand == kKeyValueLocker)
                m_buffer.append(name).append(": ");
            if (index == kLog && useLogEntry)
                m_buffer.append(logEntry(delta).view());
            else
                m_buffer.append(keywordValue(index, delta).view()).push_back(' ');
            m_buffer.push_back('$');
        }
        // Offsets count from the start of rest, so scan must go back to 0 once the matched part is
        // cut off.
        rest.remove_prefix(close + 1);
        scan = 0;
    }
    m_buffer.append(rest);
    return String(m_buffer);
}

} // namespace olv::rcs
