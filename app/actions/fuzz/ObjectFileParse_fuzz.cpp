// The object-file "parse" on any bytes, with every headless class of the program registered,
// so the archive reader may be asked for any of them: it must answer an object, a log line, or
// nothing for bytes that do not start like an archive.
#include "app/AppClasses.h"
#include "app/actions/ActionCache.h"
#include "app/actions/FileActions.h"
#include "app/actions/ObjectDefinition.h"
#include "archives/ArchivesClasses.h"
#include "binformats/BinformatsClasses.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/Formater.h"
#include "javaclass/JavaClassClasses.h"
#include "native/NativeClasses.h"
#include "net/NetClasses.h"
#include "parsing/ParsingClasses.h"
#include "rcs/RcsClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace olv;

namespace {

struct Setup {
    Setup()
    {
        registerRuntimeClasses();
        net::registerNetClasses();
        workspace::registerWorkspaceClasses();
        rcs::registerRcsClasses();
        native::registerNativeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerPngClasses();
        archives::registerArchivesClasses();
        javaclass::registerJavaClassClasses();
        parsing::registerParsingClasses();
        codemodel::registerCodeModel();
        codemodel::registerFormaterClasses();
        app::registerLogClasses();
        // What the action registry registers as it is made.
        registerClass<app::TypeActionHolder>();
        registerClass<app::ActionCacheObject>();
        app::registerAppClasses();
        app::registerFileActionClasses();
        app::registerObjectDefinitionClasses();
        char pattern[] = "/tmp/object-file-fuzz-XXXXXX";
        folder = mkdtemp(pattern);
        root = make<workspace::RootFileSet>(String(folder), make<workspace::DirFileSetType>());
        file = root->getOrCreateDataFile("input.unknownext");
        action = make<app::ObjectFileParseAction>(nullptr);
    }
    std::string folder;
    Ref<workspace::RootFileSet> root;
    Ref<workspace::DataFile> file;
    Ref<app::ObjectFileParseAction> action;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    std::ofstream(setup.folder + "/input.unknownext", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto log = make<app::ProjectLog>();
    app::LogWriter writer(log.get());
    app::ActionContext context(setup.file.get(), nullptr);
    context.logWriter = &writer;
    const Ref<Object> result = setup.action->perform(context);
    // A refusal is one line at most; an archive that holds none answers none without a line.
    if (log->getItemCount() > (result ? 0 : 1))
        std::abort();
    return 0;
}
