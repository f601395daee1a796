// The operand stack of the decompilers: a vector whose last element is the top. Both the
// bytecode and the machine-code decompiler push the values they build and pop them when an
// instruction consumes them; popping an empty stack gives none, never an error, because
// damaged code pops more than it pushed.
#pragma once

#include "platform/runtime/Collections.h"

namespace olv::codemodel {

class StackObject : public Extends<StackObject, VectorObject> {
public:
    static constexpr const char* s_className = "StackObject";

    void push(Ref<Object> object) { add(std::move(object)); }
    // Removes and returns the top; none on an empty stack.
    Ref<Object> pop();
    // The top without removing it; none on an empty stack.
    Object* top() const { return isEmpty() ? nullptr : get(size() - 1); }
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::StackObject>;
