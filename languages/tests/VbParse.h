// Parsing VB text in the tests, and the tree as an outline to compare with: one line per object,
// its class and its text, children indented by two blanks (the file's object pool left out).
#pragma once

#include "languages/vb/ParserVB.h"
#include "languages/vb/VBClasses.h"
#include "languages/vb/VBCodeModel.h"
#include "parsing/TokenizerVB.h"

#include "codemodel/Methods.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace olv::languages::testing {

inline void registerAll()
{
    static const bool done = [] {
        registerRuntimeClasses();
        registerVBClasses();
        return true;
    }();
    (void)done;
}

inline Ref<TokenizeObject> tokenizeVB(std::string_view text)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (doc->tokenizeFile(in.get(), make<parsing::TokenizerVB>().get()) < 0)
        return nullptr;
    return doc;
}

struct ParsedVB {
    Ref<TokenizeObject> doc;
    Ref<ObjectFileVB> file;
    TokenDictionary& dictionary() const { return *doc->getDictionary(); }
};

inline ParsedVB parseVB(std::string_view text, ParserVB::PlacedObject listener = nullptr)
{
    registerAll();
    ParsedVB parsed;
    parsed.doc = tokenizeVB(text);
    auto parser = make<ParserVB>();
    parser->setTokenInput(parsed.doc.get());
    parser->setName("test.bas");
    if (listener)
        parser->setPlacedObjectListener(std::move(listener));
    parsed.file = ref_cast<ObjectFileVB>(parser->parse());
    return parsed;
}

// A token as the folding left it: a group as its parts in brackets, a keyword with a "k:" in
// front, an operator with "o:".
inline std::string describe(const TokenDictionary& d, Token t)
{
    if (t.isGroup()) {
        std::string out = "[";
        for (const Token part : d.getGroupTokens(t))
            out += (out.size() > 1 ? " " : "") + describe(d, part);
        return out + "]";
    }
    const std::string text(d.getText(t));
    if (t.isKeyword())
        return "k:" + text;
    if (t.isOperator())
        return "o:" + text;
    return text;
}

// The significant tokens of the text as the parser reads them (folded), separated by blanks.
inline std::string foldedTokens(std::string_view text)
{
    registerAll();
    const Ref<TokenizeObject> doc = tokenizeVB(text);
    auto parser = make<ParserVB>();
    parser->setInput(doc.get());
    parser->pushContainer(make<codemodel::ObjectBlock>().get());
    std::string out;
    for (Token t = parser->nextToken(); !t.isEmpty(); t = parser->nextToken())
        out += (out.empty() ? "" : " ") + describe(*doc->getDictionary(), t);
    return out;
}

inline std::string readVBFile(const std::string& name)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(String(std::string(OLV_VB_DATA_DIR "/") + name));
    return std::string(bytes.begin(), bytes.end());
}

// A table beside the corpus (vb_forms.txt, vb_previews.txt): for each "= file" line the lines
// below it, '#' comments and blank lines left out.
inline std::map<std::string, std::vector<std::string>> readVBTable(const std::string& name)
{
    std::map<std::string, std::vector<std::string>> table;
    std::ifstream in(std::string(OLV_VB_DATA_DIR "/../") + name);
    std::vector<std::string>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("= ", 0) == 0)
            current = &table[line.substr(2)];
        else if (current)
            current->push_back(line);
    }
    return table;
}

inline void appendOutline(Object* object, int depth, std::string& out)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += object->getClass()->getClassName().str();
    const std::string text = object->toString().str();
    if (!text.empty())
        out += ": " + text;
    out += '\n';
    if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
        for (int i = 0; i < block->getChildCount(); ++i) {
            Object* child = block->getChild(i);
            if (!asKindOf<codemodel::ObjectPoolC>(child))
                appendOutline(child, depth + 1, out);
        }
}

// The outline of the file's children.
inline std::string outline(const ParsedVB& parsed)
{
    std::string out;
    for (int i = 0; i < parsed.file->getChildCount(); ++i) {
        Object* child = parsed.file->getChild(i);
        if (!asKindOf<codemodel::ObjectPoolC>(child))
            appendOutline(child, 0, out);
    }
    return out;
}

} // namespace olv::languages::testing
