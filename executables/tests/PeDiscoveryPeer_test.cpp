// Code discovery over MinGW-made images (packages gcc-mingw-w64-i686-win32,
// g++-mingw-w64-i686-win32, binutils-mingw-w64-i686) built at -O0 and -O2 with relocations and
// a linker map, analysed stripped: the function starts found against the text symbols nm lists
// for the unstripped image (recall and precision, with the misses by kind), thunks against the
// import slots nm names, the corpus's switches, the data symbols relocations point at and the
// corpus's strings, and the unwind section's function ranges beside objdump's. A clang/lld DLL
// (packages clang, lld) beside its linker map. Then damaged copies of those images: analysis
// ends on every one.
#include "testing/PeDiscoveryCorpus.h"
#include "testing/PeScan.h"

#include "native/ObjectFilePE.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace olv::native {
namespace {

using olv::testing::runPeer;

// Keys are virtual addresses with the image base included, as nm prints them. The maps are
// ordered, so the next key bounds a function and the nearest key below an address names its
// holder. Where symbols share an address, the first one read stays.
struct Symbols {
    std::map<std::uint32_t, std::string> functions;
    std::map<std::uint32_t, std::string> data;
    std::map<std::uint32_t, std::string> importSlots;
};

Symbols readSymbols(const std::string& file)
{
    std::istringstream in(runPeer({"i686-w64-mingw32-nm", "-n", file}).out);
    Symbols symbols;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        // An undefined symbol has no address column, so its line has just two fields and is
        // skipped here before the number is parsed.
        if (!(fields >> address >> type >> name))
            continue;
        const auto value = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        if (type == "T" || type == "t") {
            // Section symbols and the constructor lists the linker keeps in .text are no functions.
            if (!name.starts_with(".") && !name.ends_with("TOR_LIST__"))
                symbols.functions.emplace(value, name);
        } else if (type == "I" && name.starts_with("__imp_")) {
            // Cutting the six characters of "__imp_" leaves the decorated name: "__imp__Sleep@4"
            // becomes "_Sleep@4". The thunk check strips the rest.
            symbols.importSlots.emplace(value, name.substr(6));
        } else if (type == "D" || type == "d" || type == "R" || type == "r" || type == "B" || type == "b") {
            if (!name.starts_with("."))
                symbols.data.emplace(value, name);
        }
    }
    return symbols;
}

// Paths of the same program twice: the unstripped file supplies the symbols to compare with, the
// stripped one is what gets analysed.
struct Built {
    std::string unstripped;
    std::string stripped;
};

// The tools run inside the temporary directory, so the file names they get are relative, while the
// returned paths are complete. Stripping writes a second file and leaves the first with its
// symbols.
Built build(olv::testing::TempDir& dir, bool cpp, const std::string& level)
{
    // Dropping the dash of the level gives stems such as "cO0" and "cppO2", so builds of different
    // levels can share a directory.
    const std::string stem = std::string(cpp ? "cpp" : "c") + level.substr(1);
    dir.write(stem + (cpp ? ".cpp" : ".c"),
              String(cpp ? olv::testing::kDiscoveryCorpusCpp : olv::testing::kDiscoveryCorpusC));
    runPeer({cpp ? "i686-w64-mingw32-g++" : "i686-w64-mingw32-gcc", level, "-Wl,--dynamicbase",
             "-Wl,-Map=" + stem + ".map", "-o", stem + ".exe", stem + (cpp ? ".cpp" : ".c")},
            dir.path().str());
    runPeer({"i686-w64-mingw32-strip", "-o", stem + "-s.exe", stem + ".exe"}, dir.path().str());
    return {dir.path(stem + ".exe").str(), dir.path(stem + "-s.exe").str()};
}

// What the model holds at an address, for the report of misses.
std::string kindAt(const ObjectFilePE& image, std::uint32_t address)
{
    // The address is relative to the image base here, as are the ranges of the model's objects.
    const Object* object = image.findObjectAt(address);
    std::uint32_t start = 0, size = 0;
    ObjectFilePE::getAddressRange(object, start, size);
    // The object found need not cover the address, so its range is checked. The subtraction is
    // unsigned: an address before the start wraps to a huge value and fails the same test. An
    // object of size zero counts as one byte long.
    if (!object || address - start >= std::max<std::uint32_t>(size, 1))
        return "nothing";
    if (asKindOf<MethodPE>(object))
        return "inside a function";
    if (asKindOf<StaticObjectPE>(object))
        return "data object";
    if (asKindOf<JumpTable>(object))
        return "thunk table";
    return "padding";
}

