/*
 * Turns command lines into argument lists and back, splits shell-style values into words, and
 * keeps the variables handed to a child. Both splitters are single passes with a quoting state,
 * and neither rejects input: an open quote runs to the end. quoteArgument is the inverse of the
 * argument loop in splitCommandLine, so their backslash rules have to change together.
 * EnvironmentBlock is an ordered list searched linearly, each name held once and compared
 * case-sensitively.
 */
#include "CommandLine.h"

#include "AsciiChar.h"
#include "Throwable.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern char** environ;

namespace olv {

std::vector<String> splitCommandLine(const String& commandLine)
{
    const std::string& s = commandLine.str();
    const std::size_t n = s.size();
    std::size_t i = 0;
    std::vector<String> args;
    while (i < n && isSpaceOrTab(s[i]))
        ++i;
    if (i >= n)
        return args;

    // The program: quotes group, backslashes are plain (they are folder separators there).
    std::string program;
    // An open quote lets blanks through: "C:\a b\x.exe" -k gives the program C:\a b\x.exe. The
    // loop stops on the blank after it and leaves that to the argument loop.
    bool quoted = false;
    for (; i < n; ++i) {
        if (s[i] == '"')
            quoted = !quoted;
        else if (!quoted && isSpaceOrTab(s[i]))
            break;
        else
            program += s[i];
    }
    args.emplace_back(std::move(program));

    for (;;) {
        while (i < n && isSpaceOrTab(s[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !isSpaceOrTab(s[i]))) {
            // A run of backslashes is measured whole, since its meaning depends on what follows.
            // Three before a quote give one backslash and a literal quote, which is consumed here;
            // two give one backslash and leave the quote for the next round to act on.
            if (s[i] == '\\') {
                std::size_t j = i;
                while (j < n && s[j] == '\\')
                    ++j;
                const std::size_t count = j - i;
                if (j < n && s[j] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++j;
                    }
                } else {
                    arg.append(count, '\\');
                }
                i = j;
            } else if (s[i] == '"') {
                // Only inside quotes is a pair one character: "a""b" gives a"b. Outside, the first
                // quote opens and the second closes, so a lone "" yields an empty argument.
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += s[i++];
            }
        }
        args.emplace_back(std::move(arg));
    }
    return args;
}

String quoteArgument(const String& argument)
{
    const std::string& s = argument.str();
    // An empty argument must take the quoted path, or it would vanish between the blanks.
    // Backslashes alone need no quoting, as they are special only before a quote.
    if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        while (j < s.size() && s[j] == '\\')
            ++j;
        const std::size_t count = j - i;
        if (j == s.size()) {
            out.append(2 * count, '\\'); // they stand before the closing quote
            break;
        }
        // Doubling keeps the run and one more escapes the quote: for a\"b the single backslash
        // becomes three.
        if (s[j] == '"') {
            out.append(2 * count + 1, '\\');
            out += '"';
        } else {
            out.append(count, '\\');
            out += s[j];
        }
        i = j + 1;
    }
    out += '"';
    return String(std::move(out));
}

// ---------------------------------------------------------------------------------------
// Environment blocks

EnvironmentBlock EnvironmentBlock::current()
{
    EnvironmentBlock block;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || eq == *e)
            continue;
        const String name(*e, static_cast<std::size_t>(eq - *e));
        if (!block.get(name))
            block.m_vars.emplace_back(name, String(eq + 1));
    }
    return block;
}

std::optional<String> EnvironmentBlock::get(std::string_view name) const
{
    for (const auto& [k, v] : m_vars)
        if (k.view() == name)
            return v;
    return std::nullopt;
}

void EnvironmentBlock::set(const String& name, const String& value)
{
    // A "=" in the name would move the point where the entry is split, and a NUL would cut it
    // short as a C string. The check precedes any change, so a rejected call leaves the block as
    // it was.
    if (name.isEmpty() || name.indexOf('=') >= 0 || name.view().find('\0') != std::string_view::npos ||
        value.view().find('\0') != std::string_view::npos)
        throw IllegalArgumentException("environment variable \"" + name + "\" cannot be set");
    for (auto& [k, v] : m_vars) {
        if (k == name) {
            v = value;
            return;
        }
    }
    m_vars.emplace_back(name, value);
}

void EnvironmentBlock::unset(std::string_view name)
{
    std::erase_if(m_vars, [name](const auto& kv) { return kv.first.view() == name; });
}

std::vector<String> EnvironmentBlock::entries() const
{
    std::vector<String> out;
    out.reserve(m_vars.size());
    for (const auto& [k, v] : m_vars)
        out.push_back(k + "=" + v);
    return out;
}

std::vector<String> splitShellWords(std::string_view text)
{
    std::vector<String> words;
    std::string word;
    // Tells an empty word from no word: '' gives one empty word, while a run of blanks gives none.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.emplace_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = std::min(text.find('\'', i + 1), text.size());
            word.append(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos)
                    ++i;
                word += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.emplace_back(std::move(word));
    return words;
}

} // namespace olv
