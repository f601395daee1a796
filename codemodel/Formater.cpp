#include "codemodel/Formater.h"

#include "codemodel/FormaterCpp.h"

#include "platform/runtime/Collections.h"

namespace olv::codemodel {

bool formatObjects(OutputStream* out, Object* object, Formater* formatter)
{
    if (!out || !object || !formatter)
        return false;
    if (const auto* selection = dynamic_cast<VectorObject*>(object)) {
        for (const Ref<Object>& child : *selection)
            if (!formatter->format(child.get(), out))
                return false;
        return true;
    }
    return formatter->format(object, out);
}

void registerFormaterClasses()
{
    registerClass<Formater>();
    registerClass<FormaterCode>();
    registerClass<FormaterJava>();
    registerClass<FormaterCpp>();
}

} // namespace olv::codemodel