// The entry counts of the switch tables whose cases lie in [from, to), in address order.
std::vector<std::uint32_t> switchTablesOf(const ObjectFilePE& image, std::uint32_t from, std::uint32_t to)
{
    // A table is known by its variable's type and is assigned to a function through its cases: one
    // reference to a method that starts in the range is enough. The bounds are offsets from the
    // image base.
    std::vector<std::uint32_t> entries;
    const Ref<TypeBase> type = ObjectFilePE::getSwitchTableType();
    for (const auto& [number, page] : image.getPages())
        for (const Ref<Object>& object : page->getObjects()) {
            auto* data = asKindOf<StaticObjectPE>(object.get());
            const VariablePE* variable = data ? data->getVariable() : nullptr;
            if (!variable || !variable->getType() || !variable->getType()->equals(type.get()))
                continue;
            // The references end at the first null one.
            for (int i = 0; data->getReference(i); ++i)
                if (auto* method = asKindOf<MethodPE>(data->getReference(i));
                    method && method->getOffset() >= from && method->getOffset() < to) {
                    // Entries are four bytes each, so a table of 20 bytes counts as 5. Leaving the
                    // loop here keeps a table with several cases in the range from being listed
                    // more than once.
                    entries.push_back(data->getSize() / 4);
                    break;
                }
        }
    return entries;
}

struct Case {
    bool cpp;
    const char* level;
};

class PeDiscoveryPeer : public ::testing::TestWithParam<Case> {};

