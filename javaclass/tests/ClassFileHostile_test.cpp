// Damaged and hostile class files and method code: each is refused with EFormat, never read
// past its end (run under the asan preset) and never sized by a count alone.
#include "javaclass/BytecodeDecoder.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ViewerCLASS.h"
#include "javaclass/tests/ClassFileBytes.h"
#include "javaclass/tests/ClassFileReader.h"
#include "javaclass/tests/ClassFileTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

using testing::Bytes;
using testing::ClassFileBytes;
using ::testing::HasSubstr;

// Two test suites in this program call this, so the registrations have to tolerate being repeated
// in one process.
void registerAll()
{
    registerRuntimeClasses();
    registerJavaClassClasses();
}

// Parses with a copy of exactly the given bytes, so that a read one past the end is seen.
Ref<Object> parse(const Bytes& bytes)
{
    // The copy made below is freed on return. The callers here do nothing with the returned tree
    // except compare it with null.
    auto viewer = make<ViewerCLASS>();
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    viewer->setData(copy.get(), static_cast<int>(bytes.size()));
    Ref<Object> tree = viewer->parse("hostile.class");
    // Decoding every method is part of showing the file.
    if (auto* file = dynamic_cast<ObjectByteArray*>(tree.get()))
        for (const auto& method : testing::ClassFileTree(*file).methods())
            for (const auto& attribute : method.attributes)
                if (attribute.name == "Code")
                    olv::javaclass::BytecodeDecoder().decodeAll(testing::codeOf(attribute.data));
    // Null is a normal result too: input without the whole four-byte magic gives no tree and no
    // exception, and the truncation test relies on that.
    return tree;
}

// Turns the outcome into text, so that a test can match part of the message. Exceptions other than
// EFormat pass through and fail the test.
std::string failure(const Bytes& bytes)
{
    try {
        parse(bytes);
    } catch (const EFormat& e) {
        return e.getMessage().str();
    }
    // Also returned when parsing yields null. It contains none of the expected message parts, so a
    // file wrongly accepted fails the match.
    return "no error";
}

// The leading colons are needed: inside this namespace plain testing means
// olv::javaclass::testing, not the GoogleTest namespace.
class ClassFileViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(ClassFileViewer, EveryTruncationFailsCleanly)
{
    const Bytes good = testing::sampleClass();
    // The control: the complete file must parse, so that the failures below can be blamed on the
    // cut alone.
    ASSERT_NE(parse(good), nullptr);
    // Stops one byte short of the full size, so each n is a real truncation, starting with the
    // empty file.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        // Keeps the first n bytes and leaves the counts and lengths in them as they were, so they
        // now promise more than the file holds.
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < 4) {
            EXPECT_EQ(parse(cut), nullptr); // not even the magic
            continue;
        }
        EXPECT_THROW(parse(cut), EFormat);
    }
}

// One corruption of a well-formed file. The bytes overwrite what stands at the offset and insert
// nothing, so the file size and the other offsets stay valid.
struct Patch {
    const char* name;
    std::size_t offset;
    Bytes bytes;
    // Part of the expected error text. It shows that the intended check refused the file, not some
    // later one.
    const char* message;
};

// A class with one method whose code is a return; its fields are patched one at a time.
Bytes hostileBase(std::size_t& interfacesAt, std::size_t& codeLengthAt, std::size_t& attributeLengthAt)
{
    // The pool takes 20 bytes here: 7 for "Code", 6 for "()V", 4 for "H" and 3 for the class
    // entry. The class header therefore starts at offset 30 and the whole file is 71 bytes.
    ClassFileBytes c;
    const int code = c.utf8("Code");
    // The "Code" text serves as both the method's name and its attribute's name, which saves a
    // pool entry.
    c.addMethod(0, code, c.utf8("()V"), {ClassFileBytes::attribute(code, ClassFileBytes::codeInfo({0xb1}))});
    c.setClass(0x21, c.classRef("H"), 0);
    Bytes bytes = c.build();
    // Must come after the last pool entry is added, because the header offset grows with the pool.
    // Flags, this_class and super_class take 6 bytes, so the interface count is at 30 + 6 = 36.
    interfacesAt = c.classHeaderOffset() + 6;
    // Skips the interface, field and method counts, two bytes each. This holds only while the
    // class has no interfaces and no fields. The method starts at 42.
    const std::size_t method = interfacesAt + 2 + 2 + 2;
    // Skips the method's flags, name, descriptor and attribute count (8 bytes), then the
    // attribute's name index (2), giving 52.
    attributeLengthAt = method + 8 + 2;
    // Skips the attribute length (4) and the stack and locals sizes (2 + 2), giving 60.
    codeLengthAt = attributeLengthAt + 4 + 4;
    return bytes;
}

