// The text editor's options shown and edited as an object (caption "Editor", four integer
// properties, the options dialog as command 1100 and as a settings page), and the text editor
// and binary viewer as keyless factories of the viewer registry, so that the registry's
// shared options include the editor's.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::app {

// Registers the handler of TextViewerOptions; made once for the process.
void registerEditorOptionsObjectUI(ObjectActions* actions);
// "TextFileEditor", whose shared options are the text views' options.
void registerTextFileEditorViewer(IDocViewerRegistryConfig* registry);
// "BinaryFileViewer".
void registerBinaryFileViewer(IDocViewerRegistryConfig* registry);

} // namespace olv::app
