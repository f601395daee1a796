// Code discovery over fragments nasm assembles into a hand-built image: padding runs, rejected
// candidates, code blocks, references from relocated pointers, thunk tables, switch tables,
// function-pointer arrays, exception frames with their unwind maps, virtual tables, strings and
// small variables, each found by one ensureAnalyzed.
#include "native/tests/DiscoveryFixture.h"

#include "platform/runtime/RecordTypes.h"

#include <gtest/gtest.h>

namespace olv::native {
namespace {

using testing::DiscoveryImage;
using testing::listHolds;
using testing::typeText;
using testing::variableName;

class PeDiscovery : public ::testing::Test {
protected:
    // Registration happens once for the suite, while each test assembles an image of its own, so
    // no analysis result carries over from one test to the next.
    static void SetUpTestSuite() { testing::registerModel(); }
};

// A function with evidence of compiled code and nothing else.
std::string frame(const std::string& label, const std::string& body = std::string())
{
    // The body goes in as it is, so one that is not empty must end in a newline or its last
    // instruction runs into "pop ebp". With an empty body the function is five bytes long: 1 for
    // push ebp, 2 for mov ebp, esp, 1 for pop ebp and 1 for ret.
    return label + ": push ebp\nmov ebp, esp\n" + body + "pop ebp\nret\n";
}

TEST_F(PeDiscovery, PaddingUpToARelocationTargetIsOneRun)
{
    DiscoveryImage image;
    // Five bytes of 0xCC put f at 0x1005. In these tests an R_ label stands directly before a
    // dword that holds an address, and a D_ label directly after an instruction whose last four
    // bytes are one.
    image.assemble("times 5 db 0xCC\n" + frame("f") + "\n.rdata\nR_p: dd f\n");
    image.analyze();
    const PagePE* page = image.b.file->getPage(0x1000, false);
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->getObjects().empty());
    auto* padding = asKindOf<ObjectMemoryPadding>(page->getObjects().front().get());
    ASSERT_TRUE(padding);
    EXPECT_EQ(padding->getStart(), 0x1000u);
    EXPECT_EQ(padding->getLength(), 5u);
    EXPECT_EQ(padding->getFill(), 0xCC);
    auto* f = image.objectAt<MethodPE>("f");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getName().str(), "fn_1");
    EXPECT_EQ(image.b.file->getAnalysisState(), 0);
}

TEST_F(PeDiscovery, RejectedCandidateLeavesNoGapInTheNumbers)
{
    DiscoveryImage image;
    // The bytes at bad are 90, 8B 41 00 and C3. The middle instruction is mov eax, [ecx] with a
    // displacement byte of zero, which the usual two-byte form 8B 01 does without.
    image.assemble("bad: nop\ndb 0x8B, 0x41, 0x00\nret\n" + frame("good") +
                   "\n.rdata\nR_a: dd bad\nR_b: dd good\n");
    image.analyze();
    EXPECT_FALSE(image.objectAt<MethodPE>("bad"));
    auto* data = image.objectAt<StaticObjectPE>("bad");
    ASSERT_TRUE(data);
    // The rejected bytes stay accounted for: one data object covers all 1 + 3 + 1 = 5 of them, up
    // to where good starts.
    EXPECT_EQ(data->getSize(), image.at("good") - image.at("bad"));
    EXPECT_TRUE(data->getDescriptor());
    auto* good = image.objectAt<MethodPE>("good");
    ASSERT_TRUE(good);
    // bad lies first in address order, so good would be fn_2 if a rejected candidate used up a
    // number.
    EXPECT_EQ(good->getName().str(), "fn_1");
}

TEST_F(PeDiscovery, FunctionOnlyJumpsReachIsACodeBlock)
{
    DiscoveryImage image;
    // Only f has a pointer in .rdata and a frame of its own; the single way to g is the jmp, and
    // the int3 keeps g from starting directly behind it.
    image.assemble("f: push ebp\nmov ebp, esp\nmov eax, 2\npop ebp\njmp g\nint3\ng: mov eax, 1\nret\n"
                   "\n.rdata\nR_f: dd f\n");
    image.analyze();
    auto* f = image.objectAt<MethodPE>("f");
    auto* g = image.objectAt<MethodPE>("g");
    ASSERT_TRUE(f);
    ASSERT_TRUE(g);
    EXPECT_EQ(f->getName().str(), "fn_1");
    // Blocks and functions share one count: f has taken 1, so g gets 2.
    EXPECT_EQ(g->getName().str(), "block_fn_2");
    EXPECT_EQ(g->getCallType(), MethodPE::kCallIrregular);
    EXPECT_FALSE(g->getParams());
    EXPECT_TRUE(listHolds(g->getJumps(), f));

    // A handler keeps its name and call type.
    g->setName("handler");
    g->setCallType(MethodPE::kCallHandler);
    // Who reaches g has not changed since the analysis, so only the name and call type set above
    // can keep this second run from making it a block again.
    CodeDiscovery(image.b.file.get()).renameBlocks();
    EXPECT_EQ(g->getName().str(), "handler");
    EXPECT_EQ(g->getCallType(), MethodPE::kCallHandler);
    EXPECT_EQ(f->getName().str(), "fn_1");
}