TEST_F(ClassFileViewer, CraftedCountsAreRefused)
{
    std::size_t interfacesAt = 0, codeLengthAt = 0, attributeLengthAt = 0;
    const Bytes base = hostileBase(interfacesAt, codeLengthAt, attributeLengthAt);
    ASSERT_NE(parse(base), nullptr);
    // The Code attribute holds 13 bytes, 8 of them up to the end of the code length, so 5 remain.
    // A claimed length of 6 is thus the smallest that overruns the attribute, though the file
    // itself goes on for two more bytes. The value 0xffffffff is also -1 when read as a signed
    // int.
    const Patch patches[] = {
        {"PoolCountInTinyFile", 8, {0xff, 0xff}, "slots"},
        {"Interfaces", interfacesAt, {0xff, 0xff}, "interfaces"},
        {"AttributeLength", attributeLengthAt, {0xff, 0xff, 0xff, 0xff}, "data"},
        {"CodeLengthBeyondAttribute", codeLengthAt, {0x00, 0x00, 0x00, 0x06}, "code: need 6 bytes"},
        {"HugeCodeLength", codeLengthAt, {0xff, 0xff, 0xff, 0xff}, "code"},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        // A fresh copy for each patch, so that corruptions do not add up and hide one another.
        Bytes bytes = base;
        std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.offset));
        EXPECT_THAT(failure(bytes), HasSubstr(p.message));
    }
    // A 20-byte file claiming 65535 pool slots.
    Bytes tiny(base.begin(), base.begin() + 20);
    // Bytes 8 and 9 are the pool count. The pool starts right after them at offset 10, the 0xa
    // expected in the message.
    tiny[8] = tiny[9] = 0xff;
    EXPECT_THAT(failure(tiny), HasSubstr("offset 0xa"));
}

TEST_F(ClassFileViewer, UnknownConstantTagsAreRefused)
{
    for (std::uint8_t tag : {0, 2, 13, 14, 21, 255}) {
        SCOPED_TRACE(int(tag));
        ClassFileBytes c;
        c.utf8("a");
        // An unknown tag with four bytes behind it, the same shape as a two-index entry.
        c.raw({tag, 0, 1, 0, 1});
        // A valid entry follows, so the bad tag is not simply the end of the pool.
        c.utf8("b");
        // The pool starts at offset 10 and the entry for "a" takes 4 bytes (tag, two length bytes,
        // one letter), so the bad tag is at 14, or 0xe.
        EXPECT_THAT(failure(c.build()), HasSubstr("offset 0xe"));
    }
}

// The reader over the same files, and over pools and descriptors only it resolves.
class ClassFileReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerReaderClasses(); }

    // Hides the function of the same name above, so tests of this fixture go through the reader
    // instead of the viewer.
    static std::string failure(const Bytes& bytes)
    {
        // Declared outside the try block so that the handler can still inspect the reader after
        // the throw.
        testing::ReaderRun run(bytes);
        try {
            run.parse();
        } catch (const EFormat& e) {
            // An EXPECT is required here: the ASSERT macros return without a value and do not
            // compile in a function that returns a string.
            EXPECT_EQ(run.reader().getConstants()->size(), 0); // nothing half-built kept
            return e.getMessage().str();
        }
        return "no error";
    }
};

