/*
 * Walks a function's x86 machine code to find where it ends, which functions it calls or jumps to,
 * and how it and its callees use the stack. run() sets the limits and scan() repeats step(), which
 * decodes one instruction and hands it to the handler for its kind. A conditional branch forward
 * within the limit has its fall-through path scanned by a copy that shares labels, call sites and
 * new methods and is then merged back. At a RET, finish() turns the tracked stack depth into a
 * calling convention. New methods are added to the file only at the end of a run that was not
 * rejected.
 */
#include "native/MethodScan.h"

#include "native/CodeDiscovery.h"

#include "native/X86Decoder.h"
#include "native/X86Instructions.h"
#include "native/X86Registers.h"

#include "platform/runtime/ObjectFields.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

namespace olv::native {

namespace {

// Being the largest value, it makes "offset > m_nextReloc" false for good, so a function with no
// relocation ahead does not ask the file again at each instruction. It also makes the straddle
// test in step() stop before it adds 4 to this value, which would overflow.
constexpr std::int64_t kNoReloc = std::numeric_limits<std::int64_t>::max();

// The instruction classes the scan tells apart, from the descriptor's class record.
enum class Kind {
    Other,
    Push,
    Pop,
    Compare,
    MulDiv,
    WriteRead, // Move, GetAddress, Arithmetic, Logical, Shift
    Arithmetic,
    Unary,
    Convert,
    Call,
    If,
    Jump,
    Return,
    Repeat,
    String,
};

// Compares class records by address, which is exact; only the string instructions are matched
// through isKindOf, since they have subclasses. The repeat prefix is tested ahead of them so that
// it gets its own kind whatever it derives from. A descriptor that is missing or of another class
// yields Other, and step() then sorts out LEAVE, ENTER and UD2 by opcode.
Kind classify(const X86Decoder& d)
{
    if (!d.m_descriptor)
        return Kind::Other;
    const ClassHelper* cls = d.m_descriptor->getClassRecord();
    // Exact classes: every form of the table names one of these leaves.
    if (cls == &x86::Move::staticClass() || cls == &x86::GetAddress::staticClass() ||
        cls == &x86::Logical::staticClass() || cls == &x86::Shift::staticClass())
        return Kind::WriteRead;
    if (cls == &x86::Arithmetic::staticClass())
        return Kind::Arithmetic;
    if (cls == &x86::Push::staticClass())
        return Kind::Push;
    if (cls == &x86::Pop::staticClass())
        return Kind::Pop;
    if (cls == &x86::Compare::staticClass())
        return Kind::Compare;
    // LOOP branches on a condition to a relative target just as Jcc does, so both go through
    // onIf().
    if (cls == &x86::If::staticClass() || cls == &x86::Loop::staticClass())
        return Kind::If;
    if (cls == &x86::Jump::staticClass())
        return Kind::Jump;
    if (cls == &x86::Call::staticClass())
        return Kind::Call;
    if (cls == &x86::Return::staticClass())
        return Kind::Return;
    if (cls == &x86::MulDiv::staticClass())
        return Kind::MulDiv;
    if (cls == &x86::Convert::staticClass())
        return Kind::Convert;
    if (cls == &x86::UnaryOp::staticClass())
        return Kind::Unary;
    if (cls == &x86::StringRepeat::staticClass())
        return Kind::Repeat;
    if (cls->isKindOf(&x86::StringInst::staticClass()))
        return Kind::String;
    return Kind::Other;
}

// The opcode byte alone is ambiguous: 83 in the one-byte map is arithmetic with a short immediate,
// while 0F 83 is JAE. The map has to be part of each test.
bool isOneByte(const X86Decoder& d, std::uint8_t opcode)
{
    return d.m_descriptor && d.m_descriptor->m_map == map::kOneByte && d.m_opcode == opcode;
}

// lea r, [r + 0] with a zero displacement of 8 or 32 bits: the filler assemblers put between
// the instructions of a function to align a loop, not the sign of data it would be elsewhere.
bool isPaddingLea(const X86Decoder& d)
{
    if (!isOneByte(d, 0x8D) || d.m_displacement != 0 || d.getIndexRegister() != reg::kNone ||
        d.hasOperandSizePrefix() || d.isAddressSize16())
        return false;
    return d.getOperandRegister(1) == d.getBaseRegister(2);
}

bool isExport(const MethodPE* method)
{
    return method && method->isKindOf(&MethodPEExport::staticClass());
}

// A result type the callee hands back through hidden arguments.
bool isHiddenResult(const TypeBase* type)
{
    return type && (type->getBasicKind() == BasicType::String || type->getBasicKind() == BasicType::Binary);
}

// Both the parameters and the return type must be final. A String or Binary result needs one thing
// more: its hidden argument must already be counted, otherwise the slot count of the callee is
// still short.
bool signatureSettled(const MethodPE* callee)
{
    const std::uint32_t flags = callee->getFlagsPE();
    if ((flags & MethodPE::kParametersFinal) == 0 || (flags & MethodPE::kReturnTypeFinal) == 0)
        return false;
    return !isHiddenResult(callee->getReturnType()) || (flags & MethodPE::kHiddenArgumentMask) != 0;
}

// The count shares the flags word with the other flags, so the old count is cleared before the new
// one is set. Clamping keeps a large count from spilling into the neighbouring flags: 300 is
// stored as 255 and -1 as 0.
void setHiddenCount(MethodPE* method, std::int64_t count)
{
    const std::uint32_t hidden = static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, 0xFF));
    method->setFlagsPE((method->getFlagsPE() & ~MethodPE::kHiddenArgumentMask) | hidden);
}

// Parameters up to `count`, within what the code model takes from an image.
void ensureParameters(MethodPE* method, std::int64_t count)
{
    // A count of zero or less changes nothing. The cap is applied while the value still has 64
    // bits, so the narrowing to int cannot wrap.
    if (count > 0)
        method->ensureParameterCount(
            static_cast<int>(std::min<std::int64_t>(count, codemodel::MethodC::kMaxEnsuredParameters)));
}

// Registers 0-23 answer for their own bit; AL, AH and AX are also defined by EAX, and so on.
int wideRegister(int id)
{
    // The byte registers run AL, CL, DL, BL, AH, CH, DH, BH, so the low two bits name the register
    // they belong to: DL is 2 and DH is 6, and both give EDX. This needs kGeneral8 to be a
    // multiple of 4.
    if (id >= reg::kGeneral8 && id < reg::kGeneral16)
        return reg::kGeneral32 + (id & 3);
    if (id >= reg::kGeneral16 && id < reg::kGeneral32)
        return reg::kGeneral32 + (id - reg::kGeneral16);
    return id;
}

} // namespace

// --- MethodCallData -----------------------------------------------------------------------------

void MethodCallData::declareFields(ObjectFields& fields)
{
    fields.addObject("m_callee", "MethodPE", &MethodCallData::m_callee);
    fields.addLong("m_stack", &MethodCallData::m_stack);
    fields.addLong("m_pushes", &MethodCallData::m_pushes);
    fields.addLong("m_pops", &MethodCallData::m_pops);
    fields.addLong("m_locals", &MethodCallData::m_locals);
    fields.addLong("m_pushesSince", &MethodCallData::m_pushesSince);
    fields.addLong("m_popsSince", &MethodCallData::m_popsSince);
    fields.addByte("m_callType", &MethodCallData::m_callType);
    fields.addByte("m_settled", &MethodCallData::m_settled);
}

// --- Construction and branch copies -------------------------------------------------------------

MethodScan::MethodScan(MethodPE* method) : m_method(method)
{
    // The stack pointer has a meaning on entry to any function, so reading it first is no sign of
    // an odd convention.
    m_defined = 1u << reg::kESP;
    // A branch copy starts without a function and takes the shared state from its source.
    if (!method)
        return;
    m_file = method->getOwner();
    m_created = make<ObjectGroup>();
    // Held through shared pointers because the branch copies must see and extend the same maps and
    // lists as the scan that made them.
    m_createdAt = std::make_shared<std::unordered_map<std::uint32_t, MethodPE*>>();
    m_callSites = make<ObjectGroup>();
    m_labelDepths = std::make_shared<std::unordered_map<std::uint32_t, DepthAtLabel>>();
    const bool thiscall = method->getCallType() == codemodel::MethodC::kCallThiscall;
    // Free functions filed under the image's "Global" namespace are no members.
    const bool member =
        !method->isStatic() && !(m_file && method->getNamespace() == m_file->getGlobalNamespace());
    // A member that is not thiscall receives its object pointer as the first stack slot.
    // readMemory() takes one off each argument index for it, so that it is not counted as a
    // declared parameter.
    m_hasThisSlot = member && !thiscall;
    m_limit = method->getSize();
    // With ECX defined from the start, reading the object pointer is not recorded as new evidence
    // in m_readsThis.
    if (thiscall)
        m_defined |= 1u << reg::kECX;
}

void MethodScan::copyFrom(const MethodScan& source)
{
    // State falls into two groups. Labels, depths, call sites and created methods are shared with
    // the source, while stack, frame and defined registers are copied by value, so that the path's
    // own changes do not leak back. m_tolerant is not taken over here: the callers set it,
    // together with the copy's limit.
    m_method = source.m_method;
    m_file = source.m_file;
    m_hasThisSlot = source.m_hasThisSlot;
    m_limit = source.m_limit;
    m_created = source.m_created;
    m_createdAt = source.m_createdAt;
    m_labels = source.m_labels;
    m_labelDepths = source.m_labelDepths;
    m_maxLabel = source.m_maxLabel;
    m_bound = source.m_bound;
    m_readsThis = source.m_readsThis;
    m_offset = source.m_offset;
    m_count = source.m_count;
    m_maxCount = source.m_maxCount;
    m_probe = source.m_probe;
    m_mayReturn = source.m_mayReturn;
    m_noReturnEnds = source.m_noReturnEnds;
    m_compared = source.m_compared;
    m_comparedAt = source.m_comparedAt;
    m_caseCount = source.m_caseCount;
    m_caseCountAt = source.m_caseCountAt;
    m_score = source.m_score;
    m_callCount = source.m_callCount;
    m_nextReloc = source.m_nextReloc;
    m_stack = source.m_stack;
    m_pushes = source.m_pushes;
    m_pops = source.m_pops;
    m_locals = source.m_locals;
    m_frame = source.m_frame;
    m_stackUnknown = source.m_stackUnknown;
    m_frameUnknown = source.m_frameUnknown;
    m_defined = source.m_defined;
    m_callSites = source.m_callSites;
    // A depth above zero marks a branch copy, which stops at the first end of its path instead of
    // looking for code after it. The depth also bounds the recursion through kMaxBranchDepth.
    m_depth = source.m_depth + 1;
    m_afterRepeat = source.m_afterRepeat;
    m_pushesAtCall = source.m_pushesAtCall;
    m_popsAtCall = source.m_popsAtCall;
    // The result fields start empty, so that mergeFrom() adds just the jumps out that this path
    // found.
    m_targets = IntArray();
    m_retPop = 0;
    m_ended = 0;
}

