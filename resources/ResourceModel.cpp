/*
 * Turns the raw bytes of resources into titles, property lists and, for dialogs, string tables and
 * message tables, child nodes. ResourceObject supplies the bytes, either borrowed from the caller
 * or fetched from a module on first use, and the subclasses read them through getBytes(). Many
 * property lists come from declared record types, which have to be registered before they are
 * looked up. Where a count or length in the data does not fit the bytes, the lists and child nodes
 * keep what was read so far and get an "Error" entry.
 */
#include "resources/ResourceModel.h"

#include "resources/NameTables.h"
#include "resources/ResRecords.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <array>

namespace olv::resources {

namespace {

// The zero-terminated UTF-16 text at `at`; a text cut by the end stops there.
String utf16At(std::span<const std::uint8_t> b, std::size_t at)
{
    std::u16string text;
    // Both bytes of a unit must be there, so an odd last byte is ignored and a start beyond the
    // end gives an empty text.
    for (; at + 2 <= b.size(); at += 2) {
        const std::uint16_t unit = loadLE16(b.data() + at);
        if (unit == 0)
            break;
        text.push_back(static_cast<char16_t>(unit));
    }
    return os::utf16ToUtf8(text);
}

} // namespace

void addError(VectorObject& node, const String& reason)
{
    node.add(make<ObjectPropString>("Error", reason));
}

// The answer of appendRecordView() can be dropped, since a cut record leaves its own "Error" in
// the node. The record must not be null, so it has to be registered by now.
Ref<ObjectVector> recordNode(ObjectFields* record, std::span<const std::uint8_t> bytes)
{
    auto node = make<ObjectVector>(record->getName());
    appendRecordView(node.get(), record, bytes);
    return node;
}

String resourceTypeDescription(int type)
{
    static const std::array<const char*, 24> kDescriptions = {
        "Unknown",
        "Hardware-dependent cursor",
        "Bitmap",
        "Hardware-dependent icon",
        "Menu",
        "Dialog box",
        "String-table",
        "Font directory",
        "Font",
        "Accelerator table",
        "Application-defined resource (raw data)",
        "Message-table",
        "Hardware-independent cursor",
        "Unknown",
        "Hardware-independent icon",
        "Unknown",
        "Version",
        "Dialog Include",
        "Unknown",
        "Plug and play",
        "VXD",
        "Animated cursor",
        "Animated icon",
        "HTML document",
    };
    // The index is the numeric resource type, so 16 gives "Version". The table covers 0 to 23.
    if (type < 0 || type >= static_cast<int>(kDescriptions.size()))
        return "Unknown";
    return kDescriptions[static_cast<std::size_t>(type)];
}

String escapeResourceText(std::u16string_view text)
{
    // Ordinary characters are collected and converted as a run, so both halves of a surrogate pair
    // reach the conversion together.
    std::u16string kept;
    String out;
    auto flush = [&] {
        out += os::utf16ToUtf8(kept);
        kept.clear();
    };
    for (char16_t c : text) {
        const char* escape = c == u'\n' ? "\\n" : c == u'\r' ? "\\r" : c == u'\t' ? "\\t" : nullptr;
        if (escape) {
            // The run so far goes out first to keep the order: "A", a tab and "B" give A, then a
            // backslash and a t, then B. A zero character is dropped without ending the run.
            flush();
            out += escape;
        } else if (c != 0) {
            kept.push_back(c);
        }
    }
    flush();
    return out;
}

// ---- ResourceObject

struct ResourceObject::ModuleResourceRef {
    ModuleResourceRef(const CodeModule& m, int t, int i, std::uint16_t l)
        : module(&m), type(t), id(i), language(l)
    {}

    // Held by pointer and not owned, so the module has to outlive this reference.
    const CodeModule* module;
    int type;
    int id;
    std::uint16_t language;
    // Kept apart from the bytes because a lookup that finds nothing must also count as done and
    // not be repeated. Both are mutable so that the const readers can fill them.
    mutable bool loaded = false;
    mutable SharedBytes bytes;

