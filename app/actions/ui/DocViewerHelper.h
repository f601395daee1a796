// Viewer factories for the document-viewer registry. DocViewerHelper answers none to every
// request; ClassDocViewer makes viewers of one registered class by name and hands them their
// object or file through IObjectViewer and ISaveFile.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/runtime/CodeObject.h"

namespace olv::app {

class DocViewerHelper : public Extends<DocViewerHelper, CodeObject, ui::IDocViewer> {
public:
    static constexpr const char* s_className = "DocViewerHelper";

    String getViewerClass() override { return {}; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    Ref<Object> createViewer(Interface*) override { return nullptr; }
    Ref<Object> createViewerForObject(Object*, Interface*) override { return nullptr; }
    Ref<Object> createViewerForFile(const String&, Interface*) override { return nullptr; }
    Ref<Object> createViewerForName(const String&, const String&, const String&) override { return nullptr; }
};

class ClassDocViewer : public Extends<ClassDocViewer, DocViewerHelper> {
public:
    static constexpr const char* s_className = "ClassDocViewer";
    ClassDocViewer() = default;
    explicit ClassDocViewer(String viewerClass) : m_viewerClass(std::move(viewerClass)) {}

    String getViewerClass() override { return m_viewerClass; }
    // A new viewer of the class, or none when no class has that name.
    Ref<Object> createViewer(Interface* registry) override;
    // The viewer when it took the object through IObjectViewer, else none.
    Ref<Object> createViewerForObject(Object* object, Interface* registry) override;
    // The viewer when it loaded the file through ISaveFile, else none.
    Ref<Object> createViewerForFile(const String& fileName, Interface* registry) override;
    static void declareFields(ObjectFields& fields);

private:
    String m_viewerClass;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::DocViewerHelper>;
extern template class olv::ClassRecord<olv::app::ClassDocViewer>;