void MethodScan::mergeFrom(const MethodScan& copy)
{
    // Takes over how far the copy got and the evidence it gathered, but not its stack, frame or
    // defined registers. The caller goes on at the branch target, where the state is the one held
    // when the branch was taken, not the one the fall-through path ended with.
    m_offset = copy.m_offset;
    m_count = copy.m_count;
    m_score = copy.m_score;
    m_callCount = copy.m_callCount;
    m_nextReloc = copy.m_nextReloc;
    m_created = copy.m_created;
    m_createdAt = copy.m_createdAt;
    m_labels = copy.m_labels;
    // The highest label only rises, since the copy may have seen a forward branch further out than
    // any known here.
    if (copy.m_maxLabel && (!m_maxLabel || *copy.m_maxLabel > *m_maxLabel))
        m_maxLabel = copy.m_maxLabel;
    m_bound = copy.m_bound;
    m_readsThis = copy.m_readsThis;
    m_probe = copy.m_probe;
    m_mayReturn = m_mayReturn || copy.m_mayReturn;
    m_noReturnEnds = std::max(m_noReturnEnds, copy.m_noReturnEnds);
    for (int target : copy.m_targets.values())
        m_targets.addSorted(target);
    // A zero limit means the copy was rejected, and that must reject the caller too. Otherwise the
    // copy's own limit is ignored, as it was just the branch target. The method's size is used
    // instead, because a call found on the path may have cut the function shorter.
    m_limit = copy.m_limit == 0 ? 0 : std::min(m_limit, methodSize());
}

// Records a branch target together with the stack and frame depth the branch brings to it. Only a
// label passed as inside raises m_maxLabel, the mark scan() uses to carry on past a RET; a jump
// that may leave the function must not raise it.
void MethodScan::addLabel(std::uint32_t offset, bool inside)
{
    if (inside && (!m_maxLabel || offset > *m_maxLabel))
        m_maxLabel = offset;
    if (!m_labels)
        m_labels = std::make_shared<std::vector<std::uint32_t>>();
    m_labels->push_back(offset);
    if (!m_labelDepths)
        return;
    // The first known depths are kept.
    auto [found, inserted] = m_labelDepths->try_emplace(offset);
    DepthAtLabel& at = found->second;
    // Stack and frame are filled in separately. If the first branch to a label came with an
    // unknown stack depth, a later branch with a known one still supplies it, while a depth
    // already known is not overwritten.
    if ((inserted || at.stackUnknown) && !m_stackUnknown) {
        at.stack = m_stack;
        at.stackUnknown = 0;
    }
    if ((inserted || at.frameUnknown) && !m_frameUnknown) {
        at.frame = m_frame;
        at.frameUnknown = 0;
    }
}

// Brings the depths in line with those stored for the label at the current offset. After a RET or
// jump nothing falls through, so the stored values replace the current ones even where they are
// unknown. On a path that does fall through they only fill in what has been lost. With no label
// here m_afterEnd stays set, and the next label met does the work.
void MethodScan::meetLabel()
{
    const auto found = m_labelDepths->find(m_offset);
    if (found == m_labelDepths->end())
        return;
    const DepthAtLabel& at = found->second;
    if (m_afterEnd || (m_stackUnknown && !at.stackUnknown)) {
        m_stack = at.stack;
        m_stackUnknown = at.stackUnknown;
    }
    if (m_afterEnd || (m_frameUnknown && !at.frameUnknown)) {
        m_frame = at.frame;
        m_frameUnknown = at.frameUnknown;
    }
    m_afterEnd = false;
}

// Returns null if no label was recorded. The set is a cache, rebuilt when the list has changed
// length since the last call. Rebuilding also sorts the list itself and drops duplicates, which
// run() relies on for its binary search.
const IntegerSet* MethodScan::getLabels() const
{
    if (!m_labels)
        return nullptr;
    if (!m_labelSet || m_labelSetCount != m_labels->size()) {
        std::sort(m_labels->begin(), m_labels->end());
        m_labels->erase(std::unique(m_labels->begin(), m_labels->end()), m_labels->end());
        m_labelSet = std::make_unique<IntegerSet>();
        for (std::uint32_t offset : *m_labels)
            m_labelSet->add(offset);
        m_labelSetCount = m_labels->size();
    }
    return m_labelSet.get();
}

// --- The scan -----------------------------------------------------------------------------------

void MethodScan::run(bool tolerant)
{
    if (!m_method || !m_file)
        return;
    // The steps below depend on their order: limit by symbols, scan, settle the size, then sort
    // out jumps that leave. The jumps can be told apart only once the size is final.
    m_offset = 0;
    m_tolerant = tolerant ? 1 : 0;
    // Where the image's symbols name the function, the next name they give ends it at the latest.
    if (const std::uint32_t end = symbolEnd(); end > 0 && end < m_limit) {
        m_limit = end;
        m_method->setSize(end);
    }
    scan();
    // Size zero is how a rejected function is marked. The early return also drops the methods this
    // scan made, since they are added to the file only at the very end.
    if (isRejected()) {
        m_method->setSize(0);
        return;
    }
    const std::uint32_t begin = start();
    if (m_offset < methodSize())
        m_method->setSize(m_offset);
    const std::uint32_t size = methodSize();
    // The scan stopped while control still flowed on, so the function runs into whatever follows.
    // The address just after it is treated like the target of a jump.
    if (!m_ended)
        addTarget(begin + size);
    // Only a scan whose end was a RET, jump or no-return call, with no jump out of the function,
    // says enough about how the paths end. In the other cases a return has to be assumed possible.
    if (m_ended != kEndedByFlow || !m_targets.values().empty())
        m_mayReturn = true;
    // Needs positive evidence: at least one path that ended in a call or instruction that does not
    // come back, and none that may return. Callers then end their own paths at calls to this
    // function, through neverReturns().
    if (!m_mayReturn && m_noReturnEnds > 0 && !isProbe())
        m_method->setFlagsPE(m_method->getFlagsPE() | MethodPE::kNoReturn);
    // Labels the function no longer reaches are branches out of it.
    if (getLabels()) {
        // An offset equal to the size already lies outside. With size 0x40, labels 0x10 and 0x3F
        // stay and 0x40 and 0x58 become jump targets.
        auto beyond = std::lower_bound(m_labels->begin(), m_labels->end(), size);
        for (auto it = beyond; it != m_labels->end(); ++it)
            addTarget(begin + *it);
        m_labels->erase(beyond, m_labels->end());
    }
    std::vector<MethodPE*> gotos;
    for (int value : m_targets.values()) {
        const std::uint32_t target = static_cast<std::uint32_t>(value);
        MethodPE* resolved = getCallTarget(target);
        // A second try for a target before this function. The object found for that address is
        // split there only if it is irregular and has no name from the image.
        if (!resolved && target < begin) {
            auto* holder = asKindOf<MethodPE>(m_file->findObjectAt(target));
            if (holder && !m_file->isNamedFunction(holder) &&
                holder->getCallType() == MethodPE::kCallIrregular)
                resolved = asKindOf<MethodPE>(m_file->findOrSplitMethod(target, true));
        }
        // With no function to attach it to, the jump is left with the file as a reference to that
        // address.
        if (!resolved) {
            m_file->addJumpReference(target, m_method.get());
            continue;
        }
        resolved->addJumpFrom(m_method.get(), target - resolved->getOffset());
        gotos.push_back(resolved);
        // A nameless function with no size yet that is reached by a jump from a regular function
        // is marked irregular, as it may begin with a frame already built. Jumps from exports or
        // from irregular functions do not cause this.
        if (!m_file->isNamedFunction(resolved) && resolved->getSize() == 0 && !isExport(m_method.get()) &&
            m_method->getCallType() != MethodPE::kCallIrregular)
            resolved->setCallType(MethodPE::kCallIrregular);
    }
    // Adding the created methods must come after the loop above, because getCallTarget() can still
    // create methods while the targets are resolved.
    m_method->addExternalGotos(gotos);
    for (const Ref<Object>& created : *m_created)
        if (auto* method = asKindOf<MethodPE>(created.get()))
            m_file->addMethod(method);
}

// Repeats step() until the limit and decides, each time it returns false, whether the function is
// really over. Only an end by flow can be passed over; a rejection, a probe or any other stop ends
// the loop. For example, a RET ends at 0x40 while a branch to 0x60 is known: scanning goes on at
// 0x40, with 0x40 kept as the place to fall back to.
void MethodScan::scan()
{
    if (!m_method || !m_file)
        return;
    while (m_offset < m_limit) {
        if (step())
            continue;
        if (m_ended != kEndedByFlow || isProbe() || isRejected())
            break;
        // A copy over a loop's body goes on to the test the jump before the body skips to: the
        // body's own ends (a switch's jump, a case's jump out) are no end of it.
        if (m_overBody && m_offset < m_limit) {
            m_afterEnd = true;
            continue;
        }
        if (m_depth > 0)
            break;
        // A RET or JMP with a forward branch of the function still ahead is no end: the code
        // up to that target (a case, a loop's exit) is the function's own. So is all code up to
        // the next function where the image's symbols say where that starts.
        if ((!m_maxLabel || *m_maxLabel < m_offset || *m_maxLabel >= methodSize()) && !codeAheadToSymbol())
            break;
        // Only the first such end is kept. Up to there the code was reached in the normal way, and
        // everything later is a guess that may have to be undone.
        if (m_flowLimit == 0) {
            m_flowOffset = m_offset;
            m_flowLimit = m_limit;
        }
        m_afterEnd = true;
    }
    // What followed the first such end was no code after all: the function ends there.
    if (m_flowLimit != 0 && isRejected() && m_depth == 0) {
        m_limit = m_flowLimit;
        m_offset = m_flowOffset;
        m_ended = kEndedByFlow;
    }
}

// The result is an offset from the function's start and never exceeds the current limit. Zero
// means the image does not name this function, and callers read it as "no statement".
std::uint32_t MethodScan::symbolEnd() const
{
    if (!m_file->findSymbolName(start()))
        return 0;
    // No further than the next name the symbols give, a label of assembly code among them.
    const std::optional<std::uint32_t> next = m_file->nextSymbolAfter(start());
    return next ? std::min(*next - start(), m_limit) : m_limit;
}

