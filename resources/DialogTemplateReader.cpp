/*
 * Parses a binary dialog template into header values and a list of control positions, and reads
 * each control's numbers from the copied bytes on request. The constructor limits the input and
 * calls walk, which reads the header fields strictly in order, since texts of varying length
 * decide where the next field starts, and then hands the cursor to walkItems. A format error among
 * the controls is kept as a message beside the controls already read, while one in the header
 * leaves the constructor as an exception. Item readers hold a reference to their template and an
 * index into its list.
 */
#include "resources/DialogTemplateReader.h"

#include "resources/NameTables.h"
#include "resources/ResRecords.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Throwable.h"

namespace olv::resources {

namespace {

// Style, extended style, four 16-bit coordinates and a 16-bit id: 4 + 4 + 8 + 2.
constexpr std::size_t kItemHeader = 18;
// Help id, extended style, style, four 16-bit coordinates and a 32-bit id: 4 + 4 + 4 + 8 + 4.
constexpr std::size_t kItemHeaderEx = 24;

// A name-or-ordinal field: 0xFFFF and a number, 0 for none, else a zero-terminated text.
struct NameOrOrdinal {
    std::optional<std::uint16_t> ordinal;
    String text;
};

NameOrOrdinal readNameOrOrdinal(ByteCursor& c, const char* what)
{
    NameOrOrdinal field;
    // Looks at the first word without moving, because for a text that word is already its first
    // character.
    const std::uint16_t first = c.u16At(c.position(), what);
    if (first == 0xFFFF) {
        c.skip(2);
        field.ordinal = c.readU16(what);
    } else {
        field.text = os::readZeroTerminatedUtf16(c, what);
    }
    return field;
}

void alignTo4(ByteCursor& c, const char* what)
{
    // The outer remainder turns a skip of 4 into 0: position 50 skips 2 bytes, position 52 none.
    c.skip((4 - c.position() % 4) % 4, what);
}

} // namespace

DialogTemplateReader::DialogTemplateReader(std::span<const std::uint8_t> bytes, int size,
                                           const CodeModule* strings)
    : m_strings(strings)
{
    if (size > 0 && static_cast<std::size_t>(size) < bytes.size())
        bytes = bytes.first(static_cast<std::size_t>(size));
    walk(bytes);
}

void DialogTemplateReader::walk(std::span<const std::uint8_t> bytes)
{
    ByteCursor c(bytes);
    m_extended =
        bytes.size() >= 4 && loadUnsigned<std::uint16_t>(bytes.data() + 2, ByteOrder::Little) == 0xFFFF;
    if (m_extended) {
        // Passes the version, the 0xFFFF mark and the help id. The two style fields that follow
        // stand in the opposite order to the standard layout.
        c.skip(8, "dialog template header");
        m_exStyle = c.readU32("dialog template: exStyle");
        m_style = c.readU32("dialog template: style");
    } else {
        m_style = c.readU32("dialog template: style");
        m_exStyle = c.readU32("dialog template: dwExtendedStyle");
    }
    m_declaredItems = c.readU16("dialog template: item count");
    m_rect.x = c.readI16("dialog template: x");
    m_rect.y = c.readI16("dialog template: y");
    m_rect.cx = c.readI16("dialog template: cx");
    m_rect.cy = c.readI16("dialog template: cy");
    // Menu and class are not kept, but must be read to reach the title.
    readNameOrOrdinal(c, "dialog template: menu");
    readNameOrOrdinal(c, "dialog template: class");
    const NameOrOrdinal title = readNameOrOrdinal(c, "dialog template: title");
    m_title = title.ordinal ? ordinalText(*title.ordinal) : title.text;
    if (m_style & kDsSetFont) {
        DialogFont font;
        font.pointSize = c.readU16("dialog template: point size");
        if (m_extended) {
            font.weight = c.readU16("dialog template: weight");
            font.italic = c.readU8("dialog template: italic") != 0;
            c.skip(1, "dialog template: character set");
        }
        font.typeface = os::readZeroTerminatedUtf16(c, "dialog template: typeface");
        m_font = std::move(font);
    }
    // Without a whole control the template ends here, after the header and font.
    std::size_t end = c.position();
    try {
        walkItems(c);
    } catch (const EFormat& e) {
        m_error = e.getMessage();
    }
    // Cuts off a control that was broken off and any bytes after the last whole one, so the copy
    // can be shorter than the size passed in.
    if (!m_items.empty())
        end = m_items.back().offset + m_items.back().length;
    m_bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

void DialogTemplateReader::walkItems(ByteCursor& c)
{
    const std::size_t header = m_extended ? kItemHeaderEx : kItemHeader;
    for (int i = 0; i < m_declaredItems; ++i) {
        alignTo4(c, "dialog control: alignment");
        ItemPlace item;
        item.offset = c.position();
        c.skip(header, "dialog control header");
        const NameOrOrdinal cls = readNameOrOrdinal(c, "dialog control: class");
        item.className = cls.ordinal ? controlClassName(*cls.ordinal) : cls.text;
        const NameOrOrdinal text = readNameOrOrdinal(c, "dialog control: text");
        item.text = text.ordinal ? ordinalText(*text.ordinal) : text.text;
        item.textOrdinal = text.ordinal;
        const std::uint16_t extra = c.readU16("dialog control: creation data size");
        c.skip(extra, "dialog control: creation data");
        item.length = c.position() - item.offset;
        // Added only once all its fields were read, so an exception leaves no partial control in
        // the list.
        m_items.push_back(std::move(item));
    }
}

String DialogTemplateReader::ordinalText(std::uint16_t ordinal) const
{
    if (m_strings)
        return m_strings->loadString(ordinal);
    return "#" + String::valueOf(static_cast<int>(ordinal));
}

Ref<DialogItemReader> DialogTemplateReader::getItem(int i)
{
    if (i < 0 || i >= getItemCount())
        return nullptr;
    return make<DialogItemReader>(Ref<DialogTemplateReader>(this), i);
}

DialogItemReader::DialogItemReader(Ref<DialogTemplateReader> owner, int index)
    : m_owner(std::move(owner)), m_index(index)
{}

std::span<const std::uint8_t> DialogItemReader::getBytes() const
{
    // The span points into the template's own copy and is valid only while the template lives.
    return m_owner->getBytes().subspan(place().offset, place().length);
}

std::uint32_t DialogItemReader::dwordAt(std::size_t offset) const
{
    // No range check here: the offsets used lie inside the fixed header, which walkItems has
    // already stepped over in full.
    return loadUnsigned<std::uint32_t>(getBytes().data() + offset, ByteOrder::Little);
}

std::int16_t DialogItemReader::shortAt(std::size_t offset) const
{
    return static_cast<std::int16_t>(
        loadUnsigned<std::uint16_t>(getBytes().data() + offset, ByteOrder::Little));
}

std::uint32_t DialogItemReader::getStyle() const
{
    // The extended layout puts the help id and the extended style before the style; the extended
    // style is at 4 in both.
    return dwordAt(isExtended() ? 8 : 0);
}

std::uint32_t DialogItemReader::getExtendedStyle() const
{
    return dwordAt(4);
}

std::uint32_t DialogItemReader::getId() const
{
    if (isExtended())
        return dwordAt(20);
    // The cast drops the sign, so an id of 0xFFFF gives 65535 and not 0xFFFFFFFF.
    return static_cast<std::uint16_t>(shortAt(16));
}

DialogRect DialogItemReader::getRect() const
{
    const std::size_t at = isExtended() ? 12 : 8;
    return DialogRect{shortAt(at), shortAt(at + 2), shortAt(at + 4), shortAt(at + 6)};
}

String DialogItemReader::getStyleText() const
{
    return controlStyleText(getClassName(), getStyle());
}

} // namespace olv::resources

template class olv::ClassRecord<olv::resources::DialogTemplateReader>;
template class olv::ClassRecord<olv::resources::DialogItemReader>;
