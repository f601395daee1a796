/*
 * Checks the image model piece by piece, without running code discovery. A test lays bytes into a
 * buffer, hands sections over them to an ObjectFilePE, then adds relocations, imports, exports or
 * methods and asks the look-ups for them. Bytes must be in place before the call that reads them,
 * such as addRelocationBlock or addAddressTable. Addresses are mostly relative to the image base;
 * the dwords stored in the image, and the arguments of findStaticObject and getStaticVariable,
 * include the base 0x400000.
 */
#include "native/PEModelFilters.h"
#include "native/X86Instructions.h"
#include "native/tests/PeModelFixture.h"

#include "platform/runtime/RecordTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::native {
namespace {

using testing::ImageBuilder;

class PeModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }

    // Turns a list into its printed forms, so that one comparison checks order, kind and contents
    // together. A null entry becomes "(none)" and does not stop the test.
    static std::vector<std::string> texts(const std::vector<Ref<Object>>& objects)
    {
        std::vector<std::string> out;
        for (const auto& o : objects)
            out.push_back(o ? o->toString().str() : "(none)");
        return out;
    }
    // Builds a table whose import i has its slot at slotStart + 4 * i. The descriptor takes child
    // 0, so that import is child i + 1, a shift the tests below rely on.
    static Ref<ImportTable> importTable(ObjectFilePE& file, std::uint32_t slotStart, int imports)
    {
        auto table = make<ImportTable>();
        table->setDictionary(file.getDictionary());
        table->setName("KERNEL32.dll");
        table->setSlotStart(slotStart);
        table->addChild(make<ObjectString>("descriptor").get());
        for (int i = 0; i < imports; ++i) {
            auto import = make<MethodPEImport>();
            import->setOwner(&file);
            import->initByOrdinal("KERNEL32_" + String::valueOf(i + 1), {});
            table->addChild(import.get());
        }
        // The table goes to the file only once its slot start and all its imports are set.
        file.addImportTable(table.get());
        return table;
    }
};

