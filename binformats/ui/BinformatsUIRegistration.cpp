/*
 * Passes two separate registries on: `actions` to the four object handlers, `viewers` to the four
 * image viewers. For GIF either may be null; then nothing is entered there, though the viewer's
 * class is still registered.
 */
#include "binformats/ui/BinformatsUIRegistration.h"

#include "binformats/ui/GifImageViewer.h"
#include "binformats/ui/GifObjectUI.h"
#include "binformats/ui/JpegImageViewer.h"
#include "binformats/ui/JpegObjectUI.h"
#include "binformats/ui/PngImageViewer.h"
#include "binformats/ui/PngObjectUI.h"
#include "binformats/ui/PsdImageViewer.h"
#include "binformats/ui/PsdObjectUI.h"

namespace olv::binformats {

void registerBinformatsUI(app::ObjectActions* actions, ui::IDocViewerRegistryConfig* viewers)
{
    registerPngObjectUI(actions);
    registerJpegObjectUI(actions);
    registerGifObjectUI(actions);
    registerPsdObjectUI(actions);
    registerPngImageViewer(viewers);
    registerGifImageViewer(viewers);
    registerJpegImageViewer(viewers);
    registerPsdImageViewer(viewers);
}

} // namespace olv::binformats
