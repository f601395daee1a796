// The parsed-document tree every text parser builds: tokenized objects (statements, comments,
// token runs) held in blocks, a file block at the top. Source text stays in tokens, which mean
// nothing without the document's TokenDictionary, so every object holds that dictionary; the
// file block saves it ahead of the tree and hands it, with the parent links, to every object
// when the tree is loaded. Blocks hold their children; a child's link to its parent is weak.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/TokenDictionary.h"
#include "platform/runtime/TokenizeObject.h"

#include <span>

namespace olv::codemodel {

class ObjectBlock;

class ObjectTokenized : public Extends<ObjectTokenized, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectTokenized";

    // Stores the parent (not counted) and takes the dictionary when it is another one (none
    // is allowed). Blocks and code-model objects pass both on to what they hold.
    virtual void setParent(ObjectTokenized* parent, TokenDictionary* dictionary);
    // Gives back spare storage once the object is complete.
    virtual void compact() {}

    // Hands the parent and the dictionary on to an object held by one that is getting them
    // (nothing for none or an object that is not tokenized). Trees nested deeper than a few
    // hundred levels are handed on from a work list of the outermost call, so that a chain of
    // any length needs no deep recursion.
    static void passParent(Object* member, ObjectTokenized* parent, TokenDictionary* dictionary);

    // Stores the parent link alone (not counted): the dictionary and what the object holds
    // stay as they are. Setters that make a member the child of its holder use it.
    void linkParent(ObjectTokenized* parent)
    {
        if (!m_shared)
            m_parent = parent;
    }

    // An object placed in many trees at once (the parsers' shared statements): from now on it
    // takes no parent and no dictionary, so that no tree links into another and threads that
    // place it never write to it. Call before the object is published.
    void markShared() { m_shared = true; }
    bool isShared() const { return m_shared; }

    // The dictionary for this object and what it holds; the parent stays.
    void setDictionary(TokenDictionary* dictionary) { setParent(getParent(), dictionary); }
    TokenDictionary* getDictionary() const { return m_d.get(); }
    // The object that holds this one, or none (the root, an object not yet adopted, or a
    // parent that is gone).
    ObjectTokenized* getParent() const { return m_parent.get(); }

    // Texts through the object's own dictionary; empty without one.
    String tokenToString(Token token) const;
    String tokensToString(std::span<const Token> tokens) const;
    String tokensToString(const TokenArray& tokens) const { return tokensToString(tokens.tokens()); }

    static void declareFields(ObjectFields& fields);

protected:
    friend class ObjectBlock;

    // The serialising of a tree's top object: the dictionary goes first, then the fields of the
    // class chain; loading hands the dictionary and the parent links to every object of the tree.
    void serializeTreeTop(Archive& ar);
    // Takes the dictionary when it differs from the held one.
    void holdDictionary(TokenDictionary* dictionary)
    {
        if (m_d.get() != dictionary)
            m_d = dictionary;
    }

    Ref<TokenDictionary> m_d;
    Weak<ObjectTokenized> m_parent;
    bool m_shared = false;
};

class ObjectBlock : public Extends<ObjectBlock, ObjectTokenized> {
public:
    static constexpr const char* s_className = "ObjectBlock";
    // The read state a text parser leaves when the block's end never came.
    static constexpr int kStateNotClosed = 2;
    // Below this many children a complete block trims its list.
    static constexpr int kCompactLimit = 20;

    ObjectBlock();
    // Blocks nest as deep as the source does: the child list is let go from the release loop.
    ~ObjectBlock() override;

    // Add a child and adopt it (see adoptChild). A block that would end up holding itself
    // throws IllegalArgumentException: such a cycle is never released.
    virtual void insertChild(int index, Object* object);
    virtual void addChild(Object* object);
    // Takes the first entry of the object out, and its parent link when that is this block.
    virtual void removeChild(Object* object);
    // Takes back a child the last add appended: no search when it is still the last entry,
    // removeChild otherwise (an add that merged it away or placed it elsewhere).
    void removeAddedChild(Object* object);

    // Becomes the parent of a tokenized object that has none; one with a parent keeps it.
    void adoptChild(Object* object);
    // Clears the parent of a tokenized object whose parent is this block.
    void releaseChild(Object* object);
    // Takes the vector's objects as the child list, setting no parent links.
    void initObjects(const VectorObject& objects);
    // Appends the source's children through addChild; with `reparent` this block becomes
    // their parent. The source keeps its list. Answers how many the source has.
    int appendChildren(ObjectBlock& source, bool reparent);

    int getChildCount() const { return m_objects ? m_objects->size() : 0; }
    // The child at the index, or none outside the list.
    Object* getChild(int index) const
    {
        return index >= 0 && index < getChildCount()
                   ? m_objects->items()[static_cast<std::size_t>(index)].get()
                   : nullptr;
    }
    bool hasChildren() override { return getChildCount() > 0; }
    // A new vector of the children in order (empty when there are none).
    Ref<VectorObject> getChildren() override;
    // The children's list; one shared empty list while the block has none.
    const ObjectGroup* getObjects() const;

    // The child block that holds a 0-based line, one level down: none past this block's last
    // line, none between child blocks.
    ObjectBlock* findBlockAtLine(int line) const;
    ObjectBlock* getChildAtLine(int line) const { return findBlockAtLine(line); }