TEST_F(PeDiscovery, RelocatedPointersInsideAFunctionAreReferences)
{
    DiscoveryImage image;
    // Three operands lead to three kinds of target: data in .rdata, another function, and
    // 0x409000, which is 0x9000 above the base 0x400000 and has nothing mapped at it.
    image.assemble(frame("f", "mov eax, [data]\nD_1:\npush g\nD_2:\nmov ecx, [0x409000]\nD_3:\n") +
                   frame("g") + "\n.rdata\ndata: dd 7\n");
    image.analyze();
    auto* f = image.objectAt<MethodPE>("f");
    auto* g = image.objectAt<MethodPE>("g");
    auto* data = image.objectAt<StaticObjectPE>("data");
    ASSERT_TRUE(f);
    ASSERT_TRUE(g);
    ASSERT_TRUE(data);
    // Every link is kept at both ends: the target lists f, and f lists the target among its
    // externals. A change that records one side alone fails here.
    EXPECT_TRUE(listHolds(g->getReferences(), f));
    EXPECT_TRUE(listHolds(data->getReferrers(), f));
    EXPECT_TRUE(listHolds(f->getExternals(), g));
    EXPECT_TRUE(listHolds(f->getExternals(), data));
    bool unknown = false;
    // If f has no externals at all, the flag stays false and the expectation below reports it,
    // without a null list being read.
    if (const ObjectGroup* externals = f->getExternals())
        for (int i = 0; i < externals->size(); ++i)
            if (auto* value = asKindOf<HexInteger>(testing::linked(externals->get(i))))
                unknown |= static_cast<std::uint32_t>(value->intValue()) == 0x9000u;
    EXPECT_TRUE(unknown) << "a pointer to nothing known is kept as its address";
    // Nothing is made in the unmapped bytes it points at.
    const PagePE* unmapped = image.b.file->getPage(0x9000, false);
    EXPECT_TRUE(!unmapped || unmapped->getObjects().empty());
}

TEST_F(PeDiscovery, FiveThunksAreOneJumpTable)
{
    DiscoveryImage image;
    std::string thunks = "t:\n";
    // The slots run from 0x402F00 to 0x402F10, four bytes apart, one for each of the five names
    // imported below.
    for (int i = 0; i < 5; ++i)
        thunks += "jmp [" + std::to_string(0x402F00 + 4 * i) + "]\nD_" + std::to_string(i) + ":\n";
    image.assemble(frame("f") + thunks);
    image.imports({"A", "B", "C", "D", "E"});
    image.analyze();
    auto* table = image.objectAt<JumpTable>("t");
    ASSERT_TRUE(table);
    // Each jmp [address] takes six bytes, two of opcode and four of address, so five of them make
    // 30.
    EXPECT_EQ(table->getLength(), 30u);
    EXPECT_EQ(table->getEntrySize(), 6u);
    ASSERT_GE(table->size(), 6);
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
        // Element 0 is not one of the imports, which is why five thunks need at least six elements
        // and thunk i is read at i + 1.
        auto* import = asKindOf<MethodPEImport>(table->get(i + 1));
        ASSERT_TRUE(import) << i;
        EXPECT_EQ(import->getName().str(), names[i]);
    }
    ASSERT_TRUE(image.b.file->getJumpTables());
    EXPECT_EQ(image.b.file->getJumpTables()->size(), 1);
}

