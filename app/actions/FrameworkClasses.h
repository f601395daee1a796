// The action framework's own classes at start-up: the file actions' and the object
// definitions'. A second call changes nothing.
#pragma once

namespace olv::app {

void registerActionFramework();

} // namespace olv::app