TEST_F(PeModel, SecondCodeSectionExtendsOrStandsApart)
{
    // .text ends at 0x2000. A section in the same block extends it when it starts there or less
    // than a page later, as 0x2FFF does; a gap of a full page at 0x3000, another file offset or a
    // start before .text keeps it apart.
    const struct {
        std::uint32_t start;
        bool sameBlock;
        bool extends;
    } cases[] = {{0x2000, true, true},
                 {0x2FFF, true, true},
                 {0x3000, true, false},
                 {0x2000, false, false},
                 {0x0800, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ImageBuilder b;
        b.file->setTextSection(b.section(0x1000, 0x1000, 0x1000));
        // The same block: the section lies at the same file-to-address offset as .text.
        b.file->addCodeSection(b.section(c.start, 0x100, c.sameBlock ? c.start : 0x200));
        // An extended range reaches from 0x1000 to the new section's end, gap included: a start of
        // 0x2FFF gives 0x2FFF + 0x100 - 0x1000 = 0x20FF.
        EXPECT_EQ(b.file->getCodeRange()->size == c.start + 0x100 - 0x1000, c.extends);
        EXPECT_EQ(b.file->getExtraCodeRanges().size(), c.extends ? 0u : 1u);
        // Whichever way the section was taken in, its last byte has to count as code.
        EXPECT_TRUE(b.file->isCodeAddress(c.start + 0xFF));
    }
}

TEST_F(PeModel, ExtraCodeRangesTranslateThroughTheirOwnBytes)
{
    ImageBuilder b;
    // Three different byte values in three places show by the value read where a look-up landed.
    b.put(0x1000, {0x90});
    b.put(0x200, {0xC3}); // the extra section's bytes lie at file offset 0x200
    b.put(0x5000 - 0x4000 + 0x1000, {0xCC});
    b.file->setTextSection(b.section(0x1000, 0x800, 0x1000));
    b.file->addCodeSection(b.section(0x5000, 0x100, 0x200));
    // The bytes of 0x5000 lie at offset 0x200, in front of those of .text. Translating with the
    // offset of .text would miss them.
    ASSERT_TRUE(b.file->getPointer(0x5000));
    EXPECT_EQ(*b.file->getPointer(0x5000), 0xC3);
    EXPECT_EQ(b.file->toAddress(b.file->getPointer(0x5000)), 0x5000u);
}

TEST_F(PeModel, AddressesTranslateOnlyWhenAllBytesAreHeld)
{
    // In the buffer the sections lie back to back, so a read across a section's end would still
    // hit valid memory. Only the check against the section can refuse it: 0x1FFC + 4 ends exactly
    // at 0x2000 and passes, 0x1FFE + 4 does not.
    ImageBuilder b = ImageBuilder::standard();
    const struct {
        std::uint32_t address;
        std::uint32_t length;
        bool held;
    } cases[] = {
        {0x10, 1, false}, // the image header lies in no section
        {0x1000, 4, true},       {0x1FFC, 4, true},  {0x1FFE, 4, false}, {0x1FFE, 2, true},
        {0x2FFF, 1, true},       {0x3FFE, 4, false}, {0x4000, 1, false}, {0xFFFFFFFF, 1, false},
        {0x1000, 0x2000, false}, // a read never runs on into the next section
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::uint8_t* p = b.file->getPointer(c.address, c.length);
        EXPECT_EQ(p != nullptr, c.held);
        if (p) {
            EXPECT_EQ(b.file->toAddress(p), c.address);
        }
    }
    const std::uint8_t outside = 0;
    // Address 0 stands for "not in the image" when a pointer lies in none of the sections' bytes.
    EXPECT_EQ(b.file->toAddress(&outside), 0u);
    // The header's page is a data page without section data.
    PagePE* header = b.file->getPage(0x10, true);
    ASSERT_TRUE(header);
    EXPECT_TRUE(asKindOf<DataPagePE>(header));
    EXPECT_FALSE(header->getSectionData());
}

TEST_F(PeModel, PagesAreMadeByKindAndNamed)
{
    ImageBuilder b = ImageBuilder::standard();
    // With false a page is only looked up, never made, so the same address gives null here and a
    // page on the next line.
    EXPECT_EQ(b.file->getPage(0x1234, false), nullptr);
    EXPECT_EQ(b.file->getPage(0x1234, true)->toString(), "1000");
    EXPECT_EQ(b.file->getPage(0x2010, true)->toString(), "2000 Data Read-Only");
    EXPECT_EQ(b.file->getPage(0x3010, true)->toString(), "3000 Data");
    // The image size is 0x10000, so this is the first address past it.
    EXPECT_EQ(b.file->getPage(0x10000, true), nullptr) << "beyond the image and no code";
    EXPECT_TRUE(isCodePage(b.file->getPage(0x1000, false)));
    EXPECT_FALSE(isCodePage(b.file->getPage(0x2000, false)));
    EXPECT_EQ(b.file->toString(), "Code");
}

TEST_F(PeModel, RelocationBlocksKeepTheirEntriesAndMarkTheirTargets)
{
    ImageBuilder b = ImageBuilder::standard();
    b.put32(0x3010, ImageBuilder::kBase + 0x1020);
    b.put32(0x3020, ImageBuilder::kBase + 0x1010);
    b.put32(0x3030, ImageBuilder::kBase + 0x20000); // beyond the image size
    // Each entry holds type 3 in its high four bits and an offset in the low twelve: 0x3020 marks
    // the dword at 0x3020, which points to 0x1010.
    const std::uint16_t entries[] = {0x3020, 0x0000, 0x3010, 0x3030, 0x0000};
    b.file->addRelocationBlock(0x3000, entries);
    PagePE* page = b.file->getPage(0x3000, false);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->getRelocations(), (std::vector<std::uint16_t>{0x3020, 0x0000, 0x3010, 0x3030}))
        << "the type-0 entry in the middle stays, the last one is dropped";
    EXPECT_EQ(b.file->getPage(0x1000, false)->getRelocTargets(), (std::vector<std::uint16_t>{0x10, 0x20}));
    // The word at 0x3030 points past the image and marks no target, yet the place itself still
    // counts as relocated.
    for (std::uint32_t at : {0x3010u, 0x3020u, 0x3030u})
        EXPECT_TRUE(b.file->hasRelocationAt(at)) << at;
    EXPECT_FALSE(b.file->hasRelocationAt(0x3000)) << "a type-0 entry is no relocation";
    EXPECT_TRUE(b.file->isRelocationTarget(0x1010));
    EXPECT_FALSE(b.file->isRelocationTarget(0x1011));

    // A second block for the same page, its entries out of order.
    b.put32(0x3008, ImageBuilder::kBase + 0x1030);
    // These two targets arrive as 0x30 and then 0x08, so the list checked below is in order only
    // if it is sorted again after the second block.
    b.put32(0x3004, ImageBuilder::kBase + 0x1008);
    const std::uint16_t more[] = {0x3008, 0x3004};
    b.file->addRelocationBlock(0x3000, more);
    EXPECT_EQ(page->getRelocations().size(), 6u);
    for (std::uint32_t at : {0x3004u, 0x3008u, 0x3010u, 0x3020u})
        EXPECT_TRUE(b.file->hasRelocationAt(at)) << at;
    EXPECT_EQ(b.file->getPage(0x1000, false)->getRelocTargets(),
              (std::vector<std::uint16_t>{0x08, 0x10, 0x20, 0x30}));
}

TEST_F(PeModel, NextRelocationsRunOnOverFollowingPagesOnly)
{
    ImageBuilder b = ImageBuilder::standard();
    b.file->setRelocSection(b.section(0x5000, 0x10, 0x0));
    // All three dwords point eight bytes past themselves, but only the first two pages get a
    // relocation block, so the one at 0x3100 must stay unnoticed.
    for (std::uint32_t at : {0x1100u, 0x2100u, 0x3100u})
        b.put32(at, ImageBuilder::kBase + at + 8);
    for (std::uint32_t page : {0x1000u, 0x2000u}) {
        const std::uint16_t entry[] = {0x3100};
        b.file->addRelocationBlock(page, entry);
    }
    EXPECT_EQ(b.file->nextRelocation(0x1000), 0x1100);
    // The search starts after the given address: 0x1100 is relocated itself and is not returned
    // again.
    EXPECT_EQ(b.file->nextRelocation(0x1100), 0x2100) << "on the next page";
    EXPECT_EQ(b.file->nextRelocation(0x2100), -1) << "page 3 has no block but exists through no target";
    EXPECT_EQ(b.file->nextRelocationTarget(0x1000), 0x1108);
    EXPECT_EQ(b.file->nextRelocationTarget(0x1108), 0x2108);
    EXPECT_EQ(b.file->nextRelocationTarget(0x2108), -1);
    EXPECT_EQ(b.file->nextRelocationTarget(0x7000), -1) << "no page";
}