TEST_F(PeDiscovery, SwitchTableEndsItsFunction)
{
    DiscoveryImage image;
    // cmp eax, 2 followed by ja lets only the indices 0, 1 and 2 through, which matches the three
    // dwords at tbl. The table lies in the code itself, between the jump and the cases.
    image.assemble(
        "f: push ebp\nmov ebp, esp\nmov eax, [ebp+8]\ncmp eax, 2\nja done\njmp [tbl + eax*4]\nD_j:\n"
        "tbl:\nR_0: dd c0\nR_1: dd c1\nR_2: dd c2\n"
        "c0: mov eax, 1\njmp done\nc1: mov eax, 2\njmp done\nc2: mov eax, 3\n"
        "done: pop ebp\nret\n");
    image.analyze();
    auto* f = image.objectAt<MethodPE>("f");
    auto* table = image.objectAt<StaticObjectPE>("tbl");
    ASSERT_TRUE(f);
    ASSERT_TRUE(table);
    // The size counts only the bytes in front of the table, although the cases and the epilogue at
    // done come after it.
    EXPECT_EQ(f->getSize(), image.at("tbl") - image.at("f"));
    EXPECT_EQ(table->getSize(), 12u);
    EXPECT_EQ(typeText(table), "SwitchTable");
    EXPECT_TRUE(listHolds(table->getReferrers(), f));
}

TEST_F(PeDiscovery, RegisterJumpThroughARelocatedTableIsASwitch)
{
    DiscoveryImage image;
    // The jump goes through a register and carries no address. The table shows only in the
    // relocated operand at D_t, which is added to an index that shl eax, 2 has scaled to four
    // bytes an entry.
    image.assemble(
        "f: push ebp\nmov ebp, esp\ncmp dword [ebp+8], 2\nja done\nmov eax, [ebp+8]\nshl eax, 2\n"
        "add eax, tbl\nD_t:\nmov eax, [eax]\njmp eax\n"
        "c0: mov eax, 1\njmp done\nc1: mov eax, 2\njmp done\nc2: mov eax, 3\ndone: pop ebp\nret\nend:\n"
        "\n.rdata\ntbl:\nR_0: dd c0\nR_1: dd c1\nR_2: dd c2\n");
    image.analyze();
    auto* f = image.objectAt<MethodPE>("f");
    auto* table = image.objectAt<StaticObjectPE>("tbl");
    ASSERT_TRUE(f);
    ASSERT_TRUE(table);
    EXPECT_EQ(typeText(table), "SwitchTable");
    EXPECT_EQ(table->getSize(), 12u);
    // The cases the table leads to are the function's own code, not blocks of their own.
    EXPECT_EQ(f->getSize(), image.at("end") - image.at("f"));
    // Labels are kept as offsets from the function's start, hence the subtraction. The label done
    // counts too: it is not in the table, but the jumps in the code lead to it.
    for (const char* label : {"c0", "c1", "c2", "done"}) {
        EXPECT_FALSE(image.objectAt<MethodPE>(label)) << label;
        ASSERT_TRUE(f->getLabels());
        EXPECT_TRUE(f->getLabels()->contains(image.at(label) - image.at("f"))) << label;
    }
}

TEST_F(PeDiscovery, ThreePointersToFunctionsAreAFunctionPointerArray)
{
    DiscoveryImage image;
    // f1 also reads after, so the text behind the third pointer has a reference of its own, and
    // the array has to end 12 bytes in.
    image.assemble(frame("f1", "mov eax, [tbl]\nD_1:\nmov eax, [after]\nD_2:\n") + frame("f2") + frame("f3") +
                   "\n.rdata\ntbl:\nR_1: dd f1\nR_2: dd f2\nR_3: dd f3\nafter: db \"text\", 0\n");
    image.analyze();
    auto* table = image.objectAt<StaticObjectPE>("tbl");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getSize(), 12u);
    auto* pointer = asKindOf<VariablePEFunction>(table->getDescriptor());
    ASSERT_TRUE(pointer);
    // The name comes from the first entry: "ptr_" and then fn_1, the name f1 was given.
    EXPECT_EQ(pointer->getName().str(), "ptr_fn_1");
    EXPECT_EQ(pointer->getTarget(), image.objectAt<MethodPE>("f1"));
    auto* array = dynamic_cast<TypeArray*>(pointer->getType());
    ASSERT_TRUE(array);
    EXPECT_EQ(array->getCount(), 3);
}

