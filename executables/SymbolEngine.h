// The process's symbol engine: one debug-help session that loads modules and fills the symbol
// model from them. Every enumeration is empty while the session is not set up.
#pragma once

#include "executables/DebugHelp.h"
#include "executables/SymbolModel.h"

#include <memory>
#include <vector>

namespace olv::executables {

class SymbolEngine {
public:
    // The session's backend: ImageDebugHelp unless a test gives its own.
    explicit SymbolEngine(std::unique_ptr<IDebugHelp> help = nullptr);
    ~SymbolEngine();
    SymbolEngine(const SymbolEngine&) = delete;
    SymbolEngine& operator=(const SymbolEngine&) = delete;

    bool loadImage(ModulePE* module);
    // A module of the running process known by its base; a Linux process has none, so the
    // answer is null unless the backend knows the base.
    Ref<ModulePE> loadModuleAt(int base);
    void unloadModule(int base);
    int indexOfModule(int base) const;
    void cleanup();

    Ref<ObjectGroup> enumSymbols(int base);
    Ref<ObjectGroup> enumSourceFiles(int base);
    Ref<ObjectGroup> enumTypes(int base);
    Ref<ObjectGroup> getTypeMembers(SymbolPE* symbol);
    Ref<ObjectGroup> getLines(ModulePE* module, const String& file);
    Ref<ObjectGroup> getLinesByName(const String& module, const String& file);
    // The name of the loaded module at that base, empty when none is.
    String getModuleBaseName(int base) const;
    String getModuleName(ModulePE* module);
    void fillSymbol(SymbolPE* symbol, const SymbolInfo& info);
    void resolveType(SymbolPE* symbol, int typeId);

    // Line enumeration is tried while the level is above 60; a raised exception drops it to 60
    // for the rest of the process, and lines are then found by name.
    static int lineLevel();
    static void setLineLevel(int level);

    // Typedef and pointer chains deeper than this are taken as loops.
    static constexpr int kMaxTypeDepth = 64;

private:
    struct Loaded {
        std::uint32_t base;
        String name;
        Weak<ModulePE> module;
    };
    bool ensureSession();
    void resolveType(SymbolPE* symbol, std::uint32_t typeId, int depth);
    bool query(std::uint32_t base, std::uint32_t typeId, TypeQuery what, TypeValue& value);

    std::unique_ptr<IDebugHelp> m_help;
    bool m_session = false;
    std::vector<Loaded> m_modules;
};

// The engine of the process, made on first use.
SymbolEngine& globalSymbolEngine();

} // namespace olv::executables
