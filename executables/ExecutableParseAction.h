// The file action "parse" for executables, DLLs, object files, libraries, debug files,
// compiled resources and files of no known kind: it picks the reader by the file's kind and
// answers the tree's root.
#pragma once

#include "app/actions/FileAction.h"

namespace olv::executables {

// The reader of each file kind, on the bytes of a file named `name` (its full path). Kind 64
// tries an image, an object file, a .res file and a library in turn; the first tree wins.
// None when no reader recognises the bytes.
Ref<Object> parseExecutableBytes(int kind, const String& name, IByteArray* bytes);

class ExecutableParseAction : public Extends<ExecutableParseAction, app::FileActionImpl> {
public:
    static constexpr const char* s_className = "ExecutableParseAction";
    explicit ExecutableParseAction(app::IActionRegistry* registry);
    Ref<Object> perform(app::ActionContext& context) override { return performBinary(context); }
    Ref<Object> performOnBytes(app::ActionContext& context, IByteArray* bytes) override;
};

// Registers the reader's classes and files the action with the process-wide registry; a
// second call changes nothing.
void registerExecutableParsers();

} // namespace olv::executables