TEST_F(PeDiscovery, ExceptionFrameNamesItsHandlerAndUnwindActions)
{
    DiscoveryImage image;
    // The chain runs from code to data: fn pushes the address of stub, stub loads the address of
    // frame, and the third dword of frame points to unwind. The 3 in frame equals the number of
    // pairs in unwind. The two pops in fn take the two pushed dwords off the stack again.
    image.assemble(frame("fn", "push -1\npush stub\nD_1:\npop ecx\npop ecx\n") + frame("act1") +
                   frame("act2") + frame("act3") + "stub: mov eax, frame\nD_2:\njmp fn\n" +
                   "\n.rdata\nframe: dd 0x19930520, 3\nR_u: dd unwind\ndd 0, 0, 0, 0, 0\n"
                   "unwind: dd -1\nR_a1: dd act1\ndd 0\nR_a2: dd act2\ndd 1\nR_a3: dd act3\n");
    image.analyze();
    auto* frameObject = image.objectAt<StaticObjectPE>("frame");
    auto* unwind = image.objectAt<StaticObjectPE>("unwind");
    ASSERT_TRUE(frameObject);
    ASSERT_TRUE(unwind);
    EXPECT_EQ(variableName(frameObject), "exception_frame_1");
    EXPECT_EQ(typeText(frameObject), "ExceptionFrame");
    EXPECT_EQ(variableName(unwind), "exception_block_1");
    EXPECT_EQ(typeText(unwind), "ExceptionBlocks");
    auto* stub = image.objectAt<MethodPE>("stub");
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->getName().str(), "exception_handler_1");
    EXPECT_EQ(stub->getCallType(), MethodPE::kCallHandler);
    // The last number of a name is the index of the action's dword in unwind. The pairs are (-1,
    // act1), (0, act2) and (1, act3), so the pointers stand at dwords 1, 3 and 5.
    const std::pair<const char*, const char*> actions[] = {
        {"act1", "exception_block_1_1"}, {"act2", "exception_block_1_3"}, {"act3", "exception_block_1_5"}};
    for (const auto& [label, name] : actions) {
        auto* action = image.objectAt<MethodPE>(label);
        ASSERT_TRUE(action) << label;
        EXPECT_EQ(action->getName().str(), name);
        EXPECT_EQ(action->getCallType(), MethodPE::kCallHandler);
    }
}

TEST_F(PeDiscovery, PurecallTablesAreVirtualTablesSharingAnInterface)
{
    DiscoveryImage image;
    // Both tables begin with pc and go on with a method of their own. user stores each table's
    // address at [ecx], the way a constructor sets an object's table pointer.
    image.assemble(frame("pc") + frame("m1") + frame("m2") +
                   frame("user", "mov dword [ecx], vt1\nD_1:\nmov dword [ecx], vt2\nD_2:\n") +
                   "\n.rdata\nvt1:\nR_1: dd pc\nR_2: dd m1\nvt2:\nR_3: dd pc\nR_4: dd m2\n");
    // The export has to be there before the analysis runs, as nothing else in the image ties pc to
    // the name _purecall.
    image.b.file->addExport("_purecall", 1, image.at("pc"));
    image.analyze();
    std::vector<codemodel::InterfaceC*> interfaces;
    for (const char* label : {"vt1", "vt2"}) {
        SCOPED_TRACE(label);
        auto* object = image.objectAt<StaticObjectPE>(label);
        ASSERT_TRUE(object);
        auto* table = asKindOf<VariablePEVftable>(object->getDescriptor());
        ASSERT_TRUE(table) << (object->getDescriptor() ? object->getDescriptor()->toString().str() : "none");
        EXPECT_EQ(table->getName().str(), "vftable");
        ASSERT_TRUE(table->getNamespace());
        EXPECT_TRUE(table->getNamespace()->getName().str().starts_with("ClassAuto_"));
        ASSERT_TRUE(table->getInterface());
        interfaces.push_back(table->getInterface());
    }
    ASSERT_EQ(interfaces.size(), 2u);
    // The pointers are compared, so two separate interfaces with equal contents would fail.
    EXPECT_EQ(interfaces[0], interfaces[1]);
    EXPECT_EQ(interfaces[0]->getName().str(), "InterfaceAuto_1");
    auto* m1 = image.objectAt<MethodPE>("m1");
    ASSERT_TRUE(m1);
    EXPECT_FALSE(m1->hasStaticFlag());
}

