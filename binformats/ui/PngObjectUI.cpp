/*
 * Enters one shared handler for parsed PNG objects with the given actions, and enters nothing when
 * there are none.
 */
#include "binformats/ui/PngObjectUI.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::binformats {

void registerPngObjectUI(app::ObjectActions* actions)
{
    static PngObjectUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectPng::staticClass(), &handler);
}

} // namespace olv::binformats
