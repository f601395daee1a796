// Registers every class of the revision engine. Called by start-up and by tests; a second
// call changes nothing.
#pragma once

namespace olv::rcs {
void registerRcsClasses();
// The subsystem at start-up: the classes above and the archive servers' protocols.
void registerRcs();
} // namespace olv::rcs
