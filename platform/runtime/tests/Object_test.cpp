/*
 * Exercises the object model: classes created and compared by name or class record, interfaces
 * found through maps and aggregates, counted and weak references, exceptions, shared values and
 * GUID text. A small family of test classes supplies the cases, and the ObjectModel fixture
 * registers them before each of its tests. Lookups by name depend on that registration, which is
 * process-wide and therefore repeated from test to test. The death tests and the GUID test do
 * without the fixture.
 */
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv {
namespace {

// Carries its own s_interfaceName, which is the name the interface map lists. INamed has none and
// relies on a name registered at run time.
struct IShape : Interface {
    static constexpr Guid IID = Guid::parse("6b4d9740-e111-4483-a190-3f82c8f15d2e");
    static constexpr const char* s_interfaceName = "IShape";
    virtual int corners() const = 0;
};

// The GUID is written with braces here and without them in IShape; parse takes both forms.
struct INamed : Interface {
    static constexpr Guid IID = Guid::parse("{A82452F2-CE7D-4F8D-893F-D45D1A4849A5}");
    virtual String name() const = 0;
};

class Animal : public Extends<Animal, DataObject> {
public:
    static constexpr const char* s_className = "TestAnimal";
};

// Lists no interface of its own, which leaves it without an interface map even though Dog, derived
// from it, has one.
class Mammal : public Extends<Mammal, Animal> {
public:
    static constexpr const char* s_className = "TestMammal";
};

class Dog : public Extends<Dog, Mammal, INamed> {
public:
    static constexpr const char* s_className = "TestDog";
    String name() const override { return "Rex"; }
};

class Square : public Extends<Square, DataObject, IShape> {
public:
    static constexpr const char* s_className = "TestSquare";
    int corners() const override { return 4; }
};

// Answers IShape through the square it aggregates.
class Frame : public Extends<Frame, DataObject, INamed> {
public:
    static constexpr const char* s_className = "TestFrame";
    Frame() : m_inner(make<Square>()) {}
    String name() const override { return "frame"; }
    // Hands out a plain pointer; m_inner holds the reference that keeps the square alive as long
    // as the frame.
    Object* getAggregateObject() const { return m_inner.get(); }
    Ref<Square> m_inner;
};

// The pure virtual method means no instance can be made. The class can still be registered, which
// lets the tests tell "known but abstract" from "unknown".
class Abstract : public Extends<Abstract, DataObject> {
public:
    static constexpr const char* s_className = "TestAbstract";
    virtual void f() = 0;
};

// Claims Dog's class name on purpose. It stays out of the fixture because registering it has to
// fail.
struct Impostor : Extends<Impostor, DataObject> {
    static constexpr const char* s_className = "TestDog";
};

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so within one process the same classes are
        // registered again and again; this works because repeating a registration of the same
        // class is accepted.
        registerRuntimeClasses();
        registerClass<Animal>();
        registerClass<Mammal>();
        registerClass<Dog>();
        registerClass<Square>();
        registerClass<Frame>();
        registerClass<Abstract>();
    }
};

TEST_F(ObjectModel, CreatesByClassNameAndWalksTheClassChain)
{
    Ref<Object> dog = globalRuntime().createObject("TestDog");
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->getClass()->getClassName(), "TestDog");
    // The base is the direct parent, TestMammal; the more distant ancestors are reached through
    // isKindOf.
    EXPECT_EQ(dog->getClass()->getBaseClassName(), "TestMammal");
    EXPECT_TRUE(dog->isKindOf("TestAnimal"));
    EXPECT_TRUE(dog->isKindOf("DataObject"));
    EXPECT_TRUE(dog->isKindOf("Object"));
    EXPECT_TRUE(dog->isKindOf(&Mammal::staticClass()));
    EXPECT_FALSE(dog->isKindOf("TestSquare"));

    Ref<Object> animal = globalRuntime().createObject("TestAnimal");
    EXPECT_FALSE(animal->isKindOf("TestMammal"));
    // By class record too: a deeper class, one of the same depth on another branch, none.
    EXPECT_FALSE(animal->isKindOf(&Dog::staticClass()));
    EXPECT_FALSE(animal->isKindOf(&Square::staticClass()));
    EXPECT_TRUE(animal->isKindOf(&DataObject::staticClass()));
    // The cast picks the overload that takes a class record; a null record matches no class.
    EXPECT_FALSE(dog->isKindOf(static_cast<const ClassHelper*>(nullptr)));
    EXPECT_EQ(globalRuntime().findClass("TestMammal"), &Mammal::staticClass());
}

