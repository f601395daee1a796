#include "app/ui/Registration.h"

#include "app/ui/HarboApp.h"

#include "binformats/BinformatsClasses.h"
#include "native/NativeClasses.h"
#include "net/NetClasses.h"
#include "rcs/RcsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/UiClasses.h"

namespace olv::app {

void registerPlatformClasses()
{
    registerRuntimeClasses();
    ui::registerUiClasses();
    net::registerNetClasses();
}

void registerActionProviders()
{
    // The file-set model, revision control, the native-code readers, then the binary
    // formats: the order in which their handlers must reach the action framework. Each
    // subsystem that lands adds its call at its place.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    native::registerNativeClasses();
    binformats::registerBinformatsClasses();
    registerClass<HarboApp>();
}

} // namespace olv::app
