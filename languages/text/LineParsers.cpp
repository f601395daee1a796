/*
 * Turns line-oriented text into objects: each non-blank logical line becomes a section, a comment,
 * a key/value property or a plain token array. ParserIni and ParserVbp share one line grammar and
 * differ in where they put the result, as ParserVbp sorts properties with certain keys into five
 * groups. ParserText knows just comments and token arrays. nextObject builds an object from a line
 * and handleObject attaches it to the current container. A section is parsed by nesting: it ends
 * when the next header is met, which is pushed back for the file level to read again.
 */
#include "languages/text/LineParsers.h"

#include "parsing/CodeKeywordTables.h"
#include "parsing/TextTokenizers.h"

#include <span>
#include <vector>

namespace olv::languages {

using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using codemodel::ObjectNamedBlock;
using codemodel::ObjectTokenArray;
using codemodel::ObjectTokenProp;
using parsing::TextParser;

namespace {

// One line's tokens as read, blanks inside kept, none at either end; a line continuation
// joins the next line.
struct Line {
    std::vector<Token> tokens;
    int start = 0; // the reader's index before the line
    int line = 0;  // its 0-based line number
};

// Returns false when there is no reader or no token left. A blank line returns true with no
// tokens, so callers must skip it rather than stop.
bool readLine(TextParser& parser, Line& line)
{
    parsing::TokenParser* reader = parser.getTokenReader();
    line.tokens.clear();
    if (!reader || !reader->hasMoreTokens())
        return false;
    // Both are taken before the first token, so a line joined by continuations is numbered by its
    // first physical line, and the start index lets a caller push the whole of it back.
    line.start = reader->getReadIndex();
    line.line = reader->getLineCount();
    for (Token t = reader->nextToken(); !t.isEmpty() && !t.isNewline(); t = reader->nextToken()) {
        if (t.isLineContinuation()) {
            // The newline is swallowed so that the loop doesn't end there; the continuation mark
            // itself is dropped even when no newline follows it.
            if (reader->peekToken().isNewline())
                reader->nextToken();
            continue;
        }
        // A blank is skipped while nothing has been stored yet, which strips the indentation but
        // keeps blanks between tokens.
        if (!t.isWhiteSpace() || !line.tokens.empty())
            line.tokens.push_back(t);
    }
    while (!line.tokens.empty() && line.tokens.back().isWhiteSpace())
        line.tokens.pop_back();
    return true;
}

// Narrows the view without copying, so the result is valid as long as the tokens it was given.
std::span<const Token> trimmed(std::span<const Token> tokens)
{
    while (!tokens.empty() && tokens.front().isWhiteSpace())
        tokens = tokens.subspan(1);
    while (!tokens.empty() && tokens.back().isWhiteSpace())
        tokens = tokens.subspan(0, tokens.size() - 1);
    return tokens;
}

// A single token as it is, several as a group, none as the empty token.
Token tokenOf(TokenDictionary& dictionary, std::span<const Token> tokens)
{
    if (tokens.empty())
        return Token();
    if (tokens.size() == 1)
        return tokens.front();
    // Blank tokens inside the span go into the group as well; callers trim the ends first where
    // that matters.
    return dictionary.addTokenGroup(tokens, 0);
}

// An entry's key or value as written: one token stays as it is, several become one string token
// of their texts, since a group's text puts a blank between neighbouring word characters ("$"
// among them) that the file never had.
Token writtenTokenOf(TokenDictionary& dictionary, std::span<const Token> tokens)
{
    if (tokens.size() <= 1)
        return tokenOf(dictionary, tokens);
    std::string text;
    for (const Token t : tokens)
        text += dictionary.toString(t).view();
    return dictionary.getStringToken(text);
}

Ref<Object> commentOf(TokenDictionary& dictionary, std::span<const Token> tokens)
{
    auto comment = make<ObjectComment>();
    comment->setDictionary(&dictionary);
    // A lone comment token is stored directly. Otherwise the line, such as one starting with ";"
    // that was split into several tokens, becomes one line comment group.
    comment->addComment(
        tokens.size() == 1 && tokens.front().isComment()
            ? tokens.front()
            : dictionary.addTokenGroup(tokens, parsing::BufferedTextParser::kLineCommentGroup));
    return comment;
}

Ref<Object> tokenArrayOf(TokenDictionary& dictionary, std::span<const Token> tokens)
{
    auto array = make<ObjectTokenArray>();
    array->setTokens(&dictionary, tokenOf(dictionary, tokens));
    return array;
}

// "key = value": split at the line's first "=", which may stand inside an operator such as
// "+=" or "==" (the key then ends with "+", the value starts with "=").
Ref<Object> propertyOf(TokenDictionary& dictionary, std::span<const Token> tokens)
{
    // Looks at operator tokens alone, so a "=" within a string token does not split the line.
    // "a+=b" gives key "a+" and value "b"; "a==b" gives key "a" and value "=b".
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].isOperator())
            continue;
        const std::string_view text = dictionary.getText(tokens[i]);
        const std::size_t at = text.find('=');
        if (at == std::string_view::npos)
            continue;
        std::vector<Token> key(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<Token> value;
        if (at > 0)
            key.push_back(dictionary.getToken(text.substr(0, at)));
        if (at + 1 < text.size())
            value.push_back(dictionary.getToken(text.substr(at + 1)));
        // The rest of the line joins the value, later "=" signs included: "a=b=c" has the value
        // "b=c".
        value.insert(value.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens.end());
        auto property = make<ObjectTokenProp>();
        property->setDictionary(&dictionary);
        // The trim drops the blanks around "=". An empty side becomes the empty token, so "key="
        // is still a property.
        property->setNameToken(writtenTokenOf(dictionary, trimmed(key)));
        property->setValueToken(writtenTokenOf(dictionary, trimmed(value)));
        return property;
    }
    // Tells the caller that the line has no "=" to split at, so it falls back to a token array.
    return nullptr;
}

