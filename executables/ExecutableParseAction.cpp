/*
 * Chooses a parser for a file by its kind and hands the bytes over. The constructor ties file
 * kinds to two parser names, and performOnBytes passes the file's type code, path and bytes to the
 * dispatcher. Registration makes the parser classes known first, then files the action under
 * "parse".
 */
#include "executables/ExecutableParseAction.h"

#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/ParserTlb.h"

#include "resources/ParseRES.h"
#include "workspace/DataFile.h"

#include <mutex>

namespace olv::executables {

ExecutableParseAction::ExecutableParseAction(app::IActionRegistry* registry) : Extends(registry, "parse")
{
    using K = workspace::FileKind;
    addTypes({{"ParserPE",
               {K::Exe, K::Dll, K::Ocx, K::ObjectFile, K::Library, K::DebugFile, K::ControlPanel, K::Driver,
                K::Font, K::Unknown}},
              {"ParseRES", {K::CompiledResource, K::Cursor, K::Icon}}});
}

Ref<Object> ExecutableParseAction::performOnBytes(app::ActionContext& context, IByteArray* bytes)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    // Context objects other than a DataFile, null among them, give a null result: the cast yields
    // nullptr for both.
    if (!file)
        return nullptr;
    return parseExecutableBytes(file->getTypeCode(), file->getPath(), bytes);
}

void registerExecutableParsers(app::IActionRegistry* registry)
{
    static std::once_flag once;
    std::call_once(once, [] {
        resources::registerParseRESClass();
        registerExecutableClasses();
    });
    registry->registerAction(make<ExecutableParseAction>(registry).get());
}

void registerExecutableFileActions(app::IActionRegistry* registry)
{
    registerExecutableParsers(registry);
    registerTypeLibraryParser(registry);
}

} // namespace olv::executables

template class olv::ClassRecord<olv::executables::ExecutableParseAction>;