TEST_F(PeModel, RelocationWordsThatLeaveTheBytesReadNothing)
{
    ImageBuilder b(0x3800); // .data holds 0x800 of its 0x1000 bytes
    b.file->setTextSection(b.section(0x1000, 0x1000, 0x1000));
    b.file->setDataSection(b.section(0x3000, 0x1000, 0x3000));
    b.put32(0x1FFC, ImageBuilder::kBase + 0x1000);
    // In a page that is also the end of .text, the dwords at 0xFFE and 0xFFD run past the section.
    // The one at 0xFFC fits and points to 0x1000, which is offset 0 of the page. The last entry
    // has another type and offset 0xFFF.
    const std::uint16_t entries[] = {0x3FFE, 0x3FFD, 0x3FFC, 0xAFFF};
    b.file->addRelocationBlock(0x1000, entries);
    EXPECT_EQ(b.file->getPage(0x1000, false)->getRelocTargets(), (std::vector<std::uint16_t>{0x000}))
        << "only the whole dword at 0xFFC is read";
    // Offset 0x900 lies inside the stated size of .data but behind the 0x800 bytes held.
    const std::uint16_t past[] = {0x3900};
    b.file->addRelocationBlock(0x3000, past);
    EXPECT_TRUE(b.file->hasRelocationAt(0x3900)) << "kept, though its word is not held";
    EXPECT_EQ(b.file->getPage(0x3000, false)->getRelocTargets().size(), 0u);
    const std::uint16_t unmapped[] = {0x3000};
    b.file->addRelocationBlock(0x8000, unmapped);
    EXPECT_FALSE(b.file->hasRelocationAt(0x8000)) << "a block for a page without bytes is ignored";
}

TEST_F(PeModel, FindObjectAtLooksBackToEarlierPages)
{
    ImageBuilder b = ImageBuilder::standard();
    // .text is moved to cover the first three pages, so that all of them can hold methods.
    b.file->setTextSection(b.section(0x0, 0x3000, 0x0));
    Ref<MethodPE> first = b.file->newMethod(String(), 0x100);
    first->setSize(0x20);
    ASSERT_TRUE(b.file->addMethod(first.get()));
    Ref<MethodPE> second = b.file->newMethod(String(), 0x180);
    ASSERT_TRUE(b.file->addMethod(second.get()));
    // Page 2 is made and page 1 left out, which gives the look-up a hole to step over.
    b.file->getPage(0x2000, true);
    const struct {
        std::uint32_t address;
        const Object* found;
    } cases[] = {{0x50, nullptr},       {0x100, first.get()},   {0x110, first.get()},
                 {0x180, second.get()}, {0xFFF, second.get()},  {0x1000, nullptr}, // page 1 was never made
                 {0x1FFF, nullptr},     {0x2000, second.get()}, {0x2500, second.get()}};
    // The nearest object at or before the address is found, even one that does not cover it:
    // second has size 0 and is still the answer for 0xFFF. At 0x2000 the search steps from the
    // empty page 2 past the missing page 1 back to page 0.
    for (const auto& c : cases)
        EXPECT_EQ(b.file->findObjectAt(c.address), c.found) << std::hex << c.address;
    // With page 1 made (empty), page 2 reaches back to it and finds nothing.
    b.file->getPage(0x1000, true);
    EXPECT_EQ(b.file->findObjectAt(0x2500), nullptr);
    EXPECT_EQ(texts(b.file->getPage(0, false)->getObjects()),
              (std::vector<std::string>{"0x100   - 0x20 fn_1()", "0x180   - 0x0 fn_2()"}));
}

