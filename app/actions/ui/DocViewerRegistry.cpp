/*
 * Finds a viewer for a file, object, class or stream by asking registered factories, and can put
 * the viewer in a frame. Registrations by class, extension or no key at all lead to one shared
 * entry per viewer class name. Lookups read the tables under a shared lock and release it before
 * they call a factory to make a viewer, because the factory is handed the registry and may ask it
 * again. Object lookups climb the class chain to the nearest registered class, file lookups try
 * the extension's factory and then the generic ones. A factory that throws while making a viewer
 * is logged and counts as having none.
 */
#include "app/actions/ui/DocViewerRegistry.h"

#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/BufferedStreams.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/Frame.h"

#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace olv::app {

namespace {

// The content test reads this many bytes at most.
constexpr int kTextTestLength = 320;

// The place of one viewer class in a registry: every key that names a factory of that class
// leads here. Factories are static objects of the register functions and are not held.
struct Entry {
    // The first factory registered for a viewer class name; entryFor() does not replace it when
    // another factory of the same name comes later.
    ui::IDocViewer* factory;
};

bool isTextByte(int b)
{
    // Bytes from 128 up count as text, so accented or UTF-8 text passes; a zero byte does not.
    // Below 32, backspace, tab, line feed and carriage return are accepted.
    return b >= 32 || b == 8 || b == 9 || b == 10 || b == 13;
}

// True when the first 320 bytes (or all, when fewer) are text; the stream is back at its
// start afterwards.
bool looksLikeText(InputStream& in)
{
    // The loop reads no more than the marked length, which keeps the mark valid for reset().
    in.mark(kTextTestLength);
    bool text = true;
    for (int i = 0; i < kTextTestLength; ++i) {
        const int b = in.read();
        // The end of the stream is no evidence against text, so an empty stream counts as text.
        if (b < 0)
            break;
        if (!isTextByte(b)) {
            text = false;
            break;
        }
    }
    in.reset();
    return text;
}

// Turns a caught failure of whatever type into a line for the log. Rethrowing it lets the catch
// clauses sort it by type, the runtime's own Throwable first.
String failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Throwable& t) {
        return t.toString();
    } catch (const std::exception& e) {
        return String(e.what());
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

// The registry behind both interfaces: the configuration side fills the tables, the lookup side
// makes viewers from them. Public methods take the lock themselves, so none of them may be called
// while m_lock is held.
class DocViewerRegistryImpl
    : public Extends<DocViewerRegistryImpl, CodeObject, IDocViewerRegistryConfig, IDocViewerRegistry> {
public:
    static constexpr const char* s_className = "DocViewerRegistryImpl";

    DocViewerRegistryImpl() = default;

    void registerExtension(const String& extension, ui::IDocViewer* factory) override
    {
        if (!factory)
            return;
        const std::unique_lock lock(m_lock);
        Entry* entry = entryFor(factory);
        // Without an extension the factory joins the generic ones, which createViewerForFile()
        // asks for files of every kind, in order of registration.
        if (extension.isEmpty())
            m_genericFileViewers.push_back(entry);
        else
            m_byExtension[extension.toLowerCase()] = entry;
    }

    void registerClass(ClassHelper* cls, ui::IDocViewer* factory) override
    {
        if (!cls || !factory)
            return;
        const std::unique_lock lock(m_lock);
        // A later registration for the same class replaces the earlier one.
        m_byClass[cls] = entryFor(factory);
    }

    // Points a class at a viewer class that is already known here. The factory must have been
    // registered first by some other call; an unknown name or a null class changes nothing.
    void registerClassByViewerName(ClassHelper* cls, const String& viewerClass) override
    {
        const std::unique_lock lock(m_lock);
        const auto found = m_byViewerClass.find(viewerClass);
        if (cls && found != m_byViewerClass.end())
            m_byClass[cls] = found->second.get();
    }

    void addViewer(ui::IDocViewer* factory) override
    {
        if (!factory)
            return;
        const std::unique_lock lock(m_lock);
        // Such a factory has no class or extension of its own, but entryFor() makes it known by
        // name, so getViewer() and registerClassByViewerName() can find it.
        m_keylessViewers.push_back(entryFor(factory));
    }

    ui::IDocViewer* getViewer(const String& viewerClass) override
    {
        const std::shared_lock lock(m_lock);
        const auto found = m_byViewerClass.find(viewerClass);
        return found == m_byViewerClass.end() ? nullptr : found->second->factory;
    }

    void unregisterExtension(const String& extension, ui::IDocViewer* factory) override
    {
        const std::unique_lock lock(m_lock);
        if (!extension.isEmpty()) {
            // With an extension the factory argument plays no part: whatever is registered for it
            // goes. The entry itself stays, so the viewer class can still be found by name.
            m_byExtension.erase(extension.toLowerCase());
            return;
        }
        // Removes the first match, so a factory registered twice as generic has to be removed
        // twice.
        for (auto it = m_genericFileViewers.begin(); it != m_genericFileViewers.end(); ++it)
            if ((*it)->factory == factory) {
                m_genericFileViewers.erase(it);
                return;
            }
    }

    void unregisterClass(ClassHelper* cls) override
    {
        const std::unique_lock lock(m_lock);
        // Objects of this class then fall back to the viewer of the nearest registered base class.
        m_byClass.erase(cls);
    }

    // Adds the process-wide registrations to this registry. Classes and extensions already present
    // are overwritten, while the generic and keyless lists grow by the copied factories.
    void copyFromGlobal() override
    {
        auto* global = dynamic_cast<DocViewerRegistryImpl*>(objectOf(globalDocViewerRegistry()));
        // The process-wide registry has nothing to copy from itself.
        if (!global || global == this)
            return;
        // Factories are collected rather than entries, because the entries belong to the other
        // registry; this one makes its own through entryFor().
        std::vector<std::pair<const ClassHelper*, ui::IDocViewer*>> classes;
        std::vector<std::pair<String, ui::IDocViewer*>> extensions;
        std::vector<ui::IDocViewer*> generic, keyless;
        {
            // The other registry's lock ends with this block, before the register methods take
            // this one's, so the two locks are not held together.
            const std::shared_lock lock(global->m_lock);
            for (const auto& [cls, entry] : global->m_byClass)
                classes.emplace_back(cls, entry->factory);
            for (const auto& [extension, entry] : global->m_byExtension)
                extensions.emplace_back(extension, entry->factory);
            for (const Entry* entry : global->m_genericFileViewers)
                generic.push_back(entry->factory);
            for (const Entry* entry : global->m_keylessViewers)
                keyless.push_back(entry->factory);
        }
        // The map's keys are const, but registerClass() takes a plain pointer; it uses the class
        // as a key and does not change it.
        for (const auto& [cls, factory] : classes)
            registerClass(const_cast<ClassHelper*>(cls), factory);
        for (const auto& [extension, factory] : extensions)
            registerExtension(extension, factory);
        for (ui::IDocViewer* factory : generic)
            registerExtension(String(), factory);
        for (ui::IDocViewer* factory : keyless)
            addViewer(factory);
    }

    // Null goes back to the process-wide ObjectActions. The pointer is atomic because it is read
    // without m_lock.
    void setObjectActions(ObjectActions* actions) override { m_objectActions.store(actions); }

    Ref<Object> createViewerForFile(const String& fileName) override
    {
        // Lower case matches the keys as registerExtension() stores them, so "TXT" and "txt" are
        // the same extension.
        const String extension = Path::getExtension(fileName).toLowerCase();
        // Candidates are copied out under the lock and asked after it is released, the extension's
        // factory before the generic ones.
        std::vector<ui::IDocViewer*> candidates;
        {
            const std::shared_lock lock(m_lock);
            if (const auto found = m_byExtension.find(extension);
                !extension.isEmpty() && found != m_byExtension.end())
                candidates.push_back(found->second->factory);
            for (const Entry* entry : m_genericFileViewers)
                candidates.push_back(entry->factory);
        }
        // The first viewer wins. A factory that returns none or throws passes the file on to the
        // next candidate.
        for (ui::IDocViewer* factory : candidates)
            if (Ref<Object> viewer = guarded(factory, "file " + fileName, [&] {
                    return factory->createViewerForFile(fileName, lookup());
                })) {
                if (auto* objectViewer = findInterface<IObjectViewer>(viewer.get()))
                    objectViewer->setObjectActions(objectActions());
                return viewer;
            }
        return nullptr;
    }

    Ref<Object> createViewerForObject(Object* object) override
    {
        return object ? viewerFromChain(object, object->getClass()) : nullptr;
    }

    Ref<Object> createViewerForClass(ClassHelper* cls, bool searchBaseClasses) override
    {
        // Without the base-class search the loop ends after the class itself. With it, the first
        // registered class decides: if its factory fails, the classes above it are not tried.
        for (ClassHelper* c = cls; c; c = searchBaseClasses ? c->getBaseClass() : nullptr)
            if (ui::IDocViewer* factory = factoryOf(c))
                return guarded(factory, c->getClassName(), [&] { return factory->createViewer(lookup()); });
        return nullptr;
    }

    Ref<Object> createDefaultViewer(InputStream* stream) override
    {
        if (!stream)
            return nullptr;
        Ref<InputStream> in(stream);
        // The text test must be able to rewind, so a stream without mark support gets a buffer as
        // large as the test's reach.
        if (!in->markSupported())
            in = make<BufferedInputStream>(in, kTextTestLength);
        try {
            // The viewer has to load from the wrapped stream: the tested bytes were already taken
            // from the original one and are now in the buffer.
            return looksLikeText(*in) ? loadedViewer("TextFileEditor", in.get())
                                      : loadedViewer("BinaryFileViewer", in.get());
        } catch (const Throwable& t) {
            log("Error : reading the document failed: " + t.getMessage());
            return nullptr;
        }
    }

    Ref<Object> createTextViewer(InputStream* stream) override
    {
        return loadedViewer("TextFileEditor", stream);
    }
    Ref<Object> createBinaryViewer(InputStream* stream) override
    {
        return loadedViewer("BinaryFileViewer", stream);
    }

    Ref<Object> createViewer(Object* document) override
    {
        if (!document)
            return nullptr;
        // File sets and data files must exist, or there is no viewer. Their search starts at the
        // FileSet or DataFile class itself, not at the document's own class, so a viewer
        // registered there is preferred to one for a derived class.
        ClassHelper* start = nullptr;
        if (auto* set = dynamic_cast<workspace::FileSet*>(document)) {
            if (!set->exists())
                return nullptr;
            start = &workspace::FileSet::staticClass();
        } else if (auto* file = dynamic_cast<workspace::DataFile*>(document)) {
            if (!file->exists())
                return nullptr;
            start = &workspace::DataFile::staticClass();
        }
        if (start)
            if (Ref<Object> viewer = viewerFromChain(document, start))
                return viewer;
        // Other documents, and files for which that search gave nothing, are looked up from their
        // own class upwards.
        return createViewerForObject(document);
    }

    Ref<Object> openViewerFrame(Object* document, const String& title) override
    {
        const Ref<Object> viewer = createViewer(document);
        // A viewer that is no window component cannot be put in a frame, and the result is none.
        const Ref<ui::Component> component = viewer ? ui::componentOf(viewer.get()) : nullptr;
        return component ? createViewerFrame(component.get(), title) : nullptr;
    }

    Ref<Object> createViewerFrame(ui::Component* component, const String& title) override
    {
        if (!component)
            return nullptr;
        Ref<Object> frameObject = ui::createComponent("JFrameAutoClose");
        const Ref<ui::Frame> frame = queryInterface<ui::Frame>(frameObject.get());
        if (!frame)
            return nullptr;
        // Position and size are set before the frame is shown: at 100, 50 with 600 by 400.
        if (const Ref<ui::Component> window = ui::componentOf(frameObject.get()))
            window->setBounds({100, 50, 600, 400});
        frame->setLayout(make<ui::JBorderLayout>(0, 0).get());
        frame->setTitle(title);
        frame->add(component, ui::JBorderLayout::CENTER);
        frame->show();
        return frameObject;
    }

    // Collects the options objects of the factories, asking once per viewer class however many
    // keys lead to it. The order is that of a hash map, so callers cannot rely on it.
    void getGlobalOptions(VectorObject& options) override
    {
        // Copied first so that the factories are called without the lock.
        std::vector<ui::IDocViewer*> factories;
        {
            const std::shared_lock lock(m_lock);
            for (const auto& [name, entry] : m_byViewerClass)
                factories.push_back(entry->factory);
        }
        for (ui::IDocViewer* factory : factories)
            if (Ref<Object> shared = factory->getGlobalOptions())
                options.add(std::move(shared));
    }

private:
    // The entry of the factory's viewer class, made when the class is new (the caller holds
    // the lock for writing).
    Entry* entryFor(ui::IDocViewer* factory)
    {
        // Runs under the exclusive lock, so a factory's getViewerClass() must not call back into
        // the registry.
        const String name = factory->getViewerClass();
        // Indexing creates an empty slot for a new name, which is filled just below. The entry is
        // a separate heap object, so pointers to it survive a rehash of the map.
        std::unique_ptr<Entry>& entry = m_byViewerClass[name];
        if (!entry)
            entry = std::make_unique<Entry>(Entry{factory});
        return entry.get();
    }

    ui::IDocViewer* factoryOf(const ClassHelper* cls) const
    {
        // Locks for one lookup. Callers climbing a class chain come here once per class and must
        // not hold the lock already.
        const std::shared_lock lock(m_lock);
        const auto found = m_byClass.find(cls);
        return found == m_byClass.end() ? nullptr : found->second->factory;
    }

    // The registry as factories receive it. The class implements two interfaces, and the cast
    // chooses the lookup one.
    Interface* lookup() { return static_cast<IDocViewerRegistry*>(this); }

    // The viewer of the nearest registered class from `start` upwards, given the object.
    Ref<Object> viewerFromChain(Object* object, const ClassHelper* start)
    {
        ui::IDocViewer* factory = nullptr;
        // Stops at the first class with a factory. For a chain C, B, A with a viewer for A and
        // none for B or C, an object of C gets A's viewer.
        for (const ClassHelper* c = start; c && !factory; c = c->getBaseClass())
            factory = factoryOf(c);
        if (!factory)
            return nullptr;
        const String what = "object " + object->toString();
        if (Ref<Object> viewer = guarded(factory, what, [&] { return factory->createViewer(lookup()); })) {
            if (auto* objectViewer = findInterface<IObjectViewer>(viewer.get())) {
                // The viewer gets its actions before the object, so they are in place when
                // setObject() runs.
                objectViewer->setObjectActions(objectActions());
                objectViewer->setObject(object);
                // A viewer shows that it accepted the object by returning one; otherwise it is
                // dropped and the factory is asked below.
                if (objectViewer->getObject())
                    return viewer;
            }
        }
        // Second attempt with the same factory, for viewers that do not take their object through
        // IObjectViewer or did not keep it.
        return guarded(factory, what, [&] { return factory->createViewerForObject(object, lookup()); });
    }

    // An editor or viewer of the window library that loaded the stream, or none.
    static Ref<Object> loadedViewer(const char* className, InputStream* stream)
    {
        if (!stream)
            return nullptr;
        Ref<Object> viewer = ui::createComponent(className);
        const Ref<ui::ISaveIOStream> loader = queryInterface<ui::ISaveIOStream>(viewer.get());
        // A viewer that cannot load streams, or whose load reports failure, is released here and
        // the caller gets none.
        return loader && loader->load(stream) ? viewer : nullptr;
    }

    // Runs one request of a factory; a failure there is logged and counts as no viewer.
    template <class Make>
    Ref<Object> guarded(ui::IDocViewer* factory, const String& what, Make&& make)
    {
        // Catches everything, not just Throwable, so that one failing factory does not end a
        // search through several.
        try {
            return make();
        } catch (...) {
            log("Error : Viewer [" + factory->getViewerClass() + "] for " + what +
                " failed: " + failureText(std::current_exception()));
            return nullptr;
        }
    }

    // The process-wide ObjectActions until one is set. Asked late: the process-wide
    // ObjectActions makes the process-wide registry while it is being built.
    ObjectActions* objectActions() const
    {
        ObjectActions* actions = m_objectActions.load();
        return actions ? actions : ObjectActions::getGlobal();
    }

    void log(const String& text)
    {
        // Without any ObjectActions there is no log, and the text is dropped.
        if (ObjectActions* actions = objectActions())
            actions->getLog()->addText(text);
    }

    // Guards the five containers below. It is mutable so that const lookups such as factoryOf()
    // can take it.
    mutable std::shared_mutex m_lock;
    // Owns the entries; the other containers borrow them. Entries are not erased while the
    // registry lives, which keeps the borrowed pointers valid after a class or extension is
    // unregistered.
    std::unordered_map<String, std::unique_ptr<Entry>> m_byViewerClass;
    std::unordered_map<const ClassHelper*, Entry*> m_byClass;
    std::unordered_map<String, Entry*> m_byExtension;
    std::list<Entry*> m_genericFileViewers;
    std::vector<Entry*> m_keylessViewers;
    // Not held: the ObjectActions outlives the registries it hands to viewers.
    std::atomic<ObjectActions*> m_objectActions{nullptr};
};

Ref<Object> ClassDocViewer::createViewer(Interface*)
{
    // Creates the viewer by its class name through the runtime, so this factory needs no link to
    // the viewer's type. Without a name it makes none.
    return m_viewerClass.isEmpty() ? nullptr : globalRuntime().createObject(m_viewerClass.str());
}

Ref<Object> ClassDocViewer::createViewerForObject(Object* object, Interface* registry)
{
    Ref<Object> viewer = createViewer(registry);
    auto* objectViewer = findInterface<IObjectViewer>(viewer.get());
    if (!objectViewer)
        return nullptr;
    objectViewer->setObject(object);
    // Asking for the object back tells whether the viewer took it, the same test as in
    // viewerFromChain().
    return objectViewer->getObject() ? viewer : nullptr;
}

Ref<Object> ClassDocViewer::createViewerForFile(const String& fileName, Interface* registry)
{
    Ref<Object> viewer = createViewer(registry);
    const Ref<ui::ISaveFile> loader = queryInterface<ui::ISaveFile>(viewer.get());
    // The viewer is handed over after a successful load; otherwise its last reference here goes
    // and the file counts as not viewable by this factory.
    return loader && loader->load(fileName) ? viewer : nullptr;
}

void ClassDocViewer::declareFields(ObjectFields& fields)
{
    fields.addString("m_viewerClass", &ClassDocViewer::m_viewerClass);
}

IDocViewerRegistryConfig* globalDocViewerRegistry()
{
    // Made on the first call and kept for the rest of the process. Building it does not ask for
    // the process-wide ObjectActions, so the latter can call this while it is itself being built.
    static const Ref<DocViewerRegistryImpl> registry = make<DocViewerRegistryImpl>();
    return registry.get();
}

void registerDocViewerRegistryClasses()
{
    // Being static, the helpers are constructed on the first call and not again on later ones. The
    // cast to void below keeps the compiler from reporting an unused variable.
    static const RegisterIIDHelper names[] = {
        {IDocViewerRegistryConfig::s_interfaceName, IDocViewerRegistryConfig::IID},
        {IObjectViewer::s_interfaceName, IObjectViewer::IID},
        {IDocViewerRegistry::s_interfaceName, IDocViewerRegistry::IID},
        {"ILogViewer", Guid::parse("c3f7cdcb-245d-11d0-bba6-000000000000")},
        {"IDirectoryCtrl", Guid::parse("c3f7cdcc-245d-11d0-bba6-000000000000")},
    };
    (void)names;
    registerClass<DocViewerHelper>();
    registerClass<ClassDocViewer>();
    registerClass<DocViewerRegistryImpl>();
}

void registerObjectTableViewer(IDocViewerRegistryConfig* registry)
{
    // Static because the registry's entries keep a plain pointer to the factory and do not hold
    // it.
    static const Ref<ClassDocViewer> factory = make<ClassDocViewer>("ObjectTableViewer");
    // Until the table viewer's class is there, vectors keep the tree viewer of Object.
    if (!registry || !globalRuntime().findClass(factory->getViewerClass().str()))
        return;
    // Classes derived from these three are covered too, unless a nearer class has its own viewer.
    // Calling this again sets the same keys, so it can be repeated once the viewer class exists.
    registry->registerClass(&VectorObject::staticClass(), factory.get());
    registry->registerClass(&LinkedListObject::staticClass(), factory.get());
    registry->registerClass(&OrderedVector::staticClass(), factory.get());
}

} // namespace olv::app

// These match the extern template declarations in the header, so the class records are
// instantiated in this one place.
template class olv::ClassRecord<olv::app::DocViewerHelper>;
template class olv::ClassRecord<olv::app::ClassDocViewer>;
