// The decompiler over code no compiler wrote: random instruction sequences with random handler
// tables over a pool of every kind of entry, flows no Java statement expresses, and code nested
// or chained thousands deep. Each class reads into source that can be written out, never a crash
// or a hang (run under the asan preset); what could not be decompiled is counted.
#include "javaclass/tests/ClassFileBytes.h"
#include "javaclass/tests/ClassFileReader.h"

#include "codemodel/FormaterJava.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace olv::javaclass {
namespace {

using testing::Bytes;
using testing::ClassFileBytes;
using testing::put16;
using testing::put32;

// A class Hostile with fields, methods, a class, strings, numbers and a lambda's call site in
// its pool (the random code's pool indexes fall among them), and one static method run(I)I
// whose code and handlers are given.
Bytes hostileClass(const Bytes& code, const std::vector<std::array<int, 4>>& handlers, int maxLocals)
{
    ClassFileBytes c;
    const int self = c.classRef("demo/Hostile");
    const int object = c.classRef("java/lang/Object");
    c.methodref(self, c.nameAndType("f", "(IJ)Ljava/lang/String;"));
    c.pair(9, self, c.nameAndType("field", "I"));
    c.pair(9, self, c.nameAndType("wide", "J"));
    c.string("text");
    c.integer(100000);
    c.longConstant(5);
    c.doubleConstant(2.5);
    c.methodref(object, c.nameAndType("<init>", "()V"));
    c.pair(11, c.classRef("java/lang/Runnable"), c.nameAndType("run", "()V"));
    const int handle = c.raw({15, 6, 0, 2});
    c.pair(18, 0, c.nameAndType("run", "()Ljava/lang/Runnable;"));
    const int codeName = c.utf8("Code");
    const int bootstrap = c.utf8("BootstrapMethods");
    c.setClass(0x21, self, object);
    Bytes info;
    put16(info, 8);
    put16(info, static_cast<unsigned>(maxLocals));
    put32(info, static_cast<std::uint32_t>(code.size()));
    testing::putBytes(info, code);
    put16(info, static_cast<unsigned>(handlers.size()));
    for (const auto& h : handlers)
        for (const int v : h)
            put16(info, static_cast<unsigned>(v));
    put16(info, 0);
    c.addMethod(0x09, c.utf8("run"), c.utf8("(I)I"), {ClassFileBytes::attribute(codeName, info)});
    Bytes methods;
    put16(methods, 1);
    put16(methods, static_cast<unsigned>(handle));
    put16(methods, 0);
    c.addAttribute(ClassFileBytes::attribute(bootstrap, methods));
    return c.build();
}

// The source of the class, and what could not be decompiled; an EFormat the reader raises for
// code it cannot decode counts as read.
int decompile(const Bytes& bytes, std::string& source)
{
    testing::ReaderRun run(bytes);
    try {
        const Ref<codemodel::ObjectFileC> file = run.parse("Hostile.class");
        const auto out = newByteArrayStream();
        make<codemodel::FormaterJava>()->format(file.get(), out.get());
        source.assign(out->bytes().begin(), out->bytes().end());
    } catch (const EFormat&) {
        source.clear();
    }
    return run.reader().getDecompileProblems();
}

void appendRandomInstruction(Bytes& code, std::mt19937& random)
{
    static const std::uint8_t kPlain[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x09, 0x0b, 0x0e, 0x1a, 0x1b, 0x1e,
                                          0x22, 0x26, 0x2a, 0x2b, 0x2e, 0x32, 0x3b, 0x3c, 0x3f, 0x4b, 0x4c,
                                          0x4f, 0x53, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f,
                                          0x60, 0x68, 0x74, 0x78, 0x7c, 0x7e, 0x80, 0x85, 0x88, 0x8e, 0x94,
                                          0x95, 0x98, 0xac, 0xad, 0xb0, 0xb1, 0xbe, 0xbf, 0xc2, 0xc3};
    static const std::uint8_t kPool[] = {0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7,
                                         0xb8, 0xbb, 0xbd, 0xc0, 0xc1, 0x13};
    static const std::uint8_t kBranch[] = {0x99, 0x9a, 0x9b, 0x9e, 0x9f, 0xa2, 0xa5, 0xa7, 0xc6, 0xc7, 0xa8};
    auto byte = [&](int low, int high) {
        return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(low, high)(random));
    };
    const int kind = std::uniform_int_distribution<int>(0, 11)(random);
    if (kind < 5) {
        code.push_back(kPlain[byte(0, sizeof kPlain - 1)]);
    } else if (kind < 7) {
        code.insert(code.end(), {kPool[byte(0, sizeof kPool - 1)], 0, byte(0, 40)});
    } else if (kind < 9) {
        const auto offset = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-40, 60)(random));
        code.insert(code.end(), {kBranch[byte(0, sizeof kBranch - 1)], static_cast<std::uint8_t>(offset >> 8),
                                 static_cast<std::uint8_t>(offset)});
    } else if (kind < 10) {
        code.insert(code.end(), {0xba, 0, byte(0, 40), 0, 0}); // invokedynamic
    } else {
        const std::uint8_t withLocal[] = {0x15, 0x16, 0x19, 0x36, 0x37, 0x3a, 0x84, 0x10, 0x12, 0xbc, 0xa9};
        const std::uint8_t opcode = withLocal[byte(0, sizeof withLocal - 1)];
        code.insert(code.end(), {opcode, byte(0, 7)});
        if (opcode == 0x84)
            code.push_back(byte(0, 255));
    }
}

class DecompilerHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerReaderClasses(); }
};

TEST_F(DecompilerHostile, RandomCodeAndHandlersGiveSource)
{
    std::mt19937 random(20261217);
    int read = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes code;
        const int length = std::uniform_int_distribution<int>(1, 40)(random);
        for (int i = 0; i < length; ++i)
            appendRandomInstruction(code, random);
        std::vector<std::array<int, 4>> handlers;
        const int size = static_cast<int>(code.size());
        for (int h = std::uniform_int_distribution<int>(0, 3)(random); h > 0; --h) {
            auto at = [&] {
                return std::uniform_int_distribution<int>(0, size)(random);
            };
            handlers.push_back({at(), at(), at(), std::uniform_int_distribution<int>(0, 20)(random)});
        }
        std::string source;
        decompile(hostileClass(code, handlers, 8), source);
        read += !source.empty();
    }
    // Most sequences decode: the decompiler, not only the decoder, saw them.
    EXPECT_GT(read, 500);
}

// An entry in the middle of a loop: two ways into one cycle, which no loop of Java has.
TEST_F(DecompilerHostile, FlowNoStatementExpressesIsCountedAndMarked)
{
    const Bytes code = {
        0x1a, 0x99, 0x00, 0x09,             // 0: iload_0; ifeq 10
        0x84, 0x00, 0x01,                   // 4: iinc 0, 1          (A)
        0xa7, 0x00, 0x03,                   // 7: goto 10
        0x84, 0x00, 0x02,                   // 10: iinc 0, 2         (B)
        0x1a, 0x10, 0x0a, 0xa1, 0xff, 0xf4, // 13: iload_0; bipush 10; if_icmplt 4
        0x1a, 0xac,                         // 19: iload_0; ireturn
    };
    std::string source;
    const int problems = decompile(hostileClass(code, {}, 2), source);
    EXPECT_GT(problems, 0);
    // Written as a statement javac rejects, not a comment it would compile around.
    EXPECT_NE(source.find("goto 10 /* a jump no Java statement expresses */;"), std::string::npos) << source;
    EXPECT_EQ(source.find("// goto"), std::string::npos) << source;
}

// Switches whose cases lead outside the code or into the middle of an instruction.
TEST_F(DecompilerHostile, SwitchTargetsOutsideTheCodeAreMarked)
{
    const Bytes table = {
        0x1a, 0xaa, 0x00, 0x00, // 0: iload_0; 1: tableswitch, padded to 4
        0x00, 0x00, 0x00, 0x17, // default: 24
        0x00, 0x00, 0x00, 0x00, // low 0
        0x00, 0x00, 0x00, 0x01, // high 1
        0x00, 0x00, 0x03, 0xe7, // 0: 1000, past the end
        0x00, 0x00, 0x00, 0x01, // 1: 2, inside the switch
        0x1a, 0xac,             // 24: iload_0; ireturn
    };
    const Bytes lookup = {
        0x1a, 0xab, 0x00, 0x00,                         // 0: iload_0; 1: lookupswitch, padded to 4
        0xff, 0xff, 0xff, 0xf0,                         // default: before the code
        0x00, 0x00, 0x00, 0x01,                         // one pair
        0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x13, // 7: 20
        0x1a, 0xac,                                     // 20: iload_0; ireturn
    };
    for (const Bytes* code : {&table, &lookup}) {
        std::string source;
        const int problems = decompile(hostileClass(*code, {}, 2), source);
        if (!source.empty())
            EXPECT_GT(problems, 0) << source;
    }
}

// Code nested and chained far deeper than any compiler writes: an expression of thousands of
// additions, thousands of ifs one inside the other and thousands in a row.
TEST_F(DecompilerHostile, DeepCodeGivesSource)
{
    Bytes sum = {0x04};
    for (int i = 0; i < 15000; ++i)
        sum.insert(sum.end(), {0x04, 0x60}); // iconst_1; iadd
    sum.push_back(0xac);
    Bytes nested;
    const int depth = 3000;
    for (int i = 0; i < depth; ++i) {
        const int skip = 3 + (depth - i - 1) * 4 + 3 + 1;
        nested.insert(nested.end(),
                      {0x1a, 0x99, static_cast<std::uint8_t>(skip >> 8), static_cast<std::uint8_t>(skip)});
    }
    nested.insert(nested.end(), {0x84, 0x00, 0x01, 0x00});
    for (int i = 0; i < depth; ++i)
        nested.push_back(0x00); // nops where the ifs land
    nested.insert(nested.end(), {0x1a, 0xac});
    Bytes chain;
    for (int i = 0; i < 3000; ++i)
        chain.insert(chain.end(), {0x1a, 0x99, 0x00, 0x06, 0x84, 0x00, 0x01}); // if (x != 0) x++;
    chain.insert(chain.end(), {0x1a, 0xac});
    for (const Bytes* code : {&sum, &nested, &chain}) {
        std::string source;
        decompile(hostileClass(*code, {}, 2), source);
        EXPECT_FALSE(source.empty());
    }
}

} // namespace
} // namespace olv::javaclass