TEST_F(PeModel, ImportSlotsAreFoundByAnyOfTheirBytes)
{
    ImageBuilder b = ImageBuilder::standard();
    EXPECT_EQ(b.file->getImportAt(0x2000), nullptr) << "no tables yet";
    Ref<ImportTable> table = importTable(*b.file, 0x2100, 3);
    const struct {
        std::uint32_t address;
        // Three slots of four bytes cover 0x2100 to 0x210B, so 0x210B still belongs to slot 2 and
        // 0x210C to none.
        int slot; // -1: none
    } cases[] = {{0x20FD, -1}, {0x20FF, -1}, {0x2100, 0}, {0x2103, 0},
                 {0x2104, 1},  {0x2108, 2},  {0x210B, 2}, {0x210C, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        MethodPEImport* found = b.file->getImportAt(c.address);
        EXPECT_EQ(found, c.slot < 0 ? nullptr : table->getChild(c.slot + 1));
    }
    // The general look-ups agree with getImportAt: 0x2104 is slot 1 and therefore child 2.
    EXPECT_EQ(b.file->getCodeObjectAt(0x2104), table->getChild(2));
    EXPECT_EQ(b.file->resolveIndirectTarget(0x2108), table->getChild(3));
    EXPECT_EQ(table->getChild(1)->toString(), "KERNEL32_1()");
}

TEST_F(PeModel, AddressTablesCountOnlyOnceRecorded)
{
    ImageBuilder b = ImageBuilder::standard();
    for (std::uint32_t a : {0u, 0x1000u, 0x2000u, 0x2100u})
        EXPECT_FALSE(b.file->isInAddressTable(a));
    b.put32(0x2100, ImageBuilder::kBase + 0x1040);
    b.put32(0x2104, ImageBuilder::kBase + 0x1080);
    // Eight bytes make two entries. Both the bytes of the table and the addresses its entries
    // point to count as being in it.
    b.file->addAddressTable(0x2100, 8, false);
    for (std::uint32_t a : {0x2100u, 0x2107u, 0x1040u, 0x1080u})
        EXPECT_TRUE(b.file->isInAddressTable(a)) << a;
    EXPECT_FALSE(b.file->isInAddressTable(0x2108));
    // A table that claims more than the section holds stops at its end.
    b.file->addAddressTable(0x2FF8, 0x100000, true);
    // .rdata ends at 0x3000, so only two dwords can be read, yet an address inside the claimed
    // size still counts.
    EXPECT_TRUE(b.file->isInAddressTable(0x3000));
    EXPECT_EQ(b.file->getTableTargets().size(), 3) << "two entries, then two zero dwords as one target";
}

TEST_F(PeModel, CodeReferencesFollowAJump)
{
    ImageBuilder b = ImageBuilder::standard();
    // The target is the end of the jump plus its displacement: 0x1010 + 5 + 0x10 = 0x1025.
    b.put(0x1010, {0xE9, 0x10, 0x00, 0x00, 0x00}); // jmp 0x1025
    b.put(0x1FFD, {0xE9, 0x00, 0x00});             // cut by the section's end
    auto referrer = make<ObjectString>("r");
    b.file->addCodeReference(referrer.get(), 0x1010);
    // Only three of the jump's five bytes are left in the section, so there is no whole
    // displacement to follow.
    b.file->addCodeReference(referrer.get(), 0x1FFD);
    EXPECT_EQ(b.file->getReferrers(0x1010), referrer.get());
    // The referrer is recorded at the jump and again at the place it leads to.
    EXPECT_EQ(b.file->getReferrers(0x1025), referrer.get());
    auto other = make<ObjectString>("s");
    b.file->addCallReference(other.get(), 0x1010);
    // A single referrer is returned as it is; from the second on, a list takes its place, so
    // callers have to handle both forms.
    auto* both = dynamic_cast<VectorObject*>(b.file->getReferrers(0x1010));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->size(), 2);
}

TEST_F(PeModel, ExportsTakeThePageSlotOnceAndPrintTheirOrdinals)
{
    ImageBuilder b = ImageBuilder::standard();
    b.file->setEntryPoint(0x1000);
    Ref<Object> first = b.file->addExport("run", 1, 0x1040);
    // The second name for 0x1040 gets a method of its own, but the place on the page stays with
    // run.
    Ref<Object> alias = b.file->addExport("go", 2, 0x1040);
    Ref<Object> byOrdinal = b.file->addExport(String(), 7, 0x1080);
    // The entry point prints as ordinal -1, and an export without a name is called export_ and its
    // ordinal.
    EXPECT_EQ(texts(b.file->getPage(0x1000, false)->getObjects()),
              (std::vector<std::string>{"-1   0x001000  PEMain()", "1    0x001040  run()",
                                        "7    0x001080  export_7()"}))
        << "the alias stays off the page";
    auto* run = asKindOf<MethodPEExport>(first.get());
    ASSERT_TRUE(run);
    // Once a size is set, the text changes from ordinal and address to address and size.
    run->setSize(0x20);
    EXPECT_EQ(run->toString(), "0x1040  - 0x20 run()");
    EXPECT_EQ(asKindOf<MethodPEExport>(alias.get())->getExportName(), "go");
    EXPECT_TRUE(isExport(run));
    EXPECT_EQ(b.file->getGlobalNamespace()->getName(), "Global");
    // PEMain, run, go and export_7: the alias is in the namespace although it is not on the page.
    EXPECT_EQ(b.file->getGlobalNamespace()->getChildCount(), 4);
    // Far outside the code and the image: the method alone.
    Ref<Object> far = b.file->addExport("far", 9, 0x90000);
    EXPECT_TRUE(asKindOf<MethodPEExport>(far.get()));
    EXPECT_FALSE(b.file->getPage(0x90000, false));
}

