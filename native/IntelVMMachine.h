// The simulated IA-32 machine the decompiler runs over one function: the values of the eight
// general registers and of the pushed dwords as code-model expressions, where ESP and EBP
// point relative to the entry stack, and which local variable, parameter, hidden return slot
// or `this` an ESP- or EBP-relative dword stands for.
//
// Frame slots are counted in dwords from the entry ESP (the return address, slot 0): positive
// slots are the caller's arguments, negative ones the function's own stack. Slot numbers come
// from the code, so everything kept per slot is sparse and made only when used.
#pragma once

#include "native/DecompilerNodes.h"

#include "codemodel/ObjectPool.h"

#include "platform/runtime/CodeObject.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace olv::native {

class ObjectFilePE;

// Where ESP and EBP point and what lies pushed between: the machine's frame at one place of
// the code, kept where a jump leaves for the block it reaches.
struct FrameState {
    std::vector<Ref<Object>> stack;
    std::int64_t espAdjust = 0;
    std::int64_t stackAtAdjust = 0;
    std::int64_t ebpBase = 0;
    bool espLost = true;
    bool ebpLost = true;

    // Dwords below the entry ESP, for a known ESP.
    std::int64_t espDepth() const { return espAdjust + static_cast<std::int64_t>(stack.size()); }
    bool sameEsp(const FrameState& other) const
    {
        return espLost == other.espLost && (espLost || espDepth() == other.espDepth());
    }
    bool sameEbp(const FrameState& other) const
    {
        return ebpLost == other.ebpLost && (ebpLost || ebpBase == other.ebpBase);
    }
    void takeEsp(const FrameState& other)
    {
        stack = other.stack;
        espAdjust = other.espAdjust;
        stackAtAdjust = other.stackAtAdjust;
        espLost = other.espLost;
    }
    void takeEbp(const FrameState& other)
    {
        ebpBase = other.ebpBase;
        ebpLost = other.ebpLost;
    }
};

// The frame the jumps to one label leave: the first known one, and whether a later known one
// differs from it. The registers are those all the jumps agree on (none where they differ).
struct LabelFrame {
    FrameState frame;
    std::array<Ref<codemodel::ExpressionC>, 8> registers;
    bool differs = false;
};

// What all copies of one function's machine share.
class Parser_IntelVM_State : public Extends<Parser_IntelVM_State, ObjectRefCount> {
public:
    static constexpr const char* s_className = "Parser_IntelVM_State";

    MethodPE* m_method = nullptr;
    ObjectFilePE* m_file = nullptr;
    TokenDictionary* m_dictionary = nullptr;
    codemodel::ObjectPoolC* m_pool = nullptr;
    bool m_thisOnStack = false;
    // The value last stored into argument slot n (key n) and local slot -n (key n).
    std::map<std::int64_t, Ref<codemodel::ExpressionC>> m_argumentValues;
    std::map<std::int64_t, Ref<codemodel::ExpressionC>> m_localValues;
    // The value last stored into a local the frame gives a variable ("var_" N).
    std::map<const codemodel::VariableC*, Ref<codemodel::ExpressionC>> m_variableValues;
    // "var_" N under key N, "stackReturn_" N under key N.
    std::map<std::int64_t, Ref<codemodel::VariableC>> m_locals;
    std::map<int, Ref<codemodel::VariableC>> m_stackReturns;
    int m_retCount = 0;
    Ref<codemodel::ExpressionC> m_uninitialized;
    Ref<codemodel::ExpressionC> m_thisConstant;
    Ref<codemodel::ExpressionC> m_stackConstant;
    // Handlers being decoded inline right now, by start address: a jump back into one of them
    // stays a goto, so that no handler block holds itself.
    std::set<std::uint32_t> m_inlining;
    // The gotos to places inside the function, held so that their addresses stay theirs: only
    // these may give way to an else.
    std::map<const Object*, Ref<Object>> m_ownGotos;
    // The dword slots each call removed from the stack as the decoding pass found them, by the
    // call's node (the call expression, or the CALL instruction left as it is): the converting
    // pass follows the same.
    std::unordered_map<const Object*, std::int64_t> m_argumentPops;
    // The frames jumps leave for the places they reach, by the place's key: its address for
    // the decoding pass, its label's offset for the converting pass.
    std::map<std::int64_t, LabelFrame> m_labelFrames;
    // The frames the jumps into other functions leave, by the address they reach: the first
    // known one. A part of this function placed apart (".cold") starts from it.
    std::map<std::int64_t, FrameState> m_exitFrames;
    // The places a sweep met past an end before any jump to them had left a frame (code reached
    // only by jumps from further down), by the same keys.
    std::vector<std::int64_t> m_unframedLabels;
    // The depths an earlier sweep's jumps left at such places, for a later sweep (a second
    // decoding, the converting pass) to take there.
    std::map<std::int64_t, FrameState> m_earlierFrames;
    // One interned register expression per register id, for this function.
    std::array<Ref<codemodel::ExpressionC>, 72> m_registerExpressions;
};

