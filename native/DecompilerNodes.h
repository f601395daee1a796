// The code-model nodes the machine-code decompiler adds for machine-level notions: registers,
// register-relative and absolute memory, thread-block memory, calls through memory or a
// register, PUSH and POP, jumps into other functions, conditional jumps whose condition is not
// rebuilt yet and named groups of instructions that form one idiom. Each node gets the token
// dictionary of the file being decompiled right after it is made.
#pragma once

#include "native/PEModelObjects.h"
#include "native/X86Instructions.h"

#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/StackObject.h"

#include <cstdint>

namespace olv::native {

using codemodel::StackObject;

// The texts the decompiler writes, made once per process.
struct DecompilerVocabulary {
    String uninitialized{"Uninitialized"};
    String stack{"stack"};
    String tryGroup{"try"};
    String saveEsp{"Save ESP"};
    String restoreEsp{"Restore ESP"};
    String stringStore{"StringStore"};
    String stringMove{"StringMove"};
    String stringCompare{"StringCompare"};
    String null{"null"};
    // The x87 control and status words, as the C reads and writes them.
    String fpuControlWord{"FCW"};
    String fpuStatusWord{"FSW"};
    String dynamicAllocation{"stack space of a size known only at run time is set aside here"};
    String depthsDiffer{
        "the paths that meet here leave the stack at different depths: the first one's is used"};
};
const DecompilerVocabulary& decompilerVocabulary();

// A machine register used as an expression; its name token is the register's name.
class RegisterIdentifierC : public Extends<RegisterIdentifierC, codemodel::IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "RegisterIdentifierC";
    int getRegisterId() const { return m_regId; }
    // Takes the id and the name token from the held dictionary (none without one).
    void setRegisterId(int id);
    static void declareFields(ObjectFields& fields);

private:
    int m_regId = 0;
};

// [register + displacement], written "EBX[8]", "EBP[-8]".
class IndirectIdentifierC : public Extends<IndirectIdentifierC, codemodel::IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "IndirectIdentifierC";
    int getRegisterId() const { return m_regId; }
    int getIndex() const { return m_index; }
    void set(int regId, int index)
    {
        m_regId = regId;
        m_index = index;
    }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    int m_regId = 0;
    int m_index = 0;
};

// An ESP- or EBP-relative operand whose frame slot has no variable.
class StackIdentifierC : public Extends<StackIdentifierC, IndirectIdentifierC> {
public:
    static constexpr const char* s_className = "StackIdentifierC";
};

// An absolute address used as a value: "0x1234".
class AddressIdentifierC : public Extends<AddressIdentifierC, codemodel::IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "AddressIdentifierC";
    std::uint32_t getAddress() const { return m_address; }
    void setAddress(std::uint32_t address) { m_address = address; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_address = 0;
};

// The memory at an absolute address: "[0x1234]".
class IndirectAddressIdentifierC
    : public Extends<IndirectAddressIdentifierC, codemodel::IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "IndirectAddressIdentifierC";
    std::uint32_t getAddress() const { return m_address; }
    void setAddress(std::uint32_t address) { m_address = address; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_address = 0;
};

// Thread-block memory through FS: "FS:[0x18]".
class TaskIdentifierC : public Extends<TaskIdentifierC, codemodel::IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "TaskIdentifierC";
    std::uint32_t getOffset() const { return m_offset; }
    void setOffset(std::uint32_t offset) { m_offset = offset; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_offset = 0;
};

// A call through a function pointer at [register + displacement], on ECX as the object.
class AddressCallC : public Extends<AddressCallC, codemodel::ObjectCallC> {
public:
    static constexpr const char* s_className = "AddressCallC";
    IndirectIdentifierC* getAddress() const { return m_address.get(); }
    void setAddress(Ref<IndirectIdentifierC> address) { m_address = std::move(address); }
    static void declareFields(ObjectFields& fields);

private:
    Ref<IndirectIdentifierC> m_address;
};

// A call to the address a register holds, named after the register.
class RegisterCallC : public Extends<RegisterCallC, codemodel::CallExpressionC> {
public:
    static constexpr const char* s_className = "RegisterCallC";
    RegisterIdentifierC* getAddress() const { return m_address.get(); }
    void setAddress(Ref<RegisterIdentifierC> address);
    static void declareFields(ObjectFields& fields);

private:
    Ref<RegisterIdentifierC> m_address;
};

// A machine statement with one operand; by itself it writes its (empty) name.
class UnaryOpAsm : public Extends<UnaryOpAsm, codemodel::StatementAsm> {
public:
    static constexpr const char* s_className = "UnaryOpAsm";
    codemodel::ExpressionC* getObject() const { return m_object.get(); }
    void setObject(Ref<codemodel::ExpressionC> object) { m_object = std::move(object); }
    static void declareFields(ObjectFields& fields);

protected:
    // The name, then the operand's text.
    String withOperand(const char* name) const;
    Ref<codemodel::ExpressionC> m_object;
};

