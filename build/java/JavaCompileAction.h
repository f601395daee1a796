// "build" on a Java source (type code 5): javac on the file, its diagnostics grouped into the
// action's log, the result an Integer, 0 when javac exited with 0, else 1. Runs on the thread
// that performs it and returns when javac has ended.
#pragma once

#include "app/actions/ActionRegistry.h"

#include "platform/runtime/CodeObject.h"

namespace olv::build {

class JavaCompileAction : public Extends<JavaCompileAction, CodeObject, app::IObjectAction> {
public:
    static constexpr const char* s_className = "JavaCompileAction";

    String getName() override { return "build"; }
    // The SettingsJavaCompile record.
    Ref<Object> getGlobalOptions() override;
    bool isCacheable(app::ActionContext&) override { return false; }
    int canHandle(app::ActionContext& context) override;
    Ref<Object> perform(app::ActionContext& context) override;
};

// Enters "build" in the registry.
void registerJavaBuildAction(app::IActionRegistry* registry);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::JavaCompileAction>;
