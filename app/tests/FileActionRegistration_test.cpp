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

std::vector<std::string> classesNamed(IActionRegistry& registry, const char* name)
{
    std::vector<std::string> out;
    for (const Ref<IObjectAction>& action : registry.getAllActions())
        if (action->getName() == name)
            out.push_back(objectOf(action.get())->getClass()->getClassName().str());
    return out;
}

FileActionImpl* findFileAction(IActionRegistry& registry, const char* className)
{
    for (const Ref<IObjectAction>& action : registry.getAllActions())
        if (objectOf(action.get())->getClass()->getClassName() == className)
            return dynamic_cast<FileActionImpl*>(objectOf(action.get()));
    return nullptr;
}

std::string workerOf(FileActionImpl* action, int kind)
{
    ClassHelper* cls = action ? action->getWorkerClass(kind) : nullptr;
    return cls ? cls->getClassName().str() : "";
}

class FileActionRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        registry = make<ActionRegistryImpl>(dir.path("cache"));
        builtIns = registry->getAllActions().size();
    }
    void TearDown() override { unregisterFileActions(registry.get()); }

    ::olv::testing::TempDir dir;
    Ref<ActionRegistryImpl> registry;
    std::size_t builtIns = 0;
};

TEST_F(FileActionRegistration, ParseActionsInOrderOnceAndGoneAfterUnregistering)
{
    registerFileActions(registry.get());
    EXPECT_EQ(classesNamed(*registry, "parse"),
              (std::vector<std::string>{"ObjectFileParseAction", "ExecutableParseAction", "TextParseAction",
                                        "BinaryParseAction"}));
    for (const char* name : {"tokenize", "format", "formatJava", "notepad", "view"})
        EXPECT_EQ(classesNamed(*registry, name).size(), 1u) << name;
    const std::size_t all = registry->getAllActions().size();

    registerFileActions(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), all) << "a second call adds nothing";

    unregisterFileActions(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), builtIns);
    EXPECT_TRUE(classesNamed(*registry, "parse").empty());

    registerFileActions(registry.get());
    EXPECT_EQ(registry->getAllActions().size(), all) << "registers again after unregistering";
}

TEST_F(FileActionRegistration, TablesHoldTheClassesOfEarlierSteps)
{
    registerFileActions(registry.get());
    const std::tuple<const char*, int, const char*> rows[] = {
        {"TokenizeAction", 3, "LineTokenizerCpp"}, {"TokenizeAction", 5, "LineTokenizerJava"},
        {"BinaryParseAction", 6, "ParserCLASS"},   {"BinaryParseAction", 43, "ParserPng"},
        {"BinaryParseAction", 54, "ParserStg"},    {"BinaryParseAction", 59, "ParserGzip"},
        {"BinaryParseAction", 60, "ParserTar"},    {"BinaryViewAction", 6, "ViewerCLASS"},
        {"BinaryViewAction", 43, "ViewerPng"},     {"BinaryViewAction", 59, "ViewerGzip"},
        {"BinaryViewAction", 60, "ViewerTar"},     {"TokenizeAction", 12, "TokenizeDspDsw"},
        {"TokenizeAction", 13, "TokenizeDspDsw"},  {"TextParseAction", 12, "ParserDsw"},
        {"TextParseAction", 13, "ParserDsp"},
    };
    for (const auto& [action, kind, worker] : rows)
        EXPECT_EQ(workerOf(findFileAction(*registry, action), kind), worker) << action << " " << kind;
}

} // namespace
} // namespace olv::app