    int getLineFirst() const { return m_lineFirst; }
    void setLineFirst(int line) { m_lineFirst = line; }
    int getLineLast() const { return m_lineLast; }
    void setLineLast(int line) { m_lineLast = line; }
    void setLineCount(int count) { m_lineLast = count - 1; }
    int getLineCount() const { return m_lineLast + 1; }
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }

    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void compact() override;

    static void declareFields(ObjectFields& fields);

protected:
    ObjectGroup& objects();

private:
    void checkNotHeldBy(const Object* object) const;

    Ref<ObjectGroup> m_objects;
    int m_lineFirst = -1;
    int m_lineLast = -1;
    int m_state = 0;
};

class ObjectNamedBlock : public Extends<ObjectNamedBlock, ObjectBlock> {
public:
    static constexpr const char* s_className = "ObjectNamedBlock";

    // The name token becomes the dictionary's token for the text; without a dictionary the
    // name is left empty.
    void setName(std::string_view text);
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    // The name's text through the object's own dictionary.
    virtual String getName() const { return tokenToString(m_name); }
    // The name's text through another dictionary (empty without one).
    String getNameText(const TokenDictionary* dictionary) const;
    String toString() const override { return getName(); }

    static void declareFields(ObjectFields& fields);

protected:
    Token m_name;
};

class ObjectFileBlock : public Extends<ObjectFileBlock, ObjectNamedBlock> {
public:
    static constexpr const char* s_className = "ObjectFileBlock";

    ObjectFileBlock() { setLineFirst(0); }

    // The dictionary goes first, then the fields of the class chain; loading hands the
    // dictionary and the parent links to every object of the tree.
    void serialize(Archive& ar) override;

    // The tokenized text the tree was parsed from, which the format commands read the printed
    // text against; none for a tree loaded from an archive or built by other means. Not saved.
    TokenizeObject* getSource() const { return m_source.get(); }
    void setSource(Ref<TokenizeObject> source) { m_source = std::move(source); }
    // Whether the parser kept every parenthesis the text wrote as a node, so that a printer
    // adds none; parsers that fold them into the tree's shape (VB, COBOL) leave it off. Not
    // saved.
    bool keepsWrittenParentheses() const { return m_writtenParentheses; }
    void setKeepsWrittenParentheses(bool keeps) { m_writtenParentheses = keeps; }

    static void declareFields(ObjectFields& fields);

private:
    // Kept in the stored form; nothing sets or reads it.
    int m_rowCount = 0;
    Ref<TokenizeObject> m_source;
    bool m_writtenParentheses = false;
};

// A run of tokens held as they were read: one token or a group.
class ObjectTokenArray : public Extends<ObjectTokenArray, ObjectTokenized> {
public:
    static constexpr const char* s_className = "ObjectTokenArray";

    void setTokens(TokenDictionary* dictionary, Token tokens);
    Token getTokens() const { return m_tokens; }
    String toString() const override;
    void compact() override;

    static void declareFields(ObjectFields& fields);

protected:
    Token m_tokens;
};

// A "name = value" pair (INI entries, mail headers, project-file lines).
class ObjectTokenProp : public Extends<ObjectTokenProp, ObjectTokenized> {
public:
    static constexpr const char* s_className = "ObjectTokenProp";

    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    Token getValueToken() const { return m_value; }
    void setValueToken(Token value) { m_value = value; }
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    Token m_value;
};

// One comment of the source: its comment tokens in order (a line comment's rest of line as
// one token group).
class ObjectComment : public Extends<ObjectComment, ObjectTokenized> {
public:
    static constexpr const char* s_className = "ObjectComment";

    // Appends a comment token or group; the dictionary must be set first.
    void addComment(Token comment);
    int getCommentCount() const;
    // The comment token at the index; the empty token outside.
    Token getComment(int index) const;
    Token getComments() const { return m_comments; }

    // The text of the first comment token.
    String toString() const override;
    bool hasChildren() override { return getCommentCount() > 1; }
    // One ObjectString per comment token, with its text.
    Ref<VectorObject> getChildren() override;
    // The first token is an inner line, or the closing line, of a block comment read line by line.
    bool isBlockCommentMiddle() const { return getComment(0).isOfType(Token::kCommentMiddle); }
    bool isBlockCommentEnd() const { return getComment(0).isOfType(Token::kCommentLast); }
    void compact() override;

    static void declareFields(ObjectFields& fields);

private:
    // A single comment token is held as it is (a group of one); more become a group.
    Token m_comments;
};

// Registers the tree's classes with their field lists; a second call changes nothing.
void registerParsedDocumentClasses();

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::ObjectTokenized>;
extern template class olv::ClassRecord<olv::codemodel::ObjectBlock>;
extern template class olv::ClassRecord<olv::codemodel::ObjectNamedBlock>;
extern template class olv::ClassRecord<olv::codemodel::ObjectFileBlock>;
extern template class olv::ClassRecord<olv::codemodel::ObjectTokenArray>;
extern template class olv::ClassRecord<olv::codemodel::ObjectTokenProp>;
extern template class olv::ClassRecord<olv::codemodel::ObjectComment>;
