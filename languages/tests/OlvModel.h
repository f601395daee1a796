// Test helpers for the structure-definition language: parse a text with ParserOlvani, and write
// a parsed tree as one line that shows its structure, so that a table row can state what a
// source must become.
#pragma once

#include "languages/olv/ParserOlvani.h"
#include "languages/olv/StructureLanguageClasses.h"

#include "codemodel/Expressions.h"
#include "codemodel/Identifiers.h"
#include "codemodel/Methods.h"
#include "parsing/CodeTokenizers.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <string>
#include <string_view>

namespace olv::languages::testing {

// The static's initialiser runs once per process, so any number of tests can call this and the
// classes are registered a single time. The runtime's own classes go in before those of the
// language.
inline void registerOlv()
{
    static const bool done = [] {
        registerRuntimeClasses();
        registerStructureLanguageClasses();
        return true;
    }();
    (void)done;
}

// Copies the text's bytes into a memory stream and cuts them with the language's line tokenizer. A
// negative result from the tokenizer becomes a null return, which parseOlv passes on to its caller
// as null instead of throwing.
inline Ref<TokenizeObject> tokenizeOlv(std::string_view text)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (doc->tokenizeFile(in.get(), make<parsing::LineTokenizerOlvani>().get()) < 0)
        return nullptr;
    return doc;
}

// The parsed file; the parser's exceptions pass.
inline Ref<codemodel::ObjectFileC> parseOlv(std::string_view text, const char* name = "test.olv")
{
    // Registration comes before any token or tree object is made, so callers of parseOlv need no
    // set-up of their own.
    registerOlv();
    const Ref<TokenizeObject> doc = tokenizeOlv(text);
    if (!doc)
        return nullptr;
    auto parser = make<ParserOlvani>();
    parser->setTokenInput(doc.get());
    parser->setName(name);
    return ref_cast<codemodel::ObjectFileC>(parser->parse());
}

// "int", "byte[8]", "word[#2]" (counted by field 2), "cstring", "wstring", "pad(4)",
// "dword{a:3,b:1}", "record Name", "object Name", "dt int[x]".
inline std::string typeText(const TypeBase* type)
{
    // A field may have no type, so null gives a text of its own and callers need not test for it.
    if (!type)
        return "none";
    // The element type is rendered first and the count appended, so an array of 3 whose elements
    // are byte[2] reads "byte[2][3]".
    if (auto* array = dynamic_cast<const TypeArray*>(type))
        return typeText(array->getElementType()) + "[" + std::to_string(array->getCount()) + "]";
    // The number after # is the index of the counting field in the record, from 0, so "[#0]" means
    // the first field holds the count.
    if (auto* counted = dynamic_cast<const TypeVarArray*>(type))
        return typeText(counted->getElementType()) + "[#" + std::to_string(counted->getCountField()) + "]";
    if (dynamic_cast<const TypeCString*>(type))
        return "cstring";
    if (dynamic_cast<const TypeWString*>(type))
        return "wstring";
    if (auto* padding = dynamic_cast<const TypePadding*>(type))
        return "pad(" + std::to_string(padding->getAlignment()) + ")";
    if (auto* flags = dynamic_cast<const TypeFlags*>(type)) {
        std::string out = type->getName().str() + "{";
        // The last character written decides the separator: after the opening brace none is
        // needed, otherwise a comma. Bit fields a of 3 and b of 1 in a dword give
        // "dword{a:3,b:1}".
        for (const auto& b : flags->getBitfields())
            out += (out.back() == '{' ? "" : ",") + b.name.str() + ":" + std::to_string(b.width);
        return out + "}";
    }
    if (auto* record = dynamic_cast<const TypeRecord*>(type))
        return "record " + record->getName().str();
    if (auto* object = dynamic_cast<const TypeObject*>(type))
        return "object " + object->getClassName().str();
    if (dynamic_cast<const codemodel::DataTypeC*>(type))
        return "dt " + type->toString().str();
    return type->getName().str();
}

