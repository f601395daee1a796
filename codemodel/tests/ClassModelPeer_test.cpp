// Classes of the JDK's java.util and java.io, as javap -p lists their members, built member by
// member through ClassC::addChild: the fields, methods, scopes, static bits, base and
// interface lists must agree with javap's, every overload must be found by its parameter
// types exactly once, the interface test must agree with the member lists, and the models
// must save and load unchanged. javap runs once over all the classes.
#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/tests/JavapClasses.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SavedTree.h"

#include "testing/Peer.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace olv::codemodel {
namespace {

using testing::JavapClass;
using testing::JavapMember;
using testing::ModelBuilder;

class CodeModelClassesPeer : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // Compares one built model with javap's list of the same class. A failed ASSERT returns from
    // this helper only, so the test goes on to the next class; the two trace scopes put the class
    // and the member into each message.
    void compare(const JavapClass& c, ClassC& model) const
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model.getBaseClassName(), c.base);
        std::string interfaces;
        // The list is joined as the model prints it: "A" and "B" give "A, B", and no interfaces
        // give an empty text.
        for (const std::string& name : c.interfaces)
            interfaces += (interfaces.empty() ? "" : ", ") + name;
        EXPECT_EQ(model.getInterfacesText(), interfaces);
        int fields = 0;
        int methods = 0;
        // Starts true and so stays true for a class without methods; the interface expectation at
        // the end therefore asks for methods > 0 as well.
        bool allAbstract = true;
        for (const JavapMember& member : c.members) {
            SCOPED_TRACE(member.name);
            if (!member.method) {
                ++fields;
                VariableC* field = model.getField(m.d->getToken(member.name));
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->getScope(), testing::javapScope(member));
                EXPECT_EQ(field->hasStaticFlag(), member.modifiers.count("static") > 0);
                continue;
            }
            ++methods;
            allAbstract = allAbstract && member.modifiers.count("abstract") > 0;
            auto probe = testing::makeJavapMethod(m, member);
            // A method member with an empty type is looked up under the model's own name token,
            // the name that addChild gives a constructor.
            if (member.type.empty())
                probe->setNameToken(model.getNameToken());
            MethodC* found = model.findMatchingMethod(probe.get());
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->getScope(), testing::javapScope(member));
            EXPECT_EQ(found->hasStaticFlag(), member.modifiers.count("static") > 0);
            EXPECT_EQ(found->getNamespace(), &model);
            // findMatchingMethod returns a single method and cannot show a duplicate, so the
            // children with the same name token and signature are counted too. Overloads differ in
            // their parameter types, so exactly one may match.
            int matches = 0;
            for (int i = 0; i < model.getChildCount(); ++i)
                if (auto* other = asKindOf<MethodC>(model.getChild(i));
                    other && other->getNameToken() == probe->getNameToken() && probe->isSameSignature(other))
                    ++matches;
            EXPECT_EQ(matches, 1);
        }
        // A class without fields may have no field list at all, which counts as 0. Fields stay out
        // of the children, so the child count is that of the methods alone.
        EXPECT_EQ(model.getFieldList() ? model.getFieldList()->getFieldCount() : 0, fields);
        EXPECT_EQ(model.getChildCount(), methods);
        // A candidate has no fields, no interfaces and at least one method, with all methods
        // abstract. A Java interface with a default method or a constant is therefore expected not
        // to be one.
        EXPECT_EQ(ClassC::isInterfaceCandidate(model),
                  fields == 0 && c.interfaces.empty() && methods > 0 && allAbstract);
    }

    // Models and probes are built from this one dictionary, which lets their name tokens be
    // compared directly.
    ModelBuilder m = testing::javaModel();
};

TEST_F(CodeModelClassesPeer, JdkClassesAgreeWithJavap)
{
    const std::vector<JavapClass> classes = testing::jdkClassesByJavap();
    // Keeps the test from passing on an empty or badly cut javap listing.
    ASSERT_GT(classes.size(), 300u);

    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    int interfaces = 0;
    for (const JavapClass& c : classes) {
        auto model = testing::buildJavapClass(m, c);
        compare(c, *model);
        interfaces += ClassC::isInterfaceCandidate(*model) ? 1 : 0;
        file->getObjectPool()->addNamespace(model.get());
        file->addChild(model.get());
    }
    // Had the "abstract" modifiers been lost from the listing, both sides of compare would agree
    // on false throughout; this floor catches that.
    EXPECT_GT(interfaces, 10);

    const auto loaded = ref_cast<ObjectFileC>(testing::saveAndLoad(file.get()));
    ASSERT_TRUE(loaded);
    // Equal counts are required first, so that an index valid in the saved file is valid in the
    // loaded one.
    ASSERT_EQ(loaded->getChildCount(), file->getChildCount());
    for (int i = 1; i < file->getChildCount(); ++i) {
        auto* saved = asKindOf<ClassC>(file->getChild(i));
        auto* back = asKindOf<ClassC>(loaded->getChild(i));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(testing::renderTree(back), testing::renderTree(saved));
        EXPECT_EQ(back->getInterfacesText(), saved->getInterfacesText());
        // An absent list and an empty one both count as 0 here.
        EXPECT_EQ(back->getFieldList() ? back->getFieldList()->getFieldCount() : 0,
                  saved->getFieldList() ? saved->getFieldList()->getFieldCount() : 0);
        EXPECT_EQ(ClassC::isInterfaceCandidate(*back), ClassC::isInterfaceCandidate(*saved));
    }
    // The pool is saved with the file and comes back with one namespace for each class added.
    EXPECT_EQ(loaded->getObjectPool()->getNamespaces()->size(), static_cast<int>(classes.size()));
}

} // namespace
} // namespace olv::codemodel
