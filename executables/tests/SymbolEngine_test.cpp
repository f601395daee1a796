// The symbol engine over a backend of tables: how symbols are sorted into the module's lists,
// how types, members and pointer chains resolve, how lines are found, and the module's life.
#include "executables/FixtureDebugHelp.h"
#include "executables/ImageDebugHelp.h"
#include "executables/SymbolEngine.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

// Each test fills the tables of a fake debug-help backend, loads a module through the engine that
// owns that backend, and compares what the module gathered. The order matters: rows go into the
// tables first, then loaded() ties a module to the engine, then the module's load() fills its
// lists, and a source file's loadLines() fetches its lines last. Symbols, types and lines refer to
// each other only by numbers, so a type id or address in one table has to match its key in
// another. The module has to be released before its engine, because dropping it unloads it there.
class SymbolEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerSymbolClasses();
        auto help = std::make_unique<FixtureDebugHelp>();
        // Taken before the move, which leaves help null. The pointer does not own the backend and
        // is valid only as long as the current engine.
        fixture = help.get();
        engine = std::make_unique<SymbolEngine>(std::move(help));
    }

    static SymbolInfo symbol(const char* name, std::uint32_t tag, std::uint64_t address,
                             std::uint32_t flags = 0, std::uint32_t typeIndex = 0)
    {
        SymbolInfo info;
        info.name = name;
        info.modBase = 0x400000;
        info.address = address;
        info.tag = tag;
        info.flags = flags;
        info.typeIndex = typeIndex;
        return info;
    }

    // The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value; a failed load is reported and the module still comes back.
    Ref<ModulePE> loaded()
    {
        auto module = make<ModulePE>("C:\\dir\\app.exe");
        EXPECT_TRUE(engine->loadImage(module.get()));
        return module;
    }

    // The list must not be null. Order is kept, so the comparisons also check the sequence of the
    // items.
    static std::vector<std::string> names(const ObjectGroup* list)
    {
        std::vector<std::string> out;
        for (const Ref<Object>& item : *list)
            out.push_back(item->toString().str());
        return out;
    }

    FixtureDebugHelp* fixture = nullptr;
    std::unique_ptr<SymbolEngine> engine;
};

// The flags decide before the tag does: export and forwarder rows go to the exports, while a
// public symbol with neither flag lands among the data beside global_data.
TEST_F(SymbolEngineTest, SymbolsGoToTheirListsOnceHoweverOftenTheModuleLoads)
{
    // No debug information: the exports are public symbols, a forwarder among them.
    fixture->symbols = {symbol("Exported", TAG_PublicSymbol, 0x401000, SYMFLAG_EXPORT),
                        symbol("Forwarded", TAG_PublicSymbol, 0x401010, SYMFLAG_FORWARDER),
                        symbol("plain_public", TAG_PublicSymbol, 0x402000),
                        symbol("global_data", TAG_Data, 0x403000)};
    Ref<ModulePE> module = loaded();
    EXPECT_EQ(fixture->options, kSymbolOptions);
    EXPECT_EQ(module->m_strName, "app.exe");
    EXPECT_EQ(module->m_base, 0x400000u);
    // The second pass would show doubled names if load() appended to lists that are already
    // filled.
    for (int pass = 0; pass < 2; ++pass) {
        module->load();
        EXPECT_EQ(names(module->m_exports.get()), (std::vector<std::string>{"Exported", "Forwarded"}));
        EXPECT_EQ(names(module->m_data.get()), (std::vector<std::string>{"plain_public", "global_data"}));
        EXPECT_TRUE(module->m_functions->isEmpty());
    }
    EXPECT_EQ(fixture->loads, 1);
}