TEST_F(PeModel, DecoratedExportsJoinTheirClass)
{
    ImageBuilder b = ImageBuilder::standard();
    // In this Microsoft C++ decoration Q is public, AE the thiscall convention, X a void result
    // and H an int parameter.
    Ref<Object> member = b.file->addExport("?draw@Shape@@QAEXH@Z", 3, 0x1100);
    auto* method = asKindOf<MethodPEExport>(member.get());
    ASSERT_TRUE(method);
    EXPECT_EQ(method->getFlagsPE() & 0xF00u, 0xF00u);
    EXPECT_EQ(method->getCallType(), 3);
    ASSERT_EQ(b.file->getNamedClasses()->size(), 1);
    // The class is made from the decorated name alone, and the method joins the very object that
    // the file lists.
    EXPECT_EQ(method->getNamespace(), b.file->getNamedClasses()->get(0));
    EXPECT_EQ(method->toString(), "3    0x001100  Shape::draw(int param_1)");
    EXPECT_TRUE(isExport(method));
    Ref<Object> plain = b.file->addExport("plain", 4, 0x1200);
    // An undecorated name leaves clear the bits that the decorated one sets in full.
    EXPECT_EQ(asKindOf<MethodPE>(plain.get())->getFlagsPE() & 0xF00u, 0u);
}

TEST_F(PeModel, DataExportsBecomeVariablesOnDataPages)
{
    ImageBuilder b = ImageBuilder::standard();
    // The decorated name is that of the virtual table of Shape, which lies in .rdata and so
    // becomes a variable instead of a method.
    Ref<Object> vtable = b.file->addExport("??_7Shape@@6B@", 5, 0x2040);
    auto* table = asKindOf<StaticObjectPE>(vtable.get());
    ASSERT_TRUE(table);
    auto* variable = asKindOf<VariablePEVftableExport>(table->getDescriptor());
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->getName(), "vftable");
    // The type is compared by address, so the variable has to use the shared array type and not an
    // equal copy.
    EXPECT_EQ(variable->getType(), ObjectFilePE::getDwordArrayType().get());
    EXPECT_EQ(variable->getOrdinal(), 5);
    EXPECT_EQ(variable->getExportName(), "??_7Shape@@6B@");
    EXPECT_EQ(b.file->getPage(0x2000, false)->getObjectAt(0x2040), table);

    Ref<Object> counter = b.file->addExport("counter", 6, 0x3010);
    auto* data = asKindOf<StaticObjectPE>(counter.get());
    ASSERT_TRUE(data);
    EXPECT_TRUE(asKindOf<VariablePEExport>(data->getDescriptor()));
    // This look-up and the next take the address with the image base added, while getMethodAt
    // takes it without.
    EXPECT_EQ(b.file->findStaticObject(ImageBuilder::kBase + 0x3010), data);
    EXPECT_EQ(b.file->getStaticVariable(ImageBuilder::kBase + 0x3010), data->getDescriptor());
    EXPECT_EQ(b.file->getMethodAt(0x3010), data) << "nothing in the code: the static object";
    const codemodel::NamespaceC* global = b.file->getGlobalNamespace();
    ASSERT_TRUE(global);
    EXPECT_EQ(global->getChild(global->getChildCount() - 1), data->getDescriptor())
        << "the variable replaces the method in its namespace";
    EXPECT_EQ(data->toString(), "0x3010  - 0     : 6    -- Empty Data Type -- counter");
}

