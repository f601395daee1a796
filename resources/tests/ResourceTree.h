// A resource tree as the viewers see it: each object's label, its properties and its
// children, as indented lines. Used by the tests, the fuzz target and the benchmark, which
// all ask every object for everything it shows.
#pragma once

#include "platform/runtime/Collections.h"

#include <string>
#include <vector>

namespace olv::resources::testing {

template <class Line>
void visitTree(Object& object, std::string& indent, Line& line, int depth = 0);

// The lines of a collection's properties, as visitTree would make them from the property
// objects: each at the indent of its depth, none below the depth visitTree stops at.
template <class Line>
class PropertyLines final : public PropertyLineSink {
public:
    PropertyLines(std::string& indent, Line& line, int depth) : m_indent(indent), m_line(line), m_depth(depth)
    {}
    void line(int depth, std::string_view text) override
    {
        if (m_depth + depth > kMaxDepth + 1)
            return;
        const std::size_t outer = indent(depth);
        m_text.str().assign(text);
        m_line(m_indent, m_text);
        m_indent.resize(outer);
    }
    void object(int depth, Object& property) override
    {
        if (m_depth + depth > kMaxDepth + 1)
            return;
        const std::size_t outer = indent(depth);
        visitTree(property, m_indent, m_line, m_depth + depth);
        m_indent.resize(outer);
    }

    static constexpr int kMaxDepth = 64; // deeper than any tree the parser builds

private:
    std::size_t indent(int depth)
    {
        const std::size_t outer = m_indent.size();
        for (int i = 0; i < depth; ++i)
            m_indent += "  ";
        return outer;
    }

    std::string& m_indent;
    Line& m_line;
    // visitTree's depth of the collection's own properties.
    int m_depth;
    String m_text;
};

// Hands each line to `line(indent, text)`, in order; `indent` is grown and cut back as the
// walk goes down and up. A collection that writes its property lines itself is taken at its
// word, without its property objects.
template <class Line>
void visitTree(Object& object, std::string& indent, Line& line, int depth)
{
    line(indent, object.toString());
    if (depth > PropertyLines<Line>::kMaxDepth)
        return;
    const std::size_t outer = indent.size();
    indent += "  ";
    if (auto* collection = asKindOf<ObjectCollection>(&object)) {
        if (collection->hasProperties()) {
            indent += "@ ";
            PropertyLines<Line> lines(indent, line, depth + 1);
            if (!collection->writePropertyLines(lines))
                if (Ref<VectorObject> props = collection->getProperties())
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