TEST_F(SymbolEngineTest, FunctionsCarryTheirScopeAndResolvedPointerTypes)
{
    // int f(char** argv): the parameter's type is a pointer to a pointer to char (base type 2).
    fixture->symbols = {symbol("f", TAG_Function, 0x401000, 0, 10)};
    fixture->scopes[0x401000] = {symbol("argv", TAG_Data, 0, SYMFLAG_PARAMETER, 20),
                                 symbol("local", TAG_Data, 0, SYMFLAG_LOCAL, 30)};
    fixture->setType(10, TypeQuery::SymTag, TAG_FunctionType);
    // The function type's own TypeId is its return type. Type 30 has no base-type answer, so f
    // ends with -1, read as unsigned 0xffffffff.
    fixture->setType(10, TypeQuery::TypeId, 30);
    fixture->setType(10, TypeQuery::CallingConvention, 7);
    // The chain runs 20, 21, 22: two pointer tags are passed, giving m_pointer 2, and the tag and
    // base type come from 22, where it ends.
    fixture->setType(20, TypeQuery::SymTag, TAG_PointerType);
    fixture->setType(20, TypeQuery::TypeId, 21);
    fixture->setType(21, TypeQuery::SymTag, TAG_PointerType);
    fixture->setType(21, TypeQuery::TypeId, 22);
    fixture->setType(22, TypeQuery::SymTag, TAG_BaseType);
    fixture->setType(22, TypeQuery::BaseType, 2);
    fixture->setType(30, TypeQuery::SymTag, TAG_BaseType); // no base-type answer: -1
    fixture->lines = {{"C:\\src\\f.c", 12, 0x401000, 0}};
    Ref<ModulePE> module = loaded();
    module->load();
    ASSERT_EQ(module->m_functions->size(), 1);
    auto* f = module->m_functions->getAs<FunctionPE>(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_fnIndex, 10);
    EXPECT_EQ(f->m_callingConvention, 7u);
    EXPECT_EQ(f->m_typeBase, 0xffffffffu);
    EXPECT_EQ(f->m_strFileName, "C:\\src\\f.c");
    EXPECT_EQ(f->m_line, 12u);
    ASSERT_NE(f->getChildSymbols(), nullptr);
    ASSERT_EQ(f->getChildSymbols()->size(), 2);
    auto* argv = f->getChildSymbols()->getAs<SymbolPE>(0);
    EXPECT_EQ(argv->m_name, "argv");
    EXPECT_EQ(argv->m_pointer, 2);
    EXPECT_EQ(argv->m_typeTag, TAG_BaseType);
    EXPECT_EQ(argv->m_typeBase, 2u);
}