    const std::vector<std::uint8_t>* find() const
    {
        if (!loaded) {
            bytes = module->findResource(type, id, language);
            loaded = true;
        }
        return bytes.get();
    }
};

ResourceObject::ResourceObject() = default;
ResourceObject::~ResourceObject() = default;

// The bytes are borrowed, so they must stay alive as long as this object reads them. Dropping
// m_module makes getData() and getSize() answer from them again. Null data or a negative size
// counts as empty.
void ResourceObject::setData(const void* data, int size, std::uint16_t language)
{
    m_module.reset();
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = data ? std::max(size, 0) : 0;
    m_language = language;
}

// Nothing is fetched yet; the first call that needs the bytes does that. The language goes into
// the lookup only and m_language becomes 0, so withLanguage() adds no suffix for such a resource.
void ResourceObject::setModuleResource(const CodeModule& module, int type, int id, std::uint16_t language)
{
    m_module = std::make_unique<ModuleResourceRef>(module, type, id, language);
    m_data = nullptr;
    m_size = 0;
    m_language = 0;
}

// Null when the module has no such resource. find() keeps its result, so this and getSize()
// describe the same bytes in whichever order they are called.
const std::uint8_t* ResourceObject::getData() const
{
    if (m_module) {
        const auto* bytes = m_module->find();
        return bytes ? bytes->data() : nullptr;
    }
    return m_data;
}

int ResourceObject::getSize() const
{
    if (m_module) {
        const auto* bytes = m_module->find();
        return bytes ? static_cast<int>(bytes->size()) : 0;
    }
    return m_size;
}

std::span<const std::uint8_t> ResourceObject::getBytes() const
{
    const std::uint8_t* data = getData();
    return data ? std::span<const std::uint8_t>(data, static_cast<std::size_t>(getSize()))
                : std::span<const std::uint8_t>();
}

const CodeModule* ResourceObject::getModule() const
{
    return m_module ? m_module->module : nullptr;
}

Ref<DialogTemplateReader> ResourceObject::getDialogTemplate() const
{
    // The module goes along when the bytes came from one; after setData() it is null.
    return make<DialogTemplateReader>(getBytes(), 0, getModule());
}

Ref<InputStream> ResourceObject::openInputStream() const
{
    const auto bytes = getBytes();
    // The bytes are copied, so the stream stays usable after this object is gone or has been given
    // other data.
    return Ref<InputStream>(new MemoryInputStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

String ResourceObject::toString() const
{
    return languageName(m_language);
}

String ResourceObject::withLanguage(const String& text) const
{
    if (m_language == 0)
        return text;
    return text + " - " + languageName(m_language);
}

Ref<ObjectVector> ResourceObject::resourceProperties() const
{
    auto props = make<ObjectVector>();
    // Shows the address of the bytes in memory, so asking for the properties also loads a module
    // resource.
    props->add(make<ResourceProperty>("hResInfo", hexText(reinterpret_cast<std::uintptr_t>(getData()))));
    props->add(make<ResourceProperty>("Size", String::valueOf(getSize())));
    return props;
}

Ref<VectorObject> ResourceObject::getProperties()
{
    return resourceProperties();
}

Ref<VectorObject> ResourceObjectEx::getProperties()
{
    // Answers none, not an empty list, when there are no bytes or no record to read them by, so a
    // caller has to check.
    if (!hasData() || !m_record)
        return nullptr;
    Ref<ObjectVector> props = resourceProperties();
    props->add(recordNode(m_record.get(), getBytes()));
    return props;
}

// ---- dialogs

DialogTemplateReader* DialogResource::reader() const
{
    if (!m_read) {
        // Set before the attempt, so a template that fails is parsed only once. The reason stays
        // in m_error for getChildren().
        m_read = true;
        try {
            m_reader = getDialogTemplate();
        } catch (const EFormat& e) {
            m_error = e.getMessage();
        }
    }
    return m_reader.get();
}

String DialogResource::toString() const
{
    if (!hasData())
        return ResourceObject::toString();
    const DialogTemplateReader* r = reader();
    // A template that cannot be read gives an empty title here, and getChildren() shows the
    // reason.
    return withLanguage(r ? r->getTitle() : String());
}

Ref<VectorObject> DialogResource::getProperties()
{
    auto props = make<ObjectVector>();
    if (hasData()) {
        registerResRecords();
        // Works on the bytes and not through reader(), so a template the reader rejects still
        // shows the fields that fit.
        appendRecordView(props.get(), resRecord(ResRecord::DialogTemplateObject), getBytes());
    }
    return props;
}

Ref<VectorObject> DialogResource::getChildren()
{
    auto children = make<VectorObject>();
    if (!hasData())
        return children;
    DialogTemplateReader* r = reader();
    if (!r) {
        addError(*children, m_error);
        return children;
    }
    for (int i = 0; i < r->getItemCount(); ++i)
        children->add(make<DlgItemResource>(r->getItem(i)));
    // A reader that was created can still carry an error. The controls it holds are listed first
    // and the error comes last.
    if (!r->getError().isEmpty())
        addError(*children, r->getError());
    return children;
}

String DlgItemResource::toString() const
{
    if (!m_item)
        return String();
    // A plain template has 16-bit ids, so 0xFFFF has to be narrowed to 16 bits first to show as -1
    // and not as 65535. An extended one uses all 32 bits, and there 0xFFFFFFFF is -1.
    const std::uint32_t id = m_item->getId();
    // Ids are signed in resource scripts: -1 marks a control nobody addresses.
    return String::valueOf(m_item->isExtended() ? static_cast<int>(static_cast<std::int32_t>(id))
                                                : static_cast<int>(static_cast<std::int16_t>(id)));
}

Ref<VectorObject> DlgItemResource::getProperties()
{
    auto props = make<ObjectVector>();
    if (!m_item)
        return props;
    registerResRecords();
    // The record ends with the padding to the next control, which the template's copy holds
    // up to the last control.
    const auto fromItem = m_item->getOwner()->getBytes().subspan(m_item->getOffset());
    // The fixed heads differ in size, 24 bytes against 18, and in the order of the styles, so the
    // wrong record would misread the control from its first field on.
    const ResRecord record = m_item->isExtended() ? ResRecord::DialogItemExAll : ResRecord::DialogItemAll;
    appendRecordView(props.get(), resRecord(record), fromItem);
    props->add(make<ResourceProperty>("Class Style", m_item->getStyleText()));
    return props;
}

// ---- menus

String MenuResource::getText() const
{
    // A text that has been set wins over the bytes, and a whole menu has no text. Otherwise the
    // bytes are a popup entry, one option word and then the text: 10 00 46 00 69 00 00 00 gives
    // "Fi".
    if (m_text)
        return *m_text;
    if (m_whole)
        return String();
    const auto b = getBytes();
    return b.size() >= 2 ? utf16At(b, 2) : String();
}

String MenuResource::toString() const
{
    // A whole menu, or an entry with neither text nor data, is shown by its language. An entry
    // that has data but an empty text becomes "No Name".
    if (!m_text && (m_whole || !hasData()))
        return ResourceObject::toString();
    const String text = getText();
    return text.isEmpty() ? String("No Name") : text;
}

std::uint32_t MenuItemResource::getId() const
{
    // The id belongs to the same source as the text in getText(). In the bytes 00 00 65 00 4F 00
    // 4B 00 00 00 it is the second word, 0x65 = 101, and the text "OK" starts at offset 4.
    if (m_text)
        return m_id;
    const auto b = getBytes();
    return b.size() >= 4 ? loadLE16(b.data() + 2) : 0;
}

Ref<VectorObject> MenuResource::getProperties()
{
    // A whole menu is a header with many entries, which no single record describes, so only its
    // address and size are shown.
    return m_whole ? resourceProperties() : ResourceObjectEx::getProperties();
}

String MenuItemResource::getText() const
{
    if (m_text)
        return *m_text;
    const auto b = getBytes();
    return b.size() >= 4 ? utf16At(b, 4) : String();
}

String MenuItemResource::toString() const
{
    const String text = getText();
    // An item without text is a separator and is shown as a line of 20 dashes.
    return text.isEmpty() ? String(20, '-') : text;
}

// ---- bitmaps, cursors and icons

String BitmapResource::toString() const
{
    const auto b = getBytes();
    // The last value read is the bit count at offset 14, which ends at 16. A bitmap resource has
    // no 14-byte file header, so the offsets count from the start of the info header.
    if (b.size() < 16)
        return ResourceObject::toString();
    return withLanguage(String::format(
        "Bitmap %d, %d, %u, %u", static_cast<std::int32_t>(loadLE32(b.data() + 4)),
        static_cast<std::int32_t>(loadLE32(b.data() + 8)), loadLE16(b.data() + 12), loadLE16(b.data() + 14)));
}

Ref<VectorObject> BitmapResource::getProperties()
{
    if (!hasData())
        return nullptr;
    // The bitmap pair is enough here, so the "Res" records are not declared on this path.
    registerBmpRecords();
    Ref<ObjectVector> props = resourceProperties();
    appendRecordView(props.get(), bmpRecord(BmpRecord::BitmapInfoHeader), getBytes());
    return props;
}

namespace {

// The header of a cursor or icon group, then each entry's size part and the rest of it.
Ref<VectorObject> groupProperties(Ref<ObjectVector> props, std::span<const std::uint8_t> b,
                                  ResRecord sizePart)
{
    registerResRecords();
    // An answer of 0 or more means the 6-byte header was there. Without this return, the read at
    // offset 4 could leave the bytes and b.size() - 6 could wrap to a huge number.
    if (appendRecordView(props.get(), resRecord(ResRecord::CursorIconHeader), b) < 0)
        return props;
    const std::size_t count = loadLE16(b.data() + 4);
    // With 34 bytes, (34 - 6) / 14 = 2 entries fit. If the header announces 3, two are shown and
    // the error tells the difference.
    const std::size_t whole = (b.size() - 6) / 14;
    for (std::size_t i = 0; i < std::min(count, whole); ++i) {
        const auto entry = b.subspan(6 + 14 * i, 14);
        // Both records are laid over the same 14 bytes: this one shows the first four, the next
        // one the rest.
        appendRecordView(props.get(), resRecord(sizePart), entry);
        appendRecordView(props.get(), resRecord(ResRecord::CursorIcon), entry);
    }
    if (count > whole)
        addError(*props,
                 String::format("%zu entries announced, the %zu bytes hold %zu", count, b.size(), whole));
    return props;
}

// The entries of a group, each by the id of its image resource and that image's size:
// "Icon 1 (1128 bytes), 2 (4264 bytes)". Empty when the group holds no whole entry.
String groupEntries(const char* kind, std::span<const std::uint8_t> b)
{
    if (b.size() < 6)
        return String();
    // A count that is too high is cut to the entries that fit, without a message in the title;
    // groupProperties() reports it.
    const std::size_t count = std::min<std::size_t>(loadLE16(b.data() + 4), (b.size() - 6) / 14);
    if (count == 0)
        return String();
    StringBuffer text(kind);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        text.append(i == 0 ? " " : ", ")
            .append(static_cast<unsigned>(loadLE16(b.data() + entry + 12)))
            .append(" (")
            .append(static_cast<unsigned>(loadLE32(b.data() + entry + 8)))
            .append(" bytes)");
    }
    return text.toString();
}

} // namespace

String CursorResource::toString() const
{
    const String entries = groupEntries("Cursor", getBytes());
    return entries.isEmpty() ? ResourceObject::toString() : withLanguage(entries);
}

Ref<VectorObject> CursorResource::getProperties()
{
    if (!hasData())
        return nullptr;
    return groupProperties(resourceProperties(), getBytes(), ResRecord::CursorDir);
}

String IconResource::toString() const
{
    const String entries = groupEntries("Icon", getBytes());
    return entries.isEmpty() ? ResourceObject::toString() : withLanguage(entries);
}

Ref<VectorObject> IconResource::getProperties()
{
    if (!hasData())
        return nullptr;
    return groupProperties(resourceProperties(), getBytes(), ResRecord::IconResDir);
}

// ---- strings and messages

Ref<VectorObject> StringTableResource::getChildren()
{
    auto children = make<VectorObject>();
    const auto b = getBytes();
    std::size_t at = 0;
    // The index also advances for empty strings, because an id is m_base plus the place in the
    // table. With m_base 16, the bytes 00 00 02 00 4F 00 4B 00 add nothing for 16 and "OK" for 17.
    for (int i = 0; at < b.size(); ++i) {
        if (b.size() - at < 2) {
            addError(*children, String::format("string %d: its length is cut at offset 0x%zx", i, at));
            break;
        }
        const std::size_t count = loadLE16(b.data() + at);
        at += 2;
        // Halving the bytes that are left, instead of doubling the count, compares in characters.
        // The loop has to stop here because the start of the next string depends on this length.
        if (count > (b.size() - at) / 2) {
            addError(*children,
                     String::format("string %d: %zu characters at offset 0x%zx run past the %zu bytes", i,
                                    count, at, b.size()));
            break;
        }
        if (count != 0) {
            std::u16string text(count, u'\0');
            for (std::size_t k = 0; k < count; ++k)
                text[k] = static_cast<char16_t>(loadLE16(b.data() + at + 2 * k));
            // Made before the next line moves the text away.
            const String shown = escapeResourceText(text);
            children->add(make<ResourceProperty>(String::valueOf(m_base + i), shown, std::move(text)));
        }
        at += 2 * count;
    }
    return children;
}

namespace {

// ANSI message text: bytes beyond ASCII taken as Latin-1.
std::u16string bytesText(std::span<const std::uint8_t> bytes)
{
    return std::u16string(bytes.begin(), bytes.end());
}

std::u16string unicodeText(std::span<const std::uint8_t> bytes)
{
    // An odd last byte belongs to no character and is left out.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<char16_t>(loadLE16(bytes.data() + 2 * k));
    return text;
}

// A message is the text up to its zero; what follows is padding.
Ref<ResourceProperty> message(String name, std::u16string text)
{
    String shown = escapeResourceText(text);
    // Without a zero, find() gives npos and the smaller value, the full size, keeps the whole
    // text.
    text.resize(std::min(text.size(), text.find(u'\0')));
    return make<ResourceProperty>(std::move(name), std::move(shown), std::move(text));
}

// The messages of one block: from the low id to the high id, as long as entries are there.
void addMessages(ObjectVector& node, std::span<const std::uint8_t> b, std::uint32_t low, std::uint32_t high,
                 std::uint32_t offset)
{
    std::size_t at = offset;
    // The 64-bit counter allows a high id of 0xFFFFFFFF, where a 32-bit one would wrap to 0 and
    // never end. A low id above the high one gives no messages.
    for (std::uint64_t id = low; id <= high; ++id) {
        // The offset comes from the data, so it is compared with the size first; otherwise the
        // subtraction could wrap and pass the test.
        if (at > b.size() || b.size() - at < 4) {
            addError(node, String::format("message 0x%llx: entry at offset 0x%zx lies outside the %zu bytes",
                                          static_cast<unsigned long long>(id), at, b.size()));
            return;
        }
        const std::size_t length = loadLE16(b.data() + at);
        const std::uint16_t flags = loadLE16(b.data() + at + 2);
        // The length includes the 4 bytes of length and flags. Refusing less than 4 keeps the
        // subtraction below in range and makes each round move forward.
        if (length < 4 || length > b.size() - at) {
            addError(node, String::format("message 0x%llx: length %zu at offset 0x%zx does not fit",
                                          static_cast<unsigned long long>(id), length, at));
            return;
        }
        const auto text = b.subspan(at + 4, length - 4);
        // The lowest flag bit marks UTF-16 text. A length of 16 leaves 12 bytes, which are 6
        // characters with the bit set and 12 without it.
        node.add(message(hexText(id), flags & 1 ? unicodeText(text) : bytesText(text)));
        at += length;
    }
}

} // namespace

Ref<VectorObject> MessageTableResource::getChildren()
{
    auto children = make<VectorObject>();
    const auto b = getBytes();
    // No bytes at all give an empty list, while one to three bytes are reported as an error.
    if (b.size() < 4) {
        if (!b.empty())
            addError(*children, "the block count is cut");
        return children;
    }
    const std::size_t count = loadLE32(b.data());
    // Each block entry has three dwords: low id, high id and offset. With 30 bytes, (30 - 4) / 12
    // = 2 of them fit.
    const std::size_t whole = (b.size() - 4) / 12;
    for (std::size_t i = 0; i < std::min(count, whole); ++i) {
        const std::size_t at = 4 + 12 * i;
        const std::uint32_t offset = loadLE32(b.data() + at + 8);
        auto block = make<ObjectVector>("Offset = 0x" + hexText(offset));
        // The offset counts from the start of the resource and not from the block entry, so all
        // the bytes are passed on.
        addMessages(*block, b, loadLE32(b.data() + at), loadLE32(b.data() + at + 4), offset);
        children->add(block);
    }
    if (count > whole)
        addError(*children,
                 String::format("%zu blocks announced, the %zu bytes hold %zu", count, b.size(), whole));
    return children;
}

// The classes listed here are the same ones instantiated at the end of the file, so a new resource
// class needs a line in both places.
void registerResourceClasses()
{
    registerClass<ResourceSet>();
    registerClass<ResourceTypes>();
    registerClass<ResourceType>();
    registerClass<ResourceCustomType>();
    registerClass<ResourceName>();
    registerClass<ResourceBase>();
    registerClass<ResourceProperty>();
    registerClass<ResourceObject>();
    registerClass<ResourceObjectEx>();
    registerClass<DialogResource>();
    registerClass<DlgItemResource>();
    registerClass<MenuResource>();
    registerClass<MenuItemResource>();
    registerClass<BitmapResource>();
    registerClass<CursorResource>();
    registerClass<IconResource>();
    registerClass<StringTableResource>();
    registerClass<MessageTableResource>();
}

} // namespace olv::resources

template class olv::ClassRecord<olv::resources::ResourceSet>;
template class olv::ClassRecord<olv::resources::ResourceTypes>;
template class olv::ClassRecord<olv::resources::ResourceType>;
template class olv::ClassRecord<olv::resources::ResourceCustomType>;
template class olv::ClassRecord<olv::resources::ResourceName>;
template class olv::ClassRecord<olv::resources::ResourceBase>;
template class olv::ClassRecord<olv::resources::ResourceProperty>;
template class olv::ClassRecord<olv::resources::ResourceObject>;
template class olv::ClassRecord<olv::resources::ResourceObjectEx>;
template class olv::ClassRecord<olv::resources::DialogResource>;
template class olv::ClassRecord<olv::resources::DlgItemResource>;
template class olv::ClassRecord<olv::resources::MenuResource>;
template class olv::ClassRecord<olv::resources::MenuItemResource>;
template class olv::ClassRecord<olv::resources::BitmapResource>;
template class olv::ClassRecord<olv::resources::CursorResource>;
template class olv::ClassRecord<olv::resources::IconResource>;
template class olv::ClassRecord<olv::resources::StringTableResource>;
template class olv::ClassRecord<olv::resources::MessageTableResource>;