TEST_P(PeDiscoveryPeer, FindsTheFunctionsAndDataOfAStrippedMinGWImage)
{
    const Case c = GetParam();
    olv::testing::TempDir dir;
    const Built built = build(dir, c.cpp, c.level);
    const Symbols symbols = readSymbols(built.unstripped);
    // Fails early when nm gave nothing usable, and keeps the recall's division below away from
    // zero.
    ASSERT_GT(symbols.functions.size(), 30u);
    Ref<ObjectExe> exe = olv::testing::readPeImage(built.stripped);
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    // The model's offsets leave the base out while nm's addresses include it. Below,
    // isRelocationTarget(), isCodeAddress() and readDword() get relative addresses and
    // findStaticObject() gets full ones, so mixing them up would miss silently.
    const std::uint32_t base = image.getImageBase32();

    // Function starts.
    std::map<std::uint32_t, const MethodPE*> all;
    // Two sets serve two measures. Recall looks a symbol up among all starts found; precision
    // counts just the starts that claim to be functions, so those named as blocks or exception
    // handlers are left out.
    std::set<std::uint32_t> counted;
    for (const MethodPE* method : olv::testing::discoveredFunctions(image)) {
        all.emplace(base + method->getOffset(), method);
        const std::string name = method->getName().str();
        if (!name.starts_with("block_") && !name.starts_with("exception_handler_"))
            counted.insert(base + method->getOffset());
    }
    // A thunk's symbol is found as its entry of a thunk table.
    if (ObjectVector* tables = image.getJumpTables())
        for (const Ref<Object>& entry : *tables)
            if (auto* table = asKindOf<JumpTable>(entry.get()))
                for (std::uint32_t at = 0; at < table->getLength(); at += table->getEntrySize())
                    all.emplace(base + table->getStart() + at, nullptr);
    std::map<std::string, std::vector<std::string>> misses;
    int hits = 0;
    for (const auto& [address, name] : symbols.functions) {
        // Thunk entries were added with a null method, so presence of the address is what counts
        // here, not the value stored with it.
        if (all.count(address))
            ++hits;
        else
            misses[kindAt(image, address - base)].push_back(name);
    }
    int right = 0;
    std::map<std::string, int> extras;
    for (std::uint32_t address : counted) {
        if (symbols.functions.count(address)) {
            ++right;
            continue;
        }
        // The first symbol after the address is found, and the one before it holds the address. If
        // that first symbol is the map's first, no symbol lies at or below the address.
        auto holder = symbols.functions.upper_bound(address);
        extras[holder == symbols.functions.begin() ? "before the first symbol"
                                                   : "inside " + std::prev(holder)->second]++;
    }
    const double recall = double(hits) / double(symbols.functions.size());
    // With no starts found the precision is 0, which fails the check below, instead of an
    // undefined quotient.
    const double precision = counted.empty() ? 0 : double(right) / double(counted.size());
    std::ostringstream report;
    report << (c.cpp ? "C++ " : "C ") << c.level << ": recall " << recall << " (" << hits << "/"
           << symbols.functions.size() << "), precision " << precision << " (" << right << "/"
           << counted.size() << ")\n";
    for (const auto& [kind, names] : misses) {
        report << "  missed, " << kind << ": " << names.size();
        // Names are cut at eight per kind to keep the report readable; the count printed before
        // them is complete.
        for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 8); ++i)
            report << " " << names[i];
        report << "\n";
    }
    int shown = 0;
    for (const auto& [where, count] : extras)
        if (shown++ < 12)
            report << "  extra start " << where << ": " << count << "\n";
    std::cout << report.str();
    // Optimised code gets the lower floor. At 0.95 a hundred symbols allow five misses, at 0.90
    // ten.
    const double floor = std::string(c.level) == "-O0" ? 0.95 : 0.90;
    EXPECT_GE(recall, floor) << report.str();
    EXPECT_GE(precision, floor) << report.str();

    // Thunks: each resolves to the import nm names for its slot.
    int thunks = 0;
    if (ObjectVector* tables = image.getJumpTables())
        for (const Ref<Object>& entry : *tables) {
            auto* table = asKindOf<JumpTable>(entry.get());
            ASSERT_TRUE(table);
            // A thunk is a six-byte indirect jump: two opcode bytes and then the 32-bit address of
            // its import slot. Thunk i therefore has its slot's address at 6 * i + 2 from the
            // table's start.
            for (std::uint32_t i = 0; i < table->getLength() / JumpTable::kThunkSize; ++i) {
                std::uint32_t slot = 0;
                ASSERT_TRUE(image.readDword(table->getStart() + 6 * i + 2, slot));
                // The operand is a full virtual address, as nm's keys are, so no base is added.
                auto named = symbols.importSlots.find(slot);
                ASSERT_NE(named, symbols.importSlots.end());
                // The thunks' imports begin at child 1, so thunk i belongs to child i + 1, and the
                // table must be long enough to hold it before it is fetched.
                ASSERT_LT(int(i + 1), table->size());
                auto* import = asKindOf<MethodPEImport>(table->get(int(i) + 1));
                ASSERT_TRUE(import) << named->second;
                // Removes the leading underscore and the "@" suffix: in "_Sleep@4" the "@" is at
                // 6, so five characters from position 1 give "Sleep". Without an "@" the count
                // becomes huge and substr() takes the whole rest, so "_puts" gives "puts".
                const std::string expected = named->second.substr(1, named->second.find('@') - 1);
                EXPECT_EQ(import->getName().str(), expected) << std::hex << slot;
                ++thunks;
            }
        }
    // The checks in the loop say nothing if no table was found, so a minimum number of thunks is
    // required.
    EXPECT_GT(thunks, 5);

    // Switches: one table each, with an entry per case of the range.
    auto functionRange = [&](const std::string& name) {
        for (auto it = symbols.functions.begin(); it != symbols.functions.end(); ++it)
            if (it->second == name) {
                const auto next = std::next(it);
                return std::pair<std::uint32_t, std::uint32_t>(
                    it->first - base,
                    next == symbols.functions.end() ? it->first - base + 1 : next->first - base);
            }
        // An ASSERT cannot be used in a lambda that returns a value. The failure is recorded and
        // an empty range is returned, which no case lies in.
        ADD_FAILURE() << name;
        return std::pair<std::uint32_t, std::uint32_t>(0, 0);
    };
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> switches;
    // At -O2 the C switches become lookup tables but for the second one of two_switches, and
    // make() is inlined into main. The tables of two_switches lie next to each other.
    if (std::string(c.level) == "-O0")
        switches = c.cpp ? decltype(switches){{"__ZL4makeii", {5}}}
                         : decltype(switches){{"_classify", {7}}, {"_word", {5}}, {"_two_switches", {5, 6}}};
    else if (!c.cpp)
        switches = {{"_two_switches", {6}}};
    // The whole list is compared, so an additional table or a merged one fails as a wrong size
    // does. For C++ at -O2 the list is empty and nothing is checked.
    for (const auto& [function, entries] : switches) {
        const auto [from, to] = functionRange(function);
        EXPECT_EQ(switchTablesOf(image, from, to), entries) << function;
    }

    // A call to a function that never returns ends its caller's code: die() does not run on
    // into check(), whose start is found.
    if (!c.cpp) {
        const auto [from, to] = functionRange("_die");
        const auto found = all.find(base + from);
        ASSERT_NE(found, all.end());
        // The entry may come from a thunk table and hold no method, so it is tested before its
        // size is read.
        ASSERT_TRUE(found->second);
        // The next symbol's address bounds the size: code that ran on past the call would make the
        // function reach into its neighbour.
        EXPECT_LE(found->second->getSize(), to - from);
        EXPECT_TRUE(all.count(base + functionRange("_check").first));
    }
    // No function starts inside another, as code only the exception tables reach (a landing
    // pad after a RET) would.
    EXPECT_TRUE(extras.empty()) << report.str();

    // The unwind section's function ranges, as objdump lists its frame description entries
    // ("... FDE cie=00000000 pc=00401010..00401114").
    std::set<std::pair<std::uint32_t, std::uint32_t>> peerRanges, ourRanges;
    std::istringstream frames(runPeer({"i686-w64-mingw32-objdump", "--dwarf=frames", built.stripped}).out);
    for (std::string line; std::getline(frames, line);) {
        // The four characters of " pc=" are skipped, and the conversion stops at the first dot, so
        // the start is read without cutting the text. The end begins two characters after the
        // "..".
        const auto pc = line.find(" pc=");
        if (line.find(" FDE ") == std::string::npos || pc == std::string::npos)
            continue;
        const auto from = static_cast<std::uint32_t>(std::stoul(line.substr(pc + 4), nullptr, 16));
        const auto to =
            static_cast<std::uint32_t>(std::stoul(line.substr(line.find("..", pc) + 2), nullptr, 16));
        peerRanges.emplace(from, to);
    }
    // Start plus size gives the first address after the function, the same exclusive end that
    // objdump prints.
    for (const UnwindRange& range : image.getUnwindRanges())
        ourRanges.emplace(base + range.start, base + range.start + range.size);
    // Two empty sets would agree, so objdump must have listed a fair number of ranges first.
    EXPECT_GT(peerRanges.size(), 20u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> onlyOurs, onlyPeer;
    // Both directions are needed: one finds ranges made up here, the other finds ranges missed.
    // The algorithm needs sorted input, which the sets supply.
    std::set_difference(ourRanges.begin(), ourRanges.end(), peerRanges.begin(), peerRanges.end(),
                        std::back_inserter(onlyOurs));
    std::set_difference(peerRanges.begin(), peerRanges.end(), ourRanges.begin(), ourRanges.end(),
                        std::back_inserter(onlyPeer));
    EXPECT_TRUE(onlyOurs.empty() && onlyPeer.empty())
        << "ours only " << ::testing::PrintToString(onlyOurs) << ", objdump only "
        << ::testing::PrintToString(onlyPeer);

    // Data symbols that relocations point at start static objects.
    int pointed = 0, started = 0;
    std::vector<std::string> dataMisses;
    for (const auto& [address, name] : symbols.data) {
        // Import slots are the imports' own.
        if (!image.isRelocationTarget(address - base) || image.isCodeAddress(address - base) ||
            name.starts_with("__imp_"))
            continue;
        // Counts the symbols left after the filter, the ones a relocation gives the analysis a
        // reason to know of. Other data symbols are no misses.
        ++pointed;
        if (image.findStaticObject(address))
            ++started;
        else
            dataMisses.push_back(name);
    }
    // Guards the division below, and shows that the image kept its relocations.
    ASSERT_GT(pointed, 0);
    const double dataRecall = double(started) / pointed;
    std::cout << "  data recall " << dataRecall << " (" << started << "/" << pointed << ")\n";
    EXPECT_GE(dataRecall, 0.95) << ::testing::PrintToString(dataMisses);

    // The corpus's strings.
    const SectionRange* rdata = image.getRDataSection();
    ASSERT_TRUE(rdata);
    const std::vector<std::string> texts =
        c.cpp
            ? std::vector<std::string>{"square", "triangle", "shape"}
            : std::vector<std::string>{"alpha", "bravo", "charlie", "delta", "echo", "thirteen", "fourteen"};
    // The length is passed explicitly because the section contains zero bytes, which would end a
    // plain C string.
    const std::string held(reinterpret_cast<const char*>(rdata->bytes.data()), rdata->bytes.size());
    for (const std::string& text : texts) {
        // The terminating zero is part of the search, so a place where the word is followed by
        // further text does not match.
        const auto at = held.find(text + std::string(1, '\0'));
        ASSERT_NE(at, std::string::npos) << text;
        // The position in the section becomes a full address in two steps: the section's address
        // is relative, so the base is added as well.
        const StaticObjectPE* object =
            image.findStaticObject(base + rdata->address + static_cast<std::uint32_t>(at));
        ASSERT_TRUE(object) << text;
        const VariablePE* variable = object->getVariable();
        ASSERT_TRUE(variable) << text;
        EXPECT_TRUE(variable->getName().str().starts_with("string_")) << variable->getName().str();
        // A pointer biased into a string (an optimised lookup table indexed from a non-zero
        // base) starts an object of its own there, which ends the string before it.
        const std::string value = object->getValueText().str();
        EXPECT_FALSE(value.empty()) << text;
        // The direction matters: "four" passes for "fourteen", while a value that runs past the
        // string's end fails.
        EXPECT_TRUE(text.starts_with(value)) << text << ": " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, PeDiscoveryPeer,
                         ::testing::Values(Case{false, "-O0"}, Case{false, "-O2"}, Case{true, "-O0"},
                                           Case{true, "-O2"}),
                         [](const auto& info) {
                             // Advancing the pointer by one drops the dash, since test names may
                             // hold only letters, digits and underscores. The results are names
                             // such as "CO0" and "CppO2".
                             return std::string(info.param.cpp ? "Cpp" : "C") + (info.param.level + 1);
                         });

// Two switch tables side by side in the read-only data: the first, indexed by a masked value,
// has no range check in front of its jump and must end where the second one starts.
constexpr const char* kAdjacentTables = R"(#include <stdio.h>
#include <stdlib.h>
int state_machine(unsigned x, const char* s) {
    switch (x & 7) {
    case 0: return puts(s);
    case 1: return printf("%s one\n", s);
    case 2: return atoi(s) + 2;
    case 3: return printf("three %s\n", s);
    case 4: return (int)(size_t)getenv(s);
    case 5: return putchar(*s);
    case 6: return printf("six %d\n", *s);
    case 7: return atol(s) * 7;
    default: __builtin_unreachable();
    }
}
int evaluate(int op, int a, int b) {
    switch (op) {
    case 0: return a + b; case 1: return a - b; case 2: return a * b; case 3: return a ^ b;
    case 4: return a | b; case 5: return a & b; case 6: return a << (b & 7); default: return 0;
    }
}
int main(int argc, char** argv) {
    printf("%d %d\n", state_machine(argc, argv[0]), evaluate(argc, argc, 3));
    return 0;
}
)";