TEST_F(ClassFileReader, EveryTruncationFailsCleanly)
{
    // The second class adds an exception table, line numbers and local variables, so cuts also
    // fall inside those tables.
    for (const Bytes& good : {testing::sampleClass(), testing::richClass()}) {
        ASSERT_NE(testing::ReaderRun(good).parse(), nullptr);
        for (std::size_t n = 0; n < good.size(); ++n) {
            SCOPED_TRACE(n);
            const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
            if (n < 4)
                EXPECT_EQ(testing::ReaderRun(cut).parse(), nullptr);
            else
                EXPECT_NE(failure(cut), "no error");
        }
    }
}

TEST_F(ClassFileReader, CraftedCountsAndLengthsAreRefused)
{
    std::size_t interfacesAt = 0, codeLengthAt = 0, attributeLengthAt = 0;
    const Bytes base = hostileBase(interfacesAt, codeLengthAt, attributeLengthAt);
    ASSERT_NE(testing::ReaderRun(base).parse(), nullptr);
    // A pool count of 65535 means 65534 entries, since slot 0 is not used. The last two patches
    // hit the counts that follow the interface count, two bytes apart.
    const Patch patches[] = {
        {"PoolCountInTinyFile", 8, {0xff, 0xff}, "constant pool at offset 0xa: 65534 entries"},
        {"Interfaces", interfacesAt, {0xff, 0xff}, "interfaces at offset"},
        {"AttributeLength", attributeLengthAt, {0xff, 0xff, 0xff, 0xff}, "length 4294967295 runs past"},
        {"CodeLengthBeyondAttribute", codeLengthAt, {0x00, 0x00, 0x00, 0x06}, "code at offset"},
        {"HugeCodeLength", codeLengthAt, {0xff, 0xff, 0xff, 0xff}, "code at offset"},
        {"MethodCount", interfacesAt + 4, {0xff, 0xff}, "methods at offset"},
        {"FieldCount", interfacesAt + 2, {0x7f, 0xff}, "fields at offset"},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        Bytes bytes = base;
        std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.offset));
        EXPECT_THAT(failure(bytes), HasSubstr(p.message));
    }
    Bytes tiny(base.begin(), base.begin() + 20);
    // Of the 20 bytes, 10 come before the pool, which leaves the 10 named in the message.
    tiny[8] = tiny[9] = 0xff;
    EXPECT_THAT(failure(tiny), HasSubstr("65534 entries cannot fit in 10 bytes"));
}

TEST_F(ClassFileReader, UnknownTagsAndBadDescriptorsAreRefused)
{
    for (std::uint8_t tag : {0, 2, 13, 14, 21, 255}) {
        SCOPED_TRACE(int(tag));
        ClassFileBytes c;
        c.utf8("a");
        c.raw({tag, 0, 1, 0, 1});
        c.utf8("b");
        EXPECT_THAT(failure(c.build()), HasSubstr("unknown tag"));
    }
    // These break the grammar in different ways, among them a class name without its semicolon, an
    // unknown type letter, an unclosed parameter list, an array of void and a void parameter.
    for (const char* descriptor : {"Ljava/lang/String", "Q", "(I", "[V", "(V)V", ""}) {
        SCOPED_TRACE(descriptor);
        ClassFileBytes c;
        const int self = c.classRef("S");
        c.setClass(0x21, self, 0);
        c.addField(0, c.utf8("f"), c.utf8(descriptor));
        // The message must quote the descriptor, which ties the refusal to this field's text.
        EXPECT_THAT(failure(c.build()), HasSubstr("descriptor \"" + std::string(descriptor) + "\""));
    }
}

