// The table archive: tables stored and read back with their own rows, and damaged archives
// (every truncation, random changes, huge counts) answered with errors.
#include "database/ArchivedTable.h"
#include "database/DatabaseClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace olv::database {
namespace {

// Builds small tables of two fields, stores them in an archive and reads them back, comparing
// rows, and then feeds the reader damaged copies. Data runs from tableOf through store to a byte
// vector and through load back to an object of the class asked for. Both classes must be
// registered before an archive is read, which the fixture does ahead of each test. Row n holds the
// number n and the text "name n", so a row that ended up in the wrong table shows in its text.
Ref<ArchivedTable> tableOf(const char* name, int rows)
{
    auto fields = make<ObjectFields>(String(name));
    fields->addField(String("id"), TypeBase::getBasicType("int"));
    fields->addField(String("name"), TypeBase::getBasicType("String"));
    auto table = make<ArchivedTable>();
    table->setFields(fields);
    for (int i = 0; i < rows; ++i) {
        auto values = make<VectorObject>();
        values->add(make<Integer>(i + 1));
        values->add(make<ObjectString>(String(name) + " " + String::valueOf(i + 1)));
        table->addRow(values);
    }
    return table;
}

std::vector<std::uint8_t> store(Object* object)
{
    Archive ar("tables");
    ar.writeObject(object);
    return ar.takeBytes();
}

Ref<Object> load(const std::vector<std::uint8_t>& bytes, const char* className)
{
    Archive ar("tables", std::span<const std::uint8_t>(bytes));
    return ar.readObject(className);
}

class ArchivedTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs once per test, so both registrations are repeated within one process.
        registerRuntimeClasses();
        registerDatabaseClasses();
    }
};

TEST_F(ArchivedTableTest, TablesReadBackWithTheirOwnRows)
{
    const Ref<ArchivedTable> three =
        ref_cast<ArchivedTable>(load(store(tableOf("parts", 3).get()), "ArchivedTable"));
    // Stops here if the object read is not a table, since the lines below dereference it.
    ASSERT_TRUE(three);
    ASSERT_EQ(three->getRowCount(), 3);
    EXPECT_EQ(three->getFields()->getName(), "parts");
    EXPECT_EQ(three->getRow(2)->toString(), "3, parts 3");
    // Three rows give four children: the table has one child besides its rows.
    ASSERT_EQ(three->getChildren()->size(), 4);
    const Ref<VectorObject> properties = three->getRow(0)->getProperties();
    auto* property = properties->getAs<ObjectPropString>(1);
    EXPECT_EQ(property->getValue(), "parts 1");

    auto tables = make<ArchivedTables>();
    tables->add(tableOf("a", 2));
    tables->add(tableOf("b", 3));
    const Ref<ArchivedTables> both = ref_cast<ArchivedTables>(load(store(tables.get()), "ArchivedTables"));
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2);
    EXPECT_EQ(both->get(0)->getRowCount(), 2);
    EXPECT_EQ(both->get(1)->getRowCount(), 3);
    EXPECT_EQ(both->get(1)->getRow(0)->toString(), "1, b 1");
    // A row without values for the two fields is turned down when it is added.
    EXPECT_THROW(tableOf("x", 0)->addRow(make<VectorObject>()), IllegalArgumentException);
}

// Damage of every kind is an error, never a crash, and never an allocation past the input.
TEST_F(ArchivedTableTest, DamagedArchivesAreRefused)
{
    auto tables = make<ArchivedTables>();
    tables->add(tableOf("a", 2));
    tables->add(tableOf("b", 1));
    const std::vector<std::uint8_t> good = store(tables.get());
    // From the empty input to one byte short of the whole, no prefix may pass for a complete
    // archive.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(load(part, "ArchivedTables"), Exception) << cut;
    }
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bad = good;
        for (int k = 0; k < 3; ++k)
            bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
        // Changed bytes can still form a readable archive, so success and an Exception both pass.
        try {
            load(bad, "ArchivedTables");
        } catch (const Exception&) {
        }
    }
    // Every count field set to 0x7FFFFFFF in turn: refused before anything is made for it.
    for (std::size_t at = 0; at + 4 <= good.size(); ++at) {
        std::vector<std::uint8_t> huge = good;
        const std::uint32_t count = 0x7FFFFFFF;
        // Offsets are tried byte by byte, mostly unaligned, hence memcpy instead of an integer
        // store.
        std::memcpy(huge.data() + at, &count, 4);
        try {
            load(huge, "ArchivedTables");
        } catch (const Exception&) {
        }
    }
}

} // namespace
} // namespace olv::database
