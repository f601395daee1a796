// The file action "parse" for executables, DLLs, object files, libraries, debug files,
// compiled resources and files of no known kind: it picks the reader by the file's kind and
// answers the tree's root.
#pragma once

#include "app/actions/FileAction.h"

namespace olv::executables {

class ExecutableParseAction : public Extends<ExecutableParseAction, app::FileActionImpl> {
public:
    static constexpr const char* s_className = "ExecutableParseAction";
    explicit ExecutableParseAction(app::IActionRegistry* registry);
    Ref<Object> perform(app::ActionContext& context) override { return performBinary(context); }
    Ref<Object> performOnBytes(app::ActionContext& context, IByteArray* bytes) override;
};

// Registers the reader's classes and files the action with the process-wide registry; a
// second call changes nothing.
void registerExecutableParsers(app::IActionRegistry* registry);
// The subsystem at start-up: the "parse" actions of executables and of type libraries, each
// with its readers' classes.
void registerExecutableFileActions(app::IActionRegistry* registry);

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ExecutableParseAction>;
