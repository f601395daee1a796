// A runtime of the tests' own for the process tree: classes made here and never registered in
// the process, interface names, code objects and code modules, each changeable between builds.
#pragma once

#include "inspector/InspectedRuntime.h"

#include "platform/runtime/GlobalMemory.h"
#include "platform/runtime/Object.h"

#include <memory>

namespace olv::inspector::testing {

class FakeRuntime : public InspectedRuntime {
public:
    // A class named `name` whose base is `base` (which need not be listed itself).
    ClassHelper& define(const char* name, ClassHelper* base = nullptr, int schema = ClassHelper::kNoSchema,
                        ClassHelper::InterfaceMapGetter map = nullptr)
    {
        m_owned.push_back(std::make_unique<ClassHelper>(name, base, nullptr, 8, nullptr, false,
                                                        ClassAllocator::Shared, schema, true, map));
        return *m_owned.back();
    }
    // Defines the class and lists it.
    ClassHelper& add(const char* name, ClassHelper* base = nullptr, int schema = ClassHelper::kNoSchema,
                     ClassHelper::InterfaceMapGetter map = nullptr)
    {
        ClassHelper& cls = define(name, base, schema, map);
        classes.push_back(&cls);
        return cls;
    }
    // One free more than allocations: the class's count goes negative.
    static void freeOneTooMany(ClassHelper& cls) { cls.freeInstance(globalAllocObject(16), 16); }

    std::size_t getClassCount() const override { return classes.size(); }
    std::vector<ClassHelper*> getClasses() const override { return classes; }
    std::vector<String> getInterfaceNames() const override { return interfaces; }
    std::vector<const InterfaceMap*> getCodeObjects() const override { return codeObjects; }
    std::vector<CodeModule*> getCodeModules() const override { return modules; }

    std::vector<ClassHelper*> classes;
    std::vector<String> interfaces;
    std::vector<const InterfaceMap*> codeObjects;
    std::vector<CodeModule*> modules;

private:
    std::vector<std::unique_ptr<ClassHelper>> m_owned;
};

} // namespace olv::inspector::testing
