// Texts tokenized and parsed by the language front ends as the workspace does it, for their
// tests, peers, fuzz targets and benchmarks: the classes registered once, a text's tokens, a
// parser's tree, the tokens as a parser reads them (folded), and the trees written as outlines
// that the tests compare whole (each front end's outline in a section of its own below).
#pragma once

#include "languages/LanguagesClasses.h"
#include "languages/cobol/ParserCobol.h"
#include "languages/mail/ParserEmail.h"
#include "languages/mail/WebLog.h"
#include "languages/olv/ParserOlvani.h"
#include "languages/text/LineParsers.h"
#include "languages/text/ParserRC.h"
#include "languages/vb/ParserVB.h"
#include "languages/vb/VBCodeModel.h"
#include "languages/xml/ParserXml.h"
#include "languages/xml/XmlModel.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/HtmlTokenizer.h"
#include "parsing/MailLogTokenizers.h"
#include "parsing/ResourceScriptTokenizer.h"
#include "parsing/TextTokenizers.h"
#include "parsing/TokenizerCobol.h"
#include "parsing/TokenizerVB.h"

#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Expressions.h"
#include "codemodel/Identifiers.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olv::languages::testing {

// The runtime's classes and the front ends', once.
inline void registerLanguages()
{
    static const bool done = [] {
        registerRuntimeClasses();
        registerLanguagesClasses();
        return true;
    }();
    (void)done;
}

// The tokens of the text; null when the tokenizer fails.
inline Ref<TokenizeObject> tokenize(std::string_view text, const Ref<Tokenizer>& tokenizer)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (doc->tokenizeFile(in.get(), tokenizer.get()) < 0)
        return nullptr;
    return doc;
}

template <class TokenizerT>
Ref<TokenizeObject> tokenize(std::string_view text)
{
    registerLanguages();
    return tokenize(text, make<TokenizerT>());
}

// The tree that a ParserT named `name` makes of the tokens, as a Result (null when there are no
// tokens or the tree is of another class); `prepare` sets the parser up first. The parser's
// exceptions pass.
template <class Result, class ParserT>
Ref<Result> parse(const Ref<TokenizeObject>& doc, const char* name,
                  const std::function<void(ParserT&)>& prepare = nullptr)
{
    registerLanguages();
    if (!doc)
        return nullptr;
    auto parser = make<ParserT>();
    if (prepare)
        prepare(*parser);
    parser->setTokenInput(doc.get());
    parser->setName(name);
    return ref_cast<Result>(parser->parse());
}

// A text and the file a parser made of it.
template <class File>
struct Parsed {
    Ref<TokenizeObject> doc;
    Ref<File> file;
    TokenDictionary& dictionary() const { return *doc->getDictionary(); }
};

// How an operator token is written in the folded tokens: as the file has it, or in the shared
// C-family spelling of its id.
enum class Operators { AsWritten, Shared };

// A token as the folding left it: a group as its parts in brackets, a keyword with "k:" in
// front, an operator with "o:".
inline std::string foldedText(const TokenDictionary& d, Token t, Operators operators)
{
    if (t.isGroup()) {
        std::string out = "[";
        for (const Token part : d.getGroupTokens(t))
            out += (out.size() > 1 ? " " : "") + foldedText(d, part, operators);
        return out + "]";
    }
    if (t.isKeyword())
        return "k:" + std::string(d.getText(t));
    if (t.isOperator())
        return "o:" + (operators == Operators::Shared ? parsing::getOperatorText(t.getId()).str()
                                                      : std::string(d.getText(t)));
    return std::string(d.getText(t));
}

// The significant tokens of the text as a ParserT reads them (folded), separated by blanks.
template <class ParserT, class TokenizerT>
std::string foldedTokens(std::string_view text, Operators operators)
{
    const Ref<TokenizeObject> doc = tokenize<TokenizerT>(text);
    auto parser = make<ParserT>();
    parser->setInput(doc.get());
    parser->pushContainer(make<codemodel::ObjectBlock>().get());
    std::string out;
    for (Token t = parser->nextToken(); !t.isEmpty(); t = parser->nextToken())
        out += (out.empty() ? "" : " ") + foldedText(*doc->getDictionary(), t, operators);
    return out;
}

// `node` and what is under it, one line per object and two blanks deeper per level: `line` gives
// a node's text (none leaves the node and all under it out), `children` calls its second
// argument with each child of its first.
template <class Node, class Line, class Children>
void indentedOutline(Node* node, int depth, std::string& out, const Line& line, const Children& children)
{
    const std::optional<std::string> text = line(node);
    if (!text)
        return;
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + *text + "\n";
    children(node, [&](Node* child) { indentedOutline(child, depth + 1, out, line, children); });
}

// The outlines of a block's children (the block itself left out).
template <class Block, class Line, class Children>
std::string childrenOutline(Block* block, const Line& line, const Children& children)
{
    std::string out;
    for (int i = 0; block && i < block->getChildCount(); ++i)
        indentedOutline(block->getChild(i), 0, out, line, children);
    return out;
}