class PushAsm : public Extends<PushAsm, UnaryOpAsm> {
public:
    static constexpr const char* s_className = "PushAsm";
    String toString() const override { return withOperand("PUSH "); }
};

class PopAsm : public Extends<PopAsm, UnaryOpAsm> {
public:
    static constexpr const char* s_className = "PopAsm";
    String toString() const override { return withOperand("POP "); }
};

// A jump out of the function into another function of the image; a target past that
// function's first byte adds ":0x" and the distance.
class GotoMethodPE : public Extends<GotoMethodPE, codemodel::GotoStatementC> {
public:
    static constexpr const char* s_className = "GotoMethodPE";
    MethodPE* getMethod() const { return m_method.get(); }
    // Takes the method's name token as the label.
    void setMethod(MethodPE* method);
    int getTargetAddress() const { return m_targetAddress; }
    void setTargetAddress(int address) { m_targetAddress = address; }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Weak<MethodPE> m_method;
    int m_targetAddress = 0;
};

// A conditional jump whose condition is (or is to be) rebuilt: "if" once the condition is
// set, before that the jump's disassembly line, "null" without either.
class IntelIfConditionalC : public Extends<IntelIfConditionalC, codemodel::IfConditionalC> {
public:
    static constexpr const char* s_className = "IntelIfConditionalC";
    IntelIfConditionalC() = default;
    explicit IntelIfConditionalC(Ref<x86::If> branch) : m_branch(std::move(branch)) {}
    x86::If* getBranch() const { return m_branch.get(); }
    String getKeyword() const override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<x86::If> m_branch;
};

// The condition the decoding pass rebuilds from a flag-setting statement for a conditional
// jump or a SETcc. Signed and unsigned comparisons share their operators, so the node keeps
// the condition code of the instruction that made it (0-15 in Intel order, 16 for JCXZ):
// codes 2, 3, 6 and 7 (B, AE, BE, A) compare the operands as unsigned numbers, codes 8, 9
// and 12 to 15 (S, NS, L, GE, LE, G) as signed ones, 4 and 5 (E, NE) either way. Negating the
// condition changes the operator only, so the code stays right for both.
class FlagConditionC : public Extends<FlagConditionC, codemodel::LogicalExpressionC> {
public:
    static constexpr const char* s_className = "FlagConditionC";
    int getConditionCode() const { return m_conditionCode; }
    void setConditionCode(int code) { m_conditionCode = code; }
    bool isUnsignedComparison() const;
    bool isSignedComparison() const;
    // Whether the jump orders two numbers (JB to JA, JL to JG), rather than testing the sign.
    bool isOrdering() const;
    // The statement that set the flags where it stays among the statements (an assignment,
    // INC or DEC), else none: what the condition reads is what that statement left.
    Object* getSetter() const { return m_setter.get(); }
    void setSetter(Ref<Object> setter) { m_setter = std::move(setter); }
    static void declareFields(ObjectFields& fields);

private:
    int m_conditionCode = -1;
    Ref<Object> m_setter;
};

// Statements recognised together as one machine idiom, under the idiom's name.
class AsmCodeVector : public Extends<AsmCodeVector, ObjectVector> {
public:
    static constexpr const char* s_className = "AsmCodeVector";
    AsmCodeVector() = default;
    explicit AsmCodeVector(String name) : Extends(std::move(name)) {}
};

// Registers the node classes once per process.
void registerDecompilerNodeClasses();

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::RegisterIdentifierC>;
extern template class olv::ClassRecord<olv::native::IndirectIdentifierC>;
extern template class olv::ClassRecord<olv::native::StackIdentifierC>;
extern template class olv::ClassRecord<olv::native::AddressIdentifierC>;
extern template class olv::ClassRecord<olv::native::IndirectAddressIdentifierC>;
extern template class olv::ClassRecord<olv::native::TaskIdentifierC>;
extern template class olv::ClassRecord<olv::native::AddressCallC>;
extern template class olv::ClassRecord<olv::native::RegisterCallC>;
extern template class olv::ClassRecord<olv::native::UnaryOpAsm>;
extern template class olv::ClassRecord<olv::native::PushAsm>;
extern template class olv::ClassRecord<olv::native::PopAsm>;
extern template class olv::ClassRecord<olv::native::GotoMethodPE>;
extern template class olv::ClassRecord<olv::native::IntelIfConditionalC>;
extern template class olv::ClassRecord<olv::native::FlagConditionC>;
extern template class olv::ClassRecord<olv::native::AsmCodeVector>;
