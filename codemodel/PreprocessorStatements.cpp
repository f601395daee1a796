/*
 * Holds preprocessor directives as tokenized objects of the document tree and turns them back into
 * text. Setters store tokens or link a body or condition, and the toString methods render the
 * tokens through the dictionary each object holds. Parent and dictionary travel down through the
 * setParent overrides, which hand them to the held body and condition by passParent; the setters
 * for those two set the parent link alone. The field lists and the class registration at the end
 * describe the same objects to the archive.
 */
#include "codemodel/PreprocessorStatements.h"

#include "codemodel/SimpleStatements.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::codemodel {

void PreprocessorC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_preKeyword", &PreprocessorC::m_preKeyword);
}

// --- UnknownPre -------------------------------------------------------------------------------

void UnknownPre::setTokens(TokenDictionary* dictionary, const TokenArray* tokens)
{
    // Comes before the early return, so the object takes the dictionary even when there are no
    // tokens to store.
    setDictionary(dictionary);
    if (!tokens || tokens->isEmpty())
        return;
    // One token is held as it is; two or more become a group in the dictionary, so m_tokens is a
    // single Token either way. With no dictionary a longer run cannot be grouped and m_tokens
    // stays unchanged.
    if (tokens->getCount() == 1)
        m_tokens = tokens->get(0);
    else if (dictionary)
        m_tokens = dictionary->addTokenGroup(*tokens, 0);
}

String UnknownPre::toString() const
{
    return tokenToString(m_preKeyword) + " " + tokenToString(m_tokens);
}

void UnknownPre::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_tokens", &UnknownPre::m_tokens);
}

// --- IncludePre -------------------------------------------------------------------------------

String IncludePre::toString() const
{
    // The directive word is written out here rather than taken from m_preKeyword, and m_isSystem
    // alone picks the delimiters: a file name a.h gives #include <a.h> when it is set, #include
    // "a.h" otherwise.
    StringBuffer out;
    out.append("#include ");
    out.append(m_isSystem ? "<" : "\"");
    out.append(getFileName());
    out.append(m_isSystem ? ">" : "\"");
    return out.toString();
}

void IncludePre::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_fileName", &IncludePre::m_fileName);
    fields.addBoolean("m_isSystem", &IncludePre::m_isSystem);
}

// --- BlockIfPre -------------------------------------------------------------------------------

bool BlockIfPre::firstBranchEndsWithoutBlockStart() const
{
    // Goes down one step at a time: first child, its body, the body's first block. A missing step
    // or one of another kind answers false.
    const auto* branch = asKindOf<BlockPre>(getChild(0));
    const ObjectBlockPre* body = branch ? branch->getDefBlock() : nullptr;
    if (!body || body->getChildCount() == 0)
        return false;
    const auto* first = asKindOf<ObjectBlock>(body->getChild(0));
    if (!first)
        return false;
    // Only the last child counts. In an empty block the index is -1, for which getChild gives
    // none, so the answer is true.
    return !asKindOf<BlockStartC>(first->getChild(first->getChildCount() - 1));
}

// --- BlockPre ---------------------------------------------------------------------------------

void BlockPre::setDefBlock(ObjectBlockPre* block)
{
    // The body's parent is this object's own parent, not this object, so a walk up from the body
    // does not meet the BlockPre. The link is copied as it stands now; setParent below hands on a
    // later one.
    m_defBlock = block;
    if (block)
        block->linkParent(getParent());
}

Ref<VectorObject> BlockPre::getChildren()
{
    // Null without a body, where ObjectBlock gives an empty vector: callers must test the result.
    return m_defBlock ? m_defBlock->getChildren() : nullptr;
}

void BlockPre::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    PreprocessorC::setParent(parent, dictionary);
    passParent(m_defBlock.get(), parent, dictionary);
}

void BlockPre::declareFields(ObjectFields& fields)
{
    fields.addObject("m_defBlock", "ObjectBlockPre", &BlockPre::m_defBlock);
}

// --- DefinePre --------------------------------------------------------------------------------

void DefinePre::addParam(Token param)
{
    if (!m_d)
        throw IllegalStateException("the parameters of a macro need its dictionary");
    // The call operator stands for an empty parameter list only as the first entry; toString and
    // this test must agree on that form.
    if (param.isOperator(parsing::kOpCall) && m_params.isEmpty()) {
        m_params = param; // "#define F() x": called without arguments
        return;
    }
    m_d->compactGroup(param);
    m_d->addToGroup(m_params, param);
}

