// CREATE TABLE from field lists on the SQLite driver and on the fixture's PostgreSQL server,
// read back with sqlite3 .schema and psql \d, and names that try to end the statement.
#include "database/OdbcException.h"
#include "database/OdbcSchemaBuilder.h"
#include "database/tests/OdbcTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::database {
namespace {

using ::testing::HasSubstr;
using testing::makePeer;
using ::testing::Not;
using testing::OdbcTestConfig;
using testing::Peer;

class OdbcSchemaPeer : public testing::PeerDatabaseTest {
protected:
    void SetUp() override
    {
        PeerDatabaseTest::SetUp();
        m_builder.setDatabase(m_database.get());
    }
    OdbcSchemaBuilder m_builder;
};

ClassFieldInfo& addTyped(ObjectFields& fields, const char* name, const char* runtimeType, int flags = 0,
                         int length = 0)
{
    ClassFieldInfo& field = fields.addField(String(name), TypeBase::getBasicType(runtimeType));
    field.setFlags(flags);
    field.setLength(length);
    return field;
}

// The columns of a field list as the peer sees them: types, NOT NULL, PRIMARY KEY (NOT NULL
// written before it), UNIQUE, a reference to another table's key; transient and collection
// fields have no column.
TEST_P(OdbcSchemaPeer, FieldListsBecomeTablesThePeerReadsBack)
{
    const std::string parent = testing::uniqueName("owner"), child = testing::uniqueName("item");
    auto owner = make<ObjectFields>(String(parent));
    addTyped(*owner, "id", "int", kFieldNotNull | kFieldPrimary);
    addTyped(*owner, "m_strName", "String", kFieldUnique, 64);
    m_builder.createTable(*owner);
    auto item = make<ObjectFields>(String(child));
    addTyped(*item, "id", "int", kFieldPrimary | kFieldUnique);
    addTyped(*item, "name", "String", kFieldNotNull, 40);
    addTyped(*item, "code", "String", kFieldUnique, 8);
    addTyped(*item, "at", "Timestamp");
    addTyped(*item, "scratch", "int", kFieldTransient);
    item->addField(String("parts"), make<TypeObject>(BasicType::List, String("Part")));
    item->addField(String("owner"), make<TypeObject>(BasicType::Object, String(parent)));
    m_builder.createTable(*item);

    // sqlite3 prints a quoted table name's statement with IF NOT EXISTS.
    if (isSqlite()) {
        EXPECT_EQ(m_peer->schema(parent), "CREATE TABLE IF NOT EXISTS \"" + parent +
                                              "\" (\n\"id\" integer NOT NULL PRIMARY KEY,\n"
                                              "\"m_strName\" varchar(64) UNIQUE\n);\n");
        EXPECT_EQ(m_peer->schema(child),
                  "CREATE TABLE IF NOT EXISTS \"" + child +
                      "\" (\n\"id\" integer PRIMARY KEY,\n\"name\" varchar(40) NOT NULL,\n"
                      "\"code\" varchar(8) UNIQUE,\n\"at\" timestamp,\n\"owner\" integer "
                      "REFERENCES \"" +
                      parent + "\"\n);\n");
        return;
    }
    const std::string table = m_peer->schema(child);
    for (const std::string& line :
         {std::string(" id     | integer                  |           | not null |"),
          std::string(" name   | character varying(40)    |           | not null |"),
          std::string(" code   | character varying(8)     |           |          |"),
          std::string(" at     | timestamp with time zone |           |          |"),
          std::string(" owner  | integer                  |           |          |"),
          std::string("PRIMARY KEY, btree (id)"), std::string("UNIQUE CONSTRAINT, btree (code)"),
          "FOREIGN KEY (owner) REFERENCES " + parent + "(id)"})
        EXPECT_THAT(table, HasSubstr(line));
    EXPECT_THAT(table, Not(HasSubstr("scratch")));
    EXPECT_THAT(table, Not(HasSubstr("parts")));
    EXPECT_THAT(m_peer->schema(parent), HasSubstr("character varying(64)"));
}

// Names that would end the statement create exactly the table they name; the table they try
// to drop survives.
TEST_P(OdbcSchemaPeer, HostileNamesStayNames)
{
    const std::string victim = testing::uniqueName("victim");
    m_peer->query("CREATE TABLE " + victim + " (v integer);");
    std::vector<std::string> names = {testing::uniqueName("x\"; DROP TABLE " + victim + "; --"),
                                      testing::uniqueName("[bracket]]"), testing::uniqueName("semi;colon'q")};
    if (isSqlite())
        names.push_back(testing::uniqueName(std::string(300, 'n')));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto fields = make<ObjectFields>(String(name));
        addTyped(*fields, "col\"umn;", "int");
        m_builder.createTable(*fields);
        const Ref<ObjectFields> read = m_database->getTableDef(String(name));
        ASSERT_EQ(read->getFieldCount(), 1);
        EXPECT_EQ(read->getField(0)->getName(), "col\"umn;");
    }
    EXPECT_EQ(m_database->getTableDef(String(victim))->getFieldCount(), 1);
    auto nul = make<ObjectFields>(String(std::string("a\0b", 3)));
    addTyped(*nul, "v", "int");
    EXPECT_THROW(m_builder.getCreateTableSql(*nul), OdbcException);
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcSchemaPeer, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

// A type the driver does not list (SQLite has no NUMERIC row) is written with its standard
// name, size and scale.
TEST(OdbcSchemaBuilderSqlite, UnlistedTypesKeepTheirStandardName)
{
    OdbcTestConfig::get();
    auto database = make<OdbcDatabase>();
    ASSERT_TRUE(
        database->openEx(String(OdbcTestConfig::get().sqliteConnect("unlisted")), OdbcDatabase::kNoPrompt));
    OdbcSchemaBuilder builder;
    builder.setDatabase(database.get());
    ASSERT_EQ(builder.getDatabase(), database.get());
    auto fields = make<ObjectFields>(String("money"));
    auto amount = make<OdbcFieldInfo>(String("amount"));
    amount->setType(2, 12, 2);
    fields->addField(amount);
    EXPECT_EQ(builder.getCreateTableSql(*fields).str(),
              "CREATE TABLE \"money\" (\n\"amount\" NUMERIC(12, 2)\n)");
}

// Without a database there is nothing to look types up in: a clear error, not a crash.
TEST(OdbcSchemaBuilder, NeedsADatabase)
{
    OdbcSchemaBuilder builder;
    auto fields = make<ObjectFields>(String("t"));
    EXPECT_THROW(builder.createTable(*fields), OdbcException);
}

} // namespace
} // namespace olv::database
