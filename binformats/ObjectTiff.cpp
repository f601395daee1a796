#include "binformats/ObjectTiff.h"

namespace olv::binformats {

ObjectTiff::~ObjectTiff() = default;

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectTiff>;
