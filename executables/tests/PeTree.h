// Looking into executable trees in the tests: children by their text, record fields by
// name, and the tree as indented lines.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/ObjectProps.h"
#include "resources/tests/ResourceTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olv::executables::testing {

using resources::testing::treeLines;

inline std::vector<std::string> childTexts(const VectorObject& node)
{
    std::vector<std::string> texts;
    for (const auto& child : node)
        texts.push_back(child->toString().str());
    return texts;
}

// The first child whose text is `text`, or none.
inline Object* child(const VectorObject& node, const std::string& text)
{
    for (const auto& c : node)
        if (c->toString().str() == text)
            return c.get();
    return nullptr;
}

inline VectorObject& vectorChild(const VectorObject& node, const std::string& text)
{
    auto* found = dynamic_cast<VectorObject*>(child(node, text));
    if (!found) {
        ADD_FAILURE() << "no node \"" << text << "\"";
        static VectorObject empty;
        return empty;
    }
    return *found;
}

// The value text of the named property among a node's children or a record view's fields.
inline std::string field(Object* node, const std::string& name)
{
    Ref<VectorObject> props;
    if (auto* view = dynamic_cast<ObjectProperties*>(node))
        props = view->getProperties();
    else if (auto* vector = dynamic_cast<VectorObject*>(node))
        props = Ref<VectorObject>(vector);
    if (props)
        for (const auto& p : *props)
            if (auto* prop = dynamic_cast<ObjectProp*>(p.get()); prop && prop->getName().str() == name)
                return prop->getValueText().str();
    ADD_FAILURE() << "no field " << name << " in " << (node ? node->toString().str() : "(none)");
    return {};
}

} // namespace olv::executables::testing
