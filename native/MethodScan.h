// Follows the machine code of one candidate function of an image, instruction by instruction,
// from its start towards the next known object: whether the bytes are compiled code at all,
// where the function ends, what it calls and jumps to (making or splitting functions for
// them), and the calling convention, parameter count and return types its instructions and
// call sites show.
//
// Every step is bounded: the scan stops at the function's size, a switch table's start and
// the scan limit; branch copies nest at most kMaxBranchDepth deep; probes take 20
// instructions over 512 bytes; stack depths are kept in 64 bits and given up beyond
// kStackRange; switch tables are read dword by dword through the image's bounded look-ups.
#pragma once

#include "native/ObjectFilePE.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/IntArray.h"
#include "platform/runtime/IntegerSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace olv::native {

class X86Decoder;

// One call site of a scanned function: the callee and the stack counters at the call.
class MethodCallData : public Extends<MethodCallData, ObjectRefCount> {
public:
    static constexpr const char* s_className = "MethodCallData";

    Ref<MethodPE> m_callee;
    std::int64_t m_stack = 0;
    std::int64_t m_pushes = 0;
    std::int64_t m_pops = 0;
    std::int64_t m_locals = 0;
    // Since the previous call site, or since entry.
    std::int64_t m_pushesSince = 0;
    std::int64_t m_popsSince = 0;
    // The callee's call type (unknown without a callee) and whether its signature is settled.
    std::uint8_t m_callType = MethodPE::kCallUnknown;
    std::uint8_t m_settled = 0;

    static void declareFields(ObjectFields& fields);
};

class MethodScan {
public:
    // Branch copies nested deeper than this take their target as a label and go on.
    static constexpr int kMaxBranchDepth = 64;
    // Stack and frame depths beyond this many bytes either way are not followed.
    static constexpr std::int64_t kStackRange = 16 * 1024 * 1024;
    // Stack argument indexes from here on stop the argument tracking.
    static constexpr int kMaxArgumentIndex = 40;
    static constexpr int kProbeBytes = 512;
    static constexpr int kProbeInstructions = 20;
    static constexpr int kMaxRetPop = 80;

    explicit MethodScan(MethodPE* method);
    MethodScan(const MethodScan&) = delete;
    MethodScan& operator=(const MethodScan&) = delete;

    // A branch copy of `source`; the caller sets its tolerance and limit.
    void copyFrom(const MethodScan& source);
    // Takes back what a branch copy found.
    void mergeFrom(const MethodScan& copy);
    // Scans from offset 0 and settles the function's extent and links.
    void run(bool tolerant);
    // The instruction loop.
    void scan();
    MethodPE* getCallTarget(std::uint32_t address);
    void recordCallSite(MethodPE* callee);
    // Settles the calling convention at a RET.
    void finish();
    // Whether a call to the function ends the caller's path: an import that ends the process
    // or throws, or a function whose scan found no way back.
    static bool neverReturns(const MethodPE* callee);
    // Whether a far branch target of a function without evidence looks like code.
    bool probeJump(std::uint32_t address);
    bool deduceFromCallSites();
    // The entry range [first, end) of a switch table in dwords relative to tableAddress.
    void measureTable(std::uint32_t limit, std::uint32_t tableAddress, int& first, int& end) const;
    void endAtOtherObjects(std::uint32_t table, int& first, int& end) const;

    // What the scan found, for its callers and tests.
    MethodPE* getMethod() const { return m_method.get(); }
    bool isRejected() const { return m_limit == 0; }
    std::uint32_t getOffset() const { return m_offset; }
    const IntArray& getTargets() const { return m_targets; }
    // The offsets inside the function that its own branches target; none before the first.
    const IntegerSet* getLabels() const;
    ObjectGroup* getCallSites() const { return m_callSites.get(); }
    ObjectGroup* getCreated() const { return m_created.get(); }
    int getScore() const { return m_score; }
    int getCallCount() const { return m_callCount; }
    bool readsThis() const { return m_readsThis != 0; }
    bool hasEnded() const { return m_ended != 0; }
    std::uint32_t getBound() const { return m_bound; }
    std::int64_t getStack() const { return m_stack; }
    bool isStackUnknown() const { return m_stackUnknown != 0; }
    int getRetPop() const { return m_retPop; }

