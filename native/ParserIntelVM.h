// The decompiler's decoding pass over one function: it decodes the bytes from the function's
// first byte to its end, lists every instruction (and every stretch of data inside the code)
// in the asm block, and turns each instruction into at most one machine-level statement of
// the code model while the simulated machine follows registers and stack. Frame set-up and
// tear-down, exception-frame set-up and repeated string stores and moves become named groups.
#pragma once

#include "native/IntelVMMachine.h"
#include "native/X86Decoder.h"

#include "platform/runtime/HashTable.h"

#include <span>

namespace olv::native {

class Parser_IntelVM : public IntelVMMachine {
public:
    explicit Parser_IntelVM(MethodPE* method);
    // A copy for one branch: shares the state, the blocks and the position of `parent` and
    // starts from its registers and stack.
    explicit Parser_IntelVM(Parser_IntelVM& parent);
    ~Parser_IntelVM() override;

    void setMethod(MethodPE* method);

    // Decodes the whole function into the statements and the asm block.
    void beginBody();
    // Decodes from the position into `out` until the position reaches `stop` (-1: no stop)
    // or the function's end.
    void decodeRange(VectorObject& out, int stop);
    // One instruction, or one stretch of data bytes (then none), at the position.
    Ref<Object> decodeOne();
    Ref<Object> translate(x86::Instruction& instruction, const X86Decoder& decoder);
    Ref<Object> handleAssignment(Ref<codemodel::AssignmentExpressionC> assignment);
    Ref<Object> translateStringInstruction(x86::Instruction& instruction);

    // Operands (row 1, 2 or 3 of the decoded instruction).
    Ref<codemodel::ExpressionC> makeOperand(const X86Decoder& decoder, int row);
    Ref<codemodel::ExpressionC> makeMemoryOperand(const X86Decoder& decoder, int row);
    Ref<codemodel::ExpressionC> makeIndexedAddress(const X86Decoder& decoder);
    Ref<codemodel::ExpressionC> makeAddressExpression(std::uint32_t absoluteAddress, int indexRegister,
                                                      int scale, bool memory);
    Ref<codemodel::ExpressionC> makeAddressOf(Ref<codemodel::ExpressionC> expression);

    // Handlers.
    Ref<Object> makeAssignment(const X86Decoder& decoder, int operatorId);
    Ref<Object> makeSignExtension(const X86Decoder& decoder);
    Ref<Object> makeLoadAddress(const X86Decoder& decoder);
    Ref<Object> makeUnary(const X86Decoder& decoder, int operatorId);
    Ref<Object> makeCompare(const X86Decoder& decoder);
    Ref<Object> makeConversion(const X86Decoder& decoder);
    Ref<Object> makeFloatStatement(x86::Instruction& instruction, const X86Decoder& decoder);

    codemodel::AsmBlockC* getAsmBlock() const { return m_asmBlock.get(); }
    VectorObject* getStatements() const { return m_statements.get(); }
    int getPosition() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    int getLength() const { return m_length; }
    AsmCodeVector* getSaveEsp() const { return m_saveEsp.get(); }
    AsmCodeVector* getRestoreEsp() const { return m_restoreEsp.get(); }

private:
    Ref<Object> push(const X86Decoder& decoder);
    Ref<Object> pop(const X86Decoder& decoder);
    Ref<Object> ret(const X86Decoder& decoder);
    Ref<Object> exceptionFrame(Ref<codemodel::AssignmentExpressionC> assignment);
    // The first label offset after the position, or -1; ranges at or before it are passed.
    std::int64_t nextLabelStart();
    Ref<codemodel::AssignmentExpressionC> assign(Ref<codemodel::ExpressionC> left, int operatorId,
                                                 Ref<codemodel::ExpressionC> right);
    Ref<codemodel::ExpressionC> binary(Ref<codemodel::ExpressionC> left, int operatorId,
                                       Ref<codemodel::ExpressionC> right);
    Ref<codemodel::ExpressionC> cast(Ref<codemodel::ExpressionC> operand);
    Ref<codemodel::ExpressionC> identifier(const String& text);
    Ref<Object> repeatedStringGroup(const String& name, std::initializer_list<int> registers,
                                    Ref<codemodel::CallExpressionC> call);

    Parser_IntelVM* m_parent = nullptr;
    Ref<codemodel::AsmBlockC> m_asmBlock;
    Ref<VectorObject> m_statements;
    Ref<HashTable> m_methodBlocks;
    const IntegerSet* m_labels = nullptr;
    int m_labelIndex = 0;
    // From the function's first byte to the end of the bytes its section holds.
    std::span<const std::uint8_t> m_codeData;
    int m_start = 0;
    int m_length = 0;
    int m_position = 0;
    Ref<AsmCodeVector> m_saveEsp;
    Ref<AsmCodeVector> m_restoreEsp;
    Ref<Object> m_lastFlagSetter;
    // Set for a statement decoded ahead by an idiom, which is appended as it is.
    bool m_appendAsIs = false;
};

} // namespace olv::native
