/*
 * Installs both groups of handlers on the caller's one actions object, tokens first, then the code
 * model.
 */
#include "codemodel/ui/CodeModelUIRegistration.h"

#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"

namespace olv::codemodel {

void registerCodeModelUI(app::ObjectActions* actions)
{
    registerTokenObjectActions(actions);
    registerCodeModelActions(actions);
}

} // namespace olv::codemodel
