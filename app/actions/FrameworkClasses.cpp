/*
 * Gathers two registration calls behind one function, file actions first, then object definitions.
 */
#include "app/actions/FrameworkClasses.h"

#include "app/actions/FileActions.h"
#include "app/actions/ObjectDefinition.h"

namespace olv::app {

void registerActionFramework()
{
    registerFileActionClasses();
    registerObjectDefinitionClasses();
}

} // namespace olv::app
