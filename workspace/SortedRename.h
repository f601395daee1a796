// Renaming a node that sits in its parent's sorted list: the node moves to its new place,
// and a move that is refused leaves the name as it was.
#pragma once

#include "platform/runtime/String.h"

#include <utility>

namespace olv::workspace {

// Sets `field` to `value`; when the node has a parent and its text changed (in case alone
// too, which moves it among names equal but for case), `resort(oldText)` moves it. Should
// that throw, the field gets its old value back.
template <class Node, class Resort>
void changeSortedField(const Node& node, String& field, const String& value, Resort&& resort)
{
    const String oldText = node.toString();
    String previous = field;
    field = value;
    if (!node.getParent() || node.toString() == oldText)
        return;
    try {
        std::forward<Resort>(resort)(oldText);
    } catch (...) {
        field = std::move(previous);
        throw;
    }
}

} // namespace olv::workspace
