#include "app/ui/FileActionRegistration.h"

#include "app/actions/FileActions.h"
#include "app/actions/ObjectDefinition.h"

#include "archives/ArchivesClasses.h"
#include "archives/ui/CabActions.h"
#include "archives/ui/GzipActions.h"
#include "archives/ui/StgActions.h"
#include "archives/ui/TarActions.h"
#include "archives/ui/ZipActions.h"
#include "binformats/BinformatsClasses.h"
#include "build/BuildClasses.h"
#include "build/java/JavaCompileAction.h"
#include "build/java/ui/JavaRunAction.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/Formater.h"
#include "executables/ExecutableParseAction.h"
#include "executables/ParserTlb.h"
#include "javaclass/JavaClassClasses.h"
#include "languages/LanguagesClasses.h"
#include "parsing/HtmlTokenizer.h"
#include "parsing/MailLogTokenizers.h"
#include "parsing/ParsingClasses.h"
#include "rcs/ui/ArchiveConversionActions.h"
#include "resources/ParserBmp.h"

#include <mutex>
#include <utility>
#include <vector>

namespace olv::app {

namespace {

// Forwards to the registry and remembers what was registered through it, so that the actions
// of every step (also those other subsystems make) can be taken out again. Subsystem actions
// may keep this object as their registry, so it lives as long as the process.
class RecordingRegistry : public Extends<RecordingRegistry, CodeObject, IActionRegistry> {
public:
    static constexpr const char* s_className = "RecordingRegistry";
    explicit RecordingRegistry(IActionRegistry* target) : m_target(target) {}

    int canPerform(const String& name, ActionContext& context) override
    {
        return m_target->canPerform(name, context);
    }
    Ref<Object> performAction(const String& name, ActionContext& context) override
    {
        return m_target->performAction(name, context);
    }
    Ref<Object> getCachedResult(const String& name, ActionContext& context) override
    {
        return m_target->getCachedResult(name, context);
    }
    Ref<IObjectAction> findAction(const String& name, ActionContext& context) override
    {
        return m_target->findAction(name, context);
    }
    std::vector<Ref<IObjectAction>> getAllActions() override { return m_target->getAllActions(); }
    void registerAction(IObjectAction* action) override
    {
        m_target->registerAction(action);
        m_registered.push_back({Ref<IObjectAction>(action), nullptr});
    }
    void unregisterAction(IObjectAction* action) override { m_target->unregisterAction(action); }
    void registerFileSetAction(IFileSetAction* action) override
    {
        m_target->registerFileSetAction(action);
        m_registered.push_back({nullptr, Ref<IFileSetAction>(action)});
    }
    void unregisterFileSetAction(IFileSetAction* action) override
    {
        m_target->unregisterFileSetAction(action);
    }
    Ref<ActionCacheObject> getCacheObject(workspace::DataFile* file, bool create) override
    {
        return m_target->getCacheObject(file, create);
    }
    void removeCacheObject(workspace::DataFile* file) override { m_target->removeCacheObject(file); }