class IntelVMMachine {
public:
    static constexpr int kGeneralCount = 8;
    // Parameters are added by frame accesses and RET only up to the argument slots the
    // method scan follows.
    static constexpr int kMaxGrownParameters = 40;

    explicit IntelVMMachine(MethodPE* method);
    virtual ~IntelVMMachine();
    IntelVMMachine(const IntelVMMachine&) = delete;
    IntelVMMachine& operator=(const IntelVMMachine&) = delete;

    void createState(MethodPE* method);
    // The entry state of the function.
    void resetMachine();

    Parser_IntelVM_State& state() const { return *m_state; }
    StackObject& stack() const { return *m_stack; }
    std::int64_t getEspAdjust() const { return m_espAdjust; }
    // The entries pushed since ESP was last moved by a constant: a call's pushed arguments.
    int pushedSinceAdjust() const;
    // A call's callee removed this many dwords of arguments: those pushed for the call first,
    // the rest from the space the function set aside below its locals (arguments stored there
    // with MOV), which the caller's SUB ESP after the call sets aside again.
    void popArguments(std::int64_t slots);
    std::int64_t getEbpBase() const { return m_ebpBase; }
    bool isEspLost() const { return m_espLost; }
    bool isEbpLost() const { return m_ebpLost; }

    // Registers: only EAX to EDI (ids 16-23) have slots.
    codemodel::ExpressionC* getRegisterValue(int regId) const;
    codemodel::ExpressionC* getRegisterValueOf(const Object* expression) const;
    // True for ids 16-23. An 8- or 16-bit register clears the slot of the register that holds
    // it; segment, x87, MMX and system registers leave every slot alone.
    bool setRegisterValue(int regId, codemodel::ExpressionC* value);
    void setRegisterValueOf(const Object* expression, codemodel::ExpressionC* value);
    void setAllRegisters(codemodel::ExpressionC* value);
    void copyRegisters(const IntelVMMachine& other);
    // A register's value when its slot holds one, else the expression itself.
    codemodel::ExpressionC* currentValue(codemodel::ExpressionC* expression) const;
    Ref<codemodel::ExpressionC> makeRegisterExpression(int regId);
    static int getRegisterId(const Object* expression);
    static int getAssignedRegister(const Object* statement);
    static Integer* getIntegerConstant(const Object* expression);

    // Frame operands.
    Object* frameVariable(int regId, std::int64_t byteOffset);
    Ref<codemodel::ExpressionC> makeStackOperand(int regId, int byteOffset);
    Ref<codemodel::ExpressionC> outgoingArgument(int index, int byteOffset);
    codemodel::VariableC* getLocal(std::int64_t n);
    // Slot -n lies in the function's own stack and holds no saved frame pointer (the dword EBP
    // points at): a local.
    bool isLocalSlot(std::int64_t n) const;
    // The local of a frame operand whose offset is no multiple of 4, or none outside the frame.
    codemodel::VariableC* unalignedLocal(int regId, std::int64_t byteOffset);
    codemodel::VariableC* getStackReturn(int index);
    Ref<codemodel::ExpressionC> makeStackReturnExpression(int index);

