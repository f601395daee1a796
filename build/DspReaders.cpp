#include "build/DspReaders.h"

#include "build/DspDictionary.h"
#include "build/ProjectFileText.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Path.h"

#include <algorithm>

#include <sys/stat.h>

namespace olv::build {

using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using parsing::TokenParser;

namespace {

// Lines longer than this are not kept for reuse: a file's repeated lines are short.
constexpr std::size_t kMaxCachedLineBytes = 1024;

// Parentheses nested deeper than this on one line are read as plain tokens: no depth of
// nesting (or of recursion over the groups) comes from the file.
constexpr int kMaxParenthesesDepth = 64;

bool isBlank(Token t)
{
    return t.isWhiteSpace() || t.isLineContinuation() || t.isComment();
}

void appendText(const TokenDictionary& dictionary, Token token, StringBuffer& out, int depth)
{
    if (!token.isGroup()) {
        out.append(String(dictionary.getText(token)));
        return;
    }
    if (depth > kMaxParenthesesDepth + 2)
        return;
    for (const Token t : dictionary.getGroupTokens(token))
        appendText(dictionary, t, out, depth + 1);
}

// A value without one double quote at its start and, when it had one, one at its end.
String unquote(const String& text)
{
    if (!text.startsWith("\""))
        return text;
    const int end = text.length() > 1 && text.endsWith("\"") ? text.length() - 1 : text.length();
    return text.substring(1, end);
}

} // namespace

String dspTokenText(const TokenDictionary& dictionary, Token token)
{
    StringBuffer out;
    appendText(dictionary, token, out, 0);
    return out.toString();
}

// Reads the tokens of a project or workspace file line by line, straight from the parser's
// token reader: a place to go back to is its read index (line ends taken back with it).
class DspLineReader {
public:
    DspLineReader(TokenParser* tokens, TokenDictionary* dictionary)
        : m_tokens(tokens), m_dictionary(dictionary)
    {}

    TokenDictionary* dictionary() const { return m_dictionary; }
    int mark() const { return m_tokens->getReadIndex(); }
    void reset(int mark) { m_tokens->ungetTokens(m_tokens->getReadIndex() - mark); }
    // The 0-based line the reader stands on.
    int line() const { return m_tokens->getLineCount(); }

    // Passes blank lines; false at the end of the input.
    bool startLine()
    {
        for (Token t = m_tokens->peekToken(); !t.isEmpty(); t = m_tokens->peekToken()) {
            if (!isBlank(t) && !t.isNewline())
                return true;
            m_tokens->nextToken();
        }
        return false;
    }
    bool atLineEnd()
    {
        skipBlanks();
        const Token t = m_tokens->peekToken();
        return t.isEmpty() || t.isNewline();
    }
    // Whether the line goes on right here, with no blank before the next token.
    bool continuesHere() const
    {
        const Token t = m_tokens->peekToken();
        return !t.isEmpty() && !t.isNewline() && !isBlank(t);
    }
    // The next significant token of this line; the empty token at its end.
    Token nextOnLine()
    {
        if (atLineEnd())
            return Token();
        return m_tokens->nextToken();
    }
    // Moves up to the line end, which is not read.
    void skipToLineEnd()
    {
        for (Token t = m_tokens->peekToken(); !t.isEmpty() && !t.isNewline(); t = m_tokens->peekToken())
            m_tokens->nextToken();
    }
    // Reads past the line end.
    void skipLine()
    {
        for (Token t = m_tokens->nextToken(); !t.isEmpty() && !t.isNewline(); t = m_tokens->nextToken()) {
        }
    }
    // The tokens up to the line end as they stand (blanks included, those at the end left out,
    // and those at the start unless `keepLeadingBlanks`); the line end is not read.
    std::vector<Token> restOfLine(bool keepLeadingBlanks = false)
    {
        if (!keepLeadingBlanks)
            skipBlanks();
        std::vector<Token> rest;
        for (Token t = m_tokens->peekToken(); !t.isEmpty() && !t.isNewline(); t = m_tokens->peekToken())
            rest.push_back(m_tokens->nextToken());
        while (!rest.empty() && isBlank(rest.back()))
            rest.pop_back();
        return rest;
    }
    String restOfLineText()
    {
        StringBuffer out;
        for (const Token t : restOfLine())
            appendText(*m_dictionary, t, out, 0);
        return out.toString();
    }
    String text(Token token) const { return dspTokenText(*m_dictionary, token); }
    // The line that starts at the mark as it stands in the file, up to its end, without the
    // blanks at its end.
    String lineFrom(int mark) const
    {
        const TokenArray* tokens = m_tokens->getTokens();
        int end = mark;
        while (end < tokens->size() && !tokens->get(end).isNewline())
            ++end;
        while (end > mark && isBlank(tokens->get(end - 1)))
            --end;
        StringBuffer out;
        for (int i = mark; i < end; ++i)
            appendText(*m_dictionary, tokens->get(i), out, 0);
        return out.toString();
    }
    // The text read since the mark as it stands in the file, without blanks at either end.
    String textFrom(int mark) const
    {
        const TokenArray* tokens = m_tokens->getTokens();
        int begin = mark, end = m_tokens->getReadIndex();
        while (begin < end && isBlank(tokens->get(begin)))
            ++begin;
        while (end > begin && isBlank(tokens->get(end - 1)))
            --end;
        StringBuffer out;
        for (int i = begin; i < end; ++i)
            appendText(*m_dictionary, tokens->get(i), out, 0);
        return out.toString();
    }

