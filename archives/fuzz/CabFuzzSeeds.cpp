// Writes the cabinet fuzzers' starting files under <folder>: for CabFuzz a cabinet of an
// MSZIP and a stored folder with reserve areas and a next-cabinet name, and a plain one of
// one MSZIP folder over two blocks; for MszipFuzz MSZIP blocks of text, of bytes that
// deflate poorly, and one that refers back into the previous block.
#include "archives/fuzz/ArchivesFuzz.h"
#include "archives/tests/CabFixtures.h"

#include "platform/runtime/FileBytes.h"
#include "testing/FuzzSeeds.h"

#include <filesystem>

using namespace olv;
using namespace olv::archives;
using namespace olv::archives::testing;

namespace {

void write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path.string(), bytes);
}

void writeSeeds(const std::filesystem::path& out)
{
    CabSpec mixed;
    mixed.folders = {CabFolderSpec{1}, CabFolderSpec{0}};
    mixed.reserve = true;
    mixed.headerReserved = 4;
    mixed.folderReserved = 2;
    mixed.dataReserved = 2;
    mixed.next = std::pair{std::string("b.cab"), std::string("2")};
    mixed.files = {CabFileSpec("a.txt", cabContent(900, 1)), CabFileSpec("dir\\b.txt", bytesOf("bee")),
                   CabFileSpec("empty", {}), CabFileSpec("s.txt", bytesOf("stored"), 1)};
    write(out / "cab" / "mixed.cab", makeCabinet(mixed));
    CabSpec blocks;
    std::string lines;
    for (int i = 0; lines.size() < 33000; ++i)
        lines += "line " + std::to_string(i) + " of the first file\n";
    blocks.files = {CabFileSpec("one", bytesOf(lines)), CabFileSpec("two", cabContent(400, 3))};
    write(out / "cab" / "blocks.cab", makeCabinet(blocks));

    const Bytes first = cabContent(32768, 4);
    write(out / "mszip" / "text.bin", mszipBlock(Bytes(first.begin(), first.begin() + 700), {}));
    write(out / "mszip" / "random.bin", mszipBlock(pattern(2000, 5), {}));
    write(out / "mszip" / "history.bin", mszipBlock(cabContent(3000, 4), first));
}

} // namespace

int olv::fuzzseeds::writeCabSeeds(int argc, char** argv)
{
    return runSeedWriter(argc, argv, "cab_fuzz_seeds", writeSeeds);
}
