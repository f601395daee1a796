// The class set over parsed trees built in memory: the inheritance tree with placeholders, the
// include groups, definitions outside their class, field types, native methods, a class that
// shares its name with a group, duplicate class names and the statistics rows; and the folder
// class view with "Recurse" and its popup.
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/ClassSetViewer.h"
#include "workspace/ui/tests/ClassSetFixtures.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "app/actions/ui/ObjectActions.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include "platform/runtime/ObjectProps.h"

#include <gtest/gtest.h>

namespace olv::workspace::classtest {
namespace {

using Names = std::vector<std::string>;

// The names of a vector's members: a node's name in the index, a code object's own name.
Names names(const VectorObject* vector)
{
    // A null vector gives an empty list, so a group or node that was never made fails a comparison
    // instead of crashing the test.
    Names out;
    if (!vector)
        return out;
    for (const Ref<Object>& member : *vector) {
        // Index nodes are tried first, then named code objects; what is neither falls back to its
        // text.
        if (auto* node = dynamic_cast<ObjectVector*>(member.get()))
            out.push_back(node->getName().str());
        else if (auto* named = dynamic_cast<ObjectNamedBlock*>(member.get()))
            out.push_back(named->getName().str());
        else
            out.push_back(member->toString().str());
    }
    return out;
}

// "Name=value" for a property row, the text of anything else.
Names rows(const VectorObject& vector)
{
    // A row without a number shows its label alone, which is why the statistics test expects
    // "Classes" beside "Files=1".
    Names out;
    for (const Ref<Object>& member : vector) {
        if (auto* prop = dynamic_cast<ObjectPropInt*>(member.get()))
            out.push_back(prop->getName().str() + "=" + std::to_string(prop->getValue()));
        else
            out.push_back(member->toString().str());
    }
    return out;
}

// The set collected from the sources in order, with the index kept for the test to read.
struct Collected {
    Ref<DataClassSet> set = make<DataClassSet>();
    app::ObjectDepIndex index;
    // Resolves once, after all sources are collected, so that a name may refer to a class or file
    // of a later source. Options on the set must be chosen before this call.
    void collect(std::initializer_list<Source*> sources)
    {
        for (Source* s : sources)
            set->collectTypes(s->file(), index);
        set->resolve(index);
    }
    // Null means either that the index has no such name or that its entry is not a vector.
    ObjectVector* node(const char* name) { return dynamic_cast<ObjectVector*>(index.find(name)); }
    // The rest length tells the kinds of edge apart: the tests find base edges at 100 and
    // field-type edges at 50. A pair runs from the user to what it uses, so a derived class comes
    // before its base.
    std::vector<std::pair<std::string, std::string>> edges(double rest)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < set->graph->nedges(); ++i) {
            const app::GraphEdge& e = set->graph->edge(i);
            if (e.restLength == rest)
                out.emplace_back(set->graph->node(e.from).name.str(), set->graph->node(e.to).name.str());
        }
        return out;
    }
};

class ClassSet : public ::testing::Test {
protected:
    // The code model's classes are registered before a test builds its first Source.
    void SetUp() override { registerCodeModel(); }
};

TEST_F(ClassSet, AClassWhoseBaseIsMissingHangsUnderAPlaceholder)
{
    Source a("a.java");
    a.cls("Derived", "Missing");
    a.cls("Root");
    Collected c;
    c.collect({&a});
    // Derived is not at the top, since it is listed under Missing; the placeholder takes the top
    // place beside Root.
    EXPECT_EQ(names(c.index.getTopNodes().get()), (Names{"Missing", "Root"}));
    EXPECT_TRUE(dynamic_cast<app::ObjectVectorUnknown*>(c.node("Missing")));
    EXPECT_EQ(names(c.node("Missing")), Names{"Derived"});
    EXPECT_EQ(c.edges(100), (std::vector<std::pair<std::string, std::string>>{{"Derived", "Missing"}}));
}

