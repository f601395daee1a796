// The commands behind the popup menus of resource objects: showing a bitmap, a dialog or a
// menu, saving a bitmap as .bmp, and saving or viewing any resource's bytes. Files are asked
// for with the save dialog and replace the chosen file only once they are complete.
#pragma once

#include "resources/ResourceSaving.h"

#include "app/actions/ActionContext.h"

#include "platform/runtime/Object.h"
#include "platform/ui/Dialog.h"

namespace olv::resources {

class ResourceObject;

// Command ids of the resource menus; each kind gives the shared ids its own meaning.
inline constexpr int kResShow = 1;
inline constexpr int kResConvertToGif = 2;
inline constexpr int kResViewAsJava = 2;
inline constexpr int kResSaveAsBmp = 3;
inline constexpr int kResSaveAsJava = 3;
inline constexpr int kResTestSaveImage = 4;
inline constexpr int kResSaveData = 5;
inline constexpr int kResViewData = 6;

// An "ImageViewer" that loaded the bitmap from its bytes. Throws EFormat saying why when they
// are not a bitmap.
Ref<Object> createBitmapViewer(ResourceObject* bitmap);
// The bitmap in the image viewer titled with its text; answers the frame.
Ref<Object> showBitmap(app::ActionContext& context);
// "Test Save Image...": the object's icon, as the tree shows it, written as a GIF at `path`.
void saveIconAsGif(app::ActionContext& context, const String& path);
// The dialog built from the template, shown beside the program and kept until closed.
void showDialog(ResourceObject* dialog);
// A preview window shown beside the program and kept until closed.
void showPreview(const Ref<ui::Dialog>& preview);
// The menu as a popup over the context's component, where the pointer is.
void showMenu(app::ActionContext& context);
// The resource's object viewer titled with its text (string and message tables).
Ref<Object> showInObjectViewer(app::ActionContext& context);
// The resource's bytes in the byte viewer; answers the frame.
Ref<Object> viewResourceData(app::ActionContext& context);

} // namespace olv::resources
