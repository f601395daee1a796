// What the database layer knows of SQL types: the 24 standard types (-11 to 12) with their
// buffer kinds, runtime types and create parameters; the 35 buffer kinds with their C types
// and sizes; the index from runtime type names to standard types; the bind buffer of a column.
//
// Bind buffers are bounded whatever a driver reports: text and UTF-16 text take four bytes a
// declared character and at most kMaxTextBuffer bytes (a column of unknown or unlimited size
// takes that much), and a decimal number as text takes its precision + 3 bytes, at least 19.
#pragma once

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Types.h"

namespace olv::database {

// A basic type with the size a column gives it: the length of a text, the precision and scale
// of a number, the fraction digits of a time. Made per column from the shared basic type.
class OdbcSizedType : public Extends<OdbcSizedType, TypeBase> {
public:
    static constexpr const char* s_className = "OdbcSizedType";
    OdbcSizedType() = default;
    OdbcSizedType(const TypeBase& basic, int length, int scale);
    int getLength() const { return m_length; }
    int getScale() const { return m_scale; }
    bool equals(const Object* other) const override;
    static void declareFields(ObjectFields& fields);

private:
    int m_length = 0;
    int m_scale = 0;
};

struct OdbcStandardType {
    int sqlType = 0;
    const char* typeName = "";
    int bufferKind = 0;
    const char* runtimeTypeName = "";
    int createParameters = 0;
};

struct OdbcBufferKind {
    short cType = 0;
    int size = 0; // 0: computed from the column
};

class OdbcStandardTypes {
public:
    static constexpr int kMinSqlType = -11;
    static constexpr int kMaxSqlType = 12;
    static constexpr int kBufferKinds = 35;
    static constexpr int kMaxTextBuffer = 65536;

    // The row of an SQL type (interval types 101 to 113 as 0), or none outside -11..12.
    static const OdbcStandardType* find(int sqlType);
    // The row of a runtime type name, any case ("string", "int", "Integer", "Timestamp").
    static const OdbcStandardType* find(std::string_view runtimeTypeName);
    // For an OdbcColumnInfo the row of its SQL type, else the row of its type's name.
    static const OdbcStandardType* findForField(const ClassFieldInfo* field);
    static int getKind(int sqlType);
    static const OdbcBufferKind& getBufferKind(int kind);
    // The shared runtime type of the SQL type's row (the empty row's, none, without one).
    static Ref<TypeBase> getRuntimeType(int sqlType);
    static int getBufferSize(const ClassFieldInfo* field);
    static short getCType(const ClassFieldInfo* field);
    // The length (text, number precision, time digits) and scale of a sized type; 0 otherwise.
    static int getTypeLength(const TypeBase* type);
    static int getTypeScale(const TypeBase* type);
    // The SQL type of a field: an OdbcColumnInfo's own, else that of its type's row, else 0.
    static int getSqlType(const ClassFieldInfo* field);
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcSizedType>;
