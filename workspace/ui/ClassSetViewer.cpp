/*
 * Fills a tree view with the inheritance among classes and runs the popup menu that controls what
 * is collected. Most switches are fields of the class set; recursion is kept as the context flag
 * of the object actions. A command changes its switch and reloads the object. The general viewer
 * shows what the class set finds for the object, while the source viewer walks a folder, parses
 * its files into an index, resolves it and then shows statistics and top nodes.
 */
#include "workspace/ui/ClassSetViewer.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"
#include "workspace/FileType.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectDependenciesUI.h"
#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/CodeModule.h"

namespace olv::workspace {

DataClassSetViewer::DataClassSetViewer() : m_classSet(make<DataClassSet>())
{
    m_collectionExpansion = false;
    m_expandOnShow = false;
}

// Maps a command to the field it controls, so that showing a check mark and flipping the switch
// cannot disagree. Null means the command is no such switch; that includes kRecurse, which is kept
// elsewhere. The pointer leads into the class set and must not outlive it.
bool* DataClassSetViewer::switchOf(int id)
{
    switch (id) {
    case kIncludeVariables:
        return &m_classSet->includeVariables;
    case kIncludeMethodParameters:
        return &m_classSet->includeMethodParameters;
    case kShowInterfaces:
        return &m_classSet->showInterfaces;
    case kShowIncludeFiles:
        return &m_classSet->showIncludeFiles;
    default:
        return nullptr;
    }
}

Ref<ui::Menu> DataClassSetViewer::getViewerPopupMenu()
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addCheckItem(menu.get(), kRecurse, "Recurse");
    ui::MenuHelper::addCheckItem(menu.get(), kIncludeVariables, "Include Variables");
    ui::MenuHelper::addCheckItem(menu.get(), kIncludeMethodParameters, "Include Method Parameters");
    ui::MenuHelper::addCheckItem(menu.get(), kShowInterfaces, "Show Interfaces");
    ui::MenuHelper::addCheckItem(menu.get(), kShowIncludeFiles, "Show Include Files");
    ui::MenuHelper::addItem(menu.get(), kRefresh, "Refresh");
    ui::MenuHelper::addSeparator(menu.get());
    ui::MenuHelper::addItem(menu.get(), kOptions, "Options...");
    ui::MenuHelper::addSeparator(menu.get());
    // States are set once all items exist. A new command has to be added to this list as well, or
    // its item never gets its state here.
    for (int id : {kRecurse, kIncludeVariables, kIncludeMethodParameters, kShowInterfaces, kShowIncludeFiles,
                   kRefresh, kOptions})
        ui::MenuHelper::setState(menu.get(), id, getViewerCommandState(id));
    return menu;
}

int DataClassSetViewer::getViewerCommandState(int id)
{
    if (id == kOptions)
        return ui::STATE_DISABLED;
    if (id == kRefresh)
        return ui::STATE_ENABLED;
    if (id == kRecurse) {
        app::ObjectActions* actions = getObjectActions();
        // Without object actions there is no flag to read, so the item shows as enabled but not
        // checked.
        return actions && actions->getContextFlag() ? ui::STATE_CHECKED : ui::STATE_ENABLED;
    }
    const bool* on = switchOf(id);
    // An id that is neither handled above nor a switch gives 0.
    return on ? (*on ? ui::STATE_CHECKED : ui::STATE_ENABLED) : 0;
}

// Returns true for a command it handled, always after a reload. kOptions and unknown ids return
// false and change nothing.
bool DataClassSetViewer::doViewerCommand(int id)
{
    if (id == kRecurse) {
        // Without object actions nothing is flipped, but the command still counts as handled and
        // reloads.
        if (app::ObjectActions* actions = getObjectActions())
            actions->setContextFlag(actions->getContextFlag() ? 0 : 1);
    } else if (bool* on = switchOf(id)) {
        *on = !*on;
    } else if (id != kRefresh) {
        return false;
    }
    // Stays in place until the function returns, so it spans the whole reload.
    WaitCursor wait;
    reloadObject();
    return true;
}

void DataClassSetViewer::setViewerObjectActions(app::ObjectActions* actions)
{
    ObjectTreeViewer::setViewerObjectActions(actions);
    app::registerObjectDependenciesUI(actions);
}

void DataClassSetViewer::addRootItems()
{
    // The object is set first, because the top nodes read next belong to it.
    m_classSet->setObject(getObject());
    addInheritanceGroup(m_classSet->topNodes.get());
}

