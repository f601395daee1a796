// The Visual Basic kinds of the code model. They add nothing to their bases: they exist so that
// the class registry, the per-class user interface and the form preview can tell a parsed VB
// file, a class module, a form, a control on a form, a user control and a With block apart. A
// form, control or user control keeps its Begin line's type (VB.CommandButton) as its base
// class and its control name as its name; a class module is named by its VB_Name attribute.
#pragma once

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"

namespace olv::languages {

class ObjectFileVB : public Extends<ObjectFileVB, codemodel::ObjectFileC> {
public:
    static constexpr const char* s_className = "ObjectFileVB";
};

class ClassVB : public Extends<ClassVB, codemodel::ClassC> {
public:
    static constexpr const char* s_className = "ClassVB";
};

class FormVB : public Extends<FormVB, ClassVB> {
public:
    static constexpr const char* s_className = "FormVB";
};

class ControlVB : public Extends<ControlVB, ClassVB> {
public:
    static constexpr const char* s_className = "ControlVB";
};

class UserControlVB : public Extends<UserControlVB, ClassVB> {
public:
    static constexpr const char* s_className = "UserControlVB";
};

// A With block; its name token is the object the block works on.
class WithBlockVB : public Extends<WithBlockVB, codemodel::ObjectNamedBlock> {
public:
    static constexpr const char* s_className = "WithBlockVB";
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ObjectFileVB>;
extern template class olv::ClassRecord<olv::languages::ClassVB>;
extern template class olv::ClassRecord<olv::languages::FormVB>;
extern template class olv::ClassRecord<olv::languages::ControlVB>;
extern template class olv::ClassRecord<olv::languages::UserControlVB>;
extern template class olv::ClassRecord<olv::languages::WithBlockVB>;
