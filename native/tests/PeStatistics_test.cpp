/*
 * Checks the lists that group a PE image's functions, variables and relocations, and the children
 * of an integer set. The image tests share one path: build a standard image, place bytes,
 * functions or relocation blocks in it, run the filters or statistics over the file, then compare
 * captions, texts, counts or identity. Helpers turn object lists into strings so that a failed
 * comparison prints the entries. Places in the file are given relative to the image base, while
 * pointer words stored in it hold base plus offset. The model is registered once for the suite,
 * but no image is shared between tests.
 */
#include "native/PEStatistics.h"
#include "native/tests/PeModelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::native {
namespace {

using testing::ImageBuilder;

class PeStatistics : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }

    // A null list gives no strings and a null element gives "(none)", so a missing object fails as
    // a text difference instead of a crash.
    static std::vector<std::string> texts(const VectorObject* objects)
    {
        std::vector<std::string> out;
        if (objects)
            for (const Ref<Object>& o : *objects)
                out.push_back(o ? o->toString().str() : "(none)");
        return out;
    }
    // The pointer is borrowed from the vector, which must outlive it. Null means that no caption
    // matched, so callers assert before using it.
    static FilterVectorPE* filter(const std::vector<Ref<FilterVectorPE>>& filters, const char* caption)
    {
        for (const Ref<FilterVectorPE>& f : filters)
            if (f->getCaption() == caption)
                return f.get();
        return nullptr;
    }
    // The captions of the filters that list the object.
    static std::vector<std::string> listing(const std::vector<Ref<FilterVectorPE>>& filters,
                                            const Object* object)
    {
        // Captions come out in the order of the filters, so the expected lists in the tests must
        // follow that order too.
        std::vector<std::string> out;
        for (const Ref<FilterVectorPE>& f : filters) {
            Ref<VectorObject> children = f->getChildren();
            if (children->indexOf(object) >= 0)
                out.push_back(f->getCaption().str());
        }
        return out;
    }
    // The default size of 0x10 keeps functions placed 0x100 apart from overlapping: one at 0x1000
    // ends before 0x1010.
    static Ref<MethodPE> method(ImageBuilder& b, std::uint32_t at, std::uint32_t size = 0x10)
    {
        Ref<MethodPE> m = b.file->newMethod(String(), at);
        m->setSize(size);
        b.file->addMethod(m.get());
        return m;
    }
};

