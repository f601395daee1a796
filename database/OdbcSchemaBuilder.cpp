/*
 * Turns a field list into one CREATE TABLE statement and runs it. A parsed class is first read
 * into such a list: the statements of its declaring method are walked in order, typed calls adding
 * fields and flag words changing them. The columns are then written one by one, and a field of
 * object type becomes a reference typed like the key it points at. Writing needs setDatabase
 * first, since the quote character, the type names and the referenced tables come from the
 * database. A statement the database refuses is shown and dropped, while a failure to build one is
 * thrown.
 */
#include "database/OdbcSchemaBuilder.h"

#include "database/OdbcDataSource.h"
#include "database/OdbcException.h"
#include "database/OdbcText.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Expressions.h"
#include "codemodel/Identifiers.h"

#include "platform/runtime/Values.h"

#include <sqlext.h>

namespace olv::database {

namespace {

// List and vector fields get no column; getCreateTableSql passes over them before appendColumn
// could take them for references to another table.
bool isCollection(const TypeBase* type)
{
    if (!dynamic_cast<const TypeObject*>(type))
        return false;
    const BasicType basic = type->getBasicKind();
    return basic == BasicType::List || basic == BasicType::Vector;
}

// A length carried by the type wins over the field's own. The result may still be zero, which
// appendColumnType reads as unknown.
int sizeOf(const ClassFieldInfo& field)
{
    const int length = OdbcStandardTypes::getTypeLength(field.getType());
    return length > 0 ? length : field.getLength();
}

// The first flagged field stands for the key. Null when none is flagged, and appendColumn then
// writes a plain INTEGER column.
const ClassFieldInfo* primaryKeyOf(const ObjectFields& fields)
{
    for (int i = 0; i < fields.getFieldCount(); ++i)
        if (fields.getField(i)->getFlags() & kFieldPrimary)
            return fields.getField(i);
    return nullptr;
}

// The flag words of field declarations, in the order they are tried.
struct FlagWord {
    const char* word;
    int set;
    int clear;
};
// PRIMARY_KEY also clears the not-null flag, so the column reads PRIMARY KEY without NOT NULL
// before it; a NOT_NULL that comes later sets the flag again. DESCENDING sets nothing and only
// takes the ascending flag away.
constexpr FlagWord kFlagWords[] = {
    {"PRIMARY_KEY", kFieldPrimary, kFieldNotNull},
    {"NOT_NULL", kFieldNotNull, 0},
    {"TRANSIENT", kFieldTransient, 0},
    {"UNIQUE", kFieldUnique, 0},
    {"PARENT", kFieldParent, 0},
    {"INDEX", kFieldIndex, 0},
    {"DESCENDING", 0, kFieldAscending},
};

bool applyFlagWord(const String& word, ClassFieldInfo* field)
{
    for (const FlagWord& flag : kFlagWords)
        if (word == flag.word) {
            if (field)
                field->setFlags((field->getFlags() | flag.set) & ~flag.clear);
            return true;
        }
    return false;
}

// A size or scale: only a number written as one counts.
int numberArgument(const Object* argument)
{
    if (auto* constant = asKindOf<codemodel::ConstantIntegerC>(argument))
        return constant->getValue();
    if (asKindOf<codemodel::ConstantExpressionC>(argument)) {
        // Text that does not parse as an integer counts as 0, the same as no size given, so one
        // such argument does not stop the reading of the class.
        try {
            return Integer::parseInt(argument->toString());
        } catch (const Exception&) {
        }
    }
    return 0;
}

String callName(const codemodel::CallExpressionC& call)
{
    const String text = call.toString();
    const int paren = text.indexOf('(');
    return (paren < 0 ? text : text.substring(0, paren)).trim();
}

void readDeclaration(Object* statement, ObjectFields& fields)
{
    if (auto* call = asKindOf<codemodel::CallExpressionC>(statement)) {
        const ObjectGroup* params = call->getParams();
        const int count = call->getParamCount();
        auto argument = [&](int i) -> Object* {
            return params->get(i);
        };
        const String name = callName(*call);
        // Two or more arguments declare a field, and the part of the name before the first
        // underscore picks its type. STRING_FIELD(a, b, 40) looks up "string", finds VARCHAR with
        // one create parameter, and adds field b with size 40. INTEGER has no create parameters,
        // so INTEGER_FIELD ignores a third argument.
        if (count >= 2) {
            const int underscore = name.indexOf('_');
            const OdbcStandardType* row =
                underscore > 0 ? OdbcStandardTypes::find(name.substring(0, underscore).toLowerCase().view())
                               : nullptr;
            if (row) {
                auto field = make<OdbcFieldInfo>(argument(1)->toString());
                const int size = row->createParameters >= 1 && count >= 3 ? numberArgument(argument(2)) : 0;
                const int scale = row->createParameters >= 2 && count >= 4 ? numberArgument(argument(3)) : 0;
                field->setType(row->sqlType, size, scale);
                fields.addField(field);
            } else if (name == "OBJECT_FIELD" && count >= 3) {
                fields.addField(argument(1)->toString(),
                                make<TypeObject>(BasicType::Object, argument(2)->toString()));
            }
            // VECTOR_FIELD and LIST_FIELD: collections have no column.
        } else if (count == 1) {
            applyFlagWord(name, fields.findField(argument(0)->toString().view()));
        }
    } else if (auto* identifier = asKindOf<codemodel::IdentifierExpressionC>(statement)) {
        // A bare word belongs to the field added last, so the order of statements matters; a word
        // that precedes every field is ignored.
        const int last = fields.getFieldCount() - 1;
        if (last >= 0)
            applyFlagWord(identifier->getName(), fields.getField(last));
    }
}

} // namespace

void OdbcSchemaBuilder::readFieldDeclarations(const codemodel::MethodC& method, ObjectFields& fields)
{
    for (int i = 0; i < method.getChildCount(); ++i) {
        Object* statement = method.getChild(i);
        // A body kept as a block of its own holds the statements.
        if (auto* body = asKindOf<codemodel::StatementsBlockC>(statement)) {
            for (int j = 0; j < body->getChildCount(); ++j)
                readDeclaration(body->getChild(j), fields);
            continue;
        }
        readDeclaration(statement, fields);
    }
}

String OdbcSchemaBuilder::getClassCreateTableSql(codemodel::ClassC& cls)
{
    const String name = cls.getName();
    // The names are tried in order over all children, so a Declare_Data_Object wins over a
    // getFields that stands before it in the class. The first match decides, and the class's own
    // field list is read only when no such method exists.
    for (const char* methodName : {"Declare_Data_Object", "Declare_ObjectFields", "getFields"})
        for (int i = 0; i < cls.getChildCount(); ++i) {
            auto* method = asKindOf<codemodel::MethodC>(cls.getChild(i));
            if (!method || method->getName() != methodName)
                continue;
            auto fields = make<ObjectFields>(name);
            readFieldDeclarations(*method, *fields);
            return getCreateTableSql(*fields);
        }
    if (ObjectFields* own = cls.getFieldList()) {
        // The table is named after the field list, so the class's own list is renamed in place
        // before it is written.
        own->setName(name);
        return getCreateTableSql(*own);
    }
    return {};
}

void OdbcSchemaBuilder::createClassTable(codemodel::ClassC& cls)
{
    requireDatabase();
    const String text = getClassCreateTableSql(cls);
    if (!text.isEmpty())
        executeStatement(text);
}

void OdbcSchemaBuilder::addClassTables(codemodel::ObjectBlock& block)
{
    const Ref<VectorObject> children = block.getChildren();
    for (int i = 0; children && i < children->size(); ++i) {
        auto* cls = asKindOf<codemodel::ClassC>(children->get(i));
        if (cls && !cls->isDeclarationOnly())
            createClassTable(*cls);
    }
}

void OdbcSchemaBuilder::createTables(Object* object)
{
    auto source = make<OdbcDataSource>(String(kDataSource));
    Ref<OdbcDatabase> database = source->getDatabase();
    if (!database)
        return;
    setDatabase(database.get());
    if (auto* cls = asKindOf<codemodel::ClassC>(object))
        createClassTable(*cls);
    else if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
        addClassTables(*block);
    else if (auto* fields = dynamic_cast<ObjectFields*>(object))
        createTable(*fields);
    else if (object && object->getClass()->getFields().getFieldCount() > 0)
        createTable(object->getClass()->getFields());
    // The builder lets go of the database before it is closed, so a later createTable throws from
    // requireDatabase instead of working on a closed database.
    m_database = nullptr;
    m_nativeTypes = nullptr;
    source->closeDatabase();
}

void OdbcSchemaBuilder::setDatabase(OdbcDatabase* database)
{
    m_database = database;
    m_nativeTypes = database ? database->getNativeTypes() : nullptr;
}

void OdbcSchemaBuilder::requireDatabase() const
{
    if (!m_database || !m_nativeTypes)
        throw OdbcException(0,
                            String("No database to create the table in: open \"") + kDataSource + "\" first");
}

String OdbcSchemaBuilder::quote(const String& name) const
{
    return quoteIdentifier(name, m_database->getIdentifierQuote());
}

void OdbcSchemaBuilder::createTable(ObjectFields& fields)
{
    requireDatabase();
    const String text = getCreateTableSql(fields);
    if (!text.isEmpty())
        executeStatement(text);
}

String OdbcSchemaBuilder::getCreateTableSql(ObjectFields& fields)
{
    requireDatabase();
    StringBuffer out;
    out.append("CREATE TABLE ").append(quote(fields.getName())).append(" (\n");
    for (int i = 0; i < fields.getFieldCount(); ++i) {
        const ClassFieldInfo& field = *fields.getField(i);
        if (field.isTransient() || isCollection(field.getType()))
            continue;
        // A field without a standard type writes nothing, and the unchanged length tells that no
        // comma is due.
        const int before = out.length();
        appendColumn(fields, field, out);
        if (out.length() != before)
            out.append(",\n");
    }
    String text = out.toString();
    // Each column ends with a comma and a line break, so the last comma is cut off here. With no
    // column the text ends in "(" and a line break and stays as it is.
    if (text.length() >= 2 && text.charAt(text.length() - 2) == ',')
        text = text.substring(0, text.length() - 2) + "\n";
    return text + ")";
}

Ref<OdbcNativeTypeDef> OdbcSchemaBuilder::nativeType(const OdbcStandardType& row) const
{
    if (OdbcNativeTypeDef* type = m_nativeTypes->get(row.sqlType))
        return Ref<OdbcNativeTypeDef>(type);
    // A type the driver does not list is written with its standard name.
    auto standard = make<OdbcNativeTypeDef>();
    standard->m_typeName = row.typeName;
    standard->m_sqlType = static_cast<std::int16_t>(row.sqlType);
    if (row.createParameters > 0)
        standard->m_createParam1 = "length";
    if (row.createParameters > 1)
        standard->m_createParam2 = "scale";
    return standard;
}

void OdbcSchemaBuilder::appendColumnType(const OdbcNativeTypeDef& type, const String& name,
                                         const ClassFieldInfo& sizeFrom, StringBuffer& out)
{
    out.append(quote(name)).append(' ').append(type.m_typeName);
    if (type.m_createParam1.isEmpty())
        return;
    int size = sizeOf(sizeFrom);
    // The type's column size serves both as default and as cap: when it is 255, an unknown size
    // and one of 300 both give 255, while 40 stays 40.
    if (size == 0 || (type.m_columnSize > 0 && size > type.m_columnSize))
        size = type.m_columnSize;
    // No size known at all: the type's own default.
    if (size <= 0)
        return;
    out.append('(').append(String::valueOf(size));
    if (!type.m_createParam2.isEmpty())
        out.append(", ").append(String::valueOf(OdbcStandardTypes::getTypeScale(sizeFrom.getType())));
    out.append(')');
}

const ClassFieldInfo* OdbcSchemaBuilder::referencedKey(ObjectFields& fields, const ClassFieldInfo& field,
                                                       const String& table, Ref<ObjectFields>& keep)
{
    const String column = OdbcFieldInfo::getReferencedColumn(&field);
    ObjectFields* definition = &fields;
    // The table being written does not exist yet: a reference to it takes its own key.
    if (table != fields.getName()) {
        // The caller's Ref keeps the loaded list alive, since the returned key points into it.
        keep = m_database->getTableDef(table);
        definition = keep.get();
    }
    return column.isEmpty() ? primaryKeyOf(*definition) : definition->findField(column.view());
}

void OdbcSchemaBuilder::appendColumn(ObjectFields& fields, const ClassFieldInfo& field, StringBuffer& out)
{
    const OdbcStandardType* row = nullptr;
    int flags = field.getFlags();
    if (auto* object = dynamic_cast<const TypeObject*>(field.getType())) {
        Ref<ObjectFields> definition;
        const String table = object->getClassName();
        const ClassFieldInfo* key = referencedKey(fields, field, table, definition);
        const OdbcStandardType* keyRow = key ? OdbcStandardTypes::findForField(key) : nullptr;
        // The column takes type and size from the key and not from the field, so that both sides
        // of the reference match: a VARCHAR key of 40 makes this column a VARCHAR of 40, within
        // the driver's limit.
        if (keyRow && keyRow->sqlType != 0) {
            appendColumnType(*nativeType(*keyRow), field.getName(), *key, out);
            out.append(" REFERENCES ").append(quote(table));
            if (const String column = OdbcFieldInfo::getReferencedColumn(&field); !column.isEmpty())
                out.append('(').append(quote(column)).append(')');
            return;
        }
        // Without a usable key the column becomes a plain INTEGER with no REFERENCES, and the
        // flags below still apply.
        row = OdbcStandardTypes::find(SQL_INTEGER);
    } else {
        row = OdbcStandardTypes::findForField(&field);
    }
    if (!row || row->sqlType == 0)
        return;
    appendColumnType(*nativeType(*row), field.getName(), field, out);
    if (flags & kFieldNotNull)
        out.append(" NOT NULL");
    if (flags & kFieldPrimary)
        out.append(" PRIMARY KEY");
    else if (flags & kFieldUnique)
        out.append(" UNIQUE");
}

void OdbcSchemaBuilder::executeStatement(const String& text)
{
    // Catching here lets addClassTables go on to the next class after a refusal, for instance when
    // a table exists already.
    try {
        m_database->executeSql(text);
    } catch (const OdbcException& failure) {
        failure.showErrorMessage();
    }
}

} // namespace olv::database
