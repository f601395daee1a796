// What a program database holds for the module browser: functions with their parameters and
// locals, data, source files and lines, and types with their members, read through LLVM's PDB
// reader into plain tables.
#pragma once

#include "platform/runtime/String.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace olv::executables {

struct PdbLocal {
    String name;
    std::uint32_t typeIndex = 0;
    bool parameter = false;
};

struct PdbFunction {
    String name;
    std::uint32_t address = 0; // relative to the image base
    std::uint32_t size = 0;
    std::uint32_t typeIndex = 0;
    std::vector<PdbLocal> locals;
};

struct PdbData {
    String name;
    std::uint32_t address = 0;
    std::uint32_t typeIndex = 0;
};

struct PdbLine {
    std::uint32_t file = 0; // index into the files
    std::uint32_t line = 0;
    std::uint32_t address = 0;
};

// A type or a member, answered by its id: what the type queries ask of it.
struct PdbTypeNode {
    std::uint32_t tag = 0;
    String name;
    std::uint64_t length = 0;
    std::uint32_t typeId = 0; // the type pointed to, returned, held or of the member
    bool hasTypeId = false;
    std::uint32_t baseType = 0;
    std::uint32_t callingConvention = 0;
    std::uint64_t offset = 0; // a data member's offset
    bool hasOffset = false;
    std::vector<std::uint32_t> children;
};

struct PdbSymbols {
    std::array<std::uint8_t, 16> guid{};
    std::uint32_t age = 0;
    std::vector<PdbFunction> functions;
    std::vector<PdbData> data;
    std::vector<String> files;
    std::vector<PdbLine> lines;      // by address
    std::vector<std::uint32_t> udts; // the ids of the named, complete structures and enumerations
    std::map<std::uint32_t, PdbTypeNode> types;

    // The node of a type id: a recorded type or member, or one of the built-in types.
    bool findType(std::uint32_t id, PdbTypeNode& node) const;
};

// Reads the program database; throws std::runtime_error with the reason when it cannot.
PdbSymbols readPdbSymbols(const String& path);
PdbSymbols readPdbSymbols(std::span<const std::uint8_t> bytes);

} // namespace olv::executables