inline std::string className(const Object* object)
{
    return object->getClass()->getClassName().str();
}

// Every object's text, depth first, one line each (a block's children are each visited once).
inline void renderTree(Object* root, std::string& out)
{
    std::vector<Object*> work{root};
    while (!work.empty()) {
        Object* object = work.back();
        work.pop_back();
        out += object->toString().str();
        out += '\n';
        if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
            for (int i = block->getChildCount() - 1; i >= 0; --i)
                work.push_back(block->getChild(i));
    }
}

// --- Visual Basic --------------------------------------------------------------------------------

using ParsedVB = Parsed<ObjectFileVB>;

inline ParsedVB parseVB(std::string_view text, ParserVB::PlacedObject listener = nullptr)
{
    ParsedVB parsed;
    parsed.doc = tokenize<parsing::TokenizerVB>(text);
    parsed.file = parse<ObjectFileVB, ParserVB>(parsed.doc, "test.bas", [&](ParserVB& parser) {
        if (listener)
            parser.setPlacedObjectListener(std::move(listener));
    });
    return parsed;
}

inline std::string foldedVB(std::string_view text)
{
    return foldedTokens<ParserVB, parsing::TokenizerVB>(text, Operators::AsWritten);
}

// Each object's class and its text, the object pools left out.
inline std::string outline(const ParsedVB& parsed)
{
    return childrenOutline(
        parsed.file.get(),
        [](Object* object) -> std::optional<std::string> {
            if (asKindOf<codemodel::ObjectPoolC>(object))
                return std::nullopt;
            const std::string text = object->toString().str();
            return className(object) + (text.empty() ? "" : ": " + text);
        },
        [](Object* object, const auto& visit) {
            if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
                for (int i = 0; i < block->getChildCount(); ++i)
                    visit(block->getChild(i));
        });
}

// --- COBOL ---------------------------------------------------------------------------------------

using ParsedCobol = Parsed<codemodel::ObjectFileC>;

inline ParsedCobol parseCobol(std::string_view text)
{
    ParsedCobol parsed;
    parsed.doc = tokenize<parsing::TokenizerCobol>(text);
    parsed.file = parse<codemodel::ObjectFileC, ParserCobol>(parsed.doc, "test.cbl");
    return parsed;
}

inline std::string foldedCobol(std::string_view text)
{
    return foldedTokens<ParserCobol, parsing::TokenizerCobol>(text, Operators::Shared);
}

// Each object's class and its text; a group's fields first, as "VariableC NAME : type";
// comments and the file's object pool left out.
inline std::string outline(const ParsedCobol& parsed)
{
    using namespace codemodel;
    if (!parsed.file)
        return "(no file)";
    return childrenOutline(
        static_cast<const ObjectBlock*>(parsed.file.get()),
        [](const Object* object) -> std::optional<std::string> {
            if (!object || asKindOf<ObjectComment>(object) || asKindOf<ObjectPoolC>(object))
                return std::nullopt;
            if (const auto* field = dynamic_cast<const VariableC*>(object))
                return "VariableC " + field->getName().str() + " : " +
                       (field->getType() ? field->getType()->toString().str() : "");
            return className(object) + " " + object->toString().str();
        },
        [](const Object* object, const auto& visit) {
            if (dynamic_cast<const VariableC*>(object))
                return;
            if (const auto* group = asKindOf<ClassC>(object); group && group->getFieldList())
                for (int i = 0; i < group->getFieldList()->getFieldCount(); ++i)
                    visit(group->getFieldList()->getField(i));
            if (const auto* block = asKindOf<ObjectBlock>(object))
                for (int i = 0; i < block->getChildCount(); ++i)
                    visit(block->getChild(i));
        });
}

// --- Resource scripts, INI and project files, plain text -----------------------------------------

template <class ParserT, class TokenizerT>
Ref<codemodel::ObjectFileBlock> parseWith(std::string_view text)
{
    return parse<codemodel::ObjectFileBlock, ParserT>(tokenize<TokenizerT>(text), "test");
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

// A short kind, then the text: "block" named block, "{" and "}" block markers, "stmt"
// statement, "pre" directive, "//" comment, "prop" key and value, "line" token array, "group" a
// project file's group.
inline std::string textLine(Object* object)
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
    return text.empty() ? kind : kind + " " + text;
}

// The outline of a file block's children (the file itself left out).
inline std::string outline(codemodel::ObjectFileBlock* file)
{
    return childrenOutline(
        file, [](Object* object) -> std::optional<std::string> { return textLine(object); },
        [](Object* object, const auto& visit) {
            if (auto* block = dynamic_cast<codemodel::ObjectBlock*>(object))
                for (int i = 0; i < block->getChildCount(); ++i)
                    visit(block->getChild(i));
            else if (auto* group = dynamic_cast<ObjectVector*>(object))
                for (int i = 0; i < group->size(); ++i)
                    visit(group->get(i));
        });
}

// --- XML, HTML and DTD ---------------------------------------------------------------------------