TEST(PeDiscoveryPeer, ATableWithoutARangeCheckEndsAtTheNextTable)
{
    olv::testing::TempDir dir;
    dir.write("t.c", String(kAdjacentTables));
    runPeer({"i686-w64-mingw32-gcc", "-O2", "-Wl,--dynamicbase", "-o", "t.exe", "t.c"}, dir.path().str());
    runPeer({"i686-w64-mingw32-strip", "-o", "t-s.exe", "t.exe"}, dir.path().str());
    const Symbols symbols = readSymbols(dir.path("t.exe").str());
    Ref<ObjectExe> exe = olv::testing::readPeImage(dir.path("t-s.exe").str());
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    const std::uint32_t base = image.getImageBase32();
    // Takes the end from the next symbol, so a name that is the last symbol fails here instead of
    // getting a made-up range.
    auto rangeOf = [&](const std::string& name) {
        for (auto it = symbols.functions.begin(); it != symbols.functions.end(); ++it)
            if (it->second == name && std::next(it) != symbols.functions.end())
                return std::pair<std::uint32_t, std::uint32_t>(it->first - base, std::next(it)->first - base);
        ADD_FAILURE() << name;
        return std::pair<std::uint32_t, std::uint32_t>(0, 0);
    };
    const auto [smFrom, smTo] = rangeOf("_state_machine");
    const auto [evFrom, evTo] = rangeOf("_evaluate");
    // The mask leaves the values 0 to 7, hence eight entries. A table that ran on into its
    // neighbour would take in its seven as well and show 15.
    EXPECT_EQ(switchTablesOf(image, smFrom, smTo), std::vector<std::uint32_t>{8});
    // Cases 0 to 6 have entries; the default is reached through the range check and has none.
    EXPECT_EQ(switchTablesOf(image, evFrom, evTo), std::vector<std::uint32_t>{7});
    // The second table's cases are _evaluate's own code, not functions of their own.
    for (const MethodPE* method : olv::testing::discoveredFunctions(image))
        EXPECT_FALSE(method->getOffset() > evFrom && method->getOffset() < evTo)
            << std::hex << method->getOffset();
}

