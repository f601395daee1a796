// CommandMap: the table from command id to a member operation of a handler, through which
// handlers answer getCommandState (1 for the ids they hold) and run doCommand.
#pragma once

#include "app/actions/ActionContext.h"

#include <unordered_map>

namespace olv::app {

template <class T>
class CommandMap {
public:
    using Operation = void (T::*)(ActionContext&);

    void setTarget(T* target) { m_target = target; }
    T* getTarget() const { return m_target; }

    // Enters or replaces the operation of the id.
    void put(int id, Operation operation) { m_entries[id] = operation; }
    bool contains(int id) const { return m_entries.contains(id); }

    // False when the id has no entry. Otherwise the operation runs on the target (when there
    // is one) and the command counts as handled whatever the operation did.
    bool invoke(int id, ActionContext& context) const
    {
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            return false;
        if (m_target)
            (m_target->*(it->second))(context);
        context.setHandled();
        return true;
    }

private:
    T* m_target = nullptr;
    std::unordered_map<int, Operation> m_entries;
};

} // namespace olv::app
