// The decompiler over code no compiler wrote: random instruction sequences over the bench's
// pool (stacks that run dry, branches anywhere, jumps onto themselves, unresolved operands) and
// every truncation of a method's code. Each gives a statement tree that can be written out,
// never a crash or a hang (run under the asan preset).
#include "javaclass/tests/DecompiledTree.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::javaclass {
namespace {

using testing::Bytes;
using testing::DecompilerBench;

class BytecodeDecompilerHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerReaderClasses(); }
};

// One instruction with operands that decode: its opcode from a pool of the kinds the
// decompiler treats apart, pool indexes 0 to 16 (some out of the pool), locals 0 to 9 and
// branch offsets anywhere near, backwards, onto itself or past the end.
void appendRandomInstruction(Bytes& code, std::mt19937& random)
{
    static const std::uint8_t kPlain[] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x09, 0x0e, 0x1a, 0x1b, 0x1e, 0x22, 0x26, 0x2a, 0x2b, 0x2e, 0x32, 0x3b,
        0x3c, 0x3f, 0x4b, 0x4c, 0x4f, 0x53, 0x57, 0x58, 0x59, 0x5a, 0x5c, 0x5f, 0x60, 0x68, 0x74, 0x78, 0x7c,
        0x7e, 0x80, 0x85, 0x88, 0x8e, 0x94, 0x95, 0x98, 0xac, 0xad, 0xb0, 0xb1, 0xbe, 0xbf, 0xc2, 0xc3};
    static const std::uint8_t kPool[] = {0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7,
                                         0xb8, 0xbb, 0xbd, 0xc0, 0xc1, 0x13};
    static const std::uint8_t kBranch[] = {0x99, 0x9a, 0x9b, 0x9e, 0x9f, 0xa2, 0xa5, 0xa7, 0xc6, 0xc7};
    std::uniform_int_distribution<int> pick(0, 9);
    const int kind = pick(random);
    auto byte = [&](int low, int high) {
        return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(low, high)(random));
    };
    if (kind < 5) {
        code.push_back(kPlain[byte(0, sizeof kPlain - 1)]);
    } else if (kind < 7) {
        code.insert(code.end(), {kPool[byte(0, sizeof kPool - 1)], 0, byte(0, 16)});
    } else if (kind < 9) {
        const auto offset = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-40, 60)(random));
        code.insert(code.end(), {kBranch[byte(0, sizeof kBranch - 1)], static_cast<std::uint8_t>(offset >> 8),
                                 static_cast<std::uint8_t>(offset)});
    } else {
        // A load, store or increment with an operand byte, or a constant.
        const std::uint8_t withLocal[] = {0x15, 0x16, 0x19, 0x36, 0x37, 0x3a, 0x84, 0x10, 0x12, 0xbc};
        const std::uint8_t opcode = withLocal[byte(0, sizeof withLocal - 1)];
        code.insert(code.end(), {opcode, byte(0, 11)});
        if (opcode == 0x84)
            code.push_back(byte(0, 255));
    }
}

TEST_F(BytecodeDecompilerHostile, RandomSequencesGiveTrees)
{
    std::mt19937 random(20261215);
    const testing::MethodShape shapes[] = {{false, {}}, {true, {"long", "int"}}, {false, {"double"}}};
    DecompilerBench bench;
    for (int round = 0; round < 3000; ++round) {
        Bytes code;
        const int length = std::uniform_int_distribution<int>(1, 40)(random);
        for (int i = 0; i < length; ++i)
            appendRandomInstruction(code, random);
        const Ref<VectorObject> statements = bench.decompile(shapes[round % 3], code);
        ASSERT_TRUE(statements);
        testing::renderStatements(*statements);
    }
}

// A method with an if chain, a loop, a switch, calls and locals of every width.
const Bytes kMethod = {
    0x1b, 0x9a, 0,    10,   0x2a, 0xb6, 0,    2,    0xa7, 0,    19, 0x1b, 0x04, 0xa0, 0,    10,   0x2a, 0xb6,
    0,    2,    0xa7, 0,    7,    0x2a, 0xb6, 0,    2,    0x14, 0,  10,   0x37, 4,    0x16, 4,    0x16, 4,
    0x94, 0x9e, 0,    6,    0x84, 1,    1,    0x1b, 0xaa, 0,    0,  0,    0,    0,    0,    23,   0,    0,
    0,    3,    0,    0,    0,    4,    0,    0,    0,    24,   0,  0,    0,    25,   0x2a, 0xb4, 0,    11,
    0x9a, 0xff, 0xd4, 0xbb, 0,    4,    0x59, 0x1b, 0xb7, 0,    5,  0x3a, 6,    0x19, 6,    0xbf};

TEST_F(BytecodeDecompilerHostile, EveryTruncationGivesATree)
{
    DecompilerBench bench;
    const testing::MethodShape shape{false, {"int"}};
    // Where the instructions start: a cut inside one keeps those before it.
    BytecodeDecoder whole(bench.pool());
    const Ref<VectorObject> all = whole.decodeAll(kMethod.data(), static_cast<int>(kMethod.size()));
    std::vector<int> starts;
    for (const Ref<Object>& instruction : *all)
        starts.push_back(static_cast<Instruction*>(instruction.get())->getPc());
    for (std::size_t length = 0; length <= kMethod.size(); ++length) {
        const Bytes cut(kMethod.begin(), kMethod.begin() + static_cast<std::ptrdiff_t>(length));
        std::size_t decodable = 0;
        for (const int start : starts)
            if (static_cast<std::size_t>(start) <= length)
                decodable = static_cast<std::size_t>(start);
        const bool clean = length == kMethod.size() ||
                           std::find(starts.begin(), starts.end(), static_cast<int>(length)) != starts.end();
        const Bytes kept(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(clean ? length : decodable));
        const Ref<VectorObject> statements = bench.decompile(shape, kept);
        ASSERT_TRUE(statements) << length;
        testing::renderStatements(*statements);
    }
}

} // namespace
} // namespace olv::javaclass