// The unwind section's function ranges as objdump lists its frame description entries
// ("... FDE cie=00000000 pc=00401010..00401114").
std::vector<std::pair<std::uint32_t, std::uint32_t>> frameRanges(const std::string& file)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::istringstream frames(runPeer({"i686-w64-mingw32-objdump", "--dwarf=frames", file}).out);
    for (std::string line; std::getline(frames, line);) {
        const auto pc = line.find(" pc=");
        if (line.find(" FDE ") == std::string::npos || pc == std::string::npos)
            continue;
        ranges.emplace_back(
            static_cast<std::uint32_t>(std::stoul(line.substr(pc + 4), nullptr, 16)),
            static_cast<std::uint32_t>(std::stoul(line.substr(line.find("..", pc) + 2), nullptr, 16)));
    }
    // Sorted by start and then by end, which the binary search of the caller depends on.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// Landing pads after a function's RET and the ".cold" parts of optimised code lie inside the
// range of their function's frame description entry: none starts a function of its own, in a
// C++ program with exceptions in main and in the C++ runtime library.
constexpr const char* kLandingPads = R"(#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
struct Noisy { std::string name; ~Noisy() { std::puts(name.c_str()); } };
int risky(int x) { if (x > 2) throw std::runtime_error("big " + std::to_string(x)); return x; }
int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    int sum = 0;
    for (int i = 0; i < argc + 4; ++i) {
        Noisy a{"a" + std::to_string(i)};
        try { Noisy b{words[0]}; sum += risky(i); }
        catch (const std::runtime_error& e) { std::puts(e.what()); sum -= 1; }
        catch (...) { sum -= 2; }
    }
    return sum;
}
)";

