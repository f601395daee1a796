// The enumeration interface: walks a sequence one element at a time.
#pragma once

#include "Object.h"

namespace olv {

class Enumeration : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0001-5f3c-4b6e-9d41-7a2c00000010");
    static constexpr const char* s_interfaceName = "Enumeration";

    virtual bool hasMoreElements() = 0;
    // The next element, or none after the last.
    virtual Ref<Object> nextElement() = 0;
};

} // namespace olv
