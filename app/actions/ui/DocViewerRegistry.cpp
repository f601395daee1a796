#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/runtime/CodeObject.h"

namespace olv::app {

namespace {

class EmptyDocViewerRegistry
    : public Extends<EmptyDocViewerRegistry, CodeObject, IDocViewerRegistryConfig, IDocViewerRegistry> {
public:
    static constexpr const char* s_className = "EmptyDocViewerRegistry";

    void registerExtension(const String&, ui::IDocViewer*) override {}
    void registerClass(ClassHelper*, ui::IDocViewer*) override {}
    void registerClassByViewerName(ClassHelper*, const String&) override {}
    void addViewer(ui::IDocViewer*) override {}
    ui::IDocViewer* getViewer(const String&) override { return nullptr; }
    void unregisterExtension(const String&, ui::IDocViewer*) override {}
    void unregisterClass(ClassHelper*) override {}
    void copyFromGlobal() override {}

    void setObjectActions(ObjectActions*) override {}
    Ref<Object> createViewerForFile(const String&) override { return nullptr; }
    Ref<Object> createViewerForObject(Object*) override { return nullptr; }
    Ref<Object> createViewerForClass(ClassHelper*, bool) override { return nullptr; }
    Ref<Object> createDefaultViewer(InputStream*) override { return nullptr; }
    Ref<Object> createTextViewer(InputStream*) override { return nullptr; }
    Ref<Object> createBinaryViewer(InputStream*) override { return nullptr; }
    Ref<Object> createViewer(Object*) override { return nullptr; }
    Ref<Object> openViewerFrame(Object*, const String&) override { return nullptr; }
    Ref<Object> createViewerFrame(ui::Component*, const String&) override { return nullptr; }
    void getGlobalOptions(VectorObject&) override {}
};

} // namespace

IDocViewerRegistryConfig* globalDocViewerRegistry()
{
    static const Ref<EmptyDocViewerRegistry> registry = make<EmptyDocViewerRegistry>();
    return registry.get();
}

} // namespace olv::app
