// The symbol backend over an image and the program database its CodeView entry names, when
// that file lies beside the image: the image gives its exports (public symbols flagged export
// or forwarder) and COFF symbols (functions as functions, the rest as public symbols); the
// program database its functions with parameters and locals, data, source files, lines and
// types. A program database that cannot be read leaves the image's own lists and an error.
#pragma once

#include "executables/DebugHelp.h"
#include "executables/ImageSymbols.h"
#include "executables/PdbSymbols.h"

#include <map>
#include <memory>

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
    bool setContext(std::uint64_t instructionOffset) override;
    bool enumSourceFiles(std::uint64_t base, const SourceFileSink& sink) override;
    bool enumTypes(std::uint64_t base, const SymbolSink& sink) override;
    bool getTypeInfo(std::uint64_t base, std::uint32_t typeId, TypeQuery query, TypeValue& value) override;
    bool getLineFromAddr(std::uint64_t address, std::uint32_t& displacement, LineInfo& line) override;
    bool enumLines(std::uint64_t base, const String& file, const LineSink& sink) override;
    bool getLineFromName(const String& moduleName, const String& file, std::uint32_t lineNumber,
                         std::int32_t& displacement, LineInfo& line) override;
    bool getLineNext(LineInfo& line) override;
    String getModuleError(std::uint64_t base) override;

    // The symbols of an image's bytes as this backend lists them, at the given base.
    static std::vector<SymbolInfo> symbolsOf(const ImageSymbols& image, std::uint64_t base);

private:
    struct Module {
        String name;
        std::vector<SymbolInfo> symbols;
        std::unique_ptr<PdbSymbols> pdb;
        String error;
    };
    // The index of the file in the module's program database, -1 when it has none of that name.
    static int fileIndex(const Module& module, const String& file);
    bool lineAt(std::uint64_t base, std::size_t from, LineInfo& line);

    std::map<std::uint64_t, Module> m_modules;
    std::uint64_t m_contextBase = 0;
    int m_context = -1;
    std::uint64_t m_lineBase = 0;
    int m_lineFile = -1;
};

} // namespace olv::executables
