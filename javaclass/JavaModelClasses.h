// Code-model nodes of class files: the block that holds a method's decoded instructions, shown
// beside its code attribute, and an expression that stands for any object the bytecode
// decompiler pushes (a pool constant, an instruction), and a branch not yet made an if.
#pragma once

#include "codemodel/Conditionals.h"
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
    // Holds the object: a value, an intermediate result.
    void setObject(Ref<Object> object) { m_object = std::move(object); }
    // The object's text, or "null" without one.
    String toString() const override;

private:
    Ref<Object> m_object;
};

// A conditional branch the decompiler has read but not yet placed: the branch instruction and
// the condition under which the code behind it runs. Structuring turns it into an if.
// Kept unused: registered for models that hold one; the decompiler builds its if chains directly.
class JavaConditionalC : public Extends<JavaConditionalC, codemodel::ConditionalC> {
public:
    static constexpr const char* s_className = "JavaConditionalC";

    Object* getInstruction() const { return m_instruction.get(); }
    void setInstruction(Ref<Object> instruction) { m_instruction = std::move(instruction); }
    // The instruction's text, or "null" without one.
    String getKeyword() const override;

private:
    Ref<Object> m_instruction;
};

} // namespace olv::javaclass

extern template class olv::ClassRecord<olv::javaclass::JavaAsmBlockC>;
extern template class olv::ClassRecord<olv::javaclass::JavaExpressionC>;
extern template class olv::ClassRecord<olv::javaclass::JavaConditionalC>;
