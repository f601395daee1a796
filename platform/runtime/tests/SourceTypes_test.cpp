// The descriptors of written types: their texts, equality (also through the runtime's unique
// instances) and their stored form.
#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/SourceTypes.h"

#include <gtest/gtest.h>

namespace olv {
namespace {

class SourceTypes : public ::testing::Test {
protected:
    // Runs before each test, so the registration is repeated within one process.
    void SetUp() override { registerRuntimeClasses(); }
    static Ref<TypeBase> basic(const char* name) { return TypeBase::getBasicType(name); }
};

TEST_F(SourceTypes, WrittenTypesRenderAsInSource)
{
    auto vector = make<TypeTemplate>("Vector");
    vector->addArgument(basic("int"));
    vector->addArgument(make<TypeReference>("String"));
    auto unknown = make<TypeTemplate>("Map");
    // A null argument stands for an unknown type. It keeps its place and is written as nothing,
    // giving "Map<, int>".
    unknown->addArgument(nullptr);
    unknown->addArgument(basic("int"));
    // The pairs hold the base type so that different descriptors fit in one array and toString()
    // is called through it.
    const std::pair<Ref<TypeBase>, const char*> cases[] = {
        {make<TypePointer>(basic("char")), "char*"},
        {make<TypePointer>(basic("char"), 3), "char***"},
        {make<TypePointer>(make<TypePointer>(basic("int"))), "int**"},
        {make<TypePointer>(), "*"},
        {make<TypeReference>("Shape"), "Shape"},
        {make<TypeCppReference>(basic("int")), "int&"},
        {make<TypeCppReference>(make<TypePointer>(basic("void"))), "void*&"},
        {make<TypeBinary>("FunctionPointer", 4), "FunctionPointer"},
        {make<TypeBinary>(), "binary"},
        {vector, "Vector<int, String>"},
        {unknown, "Map<, int>"},
        {make<TypeTemplate>("Empty"), "Empty<>"},
    };
    for (const auto& [type, text] : cases)
        EXPECT_EQ(type->toString(), text);
    // A pointer needs at least one level, so a depth of 0 is refused by the constructor.
    EXPECT_THROW(make<TypePointer>(basic("int"), 0), IllegalArgumentException);
    // A size of 0 means that the size is not known, and it reads back as -1.
    EXPECT_EQ(make<TypeBinary>("Variant", 0)->getSize(), -1);
    EXPECT_EQ(make<TypeBinary>("FunctionPointer", 4)->getSize(), 4);
    EXPECT_EQ(vector->getArgumentCount(), 2);
    // An index past either end gives null instead of an exception.
    EXPECT_EQ(vector->getArgument(2), nullptr);
    EXPECT_EQ(vector->getArgument(-1), nullptr);
}

TEST_F(SourceTypes, EqualByWhatTheyDescribe)
{
    // For pointers both the depth and the pointee count.
    EXPECT_TRUE(make<TypePointer>(basic("int"), 2)->equals(make<TypePointer>(basic("int"), 2).get()));
    EXPECT_FALSE(make<TypePointer>(basic("int"), 2)->equals(make<TypePointer>(basic("int"), 1).get()));
    EXPECT_FALSE(make<TypePointer>(basic("int"))->equals(make<TypePointer>(basic("long")).get()));
    // The kind of descriptor counts as well: int* and int& share a pointee but differ, and a
    // reference named "A" differs from a binary type named "A" although the names match.
    EXPECT_FALSE(make<TypePointer>(basic("int"))->equals(make<TypeCppReference>(basic("int")).get()));
    EXPECT_TRUE(make<TypeReference>("A")->equals(make<TypeReference>("A").get()));
    EXPECT_FALSE(make<TypeReference>("A")->equals(make<TypeBinary>("A", 0).get()));
    EXPECT_FALSE(make<TypeBinary>("A", 4)->equals(make<TypeBinary>("A", 8).get()));
    auto a = make<TypeTemplate>("T");
    auto b = make<TypeTemplate>("T");
    a->addArgument(basic("int"));
    // At this point a has one argument and b has none; the same name is not enough.
    EXPECT_FALSE(a->equals(b.get()));
    b->addArgument(basic("int"));
    EXPECT_TRUE(a->equals(b.get()));
    // Builders keep one shared instance per type.
    const Ref<Object> first = DataObject::getUnique(make<TypeBinary>("Unresolved", 0).get());
    // The argument is a new object equal to the first one, and the call must answer with the
    // instance kept from before.
    EXPECT_EQ(DataObject::getUnique(make<TypeBinary>("Unresolved", 0).get()), first);
    const Ref<Object> pointer = DataObject::getUnique(make<TypePointer>(basic("word")).get());
    EXPECT_EQ(DataObject::getUnique(make<TypePointer>(basic("word")).get()), pointer);
}

// Equal descriptors hash alike; a pointee whose hash is large (the basic types hash by address)
// must not overflow the signed arithmetic (UBSan reports it in the sanitizer build).
TEST_F(SourceTypes, EqualDescriptorsHashAlike)
{
    // Two separately built descriptors are compared instead of a fixed number, because a hash
    // based on an address can change from run to run.
    for (const char* name : {"double", "float", "short", "int", "char"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(make<TypePointer>(basic(name))->hashCode(), make<TypePointer>(basic(name))->hashCode());
        // Here the pointee is itself a pointer, so an already combined hash goes into the outer
        // calculation.
        EXPECT_EQ(make<TypePointer>(make<TypePointer>(basic(name)), 2)->hashCode(),
                  make<TypePointer>(make<TypePointer>(basic(name)), 2)->hashCode());
        EXPECT_EQ(make<TypeCppReference>(basic(name))->hashCode(),
                  make<TypeCppReference>(basic(name))->hashCode());
    }
}

TEST_F(SourceTypes, LoadBackTheSame)
{
    auto list = make<VectorObject>();
    auto vector = make<TypeTemplate>("Vector");
    vector->addArgument(make<TypePointer>(basic("char"), 2));
    vector->addArgument(make<TypeCppReference>(basic("int")));
    // A braced list in a range-for needs elements of one type, hence the conversions to
    // Ref<TypeBase>.
    for (const Ref<TypeBase>& t :
         {Ref<TypeBase>(make<TypePointer>(basic("int"), 3)), Ref<TypeBase>(vector),
          Ref<TypeBase>(make<TypeReference>("Shape")), Ref<TypeBase>(make<TypeBinary>("SwitchTable", 4))})
        list->add(t);
    // The list is written by one archive and read by a second one made from its bytes, so nothing
    // but the bytes links the two.
    Archive out("types.bin");
    out.writeObject(list.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("types.bin", bytes);
    const auto loaded = ref_cast<VectorObject>(in.readObject("VectorObject"));
    // These two must stop the test on failure, since the loop below reads through loaded by the
    // indexes of list.
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), list->size());
    for (int i = 0; i < list->size(); ++i) {
        EXPECT_EQ(loaded->get(i)->toString(), list->get(i)->toString());
        EXPECT_TRUE(loaded->get(i)->equals(list->get(i)));
    }
    // The text of a binary type leaves out its size, so the size is checked on its own. Index 3 is
    // "SwitchTable", the last one added.
    EXPECT_EQ(loaded->getAs<TypeBinary>(3)->getSize(), 4);
}

} // namespace
} // namespace olv
