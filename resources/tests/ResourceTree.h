// A resource tree as the viewers see it: each object's label, its properties and its
// children, as indented lines. Used by the tests, the fuzz target and the benchmark, which
// all ask every object for everything it shows.
#pragma once

#include "platform/runtime/Collections.h"

#include <string>
#include <vector>

namespace olv::resources::testing {

// Hands each line to `line(indent, text)`, in order; `indent` is grown and cut back as the
// walk goes down and up.
template <class Line>
void visitTree(Object& object, std::string& indent, Line& line, int depth = 0)
{
    line(indent, object.toString());
    if (depth > 64) // deeper than any tree the parser builds
        return;
    const std::size_t outer = indent.size();
    indent += "  ";
    if (auto* collection = asKindOf<ObjectCollection>(&object)) {
        if (collection->hasProperties())
            if (Ref<VectorObject> props = collection->getProperties()) {
                indent += "@ ";
                for (const auto& p : *props)
                    visitTree(*p, indent, line, depth + 1);
                indent.resize(outer + 2);
            }
        if (collection->hasChildren())
            if (Ref<VectorObject> children = collection->getChildren())
                for (const auto& c : *children)
                    visitTree(*c, indent, line, depth + 1);
    }
    if (auto* vector = asKindOf<VectorObject>(&object))
        for (const auto& c : *vector)
            visitTree(*c, indent, line, depth + 1);
    indent.resize(outer);
}

inline void appendTree(Object& object, const std::string& indent, std::vector<std::string>& lines,
                       int depth = 0)
{
    auto line = [&](const std::string& in, const String& text) {
        lines.push_back(in + text.str());
    };
    std::string grown = indent;
    visitTree(object, grown, line, depth);
}

inline std::vector<std::string> treeLines(Object& root)
{
    std::vector<std::string> lines;
    appendTree(root, "", lines);
    return lines;
}

// Asks every object for everything it shows, as treeLines does, without keeping the lines: the
// hostile tests that only look for a fault in the walk spend most of it building them.
inline void walkTree(Object& root)
{
    auto line = [](const std::string&, const String&) {
    };
    std::string indent;
    visitTree(root, indent, line);
}

} // namespace olv::resources::testing
