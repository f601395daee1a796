// The image formats' ui/ library at start-up: the handlers of PNG, JPEG, GIF and PSD files'
// objects and the viewers of their pictures.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::binformats {

void registerBinformatsUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers);

} // namespace olv::binformats