TEST_F(PeModel, DataViewsSplitIntoDwordsAndATail)
{
    ImageBuilder b = ImageBuilder::standard();
    // Seven bytes are set and the eighth stays zero, which decides the last case below.
    b.put(0x3000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    const struct {
        std::uint32_t size;
        std::vector<std::string> children;
    } cases[] = {
        {3, {"00000000: 11 22 33                                         .\"3"}},
        {6, {"44332211", "6655"}},
        {8, {"44332211", "776655"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto object = make<StaticObjectPE>(b.file.get(), 0x3000, c.size, nullptr);
        Ref<VariableDataPE> view = object->createDataView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->getLength(), c.size);
        Ref<VectorObject> children = view->getChildren();
        ASSERT_EQ(children->size(), static_cast<int>(c.children.size()));
        // Up to three bytes there is no whole dword, so the view holds one binary child, of which
        // only the kind is checked.
        if (c.size > 3)
            EXPECT_EQ(texts(children->items()), c.children);
        else
            EXPECT_TRUE(asKindOf<ObjectBinary>(children->get(0)));
    }
    EXPECT_FALSE(make<StaticObjectPE>(b.file.get(), 0x3000, 0, nullptr)->createDataView());
    // At the end of the section only the bytes held are shown.
    auto last = make<StaticObjectPE>(b.file.get(), 0x3FFE, 8, nullptr);
    // The object claims eight bytes, but .data ends two bytes after 0x3FFE. For the same reason
    // there is no whole dword to read, and getDword answers -1.
    EXPECT_EQ(last->createDataView()->getLength(), 2u);
    EXPECT_EQ(last->getDword(0), -1);
}

TEST_F(PeModel, StringValuesStopAtTheObjectsSize)
{
    ImageBuilder b = ImageBuilder::standard();
    b.putText(0x3000, "ABCDEFGHIJKLMNOPQRST");
    b.put(0x3100, {'H', 0, 'i', 0, '!', 0, '?', 0, 0, 0});
    const struct {
        std::uint32_t start;
        std::uint32_t size;
        bool ascii;
        const char* value;
    } cases[] = {{0x3000, 10, true, "ABCDEFGHI"},
                 {0x3000, 30, true, "ABCDEFGHIJKLMNOPQRST"},
                 {0x3100, 6, false, "Hi"},
                 {0x3100, 10, false, "Hi!?"},
                 {0x3FFC, 30, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto variable = make<VariablePE>();
        variable->setName("string_1");
        variable->setType(ObjectFilePE::getCharArrayType(c.ascii));
        auto object = make<StaticObjectPE>(b.file.get(), c.start, c.size, variable);
        EXPECT_EQ(object->getValueText(), c.value);
    }
    // The types are shared, one object for each kind, so code may compare them by pointer. The two
    // character widths must stay apart.
    EXPECT_EQ(ObjectFilePE::getCharArrayType(true).get(), ObjectFilePE::getCharArrayType(true).get());
    EXPECT_NE(ObjectFilePE::getCharArrayType(true).get(), ObjectFilePE::getCharArrayType(false).get());
    EXPECT_EQ(ObjectFilePE::getSwitchTableType()->toString(), "SwitchTable");
    EXPECT_EQ(ObjectFilePE::getSwitchTableType().get(), ObjectFilePE::getSwitchTableType().get());
}

TEST_F(PeModel, PointerEntriesLeadToTheirObjects)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> target = b.file->newMethod("target", 0x1200);
    b.file->addMethod(target.get());
    b.put32(0x2000, ImageBuilder::kBase + 0x1200);
    // Both dwords hold the same value, so the relocation of the first is the only thing that makes
    // it a pointer.
    b.put32(0x2004, ImageBuilder::kBase + 0x1200); // not relocated: a plain number
    const std::uint16_t entries[] = {0x3000};
    b.file->addRelocationBlock(0x2000, entries);
    auto table = make<StaticObjectPE>(b.file.get(), 0x2000, 8, nullptr);
    EXPECT_EQ(table->getPointerTarget(0), target.get());
    EXPECT_EQ(table->getPointerTarget(1), nullptr);
    EXPECT_EQ(table->getTableMethod(0, false), target.get());
    // The relocated entry prints as the method it leads to, the other as a hexadecimal number.
    EXPECT_EQ(texts(table->createDataView()->getChildren()->items()),
              (std::vector<std::string>{target->toString().str(), "401200"}));
}

TEST_F(PeModel, MergedInterfacesGiveTheirNumberBack)
{
    ImageBuilder b = ImageBuilder::standard();
    // Each call makes new methods at the same addresses, 0x1000, 0x1010 and so on, so a merge has
    // to go by what the entries are and not by which objects they are.
    auto entries = [&](int count) {
        auto v = make<VectorObject>();
        for (int i = 0; i < count; ++i)
            v->add(b.file->newMethod(String(), 0x1000 + 0x10 * static_cast<std::uint32_t>(i)));
        return v;
    };
    Ref<codemodel::InterfaceC> first = b.file->createInterfaceFromVtable(*entries(2));
    EXPECT_EQ(first->getName(), "InterfaceAuto_1");
    EXPECT_EQ(first->getChildCount(), 2);
    Ref<codemodel::InterfaceC> same = b.file->createInterfaceFromVtable(*entries(2));
    EXPECT_EQ(same.get(), first.get());
    // The second interface took a number before it was merged into the first. The count is back at
    // 1, so the next new one becomes InterfaceAuto_2 and not 3.
    EXPECT_EQ(b.file->getAutoInterfaceCount(), 1);
    Ref<codemodel::InterfaceC> other = b.file->createInterfaceFromVtable(*entries(3));
    EXPECT_EQ(other->getName(), "InterfaceAuto_2") << "the given-back number is used again";
    // A table of nothing but an import ends up in the list of empty interfaces and leaves the
    // automatic ones at two. Its child is the import itself, not a copy.
    auto imports = make<VectorObject>();
    Ref<ImportTable> table = importTable(*b.file, 0x2100, 1);
    imports->add(Ref<Object>(table->getChild(1)));
    Ref<codemodel::InterfaceC> pure = b.file->createInterfaceFromVtable(*imports);
    EXPECT_EQ(b.file->getEmptyInterfaces()->size(), 1);
    EXPECT_EQ(pure->getChild(0), table->getChild(1));
    EXPECT_EQ(b.file->getAutoInterfaces()->size(), 2);
}

TEST_F(PeModel, ClassesAreFoundByNameOrMadeWithAGeneratedOne)
{
    ImageBuilder b = ImageBuilder::standard();
    // An empty token asks for a generated name, and the call writes that name back into it.
    Token none;
    Ref<codemodel::ClassC> automatic = b.file->findOrCreateClass(none);
    EXPECT_EQ(automatic->getName(), "ClassAuto_1");
    EXPECT_EQ(b.file->getDictionary()->toString(none), "ClassAuto_1") << "the caller's token is set";
    Token named = b.file->getDictionary()->getToken("Shape");
    Ref<codemodel::ClassC> shape = b.file->findOrCreateClass(named);
    EXPECT_EQ(b.file->findOrCreateClass(named).get(), shape.get());
    EXPECT_FALSE(shape->isDeclarationOnly());
    EXPECT_EQ(b.file->getNamedClasses()->size(), 1);
    // The generated class and the named one are kept in separate lists, and asking twice for Shape
    // has added it once.
    EXPECT_EQ(b.file->getAutoClasses()->size(), 1);
}

TEST_F(PeModel, ImportsByNameStopAtTheEndOfTheirBytes)
{
    ImageBuilder b = ImageBuilder::standard();
    // An import entry is a two-byte hint followed by the name. 2A 01 read in little-endian order
    // is 0x012A, which prints as 298.
    b.put(0x2200, {0x2A, 0x01});
    b.putText(0x2202, "ExitProcess");
    b.put32(0x2100, 0x77001234);
    b.put(0x2FFA, {0x05, 0x00});
    b.putText(0x2FFC, "Exit"); // no terminator before the section ends
    const struct {
        std::size_t entry;
        const char* name;
        // The size covers hint, name and terminator: 2 + 11 + 1 = 14 for ExitProcess, and 2 + 4 =
        // 6 for Exit, whose terminator is missing.
        std::uint32_t size;
        bool bound;
        const char* text;
    } cases[] = {{0x2200, "ExitProcess", 14, true, "0x2100    0x77001234    ExitProcess()    298"},
                 {0x2FFA, "Exit", 6, false, "Exit()    5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto import = make<MethodPEImport>();
        import->setOwner(b.file.get());
        const std::span<const std::uint8_t> section(b.bytes.data() + 0x2000, 0x1000);
        // The span runs from the entry to the end of .rdata, so its length is the only thing that
        // stops the unterminated name. The slot's bytes are passed as a span too, and the printed
        // address 0x2100 is worked out from it.
        const auto hintName = section.subspan(c.entry - 0x2000);
        import->initByName(hintName, c.bound ? section.subspan(0x100, 4) : std::span<const std::uint8_t>());
        EXPECT_EQ(import->getName(), c.name);
        EXPECT_EQ(import->toString(), c.text);
        auto* label = asKindOf<StaticObjectPE>(b.file->findStaticObject(ImageBuilder::kBase + c.entry));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getSize(), c.size);
        EXPECT_EQ(label->getDescriptor()->toString(), "ImportByName");
        ASSERT_EQ(import->getChildCount(), 1);
        EXPECT_EQ(import->getChild(0)->toString(), c.name);
    }
}

TEST_F(PeModel, ThunkTablesLeadToTheirImports)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<ImportTable> imports = importTable(*b.file, 0x2100, 2);
    // jmp [0x402104] twice, six bytes each.
    for (std::size_t at : {0x1300u, 0x1306u})
        b.put(at, {0xFF, 0x25, 0x04, 0x21, 0x40, 0x00});
    // The jumps are decoded from the code at 0x300 and 0x306, offsets into .text that stand for
    // 0x1300 and 0x1306. Their operand 0x402104 is slot 1 of the import table and so child 2.
    auto block = make<codemodel::AsmBlockC>();
    auto table = make<JumpTable>(b.file.get(), 0x1300, 12, block);
    const std::span<const std::uint8_t> code(b.bytes.data() + 0x1000, 0x1000);
    for (int at : {0x300, 0x306})
        table->add(x86::createInstruction(code, at));
    b.file->addJumpTable(table);
    EXPECT_EQ(table->toString(), "0x1300  - 0xc Jump Table");
    EXPECT_EQ(b.file->getCodeObjectAt(0x1306), imports->getChild(2));
    EXPECT_EQ(b.file->getCodeObjectAt(0x1300), imports->getChild(2));
    EXPECT_EQ(table->get(1), imports->getChild(2)) << "the resolved element replaced the jump";
    // Twelve bytes from 0x1300 end at 0x130B, so this is the first address outside the table.
    EXPECT_EQ(b.file->getCodeObjectAt(0x130C), nullptr);
    EXPECT_EQ(b.file->getMethodAt(0x1300), imports->getChild(2));
    // 0x1303 lies inside the first jump; any byte of a thunk leads to its import.
    EXPECT_EQ(b.file->resolveAddress(0x1303), imports->getChild(2));
    EXPECT_EQ(b.file->getChildren()->get(b.file->getChildren()->size() - 3)->toString(), "Jump Tables");
}

TEST_F(PeModel, MethodsLinkCallsAndJumpsBothWaysOnce)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> caller = b.file->newMethod(String(), 0x1000);
    Ref<MethodPE> callee = b.file->newMethod(String(), 0x1100);
    // The call is made twice and must leave one entry on each side.
    caller->addCall(callee.get());
    caller->addCall(callee.get());
    EXPECT_EQ(caller->getCalls()->size(), 1);
    EXPECT_EQ(callee->getCallers()->size(), 1);
    EXPECT_EQ(caller->findCall(callee.get()), 0);
    const std::span<const std::uint8_t> code(b.bytes.data() + 0x1000, 0x1000);
    Ref<Object> call = x86::createInstruction(code, 0x20);
    // A call may also be an instruction whose target is not known yet. Two such instructions are
    // equal when they stand at the same code address, so a newly decoded one at 0x20 is found and
    // one at 0x21 is not.
    caller->addCall(call.get());
    EXPECT_EQ(caller->findCall(x86::createInstruction(code, 0x20).get()), 1) << "the same code address";
    EXPECT_EQ(caller->findCall(x86::createInstruction(code, 0x21).get()), -1);
    EXPECT_TRUE(hasUnresolvedCall(caller.get()));
    // The offset given with a jump becomes a label of the target. The second jump from the same
    // caller adds no further entry.
    callee->addJumpFrom(caller.get(), 0x10);
    callee->addJumpFrom(caller.get(), 0);
    EXPECT_EQ(callee->getJumps()->size(), 1);
    EXPECT_TRUE(callee->getLabels()->contains(0x10));
    caller->addExternalGoto(callee.get());
    caller->addExternalGoto(callee.get());
    EXPECT_EQ(caller->getExternalGotos()->size(), 1);
    EXPECT_TRUE(isGotoTarget(caller.get()));
    EXPECT_EQ(caller->getChildren()->size(), 0) << "no decompiled blocks yet";
    // -1 is the state before any analysis has run.
    EXPECT_EQ(b.file->getAnalysisState(), -1);
}

