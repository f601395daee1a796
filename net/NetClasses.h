// Registers every class of the networking subsystem with the runtime. Called by start-up and
// by tests; a second call changes nothing.
#pragma once

namespace olv::net {
void registerNetClasses();
}