bool MethodScan::codeAheadToSymbol() const
{
    // Padding alone does not count as more code. If 12 bytes remain before the next symbol and all
    // 12 are padding, the function ends here; if only 5 are, the scan goes on. A function without
    // a symbol has end 0 and returns false at once.
    const std::uint32_t end = symbolEnd();
    if (m_offset >= end)
        return false;
    const std::span<const std::uint8_t> bytes = m_file->getBytes(start() + m_offset);
    return CodeDiscovery::paddingLength(bytes.first(std::min<std::size_t>(bytes.size(), end - m_offset))) <
           end - m_offset;
}

// Called for something real code seldom contains. It returns true if the scan may go on and false
// after rejecting. Evidence is tested before the score is lowered: with score 1 and no calls, the
// first anomaly passes and leaves 0, and the second rejects. One counted call, or tolerant mode,
// lets any number pass.
bool MethodScan::anomaly()
{
    const bool keep = m_tolerant || m_callCount > 0 || m_score > 0;
    --m_score;
    if (!keep)
        reject();
    return keep;
}

// Stores the position of the next relocation as an offset from the function's start, so that it
// compares directly with m_offset. A relocation at the current byte is asked for on its own first.
void MethodScan::refreshNextReloc()
{
    const std::uint32_t here = start() + m_offset;
    if (m_file->hasRelocationAt(here)) {
        m_nextReloc = m_offset;
        return;
    }
    const std::int64_t next = m_file->nextRelocation(here);
    m_nextReloc = next < 0 ? kNoReloc : next - std::int64_t(start());
}

// Handles one instruction and returns true if the next one follows it. On false, m_ended tells
// why: kEndedByFlow for a RET, jump or no-return end, 1 for a hard stop, and 0 if a limit or an
// anomaly broke off.
bool MethodScan::step()
{
    m_ended = 0;
    // A negative m_maxCount means no limit; probes set one.
    if (m_maxCount >= 0 && m_count >= m_maxCount)
        return false;
    // m_bound is where a jump table inside the function starts. The bytes from there on are data
    // and must not be decoded.
    if (m_offset >= m_bound) {
        m_offset = m_bound;
        m_ended = 1;
        return false;
    }
    // Has to run before the instruction is decoded, as its memory operands are judged by the
    // depths valid at this label.
    if (m_labelDepths && !m_labelDepths->empty())
        meetLabel();
    if (std::int64_t(m_offset) > m_nextReloc)
        refreshNextReloc();
    // A relocated address inside an instruction comes after at least one opcode byte. A relocation
    // on the first byte therefore suggests that these bytes are a table of addresses.
    if (m_nextReloc == std::int64_t(m_offset) && !anomaly())
        return false;

    const std::uint32_t at = start() + m_offset;
    const std::span<const std::uint8_t> bytes = m_file->getBytes(at);
    X86Decoder d;
    const int length = bytes.empty() ? 0 : d.decodeInstruction(bytes);
    if (length <= 0) {
        // Nothing held at the address: the code cannot go on here.
        if (anomaly())
            m_limit = m_offset;
        return false;
    }
    // Count and offset move on before the handlers run. In all of them m_offset is the offset of
    // the next instruction, which is the point x86 branch displacements are relative to.
    ++m_count;
    m_offset += static_cast<std::uint32_t>(length);
    // An instruction the decoder does not know, or one cut off by the end of the bytes held.
    if (!d.m_descriptor || d.isTruncated())
        return anomaly();
    if (d.isUnlikelyEncoding() && !isPaddingLea(d) && !anomaly())
        return false;
    if (m_offset > m_limit && !anomaly())
        return false;
    // A relocated dword that starts inside the instruction must also end inside it. With a
    // relocation at 0x10 and the next instruction at 0x12, the dword covers 0x10 to 0x13 and is
    // cut in two. Tolerant mode then ends the code at the relocation instead of rejecting.
    if (m_nextReloc < std::int64_t(m_offset) && std::int64_t(m_offset) < m_nextReloc + 4) {
        if (!m_tolerant) {
            reject();
            return false;
        }
        m_offset = static_cast<std::uint32_t>(m_nextReloc);
        m_ended = 1;
        return false;
    }

    const Kind kind = classify(d);
    // The repeat prefix is decoded as an instruction of its own, so its partner is checked one
    // step later. A string instruction is evidence of real code, and anything else is an anomaly.
    if (m_afterRepeat) {
        m_afterRepeat = false;
        if (kind == Kind::String)
            ++m_score;
        else if (!anomaly())
            return false;
    }
    switch (kind) {
    case Kind::Repeat:
        m_afterRepeat = true;
        break;
    case Kind::Push:
        // Pushing a register is not treated as reading it, since functions save registers they
        // have not set. Only memory operands and immediates are looked at.
        if (d.getOperandCount() >= 1) {
            if (d.isMemoryOperand(1))
                readMemory(d, 1);
            else if (d.isImmediateOperand(1))
                immediateRule(d, 1);
        }
        growStack(4);
        ++m_pushes;
        // PUSH EBP as the very first instruction is the first half of a standard prologue.
        // writeFramePointer() raises the score to 2 if MOV EBP, ESP follows.
        if (m_count == 1 && d.getOperandRegister(1) == reg::kEBP)
            m_score = 1;
        break;
    case Kind::Pop:
        // The depth changes before the destination is handled, because x86 computes an ESP-based
        // address of a POP after ESP has been raised.
        shrinkStack(4);
        ++m_pops;
        writeOperand(d, 1);
        break;
    case Kind::Compare:
        readOperand(d, 1);
        readOperand(d, 2);
        // Forgets the last constant first, so that a compare with a register or memory leaves no
        // stale case count behind.
        m_compared = -1;
        if (isOneByte(d, 0x83) || isOneByte(d, 0x81) || isOneByte(d, 0x3D)) {
            if (d.getOperandCount() >= 2 && d.isImmediateOperand(2)) {
                // The cast to unsigned keeps a compare with -1 apart from the "no constant" mark:
                // it is stored as 4294967295, while m_compared == -1 means none.
                m_compared = static_cast<std::uint32_t>(d.getImmediate(2));
                m_comparedAt = m_count;
            }
        } else if (isOneByte(d, 0x80) || isOneByte(d, 0x3C)) {
            // A byte's range check (the case index masked to a byte first).
            if (d.getOperandCount() >= 2 && d.isImmediateOperand(2)) {
                m_compared = static_cast<std::uint8_t>(d.getImmediate(2));
                m_comparedAt = m_count;
            }
        }
        break;
    case Kind::MulDiv: {
        writeOperand(d, 1);
        readOperand(d, 2);
        // The product or dividend is twice as wide as the operand, so the upper half is set as
        // well: EDX with EAX, DX with AX, and the whole of AX with AL.
        const int first = d.getOperandRegister(1);
        if (first == reg::kEAX)
            define(reg::kEDX);
        else if (first == reg::kAX)
            define(reg::kDX);
        else if (first == reg::kAL)
            define(reg::kAX);
        break;
    }
    case Kind::WriteRead:
    case Kind::Arithmetic:
        // The destination is defined before the source is read. That way XOR EAX, EAX is not taken
        // for the use of a register nobody has set, or for reading the result of the last call.
        writeOperand(d, 1);
        readOperand(d, 2);
        break;
    case Kind::Unary:
        writeOperand(d, 1);
        break;
    case Kind::Convert:
        onConvert(d);
        break;
    case Kind::Call:
        return onCall(d, at);
    case Kind::If:
        return onIf(d);
    case Kind::Jump:
        return onJump(d, at);
    case Kind::Return:
        return onReturn(d);
    case Kind::String:
    case Kind::Other:
        if (d.m_descriptor->m_map == map::kTwoByte && d.m_opcode == 0x0B) // UD2
            return endWithoutReturn();
        if (isOneByte(d, 0xC9)) { // LEAVE
            // LEAVE is MOV ESP, EBP followed by POP EBP. After PUSH EBP, MOV EBP, ESP and SUB ESP,
            // 0x20 the frame is 4 and the stack 0x24; here the stack becomes 4 and then 0, the
            // depth at entry.
            m_stack = m_frame;
            m_stackUnknown = m_frameUnknown;
            shrinkStack(4);
            ++m_pops;
            define(reg::kEBP);
        } else if (isOneByte(d, 0xC8)) { // ENTER
            growStack(4);
            m_frame = m_stack;
            ++m_pushes;
            m_frameUnknown = m_stackUnknown;
            define(reg::kEBP);
            if (m_count == 1)
                ++m_score;
        }
        break;
    }
    return true;
}

// --- Registers, stack and memory ----------------------------------------------------------------

bool MethodScan::isDefined(int id) const
{
    // Ids outside the general registers count as defined, so segment registers and "no register"
    // never raise a finding. A part is defined if its full register is: setting EAX covers AL, but
    // setting AL does not cover EAX.
    if (id < 0 || id >= reg::kES)
        return true;
    return ((m_defined >> id) & 1) != 0 || ((m_defined >> wideRegister(id)) & 1) != 0;
}

// Changes only an unknown call type, so a convention that is already settled stays as it is.
void MethodScan::makeIrregular()
{
    // A function the image names is one, whatever its code does with the registers.
    if (m_method->getCallType() == MethodPE::kCallUnknown && !m_file->isNamedFunction(m_method.get()))
        m_method->setCallType(MethodPE::kCallIrregular);
}

// Draws conclusions from a register read before the code has set it. After a call, the accumulator
// or EDX is that call's result; ECX is the object pointer of a thiscall; any other register
// matters only when used as an address, and then the function takes input in a way no known
// convention does.
void MethodScan::readRegister(int id, bool asBase)
{
    if (id < 0 || id >= reg::kES || isDefined(id))
        return;
    const bool result = id == reg::kAL || id == reg::kAX || id == reg::kEAX || id == reg::kEDX;
    if (result && !m_callSites->isEmpty()) {
        auto* site = static_cast<MethodCallData*>(m_callSites->get(m_callSites->size() - 1));
        MethodPE* callee = site->m_callee.get();
        // The width of the first read fixes the return type: AL gives "byte", AX "word", EAX
        // "dword", and EDX "long", the upper half of a 64-bit result. A type that is already set,
        // or a callee flagged kUndecorated, is left alone.
        if (callee && !callee->getReturnType() && (callee->getFlagsPE() & MethodPE::kUndecorated) == 0) {
            const char* type = id == reg::kAL    ? "byte"
                               : id == reg::kAX  ? "word"
                               : id == reg::kEAX ? "dword"
                                                 : "long";
            callee->setReturnType(TypeBase::getBasicType(type).get());
        }
        // Once defined, the register is not reported again until the next call clears the
        // accumulator.
        define(id);
        return;
    }
    if (id == reg::kECX) {
        m_readsThis = 1;
        define(reg::kECX);
        return;
    }
    if (asBase)
        makeIrregular();
}

