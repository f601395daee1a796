// The "parse" action: which files it claims, and the tree it answers for a file it reads
// through the action registry.
#include "executables/ExecutableParseAction.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "native/ObjectExe.h"
#include "resources/ParseRES.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/tests/TestTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

TEST(PeAction, ParsesTheFilesOfItsKinds)
{
    registerRuntimeClasses();
    workspace::registerWorkspaceClasses();
    resources::registerParseRESClass();
    registerExecutableClasses();
    olv::testing::TempDir dir;
    auto registry = make<app::ActionRegistryImpl>(dir.path("cache"));
    auto action = make<ExecutableParseAction>(registry.get());
    registry->registerAction(action.get());
    // One set of bytes, a COFF object whose .text is a single ret, goes under three names, so
    // those cases differ by extension alone; only notes.txt differs in content.
    const Bytes object = coffObject({Section{".text", "\xC3"}}, {Symbol{"_f"}});
    dir.writeBytes("ws/f.obj", object.b);
    dir.writeBytes("ws/f.unknownext", object.b);
    dir.writeBytes("ws/f.exe", object.b);
    dir.write("ws/notes.txt", "text");
    auto root = make<workspace::testing::TestRoot>(dir.path("ws"));
    struct Case {
        const char* file;
        int handled;
        const char* firstChild; // none: no tree
    };
    // The object is claimed under an unknown extension too, while plain text is not. f.exe is
    // claimed and still gives no tree, since its bytes hold a bare object rather than an image: a
    // claim does not promise a result.
    const Case cases[] = {{"f.obj", 1, "COFFHeader"},
                          {"f.unknownext", 1, "COFFHeader"},
                          {"f.exe", 1, nullptr},
                          {"notes.txt", 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Ref<workspace::DataFile> file = root->getOrCreateDataFile(c.file);
        app::ActionContext context(file.get(), nullptr);
        EXPECT_EQ(action->canHandle(context), c.handled);
        if (!c.handled)
            continue;
        // Going through the registry by the action's name, not through the action itself, also
        // checks that registerAction above made it reachable.
        Ref<Object> tree = registry->performAction("parse", context);
        auto* exe = dynamic_cast<native::ObjectExe*>(tree.get());
        // dynamic_cast of a null tree gives null, so one comparison covers a missing tree and a
        // tree of another type.
        EXPECT_EQ(exe != nullptr, c.firstChild != nullptr);
        if (exe && c.firstChild) {
            EXPECT_EQ(exe->toString(), file->getPath());
            EXPECT_EQ(childTexts(*exe).at(0), c.firstChild);
        }
    }
}

} // namespace
} // namespace olv::executables
