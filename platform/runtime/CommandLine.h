// Command lines and environments of child processes. A command line is one text that is
// split into arguments by the Windows rules, since the system's tools build their command
// lines that way; an environment block is the whole environment a child is given.
#pragma once

#include "String.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace olv {

// Splits a command line the way Windows programs split theirs: arguments are separated by
// blanks and tabs; double quotes group blanks into an argument and are removed; inside
// quotes a doubled quote is one quote character; 2n backslashes before a quote give n
// backslashes and the quote acts, 2n+1 give n backslashes and a literal quote; backslashes
// elsewhere are plain characters. The first argument (the program) ends at the first blank
// outside quotes and keeps its backslashes as they are.
std::vector<String> splitCommandLine(const String& commandLine);
// The text that splitCommandLine reads back as exactly `argument` (not as the program).
String quoteArgument(const String& argument);
// Splits a value such as $EDITOR into words the way a POSIX shell quotes them: blanks, tabs
// and newlines separate; '...' keeps everything; "..." keeps everything but a backslash
// before $, `, " or \; a backslash outside quotes keeps the next character. Nothing is
// expanded ($VAR, $(...), ~ and patterns stay as written); an open quote runs to the end.
std::vector<String> splitShellWords(std::string_view text);

// A set of environment variables for a child, in order of first setting.
class EnvironmentBlock {
public:
    EnvironmentBlock() = default;
    // A copy of this process's environment.
    static EnvironmentBlock current();

    std::optional<String> get(std::string_view name) const;
    // Throws IllegalArgumentException for an empty name, a name with "=" or a NUL byte in
    // either part.
    void set(const String& name, const String& value);
    void unset(std::string_view name);
    // "NAME=value" entries.
    std::vector<String> entries() const;

private:
    std::vector<std::pair<String, String>> m_vars;
};

} // namespace olv
