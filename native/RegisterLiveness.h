// Which general registers the decoded statements of a function may read, from a label on,
// before they write them: only those need to be in their variables where paths meet at that
// label. The statements are walked in order as one sequence, bodies of ifs and elses included;
// a write counts only outside such a body, a goto ends the walk with every register not yet
// settled counted as read, and a long walk gives up the same way.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Collections.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olv::codemodel {
class ExpressionC;
}

namespace olv::native {

class MethodPE;

class RegisterLiveness {
public:
    // One bit per register, EAX (bit 0) to EDI (bit 7).
    static constexpr unsigned kAll = 0xFF;
    // Statements a walk from one label looks at before it counts every register as read.
    static constexpr int kWalkLimit = 4096;

    RegisterLiveness(const VectorObject& statements, const MethodPE* method);

    // The registers read after the label (its text) before they are written; all of them for
    // a label the statements do not hold.
    unsigned liveAt(const String& label);

    // The registers read before they are written after the statement and everything nested
    // in it; all of them for a statement the walk does not hold.
    unsigned liveAfter(const Object* statement);

    // Whether some goto of the statements goes to the label: other labels join no paths.
    bool isJumpedTo(const String& label) const { return m_targets.count(label.str()) > 0; }
    // Whether the statements hold the label (also one in a handler's block decoded inline).
    bool holdsLabel(const String& label) const { return m_labels.count(label.str()) > 0; }

    // The registers read by the expression (a byte or word register reads its full register).
    static unsigned readsOf(const Object* expression);

private:
    struct Step {
        const Object* statement;
        int depth;
    };
    void flatten(const VectorObject& statements, int depth, int budget);
    // From the step after `index` on, starting at that nesting depth.
    unsigned walkFrom(std::size_t index, int depth) const;

    std::vector<Step> m_steps;
    std::unordered_map<std::string, std::size_t> m_labels;
    std::unordered_map<std::string, unsigned> m_live;
    std::unordered_set<std::string> m_targets;
    std::unordered_map<const Object*, std::size_t> m_stepOf;
    bool m_returnsValue = false;
    // Labels whose walks are under way through gotos: past a few, a label counts as reading all.
    int m_nesting = 0;
};

} // namespace olv::native
