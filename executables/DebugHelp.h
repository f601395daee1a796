// The symbol calls the module browser makes, as an interface: Linux has no debug-help library,
// so a backend per kind of input answers them (a test's tables, the image's own exports and
// COFF symbols, a program database beside the image). Bases and addresses are those the
// backend gave the module when it loaded it.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace olv::executables {

// SymSetOptions: case-insensitive, undecorated names, lines, absolute symbols, auto publics.
inline constexpr std::uint32_t kSymbolOptions = 0x10813;
// The sizes the calls' records declare.
inline constexpr std::uint32_t kModuleInfoSize = 1664;
inline constexpr std::uint32_t kLineRecordSize = 20;
inline constexpr std::uint32_t kLine64RecordSize = 24;

// One symbol as an enumeration reports it.
struct SymbolInfo {
    String name;
    std::uint64_t modBase = 0;
    std::uint64_t address = 0;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
    std::uint32_t tag = 0;
    std::uint32_t scope = 0;
    std::uint32_t typeIndex = 0;
};

struct SourceFileInfo {
    std::uint64_t modBase = 0;
    String fileName;
};

// A line record; `key` lets the backend find the line after it.
struct LineInfo {
    String fileName;
    std::uint32_t lineNumber = 0;
    std::uint64_t address = 0;
    std::uint64_t key = 0;
};

// The type-information queries.
enum class TypeQuery {
    SymTag,
    SymName,
    Length,
    TypeId,
    BaseType,
    ChildrenCount,
    FindChildren,
    Address,
    AddressOffset,
    Offset,
    CallingConvention,
};

// A query's answer: a number, a name, or the child ids.
struct TypeValue {
    std::uint64_t number = 0;
    String text;
    std::vector<std::uint32_t> children;
};

class IDebugHelp {
public:
    using SymbolSink = std::function<void(const SymbolInfo&)>;
    using SourceFileSink = std::function<void(const SourceFileInfo&)>;
    using LineSink = std::function<void(const LineInfo&)>;

    virtual ~IDebugHelp() = default;

    virtual bool initialize() = 0;
    virtual void setOptions(std::uint32_t options) = 0;
    // The module's base, 0 when it cannot be loaded. An image by its path, or a module of the
    // running process by its name and base.
    virtual std::uint64_t loadModule(const String& imageName, const String& moduleName,
                                     std::uint64_t base) = 0;
    // The loaded module's name; false when no module has that base.
    virtual bool getModuleInfo(std::uint64_t base, String& moduleName) = 0;
    virtual bool unloadModule(std::uint64_t base) = 0;
    virtual void cleanup() = 0;
    // A module's symbols; base 0 lists the parameters and locals of the scope set last.
    virtual bool enumSymbols(std::uint64_t base, const SymbolSink& sink) = 0;
    virtual bool setContext(std::uint64_t instructionOffset) = 0;
    virtual bool enumSourceFiles(std::uint64_t base, const SourceFileSink& sink) = 0;
    virtual bool enumTypes(std::uint64_t base, const SymbolSink& sink) = 0;
    virtual bool getTypeInfo(std::uint64_t base, std::uint32_t typeId, TypeQuery query, TypeValue& value) = 0;
    virtual bool getLineFromAddr(std::uint64_t address, std::uint32_t& displacement, LineInfo& line) = 0;
    // May throw: the engine then builds its line lists by name for the rest of the process.
    virtual bool enumLines(std::uint64_t base, const String& file, const LineSink& sink) = 0;
    virtual bool getLineFromName(const String& moduleName, const String& file, std::uint32_t lineNumber,
                                 std::int32_t& displacement, LineInfo& line) = 0;
    virtual bool getLineNext(LineInfo& line) = 0;
    // Why a loaded module's symbols are not all there (a program database refused), or empty.
    virtual String getModuleError(std::uint64_t) { return String(); }
};

} // namespace olv::executables
