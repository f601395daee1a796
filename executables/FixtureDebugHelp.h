// A symbol backend over tables a caller fills in: one module, its symbols, the scopes of its
// functions, its source files, types, type answers and lines. Tests drive the engine with it.
#pragma once

#include "executables/DebugHelp.h"

#include <map>
#include <stdexcept>

namespace olv::executables {

class FixtureDebugHelp : public IDebugHelp {
public:
    bool initializeFails = false;
    std::uint64_t base = 0x400000; // the base the module loads at, 0 to refuse it
    String moduleName = "fixture";
    std::vector<SymbolInfo> symbols;
    std::map<std::uint64_t, std::vector<SymbolInfo>> scopes; // by function address
    std::vector<SourceFileInfo> files;
    std::vector<SymbolInfo> types;
    std::map<std::pair<std::uint32_t, TypeQuery>, TypeValue> typeInfo;
    std::vector<LineInfo> lines;
    bool enumLinesThrows = false;

    // What the engine asked for, for the tests to check.
    std::uint32_t options = 0;
    int loads = 0;
    int enumLinesCalls = 0;
    std::vector<std::uint64_t> unloaded;

    void setType(std::uint32_t id, TypeQuery query, std::uint64_t number, String text = String(),
                 std::vector<std::uint32_t> children = {})
    {
        typeInfo[{id, query}] = TypeValue{number, std::move(text), std::move(children)};
    }

    bool initialize() override { return !initializeFails; }
    void setOptions(std::uint32_t value) override { options = value; }
    std::uint64_t loadModule(const String&, const String&, std::uint64_t) override
    {
        ++loads;
        m_loaded = base != 0;
        return base;
    }
    bool getModuleInfo(std::uint64_t at, String& name) override
    {
        name = moduleName;
        return m_loaded && at == base;
    }
    bool unloadModule(std::uint64_t at) override
    {
        unloaded.push_back(at);
        return true;
    }
    void cleanup() override { m_loaded = false; }
    bool enumSymbols(std::uint64_t at, const SymbolSink& sink) override
    {
        if (at == 0) {
            const auto it = scopes.find(m_context);
            if (it == scopes.end())
                return false;
            for (const SymbolInfo& s : it->second)
                sink(s);
            return true;
        }
        for (const SymbolInfo& s : symbols)
            sink(s);
        return at == base;
    }
    bool setContext(std::uint64_t offset) override
    {
        m_context = offset;
        return scopes.count(offset) != 0;
    }
    bool enumSourceFiles(std::uint64_t, const SourceFileSink& sink) override
    {
        for (const SourceFileInfo& f : files)
            sink(f);
        return true;
    }
    bool enumTypes(std::uint64_t, const SymbolSink& sink) override
    {
        for (const SymbolInfo& t : types)
            sink(t);
        return true;
    }
    bool getTypeInfo(std::uint64_t, std::uint32_t id, TypeQuery query, TypeValue& value) override
    {
        const auto it = typeInfo.find({id, query});
        if (it == typeInfo.end())
            return false;
        value = it->second;
        return true;
    }
    bool getLineFromAddr(std::uint64_t address, std::uint32_t& displacement, LineInfo& line) override
    {
        for (const LineInfo& l : lines)
            if (l.address == address) {
                displacement = 0;
                line = l;
                return true;
            }
        return false;
    }
    bool enumLines(std::uint64_t, const String& file, const LineSink& sink) override
    {
        ++enumLinesCalls;
        if (enumLinesThrows)
            throw std::runtime_error("line enumeration failed");
        for (const LineInfo& l : lines)
            if (l.fileName == file)
                sink(l);
        return true;
    }
    bool getLineFromName(const String&, const String& file, std::uint32_t, std::int32_t& displacement,
                         LineInfo& line) override
    {
        m_file = file;
        displacement = 0;
        return nextFrom(0, line);
    }
    bool getLineNext(LineInfo& line) override { return nextFrom(line.key + 1, line); }

private:
    bool nextFrom(std::size_t from, LineInfo& line)
    {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].fileName == m_file) {
                line = lines[i];
                line.key = i;
                return true;
            }
        return false;
    }

    bool m_loaded = false;
    std::uint64_t m_context = 0;
    String m_file;
};

} // namespace olv::executables