    // The next token of the line: "Source File" as one "Source", a quoted text as one group
    // (with its quotes when `keepQuotes`), a parenthesised list as one group of its tokens.
    Token readToken(bool keepQuotes)
    {
        const Token first = readSimple(keepQuotes);
        if (!first.isOperator(kDspOpOpen))
            return first;
        // The lists open at once, innermost last; each element read as this procedure reads.
        std::vector<std::vector<Token>> open(1);
        for (;;) {
            const Token t = readSimple(true);
            if (t.isOperator(kDspOpOpen) && open.size() < kMaxParenthesesDepth) {
                open.emplace_back();
                continue;
            }
            if (t.isEmpty() || t.isOperator(kDspOpClose)) {
                const Token group = m_dictionary->addTokenGroup(open.back(), kDspGroupParentheses);
                open.pop_back();
                if (open.empty())
                    return group;
                open.back().push_back(group);
                continue;
            }
            open.back().push_back(t);
        }
    }

    // A word starting with the token: the tokens that follow it with no blank or line end in
    // between, as one group when there are two or more.
    Token readWord(Token first)
    {
        std::vector<Token> word{first};
        for (Token t = m_tokens->peekToken(); !t.isEmpty() && !t.isNewline() && !isBlank(t);
             t = m_tokens->peekToken())
            word.push_back(m_tokens->nextToken());
        return word.size() == 1 ? first : m_dictionary->addTokenGroup(word, kDspGroupWord);
    }

private:
    void skipBlanks()
    {
        while (isBlank(m_tokens->peekToken()))
            m_tokens->nextToken();
    }

    Token readSimple(bool keepQuotes)
    {
        const Token t = nextOnLine();
        if (t.isKeyword(kDspSource)) {
            const int back = mark();
            if (!nextOnLine().isKeyword(kDspFile))
                reset(back);
            return t;
        }
        if (t.isOperator(kDspOpQuote) || t.isOperator(kDspOpApostrophe))
            return readQuoted(t, keepQuotes);
        return t;
    }

    Token readQuoted(Token quote, bool keepQuotes)
    {
        std::vector<Token> text;
        if (keepQuotes)
            text.push_back(quote);
        for (Token t = m_tokens->peekToken(); !t.isEmpty() && !t.isNewline(); t = m_tokens->peekToken()) {
            m_tokens->nextToken();
            if (t == quote) {
                if (keepQuotes)
                    text.push_back(t);
                break;
            }
            text.push_back(t);
        }
        // An empty text is still a value (the empty group), never the end of the line.
        return text.size() == 1 ? text[0] : m_dictionary->addTokenGroup(text, kDspGroupQuoted);
    }

