// Preprocessor lines of the C-family code model, kept as statements so that a file can be browsed
// and printed back with its directives. PreprocessorC holds the directive keyword; subclasses
// hold the rest of the line, an included name, a macro or a condition. An "#if" group is a
// BlockIfPre whose children are its branches, each with its own body block, then the "#endif".
// Directive bodies are transparent for code looking for the real enclosing scope.
#pragma once

#include "codemodel/Statements.h"

#include "platform/runtime/TokenArray.h"

namespace olv::codemodel {

class PreprocessorC : public Extends<PreprocessorC, StatementC> {
public:
    static constexpr const char* s_className = "PreprocessorC";

    Token getPreKeyword() const { return m_preKeyword; }
    void setPreKeyword(Token keyword) { m_preKeyword = keyword; }
    String toString() const override { return tokenToString(m_preKeyword); }

    static void declareFields(ObjectFields& fields);

protected:
    Token m_preKeyword;
};

// A directive held as the tokens of the rest of its line; also the condition line of a branch.
class UnknownPre : public Extends<UnknownPre, PreprocessorC> {
public:
    static constexpr const char* s_className = "UnknownPre";

    // Takes the dictionary; one token is kept as it is, several as a group over a copy (the
    // caller keeps its array); an empty array stores nothing.
    void setTokens(TokenDictionary* dictionary, const TokenArray* tokens);
    Token getTokens() const { return m_tokens; }
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_tokens;
};

class IncludePre : public Extends<IncludePre, PreprocessorC> {
public:
    static constexpr const char* s_className = "IncludePre";

    // The system form is the name written in angle brackets.
    void setFileName(Token fileName, bool system)
    {
        m_fileName = fileName;
        m_isSystem = system;
    }
    Token getFileNameToken() const { return m_fileName; }
    String getFileName() const { return tokenToString(m_fileName); }
    bool isSystem() const { return m_isSystem; }
    // "#include BOOST_ABI_PREFIX": a macro gives the file's name. Not stored with the model.
    bool isMacroName() const { return m_macroName; }
    void setMacroName(bool on) { m_macroName = on; }
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_fileName;
    bool m_isSystem = false;
    bool m_macroName = false;
};

class EndifPre : public Extends<EndifPre, PreprocessorC> {
public:
    static constexpr const char* s_className = "EndifPre";
};

// The body block of a directive.
class ObjectBlockPre : public Extends<ObjectBlockPre, UnnamedBlockC> {
public:
    static constexpr const char* s_className = "ObjectBlockPre";
};

class DefineBlockPre : public Extends<DefineBlockPre, ObjectBlockPre> {
public:
    static constexpr const char* s_className = "DefineBlockPre";
};

// A whole conditional group: the branches in order, then the EndifPre.
class BlockIfPre : public Extends<BlockIfPre, ObjectBlockPre> {
public:
    static constexpr const char* s_className = "BlockIfPre";

    String toString() const override { return "#if"; }
    // Whether the first branch's body starts with a block that did not reach its opening
    // brace: its last element is no BlockStartC. The declaration reader asks it to tell
    // whether a brace lies inside the first branch.
    bool firstBranchEndsWithoutBlockStart() const;
};

// A directive that owns a body block. A browser shows the body under the directive; the body
// hangs from the directive's own parent, so lookups of the enclosing scope pass through it.
class BlockPre : public Extends<BlockPre, PreprocessorC> {
public:
    static constexpr const char* s_className = "BlockPre";

    ObjectBlockPre* getDefBlock() const { return m_defBlock.get(); }
    // Holds the body and hangs it from the directive's parent.
    void setDefBlock(ObjectBlockPre* block);

    bool hasChildren() override { return m_defBlock && m_defBlock->hasChildren(); }
    // The body's children; none without a body.
    Ref<VectorObject> getChildren() override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;

    static void declareFields(ObjectFields& fields);

protected:
    Ref<ObjectBlockPre> m_defBlock;
};

class DefinePre : public Extends<DefinePre, BlockPre> {
public:
    static constexpr const char* s_className = "DefinePre";

    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    Token getParams() const { return m_params; }
    // The parameter names separated by ", ".
    String getParamsText() const;
    // Appends a parameter name; the dictionary must be set first.
    void addParam(Token param);

    // The body's tokens as written (white space between them kept, comments as a blank), one
    // token or a group; empty for a macro without body or one built without source.
    Token getBody() const { return m_body; }
    void setBody(Token body) { m_body = body; }

    String getName() const override { return tokenToString(m_name); }
    // "#define MAX(a, b)": the name and the parameters, not the body.
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    Token m_params;
    Token m_body;
};

// A branch of a conditional group: its condition line and its body.
class ConditionalPre : public Extends<ConditionalPre, BlockPre> {
public:
    static constexpr const char* s_className = "ConditionalPre";

    UnknownPre* getCondition() const { return m_pre.get(); }
    // Holds the condition line and becomes its parent.
    void setCondition(UnknownPre* condition);
    String toString() const override { return m_pre ? m_pre->toString() : String(); }
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;

    static void declareFields(ObjectFields& fields);

private:
    Ref<UnknownPre> m_pre;
};

// The "#if", "#ifdef" or "#ifndef" branch.
class IfPre : public Extends<IfPre, ConditionalPre> {
public:
    static constexpr const char* s_className = "IfPre";
};

// An "#elif" or "#else" branch.
class ElsePre : public Extends<ElsePre, ConditionalPre> {
public:
    static constexpr const char* s_className = "ElsePre";
};

// The first ancestor that is neither a branch nor a directive body: the real enclosing scope of
// an object inside directives. None when the parent chain ends first.
ObjectTokenized* getNonPreprocessorParent(const ObjectTokenized& object);

// Registers the directive classes, bases first; a second call changes nothing.
void registerPreprocessorClasses();

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::PreprocessorC>;
extern template class olv::ClassRecord<olv::codemodel::UnknownPre>;
extern template class olv::ClassRecord<olv::codemodel::IncludePre>;
extern template class olv::ClassRecord<olv::codemodel::EndifPre>;
extern template class olv::ClassRecord<olv::codemodel::ObjectBlockPre>;
extern template class olv::ClassRecord<olv::codemodel::DefineBlockPre>;
extern template class olv::ClassRecord<olv::codemodel::BlockIfPre>;
extern template class olv::ClassRecord<olv::codemodel::BlockPre>;
extern template class olv::ClassRecord<olv::codemodel::DefinePre>;
extern template class olv::ClassRecord<olv::codemodel::ConditionalPre>;
extern template class olv::ClassRecord<olv::codemodel::IfPre>;
extern template class olv::ClassRecord<olv::codemodel::ElsePre>;
