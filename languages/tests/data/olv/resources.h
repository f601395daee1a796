// The C twin of resources.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Res_Header {
    uint32_t DataSize;
    uint32_t HeaderSize;
    // Type and Name have their ordinal form here, a 0xFFFF word and then the id, which makes the
    // header 32 bytes. A textual type or name would move the fields behind it.
    uint32_t Type;
    uint32_t Name;
    uint32_t DataVersion;
    uint16_t MemoryFlags;
    uint16_t LanguageId;
    uint32_t Version;
    uint32_t Characteristics;
};

struct __attribute__((packed)) Res_ResourceDirectory {
    uint32_t Characteristics;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion;
    uint16_t MinorVersion;
    // Named entries come first and the id entries after them, so the sum of both counts is the
    // number of entries to walk.
    uint16_t NumberOfNamedEntries;
    uint16_t NumberOfIdEntries;
};

// Has no members, so sizeof is 0 in GNU C and 1 in C++; it can't be used to step through an entry
// array.
struct __attribute__((packed)) Res_ResourceEntry {
};

struct __attribute__((packed)) Res_ResourceData {
    // An address relative to the image base, not to the start of the resource section as the
    // directory offsets are.
    uint32_t OffsetToData;
    uint32_t Size;
    uint32_t CodePage;
    uint32_t Reserved;
};

struct __attribute__((packed)) Res_DirectoryUString {
    // Counts UTF-16 units, not bytes, and no terminator follows: Length 5 means a record of 2 + 10
    // = 12 bytes.
    uint16_t Length;
    uint16_t NameString[];
};

struct __attribute__((packed)) Res_DirectoryString {
    uint16_t Length;
    char NameString[];
};

struct __attribute__((packed)) Res_MenuItem {
    uint16_t mtOption;
    uint16_t mtID;
    uint16_t mtString[];
};

// A popup has no id, so its text starts at offset 2 instead of 4; the popup bit in mtOption must
// be tested before choosing between this record and Res_MenuItem.
struct __attribute__((packed)) Res_PopupMenuItem {
    uint16_t mtOption;
    uint16_t mtString[];
};

struct __attribute__((packed)) Res_MenuHeader {
    uint16_t versionNumber;
    uint16_t offset;
};

struct __attribute__((packed)) Res_MenuHeaderEx {
    uint16_t wVersion;
    uint16_t wOffset;
    uint32_t dwHelpId;
};

struct __attribute__((packed)) Res_DialogPosition {
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
};

// Each style union is a member of its own with four bytes, not a view of the field before it, so
// cdit is at offset 20, pos at 22 and the size is 30. The empty bits structs name no flags, which
// leaves value as the way to read them.
struct __attribute__((packed)) Res_DialogTemplate {
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } dialog_style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    uint32_t dwExtendedStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    uint16_t cdit;
    struct Res_DialogPosition pos;
};

struct __attribute__((packed)) Res_DialogTemplateEx {
    uint16_t dlgVer;
    // 0xFFFF here, with dlgVer 1, marks the extended form. The plain form begins with style in the
    // same four bytes, so this test comes before picking a record.
    uint16_t signature;
    uint32_t helpID;
    // The extended style precedes style here, the reverse of Res_DialogTemplate.
    uint32_t exStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } dialog_style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    uint16_t cDlgItems;
    struct Res_DialogPosition pos;
};

struct __attribute__((packed)) Res_DialogFontEx {
    uint16_t pointsize;
    uint16_t weight;
    uint8_t italic;
    uint8_t charset;
};

struct __attribute__((packed)) Res_DialogItem {
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    uint32_t dwExtendedStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    struct Res_DialogPosition pos;
    // 16 bits wide here but 32 in Res_DialogItemEx. Items start on a four-byte boundary in the
    // template, so adding up sizes alone does not find the next one.
    uint16_t id;
};

struct __attribute__((packed)) Res_DialogItemEx {
    uint32_t helpID;
    uint32_t exStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    struct Res_DialogPosition pos;
    uint32_t id;
};

struct __attribute__((packed)) Res_OrdinalString {
    // 0xFFFF says that an ordinal follows; another value is already the first character of a
    // string, or its terminating zero.
    uint16_t ordinal_tag;
    uint16_t ordinal_id;
};

union __attribute__((packed)) Res_StringUnion {
    struct Res_OrdinalString ordinal;
};

struct __attribute__((packed)) Res_StringVar {
};

struct __attribute__((packed)) Res_DialogItemClass {
    uint16_t class_tag;
    uint16_t class_id;
};

union __attribute__((packed)) Res_DialogItemClassVar {
    struct Res_DialogItemClass ordinal;
};

