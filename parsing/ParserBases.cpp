/*
 * Drives the loops that turn tokens into a tree of containers and supplies the tokens those loops
 * read. parse wires up the input, makes the file block and hands it to parseContainer; nextObject
 * and handleObject do the language's part, and parseBlock runs the same loop for a block that has
 * an end. Parent and sub-parser meet in the shared place, whose current container decides where
 * comments go. A buffered parser reads through a chain of plain reader, skipping reader, filter
 * and buffer, which must be rebuilt or restarted whenever the token reader changes. Readers that
 * no one else holds go into a per-thread pool for later parsers.
 */
#include "parsing/ParserBases.h"

#include "parsing/CodeKeywordTables.h"

#include <algorithm>

namespace olv::parsing {

using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using codemodel::ObjectFileBlock;

namespace {

// Lets a constructor test the parent inside its first member initializer. m_dictionary is declared
// first, so the test runs before the later initializers dereference the parent directly.
TextParser& parentOf(TextParser* parent)
{
    if (!parent)
        throw NullPointerException("a sub-parser needs its parent parser");
    return *parent;
}

} // namespace

// Counts the objects a loop takes while nothing is read, and stops a loop that would go on
// for ever on input its subclass does not expect.
class TextParser::ProgressCheck {
public:
    explicit ProgressCheck(const TextParser& parser) : m_parser(parser), m_last(readPosition(parser)) {}

    // Any change of position counts as progress, a step back too. With the bound at 1000, the
    // 1000th object in a row taken at an unchanged position throws; a single move in between sets
    // the count back to 0.
    void afterObject()
    {
        const ReadPosition now = readPosition(m_parser);
        if (!(now == m_last)) {
            m_last = now;
            m_idle = 0;
            return;
        }
        if (++m_idle >= kMaxIdleRounds)
            throw Exception(String::format("the parser took %d objects without reading a token, at line %d",
                                           kMaxIdleRounds, m_parser.getCurrentLine() + 1));
    }

private:
    // Where reading stands: the token reader, and the buffer of a buffered parser.
    struct ReadPosition {
        int reader = 0;
        int buffer = 0;
        int buffered = 0;
        bool operator==(const ReadPosition&) const = default;
    };

    static ReadPosition readPosition(const TextParser& parser)
    {
        ReadPosition position;
        if (const TokenParser* reader = parser.getTokenReader())
            position.reader = reader->getReadIndex();
        // Replaying tokens from the buffer moves the buffer's position while the plain reader
        // stands still. Without these two numbers such a loop would look idle.
        if (const auto* buffered = asKindOf<BufferedTextParser>(&parser))
            if (const BufferedTokenParser* buffer = buffered->getTokenBuffer()) {
                position.buffer = buffer->getReadPosition();
                position.buffered = buffer->getCount();
            }
        return position;
    }

