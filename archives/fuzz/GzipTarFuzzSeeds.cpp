// Writes the GZIP and tar fuzzers' starting files: under <folder>/gzip a member of text, two
// members joined and one with every optional header part; under <folder>/tar an archive of a
// small tree with a folder, an empty file, a path split into the ustar prefix and one carried
// by a pax record. The tree itself is written to <folder>/tree.
#include "archives/GzipWriter.h"
#include "archives/TarWriter.h"
#include "archives/fuzz/ArchivesFuzz.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include "platform/runtime/FileBytes.h"
#include "testing/FuzzSeeds.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace olv;
using namespace olv::archives;

namespace {

using Bytes = std::vector<std::uint8_t>;

void writeSeeds(const std::filesystem::path& out)
{
    const auto tree = out / "tree";
    std::filesystem::remove_all(tree);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of the seed\n";
    writeSeedText(tree / "notes.txt", text);
    writeSeedText(tree / "empty", "");
    writeSeedText(tree / "sub" / std::string(70, 'p') / std::string(60, 'q'), "split into the prefix");
    writeSeedText(tree / "sub" / std::string(120, 'r'), "carried by pax");
    std::filesystem::create_directories(tree / "empty-folder");

    auto root = make<workspace::RootFileSet>(String(tree.string()), make<workspace::DirFileSetType>());
    root->loadChildren();
    std::filesystem::create_directories(out / "gzip");
    std::filesystem::create_directories(out / "tar");
    const String one = String((out / "gzip" / "one.gz").string());
    writeGzipFile(root->findDataFile("notes.txt"), one);
    Bytes joined = readFileBytes(one);
    writeGzipFile(root->findDataFile("empty"), String((out / "gzip" / "empty.gz").string()));
    const Bytes empty = readFileBytes(String((out / "gzip" / "empty.gz").string()));
    joined.insert(joined.end(), empty.begin(), empty.end());
    writeFileAtomically(String((out / "gzip" / "joined.gz").string()), joined);
    // Every optional part: extra field, name, comment and header CRC (0x1E), then the same
    // deflate data and trailer as the empty member.
    Bytes parts = {0x1F, 0x8B, 8, 0x1E, 0, 0, 0, 0, 0, 3, 4, 0, 'A', 'B', 0, 0};
    for (const char* s : {"name", "comment"})
        parts.insert(parts.end(), s, s + std::char_traits<char>::length(s) + 1);
    parts.insert(parts.end(), {0, 0});
    parts.insert(parts.end(), empty.begin() + 10, empty.end());
    writeFileAtomically(String((out / "gzip" / "parts.gz").string()), parts);
    writeTarFile(root.get(), String((out / "tar" / "tree.tar").string()));
}

} // namespace

int olv::fuzzseeds::writeGzipTarSeeds(int argc, char** argv)
{
    return runSeedWriter(argc, argv, "gzip_tar_fuzz_seeds", writeSeeds);
}
