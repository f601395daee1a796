// Writes the fuzzer's starting files into a folder (made when missing): an empty compound file, one with
// streams in both tables, storages and two directory sectors, a compressed one, and one whose
// mini stream's chain runs on into another stream's.
#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"
#include "archives/tests/StgSharedChains.h"
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace olv;
using namespace olv::archives;

namespace {

void write(workspace::FileSet* folder, const char* name, std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    Ref<OutputStream> out = folder->getOrCreateDataFile(name)->openOutputStream();
    if (size > 0)
        out->write(data.data(), static_cast<int>(size));
    out->close();
}

bool fill(const String& path, bool compressed)
{
    Ref<ObjectStg> stg = createStgFile(path);
    if (!stg)
        return false;
    stg->setWritable(true);
    stg->setCompressed(compressed);
    RootStgFileSet* root = stg->getAs<RootStgFileSet>(0);
    write(root, "Big", 5000);
    write(root, "Small", 100);
    Ref<workspace::FileSet> folder = root->getOrCreateFileSet("Folder");
    write(folder.get(), "Inner", 300);
    write(folder.get(), "Empty", 0);
    Ref<workspace::FileSet> deeper = folder->getOrCreateFileSet("Deeper");
    write(deeper.get(), "Leaf", 4096);
    return true;
}

// The tree with the root entry's chain run on into the chain of "Big", as some writers' files are.
bool shareChains(const String& path)
{
    if (!fill(path, false))
        return false;
    const archives::testing::SharedChains joined = archives::testing::runMiniStreamInto(path, "Big");
    if (joined.shared.empty())
        return false;
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(joined.bytes.data()),
               static_cast<std::streamsize>(joined.bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

int olv::fuzzseeds::writeStgSeeds(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stg_fuzz_seeds <folder>\n");
        return 2;
    }
    const String dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    const bool ok = createStgFile(dir + "/empty.stg") && fill(dir + "/tree.stg", false) &&
                    fill(dir + "/compressed.stg", true) && shareChains(dir + "/shared.stg");
    return ok ? 0 : 1;
}