    TokenParser* m_tokens;
    TokenDictionary* m_dictionary;
};

// --- ParserDsp ----------------------------------------------------------------------------

ParserDsp::ParserDsp() : m_blockEnd(make<ObjectString>()) {}

ParserDsp::ParserDsp(TokenDictionary* dictionary, TokenArray* tokens)
    : Extends(dictionary, tokens), m_blockEnd(make<ObjectString>())
{}

ParserDsp::~ParserDsp() = default;

DspLineReader& ParserDsp::reader()
{
    if (!m_reader)
        m_reader = std::make_unique<DspLineReader>(m_tokenReader.get(), m_dictionary.get());
    return *m_reader;
}

Ref<Object> ParserDsp::parse()
{
    if (!m_input || !m_input->getDictionary() || !m_input->getTokens())
        throw IllegalStateException("nothing to parse: the parser was given no tokenized input with its "
                                    "dictionary and tokens");
    setInput(m_input.get());
    m_reader.reset();
    return parseProject(m_name, m_sourceFile ? m_sourceFile->getPath() : String());
}

Ref<BuildProject> ParserDsp::parseProject(const String& name, const String& filePath)
{
    if (!m_tokenReader || !m_dictionary)
        throw IllegalStateException("nothing to parse: the project reader has no tokens");
    auto project = make<BuildProject>();
    project->init(nullptr, name, filePath);
    project->setDictionary(m_dictionary.get());
    readInto(project.get());
    return project;
}

void ParserDsp::readInto(BuildC* container)
{
    m_top = container;
    m_result = container;
    m_lines.clear();
    m_depth = 0;
    m_stopped = false;
    container->setLineFirst(0);
    try {
        parseContainer(container);
    } catch (const Exception& e) {
        addNote(container, m_dictionary.get(),
                "Error: " + e.getMessage() + String::format(" at line %d", getCurrentLine() + 1));
    }
    container->setLineLast(reader().line());
    if (auto* project = asKindOf<BuildProject>(container))
        project->markFileRead();
    m_top.reset();
    m_lines.clear();
}

bool ParserDsp::handleObject(Object* object)
{
    // A property line keeps its text, which the project is written back with while unchanged.
    if (auto* property = asKindOf<BuildProperty>(object))
        if (auto* project = asKindOf<BuildProject>(m_top.get()))
            project->noteLineText(property, reader().lineFrom(m_lineStart));
    return object && object == m_blockEnd.get();
}

bool ParserDsp::enterBlock()
{
    if (m_depth < kMaxNesting)
        return true;
    m_stopped = true;
    addNote(
        m_top.get(), m_dictionary.get(),
        String::format("Error: blocks nested deeper than %d at line %d", kMaxNesting, getCurrentLine() + 1));
    return false;
}

ObjectComment* ParserDsp::addLineComment(DspLineReader& reader, ObjectBlock* container, Token first)
{
    auto comment = make<ObjectComment>();
    comment->setDictionary(reader.dictionary());
    // The blank between the first token and the rest stays, so the text reads as written.
    std::vector<Token> line = reader.restOfLine(true);
    reader.skipLine();
    if (line.empty()) {
        comment->addComment(first);
    } else {
        line.insert(line.begin(), first);
        comment->addComment(reader.dictionary()->addTokenGroup(line, kDspGroupComment));
    }
    if (container)
        container->addChild(comment.get());
    return comment.get();
}

void ParserDsp::addNote(ObjectBlock* container, TokenDictionary* dictionary, const String& text)
{
    if (!container || !dictionary)
        return;
    auto comment = make<ObjectComment>();
    comment->setDictionary(dictionary);
    comment->addComment(dictionary->getStringToken(text.view()));
    container->addChild(comment.get());
}

Ref<Object> ParserDsp::nextObject()
{
    DspLineReader& in = reader();
    if (m_stopped || !in.startLine())
        return nullptr;
    setCurrentLine(in.line());
    m_lineStart = in.mark();
    ObjectBlock* container = getCurrentContainer();
    const Token first = in.readToken(true);
    if (first.isOperator(kDspOpHash))
        return readHashLine(container, first);
    if (first.isOperator(kDspOpNot))
        return readBangLine(container, first);
    if (first.isKeyword(kDspElseIf) || first.isKeyword(kDspElse))
        return readConfiguration(container);
    if (first.isKeyword(kDspSourceAssign)) {
        const int back = in.mark();
        if (!in.nextOnLine().isOperator(kDspOpAssign))
            in.reset(back);
        if (auto* file = asKindOf<BuildSourceFile>(container)) {
            file->setName(unquote(in.restOfLineText()));
            in.skipLine();
        }
        // Elsewhere the rest of the line is read as a line of its own.
        return Ref<Object>(container);
    }
    if (first.isKeyword() || first.isIdentifier()) {
        // A name, "=" and a value; a line of another shape is kept as a comment.
        const int back = in.mark();
        if (in.nextOnLine().isOperator(kDspOpAssign))
            return readPropertyLine(container, first, 0, false);
        in.reset(back);
    }
    return Ref<Object>(addLineComment(in, container, first));
}

Ref<Object> ParserDsp::readHashLine(ObjectBlock* container, Token hash)
{
    DspLineReader& in = reader();
    const int afterHash = in.mark();
    const Token second = in.readToken(true);
    if (second.isKeyword(kDspBegin)) {
        const int afterBegin = in.mark();
        const Token third = in.readToken(true);
        if (third.isKeyword(kDspSource)) {
            in.skipLine();
            return readBlock(container, make<BuildSourceFile>());
        }
        if (third.isKeyword(kDspGroup)) {
            const String name = in.text(in.readToken(false));
            in.skipLine();
            auto group = make<BuildGroup>(String());
            group->setName(name);
            return readBlock(container, group);
        }
        in.reset(afterBegin);
        if (third.isKeyword(kDspTarget) || third.isKeyword(kDspCustom))
            return Ref<Object>(addLineComment(in, container, second));
        in.reset(afterHash);
        return Ref<Object>(addLineComment(in, container, hash));
    }
    if (second.isKeyword(kDspEnd)) {
        const int afterEnd = in.mark();
        const Token third = in.readToken(true);
        in.reset(afterEnd);
        if (third.isKeyword(kDspTarget) || third.isKeyword(kDspCustom) || third.isKeyword(kDspProject))
            return Ref<Object>(addLineComment(in, container, second));
        if (m_depth == 0) {
            // An end that closes nothing: kept as a line of the file, and reading goes on.
            in.reset(afterHash);
            return Ref<Object>(addLineComment(in, container, hash));
        }
        in.skipLine();
        return Ref<Object>(blockEnd());
    }
    if (second.isKeyword(kDspProp) || second.isKeyword(kDspAdd)) {
        const int add = second.isKeyword(kDspAdd) ? 1 : 0;
        Token name = in.readToken(true);
        const bool base = name.isKeyword(kDspBase);
        if (base)
            name = in.readToken(true);
        if (!name.isEmpty())
            return readPropertyLine(container, name, add, base);
    } else if (second.isKeyword(kDspSubtract)) {
        // The word after SUBTRACT is always the name, even "BASE".
        const Token name = in.readToken(true);
        if (!name.isEmpty())
            return readPropertyLine(container, name, -1, false);
    } else if (second.isKeyword(kDspName)) {
        auto property = make<BuildProperty>("Name", unquote(in.restOfLineText()), 0, false);
        in.skipLine();
        return addPropertyTo(container, property.get());
    }
    in.reset(afterHash);
    return Ref<Object>(addLineComment(in, container, hash));
}

Ref<Object> ParserDsp::readBangLine(ObjectBlock* container, Token bang)
{
    DspLineReader& in = reader();
    const int afterBang = in.mark();
    const Token second = in.readToken(true);
    if (second.isKeyword(kDspIf))
        return readConfiguration(container);
    if (second.isKeyword(kDspElseIf) || second.isKeyword(kDspElse)) {
        // Outside any block there is nothing to end: the configuration starts here.
        if (m_depth == 0)
            return readConfiguration(container);
        // The keyword is read again by the enclosing loop, where it opens the next block.
        in.reset(afterBang);
        return Ref<Object>(blockEnd());
    }
    if (second.isKeyword(kDspEndIf)) {
        if (m_depth > 0) {
            in.skipLine();
            return Ref<Object>(blockEnd());
        }
    }
    in.reset(afterBang);
    return Ref<Object>(addLineComment(in, container, bang));
}

Ref<Object> ParserDsp::readConfiguration(ObjectBlock* container)
{
    DspLineReader& in = reader();
    // "$(CFG)", "==", the configuration; an ELSE has none of these, and makes a target without name.
    in.readToken(false);
    in.readToken(true);
    const Token config = in.readToken(false);
    const String name = config.isEmpty() ? String() : in.text(config);
    in.skipLine();
    auto target = make<BuildTarget>();
    // A configuration is a name, not a path: its dots and slashes stay.
    target->setName(name);
    return readBlock(container, target);
}

Ref<Object> ParserDsp::readBlock(ObjectBlock* container, Ref<BuildC> block)
{
    if (!enterBlock())
        return nullptr;
    block->setDictionary(m_dictionary.get());
    block->setLineFirst(getCurrentLine());
    ++m_depth;
    try {
        parseBlock(block.get());
    } catch (...) {
        --m_depth;
        throw;
    }
    --m_depth;
    // Added once read, so the container sees it complete; what was read before a stop stays.
    if (container)
        container->addChild(block.get());
    return block;
}

Ref<Object> ParserDsp::addPropertyTo(ObjectBlock* container, BuildProperty* property)
{
    if (auto* node = asKindOf<BuildC>(container))
        return Ref<Object>(node->addProperty(property));
    if (container)
        container->addChild(property);
    return Ref<Object>(property);
}

Ref<Object> ParserDsp::readPropertyLine(ObjectBlock* container, Token name, int add, bool base)
{
    DspLineReader& in = reader();
    // Files repeat their lines ("# ADD CPP /Yc"stdafx.h"" in every file): a line read before in
    // this file is its shared instance again, without reading its switches a second time.
    const int afterName = in.mark();
    in.skipToLineEnd();
    std::string key = in.text(name).str();
    key += static_cast<char>('1' + add);
    key += base ? 'B' : '-';
    key += in.textFrom(afterName).str();
    auto* node = asKindOf<BuildC>(container);
    if (node && key.size() <= kMaxCachedLineBytes) {
        if (const auto cached = m_lines.find(key); cached != m_lines.end()) {
            in.skipLine();
            node->addSharedProperty(cached->second.get());
            return cached->second;
        }
    }
    in.reset(afterName);

    const String text = in.text(name);
    Ref<BuildProperty> line;
    if (name.isKeyword(kDspCpp) || name.isKeyword(kDspMtl) || name.isKeyword(kDspRsc) ||
        name.isKeyword(kDspBsc32) || name.isKeyword(kDspLib32) || name.isKeyword(kDspLink32)) {
        Ref<BuildParams> params;
        if (name.isKeyword(kDspLib32) || name.isKeyword(kDspLink32))
            params = make<BuildLinkParams>();
        else
            params = make<BuildCppParams>();
        params->setHeader(text, add, base);
        readSwitches(*params);
        line = params;
    } else {
        line = make<BuildProperty>(text, unquote(in.restOfLineText()), add, base);
    }
    in.skipLine();
    const Ref<Object> added = addPropertyTo(container, line.get());
    if (node && key.size() <= kMaxCachedLineBytes)
        m_lines.emplace(std::move(key), ref_cast<BuildProperty>(added));
    return added;
}

void ParserDsp::readSwitches(BuildParams& params)
{
    DspLineReader& in = reader();
    for (;;) {
        const int start = in.mark();
        const Token t = in.readToken(true);
        if (t.isEmpty())
            break;
        String name;
        String value;
        if (!t.isOperator(kDspOpSlash)) {
            // A bare word: a library or object file.
            in.readWord(t);
            value = in.textFrom(start);
        } else if (!in.atLineEnd()) {
            name = in.text(in.readToken(true));
            // "/GX-": a trailing minus is part of the name, the switch turned off.
            if (in.continuesHere()) {
                const int minus = in.mark();
                if (in.text(in.readToken(true)) == "-" && !in.continuesHere())
                    name = name + "-";
                else
                    in.reset(minus);
            }
            value = readSwitchValue();
        } else {
            break; // a slash at the end of the line is dropped
        }
        params.addParam(name, unquote(value));
    }
}

String ParserDsp::readSwitchValue()
{
    DspLineReader& in = reader();
    if (in.atLineEnd())
        return String();
    const int start = in.mark();
    const Token next = in.readToken(true);
    if (next.isOperator(kDspOpSlash)) {
        in.reset(start);
        return String();
    }
    if (next.isOperator(kDspOpColon)) {
        if (in.atLineEnd()) {
            in.reset(start);
            return String();
        }
        // The value runs to the next blank: "libc.lib", "4,10", "Release/App.exe".
        const int valueStart = in.mark();
        in.readWord(in.readToken(true));
        return in.textFrom(valueStart);
    }
    // A value followed by "=" and one more token is one value ("VERSION=3"); a blank after
    // the "=" ends it ("/D NAME= /FD": NAME defined as empty).
    if (!in.atLineEnd()) {
        const int beforeEquals = in.mark();
        if (in.readToken(true).isOperator(kDspOpAssign)) {
            if (in.continuesHere())
                in.readToken(true);
        } else {
            in.reset(beforeEquals);
        }
    }
    return in.textFrom(start);
}

// --- ParserDsw ----------------------------------------------------------------------------

ParserDsw::ParserDsw() : m_blockEnd(make<ObjectString>()) {}

ParserDsw::~ParserDsw() = default;

Ref<Object> ParserDsw::parse()
{
    if (!m_input || !m_input->getDictionary() || !m_input->getTokens())
        throw IllegalStateException("nothing to parse: the parser was given no tokenized input with its "
                                    "dictionary and tokens");
    setInput(m_input.get());
    m_reader = std::make_unique<DspLineReader>(m_tokenReader.get(), m_dictionary.get());
    const String path = m_sourceFile ? m_sourceFile->getPath() : String();
    m_workspace = make<BuildWorkspace>(m_name, path);
    m_workspace->setDictionary(m_dictionary.get());
    m_workspace->setLineFirst(0);
    m_result = m_workspace;
    m_filesRead.clear();
    struct stat st {};
    if (!path.isEmpty() && ::stat(path.c_str(), &st) == 0)
        m_filesRead.emplace_back(static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino));
    m_depth = 0;
    try {
        parseContainer(m_workspace.get());
    } catch (const Exception& e) {
        ParserDsp::addNote(m_workspace.get(), m_dictionary.get(),
                           "Error: " + e.getMessage() + String::format(" at line %d", getCurrentLine() + 1));
    }
    m_workspace->setLineLast(m_reader->line());
    Ref<BuildWorkspace> workspace = std::move(m_workspace);
    return workspace;
}

