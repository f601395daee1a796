// What every archive fuzz target does first: the classes the readers create by name, and a
// silent archive log; reading every file of a set. And what the seed writers share: writing a file of text,
// and their main.
#pragma once

#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/FileSet.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::archives {

inline void registerArchivesFuzzClasses()
{
    registerRuntimeClasses();
    workspace::registerWorkspaceClasses();
    binformats::registerBinformatsClasses();
    registerArchivesClasses();
}

inline void setUpArchivesFuzz()
{
    static const bool ready = [] {
        registerArchivesFuzzClasses();
        setArchiveLogSink([](const String&) {});
        return true;
    }();
    (void)ready;
}

// Reads every file of the set and of its folders, as opening each in the workspace would; a
// file that cannot be read is passed over so the others still are.
inline void readEveryFile(workspace::FileSet* set)
{
    for (int i = 0; i < set->getFileCount(); ++i) {
        try {
            if (Ref<InputStream> in = set->getFile(i)->openInputStream())
                readAll(*in);
        } catch (const EFormat&) {
        }
    }
    for (int i = 0; i < set->getFileSetCount(); ++i)
        readEveryFile(set->getFileSet(i));
}

// Writes the text as a seed tree's file, making its folders first.
inline void writeSeedText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A seed writer's main: `program <folder>`, the classes registered, the seeds written; 2 on
// wrong use, 1 (with the message) when writing fails.
inline int runSeedWriter(int argc, char** argv, const char* program,
                         void (*writeSeeds)(const std::filesystem::path& out))
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", program);
        return 2;
    }
    registerArchivesFuzzClasses();
    try {
        writeSeeds(argv[1]);
    } catch (const Throwable& e) {
        std::fprintf(stderr, "%s\n", e.getMessage().c_str());
        return 1;
    }
    return 0;
}

} // namespace olv::archives
