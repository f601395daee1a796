// Making edit scripts: the differences of two texts as the RCS edit script that GNU
// "diff -a -n" writes for them, byte for byte, computed in the process. Archives keep these
// scripts as delta texts, so a script made here is the one GNU ci would store: the same
// matching of lines (identical ends first, lines without a partner set aside, the middle
// snake search with its cut-off for costly texts) and the same placing of ambiguous changes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace olv::rcs {

// The script that turns `from` into `to`: "dN K" and "aN K" commands in increasing order, the
// inserted lines after each "a" (a last line without a line end stays without one). Empty when
// the texts are equal.
std::vector<std::uint8_t> diffEditScript(std::string_view from, std::string_view to);

} // namespace olv::rcs
