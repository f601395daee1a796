// The bases of every text parser. Parser holds what the caller hands over (the tokenized
// input, the source file, the document name) and the one entry point, parse. TextParser turns
// a tokenized document into a parsed-document tree: it drives, over nested containers, the
// loop that asks the subclass for the next object (nextObject) and lets it place the object
// (handleObject). BufferedTextParser adds the skipping reader and the look-ahead buffer, and
// hands its subclasses significant tokens with comments turned into comment objects.
//
// A sub-parser made from a parent reads on from the same place: it shares the parent's
// dictionary, token reader, result, line, current container and container stack (and, when
// buffered, its buffer and skipping reader). One made from a parent and a token array reads
// that array alone and shares the dictionary, result, line and current container.
#pragma once

#include "parsing/CodeKeywordTables.h"
#include "parsing/TokenReaders.h"

#include "codemodel/ParsedDocumentTree.h"
#include "workspace/DataFile.h"

#include "platform/runtime/TokenizeObject.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace olv::parsing {

// What a parser shares with its sub-parsers (dictionary, readers, result, pool): held by the
// parser that made or was given it, borrowed without counting by a sub-parser, which is made and
// dropped inside a call of its parent and so never outlives what the parent holds. A body makes
// thousands of short-lived sub-parsers, and counting every link of each of them stood out in the
// parse's profile. `Holder` is Ref<T> or std::shared_ptr<T>.
template <class T, class Holder = Ref<T>>
class SharedLink {
public:
    SharedLink() = default;
    SharedLink(SharedLink&&) noexcept = default;
    SharedLink& operator=(SharedLink&&) noexcept = default;
    SharedLink(const SharedLink&) = delete;
    SharedLink& operator=(const SharedLink&) = delete;

    // The parent's object, borrowed.
    static SharedLink borrowed(const SharedLink& from)
    {
        SharedLink link;
        link.m_p = from.m_p;
        return link;
    }
    // Held from now on.
    SharedLink& operator=(Holder held)
    {
        m_held = std::move(held);
        m_p = m_held.get();
        return *this;
    }
    void reset()
    {
        m_held = Holder();
        m_p = nullptr;
    }
    // Whether this parser holds the object (it made it or was given it) rather than borrows it.
    bool isHeld() const { return m_p && m_held.get() == m_p; }
    // Gives up the held object: the link is empty afterwards.
    Holder release()
    {
        m_p = nullptr;
        return std::exchange(m_held, Holder());
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // A counted reference for whoever keeps the object beyond the parse.
    operator Ref<T>() const requires std::is_same_v<Holder, Ref<T>> { return Ref<T>(m_p); }

private:
    Holder m_held;
    T* m_p = nullptr;
};

class Parser : public Extends<Parser, CodeObject> {
public:
    static constexpr const char* s_className = "Parser";

    // The top object of the parsed document, or none.
    virtual Ref<Object> parse() { return nullptr; }

    TokenizeObject* getTokenInput() const { return m_input.get(); }
    void setTokenInput(TokenizeObject* input) { m_input = input; }
    void setDataFile(workspace::DataFile* file) { m_sourceFile = file; }
    // The document's name, which the result takes as its name.
    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    // What the last parse left unread and why, a line each, for the log of the run that asked.
    const std::vector<String>& getNotes() const { return m_notes; }

protected:
    void addNote(String note) { m_notes.push_back(std::move(note)); }

    Ref<TokenizeObject> m_input;
    Ref<workspace::DataFile> m_sourceFile;
    String m_name;
    std::vector<String> m_notes;
};

class TextParser : public Extends<TextParser, Parser> {
public:
    static constexpr const char* s_className = "TextParser";
    // Open containers allowed at once. Each block is two levels of a saved tree (the block and
    // its child list), so every parsed tree stays within the archive's nesting bound.
    static constexpr int kMaxOpenContainers = 500;
    // Objects in a row that a loop accepts while no token is read.
    static constexpr int kMaxIdleRounds = 1000;

