// Registers every class of native code analysis with the runtime. Called by start-up and by
// tests; a second call changes nothing.
#pragma once

namespace olv::native {
void registerNativeClasses();
}
