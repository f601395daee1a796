// "run" on a Java source or class (type codes 5 and 6: java on its class) or on an applet page
// (19: the applet viewer, or the program's own applet host where the JDK has none). The tool
// starts on an action thread that reads its output and error, in the order it writes them,
// into the log until the program ends; the action returns at once. stopRuns ends every
// program still running, and with it its thread.
#pragma once

#include "app/actions/ActionRegistry.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Process.h"

#include <mutex>
#include <vector>

namespace olv::build {

class JavaRunAction : public Extends<JavaRunAction, CodeObject, app::IObjectAction> {
public:
    static constexpr const char* s_className = "JavaRunAction";

    String getName() override { return "run"; }
    // The SettingsJavaRun record.
    Ref<Object> getGlobalOptions() override;
    bool isCacheable(app::ActionContext&) override { return false; }
    int canHandle(app::ActionContext& context) override;
    // The command is made here, from the settings as they are now; the start and the reading
    // happen on the thread.
    Ref<Object> perform(app::ActionContext& context) override;

    // Ends the programs of every run still going; their threads end when the output does.
    void stopRuns();
    int getRunCount() const;

private:
    void addRun(Process* process);
    void removeRun(Process* process);

    mutable std::mutex m_lock;
    std::vector<Ref<Process>> m_running;
};

// The process's "run" action, made by registerJavaRunDebugActions (none before).
JavaRunAction* getJavaRunAction();

// Registers the settings' and log items' classes and enters "run", then the Java debugger and
// "debug". Programs still running when the program ends are ended with it.
void registerJavaRunDebugActions(app::IActionRegistry* registry);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::JavaRunAction>;
