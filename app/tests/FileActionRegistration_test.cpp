// The file-action registration: its order within "parse", the kind tables filled with the
// classes of earlier steps, once only, and nothing left after unregistering.
#include "app/ui/FileActionRegistration.h"

#include "app/actions/FileActions.h"

#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::app {
namespace {

// The class names of the actions with that name, in registry order and with duplicates kept, so
// one comparison checks order, count and identity together.
std::vector<std::string> classesNamed(IActionRegistry& registry, const char* name)
{
    std::vector<std::string> out;
    for (const Ref<IObjectAction>& action : registry.getAllActions())
        if (action->getName() == name)
            out.push_back(objectOf(action.get())->getClass()->getClassName().str());
    return out;
}

// Gives the first action of that class. Null means either that no action has the class or that the
// one found is not a FileActionImpl.
FileActionImpl* findFileAction(IActionRegistry& registry, const char* className)
{
    for (const Ref<IObjectAction>& action : registry.getAllActions())
        if (objectOf(action.get())->getClass()->getClassName() == className)
            return dynamic_cast<FileActionImpl*>(objectOf(action.get()));
    return nullptr;
}

// A missing action and a kind without a worker both give an empty string, so a table row that
// fails shows up as a mismatch instead of a null dereference.
std::string workerOf(FileActionImpl* action, workspace::FileKind kind)
{
    ClassHelper* cls = action ? action->getWorkerClass(kind) : nullptr;
    return cls ? cls->getClassName().str() : "";
}

// Each test gets a registry of its own over a fresh folder, so counts taken in one test do not
// depend on another.
class FileActionRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        registry = make<ActionRegistryImpl>(dir.path("cache"));
        // Taken before any file action is registered: the count that unregistering has to return
        // to.
        builtIns = registry->getAllActions().size();
    }
    void TearDown() override { unregisterFileActions(registry.get()); }

    ::olv::testing::TempDir dir;
    // Declared after dir and therefore destroyed before it, while the folder it was given still
    // exists.
    Ref<ActionRegistryImpl> registry;
    std::size_t builtIns = 0;
};

TEST_F(FileActionRegistration, ParseActionsInOrderOnceAndGoneAfterUnregistering)
{
    registerFileActions(registry.get());
    EXPECT_EQ(classesNamed(*registry, "parse"),
              (std::vector<std::string>{"ObjectFileParseAction", "ExecutableParseAction", "TlbParseAction",
                                        "TextParseAction", "BinaryParseAction"}));
    // Only the count matters for these names, since a single action has no order to check.
    for (const char* name : {"tokenize", "format", "formatJava", "notepad", "view"})
        EXPECT_EQ(classesNamed(*registry, name).size(), 1u) << name;
    // Includes the built-in actions, so it compares directly with the later totals.
    const std::size_t all = registry->getAllActions().size();

    registerFileActions(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), all) << "a second call adds nothing";

    unregisterFileActions(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), builtIns);
    EXPECT_TRUE(classesNamed(*registry, "parse").empty());

    // Unregistering must also undo whatever makes a second call add nothing; otherwise this call
    // would leave the count at builtIns.
    registerFileActions(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), all) << "registers again after unregistering";
}

TEST_F(FileActionRegistration, TablesHoldTheClassesOfEarlierSteps)
{
    registerFileActions(registry.get());
    using K = workspace::FileKind;
    // A worker depends on action and kind together: ClassFile gives ParserCLASS when parsed and
    // ViewerCLASS when viewed. The two Dsp kinds share one tokenizer but have separate parsers, so
    // both are listed under both actions.
    const std::tuple<const char*, K, const char*> rows[] = {
        {"TokenizeAction", K::Cpp, "LineTokenizerCpp"},
        {"TokenizeAction", K::Java, "LineTokenizerJava"},
        {"BinaryParseAction", K::ClassFile, "ParserCLASS"},
        {"BinaryParseAction", K::Png, "ParserPng"},
        {"BinaryParseAction", K::Doc, "ParserStg"},
        {"BinaryParseAction", K::Gzip, "ParserGzip"},
        {"BinaryParseAction", K::Tar, "ParserTar"},
        {"BinaryViewAction", K::ClassFile, "ViewerCLASS"},
        {"BinaryViewAction", K::Png, "ViewerPng"},
        {"BinaryViewAction", K::Gzip, "ViewerGzip"},
        {"BinaryViewAction", K::Tar, "ViewerTar"},
        {"TokenizeAction", K::DspWorkspace, "TokenizeDspDsw"},
        {"TokenizeAction", K::DspProject, "TokenizeDspDsw"},
        {"TextParseAction", K::DspWorkspace, "ParserDsw"},
        {"TextParseAction", K::DspProject, "ParserDsp"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, each named
    // by its action and kind.
    for (const auto& [action, kind, worker] : rows)
        EXPECT_EQ(workerOf(findFileAction(*registry, action), kind), worker)
            << action << " " << workspace::kindId(kind);
}

// Every class the kind tables name is registered by the steps: a misspelled name stops the
// program's start (registerFileActions throws), and this test with it.
TEST_F(FileActionRegistration, EveryWorkerClassOfTheKindTablesIsRegistered)
{
    registerFileActions(registry.get());
    // Comparing with an empty list, not just testing a count, keeps the unknown names themselves
    // in the failed comparison.
    EXPECT_EQ(findUnknownWorkers(*registry), std::vector<String>());
}

} // namespace
} // namespace olv::app