// Rows count from 1. A row the instruction does not have is ignored, so callers can ask for the
// second operand without checking.
void MethodScan::readOperand(const X86Decoder& d, int row)
{
    if (row > d.getOperandCount())
        return;
    if (d.isMemoryOperand(row))
        readMemory(d, row);
    else if (d.isImmediateOperand(row))
        immediateRule(d, row);
    else
        readRegister(d.getOperandRegister(row), false);
}

void MethodScan::writeOperand(const X86Decoder& d, int row)
{
    if (row > d.getOperandCount())
        return;
    if (d.isMemoryOperand(row)) {
        // Writing to memory sets no register, but it reads the registers that form the address,
        // and the address may itself be a stack argument.
        readMemory(d, row);
        return;
    }
    if (d.isImmediateOperand(row)) {
        immediateRule(d, row);
        return;
    }
    const int id = d.getOperandRegister(row);
    // ESP and EBP carry the tracked depths, so writing them must update those and not just mark
    // the register as defined.
    if (id == reg::kESP) {
        writeStackPointer(d);
        return;
    }
    if (id == reg::kEBP) {
        writeFramePointer(d);
        return;
    }
    if (id >= 0 && id < reg::kES)
        define(id);
}

// m_stack is the number of bytes pushed since entry, with 0 at the return address. A value outside
// kStackRange cannot be trusted and marks the depth as unknown; the number itself is kept.
void MethodScan::growStack(std::int64_t bytes)
{
    m_stack += bytes;
    if (m_stack > kStackRange || m_stack < -kStackRange)
        m_stackUnknown = 1;
}

// Falling below 0 would remove the return address or the caller's data, which an ordinary function
// does not do. A nameless function of unknown call type becomes irregular for it.
void MethodScan::shrinkStack(std::int64_t bytes)
{
    growStack(-bytes);
    // Popping below the entry depth takes the caller's data.
    if (m_stack < 0 && !m_file->isNamedFunction(m_method.get()) &&
        m_method->getCallType() == MethodPE::kCallUnknown)
        m_method->setCallType(MethodPE::kCallIrregular);
}

void MethodScan::adjustFrame(std::int64_t bytes)
{
    m_frame += bytes;
    if (m_frame > kStackRange || m_frame < -kStackRange)
        m_frameUnknown = 1;
}

// Follows the forms of writing ESP whose effect on the depth can be calculated: a copy of EBP, LEA
// from EBP, and ADD or SUB with a constant. Any other form, such as AND ESP, -16, leaves the depth
// unknown.
void MethodScan::writeStackPointer(const X86Decoder& d)
{
    define(reg::kESP);
    if (d.getOperandCount() < 2)
        return;
    const Kind kind = classify(d);
    const bool arithmetic = kind == Kind::Arithmetic;
    if (!d.isMemoryOperand(2) && d.getOperandRegister(2) == reg::kEBP && !arithmetic) {
        m_stack = m_frame;
        m_stackUnknown = m_frameUnknown;
        return;
    }
    // lea esp, [ebp - n], the epilogue of a frame that saved registers below it.
    if (kind == Kind::WriteRead && isOneByte(d, 0x8D) && d.getBaseRegister(2) == reg::kEBP &&
        d.getIndexRegister() == reg::kNone) {
        // The displacement is negative for saved registers below the frame, so subtracting it adds
        // depth. With frame 4, LEA ESP, [EBP-12] gives 16: the saved EBP and three more registers
        // still to be popped.
        m_stack = m_frame - d.m_displacement;
        m_stackUnknown = m_frameUnknown;
        if (m_stack > kStackRange || m_stack < -kStackRange)
            m_stackUnknown = 1;
        return;
    }
    if (arithmetic && d.isImmediateOperand(2)) {
        const String& name = d.m_descriptor->getMnemonic();
        const std::int64_t n = d.getImmediate(2);
        if (name == "ADD") {
            shrinkStack(n);
            // m_locals counts dwords while m_stack counts bytes: SUB ESP, 0x20 adds 32 to the
            // stack and 8 to the locals.
            m_locals -= n / 4;
            return;
        }
        if (name == "SUB") {
            growStack(n);
            m_locals += n / 4;
            return;
        }
    }
    // The source is read at the old depth. Once the stack is marked unknown, an ESP-based address
    // could no longer be matched to an argument.
    if (d.isMemoryOperand(2))
        readMemory(d, 2);
    m_stackUnknown = 1;
}

void MethodScan::writeFramePointer(const X86Decoder& d)
{
    define(reg::kEBP);
    if (d.getOperandCount() < 2)
        return;
    const bool arithmetic = classify(d) == Kind::Arithmetic;
    if (!d.isMemoryOperand(2) && d.getOperandRegister(2) == reg::kESP && !arithmetic) {
        m_frame = m_stack;
        m_frameUnknown = m_stackUnknown;
        // MOV EBP, ESP as second instruction after an opening PUSH EBP completes the prologue, so
        // two anomalies can be borne before the function is rejected.
        if (m_count == 2 && m_score == 1)
            m_score = 2;
        return;
    }
    if (arithmetic && d.isImmediateOperand(2)) {
        const String& name = d.m_descriptor->getMnemonic();
        const std::int64_t n = d.getImmediate(2);
        if (name == "ADD" || name == "SUB") {
            // The frame is a depth, so its sign is the reverse of the address: SUB EBP, 8 makes it
            // 8 larger and ADD EBP, 8 makes it 8 smaller.
            adjustFrame(name == "ADD" ? -n : n);
            return;
        }
    }
    if (d.isMemoryOperand(2))
        readMemory(d, 2);
    // EBP now serves as a general register, and addresses based on it must no longer be read as
    // stack arguments.
    m_frameUnknown = 1;
}

// Index 1 is the first argument. Zero and below are the return address, the object pointer's slot,
// saved registers or locals, and say nothing about parameters.
void MethodScan::stackArgument(std::int64_t index)
{
    if (index <= 0)
        return;
    MethodPE* method = m_method.get();
    const std::uint32_t flags = method->getFlagsPE();
    if ((flags & MethodPE::kUndecorated) == 0) {
        ensureParameters(method, index);
        return;
    }
    // With kUndecorated set the declared parameters are fixed, so slots used beyond them are
    // booked as hidden arguments. Index 3 with two declared slots gives one hidden argument. The
    // number only grows; a lower index read later does not reduce it.
    const std::int64_t declared =
        getParameterSlots(method) - std::int64_t(flags & MethodPE::kHiddenArgumentMask);
    if (index - declared > std::int64_t(flags & MethodPE::kHiddenArgumentMask))
        setHiddenCount(method, index - declared);
}

// Sorts a memory operand by its segment and base register: stack argument, thread block, address
// in a register, or fixed address. A stack access is converted to an argument index using the
// tracked depth, and is ignored while that depth is unknown.
void MethodScan::readMemory(const X86Decoder& d, int row)
{
    const int segment = d.getSegmentRegister();
    const int base = d.getBaseRegister(row);
    if (segment == reg::kSS && base == reg::kESP) {
        if (m_stackUnknown)
            return;
        std::int64_t index = (std::int64_t(d.m_displacement) - m_stack) / 4 - (m_hasThisSlot ? 1 : 0);
        // An index this high shows that the tracked depth is wrong, not that there are so many
        // arguments. The depth is dropped before it can invent parameters.
        if (index >= kMaxArgumentIndex) {
            m_stackUnknown = 1;
            return;
        }
        stackArgument(index);
        return;
    }
    if (segment == reg::kSS && base == reg::kEBP) {
        if (!isDefined(reg::kEBP)) {
            makeIrregular();
            return;
        }
        if (m_frameUnknown)
            return;
        // After PUSH EBP and MOV EBP, ESP the frame is 4. [EBP+8] gives (8 - 4) / 4 = 1, the first
        // argument, and [EBP+4] gives 0, the return address. With an object pointer on the stack
        // [EBP+8] becomes 0 and the first argument is [EBP+12].
        std::int64_t index = (std::int64_t(d.m_displacement) - m_frame) / 4 - (m_hasThisSlot ? 1 : 0);
        if (index >= kMaxArgumentIndex) {
            m_frameUnknown = 1;
            return;
        }
        stackArgument(index);
        return;
    }
    if (segment == reg::kFS) {
        if (base != reg::kNone) {
            readRegister(base, true);
            return;
        }
        const std::uint32_t offset = static_cast<std::uint32_t>(d.m_displacement);
        // The thread block's exception list, self pointer, thread id, TLS array, last error.
        if (offset == 0 || offset == 0x18 || offset == 0x24 || offset == 0x2C || offset == 0x34)
            ++m_score;
        return;
    }
    if (base != reg::kNone) {
        readRegister(base, true);
        return;
    }
    if (d.hasDirectAddress()) {
        const std::uint32_t displacement = static_cast<std::uint32_t>(d.m_displacement);
        // The relocated dword that ends where the immediates begin is the address itself.
        const std::uint32_t at = start() + m_offset - static_cast<std::uint32_t>(d.getLength()) +
                                 static_cast<std::uint32_t>(d.getImmediateOffset()) - 4;
        std::uint32_t value = 0;
        // A relocation exactly on the address field is strong evidence of code. Only when the
        // image has no relocation section is the bare number used to find data; with one, an
        // address it does not list is left alone.
        if (m_file->hasRelocationAt(at) && m_file->readDword(at, value) && value == displacement)
            ++m_score;
        else if (!m_file->getRelocSection())
            dataReference(displacement);
    }
}

void MethodScan::immediateRule(const X86Decoder& d, int row)
{
    // Where relocations exist they tell addresses from plain numbers, so nothing is guessed from
    // immediates. Without them only a 4-byte immediate can hold a full address.
    if (m_file->getRelocSection() || d.getImmediateSize(d.getOperandKindCode(row)) != 4)
        return;
    dataReference(static_cast<std::uint32_t>(d.getImmediate(row)));
}

