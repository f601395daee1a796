// The BMP tests' files (BmpBytes.h) read back: the parse of a file as an outline of its tree,
// and a bitmap resource over a bitmap's bytes.
#pragma once

#include "BmpBytes.h"

#include "resources/ParserBmp.h"
#include "resources/ResourceModel.h"

#include "platform/runtime/ObjectProps.h"

#include <string>
#include <vector>

namespace olv::resources::testing {

inline Ref<ObjectBmp> parseBmp(const std::vector<std::uint8_t>& bytes)
{
    auto parser = make<ParserBmp>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<ObjectBmp>(parser->parse("a.bmp"));
}

// The tree as "name" lines, blocks as "name:length", nested nodes indented.
inline void describe(const Object* node, const std::string& indent, std::vector<std::string>& out)
{
    if (const auto* block = dynamic_cast<const ObjectBinaryVector*>(node)) {
        out.push_back(indent + block->getName().str() + ":" + std::to_string(block->getLength()));
        return;
    }
    if (const auto* prop = dynamic_cast<const ObjectProp*>(node)) {
        out.push_back(indent + prop->getName().str() + "=" + prop->getValueText().str());
        return;
    }
    const auto* vector = dynamic_cast<const VectorObject*>(node);
    if (!vector)
        return;
    out.push_back(indent + node->toString().str());
    for (const auto& child : *vector)
        describe(child.get(), indent + "  ", out);
}

inline std::vector<std::string> outline(const std::vector<std::uint8_t>& file)
{
    Ref<ObjectBmp> root = parseBmp(file);
    std::vector<std::string> lines;
    for (const auto& child : *root)
        describe(child.get(), "", lines);
    return lines;
}

// Only the node names and blocks, without the fields.
inline std::vector<std::string> shape(const std::vector<std::uint8_t>& file)
{
    std::vector<std::string> lines;
    for (const std::string& line : outline(file))
        if (line.find('=') == std::string::npos)
            lines.push_back(line);
    return lines;
}

inline std::uint32_t pixelOffsetFor(const DibSpec& s)
{
    const std::uint64_t entries = bmpColorTableEntries(s.bits, s.colorsUsed);
    return static_cast<std::uint32_t>(14 + s.headerSize + 4 * entries);
}

inline std::vector<std::uint8_t> fileOf(const DibSpec& s)
{
    return bmpFile(makeDib(s), pixelOffsetFor(s));
}

inline Ref<BitmapResource> bitmapOf(const std::vector<std::uint8_t>& dib)
{
    auto bitmap = make<BitmapResource>();
    bitmap->setData(dib.data(), static_cast<int>(dib.size()), 0x409);
    return bitmap;
}

} // namespace olv::resources::testing