    // State changes.
    void recordAssignment(const codemodel::BinaryExpressionC& assignment);
    bool trackFrameRegister(int regId, Token op, codemodel::ExpressionC* source,
                            codemodel::ExpressionC* value);
    std::int64_t frameSlotIndex(const IndirectIdentifierC& operand) const;
    // AND ESP, -n (n a power of two): the frame is realigned. ESP moves down by up to n - 4
    // bytes; the machine takes the most, so that what the code addresses through ESP from
    // here on lies below everything it addressed before. True when the operation is one.
    bool realignStack(int regId, int operatorId, const codemodel::ExpressionC* value);
    // SUB ESP by a value known only at run time (a variable-length array after the stack
    // probe): the machine moves ESP down by kDynamicSlots, so that what the code addresses
    // through ESP from here on (the call's outgoing arguments, the array) gets variables of
    // its own below the fixed frame, which EBP still addresses. True when the operation is one.
    bool allocateDynamic(int regId, int operatorId, const codemodel::ExpressionC* value);
    static constexpr std::int64_t kDynamicSlots = 0x10000;
    int countArgumentSlots() const;
    // What a RET popping `popped` bytes teaches about the parameters and the call type.
    void settleReturn(int popped);

    // The frame as it stands, and the machine put back to one.
    FrameState frameState() const;
    void setFrameState(const FrameState& frame);
    // A jump to the place `key` leaves the frame (and registers) as they stand now.
    void noteJumpFrame(std::int64_t key);
    // A jump into another function at `address` leaves the frame as it stands now.
    void noteExitFrame(std::int64_t address);
    // The machine of a function entered by a jump from another's body starts from the frame
    // that jump left: ESP and EBP as deep below that function's entry, the dwords pushed there
    // without values of their own.
    void enterAt(const FrameState& frame);
    // At the place `key`, the depth flows in from the jumps that reach it. After a path that
    // ended (a jump, a return) the machine takes the first known frame those jumps left, and
    // with `withRegisters` the registers they agree on; a path that runs on into the place
    // keeps its own frame, and takes theirs for an ESP or EBP it lost. True when the paths
    // left known depths that differ: the first one's is used, the fall-through path first.
    bool meetLabelFrame(std::int64_t key, bool afterEnd, bool withRegisters);
    // The depths the jumps of a sweep left at the places they reach, keyed less `keyShift`:
    // only the saved registers among the pushed values are kept, since the values are that
    // sweep's, and none counts as a pushed argument. With `unframedOnly`, only the places the
    // sweep met past an end without a frame.
    static std::map<std::int64_t, FrameState> labelDepths(const Parser_IntelVM_State& sweep,
                                                          std::int64_t keyShift, bool unframedOnly);
    // The remark that the paths meeting at a label left different stack depths, as a comment
    // line among the statements; none without a dictionary.
    Ref<Object> depthNote() const;
    // The remark where the code sets aside stack space of a run-time size.
    Ref<Object> dynamicAllocationNote() const;

    // A node of class T with the function's dictionary.
    template <class T, class... Args>
    Ref<T> made(Args&&... args) const
    {
        auto node = make<T>(std::forward<Args>(args)...);
        node->setDictionary(m_state->m_dictionary);
        return node;
    }

protected:
    // The slot at the distance from the entry ESP, and the base of the register.
    std::int64_t slotOf(int regId, std::int64_t byteOffset) const;
    // A comment line among the statements; none without a dictionary.
    Ref<Object> commentLine(const String& text) const;
    // Declares a new local where declarations go.
    void declare(codemodel::VariableC* variable);
    Ref<codemodel::VariableC> newVariable(const String& name, TypeBase* type) const;
    // The pool's identifier of the text, or a new one when the function has no pool.
    Ref<codemodel::ExpressionC> identifier(const String& text);

    Ref<Parser_IntelVM_State> m_state;
    Ref<StackObject> m_stack;
    std::int64_t m_espAdjust = 0;
    // The stack entries when ESP was last moved by a constant: the ones below it lie above
    // the space the function set aside (saved registers), not where a call's arguments go.
    std::int64_t m_stackAtAdjust = 0;
    std::int64_t m_ebpBase = 0;
    bool m_espLost = false;
    bool m_ebpLost = false;
    // Set from a RET to the next label or frame taken: the frame as it stands is the caller's.
    bool m_afterReturn = false;
    std::array<Ref<codemodel::ExpressionC>, kGeneralCount> m_registers;
    StringBuffer m_nameBuffer{128};
    VectorObject* m_output = nullptr;
    codemodel::ObjectBlock* m_declarations = nullptr;
};

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::Parser_IntelVM_State>;
