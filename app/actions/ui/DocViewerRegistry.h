// The document-viewer registry's interfaces: the registration side (which viewer shows a
// class, an extension, any file), the lookup side (make a viewer for a file, an object, a
// stream, and show it in a frame), and IObjectViewer, through which every viewer receives its
// object and its ObjectActions.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/SaveFile.h"

namespace olv::ui {
struct Component;
}

namespace olv::app {

class ObjectActions;

struct IObjectViewer : Interface {
    static constexpr Guid IID = Guid::parse("c3f7cdce-245d-11d0-bba6-000000000000");
    static constexpr const char* s_interfaceName = "IObjectViewer";
    // The shown object (borrowed), or none.
    virtual Object* getObject() = 0;
    virtual void setObject(Object* object) = 0;
    virtual ObjectActions* getObjectActions() = 0;
    virtual void setObjectActions(ObjectActions* actions) = 0;
    // One further object the viewer keeps for its owner and never reads.
    virtual void setStoredObject(Object* object) = 0;
    // Shows a place in the current object: a line number as an Integer, or an object.
    virtual void showLocation(Object* location) = 0;
};

using ui::IDocViewerRegistryConfig;

// The lookup side. Viewers are objects that answer ui::Component; frames are objects that
// answer ui::Frame.
struct IDocViewerRegistry : Interface {
    static constexpr Guid IID = Guid::parse("c3f7cde9-245d-11d0-bba6-000000000000");
    static constexpr const char* s_interfaceName = "IDocViewerRegistry";
    // The ObjectActions handed to every viewer the registry makes.
    virtual void setObjectActions(ObjectActions* actions) = 0;
    virtual Ref<Object> createViewerForFile(const String& fileName) = 0;
    virtual Ref<Object> createViewerForObject(Object* object) = 0;
    virtual Ref<Object> createViewerForClass(ClassHelper* cls, bool searchBaseClasses) = 0;
    // The text or the byte viewer, as the first bytes of the stream decide.
    virtual Ref<Object> createDefaultViewer(InputStream* stream) = 0;
    virtual Ref<Object> createTextViewer(InputStream* stream) = 0;
    virtual Ref<Object> createBinaryViewer(InputStream* stream) = 0;
    // The viewer of a document: files and folders by their own classes' registrations.
    virtual Ref<Object> createViewer(Object* document) = 0;
    virtual Ref<Object> openViewerFrame(Object* document, const String& title) = 0;
    virtual Ref<Object> createViewerFrame(ui::Component* component, const String& title) = 0;
    // Appends the options objects the viewer factories share.
    virtual void getGlobalOptions(VectorObject& options) = 0;
};

// The process-wide viewer registry, made on the first call.
IDocViewerRegistryConfig* globalDocViewerRegistry();
// Registers the five interface names of the viewers with the runtime and the registry's
// classes (DocViewerHelper, ClassDocViewer, DocViewerRegistryImpl).
void registerDocViewerRegistryClasses();
// "ObjectTableViewer" for the runtime's vectors and lists, once that viewer class is registered.
void registerObjectTableViewer(IDocViewerRegistryConfig* registry);

} // namespace olv::app
