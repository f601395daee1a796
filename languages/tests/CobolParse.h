// Parsing COBOL text in the tests, and the tree as an outline to compare with: one line per
// object, its class and its text, children indented by two blanks; a group's fields come first,
// as "VariableC NAME : type"; comments and the file's object pool are left out.
#pragma once

#include "languages/cobol/CobolClasses.h"
#include "languages/cobol/ParserCobol.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/TokenizerCobol.h"

#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <string>
#include <string_view>

namespace olv::languages::testing {

inline void registerAll()
{
    static const bool done = [] {
        registerRuntimeClasses();
        registerCobolClasses();
        return true;
    }();
    (void)done;
}

inline Ref<TokenizeObject> tokenizeCobol(std::string_view text)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (doc->tokenizeFile(in.get(), make<parsing::TokenizerCobol>().get()) < 0)
        return nullptr;
    return doc;
}

struct ParsedCobol {
    Ref<TokenizeObject> doc;
    Ref<codemodel::ObjectFileC> file;
};

inline ParsedCobol parseCobol(std::string_view text)
{
    registerAll();
    ParsedCobol parsed;
    parsed.doc = tokenizeCobol(text);
    auto parser = make<ParserCobol>();
    parser->setTokenInput(parsed.doc.get());
    parser->setName("test.cbl");
    parsed.file = ref_cast<codemodel::ObjectFileC>(parser->parse());
    return parsed;
}

inline std::string className(const Object* object)
{
    return std::string(object->getClass()->getClassName().view());
}

inline void outlineOf(const Object* object, int depth, std::string& out)
{
    using namespace codemodel;
    if (!object || asKindOf<ObjectComment>(object) || asKindOf<ObjectPoolC>(object))
        return;
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const auto* field = dynamic_cast<const VariableC*>(object);
    if (field) {
        out += indent + "VariableC " + std::string(field->getName().view()) + " : " +
               (field->getType() ? std::string(field->getType()->toString().view()) : "") + "\n";
        return;
    }
    out += indent + className(object) + " " + std::string(object->toString().view()) + "\n";
    if (const auto* group = asKindOf<ClassC>(object); group && group->getFieldList())
        for (int i = 0; i < group->getFieldList()->getFieldCount(); ++i)
            outlineOf(group->getFieldList()->getField(i), depth + 1, out);
    if (const auto* block = asKindOf<ObjectBlock>(object))
        for (int i = 0; i < block->getChildCount(); ++i)
            outlineOf(block->getChild(i), depth + 1, out);
}

// The outline of the file's children.
inline std::string outline(const ParsedCobol& parsed)
{
    std::string out;
    if (!parsed.file)
        return "(no file)";
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        outlineOf(parsed.file->getChild(i), 0, out);
    return out;
}

// A token as the folding left it: a group as its parts in brackets, a keyword with "k:" in
// front, an operator with "o:" (in the shared C-family spelling).
inline std::string describe(const TokenDictionary& d, Token t)
{
    if (t.isGroup()) {
        std::string out = "[";
        for (const Token part : d.getGroupTokens(t))
            out += (out.size() > 1 ? " " : "") + describe(d, part);
        return out + "]";
    }
    if (t.isKeyword())
        return "k:" + std::string(d.getText(t));
    if (t.isOperator())
        return "o:" + std::string(parsing::getOperatorText(t.getId()).view());
    return std::string(d.getText(t));
}

// The significant tokens of the text as the parser reads them (folded), separated by blanks.
inline std::string foldedTokens(std::string_view text)
{
    registerAll();
    const Ref<TokenizeObject> doc = tokenizeCobol(text);
    auto parser = make<ParserCobol>();
    parser->setInput(doc.get());
    parser->pushContainer(make<codemodel::ObjectBlock>().get());
    std::string out;
    for (Token t = parser->nextToken(); !t.isEmpty(); t = parser->nextToken())
        out += (out.empty() ? "" : " ") + describe(*doc->getDictionary(), t);
    return out;
}

} // namespace olv::languages::testing
