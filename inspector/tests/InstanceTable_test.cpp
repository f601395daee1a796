// The instance table's titles and cells for elements of a made-up pool: fields read at their
// offsets only inside the element, enumeration values by name, and allocation sites.
#include "inspector/InstanceTable.h"
#include "inspector/tests/FakeMemory.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace olv::inspector {
namespace {

using ::testing::ElementsAre;
using testing::FakeMemory;

std::vector<std::string> texts(const VectorObject& list)
{
    std::vector<std::string> out;
    for (const Ref<Object>& item : list)
        out.push_back(item ? item->toString().str() : "null");
    return out;
}

std::vector<std::string> texts(const VectorString& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.size(); ++i)
        out.push_back(list.get(i).str());
    return out;
}

// A record of 12 bytes: a kind by name, a size, a byte, and a field placed past its end.
struct Shape {
    std::uint32_t kind;
    std::int32_t size;
    std::uint8_t flag;
    std::uint8_t pad[3];
};

class InstanceTable : public ::testing::Test {
protected:
    InstanceTable()
        : m_class("Shape", nullptr, nullptr, sizeof(Shape), nullptr, false, ClassAllocator::Shared,
                  ClassHelper::kNoSchema, false)
    {
        m_kinds = make<Enum>("Kind");
        m_kinds->addValue("Circle", 1);
        m_kinds->addValue("Square", 2);
        m_kinds->addValue("", 3);
        auto fields = make<ObjectFields>("Shape");
        fields->addDword("kind", 0);
        fields->last().setEnum("Kind", m_kinds.get());
        fields->addInteger("size", 4);
        fields->addByte("flag", 8);
        fields->addDword("beyond", 10);
        m_class.setFields(fields);
        m_shapes[0] = {2, -5, 7, {}};
        m_shapes[1] = {4, 12, 0, {}};
        m_shapes[2] = {3, 0, 1, {}};
        m_pool = &m_memory.addPool("Shape", sizeof(Shape), 4);
        FakeMemory::Block& block = m_memory.addBlock(*m_pool, 0x5000, 3);
        for (int i = 0; i < 3; ++i)
            block.slots[i] = &m_shapes[i];
        m_memory.setClassPool(m_class, m_pool);
    }

    FakeMemory m_memory;
    ClassHelper m_class;
    Ref<Enum> m_kinds;
    Shape m_shapes[3];
    FakeMemory::Pool* m_pool;
};

TEST_F(InstanceTable, ReadsFieldsInsideTheElementAndNamesEnumerationValues)
{
    EXPECT_THAT(texts(*instanceTitles(m_class, m_memory)),
                ElementsAre("Object", "kind", "size", "flag", "beyond"));
    std::vector<std::vector<std::string>> rows;
    for (Shape& shape : m_shapes)
        rows.push_back(texts(*instanceRow(&m_class, make<ObjectReference>(&shape).get(), m_memory)));
    const auto at = [](Shape& s) {
        return ObjectReference(&s).toString().str();
    };
    // A value the enumeration names shows the name; one it does not, or names with an empty
    // name, the number. "beyond" would read two bytes past the element.
    EXPECT_THAT(rows, ElementsAre(ElementsAre(at(m_shapes[0]), "Square", "-5", "7", "?"),
                                  ElementsAre(at(m_shapes[1]), "4", "12", "0", "?"),
                                  ElementsAre(at(m_shapes[2]), "3", "0", "1", "?")));
}

TEST_F(InstanceTable, ARecordingPoolAddsTheAllocationSite)
{
    m_pool->tracking = true;
    m_pool->sites[&m_shapes[1]] = {"/src/shapes/Shape.cpp", 42};
    EXPECT_THAT(texts(*instanceTitles(m_class, m_memory)),
                ElementsAre("Object", "kind", "size", "flag", "beyond", "File Name", "Line", "Pointer"));
    const Ref<VectorObject> row = instanceRow(&m_class, make<ObjectReference>(&m_shapes[1]).get(), m_memory);
    ASSERT_EQ(row->size(), 8);
    EXPECT_EQ(row->get(5)->toString(), "Shape.cpp");
    EXPECT_EQ(row->get(6)->toString(), "42");
    EXPECT_EQ(row->get(7)->toString(), ObjectReference(&m_shapes[1]).toString());
    // An address that is not one of the pool's elements has no site.
    Shape other{};
    EXPECT_EQ(instanceRow(&m_class, make<ObjectReference>(&other).get(), m_memory)->size(), 5);
}

TEST_F(InstanceTable, AnUnreadableElementShowsQuestionMarks)
{
    const Ref<VectorObject> row =
        instanceRow(&m_class, make<ObjectReference>(std::uintptr_t(16)).get(), m_memory);
    EXPECT_THAT(texts(*row), ElementsAre("0x10", "?", "?", "?", "?"));
}

// A live object's member fields are read through their members; an object a field holds is
// the cell itself, so that selecting the cell selects it.
TEST(InstanceTableObjects, MemberFieldsOfLiveObjects)
{
    auto item = make<ObjectPropObject>("holder", make<ObjectString>("held"));
    const Ref<VectorObject> row = instanceRow(nullptr, item.get());
    ASSERT_GE(row->size(), 3);
    EXPECT_EQ(row->get(0)->toString(), "holder = held");
    EXPECT_THAT(texts(*instanceTitles(*item->getClass())), ::testing::Contains("m_value"));
    bool heldCell = false;
    for (const Ref<Object>& cell : *row)
        heldCell = heldCell || cell.get() == item->getValue();
    EXPECT_TRUE(heldCell);
}

} // namespace
} // namespace olv::inspector