    TextParser();
    explicit TextParser(TokenDictionary* dictionary);
    TextParser(TokenDictionary* dictionary, TokenArray* tokens);
    // A sub-parser working on the parent's input.
    explicit TextParser(TextParser* parent);

    // Builds an ObjectFileBlock named after the document from the token input. Throws
    // IllegalStateException without an input that has a dictionary and tokens, and Exception
    // when the nesting or a loop without progress passes its bound; nothing built is kept then.
    Ref<Object> parse() override;
    virtual void createTokenReaders() {}
    // Takes the input's dictionary and a new token reader over its tokens, then makes the
    // other readers. The current line stays.
    virtual void setInput(TokenizeObject* input);
    // Wraps a comment token (or a line comment's token group) in an ObjectComment and offers
    // it to handleObject.
    virtual void addTokenObject(Token token);
    virtual Ref<Object> nextObject() { return nullptr; }
    // Places an object nextObject gave; true ends the block being read.
    virtual bool handleObject(Object*) { return false; }

    // A new token reader over the array (a second array parsed by the same parser); line 0.
    void setTokens(TokenArray* tokens);

    // The given block becomes current, the current one goes onto the stack. Throws Exception
    // when that would open more than kMaxOpenContainers.
    void pushContainer(codemodel::ObjectBlock* container);
    // The last stacked container becomes current again (none with an empty stack).
    void popContainer();
    // Fills the container until nextObject gives none, then compacts it.
    void parseContainer(codemodel::ObjectBlock* container);
    // Fills the block until handleObject answers true. A block whose end never came (the
    // input ended, or a pending object was set) is left in state 2. Its last line is the
    // current line, or the input's last line when the input ended.
    void parseBlock(codemodel::ObjectBlock* block);
    // The next object that is no comment; comments on the way go into the current container.
    Ref<Object> nextNonCommentObject();

    TokenDictionary* getDictionary() const { return m_dictionary.get(); }
    TokenParser* getTokenReader() const { return m_tokenReader.get(); }
    // The 0-based line of the object being parsed.
    int getCurrentLine() const { return m_place->line; }
    void setCurrentLine(int line) { m_place->line = line; }
    Object* getResult() const { return m_result.get(); }
    codemodel::ObjectBlock* getCurrentContainer() const { return m_place->current.get(); }
    // Containers open now, the current one included.
    int getOpenContainerCount() const;
    // An object that ends every open block (see parseBlock) until a container loop takes it.
    Object* getPendingObject() const { return m_pending.get(); }
    void setPendingObject(Object* object) { m_pending = object; }

protected:
    // A sub-parser over an array of its own (see BufferedTextParser).
    TextParser(TextParser* parent, TokenArray* tokens);
    // The same with a token reader over the array made by the subclass.
    TextParser(TextParser* parent, Ref<TokenParser> reader);
    // The file block parse fills; subclasses whose result is a richer file make it here.
    virtual Ref<codemodel::ObjectFileBlock> newFile();

    // The place being filled, shared with sub-parsers.
    struct Place {
        int line = 0;
        Ref<codemodel::ObjectBlock> current;
    };
    // The containers enclosing the current one, innermost last, and how many were open
    // around the parser that made this stack.
    struct ContainerStack {
        std::vector<Ref<codemodel::ObjectBlock>> containers;
        int outerDepth = 0;
    };

