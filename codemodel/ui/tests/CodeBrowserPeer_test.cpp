// The code tree over the classes of the JDK's java.util and java.io, built from javap -p as the
// class model's peer test builds them: every class node lists exactly javap's fields (under its
// fields node) and methods, every member's caption names it with its parameter types, and every
// icon carries the static base and the access overlay that javap's modifiers give.
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"

#include "codemodel/ObjectPool.h"
#include "codemodel/tests/JavapClasses.h"
#include "codemodel/ui/tests/BrowserModel.h"
#include "codemodel/ui/tests/CodeTreeActions.h"

#include "app/actions/ui/ObjectActions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace olv::codemodel {
namespace {

using testing::JavapClass;
using testing::JavapMember;

// The icon javap's modifiers call for: statics on their own base, access as the overlay
// (none for public, 31 protected, 37 private, 36 package-private).
int expectedIcon(const JavapMember& member)
{
    const bool isStatic = member.modifiers.count("static") > 0;
    const int base = member.method ? (isStatic ? 23 : 21) : (isStatic ? 22 : 20);
    const int overlay = member.modifiers.count("public")      ? 0
                        : member.modifiers.count("protected") ? 31
                        : member.modifiers.count("private")   ? 37
                                                              : 36;
    return overlay * 65536 + base;
}

// "name(Type p, Type p)": the builders name every parameter p.
std::string expectedCaption(const JavapClass& c, const JavapMember& member)
{
    if (!member.method)
        return member.name;
    std::string caption = member.type.empty() ? c.name : member.name;
    caption += "(";
    for (std::size_t i = 0; i < member.params.size(); ++i)
        caption += (i ? ", " : "") + member.params[i] + " p";
    return caption + ")";
}

class CodeBrowserPeer : public ::testing::Test {
protected:
    void SetUp() override { actions = testing::codeTreeActions(); }

    // The children the tree shows under `object` (whose node sits under `parent`), with their
    // captions and icons.
    std::vector<std::pair<std::string, int>> shown(Object* object, Object* parent)
    {
        std::vector<std::pair<std::string, int>> rows;
        for (const testing::TreeRow& row : testing::shownRows(*actions, object, parent))
            rows.emplace_back(row.caption, row.icon);
        return rows;
    }

    Ref<app::ObjectActions> actions;
    testing::ModelBuilder m = testing::javaModel();
};

TEST_F(CodeBrowserPeer, JdkClassesShowJavapsMembersCaptionsAndIcons)
{
    const std::vector<JavapClass> classes = testing::jdkClassesByJavap();
    ASSERT_GT(classes.size(), 300u);

    auto file = make<ObjectFileC>();
    file->setDictionary(m.d.get());
    int members = 0;
    for (const JavapClass& c : classes) {
        SCOPED_TRACE(c.name);
        auto model = testing::buildJavapClass(m, c);
        file->addChild(model.get());
        std::vector<std::pair<std::string, int>> fields;
        std::vector<std::pair<std::string, int>> methods;
        for (const JavapMember& member : c.members)
            (member.method ? methods : fields).emplace_back(expectedCaption(c, member), expectedIcon(member));
        members += static_cast<int>(c.members.size());

        std::vector<std::pair<std::string, int>> rows = shown(model.get(), file.get());
        std::vector<std::pair<std::string, int>> shownFields;
        if (!fields.empty()) {
            // Class flags are not set from javap here: the fields node comes first, then the
            // interfaces when there are any, then the methods.
            ASSERT_FALSE(rows.empty());
            ASSERT_EQ(rows.front().first, "Fields");
            shownFields = shown(model->getFieldList(), model.get());
            rows.erase(rows.begin());
        }
        if (!rows.empty() && rows.front().first == "Interfaces" && !c.interfaces.empty())
            rows.erase(rows.begin());
        std::sort(fields.begin(), fields.end());
        std::sort(shownFields.begin(), shownFields.end());
        EXPECT_EQ(shownFields, fields);
        std::sort(methods.begin(), methods.end());
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, methods);
    }
    EXPECT_GT(members, 5000);
}

} // namespace
} // namespace olv::codemodel
