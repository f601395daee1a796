// Registers the application core's classes (the settings records) with the runtime, so that
// the module registry can read them back by class name. A second call changes nothing.
#pragma once

namespace olv::app {
void registerAppClasses();
}
