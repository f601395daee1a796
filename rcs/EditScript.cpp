/*
 * Rebuilds a text by running an edit script over its base, either from streams or over lines in
 * memory. Both ways parse a command, let linesBefore work out how many untouched base lines come
 * first, copy those, then take inserted lines from the script or skip deleted base lines. The
 * position `next` ties the steps together: it counts base lines already passed and must move with
 * each copy or skip.
 */
#include "rcs/EditScript.h"

#include "rcs/ERcs.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace olv::rcs {

namespace {

// A decimal number at `at`, at most INT_MAX (ERcsEdit 4 otherwise); 0 without digits.
int readNumber(std::string_view line, std::size_t& at)
{
    std::int64_t value = 0;
    // Checking after each digit keeps the value far inside 64 bits. The error carries the line
    // from the digit that crossed the limit: 2147483648 gives "8".
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = value * 10 + (line[at] - '0');
        if (value > INT_MAX)
            throw ERcsEdit(EditError::LineNumberTooLarge, String(line.substr(at)));
    }
    return static_cast<int>(value);
}

void skipSpaces(std::string_view line, std::size_t& at)
{
    while (at < line.size() && line[at] == ' ')
        ++at;
}

std::string_view withoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The base lines before a command, and where the base goes on after it (0-based).
std::int64_t linesBefore(bool insert, const EditCommand& command, std::int64_t next, std::string_view line)
{
    // An insert goes after line N, a delete starts at it. With 3 lines passed, "a5 1" copies 2
    // lines first and "d5 1" copies 1; "d3 1" gives -1 and throws.
    const std::int64_t before = (insert ? 1 : 0) + command.getFirstLine() - (next + 1);
    if (before < 0)
        throw ERcsEdit(insert ? EditError::BackwardInsertion : EditError::BackwardDeletion, String(line));
    return before;
}

} // namespace

bool EditCommand::parse(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty())
        throw ERcsEdit(EditError::BadDiffLine, String(line));
    std::size_t at = 1;
    skipSpaces(line, at);
    const int first = readNumber(line, at);
    skipSpaces(line, at);
    const int count = readNumber(line, at);
    // A missing count reads as 0, so "d5" fails here just as "d5 0" does.
    if (at != line.size() || count == 0)
        throw ERcsEdit(EditError::BadDiffLine, String(line.substr(at)));
    if (first > INT_MAX - count)
        throw ERcsEdit(EditError::LineNumberTooLarge, String(line));
    // Set only after all checks, so a throw leaves the command unchanged.
    m_first = first;
    m_count = count;
    return line[0] == 'a';
}

void EditScriptApplier::apply(LineInputStream* base, LineOutputStream* out)
{
    std::int64_t next = 0;
    String line;
    while (!m_script->isEOF()) {
        m_script->readLine(line);
        // The empty line after the script's final LF ends it.
        if (m_script->isEOF() && line.isEmpty())
            break;
        const std::string_view text = withoutLineEnd(line.view());
        EditCommand command;
        const bool insert = command.parse(text);
        const std::int64_t before = linesBefore(insert, command, next, text);
        // The cast cannot overflow: `before` is never more than the command's line number.
        if (base && before > 0)
            copyTextLines(base, out, static_cast<int>(before));
        // Advances without a base too, so a counting run still detects backward commands.
        next += before;
        if (insert) {
            // Inserted lines must be consumed here, or the next pass would parse them as commands.
            copyTextLines(m_script, out, command.getCount());
            m_inserted += command.getCount();
        } else {
            if (base)
                copyTextLines(base, nullptr, command.getCount());
            m_deleted += command.getCount();
            next += command.getCount();
        }
    }
    if (base)
        copyLineStream(base, out);
}

void splitLines(std::string_view text, TextLines& lines)
{
    lines.clear();
    while (!text.empty()) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        const std::size_t n =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size();
        // The LF stays with its line: "a\nb" gives "a\n" and "b", while "a\n" gives one line and
        // an empty text none.
        lines.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
}

// The result views bytes of both base and script, so those must outlive it. `out` must be neither
// input list, as it is cleared first.
void applyEditScript(const TextLines& base, const TextLines& script, TextLines& out)
{
    out.clear();
    out.reserve(base.size());
    std::size_t next = 0, at = 0;
    const auto take = [](const TextLines& from, std::size_t& pos, std::int64_t n, TextLines* to) {
        // Subtracting avoids overflow, as `pos` never passes the size. With 10 lines and 8 taken,
        // asking for 3 throws.
        if (static_cast<std::uint64_t>(n) > from.size() - pos)
            throw ERcsEdit(EditError::ScriptEndsEarly);
        if (to)
            to->insert(to->end(), from.begin() + static_cast<std::ptrdiff_t>(pos),
                       from.begin() + static_cast<std::ptrdiff_t>(pos + static_cast<std::size_t>(n)));
        pos += static_cast<std::size_t>(n);
    };
    while (at < script.size()) {
        const std::string_view line = withoutLineEnd(script[at++]);
        EditCommand command;
        const bool insert = command.parse(line);
        take(base, next, linesBefore(insert, command, static_cast<std::int64_t>(next), line), &out);
        if (insert)
            take(script, at, command.getCount(), &out);
        else
            take(base, next, command.getCount(), nullptr);
    }
    take(base, next, static_cast<std::int64_t>(base.size() - next), &out);
}

} // namespace olv::rcs
