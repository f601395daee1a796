#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace olv::testing {

// Which cuts of `bytes` a truncation test reads: all but those in the middle of a stretch of
// zeros (the first and last three cuts of each stretch stay), where a reader finds nothing but
// less of the same padding; `keep(n)` keeps a cut there all the same (a bound the reader counts
// to). A test that leaves cuts out says in a comment what showed they read like their neighbours.
template <class Bytes, class Keep>
std::vector<bool> cutsOutsideZeroStretches(const Bytes& bytes, Keep keep)
{
    std::vector<bool> read(bytes.size(), true);
    for (std::size_t begin = 0; begin < bytes.size();) {
        std::size_t end = begin;
        while (end < bytes.size() && bytes[end] == 0)
            ++end;
        for (std::size_t n = begin + 4; n + 3 < end; ++n)
            read[n] = keep(n);
        begin = end + 1;
    }
    return read;
}

// Which cuts of a C-family source a truncation test parses, one for each cut from 0 to the
// whole text: all but those in the middle of a comment (the first and last three cuts of each
// stay), where a parser finds the same tokens before it and one comment left open at the end.
// A test that leaves cuts out says in a comment what showed they parse like their neighbours.
inline std::vector<bool> cutsOutsideComments(std::string_view text)
{
    std::vector<bool> read(text.size() + 1, true);
    const auto skipMiddle = [&](std::size_t begin, std::size_t end) {
        for (std::size_t n = begin + 4; n + 3 < end; ++n)
            read[n] = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '"' || c == '\'') {
            // A string or character: a comment opener inside it opens none.
            for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        } else if (c == '/' && next == '*') {
            const std::size_t close = text.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
            skipMiddle(i, end);
            i = end;
        } else if (c == '/' && next == '/') {
            const std::size_t end = std::min(text.find('\n', i + 2), text.size());
            skipMiddle(i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return read;
}

} // namespace olv::testing
