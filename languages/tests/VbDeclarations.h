// What the declarations of a parsed VB file became, one line per declared name: its kind, name,
// scope code, flags and type, with the runtime's descriptors written out (a basic type by its
// name, pointer(...), array(element,length), object(class), written(...) for a type kept as
// written).
#pragma once

#include "languages/tests/LanguageParse.h"

#include "codemodel/DataTypes.h"
#include "codemodel/ObjectPool.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace olv::languages::testing {

// Recurses through arrays and pointers down to the innermost type, so Dim a(3) with no type gives
// array(written(Variant),4). A null type gives "-", which is how a Sub shows that it returns
// nothing.
inline std::string describeType(const TypeBase* type)
{
    if (!type)
        return "-";
    if (const auto* array = asKindOf<TypeArray>(type))
        return "array(" + describeType(array->getElementType()) + "," + std::to_string(array->getCount()) +
               ")";
    if (const auto* pointer = asKindOf<TypePointer>(type))
        return "pointer(" + describeType(pointer->getType()) + ")";
    if (const auto* object = asKindOf<TypeObject>(type))
        return "object(" + object->getClassName().str() + ")";
    if (asKindOf<codemodel::DataTypeC>(type))
        return "written(" + type->toString().str() + ")";
    return type->getName().str();
}

inline std::string hex(unsigned value)
{
    // Sixteen characters hold the 0x, the eight digits of a 32-bit value and the ending zero.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Walks a parsed tree depth first and appends to lines, a procedure's or record's own line before
// those of its members. It keeps only a reference to the dictionary, which must outlive it.
class DeclarationLister {
public:
    explicit DeclarationLister(const TokenDictionary& d) : m_d(d) {}

    std::vector<std::string> lines;

    void walk(Object* object)
    {
        // Marks the object before going into it, so one held by two parents is listed once and a
        // cycle ends.
        if (!object || !m_seen.insert(object).second)
            return;
        // A declaration statement and the variable it holds are different objects, so m_seen does
        // not stop a second listing; variable() does, by the variable itself.
        if (auto* statement = asKindOf<codemodel::VariableStatementC>(object))
            variable(statement->getVariable(), "var");
        else if (auto* variableC = dynamic_cast<codemodel::VariableC*>(object))
            variable(variableC, "var");
        if (auto* method = asKindOf<codemodel::MethodC>(object)) {
            std::string text = "method " + method->getNameText(&m_d).str() + " " +
                               std::to_string(method->getScope()) + " " + hex(method->getFlags()) + " " +
                               describeType(method->getReturnType());
            for (int i = 0; i < method->getParamCount(); ++i) {
                const codemodel::VariableC* p = method->getParams()->get(i);
                text += " " + p->getName().str() + ":" + describeType(p->getType());
            }
            lines.push_back(text);
        } else if (auto* record = asKindOf<codemodel::ClassC>(object); record && !asKindOf<ClassVB>(object)) {
            // A ClassVB, the form or class the file describes, gets no line of its own here, but
            // its fields are still walked below.
            lines.push_back("type " + record->getNameText(&m_d).str() + " " +
                            std::to_string(record->getScope()));
        }
        if (auto* enumeration = asKindOf<codemodel::EnumC>(object)) {
            std::string text = "enum " + m_d.toString(enumeration->getNameToken()).str();
            for (int i = 0; i < enumeration->getValueCount(); ++i) {
                // A value the model does not hold prints as "?", as for D in an enumeration where
                // it follows A = B Or C.
                const Object* value = enumeration->getValue(i);
                text += " " + m_d.toString(enumeration->getValueName(i)).str() + "=" +
                        (value ? value->toString().str() : std::string("?"));
            }
            lines.push_back(text);
        }
        // Fields are reached through the field list. One that is also a child of the block is
        // skipped the second time by m_seen.
        if (auto* c = asKindOf<codemodel::ClassC>(object); c && c->getFieldList())
            for (int i = 0; i < c->getFieldList()->getFieldCount(); ++i)
                walk(c->getFieldList()->getField(i));
        if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
            for (int i = 0; i < block->getChildCount(); ++i)
                walk(block->getChild(i));
    }

private:
    void variable(codemodel::VariableC* v, const char* kind)
    {
        if (!v || !m_listed.insert(v).second)
            return;
        lines.push_back(std::string(kind) + " " + v->getName().str() + " " + std::to_string(v->getScope()) +
                        " " + hex(v->getModifiers()) + " " + describeType(v->getType()));
    }

    const TokenDictionary& m_d;
    // Both sets hold bare addresses, so the tree must stay alive while it is walked.
    std::set<const Object*> m_seen;
    std::set<const Object*> m_listed;
};

inline std::vector<std::string> declarationsOf(const ParsedVB& parsed)
{
    // The lines are copies, so a caller may pass a temporary parse and keep the result after it is
    // gone.
    DeclarationLister lister(parsed.dictionary());
    lister.walk(parsed.file.get());
    return lister.lines;
}

} // namespace olv::languages::testing
