/*
 * Turns stored entry names into paths relative to the archive's folder, by a quick route and a
 * slow one. plainEntryPath accepts names that need no rewriting and gives back a view of them;
 * cleanEntryName tries it first and rebuilds the other names segment by segment. A name refused on
 * the slow route must therefore also fail the quick check, or it would be accepted before the
 * refusals are reached.
 */
#include "archives/ArchiveEntryName.h"

#include "platform/runtime/Path.h"

#include <algorithm>

namespace olv::archives {

namespace {

bool hasDrivePrefix(std::string_view name)
{
    const auto isLetter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    return name.size() >= 2 && isLetter(name[0]) && name[1] == ':';
}

// A name that cleaning leaves as it is, but for one "/" at its end: its segments are neither
// empty, "." nor "..", and only "/" separates them. Most names are such: their path is the
// name itself.
bool isPlainName(std::string_view body, bool backslashSeparates)
{
    if (body.empty() || (backslashSeparates && body.find('\\') != std::string_view::npos))
        return false;
    // Each pass checks one segment; without a further "/", find gives npos and min makes the end
    // of the body the segment's end. In "a/../b" the second pass has start 2, end 4, length 2 and
    // fails; "..." and ".a" pass. A body still ending in "/" (from "a//") fails on its last, empty
    // segment.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(body.find('/', start), body.size());
        const std::size_t length = end - start;
        if (length == 0 || (length <= 2 && body[start] == '.' && (length == 1 || body[start + 1] == '.')))
            return false;
        if (end == body.size())
            return true;
        start = end + 1;
    }
}

EntryPath refused(const char* reason)
{
    EntryPath result;
    result.kind = EntryPath::Refused;
    result.reason = reason;
    return result;
}

} // namespace

std::optional<PlainEntryPath> plainEntryPath(std::string_view name, EntrySeparators separators)
{
    const bool backslashSeparates = separators == EntrySeparators::SlashAndBackslash;
    // None here is no refusal: cleanEntryName goes on to find the reason.
    if (name.empty() || name.front() == '/' || (backslashSeparates && name.front() == '\\') ||
        hasDrivePrefix(name) || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const bool folder = name.back() == '/';
    const std::string_view body = name.substr(0, name.size() - (folder ? 1 : 0));
    if (!isPlainName(body, backslashSeparates))
        return std::nullopt;
    // The path points into the caller's bytes, so it is valid only as long as they are.
    return PlainEntryPath{body, folder};
}

EntryPath cleanEntryName(std::string_view name, EntrySeparators separators)
{
    if (const std::optional<PlainEntryPath> plain = plainEntryPath(name, separators)) {
        EntryPath result;
        result.kind = plain->folder ? EntryPath::Folder : EntryPath::File;
        result.path = String(plain->path);
        return result;
    }
    const auto isSeparator = [separators](char c) {
        return separators == EntrySeparators::SlashOnly ? c == '/' : Path::isSeparator(c);
    };
    if (name.find('\0') != std::string_view::npos)
        return refused("its name holds a NUL byte");
    if (!name.empty() && isSeparator(name.front()))
        return refused("its name is absolute");
    if (hasDrivePrefix(name))
        return refused("its name starts with a drive");
    std::string path;
    std::string_view last;
    std::size_t start = 0;
    // "<=" gives a name ending in a separator one more, empty segment: for "a/" the last pass has
    // start 2, equal to the size, and leaves `last` empty, which marks a folder. With "<", `last`
    // would stay "a" and the name would count as a file.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        const std::string_view segment = name.substr(start, end - start);
        last = segment;
        // Refused even where the path would stay inside, as in "a/../b"; nothing is resolved.
        if (segment == "..")
            return refused("its name climbs out of the archive with \"..\"");
        if (!segment.empty() && segment != ".") {
            if (!path.empty())
                path += '/';
            path += segment;
        }
        start = end + 1;
    }
    EntryPath result;
    result.path = String(path);
    // Tested before `last`, since "./" also ends in an empty segment but names no folder.
    if (path.empty())
        result.kind = EntryPath::Nothing;
    else if (last.empty() || last == ".")
        result.kind = EntryPath::Folder;
    else
        result.kind = EntryPath::File;
    return result;
}

String leftOutEntryMessage(const String& archive, std::string_view name, const String& reason)
{
    std::string shown;
    for (char c : name)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return archive + ": entry \"" + String(shown) + "\" left out: " + reason;
}

} // namespace olv::archives
