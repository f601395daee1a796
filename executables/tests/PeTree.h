// Looking into executable trees in the tests: children by their text, record fields by
// name, and the tree as indented lines.
#pragma once

#include "executables/ImageFileBytes.h"
#include "executables/ParserPE.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/ObjectProps.h"
#include "resources/tests/ResourceTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace olv::executables::testing {

using resources::testing::treeLines;

// The tree's lines but those that tell where its bytes lie in memory (a resource's
// "hResInfo"), to compare trees read into different memory.
inline std::vector<std::string> placeFreeLines(Object& tree)
{
    std::vector<std::string> lines = treeLines(tree);
    std::erase_if(lines,
                  [](const std::string& line) { return line.find("@ hResInfo = ") != std::string::npos; });
    return lines;
}

// Bytes read by position, as a file's are, counting the reads.
class PositionedBytes : public Extends<PositionedBytes, Object, IPositionedRead> {
public:
    static constexpr const char* s_className = "PositionedBytes";
    explicit PositionedBytes(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::int64_t getLength() override { return static_cast<std::int64_t>(m_bytes.size()); }
    void readAt(std::int64_t offset, void* buffer, std::size_t n) override
    {
        if (offset < 0 || static_cast<std::uint64_t>(offset) + n > m_bytes.size())
            throw IOException("read past the end");
        std::memcpy(buffer, m_bytes.data() + offset, n);
        m_read += n;
    }
    std::size_t bytesRead() const { return m_read; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_read = 0;
};

// The image's tree lines read in 64-byte parts where the reader looks (nothing it reads is
// missed: a part not read holds other bytes), or "EFormat: ..." when it refuses the bytes.
inline std::vector<std::string> imageLinesReadInParts(const std::vector<std::uint8_t>& bytes,
                                                      const String& name = "hostile")
{
    auto file = make<PositionedBytes>(bytes);
    auto image =
        make<ImageFileBytes>(Ref<IPositionedRead>(file.get()), static_cast<std::uint32_t>(bytes.size()), 6);
    // What was never read shows as bytes no file here holds.
    std::memset(const_cast<std::uint8_t*>(image->block()), 0xA5, bytes.size());
    try {
        Ref<Object> tree = ParserPE(image.get(), false).parseImage(name);
        return tree ? placeFreeLines(*tree) : std::vector<std::string>{"(none)"};
    } catch (const EFormat& e) {
        return {"EFormat: " + e.getMessage().str()};
    }
}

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