void MethodScan::dataReference(std::uint32_t absoluteAddress)
{
    if (isProbe())
        return;
    // The unsigned subtraction also filters values below the image base. With base 0x400000, the
    // constant 0x10 wraps to 0xFFC00010 and fails the size test that follows.
    const std::uint32_t address = absoluteAddress - m_file->getImageBase32();
    if (address >= m_file->getImageSize() || m_file->findStaticObject(absoluteAddress))
        return;
    // Only inside a data section: code addresses are the sweep's to divide, and an object
    // there would keep it from making a function of a callback the code pushes.
    if (m_file->isCodeAddress(address) || m_file->getSectionRanges().findRange(address) < 0)
        return;
    m_file->createStaticObject(address, 0);
}

void MethodScan::onConvert(const X86Decoder& d)
{
    const bool word = d.isOperandSize16();
    if (isOneByte(d, 0x99)) {
        if (word) { // CWD
            if (!isDefined(reg::kAX))
                readRegister(reg::kAX, false);
            define(reg::kDX);
        } else { // CDQ
            // Reading EAX comes before EDX is defined. Right after a call this CDQ counts as use
            // of the result, so a callee without a return type gets "dword".
            if (!isDefined(reg::kEAX))
                readRegister(reg::kEAX, false);
            define(reg::kEDX);
        }
    } else if (isOneByte(d, 0x98)) {
        if (word) { // CBW
            if (!isDefined(reg::kAL))
                readRegister(reg::kAL, false);
            define(reg::kAX);
        } else { // CWDE
            if (!isDefined(reg::kAX))
                readRegister(reg::kAX, false);
            define(reg::kEAX);
        }
    }
}

// --- Calls --------------------------------------------------------------------------------------

void MethodScan::recordInstruction(std::uint32_t at, bool external)
{
    if (isProbe())
        return;
    const std::span<const std::uint8_t> bytes = m_file->getBytes(at);
    if (bytes.empty())
        return;
    Ref<x86::Instruction> instruction = x86::createInstruction(bytes, 0);
    if (external)
        m_method->addExternalJump(instruction.get());
    else
        m_method->addCall(instruction.get());
}

bool MethodScan::onCall(const X86Decoder& d, std::uint32_t at)
{
    if (isOneByte(d, 0xE8)) {
        // The target is counted from the next instruction. With the function at 0x1000, a 5-byte
        // call at offset 0x20 and displacement 0x100, it is 0x1000 + 0x25 + 0x100 = 0x1125.
        const std::uint32_t target = start() + m_offset + static_cast<std::uint32_t>(d.m_immediate);
        if (!m_file->isCodeAddress(target)) {
            if (!anomaly())
                return false;
            // The scan goes on, but nobody can say how many arguments this target removes, so the
            // depth is lost.
            m_stackUnknown = 1;
            return true;
        }
        MethodPE* callee = getCallTarget(target);
        if (isRejected())
            return false;
        recordCallSite(callee);
        // A callee that already has a size counts as evidence that this is code. One just created
        // has none yet and proves nothing.
        if (callee && callee->getSize() != 0)
            ++m_callCount;
        // Tested after the call site is recorded, so a call that never comes back is still listed
        // among the function's calls.
        return neverReturns(callee) ? endWithoutReturn() : true;
    }
    if (d.m_descriptor->m_facts.farPointer && !d.hasModRM()) {
        if (!m_tolerant) {
            reject();
            return false;
        }
        recordCallSite(nullptr);
        return true;
    }
    if (d.isDirectAddress()) {
        const std::uint32_t slot = static_cast<std::uint32_t>(d.m_displacement) - m_file->getImageBase32();
        if (slot >= m_file->getImageSize()) {
            if (!anomaly())
                return false;
            m_stackUnknown = 1;
            return true;
        }
        // A call through a fixed slot, the usual form of calling an import. If the slot resolves
        // to a method it counts as evidence whatever its size.
        auto* callee = asKindOf<MethodPE>(m_file->resolveIndirectTarget(slot));
        recordCallSite(callee);
        if (callee)
            ++m_callCount;
        return neverReturns(callee) ? endWithoutReturn() : true;
    }
    if (d.hasMemoryOperand())
        readMemory(d, 1);
    else
        readRegister(d.getOperandRegister(1), false);
    recordInstruction(at, false);
    recordCallSite(nullptr);
    return true;
}

// Finds or makes the function that starts at an address. Null means that no function can be put
// there: the address is not code, holds data, lies inside an unwind range or another function, or
// only a probe is asking. Known objects are tried first, then import thunks, then the methods this
// scan has made.
MethodPE* MethodScan::getCallTarget(std::uint32_t address)
{
    const std::uint32_t begin = start();
    if (address == begin)
        return m_method.get();
    if (!m_file->isCodeAddress(address))
        return nullptr;
    // A call into this function's own extent shows that another function begins there, so this one
    // ends before it. A call to offset 0x50 of a function of size 0x100 cuts both the size and the
    // scan limit to 0x50.
    if (address > begin && address - begin < methodSize()) {
        const std::uint32_t cut = address - begin;
        m_method->setSize(cut);
        if (cut < m_limit)
            m_limit = cut;
    }
    if (Object* found = m_file->getMethodAt(address))
        return asKindOf<MethodPE>(found);
    // FF 25 is a jump through a fixed slot. Such a thunk is skipped, and the caller is linked to
    // the method behind it. The four bytes after the opcode are the slot's absolute address,
    // lowest byte first.
    if (const std::uint8_t* p = m_file->getPointer(address, 6); p && p[0] == 0xFF && p[1] == 0x25) {
        const std::uint32_t slot = (std::uint32_t(p[2]) | std::uint32_t(p[3]) << 8 |
                                    std::uint32_t(p[4]) << 16 | std::uint32_t(p[5]) << 24) -
                                   m_file->getImageBase32();
        if (slot < m_file->getImageSize())
            if (auto* method = asKindOf<MethodPE>(m_file->resolveIndirectTarget(slot)))
                return method;
    }
    // Methods made by this scan are not in the file yet, so the lookup above cannot find them.
    // Without this map a second call to the same address would make a second method.
    if (auto found = m_createdAt->find(address); found != m_createdAt->end())
        return found->second;
    // Inside another function's unwind range (its landing pads, its ".cold" part): no start.
    if (m_file->findUnwindRangeInside(address))
        return nullptr;
    // New functions are made only behind this one. For an address before it, the file may split
    // the object already there.
    if (address > begin) {
        // A probe only looks: what it would make is never put on a page.
        if (isProbe())
            return nullptr;
        Ref<MethodPE> method = m_file->newMethod(String(), address);
        m_created->add(method);
        (*m_createdAt)[address] = method.get();
        return method.get();
    }
    if (isProbe())
        return nullptr;
    if (auto* before = asKindOf<MethodPE>(m_file->findObjectAt(address));
        before && before->getCallType() <= MethodPE::kCallUnknown)
        return nullptr;
    return asKindOf<MethodPE>(m_file->findOrSplitMethod(address, true));
}

// Stores the stack counters at the call for deduceFromCallSites() and then books what the call
// does to the depth. If that cannot be told, the depth becomes unknown, and an argument read or
// RET after it proves less.
void MethodScan::recordCallSite(MethodPE* callee)
{
    auto site = make<MethodCallData>();
    site->m_callee = Ref<MethodPE>(callee);
    site->m_stack = m_stack;
    site->m_pushes = m_pushes;
    site->m_pops = m_pops;
    site->m_locals = m_locals;
    site->m_pushesSince = m_pushes - m_pushesAtCall;
    site->m_popsSince = m_pops - m_popsAtCall;
    site->m_callType = static_cast<std::uint8_t>(callee ? callee->getCallType() : MethodPE::kCallUnknown);
    site->m_settled = callee && signatureSettled(callee) ? 1 : 0;
    m_callSites->add(site);
    // Set before the slots removed by the callee are added to m_pops, so those slots appear in the
    // next site's m_popsSince and not in this one's.
    m_pushesAtCall = m_pushes;
    m_popsAtCall = m_pops;
    // A later read of the accumulator is the call's result.
    m_defined &= ~((1u << reg::kAL) | (1u << reg::kAH) | (1u << reg::kAX) | (1u << reg::kEAX));
    // What the code after the call shows the callee removed, for a callee that does not say.
    const auto freedAfter = [this]() -> std::optional<std::int64_t> {
        std::span<const std::uint8_t> code = m_file->getBytes(start() + m_offset);
        // The look-ahead stops at the function's end, so instructions of the next function are not
        // taken for the clean-up of this call.
        if (m_offset < methodSize())
            code = code.first(std::min<std::size_t>(code.size(), methodSize() - m_offset));
        return argumentSlotsFreedAfterCall(code, nullptr);
    };
    const auto popFreed = [this](std::int64_t slots) {
        // Slots freed by the callee count as pops as well, which keeps m_pushes - m_pops in step
        // with the depth.
        shrinkStack(4 * slots);
        m_pops += slots;
    };
    if (!callee) {
        if (const auto freed = freedAfter())
            popFreed(*freed);
        else
            m_stackUnknown = 1;
        return;
    }
    if (!isProbe())
        m_method->addCall(callee);
    // A known return type needs no deduction. Defining EAX also covers AL and AX, so later reads
    // do not reach the call-site logic.
    if (callee->getReturnType())
        define(reg::kEAX);
    const std::uint32_t flags = callee->getFlagsPE();
    if (flags & (MethodPE::kUndecorated | MethodPE::kParametersFinal)) {
        const int type = callee->getCallType();
        // In these conventions the callee removes its arguments before returning. For cdecl
        // nothing is booked here, since the caller's own ADD ESP will be seen by
        // writeStackPointer(). Other types leave the depth unknown.
        if (type == codemodel::MethodC::kCallStdcall || type == codemodel::MethodC::kCallThiscall) {
            const int slots = getParameterSlots(callee);
            shrinkStack(4 * std::int64_t(slots));
            m_pops += slots;
        } else if (type != codemodel::MethodC::kCallCdecl) {
            m_stackUnknown = 1;
        }
        return;
    }
    // An import whose parameters are not known is cdecl unless the code after the call shows
    // it removed its arguments.
    if (const auto freed = freedAfter())
        popFreed(*freed);
    else if (m_stack > 0 && !asKindOf<MethodPEImport>(callee))
        m_stackUnknown = 1;
}

