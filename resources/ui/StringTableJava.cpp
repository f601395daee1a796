#include "resources/ui/StringTableJava.h"

#include "resources/ResourceModel.h"
#include "resources/ui/JavaSourceFiles.h"

#include "codemodel/CodeWriter.h"

#include "platform/runtime/Throwable.h"

#include <set>
#include <string>
#include <vector>

namespace olv::resources {

namespace {

// Deeper than message tables nest; a guard for the recursion all the same.
constexpr int kMaxDepth = 16;
// The runtime's name of its string type, which is Java's as well.
constexpr const char* kStringType = "String";
// A literal's modified UTF-8 must stay within 65,535 bytes; longer values are joined from
// pieces at run time.
constexpr std::size_t kPieceUnits = 16000;

// The table makes its strings afresh on each walk: they are held here while written.
void collectStrings(Object* node, std::vector<Ref<ResourceProperty>>& out, int depth)
{
    if (depth > kMaxDepth)
        return;
    Ref<VectorObject> children;
    if (auto* collection = dynamic_cast<ObjectCollection*>(node); collection && collection->hasChildren())
        children = collection->getChildren();
    else if (auto* vector = dynamic_cast<VectorObject*>(node))
        children = Ref<VectorObject>(vector);
    if (!children)
        return;
    for (const Ref<Object>& child : *children) {
        if (auto* property = dynamic_cast<ResourceProperty*>(child.get()))
            out.push_back(Ref<ResourceProperty>(property));
        else if (dynamic_cast<ObjectVector*>(child.get()))
            collectStrings(child.get(), out, depth + 1);
        if (out.size() > static_cast<std::size_t>(kMaxJavaStrings))
            throw EFormat(
                String::format("the table holds more than %d strings; one Java class takes at most %d",
                               kMaxJavaStrings, kMaxJavaStrings));
    }
}

// A field name that no earlier field of the class has.
String fieldName(const String& id, std::set<std::string>& used)
{
    const String base = javaIdentifier("str_" + id);
    String name = base;
    for (int n = 2; !used.insert(name.str()).second; ++n)
        name = base + "_" + String::valueOf(n);
    return name;
}

String literal(codemodel::StringEscaper& escaper, const ResourceProperty& property)
{
    const auto& raw = property.getRawText();
    if (!raw)
        return escaper.quoteJava(property.getValue());
    const std::u16string_view text = *raw;
    if (text.size() <= kPieceUnits)
        return escaper.quoteJava(text);
    String joined = "String.join(\"\"";
    for (std::size_t at = 0; at < text.size(); at += kPieceUnits)
        joined += ", " + escaper.quoteJava(text.substr(at, kPieceUnits));
    return joined + ")";
}

} // namespace

void writeStringTableJava(Object* table, OutputStream* out)
{
    std::vector<Ref<ResourceProperty>> strings;
    if (table)
        collectStrings(table, strings, 0);
    codemodel::CodeWriter writer;
    writer.setOutput(out);
    codemodel::StringEscaper escaper;
    std::set<std::string> used;
    writer.writeLine("class MyStringTable");
    writer.writeLine("{");
    writer.indent();
    for (const Ref<ResourceProperty>& property : strings) {
        writer.write("public ");
        writer.write(kStringType);
        writer.write(" ");
        writer.write(fieldName(property->getName(), used));
        writer.write(" = ");
        writer.append(literal(escaper, *property));
        writer.append(";");
        writer.newLine();
    }
    writer.outdent();
    writer.writeLine("}");
}

} // namespace olv::resources