bool startsWithAny(TokenDictionary& dictionary, Token t, std::string_view characters)
{
    const std::string_view text = dictionary.getText(t);
    return !text.empty() && characters.find(text.front()) != std::string_view::npos;
}

// The INI line grammar; none at the end of the input and, inside a section, at the line that
// opens the next one (read again at file level).
Ref<Object> nextLineObject(TextParser& parser, int& lastLine)
{
    TokenDictionary* dictionary = parser.getDictionary();
    if (!dictionary)
        return nullptr;
    Line line;
    while (readLine(parser, line)) {
        if (line.tokens.empty())
            continue;
        const std::span<const Token> tokens(line.tokens);
        const Token first = tokens.front();
        if (startsWithAny(*dictionary, first, "[")) {
            // A current container other than the result means a section is open, and sections do
            // not nest.
            if (parser.getCurrentContainer() != parser.getResult()) {
                // Gives back as many tokens as were read since the line began. lastLine is left
                // alone here, so the open section ends at its own last non-blank line, not at the
                // next header.
                parser.getTokenReader()->ungetTokens(parser.getTokenReader()->getReadIndex() - line.start);
                return nullptr;
            }
            parser.setCurrentLine(line.line);
            lastLine = line.line;
            std::size_t close = tokens.size();
            // Searches from the end, so the last "]" closes the name: "[a[1]]" is named "a[1]",
            // and text after that bracket is ignored. Without one, close stays at the size and the
            // rest of the line is the name.
            for (std::size_t i = tokens.size(); i-- > 1;)
                if (tokens[i].isOperator(parsing::kOpCloseBracket)) {
                    close = i;
                    break;
                }
            auto section = make<ObjectNamedBlock>();
            section->setDictionary(dictionary);
            // "[]" of the plain-text dictionary is one operator: a section without a name.
            if (first.isOperator(parsing::kOpOpenBracket))
                section->setNameToken(tokenOf(*dictionary, trimmed(tokens.subspan(1, close - 1))));
            section->setLineFirst(line.line);
            // Provisional; readSection overwrites it once the body has been parsed.
            section->setLineLast(line.line);
            return section;
        }
        parser.setCurrentLine(line.line);
        lastLine = line.line;
        // Tested before the property split, so "; a = b" stays a comment. The character test
        // catches lines whose first token the dictionary did not mark as a comment.
        if (first.isComment() || startsWithAny(*dictionary, first, ";#"))
            return commentOf(*dictionary, tokens);
        if (Ref<Object> property = propertyOf(*dictionary, tokens))
            return property;
        return tokenArrayOf(*dictionary, tokens);
    }
    return nullptr;
}

// `lastLine` is the parser's own count, which reading the section moves on.
void readSection(TextParser& parser, ObjectNamedBlock* section, const int& lastLine)
{
    // The section is attached before its body is read, while the current container is still its
    // parent.
    if (ObjectBlock* container = parser.getCurrentContainer())
        container->addChild(section);
    parser.parseContainer(section);
    // Read after parsing, through the reference; a copy would still hold the header's line. For a
    // section without content the two are equal.
    section->setLineLast(lastLine);
}

} // namespace

// --- ParserIni ----------------------------------------------------------------------------

Ref<Object> ParserIni::nextObject()
{
    return nextLineObject(*this, m_lastLine);
}

void ParserIni::parseSection(ObjectNamedBlock* section)
{
    readSection(*this, section, m_lastLine);
}

