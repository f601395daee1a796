#include "binformats/ObjectTiff.h"

namespace olv::binformats {

ObjectTiff::~ObjectTiff() = default;

} // namespace olv::binformats
