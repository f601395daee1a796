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

} // namespace olv::ui
