/*
 * Turns calls back into source text, passes parents on to their arguments and declares their
 * fields. The this, super, scope and namespace forms write their own prefix and leave the name and
 * the arguments to writeCall(); a call through a pointer writes its callee in place of a name. The
 * argument group is first made by addParam(), so it may be null wherever it is used here.
 */
#include "codemodel/Calls.h"

#include "codemodel/Identifiers.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/DeferredRelease.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

void CallExpressionC::addParam(ExpressionC* param)
{
    if (!m_params)
        m_params = make<ObjectGroup>();
    m_params->add(Ref<Object>(param));
}

CallExpressionC::~CallExpressionC()
{
    releaseDeferred(m_params);
}

void CallExpressionC::writeCall(TextParts& parts) const
{
    // A resolved call shows the method's present name, even where m_name holds another text.
    if (const MethodC* method = getMethod()) {
        StringBuffer name;
        method->appendName(name);
        parts.text(name.toString());
    } else {
        parts.text(tokenToString(m_name));
    }
    parts.text("(").list(m_params.get()).text(")");
}

void CallExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    setParentOfAll(m_params.get(), parent, dictionary);
}

void CallExpressionC::compact()
{
    if (m_params)
        m_params->compact();
}

void CallExpressionC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &CallExpressionC::m_name);
    fields.addObject("m_params", "Object", &CallExpressionC::m_params);
    fields.addObject("m_method", "MethodC", &CallExpressionC::m_method);
}

void MacroC::declareFields(ObjectFields& fields)
{
    fields.addBoolean("m_endsItsLine", &MacroC::m_endsItsLine);
    fields.addBoolean("m_wordAlone", &MacroC::m_wordAlone);
}

IndirectCallC::~IndirectCallC()
{
    releaseDeferred(m_callee);
}

void IndirectCallC::writeParts(TextParts& parts) const
{
    // A stored callee wins over the variable: table[i] gives "table[i](1)", while variable fp
    // alone gives "(*fp)(1)".
    if (m_callee) {
        parts.text(m_callee->toString());
    } else {
        parts.text("(*");
        if (const VariableC* var = getVariable())
            parts.text(var->getName());
        parts.text(")");
    }
    parts.text("(").list(m_params.get()).text(")");
}

void IndirectCallC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    CallExpressionC::setParent(parent, dictionary);
    // Unlike the arguments, the callee is passed a null parent and just the dictionary.
    passParent(m_callee.get(), nullptr, dictionary);
}

void IndirectCallC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_var", "VariableC", &IndirectCallC::m_var);
    fields.addObject("m_callee", "ExpressionC", &IndirectCallC::m_callee);
}

void ThisCallC::writeParts(TextParts& parts) const
{
    parts.text(getKeywordText(parsing::kKwThis) + getMemberSeparator(getDictionary()));
    writeCall(parts);
}

void SuperCallC::writeParts(TextParts& parts) const
{
    parts.text(getKeywordText(parsing::kKwSuper) + getMemberSeparator(getDictionary()));
    writeCall(parts);
}

void GlobalCallC::writeParts(TextParts& parts) const
{
    parts.text(getOperatorText(parsing::kOpScope));
    writeCall(parts);
}

void NamespaceCallC::writeParts(TextParts& parts) const
{
    // Without a namespace the text is the same as that of a GlobalCallC, "::f(x)".
    if (!m_namespace.isEmpty())
        parts.text(tokenToString(m_namespace) + " ");
    parts.text(getOperatorText(parsing::kOpScope));
    writeCall(parts);
}

void NamespaceCallC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_namespace", &NamespaceCallC::m_namespace);
}

} // namespace olv::codemodel

// These match the extern template lines in the header, which stop other files from instantiating
// the records. A new call class needs a line in both places, or linking fails.
template class olv::ClassRecord<olv::codemodel::CallExpressionC>;
template class olv::ClassRecord<olv::codemodel::IndirectCallC>;
template class olv::ClassRecord<olv::codemodel::ThisCallC>;
template class olv::ClassRecord<olv::codemodel::SuperCallC>;
template class olv::ClassRecord<olv::codemodel::GlobalCallC>;
template class olv::ClassRecord<olv::codemodel::MacroC>;
template class olv::ClassRecord<olv::codemodel::NamespaceCallC>;
