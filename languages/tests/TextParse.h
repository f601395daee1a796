// Tokenizes a text with a tokenizer of the text front ends and parses it with their parser,
// and writes parsed trees as indented outlines that the tests compare whole.
#pragma once

#include "languages/text/LineParsers.h"
#include "languages/text/ParserRC.h"
#include "languages/text/TextLanguageClasses.h"

#include "parsing/ResourceScriptTokenizer.h"
#include "parsing/TextTokenizers.h"

#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace olv::languages::testing {

inline Ref<TokenizeObject> tokenize(std::string_view text, Ref<Tokenizer> tokenizer)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (doc->tokenizeFile(in.get(), tokenizer.get()) < 0)
        return nullptr;
    return doc;
}

template <class ParserT, class TokenizerT>
Ref<codemodel::ObjectFileBlock> parseWith(std::string_view text)
{
    registerRuntimeClasses();
    registerResourceScriptClasses();
    registerLineParserClasses();
    const Ref<TokenizeObject> doc = tokenize(text, make<TokenizerT>());
    auto parser = make<ParserT>();
    parser->setTokenInput(doc.get());
    parser->setName("test");
    return ref_cast<codemodel::ObjectFileBlock>(parser->parse());
}

inline Ref<codemodel::ObjectFileBlock> parseRc(std::string_view text)
{
    return parseWith<ParserRC, parsing::NestedTokenizerRC>(text);
}
inline Ref<codemodel::ObjectFileBlock> parseIni(std::string_view text)
{
    return parseWith<ParserIni, parsing::TokenizerText>(text);
}
inline Ref<codemodel::ObjectFileBlock> parseVbp(std::string_view text)
{
    return parseWith<ParserVbp, parsing::TokenizerVbp>(text);
}
inline Ref<codemodel::ObjectFileBlock> parseText(std::string_view text)
{
    return parseWith<ParserText, parsing::TokenizerText>(text);
}

// A token's text, a group's texts with one blank between tokens (blanks of the source as they
// stand), so that the outlines show where statements were cut.
inline std::string spaced(const codemodel::ObjectTokenized& object, Token token)
{
    const TokenDictionary* d = object.getDictionary();
    if (!d || !token.isGroup())
        return object.tokenToString(token).str();
    std::string out;
    for (const Token t : d->getGroupTokens(token))
        out += (out.empty() || t.isWhiteSpace() || out.back() == ' ' ? "" : " ") + d->toString(t).str();
    return out;
}

// One line per object, two blanks deeper per level: a short kind, then its text.
// "block" named block, "{" and "}" block markers, "stmt" statement, "pre" directive, "//"
// comment, "prop" key and value, "line" token array, "group" a project file's group.
inline void outline(Object* object, int depth, std::string& out)
{
    std::string kind = "?";
    std::string text = object->toString().str();
    if (auto* pre = dynamic_cast<codemodel::UnknownPre*>(object)) {
        kind = "pre";
        text = pre->tokenToString(pre->getPreKeyword()).str();
        if (pre->getTokens())
            text += " " + spaced(*pre, pre->getTokens());
    } else if (dynamic_cast<codemodel::BlockStartC*>(object)) {
        kind = "{";
        text.clear();
    } else if (dynamic_cast<codemodel::BlockEndC*>(object)) {
        kind = "}";
        text.clear();
    } else if (auto* block = dynamic_cast<codemodel::ObjectNamedBlock*>(object)) {
        kind = "block";
        text = spaced(*block, block->getNameToken());
    } else if (auto* statement = dynamic_cast<codemodel::UnknownExpressionC*>(object)) {
        kind = "stmt";
        text = spaced(*statement, statement->getTokens());
    } else if (dynamic_cast<codemodel::ObjectComment*>(object)) {
        kind = "//";
    } else if (auto* prop = dynamic_cast<codemodel::ObjectTokenProp*>(object)) {
        kind = "prop";
        text = prop->tokenToString(prop->getNameToken()).str() + "|" +
               prop->tokenToString(prop->getValueToken()).str();
    } else if (dynamic_cast<codemodel::ObjectTokenArray*>(object)) {
        kind = "line";
    } else if (dynamic_cast<ObjectVector*>(object)) {
        kind = "group";
    }
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + kind;
    if (!text.empty())
        out += " " + text;
    out += "\n";
    if (auto* block = dynamic_cast<codemodel::ObjectBlock*>(object))
        for (int i = 0; i < block->getChildCount(); ++i)
            outline(block->getChild(i), depth + 1, out);
    else if (auto* group = dynamic_cast<ObjectVector*>(object))
        for (int i = 0; i < group->size(); ++i)
            outline(group->get(i), depth + 1, out);
}

// The outline of a file block's children (the file itself left out).
inline std::string outline(codemodel::ObjectFileBlock* file)
{
    std::string out;
    if (file)
        for (int i = 0; i < file->getChildCount(); ++i)
            outline(file->getChild(i), 0, out);
    return out;
}

} // namespace olv::languages::testing
