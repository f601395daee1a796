// Writes the compound-file archive fuzzer's starting files into a folder (made when missing):
// each RCS archive given converted into a compressed compound file, as a conversion writes
// it, and into one whose streams are stored as they are.
#include "rcs/ArchiveConversion.h"
#include "rcs/RcsClasses.h"
#include "rcs/RevisionStorage.h"
#include "rcs/StgStorage.h"

#include "platform/runtime/Path.h"
#include "testing/FuzzSeeds.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include <cstdio>
#include <filesystem>

using namespace olv;
using namespace olv::rcs;

namespace {

Ref<workspace::DataFile> fileIn(workspace::FileSet* folder, const String& name)
{
    auto file = make<workspace::DataFile>(name);
    folder->addDataFile(file);
    return file;
}

bool convert(const String& rcsPath, const String& out)
{
    auto sources = make<workspace::RootFileSet>(Path::getPath(rcsPath), make<workspace::DirFileSetType>());
    auto targets = make<workspace::RootFileSet>(out, make<workspace::DirFileSetType>());
    const String name = Path::getFileName(rcsPath);
    const Ref<workspace::DataFile> source = fileIn(sources.get(), name);
    try {
        std::filesystem::remove((out + "/" + name + ".stg").str());
        std::filesystem::remove((out + "/" + name + ".plain.stg").str());
        convertArchive(source.get(), out + "/" + name + ".stg", ArchiveFormat::CompoundFile);
        // The same history with its streams stored plain.
        const Ref<RevisionStorage> from = openArchiveFile(rcsPath, source.get(), kReadArchive);
        const Ref<RevisionStorage> to =
            openStgArchiveFile(name, fileIn(targets.get(), name + ".plain.stg").get(), kCreateArchive);
        auto* stg = dynamic_cast<StgStorage*>(to.get());
        if (!stg)
            return false;
        stg->getStg()->setCompressed(false);
        stg->importFrom(from.get());
        stg->flush();
        return true;
    } catch (const Throwable& e) {
        std::fprintf(stderr, "%s: %s\n", rcsPath.c_str(), e.getMessage().c_str());
        return false;
    }
}

} // namespace

int olv::fuzzseeds::writeStgArchiveSeeds(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: stg_archive_fuzz_seeds <folder> <rcs archive>...\n");
        return 2;
    }
    registerRcsClasses();
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    bool ok = true;
    for (int i = 2; i < argc; ++i)
        ok &= convert(argv[i], argv[1]);
    return ok ? 0 : 1;
}
