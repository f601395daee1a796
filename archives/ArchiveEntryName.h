// The one rule by which every archive reader turns an entry's stored name into a path of its
// file set: entries stay inside the archive's own folder whatever their names say, so that
// copying the set to a disk folder cannot write anywhere else.
//
// "/" and "\" both separate names in ZIP, CAB and compound files, whose Windows writers put
// either; in TAR only "/" does, and "\" is part of a name as on Linux. Refused: a ".."
// segment, an absolute name ("/x", and "\x" where "\" separates), a drive prefix ("C:x") and
// a NUL byte. Empty and "." segments collapse ("a//./b" is "a/b").
#pragma once

#include "platform/runtime/String.h"

#include <optional>
#include <string_view>

namespace olv::archives {

struct EntryPath {
    enum Kind {
        File,    // a file at `path`
        Folder,  // the name ended in a separator: a folder at `path`
        Nothing, // nothing is left of the name ("", "./")
        Refused, // it would leave the archive's folder; `reason` says why
    };
    Kind kind = Nothing;
    String path; // segments joined with "/" (a segment may hold "\" under SlashOnly)
    String reason;
};

enum class EntrySeparators { SlashAndBackslash, SlashOnly };

EntryPath cleanEntryName(std::string_view name,
                         EntrySeparators separators = EntrySeparators::SlashAndBackslash);

// A name that cleaning leaves as it is but for one "/" at its end, as most names are: its path
// is the name without that "/", as cleanEntryName gives it, without making a copy. None for
// any other name.
struct PlainEntryPath {
    std::string_view path;
    bool folder = false;
};
std::optional<PlainEntryPath> plainEntryPath(std::string_view name,
                                             EntrySeparators separators = EntrySeparators::SlashAndBackslash);

// The log line for an entry left out of a file set: the archive, the name as stored (a NUL
// shown as "\0") and the reason.
String leftOutEntryMessage(const String& archive, std::string_view name, const String& reason);

} // namespace olv::archives