TEST_F(PeModel, FiltersAskTheDocumentedQuestions)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> lone = b.file->newMethod(String(), 0x1000);
    Ref<MethodPE> called = b.file->newMethod(String(), 0x1100);
    Ref<MethodPE> twice = b.file->newMethod(String(), 0x1200);
    Ref<MethodPE> handler = b.file->newMethod(String(), 0x1300);
    handler->setCallType(MethodPE::kCallHandler);
    // These three calls give lone no caller, called one and twice two, which the caller filters
    // below tell apart.
    lone->addCall(called.get());
    lone->addCall(twice.get());
    called->addCall(twice.get());
    Ref<Object> exported = b.file->addExport("e", 1, 0x1400);
    const struct {
        const char* name;
        bool (*test)(const Object*);
        std::vector<bool> expected; // lone, called, twice, handler, export
    } cases[] = {
        {"isUnreferenced", isUnreferenced, {true, false, false, false, false}},
        {"hasOneCaller", hasOneCaller, {false, true, false, false, false}},
        {"hasManyCallers", hasManyCallers, {false, false, true, false, false}},
        {"hasNoCallers", hasNoCallers, {true, false, false, false, true}},
        {"isUnsettled", isUnsettled, {true, true, true, false, true}},
        {"isExport", isExport, {false, false, false, false, true}},
        {"hasNoExternals", hasNoExternals, {true, true, true, false, true}},
    };
    // The order has to match the columns of expected above.
    const Object* objects[] = {lone.get(), called.get(), twice.get(), handler.get(), exported.get()};
    for (const auto& c : cases)
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(c.test(objects[i]), c.expected[i]) << c.name << " " << i;
    EXPECT_TRUE(hasCallType(handler.get(), 5));
    // With false the filter lets any object through; with true only data pages pass, and a method
    // is none.
    EXPECT_TRUE(isDataPageOrAny(lone.get(), false));
    EXPECT_FALSE(isDataPageOrAny(lone.get(), true));
}

