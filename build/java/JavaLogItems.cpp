/*
 * Sorts one line of compiler output by its colons and builds the log item that fits. The text
 * before the first colon is compared with the fixed heads, then the text between the first two
 * colons is tried as a line number, and a line that passes neither test becomes a plain item. The
 * cutting is done on views into the caller's line, so a typed item copies just the pieces it
 * keeps, while a plain item takes the whole line over.
 */
#include "build/java/JavaLogItems.h"

#include "platform/runtime/AsciiChar.h"

#include <string_view>

namespace olv::build {

namespace {

std::string_view trimBoth(std::string_view s)
{
    s = trimLeadingSpacesAndTabs(s);
    while (!s.empty() && isSpaceOrTab(s.back()))
        s.remove_suffix(1);
    return s;
}

// A line number as javac writes it: 1 to 9 decimal digits, so that it fits an int.
bool parseLineNumber(std::string_view digits, int& line)
{
    // Nine digits reach at most 999999999, below the int limit of 2147483647, so the loop cannot
    // overflow. `line` is written only on success.
    if (digits.empty() || digits.size() > 9)
        return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    line = value;
    return true;
}

} // namespace

String JavaErrorLogItem::toString() const
{
    return "Error in " + m_fileName + " line " + String::valueOf(m_lineNumber) + " : " + m_text;
}

Ref<app::LogItem> parseCompilerLine(String line)
{
    const std::string_view text = line.view();
    // A plain item takes the line over; `text` is not read after that.
    const auto plain = [&] {
        return make<app::LogItem>(std::move(line));
    };
    std::size_t first = text.find(':');
    if (first == std::string_view::npos)
        return plain();
    // "C:\src\A.java:3: ..." names a file on a drive: its head goes on to the next colon.
    if (first == 1) {
        first = text.find(':', 2);
        if (first == std::string_view::npos)
            return plain();
    }
    const std::string_view head = trimLeadingSpacesAndTabs(text.substr(0, first));
    const std::string_view rest = text.substr(first + 1);
    // The heads are tested before the number: "Note:3: x" would otherwise become an error in a
    // file called "Note".
    if (head == "Note")
        return make<NoteLogItem>(String(trimBoth(rest)));
    if (head == "symbol")
        return make<SymbolLogItem>(String(trimBoth(rest)));
    if (head == "location")
        return make<LocationLogItem>(String(trimBoth(rest)));
    const std::size_t second = text.find(':', first + 1);
    int number = 0;
    // The digits are not trimmed, so "A.java: 3: x", with a blank before the 3, stays a plain
    // item.
    if (second == std::string_view::npos ||
        !parseLineNumber(text.substr(first + 1, second - first - 1), number))
        return plain();
    const std::string_view message = trimLeadingSpacesAndTabs(text.substr(second + 1));
    // On a message shorter than 8 characters substr gives what there is, so an empty message is
    // simply an error. The "warning:" prefix stays in the item's text.
    if (message.substr(0, 8) == "warning:")
        return make<JavaWarningLogItem>(String(head), number, String(message));
    return make<JavaErrorLogItem>(String(head), number, String(message));
}

void registerJavaLogItemClasses()
{
    app::registerLogClasses();
    registerClass<JavaLogItem>();
    registerClass<JavaErrorLogItem>();
    registerClass<JavaWarningLogItem>();
    registerClass<SymbolLogItem>();
    registerClass<NoteLogItem>();
    registerClass<LocationLogItem>();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::JavaLogItem>;
template class olv::ClassRecord<olv::build::JavaErrorLogItem>;
template class olv::ClassRecord<olv::build::JavaWarningLogItem>;
template class olv::ClassRecord<olv::build::SymbolLogItem>;
template class olv::ClassRecord<olv::build::NoteLogItem>;
template class olv::ClassRecord<olv::build::LocationLogItem>;
