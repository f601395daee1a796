/*
 * Builds trees of named objects from resource bytes and reads them back for the tests. recordView
 * makes the tree, viewLines prints it depth first, and findField walks it one name at a time.
 * numberAt, textAt and nodeAt cast what findField answers, so a missing path and a field of
 * another kind fail the test in the same way.
 */
#include "resources/tests/RecordView.h"

#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RecordTypes.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::resources::testing {

namespace {

// An item of none of the three kinds gets an empty name, which only an empty path part can match.
String nameOf(const Object& o)
{
    if (auto* prop = dynamic_cast<const ObjectProp*>(&o))
        return prop->getName();
    if (auto* node = dynamic_cast<const ObjectVector*>(&o))
        return node->getName();
    if (auto* block = dynamic_cast<const ObjectBinaryVector*>(&o))
        return block->getName();
    return String();
}

} // namespace

Ref<ObjectVector> recordView(ObjectFields* type, std::span<const std::uint8_t> bytes)
{
    auto node = make<ObjectVector>(type ? type->getName() : String());
    appendRecordView(node.get(), type, bytes);
    return node;
}

std::vector<std::string> viewLines(const VectorObject& view)
{
    std::vector<std::string> lines;
    // A std::function rather than auto, because the lambda calls itself by name for nested nodes.
    std::function<void(const VectorObject&, const std::string&)> walk = [&](const VectorObject& v,
                                                                            const std::string& indent) {
        for (const auto& item : v) {
            lines.push_back(indent + item->toString().str());
            if (auto* inner = dynamic_cast<const VectorObject*>(item.get()))
                walk(*inner, indent + "  ");
        }
    };
    walk(view, "");
    return lines;
}

const Object* findField(const VectorObject& view, const std::string& path)
{
    const VectorObject* node = &view;
    const Object* found = nullptr;
    std::size_t start = 0;
    // For "pos/x" the first round looks up "pos" and sets start to 4, the second finds no slash
    // and answers "x". The <= lets an empty path, or one ending in a slash, look up an empty name.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        // The part before was found but is no node, so nothing can lie below it.
        if (!node)
            return nullptr;
        // With duplicate names the first item wins.
        for (const auto& item : *node)
            if (nameOf(*item).str() == part) {
                found = item.get();
                break;
            }
        if (!found || slash == std::string::npos)
            return found;
        node = dynamic_cast<const VectorObject*>(found);
        start = slash + 1;
    }
    return found;
}

bool hasField(const VectorObject& view, const std::string& path)
{
    return findField(view, path) != nullptr;
}

std::int64_t numberAt(const VectorObject& view, const std::string& path)
{
    auto* value = dynamic_cast<const ObjectPropValue*>(findField(view, path));
    EXPECT_NE(value, nullptr) << "no number at " << path;
    return value ? value->getValue() : -1;
}

std::string textAt(const VectorObject& view, const std::string& path)
{
    auto* prop = dynamic_cast<const ObjectProp*>(findField(view, path));
    EXPECT_NE(prop, nullptr) << "no property at " << path;
    return prop ? prop->getValueText().str() : std::string();
}

const VectorObject& nodeAt(const VectorObject& view, const std::string& path)
{
    // Static, so that the reference answered after a failure stays valid; lookups in it find
    // nothing.
    static const VectorObject empty;
    auto* node = dynamic_cast<const VectorObject*>(findField(view, path));
    EXPECT_NE(node, nullptr) << "no node at " << path;
    return node ? *node : empty;
}

} // namespace olv::resources::testing