TEST(PeDiscoveryPeer, NoFunctionStartsInsideAnotherOnesFrameRange)
{
    olv::testing::TempDir dir;
    dir.write("pads.cpp", String(kLandingPads));
    runPeer({"i686-w64-mingw32-g++", "-O2", "-Wl,--dynamicbase", "-o", "pads.exe", "pads.cpp"},
            dir.path().str());
    runPeer({"i686-w64-mingw32-strip", "-o", "pads-s.exe", "pads.exe"}, dir.path().str());
    // The compiler is asked for the place of its own runtime library, a much larger C++ image than
    // the test program.
    std::string runtime = runPeer({"i686-w64-mingw32-g++", "-print-file-name=libstdc++-6.dll"}).out;
    // The printed path ends in a newline, which would become part of the file name. If there is
    // nothing but newlines, the search gives npos, npos + 1 is 0, and the whole text is erased.
    runtime.erase(runtime.find_last_not_of("\n") + 1);
    for (const std::string& file : {dir.path("pads-s.exe").str(), runtime}) {
        SCOPED_TRACE(file);
        // Stripping keeps the frame section, because the program needs it to unwind, so the ranges
        // come from the same file that is analysed.
        const auto ranges = frameRanges(file);
        ASSERT_GT(ranges.size(), 20u);
        Ref<ObjectExe> exe = olv::testing::readPeImage(file);
        ASSERT_TRUE(exe);
        ObjectFilePE& image = *exe->getImage();
        image.ensureAnalyzed();
        const std::uint32_t base = image.getImageBase32();
        int inside = 0, starts = 0;
        std::vector<std::string> shown;
        std::set<std::uint32_t> found;
        for (const MethodPE* method : olv::testing::discoveredFunctions(image)) {
            const std::uint32_t address = base + method->getOffset();
            found.insert(address);
            ++starts;
            // Pairing the address with the largest possible end places the search after a range
            // that starts exactly there. The range before the result is then the last one whose
            // start is not above the address: for 0x401010 and the range 0x401010..0x401114 it is
            // that range itself.
            auto after = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(address, ~0u));
            // No range starts at or below this address, so it has nothing to lie inside.
            if (after == ranges.begin())
                continue;
            const auto& [from, to] = *std::prev(after);
            // The start itself is excluded, since a function is meant to begin there, and the end
            // is the first address outside.
            if (address > from && address < to) {
                ++inside;
                if (shown.size() < 8) {
                    std::ostringstream text;
                    text << std::hex << address << " in " << from << ".." << to;
                    shown.push_back(text.str());
                }
            }
        }
        // Every range's start is a function's.
        int covered = 0;
        // The opposite question to the one above: how many ranges have a function found at their
        // start. An analysis that found few functions would pass the check for inner starts but
        // not this one.
        for (const auto& [from, to] : ranges)
            covered += found.count(from) ? 1 : 0;
        const double recall = double(covered) / double(ranges.size());
        std::cout << file << ": " << inside << " of " << starts << " starts inside a frame range; " << covered
                  << " of " << ranges.size() << " range starts found\n";
        EXPECT_EQ(inside, 0) << ::testing::PrintToString(shown);
        EXPECT_GE(recall, 0.98);
    }
}