    // Parameter slots: one a parameter, one more per extra dword of a wide one, plus the
    // hidden-argument count.
    static int getParameterSlots(const MethodPE* method);
    // The dword slots of arguments the code after a CALL (`code`, up to the function's end)
    // shows the callee removed, or none when it shows nothing: a callee that pops arguments
    // stored with MOV leaves the space the caller set aside for them short, and the caller's
    // SUB ESP, n sets it aside again before anything else uses ESP; an ADD ESP, n there frees
    // arguments the callee left. `isLabel` tells offsets other paths reach as well: from
    // there on the code tells nothing of this call.
    static std::optional<std::int64_t> argumentSlotsFreedAfterCall(std::span<const std::uint8_t> code,
                                                                   const std::function<bool(int)>& isLabel);
    static constexpr int kCallAdjustReach = 4;

private:
    // One instruction; false when the scan stops.
    bool step();
    // For a function whose start the image's symbols name, the offset of the next name they
    // give, at the latest the limit: all code before it is the function's own. 0 for others.
    std::uint32_t symbolEnd() const;
    // Whether code other than padding lies between the offset and symbolEnd().
    bool codeAheadToSymbol() const;
    // Counts an anomaly; false when it rejected the function.
    bool anomaly();
    void reject() { m_limit = 0; }
    bool hasEvidence() const { return m_callCount > 0 || m_tolerant || m_score > 0; }
    bool isProbe() const { return m_maxCount >= 0; }
    std::uint32_t start() const { return m_method->getOffset(); }
    std::uint32_t methodSize() const { return m_method->getSize(); }
    void refreshNextReloc();

    // Register and memory rules.
    void readOperand(const X86Decoder& d, int row);
    void writeOperand(const X86Decoder& d, int row);
    void readRegister(int id, bool asBase);
    void readMemory(const X86Decoder& d, int row);
    void immediateRule(const X86Decoder& d, int row);
    void stackArgument(std::int64_t index);
    void makeIrregular();
    bool isDefined(int id) const;
    void define(int id) { m_defined |= 1u << id; }
    void shrinkStack(std::int64_t bytes);
    void growStack(std::int64_t bytes);
    void adjustFrame(std::int64_t bytes);
    void writeStackPointer(const X86Decoder& d);
    void writeFramePointer(const X86Decoder& d);
    void dataReference(std::uint32_t absoluteAddress);

    // Instruction classes.
    bool onCall(const X86Decoder& d, std::uint32_t at);
    bool onIf(const X86Decoder& d);
    bool onJump(const X86Decoder& d, std::uint32_t at);
    bool jumpsOverBody(std::int64_t t);
    bool onSwitchTable(const X86Decoder& d);
    bool onSwitchTableAt(std::uint32_t absoluteTable);
    // The absolute address of the data table a relocated dword in the bytes before the
    // register jump at the address gives, or 0.
    std::uint32_t findRegisterTable(std::uint32_t at) const;
    static constexpr std::uint32_t kRegisterTableReach = 12;
    bool onReturn(const X86Decoder& d);
    // Ends the path at a call that never returns or at UD2, as a RET would.
    bool endWithoutReturn();
    void onConvert(const X86Decoder& d);
    void addTarget(std::uint32_t address) { m_targets.addSorted(static_cast<int>(address)); }
    // `inside`: the label is certainly the function's own, so the scan goes on to it. The jump
    // to it leaves the stack and frame depths as they stand.
    void addLabel(std::uint32_t offset, bool inside = true);
    // At a label the depths flow in from the jumps to it: past an end (a RET, a JMP) the scan
    // takes the first known depths they left; on a path that runs on into it, a lost depth
    // takes theirs.
    void meetLabel();
    // Outside a probe, the instruction at the address joins m_calls or m_externalGotos.
    void recordInstruction(std::uint32_t at, bool external);
    bool isTableJump(std::uint32_t address) const;