bool ParserIni::handleObject(Object* object)
{
    // Sections need their body parsed and are attached by readSection, so they must not reach the
    // addChild below.
    if (auto* section = asKindOf<ObjectNamedBlock>(object)) {
        parseSection(section);
        return false;
    }
    if (ObjectBlock* container = getCurrentContainer())
        container->addChild(object);
    return false;
}

// --- ParserVbp ----------------------------------------------------------------------------

Ref<Object> ParserVbp::nextObject()
{
    return nextLineObject(*this, m_lastLine);
}

bool ParserVbp::handleObject(Object* object)
{
    if (auto* section = asKindOf<ObjectNamedBlock>(object)) {
        readSection(*this, section, m_lastLine);
        return false;
    }
    // Applies within sections too: a property there goes through the same grouping as one at file
    // level.
    if (auto* property = asKindOf<ObjectTokenProp>(object)) {
        groupProperty(property);
        return false;
    }
    if (ObjectBlock* container = getCurrentContainer())
        container->addChild(object);
    return false;
}

void ParserVbp::createGroups()
{
    // The five groups are made together, so one pointer answers for all. They are attached to the
    // container that is current at the first property and reused from then on, whichever section
    // later properties come from.
    if (m_objects)
        return;
    m_objects = make<ObjectVector>("Objects");
    m_references = make<ObjectVector>("References");
    m_forms = make<ObjectVector>("Forms");
    m_classes = make<ObjectVector>("Classes");
    m_modules = make<ObjectVector>("Modules");
    if (ObjectBlock* container = getCurrentContainer())
        for (ObjectVector* group :
             {m_objects.get(), m_references.get(), m_forms.get(), m_classes.get(), m_modules.get()})
            container->addChild(group);
}

void ParserVbp::groupProperty(ObjectTokenProp* property)
{
    // Runs before the key is looked at, so the groups stand ahead of the first property in the
    // container, even if they stay empty.
    createGroups();
    const Token key = property->getNameToken();
    ObjectVector* group = nullptr;
    // Compares keyword ids, not text; a key that is no keyword, or a keyword without a group,
    // leaves group null.
    if (key.isKeyword()) {
        switch (key.getId()) {
        case parsing::kVbpObject:
            group = m_objects.get();
            break;
        case parsing::kVbpForm:
            group = m_forms.get();
            break;
        case parsing::kVbpClass:
            group = m_classes.get();
            break;
        case parsing::kVbpModule:
            group = m_modules.get();
            break;
        case parsing::kVbpReference:
            group = m_references.get();
            break;
        default:
            break;
        }
    }
    // A grouped property goes into its group instead of the container, not into both.
    if (group)
        group->add(Ref<Object>(property));
    else if (ObjectBlock* container = getCurrentContainer())
        container->addChild(property);
}

// --- ParserText ---------------------------------------------------------------------------

Ref<Object> ParserText::nextObject()
{
    TokenDictionary* dictionary = getDictionary();
    if (!dictionary)
        return nullptr;
    Line line;
    while (readLine(*this, line)) {
        if (line.tokens.empty())
            continue;
        setCurrentLine(line.line);
        bool comments = true;
        // True for the line if it holds nothing but comments and blanks; code with a trailing
        // comment fails this and stays one token array, comment included.
        for (const Token t : line.tokens)
            comments = comments && (t.isComment() || t.isWhiteSpace());
        if (comments) {
            // The front token is a comment here, since readLine strips leading blanks. Further
            // comments on the line join the same object, and the cast relies on makeComment
            // building an ObjectComment.
            Ref<Object> comment = makeComment(line.tokens.front());
            for (std::size_t i = 1; i < line.tokens.size(); ++i)
                if (line.tokens[i].isComment())
                    static_cast<ObjectComment*>(comment.get())->addComment(line.tokens[i]);
            return comment;
        }
        return tokenArrayOf(*dictionary, line.tokens);
    }
    return nullptr;
}

Ref<Object> ParserText::makeComment(Token comment)
{
    auto object = make<ObjectComment>();
    object->setDictionary(getDictionary());
    object->addComment(comment);
    return object;
}

bool ParserText::handleObject(Object* object)
{
    if (ObjectBlock* container = getCurrentContainer())
        container->addChild(object);
    return false;
}

} // namespace olv::languages

// These stand at global scope because an explicit instantiation must be placed in a namespace that
// encloses the template, and olv::languages does not enclose olv::ClassRecord.
template class olv::ClassRecord<olv::languages::ParserIni>;
template class olv::ClassRecord<olv::languages::ParserVbp>;
template class olv::ClassRecord<olv::languages::ParserText>;
