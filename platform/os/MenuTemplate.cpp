/*
 * Reads a menu template front to back with one cursor into nested lists of items. The version word
 * picks one of two readers; each reads a list until an item carries the last-item mark, and calls
 * itself for a popup, whose items follow it directly in the bytes.
 */
#include "platform/os/MenuTemplate.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>

namespace olv::os {

namespace {

constexpr std::uint16_t kEnd = 0x80;
constexpr int kMaxDepth = 16;

// A template may end right after its last text, without the padding.
void alignDword(ByteCursor& c)
{
    // Padding is measured from the template's start: at position 10, two bytes are skipped.
    c.skip(std::min((4 - c.position() % 4) % 4, c.remaining()));
}

// The top list is depth 0, so 16 popups inside one another pass and a seventeenth throws. This
// bounds the recursion on damaged bytes.
void checkDepth(const ByteCursor& c, int depth)
{
    if (depth > kMaxDepth)
        throw EFormat(String::format("menu template: popups nested deeper than 16 levels at offset 0x%zx",
                                     c.position()));
}

std::vector<MenuTemplateItem> readPlainItems(ByteCursor& c, int depth)
{
    checkDepth(c, depth);
    std::vector<MenuTemplateItem> items;
    for (;;) {
        MenuTemplateItem item;
        const std::uint16_t option = c.readU16("menu template: item option");
        // The mark belongs to the list, not the item, so it is tested on the raw word.
        item.options = option & ~kEnd;
        // A popup has no id field in this form; reading one would swallow the start of its text.
        if (!item.isPopup())
            item.id = c.readU16("menu template: item id");
        item.text = readZeroTerminatedUtf16(c, "menu template: item text");
        if (item.isPopup())
            item.items = readPlainItems(c, depth + 1);
        items.push_back(std::move(item));
        // Tested only after a popup's own items are read, since they come before this list's next
        // item.
        if (option & kEnd)
            return items;
    }
}

std::vector<MenuTemplateItem> readExtendedItems(ByteCursor& c, int depth)
{
    checkDepth(c, depth);
    constexpr std::uint32_t kSeparator = 0x800;
    std::vector<MenuTemplateItem> items;
    for (;;) {
        MenuTemplateItem item;
        const std::uint32_t type = c.readU32("menu template: item type");
        const std::uint32_t state = c.readU32("menu template: item state");
        item.id = c.readU32("menu template: item id");
        const std::uint16_t resInfo = c.readU16("menu template: item flags");
        item.text = readZeroTerminatedUtf16(c, "menu template: item text");
        alignDword(c);
        if (state & 0x3)
            item.options |= MenuTemplateItem::Grayed;
        if (state & 0x8)
            item.options |= MenuTemplateItem::Checked;
        // These flags have the same values in both forms.
        item.options |=
            type & (MenuTemplateItem::MenuBarBreak | MenuTemplateItem::MenuBreak | MenuTemplateItem::Help);
        if (type & kSeparator) {
            item.id = 0;
            item.text = String();
        }
        if (resInfo & 0x01) {
            item.options |= MenuTemplateItem::Popup;
            // The help id is not kept, but has to be read to reach the popup's first item.
            c.readU32("menu template: popup help id");
            item.items = readExtendedItems(c, depth + 1);
        }
        items.push_back(std::move(item));
        if (resInfo & kEnd)
            return items;
    }
}

} // namespace

std::vector<MenuTemplateItem> decodeMenuTemplate(std::span<const std::uint8_t> bytes)
{
    ByteCursor c(bytes);
    const std::uint16_t version = c.readU16("menu template: header version");
    const std::uint16_t offset = c.readU16("menu template: header size");
    if (version == 0) {
        c.skip(offset, "menu template: header extra bytes");
        // The readers expect at least one item, so an empty menu has to be caught here.
        if (c.atEnd())
            return {};
        return readPlainItems(c, 0);
    }
    if (version == 1) {
        c.skip(offset, "menu template: extended header");
        if (c.atEnd())
            return {};
        return readExtendedItems(c, 0);
    }
    throw EFormat(String::format("menu template: unknown version %u at offset 0x0", version));
}

} // namespace olv::os
