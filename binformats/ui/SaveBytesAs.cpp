/*
 * Asks for a path and writes a parsed file's bytes there, turning a write failure into a message
 * box and false.
 */
#include "binformats/ui/SaveBytesAs.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

namespace olv::binformats {

bool saveBytesAs(ObjectByteArray* object)
{
    if (!object)
        return false;
    const String path = ui::askSaveFile(object->getName());
    // An empty path is a cancelled dialog, so no message is shown.
    if (path.isEmpty())
        return false;
    try {
        // A negative size is raised to 0 before the cast, which would otherwise make -1 a huge
        // unsigned length.
        writeFileAtomically(path,
                            {object->getData(), static_cast<std::size_t>(std::max(object->getSize(), 0))});
        return true;
    } catch (const Throwable& e) {
        ui::messageBox("Cannot save " + object->getName() + ": " + e.getMessage(), "Olvani Vantrel",
                       ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
}

} // namespace olv::binformats