    const TextParser& m_parser;
    ReadPosition m_last;
    int m_idle = 0;
};

// Makes the previous container current again however the loop ends.
class TextParser::ContainerScope {
public:
    // Pushes nothing itself. It is created after pushContainer has succeeded, so a push that
    // throws is not followed by a pop that would take away the enclosing container.
    explicit ContainerScope(TextParser& parser) : m_parser(parser) {}
    ~ContainerScope() { m_parser.popContainer(); }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    TextParser& m_parser;
};

// --- TextParser ---------------------------------------------------------------------------

TextParser::TextParser()
{
    m_place = std::make_shared<Place>();
    m_stack = std::make_shared<ContainerStack>();
}

TextParser::TextParser(TokenDictionary* dictionary) : TextParser()
{
    m_dictionary = dictionary;
}

TextParser::TextParser(TokenDictionary* dictionary, TokenArray* tokens) : TextParser(dictionary)
{
    m_tokenReader = make<TokenParser>(Ref<TokenArray>(tokens));
    m_tokenReader->setDictionary(m_dictionary.get());
}

TextParser::TextParser(TextParser* parent)
    : m_dictionary(decltype(m_dictionary)::borrowed(parentOf(parent).m_dictionary)),
      m_tokenReader(decltype(m_tokenReader)::borrowed(parent->m_tokenReader)),
      m_result(decltype(m_result)::borrowed(parent->m_result)),
      m_place(decltype(m_place)::borrowed(parent->m_place)),
      m_stack(decltype(m_stack)::borrowed(parent->m_stack))
{}

TextParser::TextParser(TextParser* parent, TokenArray* tokens)
    : TextParser(parent, make<TokenParser>(Ref<TokenArray>(tokens)))
{}

// The place is shared but the stack is new: what this parser pushes and pops changes the current
// container for both, yet leaves the parent's stack alone.
TextParser::TextParser(TextParser* parent, Ref<TokenParser> reader)
    : m_dictionary(decltype(m_dictionary)::borrowed(parentOf(parent).m_dictionary)),
      m_result(decltype(m_result)::borrowed(parent->m_result)),
      m_place(decltype(m_place)::borrowed(parent->m_place))
{
    m_tokenReader = std::move(reader);
    m_stack = std::make_shared<ContainerStack>();
    m_tokenReader->setDictionary(m_dictionary.get());
    // The shared current container is left out because getOpenContainerCount adds it itself. A
    // parent with outer depth 0, two stacked containers and a current one counts 3; this parser
    // starts with outerDepth 2 and an empty stack, and counts 2 + 0 + 1 = 3.
    m_stack->outerDepth = parent->m_stack->outerDepth + static_cast<int>(parent->m_stack->containers.size());
}

Ref<Object> TextParser::parse()
{
    if (!m_input || !m_input->getDictionary() || !m_input->getTokens())
        throw IllegalStateException("nothing to parse: the parser was given no tokenized input with its "
                                    "dictionary and tokens");
    try {
        setInput(m_input.get());
        const Ref<ObjectFileBlock> file = newFile();
        // Set before the contents are parsed, since a sub-parser copies the link to the result at
        // the moment it is made.
        m_result = file;
        file->setDictionary(m_dictionary.get());
        file->setName(m_name.view());
        file->setSource(m_input);
        parseContainer(file.get());
        file->setLineCount(fileLineCount());
        return file;
    } catch (...) {
        abandonParse();
        throw;
    }
}

Ref<ObjectFileBlock> TextParser::newFile()
{
    return make<ObjectFileBlock>();
}

// Place and stack outlive the failed call, so containers left in them would enclose whatever this
// parser reads next.
void TextParser::abandonParse() noexcept
{
    m_pending.reset();
    m_stack->containers.clear();
    m_place->current.reset();
    m_result.reset();
}

// The text "a", line end, "b" has one line end and gives 1 + 1 = 2; with a line end after "b" the
// count is 2 already and nothing is added. If reading stopped early, the count covers just the
// line ends passed so far.
int TextParser::fileLineCount() const
{
    if (!m_tokenReader)
        return 0;
    int count = m_tokenReader->getLineCount();
    // A last line without a line end is a line too, as in every text tool.
    const TokenArray* tokens = m_tokenReader->getTokens();
    if (!m_tokenReader->hasMoreTokens() && tokens && tokens->getCount() > 0 &&
        !tokens->get(tokens->getCount() - 1).isNewline())
        ++count;
    return count;
}

void TextParser::setInput(TokenizeObject* input)
{
    if (!input)
        throw IllegalArgumentException("the parser's input is none");
    m_dictionary = input->getDictionary();
    m_tokenReader = make<TokenParser>(Ref<TokenArray>(input->getTokens()));
    m_tokenReader->setDictionary(m_dictionary.get());
    // Has to come last: a buffered parser builds its skipping reader around m_tokenReader, and
    // without this step it would go on reading the previous array.
    createTokenReaders();
}

void TextParser::setTokens(TokenArray* tokens)
{
    m_tokenReader = make<TokenParser>(Ref<TokenArray>(tokens));
    m_tokenReader->setDictionary(m_dictionary.get());
    createTokenReaders();
    setCurrentLine(0);
}

// The answer of handleObject is ignored, so a comment cannot end a block. The local reference goes
// on return, so the comment lives on only if handleObject kept it somewhere.
void TextParser::addTokenObject(Token token)
{
    auto comment = make<ObjectComment>();
    comment->setDictionary(m_dictionary.get());
    comment->addComment(token);
    handleObject(comment.get());
}

int TextParser::getOpenContainerCount() const
{
    return m_stack->outerDepth + static_cast<int>(m_stack->containers.size()) + (m_place->current ? 1 : 0);
}

void TextParser::pushContainer(ObjectBlock* container)
{
    // Tested before anything changes, so a throw leaves the current container and the stack as
    // they were. With 499 open another container is accepted; with 500 open it throws.
    if (getOpenContainerCount() + (container ? 1 : 0) > kMaxOpenContainers)
        throw Exception(String::format("more than %d containers nested, at line %d", kMaxOpenContainers,
                                       getCurrentLine() + 1));
    // With no current container nothing is stacked. That is why popContainer, finding the stack
    // empty, leaves no container current.
    if (m_place->current)
        m_stack->containers.push_back(std::move(m_place->current));
    m_place->current = container;
}

void TextParser::popContainer()
{
    if (m_stack->containers.empty()) {
        m_place->current.reset();
        return;
    }
    m_place->current = std::move(m_stack->containers.back());
    m_stack->containers.pop_back();
}

void TextParser::parseContainer(ObjectBlock* container)
{
    pushContainer(container);
    ContainerScope scope(*this);
    ProgressCheck progress(*this);
    for (Ref<Object> object = nextObject(); object; object = nextObject()) {
        handleObject(object.get());
        // A pending object is used up here. parseBlock leaves it set so that the blocks around it
        // stop as well, and this loop then goes on with the next object. The field belongs to one
        // parser and is not shared with sub-parsers.
        m_pending.reset();
        progress.afterObject();
    }
    if (container)
        container->compact();
}

void TextParser::parseBlock(ObjectBlock* block)
{
    pushContainer(block);
    ContainerScope scope(*this);
    ProgressCheck progress(*this);
    bool closed = false;
    for (Ref<Object> object = nextObject(); object; object = nextObject()) {
        // The answer is tested before the pending object, so a block that gets its end counts as
        // closed even if the same call set a pending object.
        if (handleObject(object.get())) {
            closed = true;
            break;
        }
        // The pending object stays: it ends every enclosing block the same way.
        if (m_pending)
            break;
        progress.afterObject();
    }
    // Without a block the objects were still read and offered to handleObject; there is just
    // nowhere to record the state and the last line.
    if (!block)
        return;
    if (closed) {
        block->setLineLast(getCurrentLine());
        return;
    }
    block->setState(ObjectBlock::kStateNotClosed);
    block->setLineLast(m_pending ? getCurrentLine() : lastInputLine());
}

int TextParser::lastInputLine() const
{
    // At the end of the input the current line is the one after the last line end, which is
    // no line of the file when the input ends with a line end.
    const int line = getCurrentLine();
    if (!m_tokenReader || m_tokenReader->hasMoreTokens() || line != m_tokenReader->getLineCount())
        return line;
    // For "a", line end, "b", line end, the current line and the line count are both 2, and min(2,
    // 2 - 1) gives 1, the line of "b". Without the second line end the current line is 1 and
    // min(1, 2 - 1) keeps it.
    return std::min(line, fileLineCount() - 1);
}

Ref<Object> TextParser::nextNonCommentObject()
{
    ProgressCheck progress(*this);
    for (Ref<Object> object = nextObject(); object; object = nextObject()) {
        if (!asKindOf<ObjectComment>(object.get()))
            return object;
        // Comments go straight into the container, not through handleObject. With no current
        // container they are dropped.
        if (ObjectBlock* container = getCurrentContainer())
            container->addChild(object.get());
        progress.afterObject();
    }
    return nullptr;
}

// --- BufferedTextParser -------------------------------------------------------------------

BufferedTextParser::BufferedTextParser(TokenDictionary* dictionary, TokenArray* tokens)
    : Extends(dictionary, tokens)
{
    // A virtual call in a constructor runs this class's version, even when the object being made
    // belongs to a class that overrides it.
    createTokenReaders();
}

BufferedTextParser::BufferedTextParser(BufferedTextParser* parent)
    : Extends(static_cast<TextParser*>(parent)), m_buffer(decltype(m_buffer)::borrowed(parent->m_buffer)),
      m_skipper(decltype(m_skipper)::borrowed(parent->m_skipper))
{}

BufferedTextParser::BufferedTextParser(BufferedTextParser* parent, TokenArray* tokens)
    : Extends(static_cast<TextParser*>(parent), readerOver(tokens))
{
    takeSpareReaders();
}

BufferedTextParser::~BufferedTextParser()
{
    leaveSpareReaders();
}

namespace {

// The readers a finished parser left for the next parser over an array of its own on this
// thread: a body makes thousands of such parsers, each reading a few tokens, and three new
// readers for each cost more allocating and freeing than the reading itself.
struct SpareReaders {
    Ref<TokenParser> reader;
    Ref<SkipWhiteSpaceTokenParser> skipper;
    Ref<BufferedTokenParser> buffer;
};

// leaveSpareReaders is noexcept and relies on this number in two places: the vector reserves this
// much room at the start, and a full pool takes no more, so its push_back never has to allocate.
constexpr std::size_t kMaxSpareReaders = 16;

std::vector<SpareReaders>& spareReaders()
{
    thread_local std::vector<SpareReaders> spares = [] {
        std::vector<SpareReaders> made;
        made.reserve(kMaxSpareReaders);
        return made;
    }();
    return spares;
}

} // namespace

Ref<TokenParser> BufferedTextParser::readerOver(TokenArray* tokens)
{
    // The set stays at the back of the spares: takeSpareReaders, which the constructor calls
    // next, takes its other readers.
    std::vector<SpareReaders>& spares = spareReaders();
    if (spares.empty())
        return make<TokenParser>(Ref<TokenArray>(tokens));
    // The skipping reader of the same set already reads from this very reader, so pointing it at
    // the new array redirects both.
    spares.back().reader->restart(Ref<TokenArray>(tokens));
    return spares.back().reader;
}

void BufferedTextParser::takeSpareReaders()
{
    std::vector<SpareReaders>& spares = spareReaders();
    // The reader matches the last spare only if readerOver took it from there. A newly made one
    // has no companions yet, so they are created.
    if (spares.empty() || spares.back().reader.get() != m_tokenReader.get()) {
        createTokenReaders();
        return;
    }
    // The set's own reference to the token reader ends with this function. That leaves two, this
    // parser's and the skipping reader's, which is the count leaveSpareReaders asks for later.
    SpareReaders set = std::move(spares.back());
    spares.pop_back();
    m_skipper = std::move(set.skipper);
    m_buffer = std::move(set.buffer);
    if (const TokenArray* tokens = m_tokenReader->getTokens())
        m_buffer->reserve(std::min(tokens->getCount(), kBufferLimit));
}

// A sub-parser that reads on from its parent borrows its readers, fails the isHeld tests and
// leaves nothing. Readers that are not pooled are let go with the links as usual.
void BufferedTextParser::leaveSpareReaders() noexcept
{
    // Only readers nobody else holds: the skipping reader holds the token reader, and this
    // parser each of the three.
    if (!m_tokenReader.isHeld() || !m_skipper.isHeld() || !m_buffer.isHeld() ||
        m_skipper->getSource() != m_tokenReader.get() || m_tokenReader->getRefCount() != 2 ||
        m_skipper->getRefCount() != 1 || m_buffer->getRefCount() != 1)
        return;
    std::vector<SpareReaders>& spares = spareReaders();
    if (spares.size() >= kMaxSpareReaders)
        return;
    SpareReaders set{m_tokenReader.release(), m_skipper.release(), m_buffer.release()};
    // Nothing of this parse is kept: the array and its dictionary go now.
    set.reader->restart(nullptr);
    set.skipper->restart();
    set.buffer->restart(kBufferLimit);
    spares.push_back(std::move(set));
}

void BufferedTextParser::createTokenReaders()
{
    m_skipper = make<SkipWhiteSpaceTokenParser>(Ref<TokenParser>(m_tokenReader));
    m_buffer = make<BufferedTokenParser>(kBufferLimit);
    // A group's tokens are read whole: one allocation for the buffer, not one for each doubling.
    if (const TokenArray* tokens = m_tokenReader ? m_tokenReader->getTokens() : nullptr)
        m_buffer->reserve(std::min(tokens->getCount(), kBufferLimit));
}

Token BufferedTextParser::nextToken(bool handleComments)
{
    if (!m_buffer || !m_skipper)
        return Token();
    // Buffered tokens come back as they were stored, already filtered.
    if (m_buffer->hasMoreTokens())
        return m_buffer->nextToken();
    Token token = m_skipper->nextToken();
    if (handleComments)
        token = takeComments(token);
    // The empty token is never buffered. A caller that wants to step back must therefore test for
    // it first, as peekToken does, or it would step back over an earlier token.
    if (token.isEmpty())
        return token;
    // Taken before filterToken, which may read further tokens through readUnfiltered and so move
    // the skipping reader on to another gap. A line end joined by a continuation does not start a
    // new line.
    const std::uint8_t gap = m_skipper->getGapFlags();
    const bool firstOnLine = (gap & SkipWhiteSpaceTokenParser::kGapNewline) &&
                             !(gap & SkipWhiteSpaceTokenParser::kGapContinuation);
    token = filterToken(token);
    m_buffer->add(token, firstOnLine);
    return token;
}

Token BufferedTextParser::readUnfiltered()
{
    return m_skipper ? takeComments(m_skipper->nextToken()) : Token();
}

void BufferedTextParser::unreadUnfiltered()
{
    if (m_skipper)
        m_skipper->ungetToken();
}

Token BufferedTextParser::takeComments(Token token)
{
    // Without a container there is no place for a comment object: comment tokens are dropped, and
    // a line comment's operator is returned like any other token.
    if (!getCurrentContainer()) {
        while (token.isComment())
            token = m_skipper->nextToken();
        return token;
    }
    for (;; token = m_skipper->nextToken()) {
        if (token.isOperator(m_lineCommentOperator))
            readLineComment();
        else if (token.isComment())
            addTokenObject(token);
        else
            return token;
    }
}

void BufferedTextParser::readLineComment()
{
    // The rest of the line from the plain reader, white space included; the line end is put
    // back for the skipping reader, so that the next token still counts as on a new line.
    TokenParser* reader = m_skipper->getSource();
    std::vector<Token> rest;
    for (Token t = reader ? reader->nextToken() : Token(); !t.isEmpty(); t = reader->nextToken()) {
        if (t.isNewline()) {
            reader->ungetToken();
            break;
        }
        rest.push_back(t);
    }
    // Without a dictionary no group can be made, but the rest of the line has been read all the
    // same and does not come back as code.
    if (m_dictionary)
        addTokenObject(m_dictionary->addTokenGroup(rest, kLineCommentGroup));
}

// Peeking has effects: comments before the token become objects now, in the container that is
// current now, and the token is filtered. The nextToken that follows takes it from the buffer, so
// neither happens twice.
Token BufferedTextParser::peekToken()
{
    const Token token = nextToken();
    if (!token.isEmpty())
        m_buffer->ungetTokens(1);
    return token;
}

bool BufferedTextParser::hasMoreTokens()
{
    return (m_buffer && m_buffer->hasMoreTokens()) || !peekToken().isEmpty();
}

void BufferedTextParser::ungetTokens(int n)
{
    if (m_buffer)
        m_buffer->ungetTokens(n);
}

void BufferedTextParser::pushBackToken(Token token)
{
    if (!m_buffer)
        return;
    // Added as if it had just been read, then stepped back over, which makes it the next token. It
    // is stored as not being first on its line.
    if (!token.isEmpty())
        m_buffer->add(token, false);
    m_buffer->ungetTokens(1);
}

void BufferedTextParser::removeTokensBefore(int n)
{
    if (m_buffer)
        m_buffer->removeBefore(n);
}

void BufferedTextParser::resetToMark()
{
    if (m_buffer)
        m_buffer->reset();
}

void BufferedTextParser::startObject()
{
    // The mark comes before the peek, so that resetToMark returns to a point in front of this
    // object's first token. Comments met during the peek are still handled under the previous
    // current line.
    if (m_buffer)
        m_buffer->mark();
    peekToken();
    if (m_tokenReader)
        setCurrentLine(m_tokenReader->getLineCount());
}

// The read position lies one past the last token: at position 5 that token has index 4, and it is
// first on its line if the line start index is 4 too.
bool BufferedTextParser::isLastTokenFirstOnLine() const
{
    return m_buffer && m_buffer->getLineStartIndex() == m_buffer->getReadPosition() - 1;
}

bool BufferedTextParser::isReaderAtBuffer() const
{
    return m_buffer && m_skipper && !m_buffer->hasMoreTokens() && !m_skipper->holdsToken();
}

bool BufferedTextParser::isNextTokenOnNewLine()
{
    // At the end nothing was buffered, so this returns before the step back below.
    if (nextToken().isEmpty())
        return true;
    const bool first = isLastTokenFirstOnLine();
    m_buffer->ungetTokens(1);
    return first;
}

} // namespace olv::parsing

// The header declares these instantiations extern, so they have to be defined here once.
template class olv::ClassRecord<olv::parsing::Parser>;
template class olv::ClassRecord<olv::parsing::TextParser>;
template class olv::ClassRecord<olv::parsing::BufferedTextParser>;
