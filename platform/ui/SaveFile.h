// Loading and saving a component's document, by file name or through streams, and the
// viewer factory interface of document-viewer registries.
#pragma once

#include "platform/runtime/Streams.h"

namespace olv::ui {

struct ISaveFile : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000170");
    static constexpr const char* s_interfaceName = "ISaveFile";
    virtual bool save(const String& fileName) = 0;
    virtual bool load(const String& fileName) = 0;
};

struct ISaveIOStream : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000171");
    static constexpr const char* s_interfaceName = "ISaveIOStream";
    virtual bool save(OutputStream* out) = 0;
    virtual bool load(InputStream* in) = 0;
};

// A factory of viewers, registered with a document-viewer registry; `registry` is the asking
// registry's lookup interface, so that a factory can make nested viewers through it.
struct IDocViewer : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000172");
    static constexpr const char* s_interfaceName = "IDocViewer";
    virtual String getViewerClass() = 0;
    virtual Ref<Object> getGlobalOptions() = 0;
    virtual Ref<Object> createViewer(Interface* registry) = 0;
    virtual Ref<Object> createViewerForObject(Object* object, Interface* registry) = 0;
    virtual Ref<Object> createViewerForFile(const String& fileName, Interface* registry) = 0;
    virtual Ref<Object> createViewerForName(const String& name, const String& a, const String& b) = 0;
};

// The registration side of a document-viewer registry: which factory shows a class, an
// extension or any file. Here so that the window library can register its own viewers. It has
// an identifier of its own: the file-set types' interface was given the same one, and one
// identifier for two interfaces makes QueryInterface answer the wrong one.
struct IDocViewerRegistryConfig : Interface {
    static constexpr Guid IID = Guid::parse("a1c70001-3e5b-4d2a-9c17-6b0f00000003");
    static constexpr const char* s_interfaceName = "IDocViewerRegistryConfig";
    // An empty extension adds the factory to the generic file viewers.
    virtual void registerExtension(const String& extension, IDocViewer* factory) = 0;
    virtual void registerClass(ClassHelper* cls, IDocViewer* factory) = 0;
    // Kept unused: part of the registry's interface; no module maps a class by viewer name yet.
    virtual void registerClassByViewerName(ClassHelper* cls, const String& viewerClass) = 0;
    virtual void addViewer(IDocViewer* factory) = 0;
    virtual IDocViewer* getViewer(const String& viewerClass) = 0;
    virtual void unregisterExtension(const String& extension, IDocViewer* factory) = 0;
    virtual void unregisterClass(ClassHelper* cls) = 0;
    // Fills this registry with the process-wide registry's registrations.
    virtual void copyFromGlobal() = 0;
};

} // namespace olv::ui
