// The decompiler's decoding pass over one function: it decodes the bytes from the function's
// first byte to its end, lists every instruction (and every stretch of data inside the code)
// in the asm block, and turns each instruction into at most one machine-level statement of
// the code model while the simulated machine follows registers and stack. Frame set-up and
// tear-down, exception-frame set-up and repeated string stores and moves become named groups.
// Calls bind their arguments from the simulated stack; control flow is rebuilt in the same
// forward sweep: labels, gotos, if and else blocks, switches and inlined handler blocks, with
// no loop recovery (a backward jump stays a goto).
//
// Labels and gotos inside the function are named by the hexadecimal offset from the first
// byte of the function being decompiled, also inside an inlined handler, so that one function
// never holds two labels of the same name. Conditions are FlagConditionC nodes that keep the
// condition code of the jump or SETcc that made them (signed or unsigned comparison).
#pragma once

#include "native/IntelVMMachine.h"
#include "native/X86Decoder.h"

#include "platform/runtime/HashTable.h"

#include <optional>
#include <span>

namespace olv::native {

class Parser_IntelVM : public IntelVMMachine {
public:
    // Nested branch copies, else bodies and inlined handlers stop here: deeper, a conditional
    // jump stays "if (condition) goto" and a jump into a handler stays a goto.
    static constexpr int kMaxNesting = 48;
    // How far back a flag setter is looked for.
    static constexpr int kFlagSetterWindow = 64;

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
    Ref<codemodel::ExpressionC> makeIndexedMemory(const X86Decoder& decoder);
    static bool isIndexedAddress(const X86Decoder& decoder);
    Ref<codemodel::ExpressionC> constantInteger(int value);
    Ref<codemodel::ExpressionC> makeAddressExpression(std::uint32_t absoluteAddress, int indexRegister,
                                                      int scale, bool memory);
    Ref<codemodel::ExpressionC> makeAddressOf(Ref<codemodel::ExpressionC> expression);

    // Handlers.
    Ref<Object> makeAssignment(const X86Decoder& decoder, int operatorId);
    // MOVSX and MOVZX: the source cast to its signed or unsigned byte or word type.
    Ref<Object> makeSignExtension(const X86Decoder& decoder, bool isSigned);
    // SHR and SAR of every width, DIV and IDIV of dwords, whose signedness and width C takes
    // from the operands' type.
    Ref<Object> makeSignedOperation(const X86Decoder& decoder, bool isSigned);
    Ref<Object> makeProduct(const X86Decoder& decoder);
    // MUL and one-operand IMUL of a dword: EDX takes the high dword of the 64-bit product.
    Ref<Object> makeWideProduct(x86::Instruction& instruction, const X86Decoder& decoder, bool isSigned);
    // ROL and ROR of a dword as two shifts.
    Ref<Object> makeRotation(const X86Decoder& decoder, bool left);
    // CMOVcc: the move under the condition of the last comparison.
    Ref<Object> makeConditionalMove(x86::Instruction& instruction, const X86Decoder& decoder);
    Ref<Object> makeLoadAddress(const X86Decoder& decoder);
    // LEA's operand as arithmetic: a register other than ESP and EBP, or a scaled index, plus a
    // displacement that is no address of the image; else none.
    Ref<codemodel::ExpressionC> makeRegisterSum(const X86Decoder& decoder);
    Ref<Object> makeUnary(const X86Decoder& decoder, int operatorId);
    Ref<Object> makeCompare(const X86Decoder& decoder);
    Ref<Object> makeConversion(const X86Decoder& decoder);
    Ref<Object> makeFloatStatement(x86::Instruction& instruction, const X86Decoder& decoder);
    // FILD, FIST(P), FST and the stores and loads of the control and status words: an
    // assignment between ST0 (or the word) and the operand, whose memory reads and writes as
    // the frame slot or variable it is. Other instructions stay as they are.
    Ref<Object> makeFloatMove(x86::Instruction& instruction, const X86Decoder& decoder);

    // Calls.
    Ref<Object> makeCall(x86::Instruction& instruction, const X86Decoder& decoder);
    Ref<Object> makeMethodCall(MethodPE* callee);
    Ref<Object> bindArguments(Ref<codemodel::CallExpressionC> call, MethodPE* callee);
    Ref<codemodel::AssignmentExpressionC> makeResultAssignment(Ref<codemodel::CallExpressionC> call,
                                                               Ref<codemodel::ExpressionC> target);
    Ref<codemodel::CallExpressionC> makeIndirectCall(codemodel::VariableC* variable);
    MethodPE* getVirtualTarget(int regId, int slot) const;
    // The dword slots of arguments the code after the CALL being translated shows the callee
    // removed (MethodScan::argumentSlotsFreedAfterCall), or none.
    std::optional<std::int64_t> argumentsFreedAfterCall() const;

