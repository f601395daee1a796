#include "app/actions/ActionRegistry.h"

#include "platform/runtime/CodeObject.h"

namespace olv::app {

namespace {

class EmptyActionRegistry : public Extends<EmptyActionRegistry, CodeObject, IActionRegistry> {
public:
    static constexpr const char* s_className = "EmptyActionRegistry";
    int canPerform(const String&, ActionContext&) override { return 0; }
    Ref<Object> performAction(const String&, ActionContext&) override { return nullptr; }
    Ref<Object> getCachedResult(const String&, ActionContext&) override { return nullptr; }
    Ref<IObjectAction> findAction(const String&, ActionContext&) override { return nullptr; }
    std::vector<Ref<IObjectAction>> getAllActions() override { return {}; }
    void registerAction(IObjectAction*) override {}
    void unregisterAction(IObjectAction*) override {}
    void registerFileSetAction(IFileSetAction*) override {}
    void unregisterFileSetAction(IFileSetAction*) override {}
    ActionCacheObject* getCacheObject(workspace::DataFile*, bool) override { return nullptr; }
};

} // namespace

IActionRegistry* globalActionRegistry()
{
    static const Ref<EmptyActionRegistry> registry = make<EmptyActionRegistry>();
    return registry.get();
}

} // namespace olv::app
