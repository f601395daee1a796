#include "build/BuildClasses.h"

#include "build/DspReaders.h"

namespace olv::build {

void registerBuildClasses()
{
    registerDspReaderClasses();
}

} // namespace olv::build
