// The Windows style bits of dialog-template controls that the window library maps onto its
// widgets: window styles, then the styles of the standard control classes and of the common
// controls the library knows. Values are those of the published Windows headers.
#pragma once

#include <cstdint>

namespace olv::ui::win32 {

// Window styles sit in the high 16 bits and the class styles further down in the low 16, so one
// style word carries both without overlap. Each value in this group is a single bit and can be
// tested on its own with a bitwise and.
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;

// The button kind is a number in the low four bits, not a set of flags: mask with BS_TYPEMASK and
// compare. Testing bits goes wrong, since BS_AUTORADIOBUTTON (0x9) also contains BS_DEFPUSHBUTTON
// (0x1), and BS_PUSHBUTTON is 0 and has no bit to find.
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_CHECKBOX = 0x2;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr std::uint32_t BS_RADIOBUTTON = 0x4;
inline constexpr std::uint32_t BS_3STATE = 0x5;
inline constexpr std::uint32_t BS_AUTO3STATE = 0x6;
inline constexpr std::uint32_t BS_GROUPBOX = 0x7;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x9;
inline constexpr std::uint32_t BS_OWNERDRAW = 0xB;
inline constexpr std::uint32_t BS_TYPEMASK = 0xF;
// Both alignment values are two-bit fields. Both bits set together mean centred, so compare the
// masked value before testing left or right alone.
inline constexpr std::uint32_t BS_HORIZONTAL_ALIGN = 0x300; // BS_LEFT | BS_RIGHT
inline constexpr std::uint32_t BS_VERTICAL_ALIGN = 0xC00;   // BS_TOP | BS_BOTTOM

// Static control kinds are numbers too, in the low five bits: SS_ETCHEDFRAME (0x12) contains the
// bit of SS_RIGHT (0x2). Apply SS_TYPEMASK first.
inline constexpr std::uint32_t SS_LEFT = 0x0;
inline constexpr std::uint32_t SS_CENTER = 0x1;
inline constexpr std::uint32_t SS_RIGHT = 0x2;
inline constexpr std::uint32_t SS_ICON = 0x3;
inline constexpr std::uint32_t SS_BLACKRECT = 0x4;
inline constexpr std::uint32_t SS_GRAYRECT = 0x5;
inline constexpr std::uint32_t SS_WHITERECT = 0x6;
inline constexpr std::uint32_t SS_BLACKFRAME = 0x7;
inline constexpr std::uint32_t SS_GRAYFRAME = 0x8;
inline constexpr std::uint32_t SS_WHITEFRAME = 0x9;
inline constexpr std::uint32_t SS_SIMPLE = 0xB;
inline constexpr std::uint32_t SS_LEFTNOWORDWRAP = 0xC;
inline constexpr std::uint32_t SS_BITMAP = 0xE;
inline constexpr std::uint32_t SS_ETCHEDHORZ = 0x10;
inline constexpr std::uint32_t SS_ETCHEDVERT = 0x11;
inline constexpr std::uint32_t SS_ETCHEDFRAME = 0x12;
inline constexpr std::uint32_t SS_TYPEMASK = 0x1F;

// ES_LEFT is 0, so left alignment shows only as the absence of ES_CENTER and ES_RIGHT. The values
// from ES_MULTILINE on are independent bits.
inline constexpr std::uint32_t ES_LEFT = 0x0;
inline constexpr std::uint32_t ES_CENTER = 0x1;
inline constexpr std::uint32_t ES_RIGHT = 0x2;
inline constexpr std::uint32_t ES_MULTILINE = 0x4;
inline constexpr std::uint32_t ES_UPPERCASE = 0x8;
inline constexpr std::uint32_t ES_LOWERCASE = 0x10;
inline constexpr std::uint32_t ES_PASSWORD = 0x20;
inline constexpr std::uint32_t ES_AUTOVSCROLL = 0x40;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr std::uint32_t ES_READONLY = 0x800;
inline constexpr std::uint32_t ES_WANTRETURN = 0x1000;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;

// Class styles reuse the same low bits: 0x2 is LBS_SORT here, but ES_RIGHT on an edit field and
// BS_CHECKBOX on a button. The control's class must be known before its style is read.
inline constexpr std::uint32_t LBS_NOTIFY = 0x1;
inline constexpr std::uint32_t LBS_SORT = 0x2;
inline constexpr std::uint32_t LBS_MULTIPLESEL = 0x8;
inline constexpr std::uint32_t LBS_EXTENDEDSEL = 0x800;

// CBS_DROPDOWNLIST (0x3) is both lower values together, so the kind has to be compared after
// CBS_TYPEMASK. CBS_SORT is a separate bit.
inline constexpr std::uint32_t CBS_SIMPLE = 0x1;
inline constexpr std::uint32_t CBS_DROPDOWN = 0x2;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x3;
inline constexpr std::uint32_t CBS_TYPEMASK = 0x3;
inline constexpr std::uint32_t CBS_SORT = 0x100;

// SBS_HORZ is 0, so a scroll bar is horizontal when SBS_VERT is not set.
inline constexpr std::uint32_t SBS_HORZ = 0x0;
inline constexpr std::uint32_t SBS_VERT = 0x1;

inline constexpr std::uint32_t PBS_VERTICAL = 0x4; // progress bar
inline constexpr std::uint32_t TBS_VERT = 0x2;     // track bar
inline constexpr std::uint32_t TCS_BOTTOM = 0x2;   // tab control
inline constexpr std::uint32_t TVS_HASBUTTONS = 0x1;
inline constexpr std::uint32_t TVS_HASLINES = 0x2;

} // namespace olv::ui::win32