// The tokens of a text of that file kind (19 HTML, 20 XML ...).
inline Ref<TokenizeObject> tokenizeMarkup(std::string_view text, int kind)
{
    registerLanguages();
    auto tokenizer = make<parsing::TokenizeHTML>();
    tokenizer->setFileKind(kind);
    return tokenize(text, tokenizer);
}

// The tree of a text of that file kind; throws as the parser does.
inline Ref<HtmlDocument> parseMarkup(std::string_view text, int kind = 19, const char* name = "test")
{
    return parse<HtmlDocument, ParserXml>(tokenizeMarkup(text, kind), name,
                                          [&](ParserXml& parser) { parser.setFileKind(kind); });
}

// The tree on one line: siblings apart by a blank; an element as its tag, its attributes in
// parentheses, "/" after the tag of an empty one, its children in brackets; "/tag" an end tag
// that closed nothing, "?tag" a processing instruction, "!tag" a declaration or section; text
// in double quotes; "#" and the text of a comment.
inline void appendMarkupOutline(Object* node, std::string& out)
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
            appendMarkupOutline(element->getChild(i), out);
        out += ']';
    }
}

inline std::string markupOutline(codemodel::ObjectBlock* block)
{
    std::string out;
    for (int i = 0; block && i < block->getChildCount(); ++i)
        appendMarkupOutline(block->getChild(i), out);
    return out;
}

// --- Mail messages and web-server logs -----------------------------------------------------------

inline Ref<codemodel::ObjectFileBlock> parseMail(std::string_view text)
{
    return parse<codemodel::ObjectFileBlock, ParserEmail>(tokenize<parsing::TokenizerEmail>(text),
                                                          "message.mail");
}

inline Ref<ObjectLog> parseLog(std::string_view text)
{
    return parse<ObjectLog, ParserLog>(tokenize<parsing::TokenizerLog>(text), "access.log");
}

// The texts of a token's tokens one after the other, as the file has them.
inline void appendRawText(const TokenDictionary& d, Token token, std::string& out)
{
    if (token.isGroup()) {
        for (const Token t : d.getGroupTokens(token))
            appendRawText(d, t, out);
        return;
    }
    out.append(d.getText(token));
}

// A message's headers as "name: value" lines, values' runs of blanks made one.
inline std::string headerLines(codemodel::ObjectBlock& message)
{
    std::string out;
    for (int i = 0; i < message.getChildCount(); ++i) {
        auto* header = asKindOf<codemodel::ObjectTokenProp>(message.getChild(i));
        if (!header)
            continue;
        const TokenDictionary& d = *header->getDictionary();
        appendRawText(d, header->getNameToken(), out);
        out += ":";
        bool blank = true;
        std::string value;
        std::string text;
        appendRawText(d, header->getValueToken(), text);
        for (const char c : text) {
            const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            if (space && !blank)
                value += ' ';
            else if (!space)
                value += c;
            blank = space;
        }
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        out += (value.empty() ? "" : " ") + value + "\n";
    }
    return out;
}

// --- The structure-definition language (.olv) ----------------------------------------------------

// The parsed file; the parser's exceptions pass.
inline Ref<codemodel::ObjectFileC> parseOlv(std::string_view text, const char* name = "test.olv")
{
    return parse<codemodel::ObjectFileC, ParserOlvani>(tokenize<parsing::LineTokenizerOlvani>(text), name);
}

// "int", "byte[8]", "word[#2]" (counted by field 2), "cstring", "wstring", "pad(4)",
// "dword{a:3,b:1}", "record Name", "object Name", "dt int[x]".
inline std::string typeText(const TypeBase* type)
{
    if (!type)
        return "none";
    if (auto* array = dynamic_cast<const TypeArray*>(type))
        return typeText(array->getElementType()) + "[" + std::to_string(array->getCount()) + "]";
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
    if (auto* binary = dynamic_cast<const codemodel::BinaryExpressionC*>(e)) {
        const auto* d = binary->getDictionary();
        return "(" + expressionText(binary->getLeft()) + " " +
               (d ? d->toString(binary->getOperator()).str() : "") + " " +
               expressionText(binary->getRight()) + ")";
    }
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
    if (auto* comment = dynamic_cast<const ObjectComment*>(o))
        return "//" + std::to_string(comment->getCommentCount());
    if (auto* e = dynamic_cast<const EnumC*>(o)) {
        std::string out = "enum " + e->getName().str() + "{";
        for (int i = 0; i < e->getValueCount(); ++i) {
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
        if (auto* c = dynamic_cast<const ClassC*>(block))
            out = c->getKindKeyword().str() + " " + c->getName().str();
        else if (auto* ns = dynamic_cast<const NamespaceC*>(block))
            out = ns->toString().str();
        out += "{";
        bool first = true;
        const auto add = [&](const std::string& part) {
            out += (first ? "" : "; ") + part;
            first = false;
        };
        if (auto* c = dynamic_cast<const ClassC*>(block); c && c->getFieldList())
            for (int i = 0; i < c->getFieldList()->getFieldCount(); ++i)
                add(fieldText(*c->getFieldList()->getField(i)));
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
