// The resources subsystem's registration at start-up: the bitmap reader's and the compiled
// resource reader's classes. A second call changes nothing.
#pragma once

namespace olv::resources {

void registerResources();

} // namespace olv::resources
