#include "codemodel/StackObject.h"

namespace olv::codemodel {

Ref<Object> StackObject::pop()
{
    if (isEmpty())
        return nullptr;
    return remove(size() - 1);
}

void StackObject::swapTop()
{
    if (size() < 2)
        return;
    Ref<Object> top = pop();
    add(size() - 1, std::move(top));
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::StackObject>;
