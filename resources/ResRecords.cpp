/*
 * Builds, once per process, the record types through which compiled resources and bitmap headers
 * are shown field by field. A declaration puts a new record into a holder array, adds its fields
 * and then registers it, and the lookups hand out what the holders keep. Records refer to others
 * by pointer or by type name, so the pieces are declared before the records built from them.
 * appendRecordView() lays such a type over bytes and turns a format error into a node. Two once
 * flags guard the two groups, so a bitmap can be read without declaring the resource records.
 */
#include "resources/ResRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

#include <array>
#include <mutex>
#include <utility>

namespace olv::resources {

namespace {

constexpr const char* kRes = "Res";
constexpr const char* kBmp = "Bmp";

// Indexed by the value of ResRecord, so the order must match the enum. The size comes from the
// enum too: one name too many does not compile, but a missing one leaves a null at the end. The
// strings are also the type names that arrays refer to, such as "DialogItemAll" in
// addTemplateVarFields().
constexpr std::array<const char*, kResRecordCount> kResNames = {
    "Header",
    "ResourceDirectory",
    "ResourceEntry",
    "ResourceData",
    "DirectoryUString",
    "DirectoryString",
    "MenuItem",
    "PopupMenuItem",
    "MenuHeader",
    "MenuHeaderEx",
    "DialogPosition",
    "DialogTemplate",
    "DialogTemplateEx",
    "DialogFontEx",
    "DialogItem",
    "DialogItemEx",
    "OrdinalString",
    "StringUnion",
    "StringVar",
    "DialogItemClass",
    "DialogItemClassVar",
    "DialogItemVar",
    "DialogItemExAll",
    "DialogItemAll",
    "DialogTemplateVar",
    "DialogTemplateExVar",
    "DialogTemplateObjectUnion",
    "DialogTemplateObject",
    "CursorIconHeader",
    "ICOIcon",
    "CURCursor",
    "HotSpot",
    "CursorIcon",
    "CursorDir",
    "IconResDir",
    "ResourceMessageBlock",
    "ResourceMessageTable",
    "FixedFileInfo",
    "Version",
};

using Constants = EnumConstants;

// These bits all lie in the high word of a style, from 0x10000 up. The low word belongs to the
// dialog or the control class, which is why one dword can be shown through two tables.
const Constants kWindowStyle = {
    {"WS_TABSTOP", 0x10000},        {"WS_GROUP", 0x20000},          {"WS_THICKFRAME", 0x40000},
    {"WS_SYSMENU", 0x80000},        {"WS_HSCROLL", 0x100000},       {"WS_VSCROLL", 0x200000},
    {"WS_DLGFRAME", 0x400000},      {"WS_BORDER", 0x800000},        {"WS_MAXIMIZE", 0x1000000},
    {"WS_CLIPCHILDREN", 0x2000000}, {"WS_CLIPSIBLINGS", 0x4000000}, {"WS_DISABLED", 0x8000000},
    {"WS_VISIBLE", 0x10000000},     {"WS_MINIMIZE", 0x20000000},    {"WS_CHILD", 0x40000000},
    {"WS_POPUP", 0x80000000},
};
// Bits of the separate extended-style dword, so equal numbers do not clash: 0x10000 is WS_TABSTOP
// in the table above and WS_EX_CONTROLPARENT here.
const Constants kWindowStyleEx = {
    {"WS_EX_DLGMODALFRAME", 1},      {"WS_EX_NOPARENTNOTIFY", 4},      {"WS_EX_TOPMOST", 8},
    {"WS_EX_ACCEPTFILES", 0x10},     {"WS_EX_TRANSPARENT", 0x20},      {"WS_EX_MDICHILD", 0x40},
    {"WS_EX_TOOLWINDOW", 0x80},      {"WS_EX_WINDOWEDGE", 0x100},      {"WS_EX_CLIENTEDGE", 0x200},
    {"WS_EX_CONTEXTHELP", 0x400},    {"WS_EX_RIGHT", 0x1000},          {"WS_EX_RTLREADING", 0x2000},
    {"WS_EX_LEFTSCROLLBAR", 0x4000}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_APPWINDOW", 0x40000},
};
// All of these fit the low word of the style. DS_SETFONT has the value of kDsSetFont, the bit that
// decides whether a template has font fields.
const Constants kDialogStyle = {
    {"DS_ABSALIGN", 1},         {"DS_SYSMODAL", 2},         {"DS_LOCALEDIT", 0x20},      {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80},    {"DS_NOIDLEMSG", 0x100},    {"DS_SETFOREGROUND", 0x200}, {"DS_3DLOOK", 4},
    {"DS_FIXEDSYS", 8},         {"DS_NOFAILCREATE", 0x10},  {"DS_CONTROL", 0x400},       {"DS_CENTER", 0x800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000},
};
// Ids that follow a 0xFFFF word where a class name could stand: the bytes FF FF 80 00 mean
// PUSHBUTTON.
const Constants kDialogItemClassId = {
    {"PUSHBUTTON", 0x80}, {"EDITTEXT", 0x81},  {"LTEXT", 0x82},
    {"LISTBOX", 0x83},    {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
};
// Several names share a value, as in the resource compiler's own list.
const Constants kMenuItemOptions = {
    {"ENABLED", 0},   {"GRAYED", 1},          {"DISABLED", 2},
    {"UNCHECKED", 0}, {"CHECKED", 8},         {"USECHECKBITMAPS", 0x200},
    {"STRING", 0},    {"BITMAP", 4},          {"OWNERDRAW", 0x100},
    {"POPUP", 0x10},  {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40},
    {"UNHILITE", 0},  {"HILITE", 0x80},       {"END", 0x80},
};
const Constants kCursorIconType = {{"iconType", 1}, {"cursorType", 2}};
// These are bits that can be combined, so their field is added with addFlagsField(). The values of
// kFileOS and kFileType stand alone and are attached with setEnum().
const Constants kFileFlags = {
    {"FF_DEBUG", 1},        {"FF_PRERELEASE", 2},    {"FF_PATCHED", 4},
    {"FF_PRIVATEBUILD", 8}, {"FF_INFOINFERRED", 16}, {"FF_SPECIALBUILD", 32},
};
// Each value joins a base system in the high word and a windowing layer in the low one: 0x40004 is
// NT, 0x40000, with 32-bit Windows, 4.
const Constants kFileOS = {
    {"OS_DOS_WINDOWS16", 0x10001}, {"OS_DOS_WINDOWS32", 0x10004}, {"OS_OS216_PM16", 0x20002},
    {"OS_OS232_PM32", 0x30003},    {"OS_NT_WINDOWS32", 0x40004},
};
const Constants kFileType = {
    {"FT_APP", 1}, {"FT_DLL", 2}, {"FT_DRV", 3}, {"FT_FONT", 4}, {"FT_VXD", 5}, {"FT_STATIC_LIB", 7},
};
const Constants kFileSubTypeDriver = {
    {"FT2_DRV_PRINTER", 1}, {"FT2_DRV_KEYBOARD", 2}, {"FT2_DRV_LANGUAGE", 3},     {"FT2_DRV_DISPLAY", 4},
    {"FT2_DRV_MOUSE", 5},   {"FT2_DRV_NETWORK", 6},  {"FT2_DRV_SYSTEM", 7},       {"FT2_DRV_INSTALLABLE", 8},
    {"FT2_DRV_SOUND", 9},   {"FT2_DRV_COMM", 10},    {"FT2_DRV_INPUTMETHOD", 11},
};
const Constants kCompression = {{"BI_RGB", 0}, {"BI_RLE8", 1}, {"BI_RLE4", 2}, {"BI_BITFIELDS", 3}};

// The process-wide holders: each filled once, never replaced, released at exit.
std::array<Ref<ObjectFields>, kResRecordCount>& resHolders()
{
    // A function-local static is built on first use, so it is ready even when a static initialiser
    // elsewhere registers the records. Its slots are null until begin() fills them.
    static std::array<Ref<ObjectFields>, kResRecordCount> holders;
    return holders;
}

std::array<Ref<ObjectFields>, kBmpRecordCount>& bmpHolders()
{
    static std::array<Ref<ObjectFields>, kBmpRecordCount> holders;
    return holders;
}

// Declares the "Res" records and has no state of its own: begin() fills the shared holders, get()
// reads them back and end() registers the finished record. get() answers null for a record whose
// begin() has not run, so a record used inside another must be declared earlier.
class ResDeclarations {
public:
    void declareAll();

private:
    static std::size_t index(ResRecord r) { return static_cast<std::size_t>(r); }
    ObjectFields* get(ResRecord r) const { return resHolders()[index(r)].get(); }

    // A new declaration in "Res" with its name and size (-1: variable), held at once.
    ObjectFields& begin(ResRecord r, int size)
    {
        auto fields = newRecord(kRes, kResNames[index(r)], size);
        // Held before any field is added, so that end() and later declarations can reach the
        // record by its enum value alone.
        resHolders()[index(r)] = fields;
        return *fields;
    }
    // The alternatives of such a record overlap, so their fields are added at an explicit offset
    // 0. Their order matters as well, because chosen() refers to them by number, counting from 1.
    ObjectFields& unionRecord(ResRecord r)
    {
        ObjectFields& f = begin(r, -1);
        f.setUnion(true);
        return f;
    }
    void end(ResRecord r) { get(r)->registerTypeRecord(); }

    // A field chosen from a union record by the word at `selectorOffset` of its data: 0xFFFF
    // picks the first alternative, anything else the second.
    Ref<TypeUnion> chosen(ResRecord alternatives, int selectorOffset = 0) const
    {
        // For a StringUnion, the bytes FF FF 65 00 have 0xFFFF at offset 0 and are read as an
        // ordinal with the id 0x65. The bytes 4F 00 4B 00 00 00 have 0x004F there, so the default
        // takes them as the string "OK".
        auto u = make<TypeUnion>();
        u->setDefinition(get(alternatives));
        u->setSelectorType(TypeBase::getBasicType("word"));
        u->setSelectorOffset(selectorOffset);
        u->addSelection(0xFFFF, 1);
        u->setDefaultSelection(2);
        return u;
    }
    // The offset -1 puts a field directly behind the one before it, the only way to place anything
    // after a field of variable length.
    static void addString(ObjectFields& f, const char* name, int offset = -1)
    {
        f.addField(name, make<TypeWString>(), offset);
    }
    // Class, text and creation data of a control, the first at `offset`, then the padding that
    // brings the next control to its 4-byte boundary.
    void addItemVarFields(ObjectFields& f, int offset, bool padded) const
    {
        f.addField("class_name", chosen(ResRecord::DialogItemClassVar), offset);
        f.addField("text", chosen(ResRecord::StringUnion), -1);
        // The count is in bytes and has to stand ahead of the array, which finds its length
        // through the name "extra_size".
        f.addWord("extra_size", -1);
        addCountedArray(f, "extra_bytes", "byte", "extra_size");
        if (padded)
            f.addField("padding", make<TypePadding>(4), -1);
    }
    // Menu, class, title and, with DS_SETFONT in the style, the font of a whole template, then
    // its controls from the next 4-byte boundary.
    void addTemplateVarFields(ObjectFields& f, int offset, bool extended) const
    {
        // The fields "style", "cDlgItems" and "cdit" named below belong to the fixed head, so the
        // caller has to run addAllFields() on the record before calling this.
        f.addField("menu_name", chosen(ResRecord::StringUnion), offset);
        f.addField("class_name", chosen(ResRecord::StringUnion), -1);
        addString(f, "caption");
        // With the font bit set, an extended template holds a 6-byte block of size, weight, italic
        // and charset, a plain one just a size word. The font name follows in both.
        if (extended)
            f.addField(
                "font",
                TypeOptional::create(f, make<TypeRecord>(get(ResRecord::DialogFontEx)), "style", kDsSetFont),
                -1);
        else
            f.addField("font_size",
                       TypeOptional::create(f, TypeBase::getBasicType("word"), "style", kDsSetFont), -1);
        f.addField("font_name", TypeOptional::create(f, make<TypeWString>(), "style", kDsSetFont), -1);
        // This padding is for the first control. Each item record ends with its own padding, which
        // places the control after it.
        f.addField("padding", make<TypePadding>(4), -1);
        // The element records are given by name, so both item records are declared and registered
        // before a template is.
        addCountedArray(f, "items", extended ? "DialogItemExAll" : "DialogItemAll",
                        extended ? "cDlgItems" : "cdit");
    }

    void declareContainers();
    void declareMenus();
    void declareDialogHeads();
    void declareDialogBodies();
    void declareIconsAndCursors();
    void declareMessagesAndVersion();
};

// declareDialogBodies() copies and nests the records of declareDialogHeads() and has to come after
// it. The other groups use nothing from one another.
void ResDeclarations::declareAll()
{
    declareContainers();
    declareMenus();
    declareDialogHeads();
    declareDialogBodies();
    declareIconsAndCursors();
    declareMessagesAndVersion();
}

void ResDeclarations::declareContainers()
{
    using R = ResRecord;
    // Type and Name take one dword each, which fits the form of a .res header that gives both as
    // ordinals. That makes the size fixed: 20 bytes up to MemoryFlags, two words, then two dwords.
    ObjectFields& header = begin(R::Header, 32);
    header.addDword("DataSize", 0).addDword("HeaderSize", 4).addDword("Type", 8).addDword("Name", 12);
    header.addDword("DataVersion", 16).addWord("MemoryFlags", 20).addWord("LanguageId", 22);
    header.addDword("Version", 24).addDword("Characteristics", 28);
    end(R::Header);
    ObjectFields& directory = begin(R::ResourceDirectory, 16);
    directory.addDword("Characteristics", 0).addDword("TimeDateStamp", 4).addWord("MajorVersion", 8);
    directory.addWord("MinorVersion", 10)
        .addWord("NumberOfNamedEntries", 12)
        .addWord("NumberOfIdEntries", 14);
    end(R::ResourceDirectory);
    begin(R::ResourceEntry, 8);
    end(R::ResourceEntry);
    ObjectFields& data = begin(R::ResourceData, 16);
    data.addDword("OffsetToData", 0).addDword("Size", 4).addDword("CodePage", 8).addDword("Reserved", 12);
    end(R::ResourceData);
    // The two records differ only in their element. Length counts characters and not bytes: with a
    // length of 4 the record takes 2 + 4 * 2 = 10 bytes for jchar and 2 + 4 = 6 for char.
    for (auto [record, element] :
         {std::pair{R::DirectoryUString, "jchar"}, std::pair{R::DirectoryString, "char"}}) {
        ObjectFields& name = begin(record, -1);
        name.addWord("Length", 0);
        addCountedArray(name, "NameString", element, "Length");
        end(record);
    }
}

void ResDeclarations::declareMenus()
{
    using R = ResRecord;
    ObjectFields& item = begin(R::MenuItem, -1);
    addEnum(item, "MenuItemOptions", kMenuItemOptions);
    item.addWord("mtOption", 0).setEnum("", "MenuItemOptions");
    item.addWord("mtID", -1);
    addString(item, "mtString");
    end(R::MenuItem);
    // A popup entry has no id word, so its text starts at offset 2. In a plain item the id lies
    // between the options and the text, which then starts at offset 4.
    ObjectFields& popup = begin(R::PopupMenuItem, -1);
    popup.addWord("mtOption", 0);
    addString(popup, "mtString");
    end(R::PopupMenuItem);
    begin(R::MenuHeader, 4).addWord("versionNumber", 0).addWord("offset", 2);
    end(R::MenuHeader);
    begin(R::MenuHeaderEx, 8).addWord("wVersion", 0).addWord("wOffset", 2).addDword("dwHelpId", 4);
    end(R::MenuHeaderEx);
}

void ResDeclarations::declareDialogHeads()
{
    using R = ResRecord;
    // Four signed shorts, since a position may be negative. This record comes first because the
    // template and item heads below nest it through the pointer taken here.
    begin(R::DialogPosition, 8).addShort("x", 0).addShort("y", 2).addShort("cx", 4).addShort("cy", 6);
    end(R::DialogPosition);
    ObjectFields* position = get(R::DialogPosition);

    ObjectFields& dialog = begin(R::DialogTemplate, 18);
    // The three style enums are attached to this record, and the heads declared after it refer to
    // them by name. A head that uses them must therefore stay below this one.
    addEnum(dialog, "WindowStyle", kWindowStyle);
    addEnum(dialog, "WindowStyleEx", kWindowStyleEx);
    addEnum(dialog, "DialogStyle", kDialogStyle);
    // One dword is shown in three ways at the same offset: raw, by its dialog bits and by its
    // window bits. For 0x80C800C4 the low word gives DS_MODALFRAME, DS_SETFONT and DS_3DLOOK, and
    // the high word gives WS_POPUP, WS_BORDER, WS_DLGFRAME and WS_SYSMENU.
    dialog.addDword("style", 0);
    addFlagsField(dialog, "dialog_style", 0, "dword", "DialogStyle");
    addFlagsField(dialog, "window_style", 0, "dword", "WindowStyle");
    dialog.addDword("dwExtendedStyle", 4);
    addFlagsField(dialog, "window_style_ex", 4, "dword", "WindowStyleEx");
    dialog.addWord("cdit", 8).addRecord("pos", position, 10);
    end(R::DialogTemplate);

    // Here the extended style comes before the style, the reverse of DialogTemplate. The head
    // takes 2 + 2 + 4 + 4 + 4 + 2 + 8 = 26 bytes, and declareDialogBodies() continues at that
    // offset.
    ObjectFields& extended = begin(R::DialogTemplateEx, 26);
    extended.addWord("dlgVer", 0).addWord("signature", 2).addDword("helpID", 4).addDword("exStyle", 8);
    addFlagsField(extended, "window_style_ex", 8, "dword", "WindowStyleEx");
    extended.addDword("style", 12);
    addFlagsField(extended, "dialog_style", 12, "dword", "DialogStyle");
    addFlagsField(extended, "window_style", 12, "dword", "WindowStyle");
    extended.addWord("cDlgItems", 16).addRecord("pos", position, 18);
    end(R::DialogTemplateEx);

    ObjectFields& font = begin(R::DialogFontEx, 6);
    font.addWord("pointsize", 0).addWord("weight", 2).addByte("italic", 4).addByte("charset", 5);
    end(R::DialogFontEx);

    ObjectFields& item = begin(R::DialogItem, 18);
    item.addDword("style", 0);
    addFlagsField(item, "window_style", 0, "dword", "WindowStyle");
    item.addDword("dwExtendedStyle", 4);
    addFlagsField(item, "window_style_ex", 4, "dword", "WindowStyleEx");
    item.addRecord("pos", position, 8).addWord("id", 16);
    end(R::DialogItem);

    // Compared with DialogItem, a help id is added, the two styles change places and the id grows
    // to a dword: 4 + 4 + 4 + 8 + 4 = 24 bytes instead of 18.
    ObjectFields& itemEx = begin(R::DialogItemEx, 24);
    itemEx.addDword("helpID", 0).addDword("exStyle", 4);
    addFlagsField(itemEx, "window_style_ex", 4, "dword", "WindowStyleEx");
    itemEx.addDword("style", 8);
    addFlagsField(itemEx, "window_style", 8, "dword", "WindowStyle");
    itemEx.addRecord("pos", position, 12).addDword("id", 20);
    end(R::DialogItemEx);
}

void ResDeclarations::declareDialogBodies()
{
    using R = ResRecord;
    begin(R::OrdinalString, 4).addWord("ordinal_tag", 0).addWord("ordinal_id", 2);
    end(R::OrdinalString);
    // The ordinal must be added first, because chosen() maps 0xFFFF to alternative 1 and
    // everything else to alternative 2. DialogItemClassVar below follows the same order.
    ObjectFields& text = unionRecord(R::StringUnion);
    text.addRecord("ordinal", get(R::OrdinalString), 0);
    addString(text, "string", 0);
    end(R::StringUnion);
    // Declared fixed at 2 bytes, as the one-word ordinal signal it starts with.
    begin(R::StringVar, 2).addField("text", chosen(R::StringUnion), -1);
    end(R::StringVar);

    ObjectFields& itemClass = begin(R::DialogItemClass, 4);
    addEnum(itemClass, "DialogItemClassId", kDialogItemClassId);
    itemClass.addWord("class_tag", 0).addWord("class_id", 2).setEnum("", "DialogItemClassId");
    end(R::DialogItemClass);
    ObjectFields& classVar = unionRecord(R::DialogItemClassVar);
    classVar.addRecord("ordinal", get(R::DialogItemClass), 0);
    addString(classVar, "name", 0);
    end(R::DialogItemClassVar);
    addItemVarFields(begin(R::DialogItemVar, -1), -1, false);
    end(R::DialogItemVar);

    // The fixed head is copied in, not nested, so a whole control is one flat record. The offset
    // passed for the variable part is the size of that head, 24 here and 18 for the plain item,
    // and has to change with it.
    ObjectFields& itemExAll = begin(R::DialogItemExAll, -1);
    itemExAll.addAllFields(*get(R::DialogItemEx));
    addItemVarFields(itemExAll, 24, true);
    end(R::DialogItemExAll);
    ObjectFields& itemAll = begin(R::DialogItemAll, -1);
    itemAll.addAllFields(*get(R::DialogItem));
    addItemVarFields(itemAll, 18, true);
    end(R::DialogItemAll);

    ObjectFields& plain = begin(R::DialogTemplateVar, -1);
    plain.addAllFields(*get(R::DialogTemplate));
    addTemplateVarFields(plain, 18, false);
    end(R::DialogTemplateVar);
    ObjectFields& extended = begin(R::DialogTemplateExVar, -1);
    extended.addAllFields(*get(R::DialogTemplateEx));
    addTemplateVarFields(extended, 26, true);
    end(R::DialogTemplateExVar);

    // Not a union record: only read through "dlg", which picks one of the two.
    ObjectFields& both = begin(R::DialogTemplateObjectUnion, -1);
    // The extended form goes first, as the one that 0xFFFF selects. An extended template starting
    // 01 00 FF FF has that value at offset 2 and is read as "dlgEx", while the plain style
    // 0x80C800C4 has 0x80C8 there and falls to "dlg".
    both.addRecord("dlgEx", get(R::DialogTemplateExVar), 0);
    both.addRecord("dlg", get(R::DialogTemplateVar), 0);
    end(R::DialogTemplateObjectUnion);
    // An extended template carries 0xFFFF in its second word; a plain one begins with its style.
    begin(R::DialogTemplateObject, -1).addField("dlg", chosen(R::DialogTemplateObjectUnion, 2), -1);
    end(R::DialogTemplateObject);
}

void ResDeclarations::declareIconsAndCursors()
{
    using R = ResRecord;
    ObjectFields& header = begin(R::CursorIconHeader, 6);
    addEnum(header, "CursorIconType", kCursorIconType);
    header.addWord("Reserved", 0).addWord("ResType", 2).setEnum("", "CursorIconType").addWord("ResCount", 4);
    end(R::CursorIconHeader);
    // An entry of an icon file, ending in a dword with the offset of the image. The entry of a
    // group resource ends in an id word instead, so it is 14 bytes long and not 16.
    ObjectFields& icon = begin(R::ICOIcon, 16);
    icon.addByte("Width", 0).addByte("Height", 1).addByte("ColorCount", 2).addByte("reserved", 3);
    icon.addWord("Planes", 4).addWord("BitCount", 6).addDword("BytesInRes", 8).addDword("Offset", 12);
    end(R::ICOIcon);
    // The same 16 bytes as ICOIcon, with the hot spot in the place of the planes and the bit
    // count.
    ObjectFields& cursor = begin(R::CURCursor, 16);
    cursor.addByte("Width", 0).addByte("Height", 1).addByte("ColorCount", 2).addByte("reserved", 3);
    cursor.addWord("xHotSpot", 4).addWord("yHotSpot", 6).addDword("BytesInRes", 8).addDword("Offset", 12);
    end(R::CURCursor);
    // In a cursor resource these two words stand ahead of the image.
    begin(R::HotSpot, 4).addWord("xHotSpot", 0).addWord("yHotSpot", 2);
    end(R::HotSpot);
    // The fields start at offset 4 because the first four bytes of an entry depend on its kind:
    // two words for a cursor, declared as CursorDir, and four bytes for an icon, declared as
    // IconResDir. An entry is shown through one of these and then through this record.
    ObjectFields& entry = begin(R::CursorIcon, 14);
    entry.addWord("Planes", 4).addWord("BitCount", 6).addDword("BytesInRes", 8).addWord("Id", 12);
    end(R::CursorIcon);
    begin(R::CursorDir, 4).addWord("Width", 0).addWord("Height", 2);
    end(R::CursorDir);
    ObjectFields& iconDir = begin(R::IconResDir, 4);
    iconDir.addByte("Width", 0).addByte("Height", 1).addByte("ColorCount", 2).addByte("reserved", 3);
    end(R::IconResDir);
}

void ResDeclarations::declareMessagesAndVersion()
{
    using R = ResRecord;
    // Declared before the table, whose array names this record as its element.
    ObjectFields& block = begin(R::ResourceMessageBlock, 12);
    block.addDword("LowId", 0).addDword("HighId", 4).addDword("OffsetToEntries", 8);
    end(R::ResourceMessageBlock);
    ObjectFields& table = begin(R::ResourceMessageTable, -1);
    table.addDword("NumberOfBlocks", 0);
    addCountedArray(table, "Blocks", "ResourceMessageBlock", "NumberOfBlocks");
    end(R::ResourceMessageTable);

    // Thirteen dwords, 13 * 4 = 52 bytes. The Version record below relies on that size when it
    // nests this one.
    ObjectFields& info = begin(R::FixedFileInfo, 52);
    addEnum(info, "FileFlags", kFileFlags);
    addEnum(info, "FileOS", kFileOS);
    addEnum(info, "FileType", kFileType);
    addEnum(info, "FileSubType_Driver", kFileSubTypeDriver);
    info.addDword("dwSignature", 0).addDword("dwStrucVersion", 4).addDword("dwFileVersionMS", 8);
    info.addDword("dwFileVersionLS", 12)
        .addDword("dwProductVersionMS", 16)
        .addDword("dwProductVersionLS", 20);
    info.addDword("dwFileFlagsMask", 24);
    addFlagsField(info, "dwFileFlags", 28, "dword", "FileFlags");
    info.addDword("dwFileOS", 32).setEnum("", "FileOS");
    info.addDword("dwFileType", 36).setEnum("", "FileType");
    info.addDword("dwFileSubtype", 40).addDword("dwFileDateMS", 44).addDword("dwFileDateLS", 48);
    end(R::FixedFileInfo);

    // The key "VS_VERSION_INFO" has 15 characters and a zero, so it takes 16 * 2 = 32 bytes from
    // offset 6 to 38. One padding word then brings the fixed information to offset 40, and it ends
    // at 40 + 52 = 92.
    ObjectFields& version = begin(R::Version, -1);
    version.addWord("wLength", 0).addWord("wValueLength", 2).addWord("wType", 4);
    version.addArray("szKey", "jchar", 16, 6).addWord("Padding1", 38);
    version.addRecord("file_info", get(R::FixedFileInfo), 40);
    version.addField("Padding2", make<TypePadding>(4), -1);
    end(R::Version);
}

void declareBmp()
{
    // Does for this pair what begin() does for "Res", with the name passed in because there is no
    // name table.
    auto declare = [](BmpRecord r, const char* name, int size) -> ObjectFields& {
        auto fields = newRecord(kBmp, name, size);
        bmpHolders()[static_cast<std::size_t>(r)] = fields;
        return *fields;
    };
    ObjectFields& info = declare(BmpRecord::BitmapInfoHeader, "BitmapInfoHeader", 40);
    addEnum(info, "Compression", kCompression);
    // Width and height are signed: a negative height marks an image whose rows are stored from the
    // top down.
    info.addDword("biSize", 0).addInteger("biWidth", 4).addInteger("biHeight", 8).addWord("biPlanes", 12);
    info.addWord("biBitCount", 14).addDword("biCompression", 16).setEnum("", "Compression");
    info.addDword("biSizeImage", 20).addInteger("biXPelsPerMeter", 24).addInteger("biYPelsPerMeter", 28);
    info.addDword("biClrUsed", 32).addDword("biClrImportant", 36);
    info.registerTypeRecord();
    // The dword at offset 2 is not aligned, so the explicit offsets matter: an ordinary struct
    // would place it at 4 and no longer match the 14 bytes.
    ObjectFields& file = declare(BmpRecord::FileHeader, "FileHeader", 14);
    file.addWord("bfType", 0).addDword("bfSize", 2).addWord("bfReserved1", 6).addWord("bfReserved2", 8);
    file.addDword("bfOffBits", 10);
    file.registerTypeRecord();
}

std::once_flag& resOnce()
{
    static std::once_flag flag;
    return flag;
}

std::once_flag& bmpOnce()
{
    static std::once_flag flag;
    return flag;
}

} // namespace

void registerResRecords()
{
    // A caller on another thread waits here until all declarations are finished, so resRecord()
    // can be used as soon as this returns. The bitmap pair has its own flag, since a bitmap reader
    // may have declared it already.
    std::call_once(resOnce(), [] { ResDeclarations().declareAll(); });
    registerBmpRecords();
}

void registerBmpRecords()
{
    std::call_once(bmpOnce(), declareBmp);
}

// The holder keeps the reference, so the pointer is borrowed and the caller must not release it.
// The index is not checked.
ObjectFields* resRecord(ResRecord record)
{
    return resHolders()[static_cast<std::size_t>(record)].get();
}

ObjectFields* bmpRecord(BmpRecord record)
{
    return bmpHolders()[static_cast<std::size_t>(record)].get();
}

// Reads the constant table, so it also answers before anything is registered.
const char* resRecordName(ResRecord record)
{
    return kResNames[static_cast<std::size_t>(record)];
}

int appendRecordView(ObjectVector* node, const ObjectFields* type, std::span<const std::uint8_t> bytes)
{
    RecordData data(bytes, false);
    data.setPartial(true);
    // Only EFormat becomes a node, and any other exception goes on to the caller. Properties added
    // before the failure stay in the node, with the error after them.
    try {
        return ObjectProperties::appendObjectFields(node, type, data);
    } catch (const EFormat& e) {
        node->add(make<ObjectPropString>("Error", e.getMessage()));
        return -1;
    }
}

} // namespace olv::resources
