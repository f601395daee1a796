/*
 * Takes off the last element, testing for empty first so the index never drops below zero.
 */
#include "codemodel/StackObject.h"

namespace olv::codemodel {

Ref<Object> StackObject::pop()
{
    if (isEmpty())
        return nullptr;
    return remove(size() - 1);
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::StackObject>;