TEST_F(ClassSet, TheIncludingFileIsListedUnderTheIncludedOne)
{
    // The spelling differs on purpose: the include says "Second.h" and the document is "second.h",
    // yet both must end in one node. The nodes expected below carry lower-case names, so First.cpp
    // appears as first.cpp.
    Source first("First.cpp"), second("second.h");
    first.include("Second.h");
    first.include("vector", true);
    second.cls("S");
    Collected c;
    c.set->showIncludeFiles = true;
    c.collect({&first, &second});
    // Both forms of include are counted together; only the groups below separate the quoted one
    // from the system one.
    EXPECT_EQ(c.set->includeCount, 2);
    EXPECT_EQ(names(c.index.getGroup("Include").get()), Names{"second.h"});
    EXPECT_EQ(names(c.node("second.h")), Names{"first.cpp"});
    EXPECT_EQ(names(c.node("vector")), Names{"first.cpp"});
    EXPECT_EQ(names(c.index.getGroup("System Include").get()), Names{"vector"});
    // Without the option no file node is made.
    Collected off;
    off.collect({&first, &second});
    EXPECT_EQ(off.node("first.cpp"), nullptr);
    // The count does not depend on the option, which governs the nodes alone.
    EXPECT_EQ(off.set->includeCount, 2);
}

