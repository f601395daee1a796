// Registers the inspector's node classes with the runtime.
#pragma once

namespace olv::inspector {

void registerInspectorClasses();

} // namespace olv::inspector