TEST_F(ObjectModel, UnknownOrAbstractClassesGiveNone)
{
    EXPECT_FALSE(globalRuntime().createObject("NoSuchClass"));
    // The name is registered, yet the result is empty just as for an unknown name, so callers have
    // to test what createObject returns.
    EXPECT_FALSE(globalRuntime().createObject("TestAbstract"));
    EXPECT_FALSE(Abstract::staticClass().isPersistable());
    EXPECT_TRUE(Dog::staticClass().isPersistable());
    EXPECT_FALSE(Throwable::staticClass().isPersistable());
}

TEST_F(ObjectModel, RegisteringTwoClassesUnderOneNameIsRefused)
{
    EXPECT_THROW(registerClass<Impostor>(), IllegalStateException);
    registerClass<Dog>(); // the same class again is fine
}

TEST_F(ObjectModel, QueryInterfaceFindsOwnInterfacesAndPassesUnknownOnesToTheAggregate)
{
    auto frame = make<Frame>();
    Ref<INamed> named = queryInterface<INamed>(frame);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name(), "frame");

    // Frame does not list IShape, so the query goes on to its square. The interface then belongs
    // to the square: objectOf gives the inner object, not the frame that was asked.
    Ref<IShape> shape = queryInterface<IShape>(frame);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->corners(), 4);
    EXPECT_EQ(objectOf(shape.get()), frame->m_inner.get());

    // Dog has neither the interface nor an aggregate to pass the question to.
    EXPECT_FALSE(queryInterface<IShape>(make<Dog>()));
    EXPECT_EQ(objectOf(named.get()), frame.get());
}

TEST_F(ObjectModel, InterfaceReferencesKeepTheObjectAlive)
{
    Ref<INamed> named;
    {
        auto dog = make<Dog>();
        named = queryInterface<INamed>(dog);
        // One reference is held by `dog` and one by `named`. When the block ends the first goes,
        // and the count of 1 below is the interface reference alone.
        EXPECT_EQ(dog->getRefCount(), 2);
    }
    EXPECT_EQ(named->name(), "Rex");
    EXPECT_EQ(objectOf(named.get())->getRefCount(), 1);
}

TEST_F(ObjectModel, WeakLinksReadAsNoneOnceTheObjectIsGone)
{
    auto dog = make<Dog>();
    Weak<Dog> link(dog.get());
    EXPECT_EQ(link.get(), dog.get());
    dog.reset();
    EXPECT_EQ(link.get(), nullptr);
}

// What a dying object's own destructor sees of a weak link to it: nothing, so that whoever
// it notifies on the way out cannot take a new reference and free it twice.
Weak<Object> g_watchedLink;
// Starts as false, so the test passes only if the destructor really ran and found the link empty.
bool g_linkReadAsNone = false;

class Watched : public Extends<Watched, DataObject> {
public:
    static constexpr const char* s_className = "TestWatched";
    // A derived destructor's body runs before those of its bases, so the link must already be cut
    // before destruction begins; clearing it in a base destructor would be too late.
    ~Watched() override { g_linkReadAsNone = !g_watchedLink; }
};

TEST_F(ObjectModel, WeakLinksAreGoneBeforeTheDestructorsRun)
{
    auto watched = make<Watched>();
    // The global link is weak, so `watched` remains the sole owner and the reset destroys the
    // object.
    g_watchedLink = watched.get();
    watched.reset();
    EXPECT_TRUE(g_linkReadAsNone);
}

// An object in place and one counted: keepAlive holds only the counted one, and a debug build
// stops when an object in place dies under a Ref or a Release finds no reference.
TEST_F(ObjectModel, ObjectsInPlaceAreNeverCounted)
{
    Dog onStack;
    EXPECT_FALSE(keepAlive(&onStack));
    auto counted = make<Dog>();
    // The reference made here is a temporary that ends with the statement, which is why the count
    // is back to 1 at the end.
    EXPECT_EQ(keepAlive(counted.get()).get(), counted.get());
    // Starts from the INamed part of the object and gets back to the whole Dog; asking for a class
    // it does not belong to gives null.
    EXPECT_EQ(objectAs<Dog>(static_cast<INamed*>(counted.get())), counted.get());
    EXPECT_EQ(objectAs<Square>(static_cast<INamed*>(counted.get())), nullptr);
    EXPECT_EQ(findInterface<INamed>(static_cast<Object*>(counted.get())),
              static_cast<INamed*>(counted.get()));
    EXPECT_EQ(counted->getRefCount(), 1);
}

#ifndef NDEBUG
TEST(ObjectLifetimeDeathTest, AStackObjectHeldByARefIsCaught)
{
    // `held` is declared in the outer block so that it outlives the dog on the stack, whose
    // destructor must stop the process. The detach is reached only if that check fails to fire,
    // and then keeps `held` from releasing an object that is gone.
    EXPECT_DEATH(
        {
            Ref<Dog> held;
            {
                Dog onStack;
                held = &onStack;
            }
            held.detach();
        },
        "destroyed while a Ref held it");
    // A new object starts with no references, and no Ref has taken one, so this Release has
    // nothing to give back.
    EXPECT_DEATH(
        {
            Dog* dog = new Dog;
            dog->Release();
        },
        "Release of an object that holds no reference");
}
#endif