TEST_F(SymbolEngineTest, TypeMembersTakeRunningOffsetsUnlessTheBackendReportsOne)
{
    struct Case {
        const char* what;
        std::uint32_t tag;
        std::vector<std::pair<TypeQuery, std::uint64_t>> reported; // for the second member
        std::vector<std::uint32_t> addresses;
    };
    // Enum members advance by 4 whatever their lengths. Struct members advance by length: 0, then
    // 0 + 4 = 4, then 4 + 8 = 12. A reported offset replaces that member's address alone, so with
    // 8 reported for the second the third stays at 12, not 16. The address 0x100000020 keeps its
    // low 32 bits, 0x20.
    const Case cases[] = {
        {"enum", TAG_Enum, {}, {0, 4, 8}},
        {"enum, address", TAG_Enum, {{TypeQuery::Address, 0x100000020}}, {0, 0x20, 8}},
        {"enum, later answers win",
         TAG_Enum,
         {{TypeQuery::AddressOffset, 12}, {TypeQuery::Offset, 16}},
         {0, 16, 8}},
        {"struct of int, double, int", TAG_UDT, {}, {0, 4, 12}},
        {"struct, reported offset", TAG_UDT, {{TypeQuery::Offset, 8}}, {0, 8, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine and empty tables for each case, so no answer for member 62 leaks into the
        // next. The previous module went out of scope with its iteration, before its engine is
        // replaced here.
        SetUp();
        fixture->types = {symbol("T", c.tag, 0, 0, 50)};
        fixture->setType(50, TypeQuery::SymTag, c.tag);
        fixture->setType(50, TypeQuery::Length, 20);
        fixture->setType(50, TypeQuery::SymName, 0, "T");
        // Five children claimed, three held.
        fixture->setType(50, TypeQuery::ChildrenCount, 5);
        fixture->setType(50, TypeQuery::FindChildren, 0, {}, {61, 62, 63});
        const std::uint32_t lengths[] = {4, 8, 4};
        for (std::uint32_t i = 0; i < 3; ++i) {
            fixture->setType(61 + i, TypeQuery::SymName, 0, String::format("m%u", i));
            fixture->setType(61 + i, TypeQuery::SymTag, TAG_Data);
            // A member's length is asked of its type, 71 to 73, not of the member itself.
            fixture->setType(61 + i, TypeQuery::TypeId, 71 + i);
            fixture->setType(71 + i, TypeQuery::Length, lengths[i]);
        }
        for (const auto& [query, value] : c.reported)
            fixture->setType(62, query, value);
        Ref<ModulePE> module = loaded();
        module->load();
        ASSERT_EQ(module->m_types->size(), 1);
        auto* type = module->m_types->getAs<TypePE>(0);
        if (c.tag == TAG_UDT) {
            // The size of the type, not its id.
            EXPECT_EQ(type->m_typeBaseSize, 20u);
            EXPECT_EQ(type->m_typeName, "T");
        }
        ASSERT_NE(type->getChildSymbols(), nullptr);
        std::vector<std::uint32_t> addresses;
        for (const Ref<Object>& member : *type->getChildSymbols())
            addresses.push_back(dynamic_cast<SymbolPE*>(member.get())->m_address);
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(type->getChildSymbols()->getAs<SymbolPE>(1)->m_name, "m1");
    }
}

TEST_F(SymbolEngineTest, TypeChainsThatLoopStop)
{
    fixture->symbols = {symbol("p", TAG_Data, 0x403000, 0, 80)};
    // A typedef of a pointer to itself.
    fixture->setType(80, TypeQuery::SymTag, TAG_Typedef);
    // 80 leads to 81 and 81 back to 80, with one more pointer counted on each round, so only the
    // depth limit ends the walk.
    fixture->setType(80, TypeQuery::TypeId, 81);
    fixture->setType(81, TypeQuery::SymTag, TAG_PointerType);
    fixture->setType(81, TypeQuery::TypeId, 80);
    Ref<ModulePE> module = loaded();
    module->load();
    ASSERT_EQ(module->m_data->size(), 1);
    EXPECT_LE(module->m_data->getAs<SymbolPE>(0)->m_pointer, SymbolEngine::kMaxTypeDepth);
}

TEST_F(SymbolEngineTest, LinesAreFoundByNameOnceEnumerationHasFailed)
{
    // The row with the empty name must yield no source file, hence the single entry expected
    // below.
    fixture->files = {{0x400000, "C:\\src\\main.c"}, {0x400000, ""}};
    fixture->lines = {{"C:\\src\\main.c", 3, 0x401000, 0}, {"C:\\src\\main.c", 5, 0x401008, 0}};
    Ref<ModulePE> module = loaded();
    module->load();
    ASSERT_EQ(module->m_files->size(), 1);
    auto* file = module->m_files->getAs<SourceFilePE>(0);
    EXPECT_EQ(file->m_strFileName, "main.c");
    EXPECT_EQ(file->m_strPath, "C:\\src");
    EXPECT_EQ(file->getModule(), module.get());

    // The level is static and shared by every engine in the process, so it is set here and again
    // at the end of the test.
    SymbolEngine::setLineLevel(61);
    file->loadLines();
    EXPECT_EQ(names(file->getLines()), (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(file->getLines()->getAs<FileLinePE>(0)->m_strFileName, "");

    fixture->enumLinesThrows = true;
    // The first pass meets the failure, lowers the level to 60 and looks the lines up by name; the
    // second goes straight to the lookup. With the earlier success that makes two enumeration
    // calls, not three. Lines found by name carry the full path, enumerated ones an empty string.
    for (int pass = 0; pass < 2; ++pass) {
        file->loadLines();
        EXPECT_EQ(names(file->getLines()), (std::vector<std::string>{"3", "5"}));
        EXPECT_EQ(file->getLines()->getAs<FileLinePE>(1)->m_strFileName, "C:\\src\\main.c");
    }
    EXPECT_EQ(SymbolEngine::lineLevel(), 60);
    EXPECT_EQ(fixture->enumLinesCalls, 2);
    SymbolEngine::setLineLevel(61);
}

TEST_F(SymbolEngineTest, ModulesAreNamedAndUnloadedByTheEngine)
{
    Ref<ModulePE> module = loaded();
    EXPECT_EQ(engine->indexOfModule(0x400000), 0);
    EXPECT_EQ(engine->getModuleBaseName(0x400000), "app.exe");
    EXPECT_EQ(engine->getModuleBaseName(0x500000), "");
    module->m_strName = "";
    EXPECT_EQ(engine->getModuleName(module.get()), "app");
    // This is the last reference, so the engine's own record of a module does not keep it alive.
    module = nullptr;
    EXPECT_EQ(fixture->unloaded, (std::vector<std::uint64_t>{0x400000}));
    EXPECT_EQ(engine->indexOfModule(0x400000), -1);

    // A module known only by a base the backend does not know gives none.
    fixture->base = 0;
    EXPECT_EQ(engine->loadModuleAt(0x10000000), nullptr);
}

TEST_F(SymbolEngineTest, WithoutASessionEveryListIsEmpty)
{
    // The engine was already built in SetUp, so this takes effect only because the session starts
    // on first use.
    fixture->initializeFails = true;
    // A row is present so that an empty list comes from the lacking session and not from an empty
    // table.
    fixture->symbols = {symbol("f", TAG_Function, 0x401000)};
    auto module = make<ModulePE>("app.exe");
    EXPECT_FALSE(engine->loadImage(module.get()));
    EXPECT_TRUE(engine->enumSymbols(0x400000)->isEmpty());
    EXPECT_TRUE(engine->enumTypes(0x400000)->isEmpty());
    EXPECT_TRUE(engine->enumSourceFiles(0x400000)->isEmpty());

    // The image backend knows no module of the running process.
    SymbolEngine images;
    EXPECT_EQ(images.loadModuleAt(0x400000), nullptr);
    auto missing = make<ModulePE>("no-such-file.dll");
    // A file that cannot be found is not a failed session: the call still succeeds and the base of
    // 0 is what tells that nothing was loaded.
    EXPECT_TRUE(images.loadImage(missing.get()));
    EXPECT_EQ(missing->m_base, 0u);
}

} // namespace
} // namespace olv::executables