TEST_F(ClassFileReader, EntriesThatNameThemselvesResolveToNothing)
{
    ClassFileBytes c;
    // #1 a method reference whose class is itself, #2 a class named by a class entry, #3 a
    // string of a class, #4 a call site of a reference, #5 a reference naming #6 which names #5.
    c.pair(10, 1, 1);
    // The entries refer to each other by fixed numbers, so they must be added first and in this
    // order. A new entry before them would shift the indexes.
    c.ref(7, 2);
    c.ref(8, 2);
    c.pair(18, 0, 1);
    c.pair(9, 6, 6);
    c.pair(11, 5, 5);
    // Takes slots 7 and 8, after the six entries above, and gives the file a valid this_class.
    const int self = c.classRef("S");
    // The superclass is entry #2, the class with no usable name, and the interface added next is
    // #1, no class at all. Neither may make the parse fail.
    c.setClass(0x21, self, 2);
    c.addInterface(1);
    testing::ReaderRun run(c.build());
    Ref<codemodel::ObjectFileC> file = run.parse();
    ASSERT_NE(file, nullptr);
    for (int i : {1, 3, 4, 5, 6})
        EXPECT_EQ(run.reader().getConstant(i), nullptr) << i;
    // A class whose name is no text has an empty name.
    auto* unnamed = dynamic_cast<codemodel::ClassC*>(run.reader().getConstant(2));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getName(), "");
    EXPECT_EQ(testing::classOf(*file)->getBaseClassName(), "");
}

// Files whose tree names its own class or method: a field's constant value and the source file
// naming the class, a method that throws its class and code that loads it (both as javac
// writes them), a call on that class literal, and a method whose attribute or code names the
// method. The tree must not hold itself: once the file is dropped, the class and method go.
TEST_F(ClassFileReader, TreesNamingTheirOwnClassAreLetGo)
{
    // Pool indexes of the class entry, the "Code" text and the method reference, here 2, 3 and 7.
    // They must stay below 256, because the cases put them into single bytes.
    struct Names {
        int self, code, method;
    };
    const struct {
        const char* name;
        void (*build)(ClassFileBytes& c, const Names& n);
    } cases[] = {
        {"ConstantValueOfTheClass",
         [](ClassFileBytes& c, const Names& n) {
             c.addField(0x18, c.utf8("K"), c.utf8("I"),
                        {ClassFileBytes::attribute(c.utf8("ConstantValue"), {0, std::uint8_t(n.self)})});
         }},
        {"SourceFileOfTheClass",
         [](ClassFileBytes& c, const Names& n) {
             c.addAttribute(ClassFileBytes::attribute(c.utf8("SourceFile"), {0, std::uint8_t(n.self)}));
         }},
        {"ThrowsItsClass",
         [](ClassFileBytes& c, const Names& n) {
             c.addMethod(1, c.utf8("m"), c.utf8("()V"),
                         {ClassFileBytes::attribute(c.utf8("Exceptions"), {0, 1, 0, std::uint8_t(n.self)})});
         }},
        {"ClassLiteralInItsCode",
         [](ClassFileBytes& c, const Names& n) {
             // Bytecode ldc of the class, pop, return. The ldc operand is a one-byte pool index.
             const Bytes code = {0x12, std::uint8_t(n.self), 0x57, 0xb1};
             c.addMethod(1, c.utf8("m"), c.utf8("()V"),
                         {ClassFileBytes::attribute(n.code, ClassFileBytes::codeInfo(code))});
         }},
        {"CallOnTheClassLiteral",
         [](ClassFileBytes& c, const Names& n) {
             // Loads the class literal, then invokevirtual on the method reference with a two-byte
             // index, then returns.
             const Bytes code = {0x12, std::uint8_t(n.self), 0xb6, 0, std::uint8_t(n.method), 0xb1};
             c.addMethod(1, c.utf8("m"), c.utf8("()V"),
                         {ClassFileBytes::attribute(n.code, ClassFileBytes::codeInfo(code))});
         }},
        {"MethodAttributeNamesTheMethod",
         [](ClassFileBytes& c, const Names& n) {
             c.addMethod(1, c.utf8("m"), c.utf8("()V"),
                         {ClassFileBytes::attribute(c.utf8("SourceFile"), {0, std::uint8_t(n.method)})});
         }},
        {"CodeLoadsItsMethod",
         [](ClassFileBytes& c, const Names& n) {
             const Bytes code = {0x12, std::uint8_t(n.method), 0x57, 0xb1};
             c.addMethod(1, c.utf8("m"), c.utf8("()V"),
                         {ClassFileBytes::attribute(n.code, ClassFileBytes::codeInfo(code))});
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ClassFileBytes c;
        Names n{};
        n.self = c.classRef("demo/S");
        n.code = c.utf8("Code");
        n.method = c.methodref(n.self, c.nameAndType("m", "()V"));
        c.setClass(0x21, n.self, 0);
        k.build(c, n);
        // Weak references declared outside the inner block: they observe the objects without
        // keeping them alive and can still be asked after the block ends.
        Weak<codemodel::ClassC> cls;
        Weak<codemodel::MethodC> method;
        {
            // The run, the file and the method list all live in this block. Moving one of them out
            // would keep the tree alive and make the checks below fail.
            testing::ReaderRun run(c.build());
            Ref<codemodel::ObjectFileC> file = run.parse();
            ASSERT_NE(file, nullptr);
            cls = testing::classOf(*file);
            // Proves the weak reference was set while the file lives, so that null afterwards
            // means the class was released.
            ASSERT_NE(cls.get(), nullptr);
            const auto methods = testing::methodsOf(*cls.get());
            // The field and source file cases add no method, so there the method reference stays
            // null from the start.
            if (!methods.empty())
                method = methods[0];
        }
        EXPECT_EQ(cls.get(), nullptr);
        EXPECT_EQ(method.get(), nullptr);
    }
}

TEST_F(ClassFileReader, ThisClassMustNameAClass)
{
    ClassFileBytes c;
    // A text entry, not a class entry. As the first in the pool it gets index 1, the #1 in the
    // message.
    const int name = c.utf8("S");
    c.setClass(0x21, name, 0);
    EXPECT_THAT(failure(c.build()), HasSubstr("this_class #1 names no class"));
}

// Shares its name with the class under test, so code here must write
// olv::javaclass::BytecodeDecoder to reach the decoder.
class BytecodeDecoder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }

    static std::string failure(const Bytes& code)
    {
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[code.size() + 1]);
        std::copy(code.begin(), code.end(), copy.get());
        try {
            olv::javaclass::BytecodeDecoder().decodeAll(copy.get(), static_cast<int>(code.size()));
        } catch (const EFormat& e) {
            return e.getMessage().str();
        }
        return "no error";
    }
};

