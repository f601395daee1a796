/*
 * Registers the three settings records in one call, the main window's through its own static
 * function.
 */
#include "app/AppClasses.h"

#include "app/HarboPaneSettings.h"
#include "app/HarboSettings.h"
#include "app/WebSiteSettings.h"

namespace olv::app {

void registerAppClasses()
{
    HarboSettings::registerClass();
    registerClass<HarboPaneSettings>();
    registerClass<WebSiteSettings>();
}

} // namespace olv::app
