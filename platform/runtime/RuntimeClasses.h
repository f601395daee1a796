// Registers every class of the object runtime. Called by start-up and by tests; a second
// call changes nothing.
#pragma once

namespace olv {
void registerRuntimeClasses();
}