bool ParserDsw::handleObject(Object* object)
{
    return object && object == m_blockEnd.get();
}

Ref<Object> ParserDsw::nextObject()
{
    DspLineReader& in = *m_reader;
    if (!in.startLine())
        return nullptr;
    setCurrentLine(in.line());
    ObjectBlock* container = getCurrentContainer();
    const int lineStart = in.mark();
    const Token first = in.readToken(true);
    if (first.isKeyword(kDspProject)) {
        if (m_depth == 0)
            return readProjectLine(container);
        // A project line ends the section before it even without its line of "#" signs.
        in.reset(lineStart);
        return Ref<Object>(m_blockEnd.get());
    }
    if (first.isKeyword(kDspBegin)) {
        const Token project = in.readToken(true);
        const Token dependency = project.isKeyword(kDspProject) ? in.readToken(true) : Token();
        if (dependency.isKeyword(kDspDependency)) {
            in.skipLine();
            // The name follows on the next line.
            const int back = in.mark();
            if (in.startLine() && in.readToken(true).isKeyword(kDspProjectDepName)) {
                auto added = make<BuildDependency>(unquote(in.restOfLineText()), String());
                in.skipLine();
                if (container)
                    container->addChild(added.get());
                return added;
            }
            in.reset(back);
            return Ref<Object>(container ? static_cast<Object*>(container) : m_workspace.get());
        }
        // The comment starts at "Begin" and holds what follows the words read.
        return Ref<Object>(ParserDsp::addLineComment(in, container, first));
    }
    if (first.isOperator(kDspOpHash) && m_depth > 0 && asKindOf<BuildProject>(container)) {
        const int afterHash = in.mark();
        if (in.readToken(true).isOperator(kDspOpHash)) {
            in.skipLine();
            return Ref<Object>(m_blockEnd.get());
        }
        in.reset(afterHash);
    }
    in.reset(lineStart);
    return Ref<Object>(ParserDsp::addLineComment(in, container, in.readToken(true)));
}

