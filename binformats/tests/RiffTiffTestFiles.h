// Small RIFF and TIFF files built in memory for the tests of the two readers, and a text form
// of the trees they give.
#pragma once

#include "binformats/ObjectRiff.h"
#include "binformats/ObjectTiff.h"
#include "binformats/ParserRIFF.h"
#include "binformats/ParserTiff.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace olv::binformats::rifftiff {

using Bytes = std::vector<std::uint8_t>;

inline void put32le(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Grown by reserve and copy: GCC 12 at -O3 misreads vector::insert and resize at the end of
// a small vector as writes out of bounds (-Wstringop-overflow, -Warray-bounds).
inline void append(Bytes& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.reserve(out.size() + size);
    std::copy(bytes, bytes + size, std::back_inserter(out));
}

inline void putId(Bytes& b, const char* id)
{
    append(b, id, 4);
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    append(a, b.data(), b.size());
    return a;
}

// A chunk with its data and, for an odd size, its pad byte.
inline Bytes chunk(const char* id, const Bytes& data, bool pad = true)
{
    Bytes b;
    putId(b, id);
    put32le(b, static_cast<std::uint32_t>(data.size()));
    append(b, data.data(), data.size());
    if (pad && data.size() % 2)
        b.push_back(0);
    return b;
}

// A chunk that declares `size` whatever follows.
inline Bytes header(const char* id, std::uint32_t size)
{
    Bytes b;
    putId(b, id);
    put32le(b, size);
    return b;
}

// "LIST" (or "RIFF" for the file) with its type and the sub-chunks' bytes.
inline Bytes list(const char* type, const Bytes& body, const char* id = "LIST")
{
    Bytes b = header(id, static_cast<std::uint32_t>(body.size() + 4));
    putId(b, type);
    return b + body;
}

inline Bytes riff(const char* form, const Bytes& body)
{
    return list(form, body, "RIFF");
}

inline Ref<ObjectRiff> parseRiff(const Bytes& bytes, const String& name = "x.wav")
{
    auto source = make<MemoryInputStream>(bytes);
    auto parser = make<ParserRIFF>();
    parser->setSource(source.get());
    return ref_cast<ObjectRiff>(parser->parse(name));
}

inline Ref<ObjectTiff> parseTiff(const Bytes& bytes)
{
    auto source = make<MemoryInputStream>(bytes);
    auto parser = make<ParserTiff>();
    parser->setSource(source.get());
    return ref_cast<ObjectTiff>(parser->parse("x.tif"));
}

// One line a node, two blanks of indent a level: the node's text; properties as "name = value".
inline void appendTree(const Object* node, int depth, std::vector<std::string>& out)
{
    out.push_back(std::string(2 * depth, ' ') + node->toString().str());
    if (const auto* vector = dynamic_cast<const VectorObject*>(node))
        for (const auto& child : *vector)
            appendTree(child.get(), depth + 1, out);
}

inline std::vector<std::string> treeLines(const Object* root)
{
    std::vector<std::string> out;
    if (root)
        for (const auto& child : *dynamic_cast<const VectorObject*>(root))
            appendTree(child.get(), 0, out);
    return out;
}

// The value of the first property of that name among the node's children, or "".
inline std::string prop(const Object* node, const char* name)
{
    for (const auto& child : *dynamic_cast<const VectorObject*>(node))
        if (const auto* p = dynamic_cast<const ObjectProp*>(child.get()); p && p->getName() == name)
            return p->getValueText().str();
    return {};
}

// A TIFF file written field by field in either byte order.
class TiffWriter {
public:
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };

    explicit TiffWriter(bool bigEndian) : m_big(bigEndian) {}

    TiffWriter& header(std::uint32_t firstDirectory, std::uint16_t magic = 42)
    {
        put(0, m_big ? 0x4D4D : 0x4949, 2);
        put(2, magic, 2);
        put(4, firstDirectory, 4);
        return *this;
    }
    // A directory at `at`: its count, entries and the next directory's offset. A SHORT value
    // (signed or not) of count 1 or 2 sits at the start of the value field, as the format places it.
    TiffWriter& directory(std::uint32_t at, const std::vector<Entry>& entries, std::uint32_t next = 0)
    {
        put(at, static_cast<std::uint32_t>(entries.size()), 2);
        std::uint32_t p = at + 2;
        for (const Entry& e : entries) {
            put(p, e.tag, 2);
            put(p + 2, e.type, 2);
            put(p + 4, e.count, 4);
            if ((e.type == 3 || e.type == 8) && e.count <= 2)
                put(p + 8, e.value, 2);
            else
                put(p + 8, e.value, 4);
            p += 12;
        }
        put(p, next, 4);
        return *this;
    }
    TiffWriter& put(std::uint32_t at, std::uint32_t value, int size)
    {
        if (m_bytes.size() < at + size)
            m_bytes.resize(at + size);
        for (int i = 0; i < size; ++i)
            m_bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (m_big ? size - 1 - i : i)));
        return *this;
    }
    TiffWriter& bytes(std::uint32_t at, const Bytes& b)
    {
        if (m_bytes.size() < at + b.size())
            m_bytes.resize(at + b.size());
        std::memcpy(m_bytes.data() + at, b.data(), b.size());
        return *this;
    }
    TiffWriter& size(std::size_t n)
    {
        m_bytes.resize(n);
        return *this;
    }
    const Bytes& done() const { return m_bytes; }

private:
    bool m_big;
    Bytes m_bytes;
};

} // namespace olv::binformats::rifftiff
