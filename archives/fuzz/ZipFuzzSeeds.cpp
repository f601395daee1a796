// Writes the ZIP fuzzer's starting files under <folder>: an archive our writer makes of a
// small tree (a folder, an empty file, text), and the same entries as a stream would write
// them, each followed by a data descriptor, with a ZIP64 end record before the end record.
#include "archives/ZipWriter.h"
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

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Our archive rewritten as a stream writes it: flag bit 3, zero CRC and sizes in the local
// headers, a signed descriptor after each entry's data; a ZIP64 end record and locator added.
Bytes streamed(const Bytes& archive)
{
    Bytes out;
    std::size_t pos = 0;
    while (pos + 30 <= archive.size() && le32(archive, pos) == 0x04034B50) {
        const std::size_t name = archive[pos + 26] | archive[pos + 27] << 8;
        const std::uint32_t compressed = le32(archive, pos + 18);
        Bytes header(archive.begin() + static_cast<long>(pos),
                     archive.begin() + static_cast<long>(pos + 30 + name));
        header[6] |= 8;
        Bytes descriptor(16, 0);
        put32(descriptor, 0, 0x08074B50);
        for (int i = 0; i < 3; ++i) {
            put32(descriptor, 4 + 4 * i, le32(header, 14 + 4 * i));
            put32(header, 14 + 4 * i, 0);
        }
        out.insert(out.end(), header.begin(), header.end());
        const auto data = archive.begin() + static_cast<long>(pos + 30 + name);
        out.insert(out.end(), data, data + compressed);
        out.insert(out.end(), descriptor.begin(), descriptor.end());
        pos += 30 + name + compressed;
    }
    Bytes zip64(56 + 20, 0);
    put32(zip64, 0, 0x06064B50);
    put32(zip64, 4, 44);
    put32(zip64, 56, 0x07064B50);
    out.insert(out.end(), zip64.begin(), zip64.end());
    Bytes end(22, 0);
    put32(end, 0, 0x06054B50);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

void writeSeeds(const std::filesystem::path& out)
{
    const auto tree = out / "tree";
    std::filesystem::remove_all(tree);
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + " of the seed\n";
    writeSeedText(tree / "notes.txt", text);
    writeSeedText(tree / "empty", "");
    writeSeedText(tree / "sub" / "inner.txt", "inner");

    auto root = make<workspace::RootFileSet>(String(tree.string()), make<workspace::DirFileSetType>());
    root->loadChildren();
    std::filesystem::create_directories(out / "zip");
    const String written = String((out / "zip" / "tree.zip").string());
    writeZipFile(root.get(), written);
    writeFileAtomically(String((out / "zip" / "stream.zip").string()), streamed(readFileBytes(written)));
}

} // namespace

int olv::fuzzseeds::writeZipSeeds(int argc, char** argv)
{
    return runSeedWriter(argc, argv, "zip_fuzz_seeds", writeSeeds);
}
