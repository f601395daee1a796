// IA-32 register ids as every operand query of the decoder answers them, and their names.
// A general register's id is its Intel number (0-7) plus 0 for 8-bit, 8 for 16-bit and
// 16 for 32-bit registers; -1 means no register.
#pragma once

#include "native/PaddedName.h"
#include "platform/runtime/String.h"

#include <array>
#include <string_view>

namespace olv::native {

namespace reg {
inline constexpr int kNone = -1;
inline constexpr int kAL = 0, kCL = 1, kDL = 2, kBL = 3, kAH = 4, kCH = 5, kDH = 6, kBH = 7;
inline constexpr int kAX = 8, kCX = 9, kDX = 10, kBX = 11, kSP = 12, kBP = 13, kSI = 14, kDI = 15;
inline constexpr int kEAX = 16, kECX = 17, kEDX = 18, kEBX = 19, kESP = 20, kEBP = 21, kESI = 22, kEDI = 23;
inline constexpr int kES = 24, kCS = 25, kSS = 26, kDS = 27, kFS = 28, kGS = 29;
inline constexpr int kST0 = 32;
inline constexpr int kTR0 = 40;
inline constexpr int kDR0 = 48;
inline constexpr int kCR0 = 56;
inline constexpr int kMM0 = 64;
inline constexpr int kCount = 72;

inline constexpr int kGeneral8 = 0;
inline constexpr int kGeneral16 = 8;
inline constexpr int kGeneral32 = 16;
} // namespace reg

// Names by register id; ids 30, 31, 40-45, 52, 53 and 61-63 (reserved numbers) have none.
inline constexpr std::array<std::string_view, reg::kCount> kRegisterNames = {
    "AL",  "CL",  "DL",  "BL",  "AH",  "CH",  "DH",  "BH",  "AX",  "CX",  "DX",  "BX",  "SP",  "BP",  "SI",
    "DI",  "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI", "ES",  "CS",  "SS",  "DS",  "FS",  "GS",
    "",    "",    "ST0", "ST1", "ST2", "ST3", "ST4", "ST5", "ST6", "ST7", "",    "",    "",    "",    "",
    "",    "TR6", "TR7", "DR0", "DR1", "DR2", "DR3", "",    "",    "DR6", "DR7", "CR0", "CR1", "CR2", "CR3",
    "CR4", "",    "",    "",    "MM0", "MM1", "MM2", "MM3", "MM4", "MM5", "MM6", "MM7"};

// The register's name ("EAX", "ST3", "TR6", "MM0"), or the empty String for an id without one.
const String& getRegisterName(int registerId);
// The same names padded to four bytes, for writers that copy them whole; the last entry is
// the empty name of every id without one.
inline constexpr std::array<PaddedName<4>, reg::kCount + 1> kPaddedRegisterNames = [] {
    std::array<PaddedName<4>, reg::kCount + 1> names{};
    for (int i = 0; i < reg::kCount; ++i)
        names[i] = PaddedName<4>(kRegisterNames[i]);
    return names;
}();
constexpr const PaddedName<4>& getPaddedRegisterName(int registerId)
{
    return kPaddedRegisterNames[registerId >= 0 && registerId < reg::kCount ? registerId : reg::kCount];
}

// The fixed-register list that operand-kind codes 0x80 to 0xB1 index, in its order (which
// is not id order).
inline constexpr int kFixedRegisterCount = 58;
inline constexpr const char* kFixedRegisterNames[kFixedRegisterCount] = {
    "AH",  "AL",  "AX",  "BH",  "BL",  "BP",  "BX",  "CH",  "CL",  "CR0", "CR1", "CR2", "CR3", "CS",  "CX",
    "DH",  "DI",  "DL",  "DR0", "DR1", "DR2", "DR3", "DR6", "DR7", "DS",  "DX",  "EAX", "EBP", "EBX", "ECX",
    "EDI", "EDX", "ESI", "ES",  "ESP", "FS",  "GS",  "SI",  "SP",  "SS",  "TR6", "TR7", "ST0", "ST1", "ST2",
    "ST3", "ST4", "ST5", "ST6", "ST7", "MM0", "MM1", "MM2", "MM3", "MM4", "MM5", "MM6", "MM7"};
// The register id of fixed-register entry `index`, or -1 outside the list.
constexpr int getFixedRegisterId(int index)
{
    if (index < 0 || index >= kFixedRegisterCount)
        return reg::kNone;
    for (int id = 0; id < reg::kCount; ++id)
        if (kRegisterNames[id] == kFixedRegisterNames[index])
            return id;
    return reg::kNone;
}

} // namespace olv::native
