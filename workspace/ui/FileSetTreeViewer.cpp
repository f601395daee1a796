/*
 * Shows folders and files as a tree that reads the disk as its nodes are opened. setRoot gives the
 * tree either the global disk list or a root folder, which shares the viewer's file-set type and
 * so its extensions. canExpand answers for a folder whose node has no items yet, and addChildItems
 * refreshes such a folder before the base class adds its items. showViewerLocation relies on this,
 * opening one level after another until the wanted folder has a node.
 */
#include "workspace/ui/FileSetTreeViewer.h"

#include "workspace/RootFileSets.h"

#include <deque>

namespace olv::workspace {

FileSetTreeViewer::FileSetTreeViewer() : m_fileSetType(make<DirFileSetType>()) {}

bool FileSetTreeViewer::setRoot(const String& rootPath, const String& filter)
{
    setObject(nullptr);
    int start = 0;
    // The filter "java;;cpp" adds two extensions: an empty part has its end equal to its start and
    // is skipped, and an empty filter adds none.
    while (start <= filter.length()) {
        int end = filter.indexOf(';', start);
        if (end < 0)
            end = filter.length();
        if (end > start)
            m_fileSetType->addFileType(filter.substring(start, end));
        start = end + 1;
    }
    if (rootPath.isEmpty())
        setObject(DiskVolumes::getGlobal());
    else
        setObject(make<RootFileSet>(rootPath, m_fileSetType).get());
    return true;
}

bool FileSetTreeViewer::acceptsObject(Object* object)
{
    if (dynamic_cast<DataFile*>(object))
        return m_showFiles;
    return ObjectTreeViewer::acceptsObject(object);
}

bool FileSetTreeViewer::canExpand(ui::TreeItem item)
{
    ui::ITree* tree = getTree();
    if (auto* set = dynamic_cast<FileSet*>(tree && item ? tree->getItemObject(item) : nullptr))
        return tree->hasChildren(item) || set->hasChildren();
    return ObjectTreeViewer::canExpand(item);
}

bool FileSetTreeViewer::addChildItems(ui::TreeItem item)
{
    ui::ITree* tree = getTree();
    if (tree && item && !tree->hasChildren(item))
        if (auto* set = dynamic_cast<FileSet*>(tree->getItemObject(item)))
            set->refresh();
    return ObjectTreeViewer::addChildItems(item);
}

void FileSetTreeViewer::showViewerLocation(Object* location)
{
    FileSet* target = nullptr;
    if (auto* file = dynamic_cast<DataFile*>(location))
        target = file->getParent();
    else
        target = dynamic_cast<FileSet*>(location);
    ui::ITree* tree = getTree();
    ui::ITreeControl* control = getTreeControl();
    if (!target || !tree || !control || tree->getChildCount(nullptr) == 0)
        return;
    Object* root = getObject();
    std::deque<FileSet*> chain;
    // Walks up from the target, so the chain runs from the root's child down to the target. It is
    // empty for the root itself; a folder outside the root ends at null and leaves the selection
    // alone.
    for (FileSet* set = target; set != root; set = set->getParent()) {
        if (!set)
            return;
        chain.push_front(set);
    }
    ui::TreeItem item = tree->getChild(nullptr, 0);
    if (!control->isExpanded(item))
        control->expandItem(item);
    for (FileSet* set : chain) {
        ui::TreeItem found = nullptr;
        for (int i = 0; i < tree->getChildCount(item) && !found; ++i)
            if (tree->getItemObject(tree->getChild(item, i)) == set)
                found = tree->getChild(item, i);
        if (!found)
            return;
        item = found;
        // A folder that was asked for is selected but not opened; for a file, its folder is opened
        // as well.
        if (set == location)
            break;
        control->expandItem(item);
    }
    control->selectItem(item);
    control->ensureVisible(item);
}

void FileSetTreeViewer::registerClass()
{
    static const RegisterIIDHelper name{IDirectoryCtrl::s_interfaceName, IDirectoryCtrl::IID};
    (void)name;
    olv::registerClass<FileSetTreeViewer>();
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::FileSetTreeViewer>;
