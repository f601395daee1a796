// Registers every class of the database subsystem with the runtime. Called by start-up and by
// tests; a second call changes nothing.
#pragma once

namespace olv::database {
void registerDatabaseClasses();
}
