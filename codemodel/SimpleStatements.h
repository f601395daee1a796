// Statements of at most one token (empty statements, brace markers, jumps, labels, access
// labels, package and import lines) and the unnamed blocks with a fixed meaning (statement,
// static, extern "C" and assembly blocks). A block renders only its head; the printers print
// the children. No rendering adds a terminator.
#pragma once

#include "codemodel/Statements.h"

namespace olv::codemodel {

class EmptyStatementC : public Extends<EmptyStatementC, StatementC> {
public:
    static constexpr const char* s_className = "EmptyStatementC";
};

class BlockStartC : public Extends<BlockStartC, StatementC> {
public:
    static constexpr const char* s_className = "BlockStartC";
    String toString() const override;
};

class BlockEndC : public Extends<BlockEndC, StatementC> {
public:
    static constexpr const char* s_className = "BlockEndC";
    String toString() const override;
};

class KeywordStatementC : public Extends<KeywordStatementC, StatementC> {
public:
    static constexpr const char* s_className = "KeywordStatementC";
};

class BreakStatementC : public Extends<BreakStatementC, KeywordStatementC> {
public:
    static constexpr const char* s_className = "BreakStatementC";
    String getName() const override;
};

class BreakLabelStatementC : public Extends<BreakLabelStatementC, BreakStatementC> {
public:
    static constexpr const char* s_className = "BreakLabelStatementC";
    Token getLabel() const { return m_label; }
    void setLabel(Token label) { m_label = label; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_label;
};

class ContinueStatementC : public Extends<ContinueStatementC, KeywordStatementC> {
public:
    static constexpr const char* s_className = "ContinueStatementC";
    String getName() const override;
};

class ContinueLabelStatementC : public Extends<ContinueLabelStatementC, ContinueStatementC> {
public:
    static constexpr const char* s_className = "ContinueLabelStatementC";
    Token getLabel() const { return m_label; }
    void setLabel(Token label) { m_label = label; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_label;
};

// An access label inside a class: "public " (the colon is the printers' business).
class ScopeStatementC : public Extends<ScopeStatementC, KeywordStatementC> {
public:
    static constexpr const char* s_className = "ScopeStatementC";
    // The access keyword; for a label written as a macro alone ("Q_SIGNALS:") the keyword the
    // macro stands for.
    Token getKeyword() const { return m_keyword; }
    void setKeyword(Token keyword) { m_keyword = keyword; }
    // The macro written with the keyword ("public Q_SLOTS:") or in its place ("Q_SIGNALS:").
    Token getMacro() const { return m_macro; }
    void setMacro(Token macro, bool inPlaceOfKeyword)
    {
        m_macro = macro;
        m_macroAlone = inPlaceOfKeyword;
    }
    bool isMacroAlone() const { return m_macroAlone; }
    // "public ", "public Q_SLOTS ", "Q_SIGNALS ".
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_keyword;
    Token m_macro;
    bool m_macroAlone = false;
};

class LabelStatementC : public Extends<LabelStatementC, StatementC> {
public:
    static constexpr const char* s_className = "LabelStatementC";
    Token getLabel() const { return m_label; }
    void setLabel(Token label) { m_label = label; }
    String toString() const override { return tokenToString(m_label) + " :"; }
    static void declareFields(ObjectFields& fields);

protected:
    Token m_label;
};

// A goto; its target is the inherited label.
class GotoStatementC : public Extends<GotoStatementC, LabelStatementC> {
public:
    static constexpr const char* s_className = "GotoStatementC";
    String toString() const override;
};

class PackageStatementC : public Extends<PackageStatementC, StatementC> {
public:
    static constexpr const char* s_className = "PackageStatementC";
    // The package name: one token or a group.
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
};

class ImportStatementC : public Extends<ImportStatementC, StatementC> {
public:
    static constexpr const char* s_className = "ImportStatementC";
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    // The imported name alone.
    String getName() const override { return tokenToString(m_name); }
    // Java's "import static a.B.c;": a member of a class rather than a type.
    bool isStatic() const { return m_static; }
    void setStatic(bool on) { m_static = on; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    bool m_static = false;
};

class StatementsBlockC : public Extends<StatementsBlockC, UnnamedBlockC> {
public:
    static constexpr const char* s_className = "StatementsBlockC";
};

class StaticBlockC : public Extends<StaticBlockC, UnnamedBlockC> {
public:
    static constexpr const char* s_className = "StaticBlockC";
    String toString() const override;
};

class ExternCBlockC : public Extends<ExternCBlockC, UnnamedBlockC> {
public:
    static constexpr const char* s_className = "ExternCBlockC";
    String toString() const override;
};

// An inline-assembly block; its children are assembly statements.
class AsmBlockC : public Extends<AsmBlockC, UnnamedBlockC> {
public:
    static constexpr const char* s_className = "AsmBlockC";
    String toString() const override;
};

// The base of assembly statements: unparsed assembly lines and decoded instructions.
class StatementAsm : public Extends<StatementAsm, StatementC> {
public:
    static constexpr const char* s_className = "StatementAsm";
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::EmptyStatementC>;
extern template class olv::ClassRecord<olv::codemodel::BlockStartC>;
extern template class olv::ClassRecord<olv::codemodel::BlockEndC>;
extern template class olv::ClassRecord<olv::codemodel::KeywordStatementC>;
extern template class olv::ClassRecord<olv::codemodel::BreakStatementC>;
extern template class olv::ClassRecord<olv::codemodel::BreakLabelStatementC>;
extern template class olv::ClassRecord<olv::codemodel::ContinueStatementC>;
extern template class olv::ClassRecord<olv::codemodel::ContinueLabelStatementC>;
extern template class olv::ClassRecord<olv::codemodel::ScopeStatementC>;
extern template class olv::ClassRecord<olv::codemodel::LabelStatementC>;
extern template class olv::ClassRecord<olv::codemodel::GotoStatementC>;
extern template class olv::ClassRecord<olv::codemodel::PackageStatementC>;
extern template class olv::ClassRecord<olv::codemodel::ImportStatementC>;
extern template class olv::ClassRecord<olv::codemodel::StatementsBlockC>;
extern template class olv::ClassRecord<olv::codemodel::StaticBlockC>;
extern template class olv::ClassRecord<olv::codemodel::ExternCBlockC>;
extern template class olv::ClassRecord<olv::codemodel::AsmBlockC>;
extern template class olv::ClassRecord<olv::codemodel::StatementAsm>;
