// What an image says of its own symbols without a program database: its exports (with
// forwarders), its COFF symbol table and the CodeView entry that names its program database.
// PE32 and PE32+ are both read; every read is bounded by the file.
#pragma once

#include "platform/runtime/String.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace olv::executables {

struct ImageExport {
    String name; // empty for an export by ordinal only
    std::uint32_t ordinal = 0;
    std::uint32_t address = 0; // relative to the image base
    String forwarder;          // "DLL.Name" for a forwarder, else empty
};

struct ImageCoffSymbol {
    String name;
    std::uint32_t address = 0; // relative to the image base
    bool function = false;
};

// A CodeView "RSDS" entry: the program database's signature GUID, age and path.
struct CodeViewPdb {
    std::array<std::uint8_t, 16> guid{};
    std::uint32_t age = 0;
    String path;

    // The GUID in its registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    String guidText() const;
};

// Reads an "RSDS" entry bounded by its size; none when the bytes are not one.
std::optional<CodeViewPdb> readRsds(std::span<const std::uint8_t> entry);

struct ImageSymbols {
    bool pe32plus = false;
    std::uint64_t imageBase = 0;
    std::uint32_t sizeOfImage = 0;
    std::vector<ImageExport> exports;
    std::vector<ImageCoffSymbol> symbols;
    std::optional<CodeViewPdb> pdb;
    // Why the image could not be read at all, or which part was cut short; empty when whole.
    String error;
};

// Reads the image's symbols; a file that is not a PE image gives only an error.
ImageSymbols readImageSymbols(std::span<const std::uint8_t> file);

} // namespace olv::executables