// Nodes that are already groups go into the tree as they are, and the rest are gathered under one
// Inheritance group added last. One group and two classes thus give two items: the group, then
// Inheritance with both classes. With no nodes at all nothing is added.
void DataClassSetViewer::addInheritanceGroup(VectorObject* topNodes)
{
    if (!topNodes || topNodes->isEmpty() || !getTree())
        return;
    auto inheritance = make<app::ObjectDepGroup>("Inheritance");
    for (const Ref<Object>& node : *topNodes) {
        if (dynamic_cast<app::ObjectDepGroup*>(node.get()))
            getTree()->addItem(nullptr, node.get());
        else
            inheritance->add(node);
    }
    getTree()->addItem(nullptr, inheritance.get());
}

Ref<app::GraphModel> DataClassSetViewer::getGraphModel(Object* viewer)
{
    auto* classView = dynamic_cast<DataClassSetViewer*>(viewer);
    // The cast gives null for a null viewer as well as for one of another type, so both end in a
    // null graph.
    return classView ? classView->m_classSet->graph : nullptr;
}

void DataClassSetViewer::registerClass()
{
    olv::registerClass<DataClassSetViewer>();
}

CppJavaClassSetViewer::CppJavaClassSetViewer()
{
    // Source folders start with interfaces and include files shown; the menu can still switch both
    // off.
    m_classSet->showInterfaces = true;
    m_classSet->showIncludeFiles = true;
}

void CppJavaClassSetViewer::addRootItems()
{
    auto* set = dynamic_cast<FileSet*>(getObject());
    if (!set || !getTree())
        return;
    // The counters only ever go up while folders are walked, so without this a reload would add to
    // the old totals.
    m_classSet->reset();
    app::ObjectDepIndex index;
    addFileSetClasses(*set, index);
    // Resolving waits until every file is in the index, since a class may refer to one from a file
    // parsed later.
    m_classSet->resolve(index);
    getTree()->addItem(nullptr, m_classSet->makeStatistics().get());
    addInheritanceGroup(index.getTopNodes().get());
    // The index is a local variable, so the class set takes over the nodes before it goes out of
    // scope.
    m_classSet->keepNodes(index);
}

// Adds one folder's classes to the index and, if recursion is on, those of its subfolders. Each
// visited folder counts as a package even when it holds no source: one folder with two empty
// subfolders gives 3.
void CppJavaClassSetViewer::addFileSetClasses(FileSet& set, app::ObjectDepIndex& index)
{
    ++m_classSet->packageCount;
    app::ObjectActions* actions = getObjectActions();
    if (LinkedListObject* files = set.getFiles()) {
        // Holds the list during the loop, so it stays alive even if parsing makes the folder
        // replace it.
        const Ref<LinkedListObject> keep(files);
        for (const Ref<Object>& entry : *files) {
            auto* file = dynamic_cast<DataFile*>(entry.get());
            const FileType* type = file ? FileType::forObject(*file) : nullptr;
            if (!type || type->getFamily() != kSourceFamily || !actions)
                continue;
            const Ref<Object> parsed = actions->performAction("parse", file, false);
            // A file that gives no parsed result is left out of the file and line counts as well.
            if (!dynamic_cast<codemodel::ObjectTokenized*>(parsed.get()))
                continue;
            ++m_classSet->fileCount;
            // The last line is counted from 0, so a last line of 9 means ten lines.
            if (auto* fileBlock = dynamic_cast<codemodel::ObjectFileBlock*>(parsed.get()))
                m_classSet->lineCount += fileBlock->getLineLast() + 1;
            m_classSet->collectTypes(parsed.get(), index);
        }
    }
    if (actions && actions->getContextFlag()) {
        if (LinkedListObject* sets = set.getFileSets()) {
            const Ref<LinkedListObject> keep(sets);
            for (const Ref<Object>& entry : *sets)
                if (auto* sub = dynamic_cast<FileSet*>(entry.get()))
                    addFileSetClasses(*sub, index);
        }
    }
}

void registerClassSetViewerClasses()
{
    // The tree viewer's classes come first: a subclass's interfaces are looked up through them.
    app::registerObjectTreeViewer(nullptr);
    // The class set is registered ahead of the viewers, whose constructor makes one.
    registerDataClassSet();
    olv::registerClass<DataClassSetViewer>();
    olv::registerClass<CppJavaClassSetViewer>();
    app::registerObjectDependenciesClasses();
}

} // namespace olv::workspace

// Instantiates the class record here, so that its members are generated in this source file.
template class olv::ClassRecord<olv::workspace::DataClassSetViewer>;
template class olv::ClassRecord<olv::workspace::CppJavaClassSetViewer>;
