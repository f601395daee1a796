/*
 * Shows options in two panes: the constructor fills a tree with the gathered settings objects and
 * listens to its selection, itemStateChanged fetches the selected object from the tree, and
 * showDetail puts that object's viewer in the right pane. The tree works with a private copy of
 * the global actions, while detail viewers come from the global actions themselves. Splitter and
 * tree may each be missing, so both are tested before use.
 */
#include "app/actions/ui/SettingsViewer.h"

#include "platform/runtime/Collections.h"

namespace olv::app {

SettingsViewer::SettingsViewer()
{
    m_settingsActions = make<ObjectActions>();
    m_settingsActions->copyFromGlobal();

    m_splitter = ui::createComponent("JSplitter", this);
    m_splitterInterface = findInterface<ui::ISplitter>(m_splitter.get());
    if (m_splitterInterface) {
        m_splitterInterface->setup(1, 2, nullptr);
        m_splitterInterface->setColumnWidth(0, kTreeWidth);
    }

    m_treeViewer = ref_cast<ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
    if (m_treeViewer) {
        if (auto* selectable = findInterface<ui::ItemSelectable>(static_cast<Object*>(m_treeViewer.get())))
            selectable->addItemListener(this);
        m_treeViewer->setObjectActions(m_settingsActions.get());
        auto settings = make<ObjectVector>("Settings");
        if (Ref<VectorObject> options = m_settingsActions->getGlobalOptions())
            for (const Ref<Object>& option : *options)
                settings->add(option);
        m_treeViewer->setObject(settings.get());
        if (m_splitterInterface)
            m_splitterInterface->setPane(0, 0, ui::componentOf(m_treeViewer.get()).get());
    }

    m_scratchFiles = make<workspace::RootMemFileSet>(String(), nullptr);
}

SettingsViewer::~SettingsViewer()
{
    // If something else still holds the tree, a later selection would otherwise reach a destroyed
    // listener.
    if (m_treeViewer)
        if (auto* selectable = findInterface<ui::ItemSelectable>(static_cast<Object*>(m_treeViewer.get())))
            selectable->removeItemListener(this);
    m_splitterInterface = nullptr;
    m_splitter = nullptr;
    m_settingsActions = nullptr;
    m_scratchFiles = nullptr;
    m_detailView = nullptr;
    m_treeViewer = nullptr;
}

void SettingsViewer::itemStateChanged(ui::ItemEvent&)
{
    ui::ITreeControl* control = m_treeViewer ? m_treeViewer->getTreeControl() : nullptr;
    if (!control)
        return;
    if (Object* object = control->getSelectedObject())
        showDetail(object);
}

void SettingsViewer::showDetail(Object* object)
{
    Ref<Object> viewer = ObjectActions::getGlobal()->createViewer(object);
    // Compared by identity. Two nulls match as well, so an object without a viewer leaves an
    // already empty pane alone.
    if (viewer == m_detailView)
        return;
    if (m_splitterInterface)
        m_splitterInterface->setPane(0, 1, viewer ? ui::componentOf(viewer.get()).get() : nullptr);
    // The old viewer is held until here, so it stays alive while the pane is switched.
    m_detailView = viewer;
}

void registerSettingsViewer()
{
    registerObjectTreeViewer(nullptr);
    registerClass<SettingsViewer>();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::SettingsViewer>;
