// CREATE TABLE statements for the program's classes on the data source "TestDatabase": from a
// field list (of a registered class or any object's class) or from a parsed class's field
// declarations (the calls of its "Declare_Data_Object", "Declare_ObjectFields" or "getFields"
// method), one column per field, with the database's own type names, NOT NULL, PRIMARY KEY,
// UNIQUE and REFERENCES.
//
// Every name (table, column, referenced table and column) goes between the driver's quote
// characters with quote characters inside doubled; sizes and scales are numbers.
#pragma once

#include "database/OdbcDatabase.h"
#include "database/OdbcFieldInfo.h"

namespace olv::codemodel {
class ClassC;
class ObjectBlock;
class MethodC;
} // namespace olv::codemodel

namespace olv::database {

class OdbcSchemaBuilder {
public:
    // The data source the tables go to.
    static constexpr const char* kDataSource = "TestDatabase";

    // Opens "TestDatabase" and creates the tables for the object: a parsed class's, those of
    // the defined classes of a parsed block, a field list's, or the field list of the object's
    // class. Nothing happens when the user cancels the login.
    void createTables(Object* object);
    // Keeps the database and reads its types.
    void setDatabase(OdbcDatabase* database);
    OdbcDatabase* getDatabase() const { return m_database.get(); }

    // Builds the statement and executes it when it is not empty; throws OdbcException when
    // the builder has no database.
    void createTable(ObjectFields& fields);
    void createClassTable(codemodel::ClassC& cls);
    // createClassTable for each class child of the block that is no forward declaration.
    void addClassTables(codemodel::ObjectBlock& block);
    // The statement of the class's declared fields, else of its own field list; empty for a
    // class with neither (no database call is made for it).
    String getClassCreateTableSql(codemodel::ClassC& cls);
    // The field list the declaration calls of the method make.
    static void readFieldDeclarations(const codemodel::MethodC& method, ObjectFields& fields);
    String getCreateTableSql(ObjectFields& fields);
    // One column's definition; nothing for a field no standard type takes.
    void appendColumn(ObjectFields& fields, const ClassFieldInfo& field, StringBuffer& out);
    // The quoted name, the type's name and its size (and scale) when the type takes them.
    void appendColumnType(const OdbcNativeTypeDef& type, const String& name, const ClassFieldInfo& sizeFrom,
                          StringBuffer& out);
    // Executes; a refusal is shown to the user and dropped.
    void executeStatement(const String& text);

private:
    void requireDatabase() const;
    String quote(const String& name) const;
    // The database's type of a standard row, else one named after the row.
    Ref<OdbcNativeTypeDef> nativeType(const OdbcStandardType& row) const;
    // The key a reference to `table` points at, from the database, or from the field list
    // being written when it refers to its own table.
    const ClassFieldInfo* referencedKey(ObjectFields& fields, const ClassFieldInfo& field,
                                        const String& table, Ref<ObjectFields>& keep);

    Ref<OdbcDatabase> m_database;
    Ref<OdbcNativeTypes> m_nativeTypes;
};

} // namespace olv::database
