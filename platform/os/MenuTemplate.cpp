#include "platform/os/MenuTemplate.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>

namespace olv::os {

namespace {

constexpr std::uint16_t kEnd = 0x80;
constexpr int kMaxDepth = 16;

class MenuCursor {
public:
    explicit MenuCursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

    std::uint16_t word(const char* field)
    {
        need(2, field);
        const auto v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    std::uint32_t dword(const char* field)
    {
        const std::uint32_t lo = word(field);
        return lo | (static_cast<std::uint32_t>(word(field)) << 16);
    }
    String text(const char* field)
    {
        std::u16string s;
        for (std::uint16_t c = word(field); c != 0; c = word(field))
            s.push_back(static_cast<char16_t>(c));
        return utf16ToUtf8(s);
    }
    void skip(std::size_t n, const char* field)
    {
        need(n, field);
        m_pos += n;
    }
    // A template may end right after its last text, without the padding.
    void alignDword()
    {
        const std::size_t pad = (4 - m_pos % 4) % 4;
        m_pos += std::min(pad, m_bytes.size() - m_pos);
    }
    [[noreturn]] void fail(const char* what) const
    {
        throw EFormat(String::format("menu template: %s at offset 0x%zx", what, m_pos));
    }

private:
    void need(std::size_t n, const char* field) const
    {
        if (n > m_bytes.size() - m_pos)
            throw EFormat(String::format("menu template: %s: need %zu bytes at offset 0x%zx, %zu left", field,
                                         n, m_pos, m_bytes.size() - m_pos));
    }
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

void checkDepth(MenuCursor& c, int depth)
{
    if (depth > kMaxDepth)
        c.fail("popups nested deeper than 16 levels");
}

std::vector<MenuTemplateItem> readPlainItems(MenuCursor& c, int depth)
{
    checkDepth(c, depth);
    std::vector<MenuTemplateItem> items;
    for (;;) {
        MenuTemplateItem item;
        const std::uint16_t option = c.word("item option");
        item.options = option & ~kEnd;
        if (!item.isPopup())
            item.id = c.word("item id");
        item.text = c.text("item text");
        if (item.isPopup())
            item.items = readPlainItems(c, depth + 1);
        items.push_back(std::move(item));
        if (option & kEnd)
            return items;
    }
}

std::vector<MenuTemplateItem> readExtendedItems(MenuCursor& c, int depth)
{
    checkDepth(c, depth);
    constexpr std::uint32_t kSeparator = 0x800;
    std::vector<MenuTemplateItem> items;
    for (;;) {
        MenuTemplateItem item;
        const std::uint32_t type = c.dword("item type");
        const std::uint32_t state = c.dword("item state");
        item.id = c.dword("item id");
        const std::uint16_t resInfo = c.word("item flags");
        item.text = c.text("item text");
        c.alignDword();
        if (state & 0x3)
            item.options |= MenuTemplateItem::Grayed;
        if (state & 0x8)
            item.options |= MenuTemplateItem::Checked;
        item.options |=
            type & (MenuTemplateItem::MenuBarBreak | MenuTemplateItem::MenuBreak | MenuTemplateItem::Help);
        if (type & kSeparator) {
            item.id = 0;
            item.text = String();
        }
        if (resInfo & 0x01) {
            item.options |= MenuTemplateItem::Popup;
            c.dword("popup help id");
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
    MenuCursor c(bytes);
    const std::uint16_t version = c.word("header version");
    const std::uint16_t offset = c.word("header size");
    if (version == 0) {
        c.skip(offset, "header extra bytes");
        if (c.atEnd())
            return {};
        return readPlainItems(c, 0);
    }
    if (version == 1) {
        c.skip(offset, "extended header");
        if (c.atEnd())
            return {};
        return readExtendedItems(c, 0);
    }
    throw EFormat(String::format("menu template: unknown version %u at offset 0x0", version));
}

} // namespace olv::os
