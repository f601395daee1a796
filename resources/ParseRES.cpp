/*
 * Turns the bytes of .res, cursor and icon files, or of an image's resource directory, into a tree
 * of nodes. The file readers check the opening bytes, make a root that holds the source and walk
 * the entries; the section reader descends by type, name and language. The .res walk and the
 * section walk both end in createResource, which picks the objects for a resource type, while
 * cursor and icon files make bitmaps directly. The bytes must be set first, and setFirstAddress
 * must come before parseResourceSection, whose address arithmetic reads it. Errors become nodes
 * beside what was already read.
 */
#include "resources/ParseRES.h"

#include "resources/ResRecords.h"
#include "resources/ResourceModel.h"

#include "platform/os/MenuTemplate.h"
#include "platform/os/ResourceFile.h"
#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>

namespace olv::resources {

namespace {

// In a directory entry's first field this bit marks the offset of a name string rather than a
// number; in its second field it marks the offset of a subdirectory rather than of a data entry.
// The other 31 bits are the offset.
constexpr std::uint32_t kHighBit = 0x80000000u;

// Icons of 256 pixels are stored as PNG files rather than bitmaps.
bool isPng(std::span<const std::uint8_t> data)
{
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test comes first because std::equal reads eight bytes from the data without knowing
    // where it ends.
    return data.size() >= sizeof kSignature &&
           std::equal(std::begin(kSignature), std::end(kSignature), data.begin());
}

String idText(const os::ResourceId& id)
{
    return id.isNumber() ? String::valueOf(static_cast<int>(*id.number)) : id.text;
}

// The header of a .res entry: the record where types and names are numbers (the header is
// then 32 bytes), else its fields one by one around the texts.
void addHeaderFields(ObjectVector* node, const os::ResourceEntry& e, std::span<const std::uint8_t> file)
{
    // A number takes four bytes in the header, so with two of them the layout is fixed: 8 bytes of
    // sizes, 4 + 4 for type and name, and 16 for the rest make 32. A text shifts the fields after
    // it, and the record no longer fits.
    if (e.type.isNumber() && e.name.isNumber()) {
        appendRecordView(node, resRecord(ResRecord::Header), file.subspan(e.headerOffset, 32));
        return;
    }
    node->addDwordProp("DataSize", static_cast<std::uint32_t>(e.data.size()));
    // The header size sits before the texts, at offset 4, so it can be read straight from the file
    // whatever their length.
    node->addDwordProp("HeaderSize", loadLE32(file.data() + e.headerOffset + 4));
    node->addStringProp("Type", idText(e.type));
    node->addStringProp("Name", idText(e.name));
    node->addDwordProp("DataVersion", e.dataVersion);
    node->addDwordProp("MemoryFlags", e.memoryFlags);
    node->addDwordProp("LanguageId", e.language);
    node->addDwordProp("Version", e.version);
    node->addDwordProp("Characteristics", e.characteristics);
}

// The text after `at` up to its zero; none when the zero is missing.
std::optional<std::size_t> utf16Length(std::span<const std::uint8_t> b, std::size_t at)
{
    // The length counts 16-bit units without the zero: "AB" gives 2. The bound covers the whole
    // unit about to be read, so an odd last byte is not touched.
    for (std::size_t n = 0; at + 2 * n + 2 <= b.size(); ++n)
        if (loadLE16(b.data() + at + 2 * n) == 0)
            return n;
    return std::nullopt;
}

// The items of one level of a plain menu template from `at`, which moves past them, into the
// parent; false after an error, which the parent then shows.
bool walkMenuItems(MenuResource* parent, std::span<const std::uint8_t> b, std::size_t& at,
                   std::uint16_t language, int depth)
{
    // Each pass reads one item. `at` stays within the bytes, because it moves only after the
    // item's closing zero was found, so the subtraction below cannot wrap.
    while (true) {
        if (b.size() - at < 2) {
            parent->add(make<ObjectPropString>("Error", String::format("menu item at 0x%zx is cut", at)));
            return false;
        }
        const std::uint16_t option = loadLE16(b.data() + at);
        // Bit 0x10 marks a popup. It has no id, so its text follows the 2-byte option word
        // directly; a plain item has a 2-byte id in between, which puts its text at 4.
        const bool popup = (option & 0x10) != 0;
        const std::size_t textAt = at + (popup ? 2 : 4);
        const std::optional<std::size_t> length = textAt <= b.size() ? utf16Length(b, textAt) : std::nullopt;
        if (!length) {
            parent->add(make<ObjectPropString>(
                "Error", String::format("menu item at 0x%zx: its text has no end", at)));
            return false;
        }
        // Fixed part, text and closing zero: a plain item "Open" takes 4 + 2 * (4 + 1) = 14 bytes.
        const std::size_t itemLength = textAt - at + 2 * (*length + 1);
        if (popup) {
            auto menu = make<MenuResource>(resRecord(ResRecord::PopupMenuItem));
            // The popup's data runs to the end of the template, since the extent of its items is
            // unknown until they are walked.
            menu->setData(b.data() + at, static_cast<int>(b.size() - at), language);
            // The popup joins the tree before its items are read, so an error inside it still
            // leaves the items read so far on show.
            parent->add(menu);
            at += itemLength;
            // The top level has depth 0, so a popup found at depth 15 is shown with an error in
            // place of its items. The limit bounds the recursion, which the data otherwise
            // controls.
            if (depth + 1 >= ParseRES::kMaxMenuDepth) {
                menu->add(make<ObjectPropString>(
                    "Error", String::format("menu nests deeper than %d levels", ParseRES::kMaxMenuDepth)));
                return false;
            }
            // The nested call moves the shared `at` past the popup's items, so this level
            // continues with the item after them. A false result ends every level, because the
            // place of the next item is then unknown.
            if (!walkMenuItems(menu.get(), b, at, language, depth + 1))
                return false;
        } else {
            auto item = make<MenuItemResource>(resRecord(ResRecord::MenuItem));
            item->setData(b.data() + at, static_cast<int>(itemLength), language);
            parent->add(item);
            at += itemLength;
        }
        // Bit 0x80 marks the last item of its level. For a popup it is the popup's own flag,
        // tested after its children, and it closes the level that holds the popup.
        if ((option & 0x80) != 0 || at >= b.size())
            return true;
    }
}

// The items of an extended menu, decoded by the window library's reader; they have no record.
void addExtendedItems(MenuResource* parent, const std::vector<os::MenuTemplateItem>& items,
                      std::uint16_t language)
{
    for (const os::MenuTemplateItem& item : items) {
        if (item.isPopup()) {
            auto menu = make<MenuResource>();
            // With no record and no bytes behind it, the menu still needs setData for the
            // language; its text comes from the decoded item.
            menu->setData(nullptr, 0, language);
            menu->setText(item.text);
            addExtendedItems(menu.get(), item.items, language);
            parent->add(menu);
        } else {
            auto entry = make<MenuItemResource>();
            entry->setItem(item.text, item.id);
            parent->add(entry);
        }
    }
}

// Adds the header's record view and then the menu. A version above 1 adds nothing, and a header
// under 4 bytes leaves an error.
void addMenu(ObjectVector* parent, std::span<const std::uint8_t> b, std::uint16_t language)
{
    if (b.size() < 4) {
        addError(*parent, "the menu header is cut");
        return;
    }
    const std::uint16_t version = loadLE16(b.data());
    if (version > 1)
        return;
    // The menu stands for the whole resource: its size is the data entry's.
    auto menu = make<MenuResource>();
    menu->setData(b.data(), static_cast<int>(b.size()), language);
    menu->setWholeTemplate();
    if (version == 1) {
        appendRecordView(parent, resRecord(ResRecord::MenuHeaderEx), b);
        try {
            // Decoding finishes before the first item is added, so when it throws, the menu holds
            // the error alone and no partial items.
            addExtendedItems(menu.get(), os::decodeMenuTemplate(b), language);
        } catch (const EFormat& e) {
            menu->add(make<ObjectPropString>("Error", e.getMessage()));
        }
    } else {
        appendRecordView(parent, resRecord(ResRecord::MenuHeader), b);
        // The second header word counts the bytes between the 4-byte header and the first item: 0
        // starts the items at 4, and 4 starts them at 8. A start exactly at the end is an empty
        // menu, not an error.
        std::size_t at = 4 + std::size_t{loadLE16(b.data() + 2)};
        if (at > b.size())
            menu->add(make<ObjectPropString>("Error", String::format("menu items at 0x%zx lie outside", at)));
        else if (at < b.size())
            walkMenuItems(menu.get(), b, at, language, 0);
    }
    parent->add(menu);
}

// The object gets its bytes before it joins the parent. The span is not copied, so the bytes must
// outlive the object or be held by an owner.
template <class T>
void addObject(ObjectVector* parent, Ref<T> object, std::span<const std::uint8_t> data,
               std::uint16_t language)
{
    object->setData(data.data(), static_cast<int>(data.size()), language);
    parent->add(std::move(object));
}

} // namespace

// ---- directory nodes

ResourceTypeEntry::ResourceTypeEntry(const std::uint8_t* entry, std::optional<String> name,
                                     std::uint32_t nameField)
    : m_entry(entry), m_name(std::move(name)), m_nameField(nameField)
{}

// A first field of 5 gives type 5, and 0x80000120 gives -1, since its low bits are then a string
// offset and not a type.
int ResourceTypeEntry::getTypeValue() const
{
    return (m_nameField & kHighBit) ? -1 : static_cast<int>(m_nameField & 0xFFFF);
}

// A name that could not be read is present but empty, so such a type shows as empty text and not
// as a description of its offset.
String ResourceTypeEntry::toString() const
{
    if (m_name)
        return (m_nameField & kHighBit) ? *m_name : String::valueOf(m_nameField & ~kHighBit);
    return resourceTypeDescription(static_cast<int>(m_nameField & 0xFFFF));
}

ResourceNameEntry::ResourceNameEntry(const std::uint8_t* entry, std::optional<String> name,
                                     std::uint32_t nameField, int type)
    : m_entry(entry), m_name(std::move(name)), m_nameField(nameField), m_type(type)
{}

// The id selects the string numbers of a string table block, so a named resource must answer -1
// rather than part of its string offset.
int ResourceNameEntry::getId() const
{
    return (m_nameField & kHighBit) ? -1 : static_cast<int>(m_nameField & 0xFFFF);
}

String ResourceNameEntry::toString() const
{
    if (m_name)
        return (m_nameField & kHighBit) ? *m_name : String::valueOf(m_nameField & ~kHighBit);
    return String::valueOf(static_cast<int>(m_nameField & 0xFFFF));
}

// ---- the parser

ParseRES::ParseRES()
{
    // The resRecord lookups of the walks rely on these records, so they are registered before a
    // parse can start.
    registerResRecords();
}

Ref<Object> ParseRES::parse(const String&)
{
    return nullptr;
}

// Cursor and icon files open with a zero word and then a kind word, 2 for cursors and 1 for icons.
// The size test keeps both reads inside the bytes.
bool ParseRES::startsWith(std::uint16_t second) const
{
    return m_size >= 4 && loadLE16(bytes().data()) == 0 && loadLE16(bytes().data() + 2) == second;
}

Ref<ObjectByteArray> ParseRES::newRoot(const String& name) const
{
    // The root holds the source, so the objects pointing into the bytes stay valid while the root
    // lives.
    auto root = make<ObjectByteArray>();
    root->init(name, m_source);
    return root;
}

namespace {

// The workspace keeps the nodes it shows, not always the root that holds the file's bytes: each
// resource keeps them too, so that a node shown longer than its parse never reads freed bytes.
void keepSourceAlive(VectorObject* node, IByteArray* source, int depth = 0)
{
    // The menu depth plus a few levels for the nodes above a menu gives 20; deeper nodes are left
    // without an owner.
    if (!node || !source || depth > ParseRES::kMaxMenuDepth + 4)
        return;
    for (const Ref<Object>& child : *node) {
        if (auto* resource = dynamic_cast<ResourceObject*>(child.get()))
            resource->setBytesOwner(Ref<IByteArray>(source));
        // A menu keeps its items in a child vector of its own, so it needs the second branch to
        // reach them.
        if (auto* vector = dynamic_cast<VectorObject*>(child.get()))
            keepSourceAlive(vector, source, depth + 1);
        else if (auto* menu = dynamic_cast<MenuResource*>(child.get()))
            keepSourceAlive(menu->getChildren().get(), source, depth + 1);
    }
}

} // namespace

Ref<ObjectByteArray> ParseRES::parseResFile(const String& name)
{
    // A 32-bit .res file opens with an empty entry: data size 0 and header size 32. Anything else
    // is answered with none before a root is made.
    if (m_size < 8 || loadLE32(bytes().data()) != 0 || loadLE32(bytes().data() + 4) != 32)
        return nullptr;
    m_position = 0;
    Ref<ObjectByteArray> root = newRoot(name);
    walkResEntries(root.get());
    // This runs after the walk, because it visits the objects already in the tree; one added later
    // would miss its owner.
    keepSourceAlive(root.get(), m_source.get());
    return root;
}

Ref<ObjectByteArray> ParseRES::parseCursorFile(const String& name)
{
    if (!startsWith(2))
        return nullptr;
    Ref<ObjectByteArray> root = newRoot(name);
    walkCursorIconEntries(root.get(), true);
    keepSourceAlive(root.get(), m_source.get());
    return root;
}

Ref<ObjectByteArray> ParseRES::parseIconFile(const String& name)
{
    if (!startsWith(1))
        return nullptr;
    Ref<ObjectByteArray> root = newRoot(name);
    walkCursorIconEntries(root.get(), false);
    keepSourceAlive(root.get(), m_source.get());
    return root;
}

void ParseRES::walkResEntries(ObjectVector* root)
{
    ByteCursor c(bytes());
    // The cursor is shared by all passes, and readResourceEntry moves it from entry to entry; the
    // index is handed along for the reader's use.
    for (int index = 0; !c.atEnd(); ++index) {
        os::ResourceEntry e;
        try {
            e = os::readResourceEntry(c, index);
        } catch (const EFormat& error) {
            // After a broken entry the start of the next one is unknown, so the walk ends here.
            // The earlier entries stay, and m_position keeps the 0 set by parseResFile.
            addError(*root, error.getMessage());
            return;
        }
        auto node = make<ObjectVector>(idText(e.type) + " - " + idText(e.name));
        addHeaderFields(node.get(), e, bytes());
        // A named type becomes -1, which matches no case of createResource and so ends as a plain
        // ResourceObject.
        const int type = e.type.isNumber() ? *e.type.number : -1;
        const int nameId = e.name.isNumber() ? *e.name.number : -1;
        createResource(node.get(), type, e.language, nameId, e.data);
        root->add(node);
    }
    m_position = static_cast<int>(c.position());
}

void ParseRES::walkCursorIconEntries(ObjectVector* root, bool cursor)
{
    const auto b = bytes();
    if (b.size() < 6) {
        addError(*root, "the directory header is cut");
        return;
    }
    root->add(recordNode(resRecord(ResRecord::CursorIconHeader), b.first(6)));
    // The count comes from the file and may promise more entries than there are bytes, so each
    // entry is checked before it is read.
    const std::size_t count = loadLE16(b.data() + 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        // The subtraction cannot wrap: the 6-byte header was checked, and each earlier pass proved
        // 16 more bytes.
        if (b.size() - at < 16) {
            addError(*root, String::format("entry %zu of %zu is cut at offset 0x%zx", i, count, at));
            return;
        }
        root->add(
            recordNode(resRecord(cursor ? ResRecord::CURCursor : ResRecord::ICOIcon), b.subspan(at, 16)));
        const std::uint32_t length = loadLE32(b.data() + at + 8);
        const std::uint32_t offset = loadLE32(b.data() + at + 12);
        // Comparing with what remains avoids a 32-bit sum that could wrap. With 100 bytes, offset
        // 90 and length 20, the 20 exceeds the remaining 10 and the image is refused.
        if (offset > b.size() || length > b.size() - offset) {
            addError(*root, String::format("image %zu: %u bytes at offset 0x%x lie outside the %zu bytes", i,
                                           length, offset, b.size()));
            // Entries lie at fixed steps of 16, so one bad image does not hide the next entry. Its
            // record is already in the tree.
            continue;
        }
        addObject(root, make<BitmapResource>(), b.subspan(offset, length), 0);
        // The position follows the directory entries, not the image data, and stays put for an
        // image that was refused.
        m_position = static_cast<int>(at + 16);
    }
}

void ParseRES::createResource(ObjectVector* parent, int type, std::uint16_t language, int nameId,
                              std::span<const std::uint8_t> data)
{
    // This method is static and can run before any ParseRES has been constructed, so it registers
    // the records itself.
    registerResRecords();
    switch (type) {
    case 1: // RT_CURSOR: the hot spot, then the image
        // The hot spot object gets the whole data, while the image starts after the two 16-bit
        // coordinates; under 4 bytes there is no image.
        addObject(parent, make<ResourceObjectEx>(resRecord(ResRecord::HotSpot)), data, language);
        if (data.size() >= 4)
            addObject(parent, make<BitmapResource>(), data.subspan(4), language);
        break;
    case 2:
        addObject(parent, make<BitmapResource>(), data, language);
        break;
    case 3: // RT_ICON: one object, the image, unless it is a PNG, which a bitmap cannot show
        if (isPng(data))
            addObject(parent, make<ResourceObject>(), data, language);
        else
            addObject(parent, make<BitmapResource>(), data, language);
        break;
    case 4:
        addMenu(parent, data, language);
        break;
    case 5:
        addObject(parent, make<DialogResource>(), data, language);
        break;
    case 6: // block n holds the strings (n - 1) * 16 to (n - 1) * 16 + 15
        // Block 7 starts at string 96. A named block (-1) or block 0 has no such number and starts
        // at 0.
        addObject(parent, make<StringTableResource>(nameId > 0 ? (nameId - 1) * 16 : 0), data, language);
        break;
    case 11:
        addObject(parent, make<MessageTableResource>(resRecord(ResRecord::ResourceMessageTable)), data,
                  language);
        break;
    case 12:
        addObject(parent, make<CursorResource>(), data, language);
        break;
    case 14:
        addObject(parent, make<IconResource>(), data, language);
        break;
    case 16:
        addObject(parent, make<ResourceObjectEx>(resRecord(ResRecord::Version)), data, language);
        break;
    case 376:
    case 42640: {
        auto object = make<ResourceObject>();
        object->setDisplayKind(32);
        addObject(parent, object, data, language);
        break;
    }
    default:
        addObject(parent, make<ResourceObject>(), data, language);
    }
}

// ---- resource sections

void ParseRES::parseResourceSection(ObjectVector* root, int sectionAddress)
{
    // Turns the section's address into an index into the bytes. For an image starting at 0, 0x5000
    // stays 0x5000; for a section alone with first address 0x5000 it becomes 0.
    m_displacementA = static_cast<int>(static_cast<std::uint32_t>(sectionAddress) - m_firstAddress);
    // The set holds section offsets, so those of an earlier section would make this one's
    // directories look already visited.
    m_visited.clear();
    walkDirectory(root, 0, 0, -1);
}

std::optional<std::span<const std::uint8_t>> ParseRES::sectionBytes(std::uint32_t offset,
                                                                    std::uint32_t length) const
{
    // The sum is made in 64 bits so that a large offset cannot wrap back into range. With 0x6000
    // bytes and displacement 0x5000, offset 0xFF8 leaves 8 bytes, so a length of 16 gives none.
    const std::uint64_t at = std::uint64_t(static_cast<std::uint32_t>(m_displacementA)) + offset;
    if (at > m_size || length > m_size - at)
        return std::nullopt;
    return bytes().subspan(static_cast<std::size_t>(at), length);
}

void ParseRES::walkDirectory(ObjectVector* node, int level, std::uint32_t offset, int type)
{
    // Each directory is walked once, so shared or looping trees cannot multiply the work.
    if (!m_visited.insert(offset).second) {
        // Offsets are not taken out again after a walk, so a directory shared by two entries is
        // shown under the first and is an error under the second, even without a loop.
        addError(*node, String::format("the directory at 0x%x is reached a second time", offset));
        return;
    }
    const auto directory = sectionBytes(offset, 16);
    if (!directory) {
        addError(*node, String::format("the directory at 0x%x lies outside the section", offset));
        return;
    }
    // Level 0 lists types, level 1 names and level 2 languages. The language directory gets no
    // record node.
    if (level < 2)
        node->add(recordNode(resRecord(ResRecord::ResourceDirectory), *directory));
    // The header counts named entries at 12 and numbered ones at 14. Both kinds follow in one
    // array, so the sum covers them together.
    const std::size_t count =
        std::size_t{loadLE16(directory->data() + 12)} + loadLE16(directory->data() + 14);
    for (std::size_t i = 0; i < count; ++i) {
        // Entries of 8 bytes follow the 16-byte header: entry 2 of the directory at 0x40 is at
        // 0x60. The 64-bit sum is tested before it is narrowed, so it cannot wrap to a low offset.
        const std::uint64_t at = std::uint64_t(offset) + 16 + 8 * i;
        const auto entry = at <= UINT32_MAX ? sectionBytes(static_cast<std::uint32_t>(at), 8) : std::nullopt;
        if (!entry) {
            addError(*node,
                     String::format("entry %zu of %zu of the directory at 0x%x lies outside the section", i,
                                    count, offset));
            return;
        }
        walkDirectoryEntry(node, level, *entry, type);
    }
}

// Answers none for a numbered entry. A string is a 16-bit length in units followed by that many
// UTF-16 units, without a closing zero.
std::optional<String> ParseRES::directoryString(ObjectVector* node, std::uint32_t nameField) const
{
    if ((nameField & kHighBit) == 0)
        return std::nullopt;
    const std::uint32_t offset = nameField & ~kHighBit;
    const auto length = sectionBytes(offset, 2);
    // Adding 2 cannot overflow, because the offset has its high bit cleared.
    const auto text = length ? sectionBytes(offset + 2, 2u * loadLE16(length->data())) : std::nullopt;
    if (!text) {
        addError(*node, String::format("the name at 0x%x lies outside the section", offset));
        // An empty text instead of none keeps the entry a named one, and its subtree is still
        // walked.
        return String();
    }
    std::u16string units(text->size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = static_cast<char16_t>(loadLE16(text->data() + 2 * k));
    return os::utf16ToUtf8(units);
}

void ParseRES::walkDirectoryEntry(ObjectVector* node, int level, std::span<const std::uint8_t> entry,
                                  int type)
{
    const std::uint32_t nameField = loadLE32(entry.data());
    const std::uint32_t dataField = loadLE32(entry.data() + 4);
    const bool subdirectory = (dataField & kHighBit) != 0;
    // The languages are the last level, where the second field must lead to a data entry; on the
    // levels above it must lead to a directory. An entry of the wrong kind leaves an error and its
    // siblings go on.
    if (level == 2) {
        if (subdirectory)
            addError(*node, String::format("language entry 0x%x points to a directory", nameField));
        else
            addDataEntry(node, type, static_cast<std::uint16_t>(nameField), dataField);
        return;
    }
    if (!subdirectory) {
        addError(*node, String::format("entry 0x%x points to data where a directory belongs", nameField));
        return;
    }
    Ref<ObjectVector> child;
    if (level == 0) {
        auto typeEntry = make<ResourceTypeEntry>(entry.data(), directoryString(node, nameField), nameField);
        // The type number is passed down because the data entry two levels below needs it to
        // choose the object. The node is filled first and joins its parent at the end.
        walkDirectory(typeEntry.get(), 1, dataField & ~kHighBit, typeEntry->getTypeValue());
        child = typeEntry;
    } else {
        auto nameEntry =
            make<ResourceNameEntry>(entry.data(), directoryString(node, nameField), nameField, type);
        walkDirectory(nameEntry.get(), 2, dataField & ~kHighBit, type);
        child = nameEntry;
    }
    node->add(child);
}

void ParseRES::addDataEntry(ObjectVector* node, int type, std::uint16_t language, std::uint32_t offset)
{
    const auto record = sectionBytes(offset, 16);
    if (!record) {
        addError(*node, String::format("the data entry at 0x%x lies outside the section", offset));
        return;
    }
    node->add(recordNode(resRecord(ResRecord::ResourceData), *record));
    // The data's place is a relative virtual address, and the image starts at address 0.
    const std::uint32_t rva = loadLE32(record->data());
    // The unsigned difference may wrap, so the test below first refuses an address under the first
    // one. With first address 0x3000, data at 0x30A0 is found at index 0xA0.
    const std::uint32_t address = rva - m_firstAddress;
    const std::uint32_t size = loadLE32(record->data() + 4);
    if (rva < m_firstAddress || address > m_size || size > m_size - address) {
        addError(*node, String::format("the data of %u bytes at 0x%x lies outside the image", size, rva));
        return;
    }
    // Strings are numbered by the block's id, which the name entry above holds.
    auto* name = dynamic_cast<ResourceNameEntry*>(node);
    const int nameId = name ? name->getId() : -1;
    createResource(node, type, language, nameId, bytes().subspan(address, size));
}

void registerParseRESClass()
{
    registerClass<ParseRES>();
}

} // namespace olv::resources

// The header declares this instantiation extern, so it has to be made once here or the code using
// it would not link.
template class olv::ClassRecord<olv::resources::ParseRES>;
