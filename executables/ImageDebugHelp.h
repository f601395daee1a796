// The symbol backend over the image alone: its exports as public symbols (flagged export or
// forwarder) and its COFF symbols (functions as functions, the rest as public symbols). It
// knows no lines, types or scopes.
#pragma once

#include "executables/DebugHelp.h"
#include "executables/ImageSymbols.h"

#include <map>

namespace olv::executables {

class ImageDebugHelp : public IDebugHelp {
public:
    bool initialize() override { return true; }
    void setOptions(std::uint32_t) override {}
    std::uint64_t loadModule(const String& imageName, const String& moduleName, std::uint64_t base) override;
    bool getModuleInfo(std::uint64_t base, String& moduleName) override;
    bool unloadModule(std::uint64_t base) override { return m_modules.erase(base) != 0; }
    void cleanup() override { m_modules.clear(); }
    bool enumSymbols(std::uint64_t base, const SymbolSink& sink) override;
    bool setContext(std::uint64_t) override { return false; }
    bool enumSourceFiles(std::uint64_t base, const SourceFileSink&) override
    {
        return m_modules.count(base) != 0;
    }
    bool enumTypes(std::uint64_t base, const SymbolSink&) override { return m_modules.count(base) != 0; }
    bool getTypeInfo(std::uint64_t, std::uint32_t, TypeQuery, TypeValue&) override { return false; }
    bool getLineFromAddr(std::uint64_t, std::uint32_t&, LineInfo&) override { return false; }
    bool enumLines(std::uint64_t, const String&, const LineSink&) override { return false; }
    bool getLineFromName(const String&, const String&, std::uint32_t, std::int32_t&, LineInfo&) override
    {
        return false;
    }
    bool getLineNext(LineInfo&) override { return false; }

    // The symbols of an image's bytes as this backend lists them, at the given base.
    static std::vector<SymbolInfo> symbolsOf(const ImageSymbols& image, std::uint64_t base);

private:
    struct Module {
        String name;
        std::vector<SymbolInfo> symbols;
    };
    std::map<std::uint64_t, Module> m_modules;
};

} // namespace olv::executables
