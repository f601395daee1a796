// Compiled Windows resources declared as record types: the containers (.res entry headers,
// the resource directory of executables), icon and cursor directories, message tables, the
// version head and the dialog and menu templates, in the namespace "Res", and the two bitmap
// headers in the namespace "Bmp". The generic record views show any resource through them.
// All values are little-endian.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"

#include <cstdint>
#include <span>

namespace olv::resources {

// The records of "Res" in their order of declaration.
enum class ResRecord {
    Header,
    ResourceDirectory,
    ResourceEntry,
    ResourceData,
    DirectoryUString,
    DirectoryString,
    MenuItem,
    PopupMenuItem,
    MenuHeader,
    MenuHeaderEx,
    DialogPosition,
    DialogTemplate,
    DialogTemplateEx,
    DialogFontEx,
    DialogItem,
    DialogItemEx,
    OrdinalString,
    StringUnion,
    StringVar,
    DialogItemClass,
    DialogItemClassVar,
    DialogItemVar,
    DialogItemExAll,
    DialogItemAll,
    DialogTemplateVar,
    DialogTemplateExVar,
    DialogTemplateObjectUnion,
    DialogTemplateObject,
    CursorIconHeader,
    ICOIcon,
    CURCursor,
    HotSpot,
    CursorIcon,
    CursorDir,
    IconResDir,
    ResourceMessageBlock,
    ResourceMessageTable,
    FixedFileInfo,
    Version,
};
inline constexpr int kResRecordCount = static_cast<int>(ResRecord::Version) + 1;

// The records of "Bmp", in their order of declaration.
enum class BmpRecord {
    BitmapInfoHeader,
    FileHeader,
};
inline constexpr int kBmpRecordCount = 2;

// Declares every "Res" record once per process, then the "Bmp" pair; later calls change
// nothing. Safe from several threads.
void registerResRecords();
// Declares the "Bmp" pair unless it is declared already; a bitmap reader may call it before
// any resource is read.
void registerBmpRecords();

// A record's declaration; none before its registration function ran.
ObjectFields* resRecord(ResRecord record);
ObjectFields* bmpRecord(BmpRecord record);
const char* resRecordName(ResRecord record);

// Dialog style bit that puts a font block into a template.
inline constexpr std::uint32_t kDsSetFont = 0x40;

// Adds one property per field of the record at the first byte of `bytes` to the node. A
// record cut by the end of the bytes shows the fields that fit, then an "Error" property
// with the reason; nothing is read outside `bytes`. Answers the bytes the record took, or
// -1 when it was cut.
int appendRecordView(ObjectVector* node, const ObjectFields* type, std::span<const std::uint8_t> bytes);

} // namespace olv::resources