struct __attribute__((packed)) Res_DialogItemVar {
};

// Same members in the same order as Res_DialogItemEx, 32 bytes, so a change to one layout belongs
// in both. Res_DialogItemAll mirrors Res_DialogItem in the same way, and the two template Var
// records mirror theirs.
struct __attribute__((packed)) Res_DialogItemExAll {
    uint32_t helpID;
    uint32_t exStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    struct Res_DialogPosition pos;
    uint32_t id;
};

struct __attribute__((packed)) Res_DialogItemAll {
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    uint32_t dwExtendedStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    struct Res_DialogPosition pos;
    uint16_t id;
};

struct __attribute__((packed)) Res_DialogTemplateVar {
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } dialog_style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    uint32_t dwExtendedStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    uint16_t cdit;
    struct Res_DialogPosition pos;
};

struct __attribute__((packed)) Res_DialogTemplateExVar {
    uint16_t dlgVer;
    uint16_t signature;
    uint32_t helpID;
    uint32_t exStyle;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style_ex;
    uint32_t style;
    union {
        uint32_t value;
        struct {
        } bits;
    } dialog_style;
    union {
        uint32_t value;
        struct {
        } bits;
    } window_style;
    uint16_t cDlgItems;
    struct Res_DialogPosition pos;
};

struct __attribute__((packed)) Res_DialogTemplateObjectUnion {
};

struct __attribute__((packed)) Res_DialogTemplateObject {
};

struct __attribute__((packed)) Res_CursorIconHeader {
    uint16_t Reserved;
    uint16_t ResType;
    uint16_t ResCount;
};

struct __attribute__((packed)) Res_ICOIcon {
    // One byte can't hold 256, so 0 stands for a width of 256; Height works alike.
    uint8_t Width;
    uint8_t Height;
    uint8_t ColorCount;
    uint8_t reserved;
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t BytesInRes;
    uint32_t Offset;
};

struct __attribute__((packed)) Res_CURCursor {
    uint8_t Width;
    uint8_t Height;
    uint8_t ColorCount;
    uint8_t reserved;
    // The hot spot takes the place of Planes and BitCount in Res_ICOIcon; both records stay 16
    // bytes, and ResType in the header tells which applies.
    uint16_t xHotSpot;
    uint16_t yHotSpot;
    uint32_t BytesInRes;
    uint32_t Offset;
};

struct __attribute__((packed)) Res_HotSpot {
    uint16_t xHotSpot;
    uint16_t yHotSpot;
};

// The common tail of a group entry, after a Res_CursorDir or Res_IconResDir of four bytes each,
// giving 14 in all. Id names the image's resource where the file records hold an Offset.
struct __attribute__((packed)) Res_CursorIcon {
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t BytesInRes;
    uint16_t Id;
};

struct __attribute__((packed)) Res_CursorDir {
    uint16_t Width;
    uint16_t Height;
};

struct __attribute__((packed)) Res_IconResDir {
    uint8_t Width;
    uint8_t Height;
    uint8_t ColorCount;
    uint8_t reserved;
};

struct __attribute__((packed)) Res_ResourceMessageBlock {
    uint32_t LowId;
    // The range includes both ends: LowId 1 and HighId 5 cover five messages.
    uint32_t HighId;
    uint32_t OffsetToEntries;
};

struct __attribute__((packed)) Res_ResourceMessageTable {
    uint32_t NumberOfBlocks;
    struct Res_ResourceMessageBlock Blocks[];
};

struct __attribute__((packed)) Res_FixedFileInfo {
    uint32_t dwSignature;
    uint32_t dwStrucVersion;
    // Two 16-bit parts, the major one high: 0x000A0002 is 10.2.
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    union {
        uint32_t value;
        struct {
        } bits;
    } dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};

struct __attribute__((packed)) Res_Version {
    uint16_t wLength;
    uint16_t wValueLength;
    uint16_t wType;
    uint16_t szKey[16];
    // Brings file_info from offset 38 to 40, a multiple of four.
    uint16_t Padding1;
    struct Res_FixedFileInfo file_info;
    // Takes no space: file_info ends at 92, which is already aligned, and child blocks start
    // there.
    uint8_t Padding2[0] __attribute__((aligned(4)));
};

struct __attribute__((packed)) Bmp_BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    // Signed because a negative height marks rows stored top-down; the row count is the absolute
    // value.
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct __attribute__((packed)) Bmp_FileHeader {
    uint16_t bfType;
    // Lies at offset 2, so the 14-byte header depends on packing; natural alignment would make it
    // 16.
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};
