// A resource tree as the viewers see it: each object's label, its properties and its
// children, as indented lines. Used by the tests, the fuzz target and the benchmark, which
// all ask every object for everything it shows.
#pragma once

#include "platform/runtime/Collections.h"

#include <string>
#include <vector>

namespace olv::resources::testing {

inline void appendTree(Object& object, const std::string& indent, std::vector<std::string>& lines,
                       int depth = 0)
{
    lines.push_back(indent + object.toString().str());
    if (depth > 64) // deeper than any tree the parser builds
        return;
    const std::string inner = indent + "  ";
    if (auto* collection = dynamic_cast<ObjectCollection*>(&object)) {
        if (collection->hasProperties())
            if (Ref<VectorObject> props = collection->getProperties())
                for (const auto& p : *props)
                    appendTree(*p, inner + "@ ", lines, depth + 1);
        if (collection->hasChildren())
            if (Ref<VectorObject> children = collection->getChildren())
                for (const auto& c : *children)
                    appendTree(*c, inner, lines, depth + 1);
    }
    if (auto* vector = dynamic_cast<VectorObject*>(&object))
        for (const auto& c : *vector)
            appendTree(*c, inner, lines, depth + 1);
}

inline std::vector<std::string> treeLines(Object& root)
{
    std::vector<std::string> lines;
    appendTree(root, "", lines);
    return lines;
}

} // namespace olv::resources::testing
