// The fuzz targets' seed writers, each in its subsystem's fuzz/ folder, all linked into one
// program (FuzzSeedsMain.cpp) that runs one of them: `olv_fuzz_seeds <writer> <arguments>...`.
// A writer takes its arguments as a program's main would, argv[0] being its name.
#pragma once

namespace olv::fuzzseeds {

int writeCabSeeds(int argc, char** argv);
int writeClassFileSeeds(int argc, char** argv);
int writeCodeModelSeeds(int argc, char** argv);
int writeDbxSeeds(int argc, char** argv);
int writeGifSeeds(int argc, char** argv);
int writeGzipTarSeeds(int argc, char** argv);
int writeObjectFileSeeds(int argc, char** argv);
int writePeSeeds(int argc, char** argv);
int writePngSeeds(int argc, char** argv);
int writePsdSeeds(int argc, char** argv);
int writeResourceSeeds(int argc, char** argv);
int writeRiffTiffSeeds(int argc, char** argv);
int writeStgArchiveSeeds(int argc, char** argv);
int writeStgSeeds(int argc, char** argv);
int writeZipSeeds(int argc, char** argv);

} // namespace olv::fuzzseeds
