// A string constant of compiled code (a class file's String entry), as opposed to a name: the
// same text, told apart by its class.
#pragma once

#include "ObjectProps.h"

namespace olv {

class ObjectStringLiteral : public Extends<ObjectStringLiteral, ObjectString> {
public:
    static constexpr const char* s_className = "ObjectStringLiteral";
    using Extends::Extends;
};

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectStringLiteral>;
