// The format step of the executable views: a static data object of the image that has a value
// prints as a declaration of its variable with the value as a quoted string; a decompiled
// function and its "C++" block print as the function's C, as the block's own view shows it.
#pragma once

#include "codemodel/DataTypes.h"
#include "codemodel/Formater.h"
#include "codemodel/Identifiers.h"

namespace olv::native {

class ImageFormatStep : public codemodel::FormatStep {
public:
    bool step(codemodel::Formater* formatter, Object* object, OutputStream* out) override;

private:
    // Made on first use and reused for every object of one command.
    Ref<codemodel::VariableInitializerC> m_initializer;
    Ref<codemodel::ConstantTextC> m_text;
};

} // namespace olv::native
