/*
 * Renders the simple statements and fixed-meaning blocks as source text and declares the fields
 * they store. Keyword and brace texts are looked up by id in the shared tables, while labels,
 * names and macros are tokens read through the statement's own dictionary. Plain break and
 * continue answer through getName, which the inherited toString returns; their labelled forms
 * override toString alone, so getName still gives the bare keyword. The statements here keep the
 * inherited writeParts, so renderText takes each of them as one finished piece.
 */
#include "codemodel/SimpleStatements.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

namespace {

// A keyword, one blank and a token's text.
String keywordAndText(int keywordId, const ObjectTokenized& object, Token token)
{
    // The blank is written even for an empty token, so a statement without an operand needs
    // another form, as plain break has.
    return getKeywordText(keywordId) + " " + object.tokenToString(token);
}

} // namespace

String BlockStartC::toString() const
{
    return getOperatorText(parsing::kOpOpenBrace);
}

String BlockEndC::toString() const
{
    return getOperatorText(parsing::kOpCloseBrace);
}

String BreakStatementC::getName() const
{
    return getKeywordText(parsing::kKwBreak);
}

String BreakLabelStatementC::toString() const
{
    return keywordAndText(parsing::kKwBreak, *this, m_label);
}

void BreakLabelStatementC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_label", &BreakLabelStatementC::m_label);
}

String ContinueStatementC::getName() const
{
    return getKeywordText(parsing::kKwContinue);
}

String ContinueLabelStatementC::toString() const
{
    return keywordAndText(parsing::kKwContinue, *this, m_label);
}

void ContinueLabelStatementC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_label", &ContinueLabelStatementC::m_label);
}

String ScopeStatementC::toString() const
{
    // An empty macro settles the form before the flag is looked at, so a stray m_macroAlone cannot
    // hide the keyword. Every form ends in one blank.
    if (m_macro.isEmpty())
        return tokenToString(m_keyword) + " ";
    // Here the keyword is still held but not printed: "Q_SIGNALS" gives "Q_SIGNALS ", whatever
    // access it stands for.
    if (m_macroAlone)
        return tokenToString(m_macro) + " ";
    return tokenToString(m_keyword) + " " + tokenToString(m_macro) + " ";
}

void ScopeStatementC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_keyword", &ScopeStatementC::m_keyword);
    addTokenField(fields, "m_macro", &ScopeStatementC::m_macro);
    // The flag defaults to false, so a label restored without it would print its keyword before a
    // macro that was written alone.
    fields.addBoolean("m_macroAlone", &ScopeStatementC::m_macroAlone);
}

void LabelStatementC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_label", &LabelStatementC::m_label);
}

String GotoStatementC::toString() const
{
    return keywordAndText(parsing::kKwGoto, *this, m_label);
}

String PackageStatementC::toString() const
{
    return keywordAndText(parsing::kKwPackage, *this, m_name);
}

void PackageStatementC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &PackageStatementC::m_name);
}

String ImportStatementC::toString() const
{
    // The helper adds the second keyword and the name, so a.B.c becomes "import static a.B.c";
    // getName gives a.B.c in both forms.
    if (m_static)
        return getKeywordText(parsing::kKwImport) + " " + keywordAndText(parsing::kKwStatic, *this, m_name);
    return keywordAndText(parsing::kKwImport, *this, m_name);
}

void ImportStatementC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &ImportStatementC::m_name);
    fields.addBoolean("m_static", &ImportStatementC::m_static);
}

String StaticBlockC::toString() const
{
    return getKeywordText(parsing::kKwStatic);
}

String ExternCBlockC::toString() const
{
    return getKeywordText(parsing::kKwExtern) + " \"C\"";
}

String AsmBlockC::toString() const
{
    return getKeywordText(parsing::kKwAsm);
}

} // namespace olv::codemodel

// The header declares these records as extern templates, so their one instantiation is here. A
// class added there with such a line needs its line here too, or the program may not link.
template class olv::ClassRecord<olv::codemodel::EmptyStatementC>;
template class olv::ClassRecord<olv::codemodel::BlockStartC>;
template class olv::ClassRecord<olv::codemodel::BlockEndC>;
template class olv::ClassRecord<olv::codemodel::KeywordStatementC>;
template class olv::ClassRecord<olv::codemodel::BreakStatementC>;
template class olv::ClassRecord<olv::codemodel::BreakLabelStatementC>;
template class olv::ClassRecord<olv::codemodel::ContinueStatementC>;
template class olv::ClassRecord<olv::codemodel::ContinueLabelStatementC>;
template class olv::ClassRecord<olv::codemodel::ScopeStatementC>;
template class olv::ClassRecord<olv::codemodel::LabelStatementC>;
template class olv::ClassRecord<olv::codemodel::GotoStatementC>;
template class olv::ClassRecord<olv::codemodel::PackageStatementC>;
template class olv::ClassRecord<olv::codemodel::ImportStatementC>;
template class olv::ClassRecord<olv::codemodel::StatementsBlockC>;
template class olv::ClassRecord<olv::codemodel::StaticBlockC>;
template class olv::ClassRecord<olv::codemodel::ExternCBlockC>;
template class olv::ClassRecord<olv::codemodel::AsmBlockC>;
template class olv::ClassRecord<olv::codemodel::StatementAsm>;
