// The debugger's model: breakpoints toggled per file, the named lists of the debug window, the
// names of nested variables, and what the module registry keeps of the ObjectDebugger.
#include "build/debugger/DebuggerModel.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;

std::vector<int> lines(ObjectDebugger& debugger, const String& file)
{
    std::vector<int> out;
    if (const Ref<FileBreakpoints> entry = debugger.getFileBreakpoints(file))
        for (const Ref<Breakpoint>& b : entry->getBreakpoints())
            out.push_back(b->m_line);
    return out;
}

TEST(DebuggerModel, TogglingALineAddsThenRemovesItsBreakpoint)
{
    registerDebuggerModelClasses();
    auto debugger = make<ObjectDebugger>();
    EXPECT_TRUE(debugger->toggleBreakpoint("/src/A.java", "A", 4));
    EXPECT_TRUE(debugger->toggleBreakpoint("/src/A.java", "A", 9));
    EXPECT_THAT(lines(*debugger, "/src/A.java"), ElementsAre(4, 9));
    EXPECT_TRUE(debugger->hasBreakpoint("/src/A.java", 9));
    EXPECT_FALSE(debugger->toggleBreakpoint("/src/A.java", "A", 4));
    EXPECT_THAT(lines(*debugger, "/src/A.java"), ElementsAre(9));

    // A second file has an entry of its own; the first is left as it is.
    EXPECT_TRUE(debugger->toggleBreakpoint("/src/p/B.java", "p.B", 7));
    EXPECT_THAT(lines(*debugger, "/src/p/B.java"), ElementsAre(7));
    EXPECT_THAT(lines(*debugger, "/src/A.java"), ElementsAre(9));
    ASSERT_EQ(debugger->getAllBreakpoints().size(), 2u);
    EXPECT_EQ(debugger->getAllBreakpoints()[1].second->m_strObject, "p.B");
    EXPECT_TRUE(debugger->getAllBreakpoints()[1].second->m_enabled);

    // The last breakpoint of a file goes; the file's entry stays with an empty list.
    EXPECT_FALSE(debugger->toggleBreakpoint("/src/A.java", "A", 9));
    ASSERT_TRUE(debugger->getFileBreakpoints("/src/A.java"));
    EXPECT_TRUE(lines(*debugger, "/src/A.java").empty());
    EXPECT_FALSE(debugger->getFileBreakpoints("/src/none.java"));
}

TEST(DebuggerModel, NamedListsComeAndGoWithTheirTable)
{
    auto debugger = make<ObjectDebugger>();
    EXPECT_FALSE(debugger->getValue("/src/A.java"));
    auto watch = make<VectorString>();
    watch->add("x * 2");
    debugger->setValue("/src/A.java", watch);
    debugger->setValue("/src/B.java", make<VectorString>()); // an empty list stores nothing
    EXPECT_EQ(debugger->getValue("/src/A.java"), watch);
    EXPECT_FALSE(debugger->getValue("/src/B.java"));
    debugger->removeValue("/src/A.java");
    EXPECT_FALSE(debugger->getValue("/src/A.java"));
    EXPECT_FALSE(debugger->m_modules) << "the table goes with its last list";
}

TEST(DebuggerModel, NamesOfNestedVariables)
{
    auto outer = make<VarName>();
    outer->m_strName = "p";
    auto middle = make<VarName>();
    middle->m_strName = "next";
    middle->m_parent = outer;
    auto inner = make<VarName>();
    inner->m_strName = "name";
    inner->m_strClass = "Shapes$Point";
    inner->m_strPackage = "p";
    inner->m_parent = middle;
    EXPECT_EQ(inner->getFullName(), "p.next.name");
    EXPECT_EQ(inner->getQualifiedName(), "p.Shapes$Point.name");
    EXPECT_EQ(outer->getQualifiedName(), "p");
}

// Breakpoints and named lists are saved with the registry's records; the index and the running
// debugger are not.
TEST(DebuggerModel, TheRegistryKeepsBreakpointsAndLists)
{
    registerRuntimeClasses();
    registerDebuggerModelClasses();
    olv::testing::TempDir dir;
    {
        ModuleRegistry first;
        first.setSettingsFolder(dir.path());
        auto debugger = make<ObjectDebugger>();
        debugger->toggleBreakpoint("/src/A.java", "A", 4);
        debugger->toggleBreakpoint("/src/p/B.java", "p.B", 7);
        auto watch = make<VectorString>();
        watch->add("x * 2");
        watch->add("s");
        debugger->setValue("/src/A.java", watch);
        first.addRecord(debugger);
        first.saveRecords();
    }
    ModuleRegistry second;
    second.setSettingsFolder(dir.path());
    const Ref<ObjectDebugger> read = second.findRecord<ObjectDebugger>();
    ASSERT_TRUE(read);
    EXPECT_THAT(lines(*read, "/src/A.java"), ElementsAre(4));
    EXPECT_THAT(lines(*read, "/src/p/B.java"), ElementsAre(7));
    const auto* watch = dynamic_cast<VectorString*>(read->getValue("/src/A.java").get());
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->size(), 2);
    EXPECT_EQ(watch->get(0), "x * 2");
    EXPECT_FALSE(read->getDebugger());
}

} // namespace
} // namespace olv::build
