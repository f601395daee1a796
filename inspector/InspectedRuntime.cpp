/*
 * Forwards each question to the process-wide runtime or module registry at the moment of the call
 * and keeps no copy, so two calls can give different answers.
 */
#include "inspector/InspectedRuntime.h"

#include "platform/runtime/ModuleRegistry.h"

namespace olv::inspector {

std::size_t InspectedRuntime::getClassCount() const
{
    return globalRuntime().getClassCount();
}

std::vector<ClassHelper*> InspectedRuntime::getClasses() const
{
    return globalRuntime().getClasses();
}

std::vector<String> InspectedRuntime::getInterfaceNames() const
{
    std::vector<String> names;
    for (const auto& [name, iid] : globalRuntime().getInterfaces())
        names.push_back(name);
    return names;
}

std::vector<const InterfaceMap*> InspectedRuntime::getCodeObjects() const
{
    return globalRuntime().getCodeObjects();
}

std::vector<CodeModule*> InspectedRuntime::getCodeModules() const
{
    return globalModuleRegistry().getModules();
}

InspectedRuntime& InspectedRuntime::process()
{
    // Made on the first call, and only once even when several threads make that call together.
    static InspectedRuntime runtime;
    return runtime;
}

} // namespace olv::inspector