TEST_F(ObjectModel, InterfaceMapListsNamesAlongTheChain)
{
    EXPECT_THAT(make<Square>()->getInterfaceMap()->getInterfaceNames(), ::testing::ElementsAre("IShape"));
    // An interface without a name of its own shows its registered name.
    RegisterIIDHelper("INamedInterface", INamed::IID);
    EXPECT_THAT(make<Dog>()->getInterfaceMap()->getInterfaceNames(),
                ::testing::ElementsAre("INamedInterface"));
    EXPECT_EQ(globalRuntime().getInterfaceName(INamed::IID), "INamedInterface");
    // An IID without a registered name is shown as its own text, in braces.
    EXPECT_EQ(globalRuntime().getInterfaceName(Guid::parse("00000000-0000-0000-0000-000000000001")),
              "{00000000-0000-0000-0000-000000000001}");
}

// The class records reach the maps without an object: the classes that list interfaces (or
// aggregate) are the runtime's code objects, in registration order; the others have no map.
TEST_F(ObjectModel, ClassRecordsKnowTheirOwnInterfaceMaps)
{
    EXPECT_EQ(Dog::staticClass().getInterfaceMap(), make<Dog>()->getInterfaceMap());
    EXPECT_EQ(Frame::staticClass().getInterfaceMap(), make<Frame>()->getInterfaceMap());
    EXPECT_EQ(Mammal::staticClass().getInterfaceMap(), nullptr);
    EXPECT_EQ(Object::staticClass().getInterfaceMap(), nullptr);
    // The list may hold the runtime's own classes too, so it is filtered down to four test names.
    // The outer loop follows the list, which keeps registration order visible. TestMammal is
    // looked for so that its absence is tested, and a class entered twice by repeated registration
    // would show up twice.
    std::vector<std::string> names;
    for (const InterfaceMap* map : globalRuntime().getCodeObjects())
        for (const char* name : {"TestDog", "TestSquare", "TestFrame", "TestMammal"})
            if (std::string_view(map->getName()) == name)
                names.push_back(name);
    EXPECT_THAT(names, ::testing::ElementsAre("TestDog", "TestSquare", "TestFrame"));
}

TEST_F(ObjectModel, ThrowablesCarryClassAndMessage)
{
    try {
        throw IllegalArgumentException("bad size");
    } catch (const Exception& e) {
        EXPECT_EQ(e.getMessage(), "bad size");
        // toString puts the class name in front, while what() gives the bare message.
        EXPECT_EQ(e.toString(), "IllegalArgumentException: bad size");
        EXPECT_STREQ(e.what(), "bad size");
    }
    String shown;
    // The hook captures the local `shown`, so the previous hook is put back before the test ends;
    // otherwise a later message would write to a variable that no longer exists.
    auto previous = Throwable::setMessageHook([&](const String& text) { shown = text; });
    // The text for ENOENT is appended to the given message after a colon, giving the full line
    // compared below.
    ESystem::fromErrno("cannot open /x", ENOENT).showErrorMessage();
    Throwable::setMessageHook(previous);
    EXPECT_EQ(shown, "cannot open /x: No such file or directory");
}

TEST_F(ObjectModel, UniqueInstancesAreSharedByValue)
{
    // Two separate objects with equal text go in, and the same object comes out both times;
    // different text gives a different object.
    Ref<Object> a = DataObject::getUnique(make<ObjectString>("alpha").get());
    Ref<Object> b = DataObject::getUnique(make<ObjectString>("alpha").get());
    Ref<Object> c = DataObject::getUnique(make<ObjectString>("beta").get());
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
}

TEST(GuidText, ParsesAndPrints)
{
    // Being constexpr, this parse happens at compile time, as it does for the IID constants above;
    // the calls further down show the exceptions at run time.
    constexpr Guid g = Guid::parse("f413b2ea-b973-4afc-9995-a3e00f4aece5");
    EXPECT_EQ(g.toString(), "{F413B2EA-B973-4AFC-9995-A3E00F4AECE5}");
    // The printed form has braces and capitals, unlike the input, and still parses to the same
    // value.
    EXPECT_EQ(Guid::parse(g.toString()), g);
    // The right length but with a last character, z, that is not a hexadecimal digit; the next
    // text is well-formed but too short.
    EXPECT_THROW(Guid::parse("f413b2ea-b973-4afc-9995-a3e00f4aecez"), std::invalid_argument);
    EXPECT_THROW(Guid::parse("f413b2ea"), std::invalid_argument);
}

} // namespace
} // namespace olv
