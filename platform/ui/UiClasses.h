// Registers every class of the window library with the runtime, so that controls, dialogs
// and frames can be created by class name. Called by start-up and by tests; a second call
// changes nothing.
#pragma once

namespace olv::ui {
void registerUiClasses();
}
