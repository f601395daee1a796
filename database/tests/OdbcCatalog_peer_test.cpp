// Catalog readers on the SQLite driver and on the fixture's PostgreSQL server: the driver's
// types, and the definitions of tables that sqlite3 and psql made, against their own view.
#include "database/OdbcException.h"
#include "database/OdbcFieldInfo.h"
#include "database/OdbcRecordset.h"
#include "database/tests/OdbcTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::database {
namespace {

using ::testing::HasSubstr;
using testing::makePeer;
using testing::OdbcTestConfig;
using testing::Peer;

// The suite runs once for each driver name given at the end of the file. m_peer makes the tables
// and m_database reads them back, so both must reach the same database.
class OdbcCatalogPeer : public testing::PeerDatabaseTest {};

// A column of a definition as "name type flags [-> table(column)]", flags among N (not null),
// P (primary key), U (unique), I (index).
std::string describe(const ClassFieldInfo& field)
{
    // The cast is unchecked, so a field passed here must really be an OdbcFieldInfo.
    auto& info = static_cast<const OdbcFieldInfo&>(field);
    std::string out = info.getName().str() + " " + std::to_string(info.getSqlType()) + " ";
    const int flags = info.getFlags();
    // Letters come out in the order of this list, so a unique, indexed primary key reads "PUI"
    // whatever the values of the bits. The expected strings below rely on that order.
    for (auto [bit, letter] :
         {std::pair{kFieldNotNull, 'N'}, {kFieldPrimary, 'P'}, {kFieldUnique, 'U'}, {kFieldIndex, 'I'}})
        if (flags & bit)
            out += letter;
    // A reference shows in the field's type object, while the SQL type stays that of the column.
    // Without flags the separator and the arrow's own blank meet, which gives two blanks, as in "p
    // 4  -> parent(id)".
    if (auto* object = dynamic_cast<const TypeObject*>(info.getType()))
        out += " -> " + object->getClassName().str() + "(" + OdbcFieldInfo::getReferencedColumn(&info).str() +
               ")";
    return out;
}

// The fields keep their order, so comparing the whole vector also checks the number and sequence
// of columns.
std::vector<std::string> describe(const ObjectFields& fields)
{
    std::vector<std::string> out;
    for (int i = 0; i < fields.getFieldCount(); ++i)
        out.push_back(describe(*fields.getField(i)));
    return out;
}

TEST_P(OdbcCatalogPeer, TableDefinitionsAgreeWithThePeer)
{
    const std::string p = testing::uniqueName("parent"), c = testing::uniqueName("child");
    // The parent comes first because the child's REFERENCES clause names it. The child has a key
    // of two columns and a plain named index, so both the key and the index readers have something
    // to find.
    m_peer->query("CREATE TABLE " + p + " (id integer PRIMARY KEY, code varchar(10) NOT NULL UNIQUE);" +
                  "CREATE TABLE " + c + " (a integer NOT NULL, b integer NOT NULL, p integer REFERENCES " +
                  p + "(id), note varchar(40), PRIMARY KEY (a, b));" + "CREATE INDEX " + c + "_note ON " + c +
                  " (note);");
    const std::string parentSchema = m_peer->schema(p), childSchema = m_peer->schema(c);
    // The peer's view is asserted first: if the tables were not made as meant, the test stops here
    // and the driver's readers are not compared with a wrong definition.
    ASSERT_THAT(childSchema, HasSubstr(isSqlite() ? "PRIMARY KEY (a, b)" : "PRIMARY KEY, btree (a, b)"));
    ASSERT_THAT(childSchema, HasSubstr("REFERENCES " + p + "(id)"));
    ASSERT_THAT(childSchema, HasSubstr(c + "_note"));
    ASSERT_THAT(parentSchema, HasSubstr(isSqlite() ? "UNIQUE" : "UNIQUE CONSTRAINT"));

    const Ref<ObjectFields> parent = m_database->getTableDef(String(p));
    EXPECT_EQ(parent->getName().str(), p);
    EXPECT_EQ(describe(*parent), (std::vector<std::string>{"id 4 PUI", "code 12 NUI"}));
    EXPECT_EQ(OdbcStandardTypes::getTypeLength(parent->getField(1)->getType()), 10);

    // The foreign key is the driver's, read from its rows.
    const Ref<ObjectFields> child = m_database->getTableDef(String(c));
    EXPECT_EQ(describe(*child),
              (std::vector<std::string>{"a 4 PUI", "b 4 PUI", "p 4  -> " + p + "(id)", "note 12 I"}));
    EXPECT_EQ(static_cast<OdbcFieldInfo*>(child->getField(3))->getIndexName().str(), c + "_note");
}

TEST_P(OdbcCatalogPeer, NativeTypesCoverTheStandardTypes)
{
    const Ref<OdbcNativeTypes> types = m_database->getNativeTypes();
    // Asserted, not expected, because the next line dereferences the entry.
    ASSERT_TRUE(types->get(4));
    EXPECT_EQ(types->get(4)->m_typeName.str(), isSqlite() ? "integer" : "int4");
    ASSERT_TRUE(types->get(12));
    EXPECT_EQ(types->get(12)->m_typeName.str(), "varchar");
    EXPECT_FALSE(types->get(12)->m_createParam1.isEmpty());
    EXPECT_GT(types->get(12)->m_columnSize, 0);
    ASSERT_TRUE(types->get(9));
    if (!isSqlite()) {
        EXPECT_EQ(types->get(2)->m_createParam1.str(), "precision");
        EXPECT_FALSE(types->get(2)->m_createParam2.isEmpty());
    }
}

// openTable quotes the name: one that holds the quote character, brackets and a semicolon
// opens exactly that table.
TEST_P(OdbcCatalogPeer, OpenTableQuotesItsName)
{
    const std::string name = testing::uniqueName("x\"; DROP TABLE y; [z]");
    std::string quoted = "\"";
    // A quote character inside a quoted SQL name is written twice, so x" becomes x"" and the
    // semicolon and brackets after it stay part of the name.
    for (char ch : name)
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    quoted += "\"";
    m_peer->query("CREATE TABLE " + quoted + " (v integer); INSERT INTO " + quoted + " VALUES (7);");
    // Here the raw name goes in, unlike in the peer's statement, so the quoting under test is
    // openTable's own.
    const Ref<OdbcRecordset> rs =
        m_database->openTable(String(name), OdbcRecordset::kForwardOnly, OdbcRecordset::kReadOnly);
    rs->move(1, OdbcRecordset::kNext);
    // Values count from 1, so 1 is the only column, v; getField of a definition counts from 0.
    EXPECT_EQ(rs->getFieldValue(1), "7");
    EXPECT_EQ(m_database->getTableDef(String(name))->getFieldCount(), 1);
}

// Where a driver cannot report foreign keys, the relationship table gives the references: rows
// of this table by its exact name only.
TEST(OdbcCatalogSqlite, RelationshipRowsOfTheTableGiveItsReferences)
{
    OdbcTestConfig::get();
    auto database = make<OdbcDatabase>();
    ASSERT_TRUE(database->openEx(String(OdbcTestConfig::get().sqliteConnect(testing::uniqueName("msys"))),
                                 OdbcDatabase::kNoPrompt));
    // No REFERENCES clause is declared, so a reference found later can come only from the
    // relationship rows.
    database->executeSql("CREATE TABLE Orders (Id integer, Customer integer, Clerk integer)");
    database->executeSql("CREATE INDEX Orders_Id ON Orders (Id ASC)");
    database->executeSql(
        "CREATE TABLE MSysRelationships (szObject varchar(64), szColumn varchar(64), "
        "szReferencedObject varchar(64), szReferencedColumn varchar(64), szRelationship varchar(64))");
    database->executeSql(
        "INSERT INTO MSysRelationships VALUES ('Orders', 'Customer', 'Customers', 'Id', 'r1')");
    // The table name differs from Orders in case alone, so this row must leave Clerk without a
    // reference.
    database->executeSql("INSERT INTO MSysRelationships VALUES ('orders', 'Clerk', 'Clerks', 'Id', 'r2')");
    OdbcTableDefReader reader;
    // The table name is given only here, and the later readers add to the fields this call makes,
    // so the columns have to be read first.
    reader.readColumns("Orders", *database->getColumns("Orders"));
    reader.readStatistics(*database->getStatistics("Orders"));
    reader.readRelationships(
        *database->openTable("MSysRelationships", OdbcRecordset::kForwardOnly, OdbcRecordset::kReadOnly));
    const ObjectFields& fields = *reader.getFields();
    EXPECT_EQ(describe(*fields.findField("Customer")), "Customer 4  -> Customers(Id)");
    // The trailing blank is the separator describe writes before the flags, of which there are
    // none.
    EXPECT_EQ(describe(*fields.findField("Clerk")), "Clerk 4 ");
    // The index: INDEX, not UNIQUE, ascending, with its name.
    auto* id = static_cast<OdbcFieldInfo*>(fields.findField("Id"));
    EXPECT_EQ(describe(*id), "Id 4 I");
    // describe has no letter for the ascending flag, so it is checked apart.
    EXPECT_TRUE(id->getFlags() & kFieldAscending);
    EXPECT_EQ(id->getIndexName(), "Orders_Id");
}

// The driver name is both the fixture's parameter and the suffix of the test name, so it must hold
// only characters that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcCatalogPeer, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace olv::database
