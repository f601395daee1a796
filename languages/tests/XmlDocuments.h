// Texts tokenized and parsed as the workspace does it, and a parsed tree written as one line,
// for the XML and HTML parser's tests, peers, fuzz target and benchmark.
//
// The outline: siblings apart by a blank; an element as its tag, its attributes in
// parentheses, "/" after the tag of an empty one, its children in brackets; "/tag" an end tag
// that closed nothing, "?tag" a processing instruction, "!tag" a declaration or section; text
// in double quotes; "#" and the text of a comment.
#pragma once

#include "languages/ParserXml.h"
#include "languages/XmlClasses.h"
#include "languages/XmlModel.h"

#include "parsing/HtmlTokenizer.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <string>
#include <string_view>

namespace olv::languages::testing {

inline void registerXmlTestClasses()
{
    registerRuntimeClasses();
    parsing::registerParsingClasses();
    parsing::registerTokenizeHTML();
    registerXmlClasses();
}

inline Ref<TokenizeObject> tokenizeMarkup(std::string_view text, workspace::FileKind kind)
{
    auto tokenizer = make<parsing::TokenizeHTML>();
    tokenizer->setFileKind(kind);
    tokenizer->setInput(text);
    auto tokens = make<TokenArray>();
    tokenizer->tokenize(*tokens);
    tokenizer->clearInput();
    return make<TokenizeObject>(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens);
}

// The tree of a text of that file kind; throws as the parser does.
inline Ref<HtmlDocument> parseMarkup(std::string_view text,
                                     workspace::FileKind kind = workspace::FileKind::Html,
                                     const char* name = "test")
{
    const Ref<TokenizeObject> doc = tokenizeMarkup(text, kind);
    auto parser = make<ParserXml>();
    parser->setFileKind(kind);
    parser->setName(name);
    parser->setTokenInput(doc.get());
    return ref_cast<HtmlDocument>(parser->parse());
}

inline void appendOutline(Object* node, std::string& out)
{
    if (!out.empty() && out.back() != '[')
        out += ' ';
    if (auto* comment = asKindOf<codemodel::ObjectComment>(node)) {
        out += "#" + comment->toString().str();
        return;
    }
    if (auto* text = asKindOf<ObjectText>(node)) {
        out +=
            std::string(asKindOf<ObjectScript>(node) ? "script" : "") + "\"" + text->toString().str() + "\"";
        return;
    }
    auto* element = asKindOf<XmlElement>(node);
    if (!element) {
        out += node->toString().str();
        return;
    }
    out += element->toString().str();
    if (element->getPropertyCount() > 0) {
        out += '(';
        for (int i = 0; i < element->getPropertyCount(); ++i)
            out += (i ? "," : "") + element->getProperty(i)->toString().str();
        out += ')';
    }
    if (element->getType() == XmlElement::kEmpty)
        out += '/';
    if (element->getChildCount() > 0) {
        out += '[';
        for (int i = 0; i < element->getChildCount(); ++i)
            appendOutline(element->getChild(i), out);
        out += ']';
    }
}

inline std::string outline(codemodel::ObjectBlock* block)
{
    std::string out;
    for (int i = 0; block && i < block->getChildCount(); ++i)
        appendOutline(block->getChild(i), out);
    return out;
}

inline std::string outline(const Ref<HtmlDocument>& document)
{
    return outline(document.get());
}

} // namespace olv::languages::testing
