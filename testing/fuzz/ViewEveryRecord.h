// What a fuzz target does with a record view: asks every record of the tree for its fields, as
// the property pane does when a user walks the tree.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProperties.h"

namespace olv::testing {

inline void viewEveryRecord(Object* node)
{
    if (auto* record = dynamic_cast<ObjectProperties*>(node))
        record->getProperties();
    if (auto* vector = dynamic_cast<ObjectVector*>(node))
        for (const auto& child : *vector)
            viewEveryRecord(child.get());
}

} // namespace olv::testing
