// The registration hub of the main window's build: every subsystem's registrations, its core's
// and its ui/ library's, in the order of the layering table (testing/LayeringTable.cmake),
// lowest first. Where two registrations meet, the order decides: a class's handler is the last
// one registered for it, and the file actions of one name answer in the order of
// FileActionRegistration.cpp.
#pragma once

namespace olv::app {

// The platform's own classes (runtime, window library, networking); before anything else.
void registerPlatformClasses();
// Every subsystem core's classes, lowest first; a second call changes nothing.
void registerSubsystemCores();
// The cores, every ui/ library's handlers and viewers, then the file actions; a second call
// changes nothing.
void registerActionProviders();
// The shutdown steps of the subsystems, after the message loop has ended.
void unregisterActionProviders();

} // namespace olv::app
