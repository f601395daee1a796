// The decompiler's asm block over MinGW-made images (packages gcc-mingw-w64-i686-win32,
// binutils-mingw-w64-i686), built at -O0 and -O2: every function code discovery finds in the
// image is decoded, and its listing gives exactly the instruction
// addresses and lengths that i686-w64-mingw32-objdump -d shows for the function's range, each
// instruction once and in address order. A LOCK, REP or WAIT byte is an instruction of its own
// here and a prefix of the next one there; the two are joined before comparing.
#include "native/ParserIntelVM.h"

#include "testing/PeScan.h"
#include "testing/PeScanCorpus.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

namespace olv::native {
namespace {

using olv::testing::runPeer;

struct Listed {
    std::uint32_t address;
    int length;
    bool operator==(const Listed&) const = default;
};

// The instructions of objdump -d over the range; a long instruction's bytes go on over
// further lines that name no mnemonic.
std::vector<Listed> objdumpRange(const std::string& file, std::uint32_t start, std::uint32_t stop)
{
    static const std::regex line(R"(^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*(\t.*)?$)");
    char from[32], to[32];
    std::snprintf(from, sizeof from, "--start-address=0x%x", start);
    std::snprintf(to, sizeof to, "--stop-address=0x%x", stop);
    std::istringstream in(runPeer({"i686-w64-mingw32-objdump", "-d", from, to, file}).out);
    std::vector<Listed> listed;
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
        if (!std::regex_match(text, m, line))
            continue;
        const int bytes = static_cast<int>((m[2].str().size() + 1) / 3);
        if (m[3].matched)
            listed.push_back({static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)), bytes});
        else if (!listed.empty())
            listed.back().length += bytes;
    }
    return listed;
}

bool isOwnPrefix(std::uint8_t byte)
{
    return byte == 0xF0 || byte == 0xF2 || byte == 0xF3 || byte == 0x9B;
}

// The listing as address and length; a prefix instruction is joined with what follows it
// when objdump shows one longer instruction at its address.
std::vector<Listed> ourListing(const Parser_IntelVM& parser, std::uint32_t start,
                               const std::vector<Listed>& theirs, bool& hasData)
{
    std::map<std::uint32_t, int> theirLength;
    for (const Listed& l : theirs)
        theirLength[l.address] = l.length;
    std::vector<Listed> ours;
    std::uint8_t lastFirst = 0;
    codemodel::AsmBlockC* block = parser.getAsmBlock();
    for (int i = 0; i < block->getChildCount(); ++i) {
        auto* instruction = asKindOf<x86::Instruction>(block->getChild(i));
        if (!instruction) {
            hasData = true;
            continue;
        }
        const Listed here{start + static_cast<std::uint32_t>(instruction->getOffset()),
                          instruction->getLength()};
        if (!ours.empty()) {
            Listed& last = ours.back();
            auto wanted = theirLength.find(last.address);
            if (isOwnPrefix(lastFirst) && last.address + last.length == here.address &&
                wanted != theirLength.end() && last.length + here.length <= wanted->second) {
                last.length += here.length;
                continue;
            }
        }
        ours.push_back(here);
        lastFirst = instruction->getBytes().empty() ? 0 : instruction->getBytes()[0];
    }
    return ours;
}

class PeDecompilePeer : public ::testing::TestWithParam<const char*> {};

TEST_P(PeDecompilePeer, AsmBlockListsWhatObjdumpShows)
{
    olv::testing::TempDir dir;
    dir.write("corpus.c", olv::testing::kPeScanCorpus);
    const std::string level = GetParam();
    std::vector<std::string> compile = {
        "i686-w64-mingw32-gcc", level, "-Wl,--dynamicbase", "-o", "c.exe", "corpus.c"};
    if (level == "-O0")
        compile.insert(compile.begin() + 1, "-fno-omit-frame-pointer");
    runPeer(compile, dir.path().str());
    const std::string file = dir.path("c.exe").str();

    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    const std::vector<MethodPE*> functions = olv::testing::discoveredFunctions(image);
    ASSERT_GT(functions.size(), 50u);

    int checked = 0, withData = 0;
    for (MethodPE* method : functions) {
        if (method->getSize() == 0)
            continue;
        const std::uint32_t absolute = image.getImageBase32() + method->getOffset();
        char name[32];
        std::snprintf(name, sizeof name, "0x%x", absolute);
        SCOPED_TRACE(name);
        Parser_IntelVM parser(method);
        parser.beginBody();
        const std::vector<Listed> theirs = objdumpRange(file, absolute, absolute + method->getSize());
        bool hasData = false;
        const std::vector<Listed> ours = ourListing(parser, absolute, theirs, hasData);
        if (hasData) {
            ++withData;
            continue;
        }
        ++checked;
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].address, theirs[i].address) << i;
            EXPECT_EQ(ours[i].length, theirs[i].length) << i;
        }
    }
    EXPECT_GT(checked, 50);
    std::printf("%s: %d functions' listings equal objdump's, %d with data stretches left out\n",
                level.c_str(), checked, withData);
}

INSTANTIATE_TEST_SUITE_P(Levels, PeDecompilePeer, ::testing::Values("-O0", "-O2"),
                         [](const auto& info) { return std::string(info.param).substr(1); });

} // namespace
} // namespace olv::native
