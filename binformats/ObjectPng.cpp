/*
 * Holds the single definitions of ObjectPng's destructor and class record.
 */
#include "binformats/ObjectPng.h"

namespace olv::binformats {

ObjectPng::~ObjectPng() = default;

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectPng>;
