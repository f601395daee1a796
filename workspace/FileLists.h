// The workspace's "Recent Files" and "Modified Files" nodes: object vectors that tell their
// listeners of every entry added or removed.
#pragma once

#include "platform/runtime/Collections.h"

#include <unordered_map>
#include <vector>

namespace olv::workspace {

class ObjectVectorListener : public Interface {
public:
    static constexpr Guid IID = Guid::parse("0a1e0002-7b21-4c55-8f10-5e1d00000001");
    static constexpr const char* s_interfaceName = "ObjectVectorListener";
    virtual void itemAdded(ObjectVector* list, int index) = 0;
    virtual void itemRemoved(ObjectVector* list, int index) = 0;
};

// A vector of objects with listeners, the base of both lists.
class NotifyingVector : public Extends<NotifyingVector, ObjectVector> {
public:
    static constexpr const char* s_className = "NotifyingVector";
    using Extends::Extends;
    void addListener(const Ref<ObjectVectorListener>& listener) { m_listeners.push_back(listener); }
    void removeListener(const ObjectVectorListener* listener);

protected:
    void notifyAdded(int index);
    void notifyRemoved(int index);

private:
    std::vector<Ref<ObjectVectorListener>> m_listeners;
};

// Files in the order they were shown. The list keeps the newest kMaxEntries: older entries
// leave it, so that a long session does not hold every file it ever showed. A listed file's
// tree is kept with it (files know their folders only weakly), so that the entry still reaches
// its storage after the viewer that showed the tree is gone.
class RecentFiles : public Extends<RecentFiles, NotifyingVector> {
public:
    static constexpr const char* s_className = "RecentFiles";
    static constexpr int kMaxEntries = 100;
    RecentFiles() : Extends("Recent Files") {}

    // False when the object (by identity) is listed already.
    bool add(const Ref<Object>& item);
    void remove(const Object* item);

private:
    void forget(const Object* item);
    std::unordered_map<const Object*, Ref<Object>> m_trees;
};

// Files with unsaved edits, each paired with an object of its editor (the text).
class ModifiedFiles : public Extends<ModifiedFiles, NotifyingVector> {
public:
    static constexpr const char* s_className = "ModifiedFiles";
    ModifiedFiles() : Extends("Modified Files") {}

    // False, and the pairing unchanged, when the file is listed already.
    bool add(const Ref<Object>& file, const Ref<Object>& text);
    Object* getTextData(const Object* file) const;
    void remove(const Object* file);
    void removeAt(int index);

private:
    ObjectGroup m_texts;
};

// Pairs two objects; no part of the system creates it, but files that name the class load.
class ModifiedFileObject : public Extends<ModifiedFileObject, DataObject> {
public:
    static constexpr const char* s_className = "ModifiedFileObject";
    Ref<Object> m_first;
    Ref<Object> m_second;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::NotifyingVector>;
extern template class olv::ClassRecord<olv::workspace::RecentFiles>;
extern template class olv::ClassRecord<olv::workspace::ModifiedFiles>;
extern template class olv::ClassRecord<olv::workspace::ModifiedFileObject>;