    // Control flow.
    int findLastFlagSetter();
    Ref<codemodel::LogicalExpressionC> makeCondition(Object* setter, int operatorId, int conditionCode);
    void setCondition(IntelIfConditionalC& conditional);
    // Takes the CMP or TEST at `index` out of the statements now that the condition holds it,
    // unless a statement after it changes a register it reads: then it stays for the
    // condition to be read where it stands.
    void consumeFlagSetter(int index, codemodel::LogicalExpressionC& condition);
    // Makes the statement at `index` the last flag setter and keeps the values of the registers
    // it reads, as far as no statement after it changed them.
    void noteFlagSetter(int index);
    // The condition on the last flag setter when it was taken up before (index -1): registers
    // it reads that statements since changed stand for the values they had then. None when
    // such a register's old value is not known.
    Ref<codemodel::LogicalExpressionC> conditionOnEarlierSetter(int operatorId, int conditionCode);
    void buildConditional(Ref<IntelIfConditionalC> conditional, int stop);
    void decodeBranch(VectorObject& out, int stop);
    void addGotoTo(codemodel::ConditionalC& block, std::int64_t offset);
    Ref<codemodel::GotoStatementC> makeGoto(std::int64_t address);
    Ref<codemodel::GotoStatementC> makeGotoMethod(MethodPE* method, std::int64_t address);
    Ref<codemodel::BlockC> inlineMethod(MethodPE* method);
    void emitLabel();
    // Notes whether control goes on after the statement just added to the output.
    void noteFlow(const Object* statement);
    void addFallThroughGoto();
    Ref<Object> translateJump(x86::Instruction& instruction, const X86Decoder& decoder);
    Ref<Object> makeSwitch(x86::Instruction& instruction, const X86Decoder& decoder);
    Ref<Object> makeSetFlag(x86::Instruction& instruction, const X86Decoder& decoder);
    // The fall-through operator of a condition code (none: 0).
    static int fallThroughOperator(int conditionCode);

    codemodel::AsmBlockC* getAsmBlock() const { return m_asmBlock.get(); }
    VectorObject* getStatements() const { return m_statements.get(); }
    int getPosition() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    int getLength() const { return m_length; }
    int getNesting() const { return m_depth; }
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
    Ref<codemodel::ExpressionC> cast(Ref<codemodel::ExpressionC> operand, const char* typeName = "byte");
    Ref<Object> repeatedStringGroup(const String& name, std::initializer_list<int> registers,
                                    Ref<codemodel::CallExpressionC> call);
    // The label text of an absolute address: its offset from the decompiled function's start.
    Token labelToken(std::int64_t address) const;
    bool isOwnAddress(std::int64_t address) const;
    Ref<Object> makeNamedCall(MethodPE* callee);
    // The call removed the slots from the stack; the converting pass is told the same.
    void followCall(const Object* call, std::int64_t slots);
    // A call whose callee says nothing of its arguments: the code after it tells, else the
    // caller removes them (cdecl).
    void followUnknownCall(const Object* call);
    codemodel::ExpressionC* lastStoredValue(codemodel::ExpressionC* value) const;

    Parser_IntelVM* m_parent = nullptr;
    // The function whose bytes are decoded: the decompiled one, or a handler decoded inline.
    MethodPE* m_decoded = nullptr;
    // The start of the decompiled function, which labels count from.
    std::int64_t m_labelBase = 0;
    // The next label offset of the current label range still to be emitted.
    std::int64_t m_labelCursor = 0;
    int m_depth = 0;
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
    // The position after the CALL being translated.
    int m_callEnd = 0;
    Ref<AsmCodeVector> m_saveEsp;
    Ref<AsmCodeVector> m_restoreEsp;
    Ref<Object> m_lastFlagSetter;
    // The values the registers the last flag setter reads held when it set the flags, for a
    // condition read after moves changed them (a CMOV past a label the comparison jumps to).
    std::vector<std::pair<int, Ref<codemodel::ExpressionC>>> m_flagOperands;
    // Set for a statement decoded ahead by an idiom, which is appended as it is.
    bool m_appendAsIs = false;
    // Set after a statement control does not go on from (a jump, a return): the next label is
    // reached only by jumps, and takes the frame they left.
    bool m_afterEnd = false;
};

} // namespace olv::native