// A library clang compiles for the MSVC target and lld links (no runtime): a switch, a table
// of function pointers and one of strings.
constexpr const char* kClangLibrary =
    "typedef int (*op)(int, int);\n"
    "static int add(int a, int b) { return a + b; }\n"
    "static int sub(int a, int b) { return a - b; }\n"
    "static int mul(int a, int b) { return a * b; }\n"
    "static op ops[] = { add, sub, mul, add };\n"
    "static const char* names[] = { \"alpha\", \"bravo\", \"charlie\" };\n"
    "__declspec(dllexport) int f(int x) { switch (x) { case 0: return 4; case 1: return x * 9;"
    " case 2: return x + 7; case 3: return -x; case 4: return x << 3; } return 0; }\n"
    "__declspec(dllexport) int apply(int k, int a, int b) { return ops[k & 3](a, b); }\n"
    "__declspec(dllexport) const char* name(int i) { return names[i % 3]; }\n"
    "__declspec(dllexport) int (*g[])(int) = { f, f };\n";

// The level affects just the compiler. Linking without an entry point or default libraries means
// that no Windows SDK is needed, and the linker map is left as u.map beside the library for the
// caller to read.
std::string buildClangLibrary(olv::testing::TempDir& dir, const std::string& level)
{
    dir.write("u.c", kClangLibrary);
    runPeer({"clang", "--target=i686-pc-windows-msvc", level, "-c", "u.c", "-o", "u.obj"}, dir.path().str());
    runPeer({"lld-link", "/dll", "/noentry", "/nodefaultlib", "u.obj", "/out:u.dll", "/map:u.map"},
            dir.path().str());
    return dir.path("u.dll").str();
}

