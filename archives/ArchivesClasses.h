#pragma once

namespace olv::archives {
// Registers every class of the archives subsystem with the object runtime. A second call
// changes nothing.
void registerArchivesClasses();
} // namespace olv::archives
