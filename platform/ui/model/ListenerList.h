// Listeners registered with a component. The list does not keep its listeners alive: a
// listener is usually implemented by the object that owns the component, and a held
// reference would keep both alive forever. A listener whose object is gone is skipped.
#pragma once

#include "platform/runtime/Object.h"

#include <algorithm>
#include <vector>

namespace olv::ui {

// A listener being told something, kept alive for the call when it is counted.
template <class I>
struct LiveListener {
    I* listener;
    Ref<Object> hold;
    I* operator->() const { return listener; }
    I& operator*() const { return *listener; }
    I* get() const { return listener; }
};

template <class I>
class ListenerList {
public:
    void add(I* listener)
    {
        if (!listener || contains(listener))
            return;
        m_entries.push_back({listener, Weak<Object>(objectOf(listener))});
    }
    void remove(I* listener)
    {
        std::erase_if(m_entries, [&](const Entry& e) { return e.listener == listener; });
    }
    bool contains(I* listener) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.listener == listener; });
    }
    bool isEmpty() const { return live().empty(); }
    void clear() { m_entries.clear(); }

    // The listeners still alive, each held for the duration of a notification, so that a
    // listener may remove itself (or others) while it is told.
    std::vector<LiveListener<I>> live() const
    {
        std::vector<LiveListener<I>> out;
        for (const Entry& e : m_entries)
            if (Object* o = e.object.get())
                out.push_back({e.listener, keepAlive(o)});
        return out;
    }
    template <class F>
    void forEach(F&& f) const
    {
        for (const LiveListener<I>& l : live())
            f(*l);
    }

private:
    struct Entry {
        I* listener;
        Weak<Object> object;
    };
    std::vector<Entry> m_entries;
};

} // namespace olv::ui

namespace olv::ui {

// One callback interface held like a listener: without a reference, reading as none once
// the object behind it is gone.
template <class I>
class WeakInterface {
public:
    WeakInterface() = default;
    WeakInterface(I* i) : m_interface(i), m_object(objectOf(i)) {}
    I* get() const { return m_object ? m_interface : nullptr; }
    I* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    I* m_interface = nullptr;
    Weak<Object> m_object;
};

} // namespace olv::ui