// "name:type", then "/0x23" for flags and "/enum E" for an enumeration.
inline std::string fieldText(const ClassFieldInfo& field)
{
    std::string out = field.getName().str() + ":" + typeText(field.getType());
    if (field.getFlags() != 0) {
        // Sixteen bytes are enough: "/0x", at most eight digits for a 32-bit value and the closing
        // zero take twelve.
        char flags[16];
        std::snprintf(flags, sizeof flags, "/0x%x", field.getFlags());
        out += flags;
    }
    if (!field.getEnumName().isEmpty())
        out += "/enum " + field.getEnumName().str();
    return out;
}

// An expression with its structure shown: binary ones in parentheses.
inline std::string expressionText(const Object* e)
{
    if (!e)
        return "none";
    // Both sides are rendered by recursion and each binary node adds its own parentheses, so the
    // grouping can be read from the text: a product as right operand of a sum gives "(1 + (2 *
    // 3))". An expression without a dictionary shows an empty operator between its two spaces.
    if (auto* binary = dynamic_cast<const codemodel::BinaryExpressionC*>(e)) {
        const auto* d = binary->getDictionary();
        return "(" + expressionText(binary->getLeft()) + " " +
               (d ? d->toString(binary->getOperator()).str() : "") + " " +
               expressionText(binary->getRight()) + ")";
    }
    // The question mark tells text that was kept as an unknown expression from an expression that
    // was understood.
    if (auto* unknown = dynamic_cast<const codemodel::UnknownExpressionC*>(e))
        return "?" + unknown->toString().str();
    return e->toString().str();
}

// The tree as one line: children separated by "; ", blocks' bodies in braces.
inline std::string modelText(const Object* o)
{
    using namespace codemodel;
    if (!o)
        return "none";
    // A comment shows its count and not its words, so rows do not change with the wording.
    if (auto* comment = dynamic_cast<const ObjectComment*>(o))
        return "//" + std::to_string(comment->getCommentCount());
    if (auto* e = dynamic_cast<const EnumC*>(o)) {
        std::string out = "enum " + e->getName().str() + "{";
        for (int i = 0; i < e->getValueCount(); ++i) {
            // A constant without a value gets no equals sign, which keeps "enum E{A=0;B}" distinct
            // from one that states B's value.
            out += (i ? ";" : "") + e->getDictionary()->toString(e->getValueName(i)).str();
            if (e->getValue(i))
                out += "=" + expressionText(e->getValue(i));
        }
        return out + "}";
    }
    if (auto* v = dynamic_cast<const VariableC*>(o))
        return "var " + fieldText(*v);
    if (auto* block = dynamic_cast<const ObjectBlock*>(o)) {
        std::string out;
        // Classes and namespaces put a head before the brace; any other block shows its braces
        // alone.
        if (auto* c = dynamic_cast<const ClassC*>(block))
            out = c->getKindKeyword().str() + " " + c->getName().str();
        else if (auto* ns = dynamic_cast<const NamespaceC*>(block))
            out = ns->toString().str();
        out += "{";
        bool first = true;
        // Fields and child objects share this one flag, so the separator is right whether a class
        // has fields, children or both.
        const auto add = [&](const std::string& part) {
            out += (first ? "" : "; ") + part;
            first = false;
        };
        // A class's fields are written ahead of its children, so a comment between two fields in
        // the source appears after both of them here.
        if (auto* c = dynamic_cast<const ClassC*>(block); c && c->getFieldList())
            for (int i = 0; i < c->getFieldList()->getFieldCount(); ++i)
                add(fieldText(*c->getFieldList()->getField(i)));
        // Pool children are left out, so expected texts need not mention them.
        for (int i = 0; i < block->getChildCount(); ++i)
            if (!dynamic_cast<const ObjectPoolC*>(block->getChild(i)))
                add(modelText(block->getChild(i)));
        return out + "}";
    }
    if (auto* unknown = dynamic_cast<const UnknownExpressionC*>(o))
        return "?" + unknown->toString().str();
    return o->getClass()->getClassName().str() + " " + o->toString().str();
}

} // namespace olv::languages::testing
