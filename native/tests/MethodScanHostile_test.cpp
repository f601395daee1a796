// The method scan over code nobody compiled: random bytes, runs of forward branches nested a
// hundred thousand deep, loops of jumps, tables at the top of the address space, huge RET
// immediates and stack adjustments, and code cut off by the end of the bytes held. Each scan
// ends, rejected or bounded, without reading past the image.
#include "native/tests/MethodScanFixture.h"

#include "platform/runtime/ByteOrder.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::native {
namespace {

using testing::ImageBuilder;
using testing::ScanImage;

class PeMethodScanHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }

    // A large image: .text of `code` bytes at 0x1000 with relocation data, relocated dwords at
    // the given offsets of the code.
    struct BigImage {
        explicit BigImage(const std::vector<std::uint8_t>& code,
                          const std::vector<std::uint32_t>& relocated = {})
            : b(0x1000 + code.size() + 0x1000, 0x1000 + static_cast<std::uint32_t>(code.size()) + 0x2000)
        {
            std::copy(code.begin(), code.end(), b.bytes.begin() + 0x1000);
            const auto size = static_cast<std::uint32_t>(code.size());
            b.file->setTextSection(b.section(0x1000, size, 0x1000));
            b.file->setRelocSection(b.section(0x1000 + size + 0x1000, 0x10, 0));
            std::map<std::uint32_t, std::vector<std::uint16_t>> blocks;
            for (std::uint32_t at : relocated)
                blocks[(0x1000 + at) & ~0xFFFu].push_back(
                    static_cast<std::uint16_t>(0x3000 | ((0x1000 + at) & 0xFFF)));
            for (auto& [page, entries] : blocks)
                b.file->addRelocationBlock(page, entries);
            method = b.file->newMethod(String(), 0x1000);
            method->setSize(size);
            b.file->addMethod(method.get());
        }
        ImageBuilder b;
        Ref<MethodPE> method;
    };
};

TEST_F(PeMethodScanHostile, RandomBytesEndRejectedOrBounded)
{
    std::mt19937 random(64);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> code(64 + random() % 2048);
        for (auto& byte : code)
            byte = static_cast<std::uint8_t>(random());
        std::vector<std::uint32_t> relocated;
        for (std::uint32_t at = 0; at + 4 <= code.size(); at += 4 + random() % 64)
            relocated.push_back(at);
        BigImage image(code, relocated);
        for (const bool tolerant : {false, true}) {
            image.method->setSize(static_cast<std::uint32_t>(code.size()));
            MethodScan scan(image.method.get());
            scan.run(tolerant);
            EXPECT_LE(image.method->getSize(), code.size());
        }
    }
}

// jz rel32 to the end of the run, each one nested inside the one before it.
std::vector<std::uint8_t> nestedBranches(int count)
{
    std::vector<std::uint8_t> code;
    code.reserve(static_cast<std::size_t>(count) * 6 + 1);
    for (int i = 0; i < count; ++i) {
        const std::int32_t rest = 7 * (count - i) - 6;
        code.insert(code.end(), {0x0F, 0x84, 0, 0, 0, 0});
        storeLE32(&code[code.size() - 4], static_cast<std::uint32_t>(rest));
    }
    // The fall-through RET, then each branch's own RET in reverse order of the branches.
    code.insert(code.end(), static_cast<std::size_t>(count) + 1, 0xC3);
    return code;
}

TEST_F(PeMethodScanHostile, DeeplyNestedForwardBranchesStayBounded)
{
    const int count = 100000;
    BigImage image(nestedBranches(count));
    MethodScan scan(image.method.get());
    scan.run(true);
    EXPECT_FALSE(scan.isRejected());
    // The RETs the branches reach are the function's own, as far as the nesting bound follows.
    EXPECT_GE(image.method->getSize(), static_cast<std::uint32_t>(count) * 6 + 1u);
    EXPECT_LE(image.method->getSize(), static_cast<std::uint32_t>(count) * 7 + 1u);
}

TEST_F(PeMethodScanHostile, EveryInstructionAForwardBranch)
{
    // jz +0 is an anomaly each; jz +2 over a jz; both in a strict and a tolerant scan.
    for (const std::uint8_t displacement : {0, 2}) {
        std::vector<std::uint8_t> code;
        for (int i = 0; i < 50000; ++i)
            code.insert(code.end(), {0x74, displacement});
        code.push_back(0xC3);
        BigImage image(code);
        for (const bool tolerant : {false, true}) {
            image.method->setSize(static_cast<std::uint32_t>(code.size()));
            MethodScan scan(image.method.get());
            scan.run(tolerant);
            EXPECT_LE(image.method->getSize(), code.size());
        }
    }
}

TEST_F(PeMethodScanHostile, LoopsOfJumpsEnd)
{
    const std::vector<std::vector<std::uint8_t>> cases = {
        {0xEB, 0xFE},                         // jmp $
        {0x74, 0xFE, 0xC3},                   // jz $
        {0xEB, 0x02, 0xEB, 0xFC, 0xEB, 0xFA}, // jumps to and fro
        {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0xC3}, // call to itself
        {0x74, 0x00, 0xEB, 0xFC},             // jz +0 then back
    };
    for (const auto& code : cases) {
        BigImage image(code);
        for (const bool tolerant : {false, true}) {
            image.method->setSize(static_cast<std::uint32_t>(code.size()));
            MethodScan scan(image.method.get());
            scan.run(tolerant);
            EXPECT_LE(image.method->getSize(), code.size());
        }
    }
}

