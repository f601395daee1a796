// What the inspector reads of the object runtime: the class registry, the interface names, the
// code objects and the code modules. The process's own runtime answers by default; tests give
// a runtime of their own, with classes that were never registered in the process.
#pragma once

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/CodeModule.h"

#include <vector>

namespace olv {
class InterfaceMap;
}

namespace olv::inspector {

class InspectedRuntime {
public:
    virtual ~InspectedRuntime() = default;
    virtual std::size_t getClassCount() const;
    // Every registered class, in the registry's enumeration order.
    virtual std::vector<ClassHelper*> getClasses() const;
    virtual std::vector<String> getInterfaceNames() const;
    virtual std::vector<const InterfaceMap*> getCodeObjects() const;
    virtual std::vector<CodeModule*> getCodeModules() const;

    // The process's runtime.
    static InspectedRuntime& process();
};

} // namespace olv::inspector