// Looks at the instructions after a call for the first change of ESP. ADD means the caller cleans
// up, so the callee freed 0 slots. SUB means the caller takes back space the callee released: SUB
// ESP, 12 gives 3. No value is returned when the code does not decide it.
std::optional<std::int64_t> MethodScan::argumentSlotsFreedAfterCall(std::span<const std::uint8_t> code,
                                                                    const std::function<bool(int)>& isLabel)
{
    std::size_t at = 0;
    for (int step = 0; step < kCallAdjustReach && at < code.size(); ++step) {
        // At a label other paths join, and what follows need not belong to this call.
        if (isLabel && isLabel(static_cast<int>(at)))
            return std::nullopt;
        X86Decoder d;
        const int length = d.decodeInstruction(code.subspan(at));
        if (length <= 0 || d.isTruncated() || !d.m_descriptor)
            return std::nullopt;
        const Kind kind = classify(d);
        const bool writesEsp =
            d.getOperandCount() >= 1 && !d.isMemoryOperand(1) && d.getOperandRegister(1) == reg::kESP;
        if (kind == Kind::Arithmetic && writesEsp && d.getOperandCount() == 2 && d.isImmediateOperand(2)) {
            const String& name = d.m_descriptor->getMnemonic();
            const std::int64_t bytes = d.getImmediate(2);
            if (name == "ADD")
                return 0;
            if (name == "SUB" && bytes > 0 && bytes % 4 == 0 && bytes / 4 <= kMaxArgumentIndex)
                return bytes / 4;
            return std::nullopt;
        }
        // These kinds move the stack, leave the straight line or have unknown effects. A change of
        // ESP seen after them could no longer be credited to the call.
        if (kind == Kind::Call || kind == Kind::If || kind == Kind::Jump || kind == Kind::Return ||
            kind == Kind::Push || kind == Kind::Pop || kind == Kind::Other || kind == Kind::Repeat ||
            kind == Kind::String)
            return std::nullopt;
        // Any other use of the stack pointer, as an operand or as the base of an address, relies
        // on the depth being settled already, so the search gives up.
        for (int row = 1; row <= d.getOperandCount(); ++row) {
            const int r = d.isMemoryOperand(row) ? d.getBaseRegister(row) : d.getOperandRegister(row);
            if (r == reg::kESP || r == reg::kSP)
                return std::nullopt;
        }
        at += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

// Counts the stack dwords a call passes, hidden arguments included. Each parameter takes one slot
// plus (size - 1) / 4 more if it is larger than 4 bytes: size 8 takes 2, size 12 takes 3. A
// parameter without a type counts as one slot.
int MethodScan::getParameterSlots(const MethodPE* method)
{
    int slots = 0;
    if (codemodel::ParametersC* params = method->getParams())
        for (int i = 0; i < params->getCount(); ++i) {
            ++slots;
            const codemodel::VariableC* param = params->get(i);
            const TypeBase* type = param ? param->getType() : nullptr;
            if (type && type->getSize() > 4)
                slots += (type->getSize() - 1) / 4;
        }
    return slots + static_cast<int>(method->getFlagsPE() & MethodPE::kHiddenArgumentMask);
}

// --- Branches -----------------------------------------------------------------------------------

bool MethodScan::onIf(const X86Decoder& d)
{
    // JA or JAE right after a CMP with a constant: a switch's range check.
    const bool above = isOneByte(d, 0x77) || (d.m_descriptor->m_map == map::kTwoByte && d.m_opcode == 0x87);
    const bool aboveOrEqual =
        isOneByte(d, 0x73) || (d.m_descriptor->m_map == map::kTwoByte && d.m_opcode == 0x83);
    // Only a compare directly before the branch counts. CMP EAX, 5 with JA lets 0 to 5 through,
    // which is 6 cases; with JAE it is 5. onSwitchTableAt() uses this number to cut the table to
    // size.
    if ((above || aboveOrEqual) && m_compared >= 0 && m_comparedAt == m_count - 1) {
        m_caseCount = m_compared + (above ? 1 : 0);
        m_caseCountAt = m_count;
    }
    const std::int64_t displacement = d.getImmediate(1);
    if (displacement == 0)
        return anomaly();
    // Calculated with 64-bit signed numbers, so a target before the function is negative instead
    // of wrapping to a large offset.
    const std::int64_t t = std::int64_t(m_offset) + displacement;
    const std::int64_t target = std::int64_t(start()) + t;
    if (t >= 0 && t < std::int64_t(methodSize())) {
        addLabel(static_cast<std::uint32_t>(t));
        // A backward branch leads to code this scan has already passed, so recording the label is
        // enough.
        if (t < std::int64_t(m_offset))
            return true;
        if (t < std::int64_t(m_limit)) {
            // Past the nesting bound the fall-through path is scanned by this scan itself.
            if (m_depth >= kMaxBranchDepth)
                return true;
            // The copy scans the fall-through path up to the target with the depths held now.
            // Afterwards this scan resumes at the target with those same depths, as the taken
            // branch would.
            MethodScan copy(nullptr);
            copy.copyFrom(*this);
            copy.m_tolerant = m_tolerant;
            copy.m_limit = static_cast<std::uint32_t>(t);
            copy.scan();
            mergeFrom(copy);
            if (isRejected())
                return false;
            // A path that ends at a RET or direct jump does not end the function: the branch
            // goes on at t, and the code between (a loop body that a jump back reaches) is its
            // own too. A path that stopped short of t otherwise (a switch) ends it there.
            m_ended = copy.m_ended;
            if (m_offset < t && copy.m_ended == kEndedByFlow && m_depth == 0 && !isProbe() &&
                m_flowLimit == 0) {
                // The code between the path's end and the target is a guess, as in scan(). This
                // place is remembered so that a later rejection falls back to it.
                m_flowOffset = m_offset;
                m_flowLimit = m_limit;
            }
            if (m_offset < t) {
                // The code after the copy's end up to t is reached by jumps only.
                m_afterEnd = copy.m_ended == kEndedByFlow;
                // With a branch at 0x10 to 0x30 and a RET ending at 0x20, scanning goes on at 0x20
                // and takes its depths from the next label met. If the copy stopped for any other
                // reason, false ends this scan at the same spot.
                return m_afterEnd;
            }
            m_offset = static_cast<std::uint32_t>(t);
            return true;
        }
        // The target lies within the function but at or beyond this scan's limit. With no evidence
        // yet that this is code, a few instructions at the target are tried first, and a failure
        // rejects the function.
        if (!hasEvidence() && !probeJump(static_cast<std::uint32_t>(target))) {
            reject();
            return false;
        }
        return true;
    }
    if (target < 0 || target > 0xFFFFFFFFll)
        return anomaly();
    const std::uint32_t address = static_cast<std::uint32_t>(target);
    if (t < 0 && !isProbe()) {
        Object* before = m_file->findObjectAt(address);
        // A branch back into an earlier function is accepted as a jump out. Before anything else
        // it is an anomaly, though the target is still kept if a data object covers that address.
        if (asKindOf<MethodPE>(before)) {
            addTarget(address);
            return true;
        }
        if (!anomaly())
            return false;
        if (auto* data = asKindOf<StaticObjectPE>(before);
            data && std::uint64_t(data->getStart()) + data->getSize() > address)
            addTarget(address);
        return true;
    }
    if (!m_file->isCodeAddress(address))
        return anomaly();
    // A failed probe only drops the target here; it does not reject the function.
    if (hasEvidence() || probeJump(address))
        addTarget(address);
    return true;
}

// Recognises JMP [index*scale + address], encoded as FF with 4 in the reg field and a SIB byte
// that has an index and no base. onSwitchTableAt() uses it to tell a jump's own operand from a
// table entry.
bool MethodScan::isTableJump(std::uint32_t address) const
{
    const std::span<const std::uint8_t> bytes = m_file->getBytes(address);
    if (bytes.size() < 2 || bytes[0] != 0xFF)
        return false;
    X86Decoder d;
    d.decodeInstruction(bytes);
    return d.m_descriptor && !d.isTruncated() && d.getReg() == 4 && d.getMod() == 0 && d.isSibBaseFive() &&
           d.getSibIndexRegister() != reg::kNone;
}

bool MethodScan::onJump(const X86Decoder& d, std::uint32_t at)
{
    const bool direct = isOneByte(d, 0xE9) || isOneByte(d, 0xEB);
    if (!direct) {
        // A switch's cases or a jump elsewhere: where the paths end is not followed here.
        m_mayReturn = true;
        if (d.m_descriptor->m_facts.farPointer && !d.hasModRM()) {
            if (!m_tolerant) {
                reject();
                return false;
            }
            recordInstruction(at, true);
            m_ended = 1;
            return false;
        }
        // A scaled index with a fixed address and no base register is the usual switch jump; its
        // displacement is the table's absolute address.
        if (d.hasMemoryOperand() && d.getMod() == 0 && d.isSibBaseFive() &&
            d.getSibIndexRegister() != reg::kNone && !d.isAddressSize16())
            return onSwitchTable(d);
        // A jump through a register loaded from a table whose relocated address the
        // instructions just before it hold (the unoptimised switch).
        if (!d.hasMemoryOperand() && d.hasModRM() && d.getMod() == 3)
            if (const std::uint32_t table = findRegisterTable(at))
                return onSwitchTableAt(table);
        if (d.isDirectAddress())
            readMemory(d, 1);
        else if (d.hasMemoryOperand())
            readMemory(d, 1);
        else
            readRegister(d.getOperandRegister(1), false);
        recordInstruction(at, true);
        // A tail call through a pointer ends this path as a RET does: a forward branch of the
        // function still ahead carries the scan on.
        m_ended = kEndedByFlow;
        return false;
    }
    const std::int64_t displacement = d.getImmediate(1);
    // A jump to the next instruction (unoptimised code ends blocks so) goes on there.
    if (displacement == 0 && m_offset < m_limit && m_offset < methodSize() && m_count > 1) {
        addLabel(m_offset);
        return true;
    }
    if (displacement == 0) {
        recordInstruction(at, true);
        m_ended = 1;
        return false;
    }
    const std::int64_t t = std::int64_t(m_offset) + displacement;
    const std::int64_t target = std::int64_t(start()) + t;
    if (t < 0 || t >= std::int64_t(methodSize())) {
        if (target >= 0 && target <= 0xFFFFFFFFll &&
            m_file->isCodeAddress(static_cast<std::uint32_t>(target))) {
            // The target is code outside the function, so this is a tail jump. The function it
            // leads to may return, and so this one may too.
            addTarget(static_cast<std::uint32_t>(target));
            m_ended = kEndedByFlow;
            m_mayReturn = true;
            return false;
        }
        if (anomaly())
            m_ended = 1;
        return false;
    }
    // Inside a branch's path a jump forward joins the function's own code (an else's end, a
    // loop's exit); on the main path it may leave it (a tail jump), unless the image's symbols
    // say where the function ends.
    addLabel(static_cast<std::uint32_t>(t), m_depth > 0 || t < std::int64_t(symbolEnd()));
    // A jump as the first instruction cannot be a function's whole body when its target lies
    // inside, so scanning goes on with the bytes after it.
    if (m_count == 1 && m_offset < m_limit)
        return true;
    if (jumpsOverBody(t))
        return true;
    if (!hasEvidence() && !probeJump(static_cast<std::uint32_t>(target))) {
        reject();
        return false;
    }
    m_ended = kEndedByFlow;
    return false;
}

bool MethodScan::jumpsOverBody(std::int64_t t)
{
    // With its frame still up the function cannot be leaving by this jump: it skips forward over
    // code of its own (a loop's body entered at its test), which a copy scans up to the target.
    if (t <= std::int64_t(m_offset) || t >= std::int64_t(m_limit) || m_stackUnknown || m_stack <= 0 ||
        m_depth >= kMaxBranchDepth || isProbe())
        return false;
    MethodScan copy(nullptr);
    copy.copyFrom(*this);
    // The copy gets a list of its own because this scan is a trial. If it fails, the labels it
    // found are thrown away with it; onIf() can share the list since its copies are always merged.
    if (m_labels)
        copy.m_labels = std::make_shared<std::vector<std::uint32_t>>(*m_labels);
    copy.m_tolerant = m_tolerant;
    copy.m_limit = static_cast<std::uint32_t>(t);
    copy.m_overBody = true;
    copy.scan();
    // The body counts only if the copy arrived exactly at the target and still flowing. Stopping
    // short, overshooting or ending by flow means that the bytes in between are not shown to be a
    // body.
    if (copy.isRejected() || copy.m_offset != t || copy.m_ended)
        return false;
    mergeFrom(copy);
    // The stack and frame are still those held at the jump, which is what arrives at the target.
    m_offset = static_cast<std::uint32_t>(t);
    return true;
}

bool MethodScan::onSwitchTable(const X86Decoder& d)
{
    return onSwitchTableAt(static_cast<std::uint32_t>(d.m_displacement));
}

std::uint32_t MethodScan::findRegisterTable(std::uint32_t at) const
{
    const std::uint32_t base = m_file->getImageBase32();
    // Steps back one byte at a time, starting 4 bytes before the jump because a whole dword must
    // fit. The nearest relocated dword decides alone: it must point outside the code at something
    // that is itself relocated, as a table's first entry is. If it does not, the answer is 0 and
    // no search further back is made.
    for (std::uint32_t back = 4; back <= kRegisterTableReach && back <= at - start(); ++back) {
        const std::uint32_t slot = at - back;
        std::uint32_t value = 0;
        if (!m_file->hasRelocationAt(slot) || !m_file->readDword(slot, value))
            continue;
        const std::uint32_t table = value - base;
        if (table < m_file->getImageSize() && !m_file->isCodeAddress(table) && m_file->hasRelocationAt(table))
            return value;
        return 0;
    }
    return 0;
}

// Measures the table, trims it, marks it as data and turns its entries into labels or jumps out.
// It returns false on every path, since nothing falls through a switch jump; the labels are what
// let scan() carry on.
bool MethodScan::onSwitchTableAt(std::uint32_t absoluteTable)
{
    const std::uint32_t table = absoluteTable - m_file->getImageBase32();
    if (table >= m_file->getImageSize()) {
        reject();
        return false;
    }
    int first = 0, end = 0;
    measureTable(start() + m_offset, table, first, end);
    // The range check before the jump counts the cases from index 0: a table just before or
    // after this one (another switch's) is not this one's.
    if (m_caseCount > 0 && m_count - m_caseCountAt <= kCaseCountReach && first < m_caseCount && end > 0) {
        first = std::max(first, 0);
        end = static_cast<int>(std::min<std::int64_t>(end, m_caseCount));
    }
    endAtOtherObjects(table, first, end);
    // The jump ends this path as a RET does: the cases, reached by the table, are the
    // function's own code, and the scan goes on to the last of them.
    m_ended = kEndedByFlow;
    if (first >= end)
        return false;
    // Where the table directly follows its jump, the jump's own relocated address looks like entry
    // -1. With the jump at 0x1050, its address field is at 0x1053 and the table at 0x1057, so
    // three bytes before the first entry lies the jump, and that entry is dropped.
    const std::int64_t firstAddress = std::int64_t(table) + 4 * std::int64_t(first);
    if (firstAddress >= 3 && firstAddress <= 0xFFFFFFFFll &&
        isTableJump(static_cast<std::uint32_t>(firstAddress - 3)))
        ++first;
    if (first >= end)
        return false;
    const std::int64_t tableStart = std::int64_t(table) + 4 * std::int64_t(first);
    const std::int64_t offset = tableStart - std::int64_t(start());
    // A table inside the function ends the code there. The bound is only ever lowered, so the
    // nearest of several tables counts.
    if (offset > 0 && offset < std::int64_t(methodSize()) && offset < std::int64_t(m_bound))
        m_bound = static_cast<std::uint32_t>(offset);
    if (tableStart < 0 || tableStart > 0xFFFFFFFFll)
        return false;
    const std::uint32_t startAddress = static_cast<std::uint32_t>(tableStart);
    const std::uint32_t bytes = static_cast<std::uint32_t>(4 * (end - first));
    if (!isProbe()) {
        // An object already at this address is reused, and this function is added to its
        // referrers. A new table is registered with the file and given the switch table type.
        Object* found = m_file->getMethodAt(startAddress);
        if (!found) {
            m_file->addAddressTable(startAddress, bytes, false);
            if (Ref<StaticObjectPE> object = m_file->createStaticObject(startAddress, bytes)) {
                object->addReferrer(m_method.get());
                if (Ref<VariablePE> variable = m_file->createStaticVariable(object.get()))
                    variable->setType(ObjectFilePE::getSwitchTableType());
            }
        } else if (auto* object = asKindOf<StaticObjectPE>(found)) {
            object->addReferrer(m_method.get());
        }
    }
    const std::uint32_t base = m_file->getImageBase32();
    bool outside = false;
    for (int i = first; i < end; ++i) {
        std::uint32_t value = 0;
        if (!m_file->readDword(startAddress + 4 * static_cast<std::uint32_t>(i - first), value)) {
            outside = true;
            continue;
        }
        const std::uint32_t target = value - base;
        if (target >= m_file->getImageSize()) {
            outside = true;
            continue;
        }
        // A case inside the function becomes a label, which can carry the scan past this jump. One
        // outside is treated like a tail jump.
        if (target >= start() && target - start() < methodSize())
            addLabel(target - start());
        else
            addTarget(target);
    }
    // Unreadable entries or ones outside the image cost a single anomaly for the whole table,
    // however many there are.
    if (outside && !anomaly())
        return false;
    return false;
}

// Without a range check in front, the run of relocated dwords may go on into what follows: a
// table ends where another table or a function starts, or at an entry that is not code.
void MethodScan::endAtOtherObjects(std::uint32_t table, int& first, int& end) const
{
    const std::uint32_t base = m_file->getImageBase32();
    auto entryAddress = [&](int i) -> std::optional<std::uint32_t> {
        const std::int64_t address = std::int64_t(table) + 4 * std::int64_t(i);
        if (address < 0 || address > 0xFFFFFFFBll)
            return std::nullopt;
        return static_cast<std::uint32_t>(address);
    };
    auto isCase = [&](std::uint32_t address) {
        std::uint32_t value = 0;
        if (asKindOf<MethodPE>(m_file->getMethodAt(address)) || !m_file->readDword(address, value))
            return false;
        return m_file->isCodeAddress(value - base);
    };
    // Index 0 may be marked as the start of a table, because it is this one's, so that test begins
    // at 1. The first entry that fails becomes the exclusive end.
    for (int i = std::max(first, 0); i < end; ++i) {
        const auto address = entryAddress(i);
        if (!address || (i > 0 && m_file->isIndexedTableStart(*address)) || !isCase(*address)) {
            end = i;
            break;
        }
    }
    // Negative indexes occur when the address in the jump is not that of the first case. Walking
    // down, an entry that is no case sets first just above it: if -3 fails, first is -2.
    for (int i = -1; i >= first; --i) {
        const auto address = entryAddress(i);
        if (!address || !isCase(*address)) {
            first = i + 1;
            break;
        }
        // Entries below another table's start are that table's.
        if (m_file->isIndexedTableStart(*address)) {
            first = 0;
            break;
        }
    }
}

// Finds the run of relocated dwords that belongs to a table address, as indexes relative to it
// with an exclusive end. Both stay 0 if nothing is found. The address need not lie on the first
// entry, since a switch whose lowest case is 3 may point three entries before it.
void MethodScan::measureTable(std::uint32_t limit, std::uint32_t tableAddress, int& first, int& end) const
{
    first = end = 0;
    const std::int64_t a = tableAddress;
    const std::int64_t begin = start();
    const bool inside = a >= begin && a < begin + std::int64_t(methodSize());
    // B: the function's end when the table lies inside it; L only counts then.
    const std::int64_t b = inside ? begin + std::int64_t(methodSize()) : std::int64_t(1) << 32;
    const std::int64_t l = inside ? std::int64_t(limit) : 0;
    auto relocated = [&](std::int64_t address) {
        return address >= 0 && address + 4 <= (std::int64_t(1) << 32) &&
               m_file->hasRelocationAt(static_cast<std::uint32_t>(address));
    };

    // Forward: the first relocated dword at or after L, then its run.
    std::int64_t n = -1, e = -1;
    for (std::int64_t i = 0, skipped = 0;; ++i) {
        const std::int64_t address = a + 4 * i;
        if (address >= b || address + 4 > (std::int64_t(1) << 32))
            break;
        if (address >= l && relocated(address)) {
            n = i;
            break;
        }
        if (++skipped > 100)
            break;
    }
    // n is the first relocated index and e is one past the last of its run: entries 3 to 7 give n
    // = 3 and e = 8.
    if (n >= 0) {
        e = n;
        while (a + 4 * e < b && relocated(a + 4 * e))
            ++e;
    }

    // Backward: the nearest relocated dword below A, then its run down.
    std::int64_t c = 0, lowest = 0;
    for (std::int64_t k = 1; k <= 99; ++k) {
        const std::int64_t address = a - 4 * k;
        if (address < 0 || address >= b)
            break;
        if (relocated(address)) {
            c = -k;
            break;
        }
        // The search downwards stops once it is as far away as the run found ahead, so the nearer
        // run wins.
        if (address < l || (n >= 0 && n <= k))
            break;
    }
    if (c < 0) {
        lowest = c;
        while (relocated(a + 4 * (lowest - 1)))
            --lowest;
    }

    // The run below touches the table address. If index 0 is relocated too, both halves form one
    // table: entries -2 to 2 give first = -2 and end = 3.
    if (c == -1) {
        if (n == 0) {
            first = static_cast<int>(lowest);
            end = static_cast<int>(e);
        } else if (n < 0) {
            first = static_cast<int>(lowest);
            end = -1;
        } else {
            first = static_cast<int>(lowest);
            end = 0;
        }
        return;
    }
    // The run below is nearer than the one ahead, so it is taken as the table, up to and including
    // index c.
    if (c < 0 && n >= 0 && n > -c) {
        first = static_cast<int>(lowest);
        end = static_cast<int>(c + 1);
        return;
    }
    if (n >= 0) {
        first = static_cast<int>(n);
        end = static_cast<int>(e);
    }
}

// Tests whether an address looks like code by scanning a few instructions there in a method made
// for the purpose. It calls scan() and not run(), so no size, target or new method reaches the
// file.
bool MethodScan::probeJump(std::uint32_t address)
{
    // A probe does not start another one, which keeps branches in the tried code from nesting
    // probes without end.
    if (isProbe())
        return true;
    // A known object settles the question without decoding: a method is accepted and data is not.
    if (Object* found = m_file->getMethodAt(address))
        return asKindOf<MethodPE>(found) != nullptr;
    if (!m_probe) {
        m_probe = make<MethodPE>();
        // The scan takes its file from the method's owner, and scan() returns at once without a
        // file, so the owner must be set before the probe starts.
        m_probe->setOwner(m_file);
        m_probe->setName("CheckJump");
    }
    m_probe->setOffset(address);
    m_probe->setSize(kProbeBytes);
    MethodScan probe(m_probe.get());
    probe.m_limit = kProbeBytes;
    probe.m_maxCount = kProbeInstructions;
    probe.m_tolerant = 0;
    probe.scan();
    if (probe.isRejected())
        return false;
    // Good evidence at the target also speaks for the code that jumps there, so later anomalies
    // weigh less.
    if (probe.m_callCount > 0 || probe.m_score > 0)
        ++m_score;
    return true;
}

// --- RET ----------------------------------------------------------------------------------------

bool MethodScan::onReturn(const X86Decoder& d)
{
    // Only C2 and CA carry a 16-bit count of bytes to remove. The other forms of RET remove
    // nothing beyond the return address.
    const int n = (isOneByte(d, 0xC2) || isOneByte(d, 0xCA)) ? (d.m_immediate & 0xFFFF) : 0;
    if (n != 0 && n < kMaxRetPop)
        m_retPop = n;
    else if (n >= kMaxRetPop) {
        // A very large count is believed if the known parameters account for it. Otherwise it is
        // an anomaly, and m_retPop keeps its earlier value.
        if (n / 4 <= m_method->getParamCount())
            m_retPop = n;
        else if (!anomaly())
            return false;
    }
    // m_retPop must be set by now, because finish() derives the calling convention from it.
    finish();
    m_ended = kEndedByFlow;
    m_mayReturn = true;
    return false;
}

bool MethodScan::endWithoutReturn()
{
    // Counted so that run() can mark the function as not returning when no other path may return.
    ++m_noReturnEnds;
    m_ended = kEndedByFlow;
    return false;
}

bool MethodScan::neverReturns(const MethodPE* callee)
{
    if (!callee)
        return false;
    // The flag covers functions of the image that run() has already found not to return. Names are
    // compared for imports only, so a function of the image that happens to be called "exit" is
    // not affected.
    if (callee->getFlagsPE() & MethodPE::kNoReturn)
        return true;
    if (!asKindOf<MethodPEImport>(callee))
        return false;
    // The C runtime's and the system's exits, aborts and throws.
    static const std::unordered_set<std::string_view> kNames = {
        "exit",
        "_exit",
        "_Exit",
        "abort",
        "_assert",
        "_wassert",
        "__assert_func",
        "ExitProcess",
        "ExitThread",
        "FreeLibraryAndExitThread",
        "longjmp",
        "_longjmp",
        "__cxa_throw",
        "__cxa_rethrow",
        "_CxxThrowException",
        "_endthread",
        "_endthreadex",
        "__stack_chk_fail",
        "_invalid_parameter_noinfo_noreturn",
        "__report_gsfailure",
    };
    // The view points into this string, so the string has to stay alive until the comparisons are
    // done.
    const String text = callee->getName();
    const std::string_view name = text.view();
    // An import of a C++ runtime's throw helpers ("std::__throw_...") never comes back either.
    return kNames.count(name) > 0 ||
           (name.starts_with("_ZSt") && name.find("__throw_") != std::string_view::npos);
}

// Uses a RET to settle the function's calling convention and parameter count. The stack must be
// back at its entry depth; if it is not, the difference must be explained by a single callee of
// unknown signature, or nothing is concluded.
void MethodScan::finish()
{
    MethodPE* method = m_method.get();
    const std::int64_t s = m_stack;
    if (s != 0 || m_stackUnknown) {
        if (method->getCallType() != MethodPE::kCallUnknown || s < 0 || !deduceFromCallSites())
            return;
    }
    const int a0 = m_retPop / 4;
    const int b = getParameterSlots(method);
    const bool decorated = (method->getFlagsPE() & MethodPE::kUndecorated) != 0;
    const int type = method->getCallType();
    if (type == codemodel::MethodC::kCallStdcall || type == codemodel::MethodC::kCallThiscall) {
        int a = a0;
        if (decorated) {
            // The bytes removed by RET include the object pointer's slot, which is not a declared
            // parameter.
            if (m_hasThisSlot)
                --a;
        } else if (m_readsThis && type == codemodel::MethodC::kCallStdcall) {
            method->setCallType(codemodel::MethodC::kCallThiscall);
        }
        // The RET removes more slots than the parameters fill, and a String or Binary result
        // explains the rest: with 3 removed and 2 known, one hidden argument is booked.
        if (b < a && (method->getFlagsPE() & MethodPE::kReturnTypeFinal) &&
            isHiddenResult(method->getReturnType()))
            setHiddenCount(method, a - b);
        return;
    }
    if (type != MethodPE::kCallUnknown)
        return;
    const int a = a0;
    // Bytes removed by the callee mean stdcall, or thiscall if ECX was read before being set. RET
    // 8 with one known slot gives a = 2 and b = 1, so one parameter is added and the list becomes
    // final. If more slots were read than are removed, the list stays open.
    if (a > 0) {
        method->setCallType(m_readsThis ? codemodel::MethodC::kCallThiscall
                                        : codemodel::MethodC::kCallStdcall);
        if (b < a) {
            ensureParameters(method, method->getParamCount() + (a - b));
            method->setFlagsPE(method->getFlagsPE() | MethodPE::kParametersFinal);
        } else if (b == a) {
            method->setFlagsPE(method->getFlagsPE() | MethodPE::kParametersFinal);
        }
    } else if (b > 0) {
        // Arguments are used but not removed, so the caller must do it. Without either sign the
        // type stays unknown, because a function without arguments looks the same in both
        // conventions.
        method->setCallType(codemodel::MethodC::kCallCdecl);
    }
}

// Explains a depth left over at RET by callees that removed their own arguments, and writes that
// back to them. It returns true if the function's own RET may then be evaluated.
bool MethodScan::deduceFromCallSites()
{
    const std::int64_t s = m_stack;
    std::int64_t d = s / 4;
    // True if nothing was ever popped and the whole depth consists of pushes. For PUSH, PUSH,
    // CALL, RET the depth is 8, so d = 2 = 2 - 0: the callee must have removed both.
    const bool f = d == m_pushes - m_pops && m_pops == 0 && m_pushes != 0;
    int counted = 0;
    MethodCallData* remembered = nullptr;
    for (const Ref<Object>& entry : *m_callSites) {
        auto* site = static_cast<MethodCallData*>(entry.get());
        MethodPE* callee = site->m_callee.get();
        // A callee whose convention and signature are known has already been booked in
        // recordCallSite() and cannot be the cause.
        if (callee && callee->getCallType() != MethodPE::kCallUnknown && signatureSettled(callee))
            continue;
        ++counted;
        if (callee && !remembered)
            remembered = site;
        if (f && callee && (callee->getFlagsPE() & MethodPE::kParametersFinal) == 0) {
            std::int64_t pushes = site->m_pushesSince;
            if ((callee->getFlagsPE() & MethodPE::kReturnTypeFinal) &&
                isHiddenResult(callee->getReturnType())) {
                setHiddenCount(callee, (callee->getFlagsPE() & MethodPE::kHiddenArgumentMask) + 1);
                // The slot for the hidden result was pushed too but is no parameter, so it comes
                // off the count.
                --pushes;
            }
            callee->setCallType(codemodel::MethodC::kCallStdcall);
            callee->setFlagsPE(callee->getFlagsPE() | MethodPE::kParametersFinal);
            ensureParameters(callee, pushes);
        }
    }
    // With several unsettled calls the difference cannot be assigned to one of them, and with none
    // there is nobody to explain it.
    if (counted != 1)
        return false;
    if (f || !remembered || !remembered->m_callee->isKindOf(&MethodPEImport::staticClass()))
        return true;
    MethodPE* import = remembered->m_callee.get();
    if (import->getFlagsPE() & MethodPE::kUndecorated)
        return false;
    // The known depth balances, so it says nothing of the argument count. If the pushes and pops
    // before the call were equal as well, the overall surplus of pushes is used. A d of -1 means
    // no conclusion, and the import is left as it is.
    if (d == 0) {
        if (remembered->m_pushesSince == remembered->m_popsSince) {
            d = m_pushes - m_pops;
            if (d == 0)
                d = -1;
        } else {
            d = -1;
        }
    }
    if (import->getCallType() == MethodPE::kCallUnknown && d >= 0) {
        import->setCallType(s == 0 ? codemodel::MethodC::kCallCdecl : codemodel::MethodC::kCallStdcall);
        import->setFlagsPE(import->getFlagsPE() | MethodPE::kParametersFinal);
        ensureParameters(import, d);
    }
    return true;
}

} // namespace olv::native

// Instantiates the class record explicitly, so that its code for MethodCallData is compiled in
// this source file.
template class olv::ClassRecord<olv::native::MethodCallData>;