Ref<Object> ParserDsw::readProjectLine(ObjectBlock* container)
{
    DspLineReader& in = *m_reader;
    in.readToken(true); // ":"
    const Token nameToken = in.readToken(false);
    const String name = nameToken.isEmpty() ? String() : in.text(nameToken);
    in.readToken(true); // "="
    const Token pathStart = in.readToken(false);
    const String path = pathStart.isEmpty() ? String() : unquote(in.text(in.readWord(pathStart)));
    in.skipLine();
    const Ref<BuildProject> project = openProject(name, path);
    // The rest of the project's section (its dependencies) up to the line of "#" signs.
    project->setLineFirst(getCurrentLine());
    ++m_depth;
    try {
        parseBlock(project.get());
    } catch (...) {
        --m_depth;
        throw;
    }
    --m_depth;
    if (container)
        container->addChild(project.get());
    return project;
}

Ref<BuildProject> ParserDsw::openProject(const String& name, const String& pathText)
{
    const String folder = Path::getPath(m_workspace->getFileName());
    const String relative = pathText.replace('\\', '/');
    const String fullPath = Path::merge(folder, relative);
    const bool outside = Path::isAbsolute(relative) ||
                         (folder.isEmpty() ? fullPath == ".." || fullPath.startsWith("../")
                                           : !Path::isParentChild(Path::cleanupPath(folder), fullPath));

    String why;
    Ref<BuildProject> project;
    ProjectFileRead file = m_projectFiles ? m_projectFiles(fullPath) : readProjectFile(fullPath);
    if (!file.error.isEmpty()) {
        why = "Cannot read the project file " + fullPath + ": " + file.error;
    } else {
        const std::pair<std::uint64_t, std::uint64_t> id{file.device, file.inode};
        if (!m_filesRead.empty() && m_filesRead.front() == id)
            why = "The project file " + fullPath + " is the workspace itself";
        else if (std::find(m_filesRead.begin(), m_filesRead.end(), id) != m_filesRead.end())
            why = "The project file " + fullPath + " was read before in this workspace";
        else
            m_filesRead.push_back(id);
    }
    if (why.isEmpty()) {
        try {
            auto tokenizer = make<TokenizeDspDsw>();
            auto tokens = make<TokenArray>();
            tokenizer->setInput(std::move(file.bytes));
            tokenizer->tokenize(*tokens);
            tokenizer->clearInput();
            auto reader = make<ParserDsp>(tokenizer->getDictionary(), tokens.get());
            reader->setName(name);
            project = reader->parseProject(name, fullPath);
        } catch (const Exception& e) {
            why = "Cannot read the project file " + fullPath + ": " + e.getMessage();
        }
    }
    if (!project) {
        project = make<BuildProject>();
        project->init(nullptr, name, fullPath);
        project->setDictionary(m_dictionary.get());
        ParserDsp::addNote(project.get(), m_dictionary.get(), why);
    }
    project->linkParent(m_workspace.get());
    if (outside)
        ParserDsp::addNote(project.get(), project->getDictionary(), "outside the workspace folder");
    return project;
}

void registerDspReaderClasses()
{
    registerBuildModelClasses();
    registerClass<DspOperators>();
    registerClass<DspTokenDictionary>();
    registerClass<TokenizeDspDsw>();
    registerClass<ParserDsp>();
    registerClass<ParserDsw>();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::ParserDsp>;
template class olv::ClassRecord<olv::build::ParserDsw>;