TEST(PeDiscoveryClangPeer, FindsTheFunctionsAndDataOfAClangLldLibrary)
{
    for (const char* level : {"-O0", "-O2"}) {
        SCOPED_TRACE(level);
        olv::testing::TempDir dir;
        const std::string file = buildClangLibrary(dir, level);
        // The linker map: "0001:00000020 _apply 0000000010001020 u.obj", section 1 the code.
        std::ifstream map(dir.path("u.map").str());
        std::map<std::uint32_t, std::string> functions, data;
        for (std::string line; std::getline(map, line);) {
            std::istringstream fields(line);
            std::string place, name, value;
            // Keeps the symbol rows alone: a place is 13 characters with a colon at index 4, and
            // the address has 16 hexadecimal digits. The section rows at the top of the map have a
            // name such as ".text" in the third column and drop out.
            if (!(fields >> place >> name >> value) || place.size() != 13 || place[4] != ':' ||
                value.size() != 16 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                continue;
            // The address column includes the image base, as in 0000000010001020, so it can be
            // compared with base + offset directly.
            const auto address = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
            (place.starts_with("0001:") ? functions : data).emplace(address, name);
        }
        ASSERT_GE(functions.size(), 5u);
        Ref<ObjectExe> exe = olv::testing::readPeImage(file);
        ASSERT_TRUE(exe);
        ObjectFilePE& image = *exe->getImage();
        image.ensureAnalyzed();
        const std::uint32_t base = image.getImageBase32();
        std::set<std::uint32_t> found;
        // Starts named as blocks do not claim to be functions; counting them would lower the
        // precision.
        for (const MethodPE* method : olv::testing::discoveredFunctions(image))
            if (!method->getName().str().starts_with("block_"))
                found.insert(base + method->getOffset());
        int hits = 0, right = 0;
        for (const auto& [address, name] : functions)
            hits += found.count(address) ? 1 : 0;
        for (std::uint32_t address : found)
            right += functions.count(address) ? 1 : 0;
        std::cout << "clang " << level << ": recall " << hits << "/" << functions.size() << ", precision "
                  << right << "/" << found.size() << "\n";
        EXPECT_GE(double(hits) / double(functions.size()), 0.9);
        // If nothing was found, dividing by 1 gives 0 and fails the check, where 0 / 0 would give
        // no number.
        EXPECT_GE(double(right) / double(std::max<std::size_t>(found.size(), 1)), 0.9);
        for (const auto& [address, name] : data) {
            // The relocation query takes the relative address, the object lookup below it the full
            // one. Symbols without a relocation pointing at them are not required to be found.
            if (image.isRelocationTarget(address - base)) {
                EXPECT_TRUE(image.findStaticObject(address)) << name;
            }
        }
    }
}

// Truncations and random byte changes of real images: analysis ends on each.
TEST(PeDiscoveryHostile, DamagedImagesAreAnalysedToTheEnd)
{
    olv::testing::TempDir dir;
    const Built built = build(dir, false, "-O2");
    const std::string library = buildClangLibrary(dir, "-O1");
    // The fixed seed repeats the same damage on each run with the same images, so a failing
    // variant can be made again from its number.
    std::mt19937 random(65);
    for (const std::string& file : {built.stripped, library}) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> original{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        // An empty file would also make the remainder by the size below a division by zero.
        ASSERT_FALSE(original.empty());
        std::vector<std::vector<char>> variants;
        // The cuts go from an image with little beyond its headers to one that lacks just its last
        // byte. The length is clamped to the file's size, so a small file is not read beyond its
        // end.
        for (std::size_t cut : {std::size_t(0x200), std::size_t(0x400), original.size() / 3,
                                original.size() / 2, original.size() - 1})
            variants.emplace_back(original.begin(), original.begin() + std::min(cut, original.size()));
        for (int round = 0; round < 12; ++round) {
            std::vector<char> changed = original;
            // Positions may repeat and a new byte may equal the old one, so 64 is the upper limit
            // of the bytes changed. With the five cuts, the twelve rounds give 17 variants per
            // file.
            for (int k = 0; k < 64; ++k)
                changed[random() % changed.size()] = static_cast<char>(random());
            variants.push_back(std::move(changed));
        }
        for (std::size_t i = 0; i < variants.size(); ++i) {
            SCOPED_TRACE(file + " variant " + std::to_string(i));
            // The explicit length keeps zero bytes in the content. One file name serves the
            // variants in turn, each replacing the one before.
            dir.write("v.bin", String(std::string_view(variants[i].data(), variants[i].size())));
            Ref<ObjectExe> exe = olv::testing::readPeImage(dir.path("v.bin").str());
            // Damage to the headers may leave no readable image. Refusing it is an accepted
            // result, and there is nothing to analyse.
            if (!exe)
                continue;
            exe->getImage()->ensureAnalyzed();
            // Returning from the analysis is not enough: the state must also read 0 afterwards,
            // even when the input was damaged.
            EXPECT_EQ(exe->getImage()->getAnalysisState(), 0);
        }
    }
}

} // namespace
} // namespace olv::native
