// The registration hub of the main window's build: every subsystem's classes, handlers,
// viewers and actions, in the fixed order on which the registries' choices rest.
#pragma once

namespace olv::app {

// The platform's own classes (runtime, window library, networking); before anything else.
void registerPlatformClasses();
// Every subsystem's registrations, in order; a second call changes nothing.
void registerActionProviders();
// The shutdown steps of the subsystems, after the message loop has ended.
void unregisterActionProviders();

} // namespace olv::app
