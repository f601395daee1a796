// The per-class handlers of parsed JPEG files: the file's popup offers "Show" and
// "Save As ...", a tile's "Show"; the "Data" and row nodes list their rows and tiles.
#pragma once

#include "binformats/ObjectJpeg.h"
#include "binformats/ui/PictureObjectUI.h"
#include "binformats/ui/SaveBytesAs.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::binformats {

inline constexpr int kJpegShowCommand = kPictureShowCommand;
inline constexpr int kJpegSaveAsCommand = kPictureSaveAsCommand;

// Decodes the whole image, or the tile's pixels, and opens it in the image viewer through
// `actions` in a frame titled with the object's text; answers the frame. A failure is told
// with its text and opens nothing.
Ref<Object> showJpeg(ObjectJpeg* jpeg, app::ObjectActions* actions);
Ref<Object> showJpegTile(JpegTile* tile, app::ObjectActions* actions);

class JpegObjectUI : public PictureObjectUIOf<ObjectJpeg, showJpeg, saveBytesAs> {
public:
    JpegObjectUI() : PictureObjectUIOf(MenuTail::ObjectItems) {}
};

class JpegTileUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int command) override;
};

// The rows of a "Data" node and the tiles of a row, made anew at every call.
class JpegCollectionUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// Enters the process-wide handlers with `actions`.
void registerJpegObjectUI(app::ObjectActions* actions);

} // namespace olv::binformats