TEST_F(PeStatistics, FunctionsAreListedByTheirCallersKindAndExport)
{
    ImageBuilder b = ImageBuilder::standard();
    Ref<MethodPE> main = method(b, 0x1000);
    Ref<MethodPE> once = method(b, 0x1100);
    Ref<MethodPE> referenced = method(b, 0x1200);
    Ref<MethodPE> handler = method(b, 0x1300);
    handler->setCallType(MethodPE::kCallHandler);
    // A direct call takes both halves, the call on the caller and the reference on the callee. The
    // next function gets the reference alone, which is what puts it under "No Direct Callers"
    // rather than "Unreferenced" or "One Caller".
    main->addCall(once.get());
    once->addReference(main.get());
    referenced->addReference(main.get());
    Ref<Object> exported = b.file->addExport("e", 1, 0x1400);
    asKindOf<MethodPE>(exported.get())->setCallType(codemodel::MethodC::kCallStdcall);
    // A part of a function: listed, not counted among the functions.
    Ref<MethodPE> block = method(b, 0x1500);
    block->setCallType(MethodPE::kCallIrregular);

    const std::vector<Ref<FilterVectorPE>> filters = makeMethodFilters(b.file.get());
    ASSERT_EQ(filters.size(), 19u);
    // The lists are exact, so they also prove absence: the handler and the block appear under
    // their own kind and in none of the caller groups.
    const struct {
        const Object* object;
        std::vector<std::string> filters;
    } cases[] = {
        {once.get(), {"One Caller", "Unknown Call Type", "All No Externals", "Unknown Parameters"}},
        {referenced.get(),
         {"No Direct Callers", "Unknown Call Type", "All No Direct Callers", "All No Externals",
          "Unknown Parameters"}},
        {main.get(),
         {"Unreferenced", "Unknown Call Type", "All No Direct Callers", "All No Externals",
          "Unknown Parameters"}},
        {handler.get(), {"Exception Handlers"}},
        {exported.get(),
         {"Exports", "Standard Call Type", "All No Direct Callers", "All No Externals",
          "Unknown Parameters"}},
        {block.get(), {"Instruction Blocks"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing(filters, c.object), c.filters) << c.object->toString().str();

    // Five functions are main, once, referenced, the handler and the export; the sixth method, the
    // block, is not counted.
    FunctionStatisticsPE statistics(b.file.get());
    Ref<VectorObject> children = statistics.getChildren();
    EXPECT_EQ(texts(children.get()),
              (std::vector<std::string>{"Function Count = 5", "Unreferenced (1)", "No Direct Callers (1)",
                                        "One Caller (1)", "Multiple Callers (0)", "Exports (1)", "Call Type",
                                        "Misc"}))
        << "the empty \"Called Instruction Blocks\" is left out, the other empty ones stay";
    // Positions 6 and 7 are "Call Type" and "Misc" in the list above. An entry added before them
    // shifts both.
    EXPECT_EQ(texts(children->getAs<VectorObject>(6)),
              (std::vector<std::string>{"C Call Type (0)", "Standard Call Type (1)", "Exception Handlers (1)",
                                        "Instruction Blocks (1)", "Unknown Call Type (3)"}));
    EXPECT_EQ(children->getAs<VectorObject>(7)->size(), 6);
    EXPECT_EQ(statistics.getChildren()->getAs<FilterVectorPE>(1), children->get(1)) << "built once";
}

TEST_F(PeStatistics, DecompilingAFunctionAgainReusesItsBlocks)
{
    ImageBuilder b = ImageBuilder::standard();
    b.put(0x1000, {0x55, 0x89, 0xE5, 0x5D, 0xC3}); // push ebp; mov ebp, esp; pop ebp; ret
    Ref<MethodPE> f = method(b, 0x1000, 5);
    // Both lists stay alive through the comparison, so equal pointers mean the same objects and
    // not a new object at a freed address.
    Ref<VectorObject> first = f->getChildren();
    Ref<VectorObject> again = f->getChildren();
    EXPECT_EQ(texts(first.get()), texts(again.get()));
    ASSERT_TRUE(f->getParsedBlock());
    for (int i = 0; i < again->size(); ++i)
        EXPECT_EQ(first->get(i), again->get(i)) << i;
    codemodel::ObjectBlock* c = f->getCBlock();
    const std::vector<Ref<FilterVectorPE>> filters = makeMethodFilters(b.file.get());
    FilterVectorPE* unreferenced = filter(filters, "Unreferenced");
    ASSERT_TRUE(unreferenced);
    // Called only for its effect: the function has no callers, so this filter lists it and works
    // on it again.
    unreferenced->getChildren();
    EXPECT_EQ(f->getCBlock(), c) << "the filter's decompiling keeps the blocks it finds";
}

TEST_F(PeStatistics, RelocationsListTheirTargetsOnceAndTheirEntriesEach)
{
    ImageBuilder b = ImageBuilder::standard();
    // Covers 0x1200 to 0x123F, so 0x1210 falls inside it without being its start.
    Ref<MethodPE> target = method(b, 0x1200, 0x40);
    b.put32(0x3000, ImageBuilder::kBase + 0x1200); // the function's start
    b.put32(0x3008, ImageBuilder::kBase + 0x1210); // its middle
    b.put32(0x3010, ImageBuilder::kBase + 0x1500); // nothing there, twice
    b.put32(0x3014, ImageBuilder::kBase + 0x1500);
    b.put32(0x3020, ImageBuilder::kBase + 0x2100); // into an address table
    b.put32(0x2100, ImageBuilder::kBase + 0x1300); // the table's target, listed by none
    b.file->addAddressTable(0x2100, 4, false);
    b.put32(0x3024, ImageBuilder::kBase + 0x1300);
    // The high four bits are the type and the low twelve the offset in the page: 0x3008 is type 3
    // at 0x3000 + 0x008, and 0x0004 is type 0.
    const std::uint16_t entries[] = {0x3000, 0x0004, 0x3008, 0x3010, 0x3014, 0x3020, 0x3024};
    b.file->addRelocationBlock(0x3000, entries);

    const std::vector<Ref<FilterVectorPE>> filters = makeRelocationFilters(b.file.get());
    // Targets are listed once, so the two words holding 0x1500 give one entry. The address table
    // at 0x2100 and its target 0x1300 are absent.
    EXPECT_EQ(texts(filters[0]->getChildren().get()),
              (std::vector<std::string>{target->toString().str(), "1210", "1500"}));
    // Lying inside a function is not enough to be resolved here: 0x1210 is listed although the
    // function covers it.
    EXPECT_EQ(texts(filters[1]->getChildren().get()), (std::vector<std::string>{"1210", "1500"}));
    EXPECT_EQ(texts(filters[2]->getChildren().get()),
              (std::vector<std::string>{"0x00003008 = 0x00001210", "0x00003010 = 0x00001500",
                                        "0x00003014 = 0x00001500"}))
        << "the type-0 entry in the middle is no relocation";

    Ref<ObjectVector> relocations = makePageRelocations(*b.file->getPage(0x3000, false));
    ASSERT_TRUE(relocations);
    const std::vector<std::string> shown = texts(relocations.get());
    // Seven entries less the one of type 0. Unlike the filters, the page list also shows the words
    // that lead to the table and its target.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], "0x3000 = " + target->toString().str());
    // The page list does resolve an address in the middle, showing the raw target first and then
    // the function that contains it.
    EXPECT_EQ(shown[1], "0x3008 -> 0x1210 = " + target->toString().str());
}

TEST_F(PeStatistics, AnImageWithoutRelocationsKeepsTheRelocationFilters)
{
    ImageBuilder b = ImageBuilder::standard();
    b.file->createStaticObject(0x3100, 4);
    Token name;
    b.file->createStaticObject(0x2200, 6)->setDescriptor(b.file->createStringVariable(name, true));
    // A constant in the code pages.
    b.file->insertObject(make<StaticObjectPE>(b.file.get(), 0x1F00, 4, nullptr), 0x1F00);
    // No relocation block was added, so the three relocation filters must show zero rather than
    // vanish.
    VariableStatisticsPE statistics(b.file.get());
    EXPECT_EQ(texts(statistics.getChildren().get()),
              (std::vector<std::string>{"Static Variable Count = 2", "Const Variable Count = 1",
                                        "Relocation (0)", "Unresolved Relocation Objects (0)",
                                        "Unresolved Relocations (0)", "Strings (1)"}));
}

TEST_F(PeStatistics, AnIntegerSetListsValuesAndRanges)
{
    IntegerSet set;
    // Added before the smaller value on purpose: the children must come out in ascending order,
    // 0x1000 first.
    set.addRange(0x2000, 0x20FF);
    set.add(0x1000);
    ObjectIntegerSet hex("Labels", set);
    Ref<VectorObject> children = hex.getChildren();
    ASSERT_EQ(children->size(), 2);
    EXPECT_TRUE(asKindOf<Integer>(children->get(0)));
    EXPECT_EQ(children->get(0)->toString(), Integer::toHexString(0x1000));
    EXPECT_EQ(children->get(1)->toString().str(),
              Integer::toHexString(0x2000).str() + " - " + Integer::toHexString(0x20FF).str());
    ObjectIntegerSet plain("Labels", set);
    plain.setHexadecimal(false);
    // The same set in decimal: 0x1000 is 4096, and 0x2000 to 0x20FF is 8192 to 8447.
    EXPECT_EQ(texts(plain.getChildren().get()), (std::vector<std::string>{"4096", "8192 - 8447"}));
    EXPECT_FALSE(ObjectIntegerSet("Labels", IntegerSet()).hasChildren());
}

// Blocks that point past the image, at its last bytes, and repeat one address: entries without
// four bytes are left out, and a repeated one is counted each time.
TEST_F(PeStatistics, HostileRelocationBlocksAreBounded)
{
    ImageBuilder b = ImageBuilder::standard();
    // At page 0x3000 these name 0x3FFF, 0x3FFD and 0x3FFC. Four bytes from 0x3FFD would reach
    // 0x4000, one past the last byte, while those from 0x3FFC end at 0x3FFF.
    const std::uint16_t past[] = {0x3FFF, 0x3FFD, 0x3FFC};
    b.file->addRelocationBlock(0x3000, past);
    const std::uint16_t outside[] = {0x3000};
    b.file->addRelocationBlock(0x7FFFF000, outside);
    std::vector<std::uint16_t> repeated(10000, 0x3100); // 0x1100, ten thousand times
    b.put32(0x1100, ImageBuilder::kBase + 0x1234);
    b.file->addRelocationBlock(0x1000, repeated);
    const std::vector<Ref<FilterVectorPE>> filters = makeRelocationFilters(b.file.get());
    // Ten thousand repeats plus the one whole word at the end; the other two entries there and the
    // block at 0x7FFFF000 add nothing.
    EXPECT_EQ(filters[2]->walk(nullptr), 10001) << "the word at 0x3ffc is whole";
    // The repeats share the target 0x1234, which counts once.
    EXPECT_EQ(filters[0]->walk(nullptr), 1);
    std::size_t shown = 0;
    // Pages may have no relocation list, hence the null test. The sum over the pages must agree
    // with the filter's count.
    for (const auto& [number, page] : b.file->getPages())
        if (Ref<ObjectVector> relocations = makePageRelocations(*page))
            shown += static_cast<std::size_t>(relocations->size());
    EXPECT_EQ(shown, 10001u);
    VariableStatisticsPE statistics(b.file.get());
    EXPECT_EQ(statistics.getChildren()->size(), 5);
}

} // namespace
} // namespace olv::native
