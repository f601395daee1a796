// The decompiler's converting pass: it runs a second simulated machine over the statements the
// decoding pass made and turns them into C. Register contents stay symbolic and are folded into
// the statements that use them; pushes, pops and frame groups vanish; call results are named
// "ret_" N and call arguments are bound from the converter's own stack.
//
// Where the symbolic values could go wrong, a register is held in a C variable named after it
// (EAX, ECX, ...): where control-flow paths join (after if and else bodies, at labels and before
// gotos), before an operation that cannot be folded, and before a store to memory that a held
// value reads. Every local, "ret_" N and register variable is declared at the top of the block.
#pragma once

#include "native/IntelVMMachine.h"
#include "native/RegisterLiveness.h"

#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Statements.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olv::native {

namespace x86 {
class Instruction;
}

class IntelVMConverter : public IntelVMMachine {
public:
    explicit IntelVMConverter(MethodPE* method);
    ~IntelVMConverter() override;

    // Converts the decoded statements into the block, then puts the declarations of every
    // variable the conversion used at the block's top. `decoded` is the decoding pass's state:
    // what its calls removed from the stack.
    void convertMethod(VectorObject& statements, codemodel::ObjectBlock& target,
                       const Parser_IntelVM_State* decoded = nullptr);

    void convertStatements(const VectorObject& statements, codemodel::ObjectBlock& target);
    Ref<Object> convertStatement(Object* statement, codemodel::ObjectBlock& target);
    Ref<Object> convertPlainStatement(Object* statement, codemodel::ObjectBlock& target);
    Ref<Object> convertAssignment(codemodel::AssignmentExpressionC& assignment);
    Ref<Object> assignToFrameRegister(int regId, int operatorId, codemodel::ExpressionC* value);
    Ref<codemodel::CallExpressionC> convertCall(codemodel::CallExpressionC& call);
    // `slots`: the dword slots of arguments the decoding pass found the call removed.
    void bindConvertedArguments(codemodel::CallExpressionC& call, std::optional<std::int64_t> slots);
    Ref<codemodel::ConditionalC> convertConditional(IntelIfConditionalC& conditional,
                                                    codemodel::ObjectBlock& target);
    Ref<Object> convertGroup(AsmCodeVector& group);
    // The C meaning of an operand, or null when it has none (a register without a value).
    Ref<codemodel::ExpressionC> resolveExpression(codemodel::ExpressionC* expression);
    Ref<codemodel::ExpressionC> getMember(codemodel::ExpressionC* base, int regId, int displacement);
    Ref<codemodel::ExpressionC> copyUnary(codemodel::UnaryExpressionC& expression);
    Ref<codemodel::BinaryExpressionC> copyBinary(codemodel::BinaryExpressionC& expression);
    // The arithmetic operator of a compound assignment that folds into a register's value
    // ("+=" gives "+"), else 0.
    static int binaryOperatorOf(int operatorId);

    // The variable named after a general register (EAX to EDI), made and declared on first use.
    codemodel::VariableC* getRegisterVariable(int regId);
    // A local's bytes that the code reads and writes apart from the local (a flag byte of a
    // dword slot): "var_" N "_" and the byte's place in the slot, one variable for each place.
    // None for an aligned slot, a parameter or a frame that is not known.
    codemodel::VariableC* getLocalPart(int regId, std::int64_t byteOffset);

private:
    using Registers = std::array<Ref<codemodel::ExpressionC>, kGeneralCount>;

    Ref<codemodel::ReturnStatementC> convertReturn();
    // The dword slots the decoding pass found the call removed, or none.
    std::optional<std::int64_t> argumentPops(const Object* call) const;
    // "ret_" N (declared at the top) takes the converted call's result, and EAX holds it.
    Ref<Object> nameResult(Ref<codemodel::CallExpressionC> converted, int operatorId);
    Ref<codemodel::ExpressionC> resolveOrSelf(codemodel::ExpressionC* expression);
    void clobberCallRegisters();
    Ref<codemodel::ExpressionC> castOperand(codemodel::ExpressionC* operand, const char* typeName);
    Ref<codemodel::ExpressionC> convertCondition(IntelIfConditionalC& conditional);
    // The comparison of a jump or SETcc, its operands cast to the kind of numbers it compares.
    Ref<codemodel::ExpressionC> convertComparison(FlagConditionC& condition);
    // The statements that set the flags for a later condition and stay among the statements.
    void collectFlagSetters(const VectorObject& statements, int depth,
                            std::unordered_set<const Object*>& walked);
    // The comparison in the registers its setter left, or null when C written since the setter
    // may have changed what they read. After SUB and DEC (ADD and INC of a constant) an ordering
    // jump compares the register's value before the setter with the amount taken (added).
    Ref<codemodel::BinaryExpressionC> comparisonAtSetter(FlagConditionC& condition);
    // An instruction left as it stands, as a comment; a frame operand in it is named as the
    // slot it is where the frame is known.
    Ref<Object> commentFor(Object* instruction);
    String frameSlotName(const x86::Instruction& instruction);
    Ref<codemodel::ExpressionC> registerVariableExpression(int regId);
    // A variable as an expression, shared through the pool when there is one.
    Ref<codemodel::ExpressionC> variableExpression(codemodel::VariableC* variable);
    // "next_" and the register's name: a register's new value while others still read its old one.
    Ref<codemodel::ExpressionC> nextValueExpression(int regId);
    // A byte or word register read out of its full register, and a full register's value with
    // a new byte or word part.
    Ref<codemodel::ExpressionC> subRegisterRead(int regId);
    Ref<codemodel::ExpressionC> subRegisterWrite(int regId, codemodel::ExpressionC* full,
                                                 codemodel::ExpressionC* part);

