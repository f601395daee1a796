// The per-class handler of parsed .psd files and their layers: a layer's caption, the
// document's layers as its properties, and a popup whose "Show" opens the composite picture
// or the layer's, and whose "Save As ..." writes the file's bytes (document) or the layer's
// picture as a 32-bit bitmap with alpha.
#pragma once

#include "binformats/ObjectPsd.h"
#include "binformats/ui/PictureObjectUI.h"

namespace olv::binformats {

inline constexpr int kPsdShowCommand = kPictureShowCommand;
inline constexpr int kPsdSaveAsCommand = kPictureSaveAsCommand;

// The handler of documents and layers alike.
class PsdObjectUI : public PictureObjectUI {
public:
    PsdObjectUI() : PictureObjectUI(MenuTail::ObjectItems) {}
    // "Layer" for a layer; the document keeps the default caption.
    String getCaption(app::ActionContext& context) override;
    bool hasProperties(app::ActionContext& context) override;
    // The document's layers, in file order.
    Ref<VectorObject> getProperties(app::ActionContext& context) override;

protected:
    bool holds(Object* object) const override;
    void show(Object* object, app::ObjectActions* actions) override;
    void saveAs(Object* object) override;
};

// Renders the document's composite image, or the layer, and opens it through the viewer
// registry of `actions` (the image viewer) in a frame titled with the object's text; answers
// the frame. What cannot be shown opens nothing: the user is told why and none is answered.
Ref<Object> showPsd(Object* object, app::ObjectActions* actions);
// Asks for a path with a "JFileDialog" in save mode and writes there the document's bytes, or
// the layer's picture as a .bmp; a file already at the path is replaced only once the new one
// is complete. Answers whether it was written.
bool savePsdAs(Object* object);
// The layer's picture as the bytes of a bottom-up 32-bit .bmp with an alpha mask. Throws
// EFormat when the layer cannot be rendered.
std::vector<std::uint8_t> psdLayerAsBmp(ObjectPsdLayer* layer);

// Enters the process-wide handler for ObjectPsd and ObjectPsdLayer with `actions`.
void registerPsdObjectUI(app::ObjectActions* actions);

} // namespace olv::binformats
