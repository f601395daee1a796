#include "native/X86Registers.h"

namespace olv::native {

namespace {

const std::array<String, reg::kCount + 1>& nameStrings()
{
    static const std::array<String, reg::kCount + 1> names = [] {
        std::array<String, reg::kCount + 1> a;
        for (int i = 0; i < reg::kCount; ++i)
            a[i] = String(kRegisterNames[i]);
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

} // namespace olv::native