TEST_F(PeModel, ObjectsOfAPageStayInAddressOrder)
{
    ImageBuilder b = ImageBuilder::standard();
    for (std::uint32_t at : {0x1300u, 0x1100u, 0x1200u, 0x1100u})
        b.file->addMethod(b.file->newMethod(String(), at).get());
    b.file->insertObject(make<ObjectMemoryPadding>(0x1150, 0x10, 0xCC), 0x1150);
    // Methods are numbered in the order they were made, not by address. For equal addresses the
    // newer one goes in front, so fn_4 precedes fn_2 at 0x1100.
    EXPECT_EQ(texts(b.file->getPage(0x1000, false)->getObjects()),
              (std::vector<std::string>{"0x1100  - 0x0 fn_4()", "0x1100  - 0x0 fn_2()", "0x1150 - 0x10 0xcc",
                                        "0x1200  - 0x0 fn_3()", "0x1300  - 0x0 fn_1()"}));
    PagePE* data = b.file->getPage(0x3000, true);
    b.file->insertObject(make<StaticObjectPE>(b.file.get(), 0x3100, 0x20, nullptr), 0x3100);
    b.file->insertObject(make<StaticObjectPE>(b.file.get(), 0x3010, 0, nullptr), 0x3010);
    const struct {
        std::uint32_t address;
        int index;
    } cases[] = {{0x3000, -2}, {0x3010, 0}, {0x3011, -3}, {0x3100, 1}, {0x311F, 1}, {0x3120, -4}};
    for (const auto& c : cases)
        EXPECT_EQ(data->search(c.address), c.index) << std::hex << c.address;
}

} // namespace
} // namespace olv::native