TEST_F(PeDiscovery, StringAtARelocationTargetAndCodeThatIsNone)
{
    DiscoveryImage image;
    // The string lies in the code between two functions, and s and g are pushed in the same way,
    // so the operand cannot tell text from code. The first byte of g, 0x55, is also the letter U.
    image.assemble(frame("f", "push s\nD_1:\npush g\nD_2:\n") + "s: db \"Hello\", 0, 0, 0, 0\n" + frame("g"));
    image.analyze();
    auto* text = image.objectAt<StaticObjectPE>("s");
    ASSERT_TRUE(text);
    // Five letters and four zeros: the zeros up to g belong to the string and leave no gap before
    // the next function.
    EXPECT_EQ(text->getSize(), 9u);
    EXPECT_EQ(variableName(text), "string_1");
    auto* g = image.objectAt<MethodPE>("g");
    ASSERT_TRUE(g) << "push ebp; mov ebp, esp is no string";
    EXPECT_GT(g->getSize(), 0u);
}

TEST_F(PeDiscovery, TwoByteObjectIsAWord)
{
    DiscoveryImage image;
    // x is referenced as well and starts two bytes after w, which limits w to those two bytes.
    image.assemble(frame("f", "mov ax, [w]\nD_1:\nmov eax, [x]\nD_2:\n") +
                   "\n.rdata\n\n.data\nw: dw 5\nx: dd 7\n");
    image.analyze();
    auto* word = image.objectAt<StaticObjectPE>("w");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->getSize(), 2u);
    EXPECT_EQ(typeText(word), "word");
    EXPECT_TRUE(variableName(word).starts_with("static_"));
}

TEST_F(PeDiscovery, ThreeObjectsAtOneAddressAreVisitedOnce)
{
    DiscoveryImage image;
    image.assemble(frame("f") + frame("g"));
    ObjectFilePE& file = *image.b.file;
    // This call and the next two all name the address of f: an empty static object, the entry
    // point and an export.
    file.createStaticObject(image.at("f"), 0);
    file.setEntryPoint(image.at("f"));
    Ref<Object> alias = file.addExport("alias", 2, image.at("f"));
    file.ensureAnalyzed();
    auto* entry = image.objectAt<MethodPEExport>("f");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getSize(), image.at("g") - image.at("f"));
    auto* aliasMethod = asKindOf<MethodPE>(alias.get());
    ASSERT_TRUE(aliasMethod);
    bool child = false;
    // The alias is a method object of its own and has to link to the function at its address,
    // which may be any one of its children.
    for (int i = 0; i < aliasMethod->getChildCount(); ++i)
        child |= aliasMethod->getChild(i) == entry;
    EXPECT_TRUE(child) << "an export alias holds the function";
    // No pointer, call or jump leads to g; it merely follows the last byte of f.
    EXPECT_TRUE(image.objectAt<MethodPE>("g"));
}

TEST_F(PeDiscovery, OtherMachinesKeepTheReadersModel)
{
    DiscoveryImage image;
    image.assemble(frame("f"));
    // 0x8664 is the PE machine value for x64. The code bytes are the same as for x86, so a
    // function found here would mean the machine was not looked at.
    image.b.file->setMachine(0x8664);
    image.analyze();
    EXPECT_FALSE(image.objectAt<MethodPE>("f"));
    EXPECT_EQ(image.b.file->getAnalysisState(), 0);
}

TEST_F(PeDiscovery, MeasuresTexts)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        int end;
        int length;
    };
    // The sign tells the kind of text: a positive length counts the bytes of single-byte text, a
    // negative one those of two-byte text, and 0 means no text. Zeros at the end are counted, so
    // "Hello" with four of them gives 9, and a, b and a terminator as two-byte units give -6,
    // without the 0x90 behind them.
    const Case cases[] = {
        {{'H', 'e', 'l', 'l', 'o', 0, 0, 0, 0}, 9, 9},
        {{0x55, 0x8B, 0xEC}, 3, 0},
        {{'a', 0, 'b', 0, 0, 0, 0x90}, 7, -6},
        {{'a', 'b'}, 2, 0},
        {{'a', 0}, 2, 2},
        {{'a', 'b', 'c', 'd', 0x01}, 5, 4},
        {{'a', 'b', 0x01, 0, 0, 0}, 6, 0},
        {{'a', 'b', 'c'}, 3, 3},
        {{0x01, 'a'}, 2, 0},
    };
    // Text without a terminator depends on its length: abcd before 0x01 gives 4 and abc up to the
    // end gives 3, but ab gives 0. With a terminator a single letter is enough.
    for (const Case& c : cases)
        EXPECT_EQ(CodeDiscovery::measureString(c.bytes, c.end), c.length) << c.bytes.size();
}

} // namespace
} // namespace olv::native
