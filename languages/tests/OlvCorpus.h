// The corpus of the structure-definition language's peer tests: the program's own binary
// record declarations (resources, executables and debug files, class files, images, archives)
// written as .olv files, one per subsystem, each with its C twin (a header of packed C structs
// with fixed-width types) beside it in tests/data/olv/. writeOlv and writeCTwin write both
// from the records the program registers; the files were made with them once and are read by
// the tests as they stand.
//
// How a record becomes .olv text, and what the language cannot say (the differences the
// field-list comparison lists with their reasons, see kDifferenceReasons):
// - a union chosen by a selector is written as its record type (the language has no selector);
// - a field present only under a condition is written as its inner type;
// - ASCII octal numbers are written as byte arrays of their width, Windows file times as long;
// - a counted array whose count is one of slots (class-file constant pools) as a plain counted
//   array;
// - the enumeration of a flag word or of a bit field is not written (a bit-flag set has no
//   attribute list of its own);
// - a field at an explicit offset away from where the fields before it end, and a record size
//   beyond its fields, are not written (the language places fields one after another).
//
// The C twin lays records out as the runtime does: packed (no alignment gaps), fields in
// order, bit fields from bit 0 of their word, a padding field as an empty member aligned to its
// boundary (gcc's aligned attribute inside a packed struct; "#pragma pack" would cap it). A record's C struct
// stops at its first field of no fixed size; such a field that is a run of elements (a counted array, a
// zero-terminated string) is its flexible array member. Unions are C unions.
#pragma once

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace olv::languages::testing {

struct CorpusFile {
    const char* name; // of the .olv file and its C twin, without extension
    std::vector<const char*> namespaces;
};

inline const std::vector<CorpusFile>& programCorpus()
{
    static const std::vector<CorpusFile> files = {
        {"resources", {"Res", "Bmp"}},
        {"executables", {"MSDOS", "NE", "COFF", "PE", "Dbg"}},
        {"classfile", {"JavaClass"}},
        {"images", {"Png", "Gif", "Jpeg", "Psd", "Tiff"}},
        {"archives", {"Zip", "Cab", "Gzip", "Dbx", "Tar", "Stg"}},
    };
    return files;
}

// The record types a namespace holds, in the order they were declared.
inline std::vector<ObjectFields*> namespaceRecords(const char* name)
{
    std::vector<ObjectFields*> out;
    if (Namespace* ns = Namespace::getNamespace(name))
        for (const Ref<TypeBase>& type : ns->getTypes())
            if (type->getClass() == &TypeRecord::staticClass())
                if (ObjectFields* definition = static_cast<TypeRecord*>(type.get())->getDefinition())
                    out.push_back(definition);
    return out;
}

// The language's words that cannot stand as an enumeration constant's name.
inline bool isOlvWord(const std::string& text)
{
    static const std::set<std::string> words = {
        "false",     "null",     "transient", "true",    "zero",    "const",  "default",
        "namespace", "class",    "interface", "enum",    "struct",  "union",  "char",
        "double",    "float",    "int",       "long",    "short",   "void",   "boolean",
        "byte",      "word",     "dword",     "jchar",   "string",  "Date",   "Decimal",
        "Numeric",   "primary",  "index",     "notNull", "parent",  "unique", "ascending",
        "bitfield",  "selector", "variable",  "packing", "padding", "include"};
    return words.count(text) > 0;
}

inline bool isPlainName(const std::string& text)
{
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The namespace that declares a record, found among the corpus's namespaces.
inline std::string namespaceOf(const ObjectFields& record)
{
    return record.getNamespaceName().str();
}

// The type word of a basic type in the language.
inline std::string basicWord(const TypeBase& type)
{
    const std::string name = type.getName().str();
    return name == "String" ? "string" : name;
}

class OlvWriter {
public:
    explicit OlvWriter(const CorpusFile& file) : m_file(file) {}

    std::string write()
    {
        m_out = "// The program's record declarations of namespaces";
        for (const char* ns : m_file.namespaces)
            m_out += std::string(" ") + ns;
        m_out += ", written in the structure-definition language.\n";
        for (const char* ns : m_file.namespaces) {
            m_current = ns;
            m_out += "namespace " + std::string(ns) + " {\n";
            writeEnums(ns);
            for (ObjectFields* record : namespaceRecords(ns))
                writeRecord(*record);
            m_out += "}\n";
        }
        return m_out;
    }

private:
    // A record's name as written from the namespace being written.
    std::string recordName(const ObjectFields& record) const
    {
        const std::string ns = namespaceOf(record);
        return ns == m_current ? record.getName().str() : ns + "." + record.getName().str();
    }

    // The type word (with its array suffix) of a field's type.
    std::string typeWord(const ObjectFields& owner, const TypeBase& type) const
    {
        if (auto* u = dynamic_cast<const TypeUnion*>(&type))
            return recordName(*u->getDefinition());
        if (auto* r = dynamic_cast<const TypeRecord*>(&type))
            return recordName(*r->getDefinition());
        if (auto* a = dynamic_cast<const TypeArray*>(&type))
            return typeWord(owner, *a->getElementType()) + "[" + std::to_string(a->getCount()) + "]";
        if (auto* v = dynamic_cast<const TypeVarArray*>(&type))
            return typeWord(owner, *v->getElementType()) + "[" +
                   owner.getField(v->getCountField())->getName().str() + "]";
        if (dynamic_cast<const TypeCString*>(&type))
            return "char[zero]";
        if (dynamic_cast<const TypeWString*>(&type))
            return "jchar[zero]";
        if (auto* o = dynamic_cast<const TypeOptional*>(&type))
            return typeWord(owner, *o->getInnerType());
        if (dynamic_cast<const TypeAsciiOctal*>(&type))
            return "byte[" + std::to_string(type.getSize()) + "]";
        if (dynamic_cast<const TypeWinNTFiletime*>(&type))
            return "long";
        return basicWord(type);
    }

    void writeEnums(const char* ns)
    {
        std::set<std::string> names;
        for (ObjectFields* record : namespaceRecords(ns))
            for (int i = 0; i < record->getFieldCount(); ++i) {
                const ClassFieldInfo& field = *record->getField(i);
                if (!field.getEnumName().isEmpty() && !dynamic_cast<const TypeFlags*>(field.getType()))
                    names.insert(field.getEnumName().str());
            }
        Namespace* space = Namespace::getNamespace(ns);
        for (const std::string& name : names) {
            const Enum* e = space ? space->getEnum(name) : nullptr;
            if (!e)
                continue;
            m_out += "    enum " + name + " {";
            for (const Enum::Value& v : e->getValues())
                if (isPlainName(v.name.str()) && !isOlvWord(v.name.str()))
                    m_out += " " + v.name.str() + " = " + std::to_string(v.value) + ";";
            m_out += " }\n";
        }
    }

    void writeRecord(const ObjectFields& record)
    {
        if (m_written.count(&record))
            return;
        m_written.insert(&record);
        // The records it holds first, where they are of the file's namespace.
        for (int i = 0; i < record.getFieldCount(); ++i)
            for (const TypeBase* t = record.getField(i)->getType(); t;) {
                if (auto* r = dynamic_cast<const TypeRecord*>(t)) {
                    if (namespaceOf(*r->getDefinition()) == m_current)
                        writeRecord(*r->getDefinition());
                    break;
                }
                if (auto* a = dynamic_cast<const TypeArray*>(t))
                    t = a->getElementType();
                else if (auto* v = dynamic_cast<const TypeVarArray*>(t))
                    t = v->getElementType();
                else if (auto* o = dynamic_cast<const TypeOptional*>(t))
                    t = o->getInnerType();
                else
                    break;
            }
        m_out +=
            std::string("    ") + (record.isUnion() ? "union " : "struct ") + record.getName().str() + " {\n";
        for (int i = 0; i < record.getFieldCount(); ++i)
            writeField(record, *record.getField(i));
        m_out += "    }\n";
    }

    void writeField(const ObjectFields& record, const ClassFieldInfo& field)
    {
        const TypeBase& type = *field.getType();
        const std::string name = field.getName().str();
        if (auto* padding = dynamic_cast<const TypePadding*>(&type)) {
            m_out += "        padding[" + std::to_string(padding->getAlignment()) + "] " + name + ";\n";
            return;
        }
        if (auto* flags = dynamic_cast<const TypeFlags*>(&type)) {
            m_out += "        bitfield " + flags->getName().str() + " " + name + " {";
            for (const auto& b : flags->getBitfields())
                m_out += " [" + std::to_string(b.width) + "] " + b.name.str() + ";";
            m_out += " }\n";
            return;
        }
        std::string attributes;
        const std::pair<int, const char*> words[] = {
            {kFieldNotNull, "notNull"}, {kFieldUnique, "unique"},   {kFieldTransient, "transient"},
            {kFieldParent, "parent"},   {kFieldPrimary, "primary"}, {0x40, "index"},
            {0x80, "ascending"}};
        for (const auto& [bit, word] : words)
            if (field.getFlags() & bit)
                attributes += std::string(" ") + word;
        if (!field.getEnumName().isEmpty())
            attributes += " enum " + field.getEnumName().str();
        m_out += "        " + typeWord(record, type) + " " + name +
                 (attributes.empty() ? "" : " [" + attributes + " ]") + ";\n";
    }

    const CorpusFile& m_file;
    std::string m_current;
    std::string m_out;
    std::set<const ObjectFields*> m_written;
};

// The C type of a basic runtime type, or empty when C has no fixed layout for it.
inline std::string cBasicType(const TypeBase& type)
{
    static const std::map<std::string, std::string> types = {
        {"byte", "uint8_t"},  {"char", "char"},     {"AsciiChar", "char"}, {"boolean", "uint8_t"},
        {"short", "int16_t"}, {"word", "uint16_t"}, {"int", "int32_t"},    {"dword", "uint32_t"},
        {"long", "int64_t"},  {"float", "float"},   {"double", "double"},  {"jchar", "uint16_t"}};
    if (type.getClass() != &TypeBase::staticClass())
        return {};
    const auto found = types.find(type.getName().str());
    return found == types.end() ? std::string() : found->second;
}

// The C twin's name of a record: its namespace, "_", its name.
inline std::string cName(const std::string& ns, const std::string& name)
{
    return ns + "_" + name;
}

// The C twin's names of the records parsedRecords found, by their field lists.
inline std::map<const ObjectFields*, std::string>& cRecordNames()
{
    static std::map<const ObjectFields*, std::string> names;
    return names;
}

// A record of a parsed file with the C name of its twin.
struct ParsedRecord {
    std::string qualified; // "Res.Header"
    std::string cName;     // "Res_Header"
    codemodel::ClassC* record = nullptr;
    ObjectFields* fields = nullptr;
};

// Every record of a parsed file in the file's order, the records a record holds before it.
inline std::vector<ParsedRecord> parsedRecords(const codemodel::ObjectBlock& block,
                                               const std::string& prefix = {})
{
    std::vector<ParsedRecord> out;
    for (int i = 0; i < block.getChildCount(); ++i) {
        auto* ns = dynamic_cast<codemodel::NamespaceC*>(block.getChild(i));
        if (!ns)
            continue;
        const std::string name = ns->getDictionary()->toString(ns->getNameToken()).str();
        const std::string qualified = prefix.empty() ? name : prefix + "." + name;
        for (ParsedRecord& inner : parsedRecords(*ns, qualified))
            out.push_back(std::move(inner));
        if (auto* record = dynamic_cast<codemodel::ClassC*>(ns)) {
            std::string c = qualified;
            for (char& ch : c)
                if (ch == '.')
                    ch = '_';
            out.push_back({qualified, c, record, &record->fieldList()});
            cRecordNames()[&record->fieldList()] = c;
        }
    }
    return out;
}

// "struct Res_Header" for a record type; empty for a record parsedRecords did not meet.
inline std::string cRecordName(const TypeRecord& type)
{
    const auto found = cRecordNames().find(type.getDefinition());
    if (found == cRecordNames().end())
        return {};
    return (type.getDefinition()->isUnion() ? "union " : "struct ") + found->second;
}

// The C declaration of one element of the type, "uint16_t" or "struct Res_Header"; empty when C
// has no fixed layout for it.
struct CLayout;
inline CLayout cLayout(const ObjectFields& record);

inline std::string cElement(const TypeBase& type);

inline bool isCKeyword(const std::string& name)
{
    static const std::set<std::string> words = {
        "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
        "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
        "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
        "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
        "volatile", "while",  "bool",   "true",     "false"};
    return words.count(name) > 0;
}

// The C names of a record's fields: the field's own where C allows it, else with a "_" or the
// field's index after it; each name once.
inline std::vector<std::string> cFieldNames(const ObjectFields& fields)
{
    std::vector<std::string> out;
    std::set<std::string> taken;
    for (int i = 0; i < fields.getFieldCount(); ++i) {
        std::string name = fields.getField(i)->getName().str();
        if (!isPlainName(name))
            name = "field";
        if (isCKeyword(name))
            name += "_";
        if (!taken.insert(name).second) {
            name += "_" + std::to_string(i);
            taken.insert(name);
        }
        out.push_back(name);
    }
    return out;
}

// How much of a record its C twin lays out: the fields before the first one without a fixed C
// layout, and whether that one is the flexible array member that ends the struct.
struct CLayout {
    int fields = 0;
    bool flexible = false; // the last field laid out is a flexible array member
    bool partial = false;  // fields after those laid out are left out
    bool whole() const { return !flexible && !partial; }
};

inline CLayout cLayout(const ObjectFields& record)
{
    CLayout layout;
    for (int i = 0; i < record.getFieldCount(); ++i) {
        const TypeBase& type = *record.getField(i)->getType();
        const auto* array = dynamic_cast<const TypeArray*>(&type);
        const bool fixed =
            (dynamic_cast<const TypePadding*>(&type) && !record.isUnion()) ||
            (type.getSize() >= 0 && (dynamic_cast<const TypeFlags*>(&type) || !cElement(type).empty() ||
                                     (array && !cElement(*array->getElementType()).empty())));
        if (fixed) {
            ++layout.fields;
            continue;
        }
        const auto* counted = dynamic_cast<const TypeVarArray*>(&type);
        const bool run = dynamic_cast<const TypeCString*>(&type) || dynamic_cast<const TypeWString*>(&type) ||
                         (counted && counted->getElementType()->getSize() > 0 &&
                          !cElement(*counted->getElementType()).empty());
        if (run && i > 0 && !record.isUnion()) {
            ++layout.fields;
            layout.flexible = true;
        }
        layout.partial = i + (layout.flexible ? 1 : 0) < record.getFieldCount();
        return layout;
    }
    return layout;
}

// A record type has one when its twin is whole.
inline std::string cElement(const TypeBase& type)
{
    if (auto* record = dynamic_cast<const TypeRecord*>(&type))
        return record->getSize() >= 0 && record->getDefinition() && cLayout(*record->getDefinition()).whole()
                   ? cRecordName(*record)
                   : std::string();
    return cBasicType(type);
}

// The C twin of a parsed corpus file.
inline std::string writeCTwin(const std::string& olvName, const codemodel::ObjectFileC& file)
{
    std::string out = "// The C twin of " + olvName +
                      ".olv: each record as the runtime lays it out, packed, fields in order, bit fields\n"
                      "// from bit 0 of their word, padding as an empty member aligned to its boundary; a\n"
                      "// struct stops at its first field of no fixed size.\n"
                      "#include <stdint.h>\n";
    for (const ParsedRecord& r : parsedRecords(file)) {
        const ObjectFields& fields = *r.fields;
        const CLayout layout = cLayout(fields);
        const std::vector<std::string> names = cFieldNames(fields);
        out += std::string("\n") + (fields.isUnion() ? "union " : "struct ") + "__attribute__((packed)) " +
               r.cName + " {\n";
        for (int i = 0; i < layout.fields; ++i) {
            const TypeBase& type = *fields.getField(i)->getType();
            const std::string& name = names[static_cast<std::size_t>(i)];
            if (auto* padding = dynamic_cast<const TypePadding*>(&type)) {
                out += "    uint8_t " + name + "[0] __attribute__((aligned(" +
                       std::to_string(padding->getAlignment()) + ")));\n";
            } else if (auto* flags = dynamic_cast<const TypeFlags*>(&type)) {
                const std::string word = "uint" + std::to_string(flags->getSize() * 8) + "_t";
                out += "    union {\n        " + word + " value;\n        struct {\n";
                for (const auto& b : flags->getBitfields())
                    out += "            " + word + " " +
                           (isCKeyword(b.name.str()) ? b.name.str() + "_" : b.name.str()) + " : " +
                           std::to_string(b.width) + ";\n";
                out += "        } bits;\n    } " + name + ";\n";
            } else if (auto* array = dynamic_cast<const TypeArray*>(&type)) {
                out += "    " + cElement(*array->getElementType()) + " " + name + "[" +
                       std::to_string(array->getCount()) + "];\n";
            } else if (auto* counted = dynamic_cast<const TypeVarArray*>(&type)) {
                out += "    " + cElement(*counted->getElementType()) + " " + name + "[];\n";
            } else if (dynamic_cast<const TypeCString*>(&type)) {
                out += "    char " + name + "[];\n";
            } else if (dynamic_cast<const TypeWString*>(&type)) {
                out += "    uint16_t " + name + "[];\n";
            } else {
                out += "    " + cElement(type) + " " + name + ";\n";
            }
        }
        out += "};\n";
    }
    return out;
}

} // namespace olv::languages::testing
