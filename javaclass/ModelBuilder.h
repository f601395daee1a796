// Writes decompiled classes into the shared code model, with the classes parsed Java source
// builds for the same constructs, so that the Java formatter prints both alike: the class with
// its modifiers, type parameters, base and interfaces; fields with their initial values;
// methods with parameters, thrown types and bodies; nested classes, enum constants and the
// static initialiser.
#pragma once

#include "javaclass/DecompilerIR.h"
#include "javaclass/SourceNames.h"

#include "platform/runtime/TokenDictionary.h"

#include <map>
#include <set>

namespace olv {
class TypeBase;
}

namespace olv::codemodel {
class BlockC;
class ClassC;
class ExpressionC;
class MethodC;
class VariableC;
} // namespace olv::codemodel

namespace olv::javaclass {

class ModelBuilder {
public:
    // `reuseModels`: write into the model objects the reader made for the members; without it
    // every object is new and the reader's stay as they are.
    ModelBuilder(TokenDictionary* dictionary, SourceNames& names, bool reuseModels);

    // Fills the class: the reader's own (whose members are reused where the declaration names
    // them) or a new one.
    void fillClass(const jir::ClassDecl& decl, codemodel::ClassC& cls);
    // A new class object of the declaration's kind, filled.
    Ref<codemodel::ClassC> makeClass(const jir::ClassDecl& decl);

private:
    void fillField(const jir::ClassDecl& owner, const jir::FieldDecl& field, codemodel::ClassC& cls);
    void fillMethod(const jir::ClassDecl& owner, const jir::MethodDecl& method, codemodel::MethodC& into,
                    const std::string& className);
    void addEnumConstants(const jir::ClassDecl& decl, codemodel::ClassC& cls);

    std::vector<Ref<Object>> statements(const jir::Block& block);
    void statement(const jir::Stmt& s, std::vector<Ref<Object>>& out);
    Ref<codemodel::ExpressionC> expr(const jir::ExprP& e);
    Ref<codemodel::ExpressionC> call(const jir::Expr& e);
    Ref<codemodel::ExpressionC> lambda(const jir::Expr& e);
    Ref<codemodel::ExpressionC> text(const std::string& text);
    Ref<codemodel::ExpressionC> literal(const jir::Expr& e);
    Ref<codemodel::BlockC> body(const jir::Block& block);
    Ref<codemodel::BlockC> classBody(codemodel::ClassC& cls);
    jir::ExprP genericCast(const jir::Variable* var, const jir::ExprP& value);
    jir::ExprP typeVariableCast(const std::string& signature, const jir::ExprP& value);
    Ref<codemodel::VariableC> variable(const jir::Variable* var);
    std::string labelName(jir::Label* label);

    Ref<TypeBase> type(const std::string& descriptor);
    Ref<TypeBase> typeText(const std::string& text);
    std::string localTypeText(const jir::Variable& var);
    Token ident(const std::string& text) const;
    Token op(int id) const;

    template <class T>
    Ref<T> made();

    TokenDictionary* m_dictionary;
    SourceNames& m_names;
    bool m_reuse;
    std::map<const jir::Variable*, Ref<codemodel::VariableC>> m_variables;
    // The class whose bodies are being written: `this` and its own members.
    const jir::ClassDecl* m_class = nullptr;
    bool m_inStaticInit = false;
    int m_labels = 0; // the labels named so far
    // Parameters whose declared type is a parameterised one: what they hold is typed already.
    std::set<const jir::Variable*> m_genericParams;
    // The generic return type of the method being written, when it differs from the erased one.
    std::string m_genericReturn;
    std::string m_erasedReturn; // the descriptor's return type while m_genericReturn is set
};

} // namespace olv::javaclass
