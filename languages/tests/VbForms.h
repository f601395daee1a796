// A parsed form, user control or class module as the form preview reads it: its classes with
// their Begin types, each "init" method's property lines, the fields that stand for controls,
// and "init_static". One line each, nested classes indented.
#pragma once

#include "languages/tests/VbDeclarations.h"

#include "codemodel/Classes.h"

#include <string>
#include <vector>

namespace olv::languages::testing {

inline std::string initLine(const codemodel::MethodC& init)
{
    std::string line = init.getName().str() + ":";
    for (int i = 0; i < init.getChildCount(); ++i) {
        const Object* statement = init.getChild(i);
        if (asKindOf<codemodel::MethodC>(statement) || asKindOf<codemodel::ObjectComment>(statement))
            continue; // a nested control's or a property group's own init, a comment
        line += " " + statement->toString().str() + ";";
    }
    return line;
}

inline void appendClassOutline(const ClassVB& c, int depth, std::vector<std::string>& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const TokenDictionary& d = *c.getDictionary();
    out.push_back(indent + c.getClass()->getClassName().str() + " " + c.getNameText(&d).str() + " " +
                  d.toString(c.getBaseClass()).str());
    for (int i = 0; i < c.getChildCount(); ++i) {
        const Object* child = c.getChild(i);
        if (const auto* method = asKindOf<codemodel::MethodC>(child)) {
            if (method->getNameText(&d) == "init" || method->getNameText(&d) == "init_static")
                out.push_back(indent + "  " + initLine(*method));
            for (int j = 0; j < method->getChildCount(); ++j)
                if (const auto* group = asKindOf<codemodel::MethodC>(method->getChild(j));
                    group && group->getNamespace() && !asKindOf<ClassVB>(group->getNamespace()))
                    out.push_back(indent + "    " + group->getNamespace()->getName().str() + "." +
                                  initLine(*group));
        } else if (const auto* control = asKindOf<ClassVB>(child)) {
            appendClassOutline(*control, depth + 1, out);
        }
    }
    if (const ObjectFields* fields = c.getFieldList())
        for (int i = 0; i < fields->getFieldCount(); ++i) {
            const ClassFieldInfo* field = fields->getField(i);
            out.push_back(indent + "  field " + field->getName().str() + " " +
                          describeType(field->getType()));
        }
}

// Every class the file describes, with its controls.
inline std::vector<std::string> formOutline(const ParsedVB& parsed)
{
    std::vector<std::string> out;
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        if (const auto* c = asKindOf<ClassVB>(parsed.file->getChild(i)))
            appendClassOutline(*c, 0, out);
    return out;
}

} // namespace olv::languages::testing
