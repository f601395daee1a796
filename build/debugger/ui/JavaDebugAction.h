// "debug" on a Java source or class file (type codes 5 and 6) while no Java debugger runs: starts
// a JavaDebugger on it, whose log is the action's and whose changes of state refresh the
// window's command states. The action's result is the debugger.
#pragma once

#include "app/actions/ActionRegistry.h"

#include "platform/runtime/CodeObject.h"

namespace olv::build {

class JavaDebugAction : public Extends<JavaDebugAction, CodeObject, app::IObjectAction> {
public:
    static constexpr const char* s_className = "JavaDebugAction";

    String getName() override { return "debug"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(app::ActionContext&) override { return false; }
    int canHandle(app::ActionContext& context) override;
    Ref<Object> perform(app::ActionContext& context) override;
};

// Registers JavaDebugger (and the debugger model) and enters "debug".
void registerJavaDebugger(app::IActionRegistry* registry);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::JavaDebugAction>;