    IActionRegistry* getTarget() const { return m_target; }
    // The cache folder of the registry behind, or the default one.
    String getCacheFolder() const
    {
        const auto* impl = dynamic_cast<ActionRegistryImpl*>(objectOf(m_target));
        return impl ? impl->getCacheFolder() : ActionRegistryImpl::defaultCacheFolder();
    }
    // Takes out everything registered through this object, last first.
    void unregisterAll()
    {
        for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it) {
            if (it->action)
                m_target->unregisterAction(it->action.get());
            else
                m_target->unregisterFileSetAction(it->fileSetAction.get());
        }
        m_registered.clear();
    }

private:
    struct Registered {
        Ref<IObjectAction> action;
        Ref<IFileSetAction> fileSetAction;
    };
    IActionRegistry* m_target;
    std::vector<Registered> m_registered;
};

// One step of the registration; `registry` records what the step registers.
using Step = void (*)(RecordingRegistry* registry);

template <class Action, class... Args>
void add(RecordingRegistry* registry, Args&&... args)
{
    registry->registerAction(make<Action>(registry, std::forward<Args>(args)...).get());
}

// The steps in their order. A step calls the registration of its subsystem where that
// subsystem has one; the classes a step names but no subsystem registers yet stay unknown,
// and the kind tables simply skip them.
constexpr Step kSteps[] = {
    // 1. Tokenizers, dictionaries, token readers, parser bases, the parsed-document tree and
    //    the byte-format reader bases.
    [](RecordingRegistry*) {
        parsing::registerParsingClasses();
        parsing::registerTokenizeHTML();
        parsing::registerTokenizerEmail();
        parsing::registerTokenizerLog();
        codemodel::registerCodeModel();
        binformats::registerParserBinaryClasses();
        registerFileActionClasses();
        build::registerBuildClasses();
        languages::registerLanguagesClasses();
    },
    // 2. The object-file "parse".
    [](RecordingRegistry* r) { add<ObjectFileParseAction>(r); },
    // 3. Executables: their classes and "parse".
    [](RecordingRegistry* r) { executables::registerExecutableParsers(r); },
    // 4. Type libraries: their classes and "parse".
    [](RecordingRegistry* r) { executables::registerTypeLibraryParser(r); },
    // 5. Class files, RIFF, ZIP classes.
    [](RecordingRegistry*) {
        javaclass::registerClassFileParserClasses();
        binformats::registerRiffClasses();
    },
    // 6. ZIP "decompress" and "compress"; the first "compress" folder action keeps its name.
    [](RecordingRegistry* r) { archives::registerZipActions(r); },
    // 7. CAB classes, "decompress" and "compress".
    [](RecordingRegistry* r) { archives::registerCabActions(r); },
    // 8. Compound files: "initNew" and "backup".
    [](RecordingRegistry* r) { archives::registerStgViewer(r); },
    // 9. TAR and GZIP classes, "tar", "decompress" and "gzip".
    [](RecordingRegistry* r) {
        archives::registerArchivesClasses();
        archives::registerTar(r);
        archives::registerGzip(r);
    },
    // 10. Image classes (JPEG, GIF, BMP, PNG, TIFF, PSD) and DBX classes.
    [](RecordingRegistry*) {
        binformats::registerPngClasses();
        binformats::registerJpegClasses();
        binformats::registerGifClasses();
        resources::registerBmpClasses();
        binformats::registerTiffClasses();
        binformats::registerPsdClasses();
    },
    // 11. Formater, FormaterCpp; "format".
    [](RecordingRegistry* r) {
        codemodel::registerFormaterClasses();
        add<CppFormatAction>(r, r->getCacheFolder());
    },
    // 12. FormaterJava; "formatJava".
    [](RecordingRegistry* r) { add<JavaFormatAction>(r, r->getCacheFolder()); },
    // 13. "notepad".
    [](RecordingRegistry* r) { registerNotepadAction(r); },
    // 14. "tokenize".
    [](RecordingRegistry* r) { add<TokenizeAction>(r); },
    // 15. The text "parse".
    [](RecordingRegistry* r) { add<TextParseAction>(r); },
    // 16. The binary "parse".
    [](RecordingRegistry* r) { add<BinaryParseAction>(r); },
    // 17. ObjectDefinition; "view".
    [](RecordingRegistry* r) {
        registerObjectDefinitionClasses();
        add<BinaryViewAction>(r);
    },
    // 18. Revision archives: "convertToStgArchive" and "convertToRcsArchive".
    [](RecordingRegistry* r) { rcs::registerArchiveConversionActions(r); },
    // 19. Java tools: "build" on a source, "run" on a source, class or applet page.
    [](RecordingRegistry* r) {
        build::registerJavaBuildAction(r);
        build::registerJavaRunDebugActions(r);
    },
};

std::mutex s_lock;
std::vector<Ref<RecordingRegistry>> s_recorders;
bool s_registered = false;

} // namespace

void registerFileActions(IActionRegistry* registry)
{
    const std::lock_guard lock(s_lock);
    if (s_registered || !registry)
        return;
    s_registered = true;
    auto recorder = make<RecordingRegistry>(registry);
    // Kept for the process: actions made by the steps may hold it as their registry.
    s_recorders.push_back(recorder);
    for (Step step : kSteps)
        step(recorder.get());
}

void unregisterFileActions(IActionRegistry* registry)
{
    const std::lock_guard lock(s_lock);
    if (!s_registered || s_recorders.empty() || s_recorders.back()->getTarget() != registry)
        return;
    s_recorders.back()->unregisterAll();
    s_registered = false;
}

} // namespace olv::app
