#include "native/X86Registers.h"

#include <array>
#include <string_view>

namespace olv::native {

namespace {

// Names by register id; ids 30, 31, 40-45, 52, 53 and 61-63 (reserved numbers) have none.
constexpr std::array<const char*, reg::kCount> kNamesById = {
    "AL",  "CL",  "DL",  "BL",  "AH",  "CH",  "DH",  "BH",  "AX",  "CX",  "DX",  "BX",  "SP",  "BP",  "SI",
    "DI",  "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI", "ES",  "CS",  "SS",  "DS",  "FS",  "GS",
    "",    "",    "ST0", "ST1", "ST2", "ST3", "ST4", "ST5", "ST6", "ST7", "",    "",    "",    "",    "",
    "",    "TR6", "TR7", "DR0", "DR1", "DR2", "DR3", "",    "",    "DR6", "DR7", "CR0", "CR1", "CR2", "CR3",
    "CR4", "",    "",    "",    "MM0", "MM1", "MM2", "MM3", "MM4", "MM5", "MM6", "MM7"};

constexpr std::array<int, kFixedRegisterCount> kFixedIds = [] {
    std::array<int, kFixedRegisterCount> ids{};
    for (int i = 0; i < kFixedRegisterCount; ++i) {
        ids[i] = reg::kNone;
        for (int id = 0; id < reg::kCount; ++id)
            if (std::string_view(kNamesById[id]) == kFixedRegisterNames[i])
                ids[i] = id;
    }
    return ids;
}();

const std::array<String, reg::kCount + 1>& nameStrings()
{
    static const std::array<String, reg::kCount + 1> names = [] {
        std::array<String, reg::kCount + 1> a;
        for (int i = 0; i < reg::kCount; ++i)
            a[i] = kNamesById[i];
        return a; // the last entry stays empty: the answer for every id without a name
    }();
    return names;
}

} // namespace

const String& getRegisterName(int registerId)
{
    const auto& names = nameStrings();
    if (registerId < 0 || registerId >= reg::kCount)
        return names[reg::kCount];
    return names[registerId];
}

int getFixedRegisterId(int index)
{
    return index >= 0 && index < kFixedRegisterCount ? kFixedIds[index] : reg::kNone;
}

} // namespace olv::native