// Three definitions cover the cases: f has its class in the same document, g names a class that
// exists only in the other document, and h names a class found nowhere.
TEST_F(ClassSet, ADefinitionOutsideItsClassJoinsItOnlyInTheSameDocument)
{
    Source one("one.cpp"), two("two.cpp");
    one.cls("A");
    MethodC& inFile = one.definitionOutside("A", "f");
    MethodC& elsewhere = two.definitionOutside("A", "g");
    one.definitionOutside("Unknown", "h");
    Collected c;
    c.collect({&one, &two});
    // The order follows the documents as collected, not the calls above: h belongs to one.cpp and
    // g to two.cpp, though g was made first.
    EXPECT_EQ(names(c.set->unresolved.get()), (Names{"h", "g"}));
    auto* a = dynamic_cast<app::ObjectDependencies*>(c.index.find("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(names(c.set->getResolvedMembers(a->getObject())), Names{"f"});
    // The class's node lists the joined method as its first member; a negative index, as for g in
    // the next check, means it is not there.
    EXPECT_EQ(a->indexOf(&inFile), 0);
    EXPECT_LT(c.node("A")->indexOf(&elsewhere), 0);
    // The parsed tree others share is left as the parser made it.
    EXPECT_EQ(one.file()->getChildren()->indexOf(&inFile), 2); // after the pool and A
    // Joining is recorded in the set and the index only, so the method's parent is still the file
    // and not the class.
    EXPECT_EQ(inFile.getParent(), one.file());
}

// Of the three fields only b yields a type node: the String field and the static Cache field are
// left out of the group.
TEST_F(ClassSet, IncludeVariablesListsEachClassUnderTheTypesOfItsFields)
{
    Source a("a.java");
    ClassC& user = a.cls("User");
    a.field(user, "b", "Buffer");
    a.field(user, "name", "String");
    a.field(user, "shared", "Cache", true);
    Collected off;
    off.collect({&a});
    // With the option off the fields are merely counted, the static one included, so three fields
    // give 3 and no Types group.
    EXPECT_EQ(off.set->classVariableCount, 3);
    EXPECT_EQ(off.node("Types"), nullptr);

    Collected on;
    on.set->includeVariables = true;
    on.collect({&a});
    // With the option on, the fields are listed by type instead of being counted, so the total
    // stays 0.
    EXPECT_EQ(on.set->classVariableCount, 0);
    EXPECT_EQ(names(on.index.getGroup("Types").get()), Names{"Buffer"});
    EXPECT_EQ(names(on.node("Buffer")), Names{"User"});
    EXPECT_EQ(on.edges(50), (std::vector<std::pair<std::string, std::string>>{{"User", "Buffer"}}));
}

TEST_F(ClassSet, NativeMethodsCountAsClassMethodsAndAreListed)
{
    Source a("a.java");
    ClassC& c = a.cls("Io");
    a.method(c, "read", true);
    a.method(c, "close");
    ClassC& i = a.cls("Readable", "", {}, true);
    a.method(i, "ready");
    Collected set;
    set.collect({&a});
    // The native read and the ordinary close both count here, giving 2; the method of the
    // interface goes to its own counter, and the native one is also listed separately.
    EXPECT_EQ(set.set->classMethodCount, 2);
    EXPECT_EQ(set.set->interfaceMethodCount, 1);
    EXPECT_EQ(names(set.set->nativeMethods.get()).size(), 1u);
    EXPECT_EQ(names(set.set->interfaces.get()), Names{"Readable"});
}

// With includeVariables on, User's field calls for a group named Types, the same name as the
// second class. The index has one entry per name, so the class is recorded in the class list but
// gets no node of its own.
TEST_F(ClassSet, AClassNamedTypesIsListedButItsMembersAreNotExamined)
{
    Source a("a.java");
    ClassC& user = a.cls("User");
    a.field(user, "b", "Buffer");
    ClassC& types = a.cls("Types");
    a.method(types, "m");
    a.field(types, "x", "Other");
    Collected c;
    c.set->includeVariables = true;
    c.collect({&a});
    EXPECT_EQ(names(c.set->classes.get()), (Names{"User", "Types"}));
    // The entry is still the group and has not been replaced by a node for the class.
    EXPECT_TRUE(dynamic_cast<app::ObjectDepGroup*>(c.index.find("Types")));
    // Neither the method m nor the type of the field x was looked at, so the count is 0 and Other
    // is unknown to the index.
    EXPECT_EQ(c.set->classMethodCount, 0);
    EXPECT_EQ(c.index.find("Other"), nullptr);
}

TEST_F(ClassSet, DuplicateClassNamesShareOneNodeAndKeepTheirOwnBaseEdges)
{
    Source a("a.java"), b("b.java");
    ClassC& first = a.cls("Dup", "P");
    b.cls("Dup", "Q");
    Collected c;
    c.collect({&a, &b});
    EXPECT_EQ(names(c.set->classes.get()), (Names{"Dup", "Dup"}));
    // The node keeps the class that came first; the second one adds its edge without taking the
    // node over.
    EXPECT_EQ(dynamic_cast<app::ObjectDependencies*>(c.index.find("Dup"))->getObject(), &first);
    // Two classes named Dup share one node, which with P and Q makes three and not four.
    EXPECT_EQ(c.set->graph->nnodes(), 3);
    EXPECT_EQ(c.edges(100), (std::vector<std::pair<std::string, std::string>>{{"Dup", "P"}, {"Dup", "Q"}}));
}

TEST_F(ClassSet, ARingOfBasesIsShownAndFreedWithTheSet)
{
    // Hostile sources: each class derives from the next, round a ring of three.
    Source a("ring.java");
    a.cls("A", "C");
    a.cls("B", "A");
    a.cls("C", "B");
    // Declared outside the block so that it can be looked at after the set and the index are gone.
    Weak<ObjectVector> node;
    {
        Collected c;
        c.collect({&a});
        node = c.node("A");
        // Each node lists its deriving class, so the lists run A to B to C and back to A. Code
        // that walks such nodes must remember where it has been or it will not end.
        EXPECT_EQ(names(c.node("A")), Names{"B"});
        EXPECT_EQ(names(c.node("C")), Names{"A"});
        // Hands the nodes to the set. Members of Collected are destroyed in reverse order, the
        // index before the set, and nodes that refer to each other in a ring are not freed by
        // reference counts alone.
        c.set->keepNodes(c.index);
    }
    // Released with the set (the sanitizer's leak check sees the rest).
    EXPECT_EQ(node.get(), nullptr);
}

TEST_F(ClassSet, StatisticsShowTheirRowsInOrder)
{
    Collected empty;
    // An empty set still shows its package row, even at zero; the other rows are left out when
    // there is nothing to report.
    EXPECT_EQ(rows(*empty.set->makeStatistics()), Names{"Packages=0"});
    Source a("a.java");
    ClassC& c = a.cls("A");
    a.method(c, "m");
    a.field(c, "f", "int");
    a.definitionOutside("Nowhere", "g");
    Collected set;
    // Collecting from sources alone does not go through a folder, so the test fills in the package
    // and file counts by hand.
    set.set->packageCount = 1;
    set.set->fileCount = 1;
    set.collect({&a});
    EXPECT_EQ(rows(*set.set->makeStatistics()), (Names{"Packages=1", "Files=1", "Classes", "Class methods=1",
                                                       "Class variables=1", "Unresolved Objects"}));
}

// The folder view, with "parse" answered from prepared trees.
class FolderClassView : public ::testing::Test {
protected:
    // Classes are registered before anything is made from them, and "parse" is among the actions
    // before the viewer is given them, so a folder set later finds it.
    void SetUp() override
    {
        ui::testing::app();
        registerWorkspaceClasses();
        registerCodeModel();
        registerClassSetViewerClasses();
        actions = make<app::ObjectActions>();
        actions->addAction(parse.get());
        viewer = make<CppJavaClassSetViewer>();
        viewer->setObjectActions(actions.get());
    }
    Ref<RootFileSet> folder(const String& path) { return make<RootFileSet>(path, make<DirFileSetType>()); }
    // The text of the top-level items in tree order; a viewer that has no tree yet gives an empty
    // list.
    Names topItems()
    {
        Names out;
        ui::ITree* tree = viewer->getTree();
        for (int i = 0; tree && i < tree->getChildCount(nullptr); ++i)
            out.push_back(tree->getItemObject(tree->getChild(nullptr, i))->toString().str());
        return out;
    }

    Ref<PreparedParse> parse = make<PreparedParse>();
    Ref<app::ObjectActions> actions;
    // Declared after the actions it uses, so it is destroyed before them.
    Ref<CppJavaClassSetViewer> viewer;
    olv::testing::TempDir dir;
};

TEST_F(FolderClassView, AFolderWithoutSourcesShowsOnlyItsPackageCount)
{
    dir.write("notes.txt", "x");
    Ref<RootFileSet> root = folder(dir.path());
    viewer->setObject(root.get());
    EXPECT_EQ(topItems(), Names{"Statistics"});
    // The folder itself counts as one package even though it holds no sources.
    EXPECT_EQ(rows(*viewer->getClassSet().makeStatistics()), Names{"Packages=1"});
    EXPECT_EQ(parse->calls, 0); // a text file is no source
}

TEST_F(FolderClassView, RecurseCountsEverySubFolderAsAPackage)
{
    // The files on disk decide only what the viewer finds; their text is not parsed, since the
    // trees prepared below stand in for the result.
    dir.write("A.java", "class A {}");
    dir.write("sub/B.java", "class B extends A {}");
    dir.write("sub/deeper/C.java", "class C {}");
    Source a("A.java"), b("B.java");
    a.cls("A");
    b.cls("B", "A");
    // C.java gets no tree on purpose, so its parse answers null.
    parse->trees = {{"A.java", Ref<Object>(a.file())}, {"B.java", Ref<Object>(b.file())}};
    Ref<RootFileSet> root = folder(dir.path());
    viewer->setObject(root.get());
    // Without "Recurse" only the top folder and its A.java are seen.
    EXPECT_EQ(viewer->getClassSet().packageCount, 1);
    EXPECT_EQ(viewer->getClassSet().fileCount, 1);

    ASSERT_TRUE(viewer->doViewerCommand(DataClassSetViewer::kRecurse));
    // The switch is also kept in the actions' context flag, where code outside this viewer can
    // read it.
    EXPECT_EQ(actions->getContextFlag(), 1);
    EXPECT_EQ(viewer->getClassSet().packageCount, 3);
    EXPECT_EQ(viewer->getClassSet().fileCount, 2);
    EXPECT_EQ(viewer->getClassSet().lineCount, 20);
    EXPECT_EQ(topItems(), (Names{"Statistics", "Include", "Inheritance"}));
    // The single edge is B to its base A, which lie in different folders and meet only when
    // recursing.
    EXPECT_EQ(viewer->getGraphModel(viewer.get())->nedges(), 1);
}

// No folder is set here: the menu and the command states work on a viewer that shows nothing.
TEST_F(FolderClassView, ThePopupShowsTheSwitchesAndOptionsDisabled)
{
    const Ref<ui::Menu> menu = viewer->getViewerPopupMenu();
    EXPECT_EQ(testing::menuLines(menu.get(), true),
              (Names{"1200 Recurse", "1201 Include Variables", "1202 Include Method Parameters",
                     "1203 Show Interfaces", "1205 Show Include Files", "1204 Refresh", "-",
                     "58112 Options... (off)", "-"}));
    // Interfaces are shown from the start, while the other switch checked here starts as enabled
    // but not checked.
    EXPECT_EQ(viewer->getViewerCommandState(DataClassSetViewer::kShowInterfaces), ui::STATE_CHECKED);
    EXPECT_EQ(viewer->getViewerCommandState(DataClassSetViewer::kIncludeVariables), ui::STATE_ENABLED);
    // A disabled command reports that it was not handled, whereas a switch reports true and
    // changes its state.
    EXPECT_FALSE(viewer->doViewerCommand(DataClassSetViewer::kOptions));
    ASSERT_TRUE(viewer->doViewerCommand(DataClassSetViewer::kIncludeMethodParameters));
    EXPECT_EQ(viewer->getViewerCommandState(DataClassSetViewer::kIncludeMethodParameters), ui::STATE_CHECKED);
    // An object that is no class-set viewer has no graph to offer and gives null.
    EXPECT_EQ(DataClassSetViewer::getGraphModel(make<ObjectVector>().get()), nullptr);
}

} // namespace
} // namespace olv::workspace::classtest