    SharedLink<TokenDictionary> m_dictionary;
    SharedLink<TokenParser> m_tokenReader;
    SharedLink<Object> m_result;
    SharedLink<Place, std::shared_ptr<Place>> m_place;
    SharedLink<ContainerStack, std::shared_ptr<ContainerStack>> m_stack;
    Ref<Object> m_pending;

private:
    class ProgressCheck;
    class ContainerScope;
    // Lets go of everything a failed parse built.
    void abandonParse() noexcept;
    int fileLineCount() const;
    // The line a block left open by the end of the input ends on.
    int lastInputLine() const;
};

// Keeps a container current while the scope lasts, however it ends.
class PushedContainer {
public:
    PushedContainer(TextParser& parser, codemodel::ObjectBlock* container) : m_parser(parser)
    {
        m_parser.pushContainer(container);
    }
    ~PushedContainer() { m_parser.popContainer(); }
    PushedContainer(const PushedContainer&) = delete;
    PushedContainer& operator=(const PushedContainer&) = delete;

private:
    TextParser& m_parser;
};

class BufferedTextParser : public Extends<BufferedTextParser, TextParser> {
public:
    static constexpr const char* s_className = "BufferedTextParser";
    static constexpr int kBufferLimit = 100;
    // The group type of a line comment's rest of line.
    static constexpr int kLineCommentGroup = 31;

    BufferedTextParser() = default;
    BufferedTextParser(TokenDictionary* dictionary, TokenArray* tokens);
    // Reads on from the parent's position: tokens one reads or puts back are there for the other.
    explicit BufferedTextParser(BufferedTextParser* parent);
    // Reads the array alone (a group's tokens) into the parent's current container.
    BufferedTextParser(BufferedTextParser* parent, TokenArray* tokens);
    ~BufferedTextParser() override;

    void createTokenReaders() override;
    // Maps each significant token once, as it enters the buffer.
    virtual Token filterToken(Token token) { return token; }

    // The next significant token: from the buffer, else read through the skipping reader,
    // comments taken out while there is a current container, filtered and buffered. The empty
    // token at the end. With `handleComments` false comment tokens come back like any other.
    Token nextToken() { return nextToken(true); }
    Token nextToken(bool handleComments);
    Token peekToken();
    // Reads one token ahead into the buffer when none is buffered.
    bool hasMoreTokens();
    void ungetTokens(int n);
    // Puts a token in front of the next one; an empty token only steps back one.
    void pushBackToken(Token token);
    // Removes the n tokens read last (n cut to those read), stepping back over them; used
    // after several tokens were merged into one.
    void removeTokensBefore(int n);
    // Back to the mark set by startObject, to read a failed attempt another way.
    void resetToMark();
    // Starts an object: marks the buffer (dropping what lies far behind), peeks, and takes
    // the line of the next significant token as the current line.
    void startObject();
    void readToken() { startObject(); }
    bool isLastTokenFirstOnLine() const;
    // True at the end of the input, or when the next token starts its line.
    bool isNextTokenOnNewLine();
    // Whether the plain reader stands right after the token handed out last: nothing read ahead
    // by the buffer or the skipping reader. Line readers read on from there.
    bool isReaderAtBuffer() const;

    BufferedTokenParser* getTokenBuffer() const { return m_buffer.get(); }
    SkipWhiteSpaceTokenParser* getSkippingReader() const { return m_skipper.get(); }

    // The next significant token straight from the skipping reader, neither buffered nor
    // filtered; comments on the way are taken out as nextToken takes them. For filters that
    // read further tokens to make one of several.
    Token readUnfiltered();
    // Puts the token readUnfiltered gave last back (one step), so that it is read next.
    void unreadUnfiltered();

protected:
    // The operator whose rest of line is a comment (the C-family "//" by default); -1 for none,
    // for a language whose tokenizer makes its comments comment tokens itself.
    void setLineCommentOperator(int id) { m_lineCommentOperator = id; }

private:
    Token takeComments(Token token);
    void readLineComment();
    // The readers of a parser over an array of its own, taken from those a finished one left on
    // this thread when there are any (see the destructor).
    static Ref<TokenParser> readerOver(TokenArray* tokens);
    void takeSpareReaders();
    void leaveSpareReaders() noexcept;

    SharedLink<BufferedTokenParser> m_buffer;
    SharedLink<SkipWhiteSpaceTokenParser> m_skipper;
    int m_lineCommentOperator = kOpLineComment;
};

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::Parser>;
extern template class olv::ClassRecord<olv::parsing::TextParser>;
extern template class olv::ClassRecord<olv::parsing::BufferedTextParser>;