    // Writing registers into their variables.
    bool isJoinable(int regId) const;
    // "REG = value" into the target for each register listed whose value is not its variable;
    // afterwards those registers hold their variables. So does every other register in `live`
    // whose value reads one of those variables or that of `alsoWritten`, which the caller
    // writes next; such a register not in `live` loses its value.
    void materialize(const std::vector<int>& regIds, codemodel::ObjectBlock& target, int insertAt = -1,
                     int alsoWritten = -1, unsigned live = RegisterLiveness::kAll);
    // Those of the registers in the mask (bit 0 EAX to bit 7 EDI) that hold a value.
    void materializeLive(codemodel::ObjectBlock& target, unsigned mask);
    // Writes the register's value into its variable when the value has grown large.
    void keepValueSmall(int g);
    static constexpr int kMaxFoldedNodes = 64;
    // The registers read after the label (its token), or none for a label outside the method.
    unsigned liveAtLabel(const codemodel::LabelStatementC& label);
    // Before the store to `written`: every register whose value reads it and that the code
    // after the store reads is written out first; true when one was. Those the code after the
    // store does not read are listed in `stale`: their values are wrong once the store is done.
    bool materializeReaders(const codemodel::ExpressionC* written, codemodel::ObjectBlock& target,
                            const Object* store, std::vector<int>& stale);
    // The registers lose their values.
    void dropValues(const std::vector<int>& regIds);
    // The registers whose values differ between two states and that the code after the
    // statement reads; those it does not read lose their value.
    std::vector<int> differingRegisters(const Registers& a, const Registers& b, const Object* joinAfter);
    // Where an assignment appended to a body still runs: before a final goto or return.
    static int exitPosition(const codemodel::ObjectBlock& body);
    static bool endsPath(const codemodel::ObjectBlock& body);

    void declareOnce(codemodel::VariableC* variable);
    // A lost ESP or EBP of the frame takes the other's, where that one is known.
    static void joinLostFrame(FrameState& frame, const FrameState& other);

    std::unordered_map<const Object*, Ref<codemodel::BlockC>> m_convertedBlocks;
    // The bodies being converted right now.
    std::unordered_set<const Object*> m_converting;
    std::unique_ptr<RegisterLiveness> m_liveness;
    // What each converted body leaves in which register variables, for a body used again.
    std::unordered_map<const Object*, std::vector<int>> m_bodyExits;
    std::array<Ref<codemodel::VariableC>, kGeneralCount> m_registerVariables;
    std::array<Ref<codemodel::VariableC>, kGeneralCount> m_nextValues;
    std::map<std::pair<std::int64_t, std::int64_t>, Ref<codemodel::VariableC>> m_localParts;
    // The registers before and after each flag setter, and where the C stood after it.
    struct FlagSnapshot {
        Registers before;
        Registers after;
        const codemodel::ObjectBlock* target = nullptr;
        int count = 0;
    };
    std::unordered_set<const Object*> m_flagSetters;
    std::unordered_map<const Object*, FlagSnapshot> m_flagSnapshots;
    Ref<codemodel::BlockC> m_declarationBlock;
    std::unordered_set<const Object*> m_declared;
    // The frame's variables stored since the last call: the arguments of a call to an import
    // whose parameters are not known.
    std::unordered_set<const codemodel::VariableC*> m_storedSinceCall;
    static constexpr int kMaxImportArguments = 16;
    codemodel::ObjectBlock* m_target = nullptr;
    const Parser_IntelVM_State* m_decoded = nullptr;
    int m_depth = 0;
    // Set after a statement control does not go on from: the next label is reached only by
    // gotos, and takes the frame they left.
    bool m_afterEnd = false;
};

} // namespace olv::native
