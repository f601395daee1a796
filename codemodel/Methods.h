// Methods of the code model. For now the least that calls and method identifiers need: a named
// block that writes its name; parameters, return types and bodies come with the full record.
#pragma once

#include "codemodel/Statements.h"

namespace olv::codemodel {

class MethodC : public Extends<MethodC, BlockC> {
public:
    static constexpr const char* s_className = "MethodC";

    // Appends the method's name as a call or a method identifier writes it.
    virtual void appendName(StringBuffer& out) const { out.append(getName()); }
};

} // namespace olv::codemodel
