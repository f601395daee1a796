#pragma once

#include <cstddef>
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

} // namespace olv::testing
