// Code-model nodes of class files: the block that holds a method's decoded instructions, shown
// beside its code attribute, and an expression that stands for any object the bytecode
// decompiler pushes (a pool constant, an instruction).
#pragma once

#include "codemodel/SimpleStatements.h"

namespace olv::javaclass {

class JavaAsmBlockC : public Extends<JavaAsmBlockC, codemodel::AsmBlockC> {
public:
    static constexpr const char* s_className = "JavaAsmBlockC";
    // "Java asm".
    String toString() const override;
};

class JavaExpressionC : public Extends<JavaExpressionC, codemodel::ExpressionC> {
public:
    static constexpr const char* s_className = "JavaExpressionC";

    JavaExpressionC() = default;
    explicit JavaExpressionC(Ref<Object> object) : m_object(std::move(object)) {}
    Object* getObject() const { return m_object.get(); }
    void setObject(Ref<Object> object) { m_object = std::move(object); }
    // The object's text, or "null" without one.
    String toString() const override;

private:
    Ref<Object> m_object;
};

} // namespace olv::javaclass