TEST_F(PeMethodScanHostile, TablesAndTargetsOutsideTheImage)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::vector<std::uint32_t> relocated;
    };
    const std::vector<Case> cases = {
        // jmp [0xFFFFFFF0 + eax*4]
        {"table at the top", {0x55, 0x8B, 0xEC, 0xFF, 0x24, 0x85, 0xF0, 0xFF, 0xFF, 0xFF, 0xC3}, {6}},
        // jmp [0x401010 + eax*4] with 64 KB of relocated dwords pointing past the image
        {"huge table", {}, {}},
        // call 0x7FFFFFFF ahead, jz far behind, jmp into nothing
        {"targets far away",
         {0x55, 0x8B, 0xEC, 0xE8, 0xFF, 0xFF, 0xFF, 0x7F, 0x0F, 0x84,
          0x00, 0x00, 0x00, 0x80, 0xE9, 0x00, 0x00, 0x00, 0x70, 0xC3},
         {}},
        // call [0xFFFFFFFC], jmp [0x00000010]
        {"slots outside",
         {0x55, 0x8B, 0xEC, 0xFF, 0x15, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0x25, 0x10, 0, 0, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> code = c.code;
        std::vector<std::uint32_t> relocated = c.relocated;
        if (code.empty()) {
            code = {0x55, 0x8B, 0xEC, 0xFF, 0x24, 0x85, 0x10, 0x10, 0x40, 0x00};
            code.resize(0x10, 0x90);
            for (std::uint32_t i = 0; i < 0x4000; ++i) {
                code.insert(code.end(), {0xF0, 0xFF, 0xFF, 0x7F});
                relocated.push_back(0x10 + 4 * i);
            }
            relocated.push_back(6);
        }
        BigImage image(code, relocated);
        for (const bool tolerant : {false, true}) {
            image.method->setSize(static_cast<std::uint32_t>(code.size()));
            MethodScan scan(image.method.get());
            scan.run(tolerant);
            EXPECT_LE(image.method->getSize(), code.size());
        }
    }
}

TEST_F(PeMethodScanHostile, HugeImmediatesKeepTheCountsBounded)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
    };
    const std::vector<Case> cases = {
        {"ret 0xFFFF", {0x55, 0x8B, 0xEC, 0x5D, 0xC2, 0xFF, 0xFF}},
        // sub esp, 0x7FFFFFFF twice, read far up the stack, add it back
        {"sub esp twice", {0x55, 0x8B, 0xEC, 0x81, 0xEC, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0xEC,
                           0xFF, 0xFF, 0xFF, 0x7F, 0x8B, 0x84, 0x24, 0xFF, 0xFF, 0xFF, 0x7F,
                           0x8B, 0x45, 0x7C, 0x81, 0xC4, 0x01, 0x00, 0x00, 0x80, 0xC9, 0xC3}},
        // add esp, -0x80000000 and sub ebp likewise
        {"add esp negative", {0x55, 0x8B, 0xEC, 0x81, 0xC4, 0x00, 0x00, 0x00, 0x80, 0x81,
                              0xED, 0x00, 0x00, 0x00, 0x80, 0x8B, 0x45, 0x08, 0xC9, 0xC3}},
        // mov eax, [ebp + 0x7FFFFFF0]: argument index far beyond the limit
        {"far argument", {0x55, 0x8B, 0xEC, 0x8B, 0x85, 0xF0, 0xFF, 0xFF, 0x7F, 0x5D, 0xC3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BigImage image(c.code);
        MethodScan scan(image.method.get());
        scan.run(false);
        EXPECT_FALSE(scan.isRejected());
        EXPECT_LE(image.method->getParamCount(), MethodScan::kMaxArgumentIndex);
    }
}

TEST_F(PeMethodScanHostile, CodeCutOffByTheEndOfTheBytesHeld)
{
    // The section claims more than the file holds: the last instruction is cut.
    for (const std::vector<std::uint8_t>& code :
         std::vector<std::vector<std::uint8_t>>{{0x55, 0x8B, 0xEC, 0xB8, 0x01},
                                                {0x55, 0x8B, 0xEC, 0x0F},
                                                {0x55, 0x8B, 0xEC, 0x8B, 0x84, 0x24, 0xFF},
                                                {0x90, 0x90, 0xE8, 0x00}}) {
        ImageBuilder b(0x1000 + code.size(), 0x10000);
        std::copy(code.begin(), code.end(), b.bytes.begin() + 0x1000);
        b.file->setTextSection(b.section(0x1000, 0x1000, 0x1000));
        Ref<MethodPE> method = b.file->newMethod(String(), 0x1000);
        method->setSize(0x1000);
        b.file->addMethod(method.get());
        for (const bool tolerant : {false, true}) {
            MethodScan scan(method.get());
            scan.run(tolerant);
            EXPECT_LE(method->getSize(), code.size());
            method->setSize(0x1000);
        }
    }
}

} // namespace
} // namespace olv::native
