// The hand-written VB corpus (modules, class modules, forms, a user control), the tables beside
// it, and a reading of its block structure that knows nothing of the parser: statements split at ":" and
// joined over
// "_", comments cut, and the opening and closing words matched on a stack. A block runs from its
// opening line to the line of the statement that ends it (for If, ElseIf and Case parts: the
// line of the next part).
#pragma once

#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace olv::languages::testing {

inline std::string readVBFile(const std::string& name)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(String(std::string(OLV_VB_DATA_DIR "/") + name));
    return std::string(bytes.begin(), bytes.end());
}

// A table beside the corpus (vb_forms.txt, vb_previews.txt): for each "= file" line the lines
// below it, '#' comments and blank lines left out.
inline std::map<std::string, std::vector<std::string>> readVBTable(const std::string& name)
{
    std::map<std::string, std::vector<std::string>> table;
    std::ifstream in(std::string(OLV_VB_DATA_DIR "/../") + name);
    std::vector<std::string>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("= ", 0) == 0)
            current = &table[line.substr(2)];
        else if (current)
            current->push_back(line);
    }
    return table;
}

inline std::vector<std::string> corpusFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(OLV_VB_DATA_DIR))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> physicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

inline std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The line without its comment: from an apostrophe outside a string, or all of a Rem statement.
inline std::string withoutComment(const std::string& line)
{
    bool inString = false;
    std::string out;
    for (char c : line) {
        if (c == '"')
            inString = !inString;
        if (c == '\'' && !inString)
            break;
        out += c;
    }
    const std::string t = trimmed(out);
    if (lower(t.substr(0, 4)) == "rem " || lower(t) == "rem")
        return {};
    return out;
}

// The statements of a logical line, split at ":" outside strings (":=" is a named argument).
inline std::vector<std::string> statementsOf(const std::string& logical)
{
    std::vector<std::string> parts;
    std::string current;
    bool inString = false;
    for (std::size_t i = 0; i < logical.size(); ++i) {
        const char c = logical[i];
        if (c == '"')
            inString = !inString;
        if (c == ':' && !inString && (i + 1 >= logical.size() || logical[i + 1] != '=')) {
            parts.push_back(trimmed(current));
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(trimmed(current));
    return parts;
}

inline std::vector<std::string> wordsOf(const std::string& statement)
{
    std::vector<std::string> words;
    std::string w;
    for (char c : statement) {
        if (c == ' ' || c == '\t' || c == '(') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

struct BlockSpan {
    int first;
    int last;
    bool operator<(const BlockSpan& o) const { return std::pair(first, last) < std::pair(o.first, o.last); }
    bool operator==(const BlockSpan&) const = default;
    // As 1-based lines, for failure messages.
    friend void PrintTo(const BlockSpan& s, std::ostream* os) { *os << s.first + 1 << "-" << s.last + 1; }
};

inline std::vector<BlockSpan> expectedBlocks(const std::string& text)
{
    const std::vector<std::string> lines = physicalLines(text);
    struct Open {
        std::string kind;
        int first;
    };
    std::vector<Open> stack;
    std::vector<BlockSpan> spans;
    const auto close = [&](int line) {
        if (!stack.empty()) {
            spans.push_back({stack.back().first, line});
            stack.pop_back();
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int start = static_cast<int>(i);
        std::string logical = withoutComment(lines[i]);
        while (trimmed(logical).size() >= 2 && trimmed(logical).substr(trimmed(logical).size() - 2) == " _" &&
               i + 1 < lines.size())
            logical = trimmed(logical).substr(0, trimmed(logical).size() - 1) + withoutComment(lines[++i]);
        for (const std::string& statement : statementsOf(logical)) {
            std::vector<std::string> words = wordsOf(statement);
            while (!words.empty() && (lower(words[0]) == "public" || lower(words[0]) == "private" ||
                                      lower(words[0]) == "friend" || lower(words[0]) == "static"))
                words.erase(words.begin());
            if (words.empty())
                continue;
            const std::string w = lower(words[0]);
            const std::string w2 = words.size() > 1 ? lower(words[1]) : "";
            const std::string top = stack.empty() ? "" : stack.back().kind;
            if (w == "if" && lower(words.back()) == "then") {
                stack.push_back({"if", start});
            } else if (w == "if") {
                // A single-line If, and its Else part when it has one.
                spans.push_back({start, start});
                if (std::any_of(words.begin(), words.end(),
                                [](const std::string& x) { return lower(x) == "else"; }))
                    spans.push_back({start, start});
            } else if (w == "elseif" || w == "else") {
                close(start);
                stack.push_back({"if", start});
            } else if (w == "select") {
                stack.push_back({"select", start});
            } else if (w == "case") {
                if (top == "case")
                    close(start);
                stack.push_back({"case", start});
            } else if (w == "for" || w == "do" || w == "while" || w == "with" || w == "type" || w == "enum" ||
                       w == "sub" || w == "function" || w == "property" || w == "beginproperty") {
                stack.push_back({w, start});
            } else if (w == "begin") {
                stack.push_back({"begin", start});
            } else if (w == "next" || w == "loop" || w == "wend" || w == "endproperty") {
                close(start);
            } else if (w == "end" && words.size() == 1) {
                if (top == "begin")
                    close(start);
            } else if (w == "end") {
                if (w2 == "select" && top == "case")
                    close(start);
                close(start);
            }
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

} // namespace olv::languages::testing
