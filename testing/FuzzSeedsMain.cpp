// Runs the seed writer named by the first argument with the arguments after it. The writers
// share one program: fifteen executables cost a link each under the sanitizers, for a few
// small files a run.
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <string_view>

namespace {

using namespace olv::fuzzseeds;

struct SeedWriter {
    std::string_view name;
    int (*write)(int argc, char** argv);
};

// Named after the fuzz targets' tests' writers as they were programs of their own.
constexpr SeedWriter writers[] = {
    {"cab_fuzz_seeds", writeCabSeeds},
    {"classfile_fuzz_seeds", writeClassFileSeeds},
    {"codemodel_fuzz_seeds", writeCodeModelSeeds},
    {"dbx_fuzz_seeds", writeDbxSeeds},
    {"gif_fuzz_seeds", writeGifSeeds},
    {"gzip_tar_fuzz_seeds", writeGzipTarSeeds},
    {"object_file_fuzz_seeds", writeObjectFileSeeds},
    {"pe_fuzz_seeds", writePeSeeds},
    {"png_fuzz_seeds", writePngSeeds},
    {"psd_fuzz_seeds", writePsdSeeds},
    {"resource_fuzz_seeds", writeResourceSeeds},
    {"riff_tiff_fuzz_seeds", writeRiffTiffSeeds},
    {"stg_archive_fuzz_seeds", writeStgArchiveSeeds},
    {"stg_fuzz_seeds", writeStgSeeds},
    {"zip_fuzz_seeds", writeZipSeeds},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const SeedWriter& writer : writers) {
            if (writer.name == argv[1])
                return writer.write(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: olv_fuzz_seeds <writer> <arguments>...; writers:");
    for (const SeedWriter& writer : writers)
        std::fprintf(stderr, " %.*s", static_cast<int>(writer.name.size()), writer.name.data());
    std::fprintf(stderr, "\n");
    return 2;
}
