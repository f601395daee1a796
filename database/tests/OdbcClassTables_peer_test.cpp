// Tables from parsed C++ classes: the declaration method's calls and flag words become the
// columns, on the SQLite driver and on the fixture's PostgreSQL server, read back with
// sqlite3 .schema and psql \d.
#include "database/OdbcSchemaBuilder.h"
#include "database/tests/OdbcTestSupport.h"

#include "cparser/CParserClasses.h"
#include "cparser/tests/GroupedTokens.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::database {
namespace {

using ::testing::HasSubstr;
using testing::makePeer;
using testing::OdbcTestConfig;
using testing::Peer;

// The file parsed from C++ text.
Ref<codemodel::ObjectFileBlock> parseCpp(const std::string& text)
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    const Ref<TokenizeObject> doc = cparser::testing::tokenize(text, cparser::testing::Lang::Cpp);
    return doc ? cparser::testing::parseFile(doc.get()) : nullptr;
}

// The class of that name that is no forward declaration.
codemodel::ClassC* findClass(codemodel::ObjectBlock& file, const char* name)
{
    for (int i = 0; i < file.getChildCount(); ++i)
        if (auto* c = asKindOf<codemodel::ClassC>(file.getChild(i));
            c && !c->isDeclarationOnly() && c->getName() == name)
            return c;
    return nullptr;
}

std::string classWith(const std::string& name, const std::string& body)
{
    return "class " + name + " {\npublic:\n    void Declare_Data_Object(ObjectFields* f)\n    {\n" + body +
           "    }\n};\n";
}

class OdbcClassTablesSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        OdbcTestConfig::get();
        m_database = make<OdbcDatabase>();
        ASSERT_TRUE(
            m_database->openEx(String(OdbcTestConfig::get().sqliteConnect(testing::uniqueName("classes"))),
                               OdbcDatabase::kNoPrompt));
        m_builder.setDatabase(m_database.get());
    }
    // The statement of the one class the text defines.
    std::string statementOf(const std::string& body)
    {
        const auto file = parseCpp(classWith("T", body));
        codemodel::ClassC* cls = file ? findClass(*file, "T") : nullptr;
        EXPECT_TRUE(cls);
        return cls ? m_builder.getClassCreateTableSql(*cls).str() : std::string();
    }
    Ref<OdbcDatabase> m_database;
    OdbcSchemaBuilder m_builder;
};

TEST_F(OdbcClassTablesSqlite, DeclarationsBecomeColumns)
{
    const struct {
        const char* body;
        const char* columns;
    } cases[] = {
        // A size of 64 and a bare PRIMARY_KEY on the last field.
        {"String_Field(f, m_strName, 64);\nPRIMARY_KEY;\n", "\"m_strName\" varchar(64) PRIMARY KEY"},
        // PRIMARY_KEY clears NOT NULL when it comes second; NOT_NULL after it keeps both.
        {"Integer_Field(f, a);\nNOT_NULL(a);\nPRIMARY_KEY(a);\n", "\"a\" integer PRIMARY KEY"},
        {"Integer_Field(f, a);\nPRIMARY_KEY(a);\nNOT_NULL(a);\n", "\"a\" integer NOT NULL PRIMARY KEY"},
        // UNIQUE with PRIMARY KEY writes the key alone.
        {"Integer_Field(f, a);\nUNIQUE;\nPRIMARY_KEY;\n", "\"a\" integer PRIMARY KEY"},
        // Transient and collection fields have no column; a flag naming no field does nothing.
        {"Integer_Field(f, a);\nInteger_Field(f, b);\nTRANSIENT(b);\nVECTOR_FIELD(f, c, C);\nLIST_FIELD(f, "
         "d, "
         "D);\nUNIQUE(zz);\n",
         "\"a\" integer"},
        // A size or scale that is no number counts 0: the type's own size.
        {"String_Field(f, s, N);\n", "\"s\" varchar(255)"},
        // A call of no known kind adds nothing; "Integer" in any case is INTEGER.
        {"Unknown_Thing(f, x);\nINTEGER_Field(f, i);\n", "\"i\" integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(statementOf(c.body), std::string("CREATE TABLE \"T\" (\n") + c.columns + "\n)");
    }
}

TEST_F(OdbcClassTablesSqlite, AClassWithoutDeclarationsHasNoStatement)
{
    const auto file = parseCpp("class Plain {\npublic:\n    void f() {}\n};\n");
    ASSERT_TRUE(file);
    codemodel::ClassC* cls = findClass(*file, "Plain");
    ASSERT_TRUE(cls);
    EXPECT_EQ(m_builder.getClassCreateTableSql(*cls), "");
}

class OdbcClassTablesPeer : public ::testing::TestWithParam<const char*> {};

// A file with a forward declaration and the definition makes one table, which the peer reads
// back with its columns, NOT NULL, PRIMARY KEY, UNIQUE and REFERENCES.
TEST_P(OdbcClassTablesPeer, ParsedClassesBecomeTablesThePeerReadsBack)
{
    OdbcTestConfig::get();
    const std::unique_ptr<Peer> peer = makePeer(GetParam());
    auto database = make<OdbcDatabase>();
    ASSERT_TRUE(database->openEx(peer->connect(), OdbcDatabase::kNoPrompt));
    OdbcSchemaBuilder builder;
    builder.setDatabase(database.get());
    const std::string owner = testing::uniqueName("Owner"), item = testing::uniqueName("Item");
    const auto file =
        parseCpp("class " + item + ";\n" + classWith(owner, "Integer_Field(f, id);\nPRIMARY_KEY;\n") +
                 classWith(item, "Integer_Field(f, id);\nPRIMARY_KEY;\n"
                                 "String_Field(f, name, 40);\nNOT_NULL;\n"
                                 "String_Field(f, code, 8);\nUNIQUE;\n"
                                 "OBJECT_FIELD(f, owner, " +
                                     owner + ");\n"));
    ASSERT_TRUE(file);
    builder.addClassTables(*file);
    const bool sqlite = peer->dbms() == "SQLite";
    const std::string schema = peer->schema(sqlite ? std::string() : "\"" + item + "\"");
    if (sqlite) {
        EXPECT_EQ(schema, "CREATE TABLE IF NOT EXISTS \"" + owner + "\" (\n\"id\" integer PRIMARY KEY\n);\n" +
                              "CREATE TABLE IF NOT EXISTS \"" + item +
                              "\" (\n\"id\" integer PRIMARY KEY,\n\"name\" varchar(40) NOT NULL,\n"
                              "\"code\" varchar(8) UNIQUE,\n\"owner\" integer REFERENCES \"" +
                              owner + "\"\n);\n");
        return;
    }
    for (const std::string& part : {std::string(" id     | integer               |           | not null |"),
                                    std::string(" name   | character varying(40) |           | not null |"),
                                    std::string(" code   | character varying(8)  |           |          |"),
                                    std::string(" owner  | integer               |           |          |"),
                                    std::string("UNIQUE CONSTRAINT, btree (code)"),
                                    "FOREIGN KEY (owner) REFERENCES \"" + owner + "\"(id)"})
        EXPECT_THAT(schema, HasSubstr(part));
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcClassTablesPeer, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace olv::database
