/*
 * Works out, as bit masks, which general registers still hold a wanted value after a label or a
 * statement. The constructor flattens the statement tree into m_steps and indexes labels, goto
 * targets and statements by position. liveAt and liveAfter look up such a position and hand it to
 * walkFrom, which scans forward from there. A goto met on the way calls back into liveAt, so label
 * results are kept in m_live and m_nesting bounds the recursion. The steps are raw pointers, so
 * the statements must outlive the object.
 */
#include "native/RegisterLiveness.h"

#include "native/DecompilerNodes.h"
#include "native/X86Registers.h"

#include "codemodel/KeywordExpressionStatements.h"
#include "parsing/CodeKeywordTables.h"

#include <algorithm>

namespace olv::native {

using codemodel::ExpressionC;

namespace {

// Bodies and steps past these are not walked: a function nested deeper or longer is read
// as one whose registers are all read.
constexpr int kMaxDepth = 256;
constexpr int kMaxSteps = 200000;
constexpr int kMaxNesting = 32;

constexpr unsigned kCallClobbers = 0x7; // EAX, ECX, EDX

unsigned bitOf(int regId)
{
    if (regId >= reg::kGeneral32 && regId < reg::kGeneral32 + 8)
        return 1u << (regId - reg::kGeneral32);
    if (regId >= reg::kGeneral16 && regId < reg::kGeneral32)
        return 1u << (regId - reg::kGeneral16);
    // Byte registers 4 to 7 are AH, CH, DH and BH, parts of registers 0 to 3: AH gives 4 & 3 = 0,
    // the bit of EAX.
    if (regId >= reg::kGeneral8 && regId < reg::kGeneral16)
        return 1u << (regId & 3);
    return 0;
}

unsigned readsOf(const Object* e, int depth)
{
    if (!e || depth > kMaxDepth)
        return 0;
    if (auto* r = asKindOf<RegisterIdentifierC>(e))
        return bitOf(r->getRegisterId());
    if (auto* memory = asKindOf<IndirectIdentifierC>(e))
        return bitOf(memory->getRegisterId());
    if (auto* b = asKindOf<codemodel::BinaryExpressionC>(e))
        return readsOf(b->getLeft(), depth + 1) | readsOf(b->getRight(), depth + 1);
    if (auto* u = asKindOf<codemodel::UnaryExpressionC>(e))
        return readsOf(u->getExpression(), depth + 1);
    unsigned reads = 0;
    if (auto* element = asKindOf<codemodel::ArrayElementC>(e)) {
        reads = readsOf(element->getObject(), depth + 1);
        if (const ObjectGroup* indexes = element->getIndexes())
            for (const Ref<Object>& index : indexes->items())
                reads |= readsOf(index.get(), depth + 1);
        return reads;
    }
    if (auto* call = asKindOf<codemodel::CallExpressionC>(e)) {
        if (const ObjectGroup* params = call->getParams())
            for (const Ref<Object>& param : params->items())
                reads |= readsOf(param.get(), depth + 1);
        if (auto* object = asKindOf<codemodel::ObjectCallC>(e))
            reads |= readsOf(object->getObject(), depth + 1);
        if (auto* viaAddress = asKindOf<AddressCallC>(e))
            reads |= readsOf(viaAddress->getAddress(), depth + 1);
        if (auto* viaRegister = asKindOf<RegisterCallC>(e))
            reads |= readsOf(viaRegister->getAddress(), depth + 1);
    }
    return reads;
}

} // namespace

unsigned RegisterLiveness::readsOf(const Object* expression)
{
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // recursive helper.
    return native::readsOf(expression, 0);
}

RegisterLiveness::RegisterLiveness(const VectorObject& statements, const MethodPE* method)
{
    // Also a function without a known return type returns what it leaves in EAX.
    const TypeBase* type = method ? method->getReturnType() : nullptr;
    m_returnsValue = !type || (type->getBasicKind() != BasicType::Void && type->getName() != "void");
    flatten(statements, 0, kMaxSteps);
}

void RegisterLiveness::flatten(const VectorObject& statements, int depth, int budget)
{
    for (const Ref<Object>& item : statements.items()) {
        if (static_cast<int>(m_steps.size()) >= budget || depth > kMaxDepth)
            return;
        const Object* s = item.get();
        if (auto* group = asKindOf<AsmCodeVector>(s)) {
            // A group is no step of its own: its statements join at the same depth. Asked about
            // the group itself, liveAfter finds no step and gives kAll.
            flatten(*group, depth, budget);
            continue;
        }
        if (auto* label = asKindOf<codemodel::LabelStatementC>(s)) {
            std::string text = label->tokenToString(label->getLabel()).str();
            // A goto is also a kind of label statement, so it is told apart here. For a label text
            // that occurs twice, emplace keeps the first position.
            if (asKindOf<codemodel::GotoStatementC>(s))
                m_targets.insert(std::move(text));
            else
                m_labels.emplace(std::move(text), m_steps.size());
        }
        m_stepOf.emplace(s, m_steps.size());
        // The step goes in before its nested ones. liveAfter relies on this order to find where a
        // statement's body ends.
        m_steps.push_back({s, depth});
        if (auto* conditional = asKindOf<codemodel::ConditionalC>(s)) {
            const codemodel::ObjectBlock* body = conditional->getCode();
            if (const ObjectGroup* children = conditional->getObjects())
                flatten(*children, depth + 1, budget);
            if (body && body->getObjects())
                flatten(*body->getObjects(), depth + 1, budget);
        }
    }
}

unsigned RegisterLiveness::liveAt(const String& label)
{
    const std::string key = label.str();
    if (auto known = m_live.find(key); known != m_live.end())
        return known->second;
    auto at = m_labels.find(key);
    if (at == m_labels.end() || m_nesting >= kMaxNesting)
        return kAll;
    // A walk that comes back to this label adds nothing the walk itself does not find.
    m_live[key] = 0;
    ++m_nesting;
    const unsigned live = walkFrom(at->second, m_steps[at->second].depth);
    --m_nesting;
    m_live[key] = live;
    return live;
}

unsigned RegisterLiveness::liveAfter(const Object* statement)
{
    auto at = m_stepOf.find(statement);
    if (at == m_stepOf.end())
        return kAll;
    const int depth = m_steps[at->second].depth;
    std::size_t last = at->second;
    // With an if at step 5 of depth 1, its body at steps 6 and 7 of depth 2 and step 8 back at
    // depth 1, last ends at 7 and the walk begins at 8.
    while (last + 1 < m_steps.size() && m_steps[last + 1].depth > depth)
        ++last;
    return walkFrom(last, depth);
}

unsigned RegisterLiveness::walkFrom(std::size_t index, int depth) const
{
    unsigned settled = 0;
    unsigned live = 0;
    int minDepth = depth;
    const std::size_t end = std::min(m_steps.size(), index + 1 + kWalkLimit);
    // settled holds the registers whose answer is fixed, by a read or by a certain write. Reads
    // must be reported before the same step's writes: EAX = EAX + ECX first puts 0x3 in live, then
    // settles EAX as written.
    auto read = [&](unsigned bits) {
        live |= bits & ~settled;
        settled |= bits;
    };
    for (std::size_t i = index + 1; i < end; ++i) {
        const Object* s = m_steps[i].statement;
        minDepth = std::min(minDepth, m_steps[i].depth);
        // A step deeper than the smallest depth met so far may be skipped. From a label at depth
        // 1, steps at depth 1 are definite until one at depth 0 lowers minDepth; a later body at
        // depth 1 is then not.
        const bool definite = m_steps[i].depth == minDepth;
        unsigned writes = 0;
        if (asKindOf<GotoMethodPE>(s)) {
            if (definite)
                return live;
        } else if (auto* jump = asKindOf<codemodel::GotoStatementC>(s)) {
            // The registers the target reads are counted by the caller of liveAt: here only
            // whether the walk goes on.
            const unsigned target =
                const_cast<RegisterLiveness*>(this)->liveAt(jump->tokenToString(jump->getLabel()));
            read(target);
            if (definite)
                return live;
        } else if (asKindOf<codemodel::LabelStatementC>(s)) {
        } else if (asKindOf<codemodel::ReturnStatementC>(s)) {
            read(m_returnsValue ? 1u : 0u);
            // A return in a body that may be skipped ends just that path, so the walk goes on for
            // the one around it.
            if (definite)
                return live;
        } else if (auto* assignment = asKindOf<codemodel::AssignmentExpressionC>(s)) {
            const ExpressionC* left = assignment->getLeft();
            read(readsOf(assignment->getRight()));
            auto* target = asKindOf<RegisterIdentifierC>(left);
            const int id = target ? target->getRegisterId() : -1;
            // A plain assignment to a 32-bit register replaces the whole old value. AL = 1 keeps
            // the upper bits and EAX += 1 uses the old value, so there the left side counts as
            // read.
            const bool whole = id >= reg::kGeneral32 && id < reg::kGeneral32 + 8 &&
                               assignment->getOperator().getId() == parsing::kOpAssign;
            if (!whole)
                read(readsOf(left));
            // The call loses ECX and EDX even when its result goes elsewhere: ESI = f() writes 0x7
            // | 0x40 = 0x47.
            if (asKindOf<codemodel::CallExpressionC>(assignment->getRight()))
                writes |= kCallClobbers;
            if (whole)
                writes |= bitOf(id);
        } else if (asKindOf<codemodel::CallExpressionC>(s)) {
            read(readsOf(s));
            writes = kCallClobbers;
        } else if (auto* push = asKindOf<PushAsm>(s)) {
            read(readsOf(push->getObject()));
        } else if (auto* pop = asKindOf<PopAsm>(s)) {
            if (auto* r = asKindOf<RegisterIdentifierC>(pop->getObject());
                r && r->getRegisterId() >= reg::kGeneral32)
                writes = bitOf(r->getRegisterId());
        } else if (auto* conditional = asKindOf<codemodel::ConditionalC>(s)) {
            read(readsOf(conditional->getCondition()));
        } else if (asKindOf<x86::Call>(s)) {
            writes = kCallClobbers;
        } else if (asKindOf<ExpressionC>(s)) {
            read(readsOf(s));
        }
        // A write that may be skipped settles nothing: after if (c) ECX = 1, a read of ECX still
        // puts 0x2 in live.
        if (definite)
            settled |= writes;
        if (settled == kAll)
            return live;
    }
    // Past the walk's limit nothing is known.
    return end < m_steps.size() ? live | (kAll & ~settled) : live;
}

} // namespace olv::native
