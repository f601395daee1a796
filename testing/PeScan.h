// Runs the method scan at given function starts of an image, as the debug tool olv-pe-scan,
// the scan's peer tests and its benchmark do: each start becomes a function on its page,
// reaching to the next start; each is scanned, then the functions it split off or made inside
// its reach (code after its RET that branches lead to) are scanned as the code sweep would
// scan functions already on a page. What one start's scan found is summed up over those.
#pragma once

#include "native/ObjectExe.h"
#include "native/ObjectFilePE.h"

#include <cstdint>
#include <string>
#include <vector>

namespace olv::testing {

struct PeScanResult {
    std::uint32_t start = 0; // absolute
    std::uint32_t size = 0;  // of the function itself; 0 when rejected
    int callType = 4;
    int params = 0;
    // Absolute starts of the functions called directly (thunks included), ascending.
    std::vector<std::uint32_t> calls;
    // Imports called through their slots or thunks the image does not name.
    std::vector<std::string> imports;
    int indirectCalls = 0;
    // Absolute targets of the jumps out of the function, ascending.
    std::vector<std::uint32_t> targets;
};

// The image of the file, or none when it is no readable image; registers the classes first.
Ref<native::ObjectExe> readPeImage(const std::string& path);

// Scans at each absolute start (any order); `names` may name them.
std::vector<PeScanResult> scanPeStarts(native::ObjectFilePE& image, const std::vector<std::uint32_t>& starts,
                                       bool tolerant, const std::vector<std::string>& names = {});

// The functions code discovery found (after ensureAnalyzed): the methods of the code pages, not
// the imports.
std::vector<native::MethodPE*> discoveredFunctions(const native::ObjectFilePE& image);

// "0x401000 size=0x2a type=1 params=2 calls=0x401100,0x4012f0 imports=puts indirect=0
// targets=0x401050", the lists empty when there is nothing.
std::string formatPeScan(const PeScanResult& result);

} // namespace olv::testing
