/*
 * Shows a file set on tabs that are filled only when selected, with a diagram tab added on demand.
 * The tab sheet's selection reaches the viewer through a listener, and both a selection and a new
 * file set end in show, which fills just the tab in front. The diagram is built from the class
 * view's graph model, so it appears after the class view has been filled and goes away when the
 * views are cleared. The stored file set is what a later selection fills from, and it is null
 * while one set replaces another.
 */
#include "workspace/ui/TabFileSetViewer.h"

#include "workspace/FileSet.h"
#include "workspace/ui/ClassSetViewer.h"

#include "app/actions/ui/GraphViewer.h"

#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/TabSheet.h"

namespace olv::workspace {

// The tab sheet's selection, handed to the viewer while it lives.
class TabFileSetViewer::Listener : public Extends<Listener, Object, ui::ItemListener> {
public:
    static constexpr const char* s_className = "TabFileSetViewerListener";
    explicit Listener(TabFileSetViewer* viewer) : m_viewer(viewer) {}
    // Needed because the sheet can hold the listener longer than the viewer exists; events
    // arriving afterwards are dropped.
    void detach() { m_viewer = nullptr; }
    void itemStateChanged(ui::ItemEvent&) override
    {
        if (!m_viewer)
            return;
        // Handling the selection may release the last outside reference to the viewer, so one is
        // held until the call returns.
        const Ref<Object> keep = keepAlive(m_viewer);
        m_viewer->tabSelected();
    }

private:
    // Not counted: the viewer holds the listener, and a counted reference back would keep both
    // alive for good.
    TabFileSetViewer* m_viewer;
};

TabFileSetViewer::TabFileSetViewer()
    : m_objectActions(app::ObjectActions::getGlobal()), m_listener(make<Listener>(this))
{
    m_filesTable = globalRuntime().createObject("FileSetTableViewer");
    m_classView = globalRuntime().createObject(CppJavaClassSetViewer::s_className);
    // The sheet becomes part of the viewer once its first tabs are in: the first tab's
    // selection event holds its source, and a viewer still being made must not be that.
    m_tabSheet = ui::createComponent("JTabSheet");
    ui::ITabSheet* sheet = getTabSheet();
    if (!m_filesTable || !m_classView || !sheet)
        throw IllegalStateException("TabFileSetViewer: the classes FileSetTableViewer, CppJavaClassSetViewer "
                                    "and JTabSheet are not registered");
    if (const Ref<ui::Component> files = ui::componentOf(m_filesTable.get()))
        sheet->addTab(files.get(), "Files", kFilesImage);
    if (const Ref<ui::Component> classes = ui::componentOf(m_classView.get()))
        sheet->addTab(classes.get(), "ClassView", kClassViewImage);
    if (auto* component = dynamic_cast<ui::JComponent*>(m_tabSheet.get()))
        component->setControllingObject(this);
    // Added after the first tabs, so the selection caused by inserting them does not reach
    // tabSelected.
    if (auto* selectable = findInterface<ui::ItemSelectable>(m_tabSheet.get()))
        selectable->addItemListener(m_listener.get());
    sheet->setTabFont(ui::Font("MS Sans Serif", ui::Font::PLAIN, 10));
    setObjectActions(m_objectActions);
}

TabFileSetViewer::~TabFileSetViewer()
{
    m_listener->detach();
    m_diagram = nullptr;
    m_tabSheet = nullptr;
}

ui::ITabSheet* TabFileSetViewer::getTabSheet() const
{
    return findInterface<ui::ITabSheet>(m_tabSheet.get());
}

Object* TabFileSetViewer::getObject()
{
    return m_fileSet.get();
}

Object* TabFileSetViewer::getDiagram() const
{
    ui::ITabSheet* sheet = getTabSheet();
    // The tab count is checked too, because m_diagram stays set when the created object could not
    // be put on a tab.
    return sheet && sheet->getTabCount() > kDiagramTab ? m_diagram.get() : nullptr;
}

void TabFileSetViewer::setObjectActions(app::ObjectActions* actions)
{
    m_objectActions = actions;
    for (Object* viewer : {m_classView.get(), m_filesTable.get()})
        if (auto* v = findInterface<app::IObjectViewer>(viewer))
            v->setObjectActions(actions);
    if (ui::ITabSheet* sheet = getTabSheet())
        sheet->setImageList(actions ? actions->getImageList().get() : nullptr);
}

void TabFileSetViewer::setObject(Object* object)
{
    auto* set = dynamic_cast<FileSet*>(object);
    // Setting the same set again refreshes nothing; null never returns here, so it always clears
    // the views.
    if (set && set == m_fileSet.get())
        return;
    const Ref<FileSet> held(set);
    // The folder shown so far is let go first: a tab selected while the views are cleared
    // must not fill itself with it again.
    m_fileSet = nullptr;
    clearView();
    show(set);
    m_fileSet = held;
}

void TabFileSetViewer::clearView()
{
    for (Object* viewer : {m_classView.get(), m_filesTable.get()})
        if (auto* v = findInterface<app::IObjectViewer>(viewer))
            v->setObject(nullptr);
    ui::ITabSheet* sheet = getTabSheet();
    // Three tabs means the diagram is present; with two there is nothing to remove.
    if (sheet && sheet->getTabCount() == 3)
        sheet->removeTab(kDiagramTab);
    m_diagram = nullptr;
}

void TabFileSetViewer::show(FileSet* set)
{
    if (!set) {
        clearView();
        return;
    }
    WaitCursor wait;
    ui::ITabSheet* sheet = getTabSheet();
    switch (sheet->getSelectedIndex()) {
    case kFilesTab:
        if (auto* files = findInterface<app::IObjectViewer>(m_filesTable.get()))
            files->setObject(set);
        break;
    case kClassViewTab: {
        if (auto* classes = findInterface<app::IObjectViewer>(m_classView.get()))
            classes->setObject(set);
        // Builds the diagram once per file set: the first visit finds 2 tabs and adds the third, a
        // later one finds 3 and stops here.
        if (sheet->getTabCount() != 2)
            break;
        m_diagram = globalRuntime().createObject("GraphViewer");
        auto* diagram = findInterface<app::IObjectViewer>(m_diagram.get());
        const Ref<ui::Component> component = ui::componentOf(m_diagram.get());
        if (!diagram || !component)
            break;
        diagram->setObjectActions(m_objectActions);
        // Must follow the class view's setObject above, since the model is taken from that viewer.
        diagram->setObject(DataClassSetViewer::getGraphModel(m_classView.get()).get());
        sheet->addTab(component.get(), "Diagram", kDiagramImage);
        break;
    }
    default:
        break;
    }
}

void TabFileSetViewer::tabSelected()
{
    // During a change of file set this passes null, so the views are cleared rather than filled.
    show(m_fileSet.get());
    if (m_objectActions)
        m_objectActions->postUpdate();
}

void TabFileSetViewer::registerClass()
{
    olv::registerClass<TabFileSetViewer>();
}

void registerFileSetViewer(ui::IDocViewerRegistryConfig* config)
{
    registerClassSetViewerClasses();
    app::registerGraphViewer();
    TabFileSetViewer::registerClass();
    if (!config)
        return;
    // Static, so the factory outlives this call and repeated registrations pass the same object.
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(TabFileSetViewer::s_className);
    config->registerClass(&FileSet::staticClass(), factory.get());
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::TabFileSetViewer>;
