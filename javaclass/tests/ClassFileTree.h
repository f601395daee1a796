// Reads the viewer's tree of a class file back: pool entries by index, the members with
// their attributes, and the code of each method. Shared by the tests, the fuzz target and
// the benchmark.
#pragma once

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RecordTypes.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace olv::javaclass::testing {

// Finds nodes of the viewer's tree by name and builds a view of the constant pool addressed by
// index on top of them. ClassFileTree maps the pool in its constructor, and the member and
// attribute lists are then made on request, turning the stored name indexes into text through that
// map. The pool pointers and byte spans refer to data held elsewhere, so the tree has to outlive
// the ClassFileTree and what it returns. A missing node raises an exception from vectorOf and
// valueOf, whereas childOf and entry answer null.
inline String nodeName(const Object* o)
{
    // The name is asked of each concrete kind in turn; a node of any other kind counts as nameless
    // and gives the empty text at the end.
    if (auto* v = dynamic_cast<const ObjectVector*>(o))
        return v->getName();
    if (auto* p = dynamic_cast<const ObjectProp*>(o))
        return p->getName();
    if (auto* b = dynamic_cast<const ObjectBinaryVector*>(o))
        return b->getName();
    return String();
}

// The first child of that name, or none.
inline Object* childOf(const VectorObject& node, std::string_view name)
{
    for (const Ref<Object>& c : node)
        if (nodeName(c.get()) == String(name))
            return c.get();
    return nullptr;
}

inline const ObjectVector& vectorOf(const VectorObject& node, std::string_view name)
{
    // The cast gives null both for a missing child and for a child that is no vector, so the two
    // cases end in the same exception.
    auto* v = dynamic_cast<ObjectVector*>(childOf(node, name));
    if (!v)
        throw IllegalStateException("no node " + String(name));
    return *v;
}

inline std::int64_t valueOf(const VectorObject& node, std::string_view name)
{
    // As in vectorOf, a child of the wrong kind counts as missing; a text property under this name
    // is refused and not converted.
    auto* v = dynamic_cast<ObjectPropValue*>(childOf(node, name));
    if (!v)
        throw IllegalStateException("no value " + String(name));
    return v->getValue();
}

// The code bytes of a Code attribute's data (max_stack, max_locals, code_length, code, ...).
inline std::span<const std::uint8_t> codeOf(std::span<const std::uint8_t> data)
{
    ByteCursor c(data, ByteOrder::Big);
    // Two words are skipped, the length takes bytes 4 to 7 and the code starts at byte 8. With a
    // length of 61 the result covers bytes 8 to 68; what follows the code is left out.
    c.skip(4, "max_stack and max_locals");
    const std::uint32_t length = c.readU32("code_length");
    return c.readBytes(length, "code");
}

class ClassFileTree {
public:
    struct Attribute {
        String name;
        // A view that owns nothing; it is usable only while the bytes behind the tree's data node
        // exist.
        std::span<const std::uint8_t> data;
    };
    struct Member {
        std::uint16_t flags = 0;
        String name;
        String descriptor;
        std::vector<Attribute> attributes;
    };

    explicit ClassFileTree(const ObjectByteArray& tree) : m_tree(tree)
    {
        const auto count = static_cast<std::size_t>(valueOf(tree, "constant_pool_count"));
        // Slots start as null and only those with an entry are filled, so slot 0 and the second
        // slot of a long or double stay null without special handling.
        m_entries.assign(count, nullptr);
        for (const Ref<Object>& e : vectorOf(tree, "constants")) {
            const String name = nodeName(e.get());
            // The slot comes from the node's name, since the position in the list falls behind
            // after a long. "[3]" without its first character is "3]", and the number parser stops
            // at the bracket, giving 3.
            const auto slot = static_cast<std::size_t>(std::stoul(name.str().substr(1)));
            if (slot < count)
                m_entries[slot] = &vectorOf(*dynamic_cast<ObjectVector*>(e.get()), "info");
        }
    }

    int poolCount() const { return static_cast<int>(m_entries.size()); }
    // The fields of the entry at a pool index, or none (slot 0, the slot after a long).
    const ObjectVector* entry(int index) const
    {
        // The index is checked while still signed, so a negative one gives null and is never
        // turned into a huge unsigned position.
        return index > 0 && index < poolCount() ? m_entries[static_cast<std::size_t>(index)] : nullptr;
    }
    int tag(int index) const
    {
        // 0 stands for no entry, which is unambiguous because it is not a tag of the format.
        const ObjectVector* e = entry(index);
        return e ? static_cast<int>(valueOf(*e, "tag")) : 0;
    }
    // The bytes of a Utf8 entry, or the empty text.
    String utf8(int index) const
    {
        const ObjectVector* e = entry(index);
        // The tag is checked before "bytes" is looked up because Integer and Float entries have a
        // field of that name too, a number for which the string cast below would give null.
        if (!e || tag(index) != 1)
            return String();
        return dynamic_cast<ObjectPropString*>(childOf(*e, "bytes"))->getValue();
    }

    const ObjectVector& classHeader() const { return vectorOf(m_tree, "class_header"); }
    // These are pool indexes, not names; a caller has to go through entry() and utf8() to get the
    // text.
    std::vector<int> interfaces() const
    {
        std::vector<int> out;
        for (const Ref<Object>& i : vectorOf(m_tree, "interfaces"))
            out.push_back(static_cast<int>(dynamic_cast<ObjectPropValue*>(i.get())->getValue()));
        return out;
    }
    std::vector<Member> fields() const { return members("fields"); }
    std::vector<Member> methods() const { return members("methods"); }
    std::vector<Attribute> attributes() const { return attributesOf(m_tree); }

private:
    // One routine serves fields and methods, as both records have the same layout: flags, name
    // index, descriptor index, attributes.
    std::vector<Member> members(std::string_view list) const
    {
        std::vector<Member> out;
        for (const Ref<Object>& m : vectorOf(m_tree, list)) {
            const auto& node = *dynamic_cast<ObjectVector*>(m.get());
            out.push_back({static_cast<std::uint16_t>(valueOf(node, "access_flags")),
                           utf8(static_cast<int>(valueOf(node, "name_index"))),
                           utf8(static_cast<int>(valueOf(node, "descriptor_index"))), attributesOf(node)});
        }
        return out;
    }
    // Works on the class node as well as on a member, as each has a child called "attributes". An
    // empty list gives an empty result, a missing one the exception of vectorOf.
    std::vector<Attribute> attributesOf(const VectorObject& node) const
    {
        std::vector<Attribute> out;
        for (const Ref<Object>& a : vectorOf(node, "attributes")) {
            const auto& attribute = *dynamic_cast<ObjectVector*>(a.get());
            auto* data = dynamic_cast<ObjectBinaryVector*>(childOf(attribute, "data"));
            out.push_back(
                {utf8(static_cast<int>(valueOf(attribute, "attribute_name_index"))), data->getBytes()});
        }
        return out;
    }

    const ObjectByteArray& m_tree;
    // Indexed by pool slot, with the size equal to constant_pool_count including slot 0.
    std::vector<const ObjectVector*> m_entries;
};

} // namespace olv::javaclass::testing
