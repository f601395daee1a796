// Decodes a menu resource (the plain and the extended menu template) into a tree of items,
// from which the window library builds menu bars and popups.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <span>
#include <vector>

namespace olv::os {

struct MenuTemplateItem {
    // Option bits of the plain template; the extended template's state and type map onto them.
    static constexpr std::uint32_t Grayed = 0x01;
    static constexpr std::uint32_t Disabled = 0x02;
    static constexpr std::uint32_t Checked = 0x08;
    static constexpr std::uint32_t Popup = 0x10;
    static constexpr std::uint32_t MenuBarBreak = 0x20;
    static constexpr std::uint32_t MenuBreak = 0x40;
    static constexpr std::uint32_t Help = 0x4000;

    String text;          // with '&' marks and "\t" before a key name
    std::uint32_t id = 0; // command id; 0 for popups and separators
    std::uint32_t options = 0;
    std::vector<MenuTemplateItem> items; // a popup's items

    bool isPopup() const { return (options & Popup) != 0; }
    bool isSeparator() const { return !isPopup() && id == 0 && text.isEmpty(); }
};

// The top-level items of the menu (for a menu bar: its popups). Throws EFormat naming the
// field and the offset when the template is truncated, nests deeper than 16 levels, or has
// a popup without its last-item mark.
std::vector<MenuTemplateItem> decodeMenuTemplate(std::span<const std::uint8_t> bytes);

} // namespace olv::os