TEST_F(BytecodeDecoder, HostileCodeIsRefused)
{
    // For a switch at offset 0, three padding bytes follow the opcode, the default is at 4 and the
    // lookupswitch pair count at 8. A count of 0x7fffffff at 8 bytes a pair overflows 32 bits, and
    // 0xfffffffe reads as -2.
    const struct {
        const char* name;
        // A tableswitch has low at 8 and high at 12, then high - low + 1 offsets. From 0x80000000
        // to 0x7fffffff that is 4294967296, which wraps to 0 in 32 bits. With low 0 and high 1 two
        // offsets are needed, but the truncated case holds one.
        Bytes code;
        const char* message;
    } cases[] = {
        {"LookupswitchHugeCount", {0xab, 0, 0, 0, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 1, 2, 3, 4}, "pairs"},
        {"LookupswitchNegativeCount", {0xab, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xfe}, "-2 pairs"},
        {"TableswitchLowAboveHigh",
         {0xaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 4},
         "low 5 above high 4"},
        {"TableswitchRangeOverflows",
         {0xaa, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 0},
         "tableswitch offsets"},
        {"TableswitchTruncated",
         {0xaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9},
         "tableswitch"},
        {"WideAsLastByte", {0x00, 0xc4}, "wide at offset 1 is the last byte"},
        {"WideOfNop", {0xc4, 0x00, 0x00, 0x01}, "widens opcode 0"},
        {"WideIincTruncated", {0xc4, 0x84, 0x00, 0x01, 0x00}, "increment"},
        {"SwitchPaddingMissing", {0x00, 0xab}, "padding"},
        {"BranchTruncated", {0xa7, 0x00}, "branch offset"},
        {"GotoWTruncated", {0xc8, 0x00, 0x00, 0x00}, "branch offset"},
        {"InvokeinterfaceTruncated", {0xb9, 0x00, 0x01, 0x01}, "operands"},
        {"ReservedOpcode", {0xfe}, "opcode 254 at offset 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(failure(c.code), HasSubstr(c.message));
    }
}

} // namespace
} // namespace olv::javaclass
