// The method scan over MinGW-made images (packages gcc-mingw-w64-i686-win32,
// binutils-mingw-w64-i686), built at -O0 with frame pointers and at -O2, run at every function
// start i686-w64-mingw32-nm lists: no function is rejected, none runs past the next symbol, the
// direct calls found are the calls objdump -d shows inside the function, and the corpus's
// stdcall, thiscall and cdecl functions get their call type and parameter count.
#include "testing/PeScan.h"
#include "testing/PeScanCorpus.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace olv::native {
namespace {

using olv::testing::runPeer;

struct Symbol {
    std::uint32_t address;
    std::string name;
};

// Text symbols (types T and t) in address order; section symbols and the constructor lists
// the linker keeps in .text are no functions.
std::vector<Symbol> functionSymbols(const std::string& file)
{
    std::istringstream in(runPeer({"i686-w64-mingw32-nm", "-n", file}).out);
    std::vector<Symbol> symbols;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name) || (type != "T" && type != "t"))
            continue;
        if (name.starts_with(".") || name.ends_with("TOR_LIST__"))
            continue;
        const auto value = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        if (!symbols.empty() && symbols.back().address == value)
            continue;
        symbols.push_back({value, name});
    }
    return symbols;
}

// The calls objdump -d shows, by the address of the calling instruction: direct ones with their
// target, and calls through an absolute slot whose relocated pointer leads into the code (the
// scan follows those too) with the slot's value.
std::map<std::uint32_t, std::uint32_t> objdumpCalls(const std::string& file, const ObjectFilePE& image)
{
    static const std::regex direct(R"(^\s*([0-9a-f]+):\s[^\t]*\tcall\s+([0-9a-f]+) <)");
    static const std::regex slot(R"(^\s*([0-9a-f]+):\s[^\t]*\tcall\s+\*0x([0-9a-f]+)$)");
    std::istringstream in(runPeer({"i686-w64-mingw32-objdump", "-d", file}).out);
    std::map<std::uint32_t, std::uint32_t> calls;
    const std::uint32_t base = image.getImageBase32();
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        const bool isDirect = std::regex_search(line, m, direct);
        if (!isDirect && !std::regex_search(line, m, slot))
            continue;
        const auto at = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
        auto target = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
        if (!isDirect) {
            std::uint32_t value = 0;
            if (!image.hasRelocationAt(target - base) || !image.readDword(target - base, value) ||
                !image.isCodeAddress(value - base))
                continue;
            target = value;
        }
        calls[at] = target;
    }
    return calls;
}

class PeMethodScanPeer : public ::testing::TestWithParam<const char*> {};

TEST_P(PeMethodScanPeer, ScansEveryFunctionOfAMinGWImage)
{
    olv::testing::TempDir dir;
    dir.write("corpus.c", olv::testing::kPeScanCorpus);
    const std::string level = GetParam();
    std::vector<std::string> compile = {
        "i686-w64-mingw32-gcc", level, "-Wl,--dynamicbase", "-o", "c.exe", "corpus.c"};
    if (level == "-O0")
        compile.insert(compile.begin() + 1, {"-g", "-fno-omit-frame-pointer"});
    runPeer(compile, dir.path().str());
    const std::string file = dir.path("c.exe").str();

    const std::vector<Symbol> symbols = functionSymbols(file);
    ASSERT_GT(symbols.size(), 50u);
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    ASSERT_TRUE(exe);
    std::vector<std::uint32_t> starts;
    std::vector<std::string> names;
    for (const Symbol& s : symbols) {
        starts.push_back(s.address);
        names.push_back(s.name);
    }
    const std::vector<olv::testing::PeScanResult> results =
        olv::testing::scanPeStarts(*exe->getImage(), starts, false, names);
    ASSERT_EQ(results.size(), symbols.size());
    const std::map<std::uint32_t, std::uint32_t> calls = objdumpCalls(file, *exe->getImage());

    int scanned = 0, callsEqual = 0, stdcalls = 0, stdcallsRight = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const Symbol& s = symbols[i];
        const olv::testing::PeScanResult& r = results[i];
        SCOPED_TRACE(s.name);
        const std::uint32_t next = i + 1 < symbols.size() ? symbols[i + 1].address : 0xFFFFFFFFu;
        EXPECT_GT(r.size, 0u) << "rejected";
        if (r.size == 0)
            continue;
        ++scanned;
        EXPECT_LE(std::uint64_t(s.address) + r.size, next) << "runs past the next symbol";
        std::set<std::uint32_t> theirs;
        for (auto it = calls.lower_bound(s.address); it != calls.end() && it->first < next; ++it)
            theirs.insert(it->second);
        const std::set<std::uint32_t> ours(r.calls.begin(), r.calls.end());
        EXPECT_EQ(ours, theirs) << olv::testing::formatPeScan(r);
        callsEqual += ours == theirs;
        // _name@N: stdcall with N bytes of arguments.
        static const std::regex stdcall(R"(^_[A-Za-z_][A-Za-z0-9_.]*@([0-9]+)$)");
        std::smatch m;
        if (std::regex_match(s.name, m, stdcall)) {
            ++stdcalls;
            const int slots = std::stoi(m[1]) / 4;
            const bool right = r.callType == 0 && r.params == slots;
            stdcallsRight += right;
            if (s.name.starts_with("_s_")) {
                EXPECT_TRUE(right) << olv::testing::formatPeScan(r);
            }
        }
        if (s.name.starts_with("_t_")) {
            EXPECT_EQ(r.callType, 3) << olv::testing::formatPeScan(r);
        }
        static const std::map<std::string, int> cdecl = {
            {"_c_add3", 3}, {"_c_pick", 2}, {"_c_five", 5}, {"_c_greet", 2}, {"_c_field", 2}};
        if (auto c = cdecl.find(s.name); c != cdecl.end() && level == "-O0") {
            EXPECT_EQ(r.callType, 1) << olv::testing::formatPeScan(r);
            EXPECT_EQ(r.params, c->second) << olv::testing::formatPeScan(r);
        }
    }
    std::printf("%s: %d of %zu functions scanned, %d with objdump's direct calls, %d of %d stdcall functions "
                "with call type 0 and their parameter slots\n",
                level.c_str(), scanned, symbols.size(), callsEqual, stdcallsRight, stdcalls);
}

INSTANTIATE_TEST_SUITE_P(Levels, PeMethodScanPeer, ::testing::Values("-O0", "-O2"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

} // namespace
} // namespace olv::native
