/*
 * Registers the classes of the build core by running the registration of its readers, toolchain
 * and output.
 */
#include "build/BuildClasses.h"

#include "build/CppOutput.h"
#include "build/DspReaders.h"
#include "build/SettingsCppCompiler.h"

namespace olv::build {

void registerBuildClasses()
{
    registerDspReaderClasses();
    registerToolchainClasses();
    registerCppOutputClasses();
}

} // namespace olv::build
