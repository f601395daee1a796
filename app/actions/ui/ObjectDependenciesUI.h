// The dependency nodes in trees: a node offers the menu, icon, viewer, commands and keys of
// the class or file it stands for; a placeholder shows the icon of an unresolved name.
#pragma once

namespace olv::app {

class ObjectActions;

// Registers the two handlers (made once per process) with the given ObjectActions; calling
// it again registers the same handlers again.
void registerObjectDependenciesUI(ObjectActions* actions);

} // namespace olv::app
