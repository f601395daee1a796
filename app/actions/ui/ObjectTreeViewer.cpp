/*
 * Fills a tree step by step as its rows are opened. showObject puts the top items in a new model
 * and hands it to the inner control, which calls back here for texts, icons and children; the
 * answers come from the viewer's ObjectActions. Viewer and control share the model, so the control
 * is detached before the viewer drops it. After a command, afterAction turns the result bits into
 * an update of the rows concerned.
 */
#include "app/actions/ui/ObjectTreeViewer.h"

#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Collections.h"

namespace olv::app {

// The control is found first because setViewerObjectActions hands it the image list. That method
// is virtual, but called from a constructor it runs this class's version, not a subclass's.
ObjectTreeViewer::ObjectTreeViewer()
{
    Object* control = createInnerControl("JTreeControl");
    m_control = findInterface<ui::ITreeControl>(control);
    if (m_control) {
        m_control->setItemProvider(this);
        m_control->setNodeCallbacks(this);
        m_control->setListListener(this);
    }
    if (auto* selectable = findInterface<ui::ItemSelectable>(control))
        selectable->addItemListener(this);
    if (auto* component = findInterface<ui::Component>(control))
        component->addComponentListener(this);
    setViewerObjectActions(ObjectActions::getGlobal());
}

ObjectTreeViewer::~ObjectTreeViewer()
{
    // The control was given a plain pointer, so it must let go of the model before the reference
    // is dropped.
    if (m_control)
        m_control->setTree(nullptr);
    m_tree = nullptr;
}

void ObjectTreeViewer::showObject()
{
    clearView();
    m_tree = queryInterface<ui::ITree>(globalRuntime().createObject("Tree"));
    if (!m_tree || !m_control)
        return;
    addRootItems();
    // An empty vector still gets a model, with no rows, because getObject() is set. The view is
    // cleared only when there is neither an object nor a row.
    if (m_tree->getChildCount(nullptr) == 0 && !getObject()) {
        clearView();
        return;
    }
    m_control->setTree(m_tree.get());
    // A single object is opened at once, while the elements of a vector stay closed. The control
    // can expand only after setTree has given it the model.
    if (m_expandOnShow && !dynamic_cast<VectorObject*>(getObject()) && m_tree->getChildCount(nullptr) > 0)
        m_control->expandItem(m_tree->getChild(nullptr, 0));
}

void ObjectTreeViewer::addRootItems()
{
    // A vector of three elements gives three top items and none for the vector itself; a null
    // object adds nothing.
    Object* object = getObject();
    if (auto* vector = dynamic_cast<VectorObject*>(object)) {
        for (int i = 0; i < vector->size(); ++i)
            m_tree->addItem(nullptr, vector->get(i));
    } else if (object) {
        m_tree->addItem(nullptr, object);
    }
}

void ObjectTreeViewer::clearView()
{
    if (m_control)
        m_control->setTree(nullptr);
    m_tree = nullptr;
}

Object* ObjectTreeViewer::getSelectedObject()
{
    return m_control ? m_control->getSelectedObject() : nullptr;
}

Object* ObjectTreeViewer::getSelectionParent()
{
    if (!m_control || !m_tree)
        return nullptr;
    const ui::TreeItem selected = m_control->getSelectedItem();
    const ui::TreeItem parent = selected ? m_tree->getParent(selected) : nullptr;
    return parent ? m_tree->getItemObject(parent) : nullptr;
}

// The parent is read from the tree, because the object alone does not tell under which row it
// stands.
ActionContext ObjectTreeViewer::itemContext(ui::TreeItem item, Object* object)
{
    ActionContext context(object, getObjectActions());
    const ui::TreeItem parent = item && m_tree ? m_tree->getParent(item) : nullptr;
    context.parent = parent ? m_tree->getItemObject(parent) : nullptr;
    context.recurse = getObjectActions() ? getObjectActions()->getContextFlag() : 0;
    return context;
}

String ObjectTreeViewer::getItemText(ui::TreeItem item, Object* object)
{
    if (!object)
        return {};
    ActionContext context = itemContext(item, object);
    return getObjectActions() ? getObjectActions()->getCaption(context) : object->toString();
}

int ObjectTreeViewer::getItemIconIndex(Object* object, int flags)
{
    if (!object || !getObjectActions())
        return ObjectActions::kDefaultIconIndex;
    // Only the object is passed in, so unlike itemContext this context gets no parent from the
    // tree.
    ActionContext context(object, getObjectActions());
    return getObjectActions()->getIconIndex(context, flags);
}

bool ObjectTreeViewer::nodeHasChildren(ui::TreeItem item)
{
    Object* object = m_tree && item ? m_tree->getItemObject(item) : nullptr;
    ObjectActions* actions = getObjectActions();
    if (!object || !actions)
        return false;
    ActionContext context = itemContext(item, object);
    return actions->hasChildren(context) || actions->hasProperties(context);
}

bool ObjectTreeViewer::addChildItems(ui::TreeItem item)
{
    if (!m_tree || !item)
        return false;
    // An item that already has nodes stops here, so opening it again does not add them twice.
    if (m_tree->hasChildren(item))
        return true;
    // The mark is set before the handlers are asked, so an item for which they add nothing counts
    // as loaded too.
    m_tree->setChildrenLoaded(item, true);
    if (ObjectActions* actions = getObjectActions())
        actions->addChildNodes(m_tree->getItemObject(item), m_tree.get(), item, this);
    return m_tree->hasChildren(item);
}

bool ObjectTreeViewer::canExpand(ui::TreeItem item)
{
    if (!m_collectionExpansion || !m_tree || !item)
        return false;
    // This test comes on top of the tree's own answer: an object that is not a collection gets
    // false here even when nodeHasChildren gives true.
    if (!dynamic_cast<ObjectCollection*>(m_tree->getItemObject(item)))
        return false;
    return m_tree->canExpand(item);
}

bool ObjectTreeViewer::acceptsObject(Object* object)
{
    if (!object)
        return false;
    // The parsed-document comment nodes, known here by name only.
    if (object->isKindOf("ObjectComment"))
        return m_showComments;
    return true;
}

void ObjectTreeViewer::setViewerObjectActions(ObjectActions* actions)
{
    ComponentEx::setViewerObjectActions(actions);
    // With null actions the control keeps the image list it had.
    if (m_control && actions)
        m_control->setImageList(actions->getImageList().get());
}

bool ObjectTreeViewer::afterAction(int flags)
{
    if (!(flags & ActionContext::HANDLED) || !m_control || !m_tree)
        return false;
    // Without a selection there is no row to update, but the action was handled, so the answer is
    // still true.
    const ui::TreeItem selected = m_control->getSelectedItem();
    if (!selected)
        return true;
    // The old children are dropped first, so that expanding fetches them anew. A null item, such
    // as the parent of a top row, is skipped.
    auto reopen = [&](ui::TreeItem item) {
        if (!item)
            return;
        m_control->dropChildren(item);
        m_control->expandItem(item);
    };
    // The first matching bit decides: with REMOVED and CHILDREN_CHANGED both set, the row is
    // removed and nothing is reopened.
    if (flags & ActionContext::REMOVED)
        m_control->removeItem(selected);
    else if (flags & ActionContext::CHILDREN_CHANGED)
        reopen(selected);
    else if (flags & ActionContext::PARENT_CHANGED)
        reopen(m_tree->getParent(selected));
    else
        m_control->refreshItem(selected);
    return true;
}

void registerObjectTreeViewer(IDocViewerRegistryConfig* registry)
{
    // Static, because the registry is given only a plain pointer; later calls reuse the same
    // factory.
    static const Ref<ClassDocViewer> factory = make<ClassDocViewer>(ObjectTreeViewer::s_className);
    registerClass<ComponentEx>();
    registerClass<ObjectTreeViewer>();
    if (registry)
        registry->registerClass(&Object::staticClass(), factory.get());
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ObjectTreeViewer>;
