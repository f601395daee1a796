/*
 * Walks a folder tree once and gathers the files that includeFile accepts into one flat list. The
 * first getChildren call starts the walk and sets m_loaded; until then hasChildren answers true
 * without looking.
 */
#include "workspace/DataFileCollection.h"

#include "platform/runtime/CodeModule.h"

namespace olv::workspace {

DataFileCollection::DataFileCollection() : m_items(make<VectorObject>()) {}

DataFileCollection::DataFileCollection(FileSet* root, bool recursive)
    : m_items(make<VectorObject>()), m_root(root), m_recursive(recursive ? 1 : 0)
{}

DataFileCollection::DataFileCollection(FileSet* root, bool recursive, String title)
    : DataFileCollection(root, recursive)
{
    m_title = std::move(title);
}

const String& DataFileCollection::noWorkFileTitle()
{
    static const String title("Files with no work file");
    return title;
}

const String& DataFileCollection::corruptArchiveTitle()
{
    static const String title("Files with corrupt archive");
    return title;
}

String DataFileCollection::toString() const
{
    if (m_loaded && m_items->size() > 0)
        return m_title + " (" + String::valueOf(m_items->size()) + ")";
    return m_title;
}

void DataFileCollection::addItem(Ref<Object> item)
{
    m_items->add(std::move(item));
    // Marks the list as filled, so getChildren returns these items and does not walk the tree.
    m_loaded = 1;
}

bool DataFileCollection::hasChildren()
{
    return !m_loaded || m_items->size() > 0;
}

Ref<VectorObject> DataFileCollection::getChildren()
{
    if (!m_loaded) {
        const WaitCursor wait;
        // Without a root the list stays empty but still counts as loaded.
        if (m_root)
            collect(m_root.get());
        m_loaded = 1;
    }
    return m_items;
}

void DataFileCollection::collect(FileSet* set)
{
    // getFiles and getFileSets load a folder's children on request, so the walk can read storage;
    // hence the wait cursor in getChildren.
    if (LinkedListObject* files = set->getFiles())
        for (const Ref<Object>& file : *files)
            if (includeFile(static_cast<DataFile*>(file.get())))
                m_items->add(file);
    // The folder's own files are in by now; only its subfolders are left out.
    if (!m_recursive)
        return;
    if (LinkedListObject* sets = set->getFileSets())
        for (const Ref<Object>& child : *sets)
            collect(static_cast<FileSet*>(child.get()));
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::DataFileCollection>;
