/*
 * Keeps the recent and the modified files as vectors that tell listeners about a change after it
 * is made. Entries are found by identity, not by name, and an object already listed is refused.
 */
#include "workspace/FileLists.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include <algorithm>

namespace olv::workspace {

void NotifyingVector::removeListener(const ObjectVectorListener* listener)
{
    std::erase_if(m_listeners, [&](const Ref<ObjectVectorListener>& l) { return l.get() == listener; });
}

void NotifyingVector::notifyAdded(int index)
{
    // A copy: a listener may remove itself while being told.
    const auto listeners = m_listeners;
    // The copy also holds the listeners, so one removed during the round stays alive and is still
    // told.
    for (const auto& l : listeners)
        l->itemAdded(this, index);
}

void NotifyingVector::notifyRemoved(int index)
{
    const auto listeners = m_listeners;
    for (const auto& l : listeners)
        l->itemRemoved(this, index);
}

bool RecentFiles::add(const Ref<Object>& item)
{
    if (indexOf(item.get()) >= 0)
        return false;
    // Files hold their folders weakly, so the root is kept here under the file's address until
    // forget drops it.
    if (auto* file = dynamic_cast<DataFile*>(item.get()))
        if (FileSet* root = file->getRootFileSet())
            m_trees[item.get()] = root;
    VectorObject::add(item);
    notifyAdded(size() - 1);
    // The 101st entry is announced at index 100 first; then index 0 leaves and the others move
    // down by one.
    while (size() > kMaxEntries) {
        // Has to come before the removal, after which get(0) is the next entry.
        forget(get(0));
        VectorObject::remove(0);
        notifyRemoved(0);
    }
    return true;
}

void RecentFiles::remove(const Object* item)
{
    const int index = indexOf(item);
    if (index < 0)
        return;
    forget(item);
    VectorObject::remove(index);
    notifyRemoved(index);
}

void RecentFiles::forget(const Object* item)
{
    m_trees.erase(item);
}

bool ModifiedFiles::add(const Ref<Object>& file, const Ref<Object>& text)
{
    if (indexOf(file.get()) >= 0)
        return false;
    VectorObject::add(file);
    // Texts are paired with files by index, so both lists must grow and shrink together.
    m_texts.add(text);
    notifyAdded(size() - 1);
    return true;
}

Object* ModifiedFiles::getTextData(const Object* file) const
{
    const int index = indexOf(file);
    return index < 0 ? nullptr : m_texts.get(index);
}

void ModifiedFiles::remove(const Object* file)
{
    const int index = indexOf(file);
    if (index >= 0)
        removeAt(index);
}

void ModifiedFiles::removeAt(int index)
{
    VectorObject::remove(index);
    m_texts.remove(index);
    // Told only when both lists have lost the entry, so a listener that calls getTextData sees
    // matching pairs.
    notifyRemoved(index);
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::NotifyingVector>;
template class olv::ClassRecord<olv::workspace::RecentFiles>;
template class olv::ClassRecord<olv::workspace::ModifiedFiles>;
template class olv::ClassRecord<olv::workspace::ModifiedFileObject>;
