// Resources compiled by the cross resource compiler for the peer tests, and what the same
// compiler prints back from the compiled file. Everything is made once per test process in a
// temporary folder: an icon by ImageMagick, a cursor and a message table by Python, and one
// resource script with dialogs, menus, version, string tables and the rest, compiled by one
// windres run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace olv::resources::testing {

struct PeerResources {
    std::string folder;            // where the sources and outputs lie
    std::vector<std::uint8_t> res; // the compiled .res file
    std::string rc;                // `windres -i x.res -O rc`
    std::string exe;               // the .res linked into an i686 program, when asked for
    std::shared_ptr<void> keep;    // the folder, removed with the last holder
};

// Needs i686-w64-mingw32-windres, /usr/bin/convert and /usr/bin/python3; fails the test when
// one of them is missing.
const PeerResources& peerResources();
// The same resources and an extended menu, accelerators, string tables in two languages, a
// German dialog, raw data and a named type; also linked into an i686 program.
const PeerResources& parserPeerResources();

// The resource section of the linked program (`objdump -h` places it), at its relative
// virtual address in an image that starts at address 0. `objdump` is the one of the
// program's target.
struct ImageSection {
    std::vector<std::uint8_t> image;
    std::uint32_t address = 0;
};
ImageSection resourceSection(const PeerResources& peer,
                             const std::string& objdump = "i686-w64-mingw32-objdump");

// One resource of the printed script: its name and type as printed ("200" and "DIALOGEX",
// "3" and "2" for a numbered type), its header line and the lines up to the next resource.
struct RcBlock {
    std::string name;
    std::string type;
    std::string header;
    std::vector<std::string> lines;
};
std::vector<RcBlock> rcBlocks(const std::string& rc);
// The block of that type and name; fails the test when there is none.
const RcBlock& rcBlock(const std::vector<RcBlock>& blocks, std::string_view type, std::string_view name);

// The statement of a line without its keyword, split at commas outside quotes, each argument
// trimmed ("\"OK\"", "1", "0x50010001").
std::vector<std::string> rcArguments(std::string_view line);
std::string rcKeyword(std::string_view line);
// A number as windres prints it: decimal, or hex with 0x and an optional L.
std::int64_t rcNumber(std::string_view text);
// A quoted string without its quotes.
std::string rcUnquote(std::string_view text);

} // namespace olv::resources::testing
