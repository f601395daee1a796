// Dialog templates made by hand for the tests, standard or extended, control by control, with
// the style bits, classes and texts a case needs.
#pragma once

#include "resources/tests/ResourceBytes.h"

#include "platform/ui/model/WindowStyles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace olv::resources::testing {

// Numbers by which Windows dialog templates name the predefined control classes. In the template
// they follow a 0xFFFF marker, which tells them from a class given by its text.
inline constexpr std::uint16_t kButtonClass = 0x80, kEditClass = 0x81, kStaticClass = 0x82,
                               kListBoxClass = 0x83, kScrollBarClass = 0x84, kComboBoxClass = 0x85;

// One control as a test describes it. checkInOptionsDialog fills it by position, so a member added
// or moved here has to be followed there.
struct ControlDesign {
    std::uint16_t classOrdinal = kStaticClass;
    std::string className; // a class given by name, used when not empty
    std::string text;
    // Wins over `text` whenever it is set, even to 0, because presence is tested and not the
    // value.
    std::optional<std::uint16_t> textOrdinal;
    // Replaces the default as a whole when given, so a case that sets its own style has to repeat
    // WS_CHILD and WS_VISIBLE if it wants them.
    std::uint32_t style = ui::win32::WS_CHILD | ui::win32::WS_VISIBLE;
    std::uint32_t exStyle = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    // Takes two bytes in a standard template and four in an extended one, so ids above 0xFFFF make
    // sense only in the latter.
    std::uint32_t id = 0;
};

// A whole template before it becomes bytes. Which members reach the output depends on `extended`
// and `typeface`; the controls are written in the order of the list.
struct DialogDesign {
    bool extended = false;
    std::uint32_t style = 0x80C00000; // WS_POPUP | WS_CAPTION
    std::string title;
    // Decides alone whether the font is written and DS_SETFONT is set; that bit in `style` is
    // overruled either way.
    std::optional<std::string> typeface; // with DS_SETFONT
    std::uint16_t pointSize = 8;
    // Weight and italic have a place only in the extended font block; a standard template drops
    // them.
    std::uint16_t weight = 400;
    bool italic = false;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::vector<ControlDesign> controls;
};

inline std::vector<std::uint8_t> templateBytes(const DialogDesign& d)
{
    constexpr std::uint32_t kSetFont = 0x40;
    // Ties the bit to the font block, since readers use it to decide whether one follows the
    // title. With a typeface 0x80C00000 becomes 0x80C00040; without one the bit is cleared even if
    // the design had set it.
    const std::uint32_t style = d.typeface ? d.style | kSetFont : d.style & ~kSetFont;
    ResourceBytes b;
    if (d.extended)
        b.u16(1).u16(0xFFFF).u32(0).u32(0).u32(style);
    else
        b.u32(style).u32(0);
    b.u16(static_cast<std::uint32_t>(d.controls.size()));
    // Casting keeps the bits of a negative position: -1 is stored as 0xFFFF.
    for (std::int16_t v : {d.x, d.y, d.cx, d.cy})
        b.u16(static_cast<std::uint16_t>(v));
    // The two zeros say that there is no menu and no window class of its own; both must be there
    // for the title to be found.
    b.u16(0).u16(0).text(d.title);
    if (d.typeface) {
        b.u16(d.pointSize);
        if (d.extended)
            b.u16(d.weight).u8(d.italic ? 1 : 0).u8(1);
        b.text(*d.typeface);
    }
    for (const ControlDesign& c : d.controls) {
        // Every control starts on a 4-byte boundary. The padding comes before a control and not
        // after it, so the template ends with the last control's own bytes.
        b.align4();
        if (d.extended)
            b.u32(0).u32(c.exStyle).u32(c.style);
        else
            b.u32(c.style).u32(c.exStyle);
        for (std::int16_t v : {c.x, c.y, c.cx, c.cy})
            b.u16(static_cast<std::uint16_t>(v));
        d.extended ? b.u32(c.id) : b.u16(c.id);
        c.className.empty() ? b.ordinal(c.classOrdinal) : b.text(c.className);
        c.textOrdinal ? b.ordinal(*c.textOrdinal) : b.text(c.text);
        // No creation data follows the control, but its zero count is still part of the layout.
        b.u16(0);
    }
    return b.get();
}

// The controls of the program's check-in options dialog, as its template gives them.
inline DialogDesign checkInOptionsDialog()
{
    using namespace ui::win32;
    constexpr std::uint32_t child = WS_CHILD | WS_VISIBLE;
    DialogDesign d;
    d.title = "Check In Options";
    d.typeface = "MS Sans Serif";
    d.cx = 260;
    d.cy = 150;
    // Takes only what differs between the controls; the child bits are added here and the extended
    // style stays 0.
    auto control = [&](std::uint16_t cls, std::string text, std::uint32_t style, std::int16_t x,
                       std::int16_t y, std::int16_t cx, std::int16_t cy, std::uint32_t id) {
        d.controls.push_back({cls, "", std::move(text), std::nullopt, child | style, 0, x, y, cx, cy, id});
    };
    control(kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 203, 7, 50, 14, 1);
    control(kButtonClass, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 203, 24, 50, 14, 2);
    control(kButtonClass, "Keep checked out", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 120, 10, 1001);
    control(kButtonClass, "Remove local copy", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 19, 120, 10, 1002);
    control(kButtonClass, "Recursive", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 31, 120, 10, 1003);
    // The labels share the id 0xFFFF, the usual one for static text that no code looks up, so ids
    // are not unique in this dialog.
    control(kStaticClass, "Version", SS_LEFT | WS_GROUP, 7, 47, 30, 8, 0xFFFF);
    control(kEditClass, "", ES_LEFT | WS_BORDER | WS_TABSTOP, 40, 45, 70, 12, 1004);
    control(kStaticClass, "Label", SS_LEFT | WS_GROUP, 120, 47, 24, 8, 0xFFFF);
    control(kEditClass, "", ES_LEFT | WS_BORDER | WS_TABSTOP, 146, 45, 70, 12, 1005);
    control(kStaticClass, "Comment", SS_LEFT | WS_GROUP, 7, 62, 40, 8, 0xFFFF);
    control(kEditClass, "", ES_MULTILINE | WS_BORDER | WS_TABSTOP, 7, 72, 192, 50, 1006);
    control(kButtonClass, "Skip this dialog", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 128, 120, 10, 1007);
    return d;
}

} // namespace olv::resources::testing
