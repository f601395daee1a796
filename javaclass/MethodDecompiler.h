// Turns a method's decoded instructions into statements of the code model. It simulates the
// operand stack once, in code order: loads and arithmetic push expressions, stores, calls whose
// result is dropped, returns, throws and branches yield statements. Statements that start at a
// jump target get a label; conditional branches that nest the way a compiler lays out an if
// chain become if / else if / else blocks, switches become a switch of gotos, and everything
// else (loops among them) stays as labels and gotos.
#pragma once

#include "codemodel/StackObject.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/IntArray.h"
#include "platform/runtime/TokenDictionary.h"

#include <map>
#include <vector>

namespace olv {
class TypeBase;
}

namespace olv::codemodel {
class ConditionalC;
class ExpressionC;
class GotoStatementC;
class MethodC;
class ObjectFileC;
class StatementC;
class SwitchC;
class VariableC;
} // namespace olv::codemodel

namespace olv::javaclass {

class Instruction;
class JavaConditionalC;

class MethodDecompiler {
public:
    // Deeper if nesting than this is left as a test and a goto: the structuring recurses once
    // per level, and the code, not the decompiler, would choose the depth.
    static constexpr int kMaxNesting = 96;

    // `jumpTargets` may be none when the code jumps nowhere; nothing is held beyond the call.
    MethodDecompiler(TokenDictionary* dictionary, codemodel::ObjectFileC* file, VectorObject* instructions,
                     const IntArray* jumpTargets, codemodel::MethodC* method);

    // The method's statements in order.
    Ref<VectorObject> decompile();

private:
    // --- the statement reader ---
    Ref<Object> nextStatement(VectorObject& block, int stopOffset);
    Ref<Object> dispatch(Instruction& instruction);
    Instruction* advance();
    Instruction* current() const;
    Object* top() const { return m_stack->top(); }
    Ref<Object> pop() { return m_stack->pop(); }
    void push(Ref<Object> object) { m_stack->push(std::move(object)); }
    Ref<codemodel::ExpressionC> popExpression();
    Ref<codemodel::ExpressionC> asBoolean(Ref<codemodel::ExpressionC> value, const TypeBase* type);
    Ref<Object> constructorCall(codemodel::MethodC* method, Ref<ObjectGroup> args);
    Ref<ObjectGroup> popArguments(int count);
    Ref<codemodel::ExpressionC> localVariable(int slot, const Instruction& instruction);
    Ref<codemodel::ExpressionC> wrap(Ref<Object> object);
    void flushPending();

    // --- instruction handlers ---
    void emitPush(Instruction& instruction);
    Ref<Object> emitStore(Instruction& instruction);
    Ref<Object> emitInvoke(Instruction& instruction);
    Ref<Object> emitInvokeDynamic(Instruction& instruction);
    Ref<Object> emitFieldAccess(Instruction& instruction);
    void emitNew(Instruction& instruction);
    void emitNewObjectArray(Instruction& instruction);
    void emitNewPrimitiveArray(Instruction& instruction);
    void emitCheckCast(Instruction& instruction);
    void emitInstanceof(Instruction& instruction);
    void emitCast(Instruction& instruction);
    template <class T>
    void emitTyped(Ref<TypeBase> type);
    Ref<TypeBase> classOperand(Instruction& instruction);
    void emitBinary(Instruction& instruction, int op, bool logical);
    void emitNegate(Instruction& instruction);
    void emitArrayLength();
    Ref<Object> emitIncrement(Instruction& instruction);
    Ref<Object> emitGeneric(Instruction& instruction);
    Ref<Object> emitUnknown(Instruction& instruction);

    // --- blocks, labels and branches ---
    void decompileBlock(VectorObject& block, int stopOffset);
    void updateNextOffset();
    void emitLabel(VectorObject& block);
    Ref<JavaConditionalC> makeCondition(Instruction& branch);
    Ref<codemodel::ExpressionC> makeZeroTest(Ref<Object> value, int condition, bool nullTest);
    Ref<codemodel::GotoStatementC> makeGoto(std::int64_t target);
    Ref<codemodel::SwitchC> makeLookupSwitch(Instruction& instruction);
    Ref<codemodel::SwitchC> makeTableSwitch(Instruction& instruction);
    void addCase(codemodel::SwitchC& block, Ref<Object> label, std::int64_t target);
    void buildIf(Ref<JavaConditionalC> cond, int stopOffset, VectorObject& block);
    // An if whose arms only push a value becomes that value: a conditional expression, or
    // the test itself for the 1 and 0 of a boolean.
    void makeChoice(codemodel::ConditionalC& test, VectorObject& block);

    // --- small makers ---
    template <class T>
    Ref<T> made();
    Token operatorToken(int id) const { return Token(id, Token::kOperator); }
    Token keywordToken(int id) const { return Token(id, Token::kKeyword); }
    Ref<codemodel::ExpressionC> keywordConstant(int keyword);
    Ref<codemodel::ExpressionC> integerConstant(int value);
    Ref<TypeBase> classType(Object* cls);
    // What an ldc pushes for the object the pool made of its entry.
    Ref<Object> poolValue(Object* value);
    Ref<TypeBase> typeOfValue(Object* value) const;
    static Ref<TypeBase> typeOfInstruction(const Instruction& instruction);
    bool isThisSlot(int slot) const;

    TokenDictionary* m_dictionary;
    VectorObject* m_instructions;
    const IntArray* m_jumpTargets;
    codemodel::MethodC* m_method;

    Ref<codemodel::StackObject> m_stack;
    // The local variables met, by slot; the slots of `this` and the parameters are not here.
    std::map<int, Ref<codemodel::VariableC>> m_locals;
    // The first slot of each parameter, and the first slot after them.
    std::vector<int> m_paramSlots;
    int m_firstLocalSlot = 0;
    Ref<VectorObject> m_result;
    VectorObject* m_block = nullptr;
    int m_index = -1;
    int m_nextOffset = -1;
    int m_nesting = 0;
    // Where the top-level statement being read starts in the result: declarations go there.
    int m_statementStart = 0;
    Ref<codemodel::VariableC> m_pending;
};

} // namespace olv::javaclass
