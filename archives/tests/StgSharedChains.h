// Compound files whose chains run into each other, as a common spreadsheet writer's files are:
// the mini stream's last FAT entry points at the first sector of a stream, so that the root
// entry's chain goes on through that stream's sectors.
#pragma once

#include "archives/ObjectStg.h"
#include "archives/StgLayout.h"

#include "platform/runtime/FileBytes.h"

#include <cstdint>
#include <vector>

namespace olv::archives::testing {

struct SharedChains {
    std::vector<std::uint8_t> bytes;  // the file with the chains joined
    std::vector<std::int32_t> shared; // the stream's sectors, which both chains then hold
};

// The compound file at `path` with its mini stream's chain run on into that of `stream`, a
// child of the root storage; nothing when the file does not open or has no such stream.
inline SharedChains runMiniStreamInto(const String& path, const String& stream)
{
    SharedChains out;
    Ref<ObjectStg> stg = openStgFile(path);
    const int entry = stg && stg->getStream(0) ? stg->findChild(0, stream) : -1;
    if (entry < 0 || !stg->getStream(entry) || stg->getStream(0)->getUnits().empty())
        return out;
    const StgFat& fat = *stg->getFat();
    const std::int32_t last = stg->getStream(0)->getUnits().back();
    out.shared = stg->getStream(entry)->getUnits();
    out.bytes = readFileBytes(path);
    const std::int64_t at =
        fat.getFatSectorData(last / fat.getEntriesPerSector()) + 4 * (last % fat.getEntriesPerSector());
    stg::storeInt(out.bytes.data() + at, out.shared.front());
    return out;
}

} // namespace olv::archives::testing
