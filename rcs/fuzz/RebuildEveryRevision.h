// What the revision engine's fuzz targets do with an archive once it is open: read its
// administration and rebuild every revision, raw and with its keywords expanded.
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/RcsExpand.h"
#include "rcs/RevisionStorage.h"

namespace olv::rcs::fuzz {

// ERcs errors are the expected answer to a bad archive; anything else escapes to the fuzzer.
// Returns whether the administration read, so a caller can go on with the storage.
inline bool rebuildEveryRevision(RevisionStorage* storage, const String& archiveName)
{
    auto archive = make<DeltaArchive>();
    try {
        storage->readArchive(archive.get());
    } catch (const ERcs&) {
        return false;
    }
    Ref<RevisionText> rt = storage->getRevisionText();
    for (Delta* delta : collectDeltas(archive->getTree())) {
        for (const bool expand : {false, true}) {
            try {
                auto chain = make<LinkedListObject>();
                archive->getTree()->getRevisionList(&delta->getNumber(), chain.get());
                auto out = newByteArrayStream();
                RcsExpand(archiveName, archive.get(), expand)
                    .buildRevision(rt.get(), chain.get(), delta, out.get(), expand);
            } catch (const ERcs&) {
            }
        }
    }
    return true;
}

} // namespace olv::rcs::fuzz