    Ref<MethodPE> m_method;
    ObjectFilePE* m_file = nullptr;
    std::uint8_t m_tolerant = 0;
    std::uint8_t m_hasThisSlot = 0;
    Ref<ObjectGroup> m_created;
    IntArray m_targets;
    // Shared with branch copies. Offsets are gathered unordered (a run of nested branches adds
    // them in falling order) and sorted into the set when asked.
    std::shared_ptr<std::vector<std::uint32_t>> m_labels;
    mutable std::unique_ptr<IntegerSet> m_labelSet;
    // The stack and frame depths the first jumps to a label left, by offset; shared with
    // branch copies.
    struct DepthAtLabel {
        std::int64_t stack = 0;
        std::int64_t frame = 0;
        std::uint8_t stackUnknown = 1;
        std::uint8_t frameUnknown = 1;
    };
    std::shared_ptr<std::unordered_map<std::uint32_t, DepthAtLabel>> m_labelDepths;
    // Set where the scan goes on past an end: the code there is reached only by jumps.
    bool m_afterEnd = false;
    // The farthest label, which the scan goes on to past a RET or JMP.
    std::optional<std::uint32_t> m_maxLabel;
    // Where the main path first went on past a RET or JMP, and its limit then (0: never).
    std::uint32_t m_flowOffset = 0;
    std::uint32_t m_flowLimit = 0;
    mutable std::size_t m_labelSetCount = 0;
    std::uint32_t m_bound = 0xFFFFFFFFu;
    std::uint8_t m_readsThis = 0;
    int m_retPop = 0;
    // Non-zero when the scan stopped; kEndedByFlow at a RET or a direct JMP.
    static constexpr std::uint8_t kEndedByFlow = 2;
    std::uint8_t m_ended = 0;
    // Some path returns or leaves the function (RET, a jump out), or some path's end is not
    // known; and how many paths ended in calls that never return.
    bool m_mayReturn = false;
    int m_noReturnEnds = 0;
    // The last CMP of a register with a constant (its value, -1 for none) and, when a JA or
    // JAE right after it leaves the range, the number of cases below it: the length of the
    // switch table the next few instructions jump through. Both with the instruction count.
    std::int64_t m_compared = -1;
    int m_comparedAt = 0;
    std::int64_t m_caseCount = -1;
    int m_caseCountAt = 0;
    static constexpr int kCaseCountReach = 6;
    std::uint32_t m_offset = 0;
    std::uint32_t m_limit = 0;
    int m_count = 0;
    int m_maxCount = -1;
    Ref<MethodPE> m_probe;
    int m_score = 0;
    int m_callCount = 0;
    // -1 before the first look, INT64_MAX when there is none after the offset.
    std::int64_t m_nextReloc = -1;
    std::int64_t m_stack = 0;
    std::int64_t m_pushes = 0;
    std::int64_t m_pops = 0;
    std::int64_t m_locals = 0;
    std::int64_t m_frame = 0;
    std::uint8_t m_stackUnknown = 0;
    std::uint8_t m_frameUnknown = 1;
    std::uint32_t m_defined = 0;
    Ref<ObjectGroup> m_callSites;

    // Beyond the fields the scan keeps: nesting of branch copies, the string instruction a
    // REP asks for, and the counters at the previous call site.
    int m_depth = 0;
    // A copy over a loop's body, which goes on past the body's own ends up to its limit.
    bool m_overBody = false;
    // The created functions by start, shared with branch copies.
    std::shared_ptr<std::unordered_map<std::uint32_t, MethodPE*>> m_createdAt;
    bool m_afterRepeat = false;
    std::int64_t m_pushesAtCall = 0;
    std::int64_t m_popsAtCall = 0;
};

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::MethodCallData>;