String DefinePre::getParamsText() const
{
    // Each addParam is one entry (the reader adds a whole "a , b" run as one); the names are
    // written as a declaration lists them: "a, b".
    const std::span<const Token> entries =
        m_d && m_params.isGroup() ? m_d->getGroupTokens(m_params) : std::span<const Token>(&m_params, 1);
    // Entries with the texts "a,b" and "c" give "a, b, c": the loop puts ", " between entries, and
    // the inner loop adds a space after each comma within one.
    StringBuffer out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out.append(", ");
        const String entry = tokenToString(entries[i]);
        for (const char c : entry.view()) {
            out.append(c);
            if (c == ',')
                out.append(' ');
        }
    }
    return out.toString();
}

String DefinePre::toString() const
{
    String text = "#define " + tokenToString(m_name);
    // Tested ahead of the general case, since the operator also makes m_params non-empty. The
    // three forms are "#define F()", "#define F(a, b)" and "#define F"; the body is left out.
    if (m_params.isOperator(parsing::kOpCall))
        return text + "()";
    if (!m_params.isEmpty())
        text = text + "(" + getParamsText() + ")";
    return text;
}

void DefinePre::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &DefinePre::m_name);
    addTokenField(fields, "m_params", &DefinePre::m_params);
    addTokenField(fields, "m_body", &DefinePre::m_body);
}

// --- ConditionalPre ---------------------------------------------------------------------------

void ConditionalPre::setCondition(UnknownPre* condition)
{
    // Unlike the body, the condition has this object as its parent. Its dictionary is not touched
    // here, so its text depends on the one it already holds.
    m_pre = condition;
    if (condition)
        condition->linkParent(this);
}

void ConditionalPre::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BlockPre::setParent(parent, dictionary);
    // The condition line renders through the dictionary it is handed here after a load.
    passParent(m_pre.get(), this, dictionary);
}

void ConditionalPre::declareFields(ObjectFields& fields)
{
    fields.addObject("m_pre", "UnknownPre", &ConditionalPre::m_pre);
}

// --- lookups and registration -----------------------------------------------------------------

ObjectTokenized* getNonPreprocessorParent(const ObjectTokenized& object)
{
    // Starts at the parent, so the object itself is never the answer, and gives null when the
    // chain runs out. Only the two kinds tested are stepped over; any other parent ends the walk.
    ObjectTokenized* parent = object.getParent();
    while (parent && (asKindOf<ConditionalPre>(parent) || asKindOf<ObjectBlockPre>(parent)))
        parent = parent->getParent();
    return parent;
}

void registerPreprocessorClasses()
{
    registerClass<PreprocessorC>();
    registerClass<UnknownPre>();
    registerClass<IncludePre>();
    registerClass<ObjectBlockPre>();
    registerClass<DefineBlockPre>();
    registerClass<BlockPre>();
    registerClass<DefinePre>();
    registerClass<ConditionalPre>();
    registerClass<IfPre>();
    registerClass<ElsePre>();
    registerClass<EndifPre>();
    registerClass<BlockIfPre>();
}

} // namespace olv::codemodel

// One instantiation for each class registered above; keep the two lists in step.
template class olv::ClassRecord<olv::codemodel::PreprocessorC>;
template class olv::ClassRecord<olv::codemodel::UnknownPre>;
template class olv::ClassRecord<olv::codemodel::IncludePre>;
template class olv::ClassRecord<olv::codemodel::EndifPre>;
template class olv::ClassRecord<olv::codemodel::ObjectBlockPre>;
template class olv::ClassRecord<olv::codemodel::DefineBlockPre>;
template class olv::ClassRecord<olv::codemodel::BlockIfPre>;
template class olv::ClassRecord<olv::codemodel::BlockPre>;
template class olv::ClassRecord<olv::codemodel::DefinePre>;
template class olv::ClassRecord<olv::codemodel::ConditionalPre>;
template class olv::ClassRecord<olv::codemodel::IfPre>;
template class olv::ClassRecord<olv::codemodel::ElsePre>;
