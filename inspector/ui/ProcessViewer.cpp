/*
 * Joins the process tree and a detail pane in one splitter and decides what the pane shows for the
 * selected node. A selection event reaches itemStateChanged, and showSelection then tries the
 * kinds of node in turn: class lists, single classes, memory tables and last raw byte ranges. The
 * chosen component goes to setDetailPane, which also keeps it alive. One class table is refilled
 * for both class lists, while the other tables are made for each selection. The tree and the
 * tables share one ObjectActions, a copy of the global one with the class handler added.
 */
#include "inspector/ui/ProcessViewer.h"

#include "inspector/InspectorClasses.h"
#include "inspector/MemoryRange.h"
#include "inspector/MemoryRoots.h"
#include "inspector/ui/ClassTableViewer.h"
#include "inspector/ui/DataObjectTableViewer.h"
#include "inspector/ui/DlgClassFilter.h"
#include "inspector/ui/FixedMemoryTableViewer.h"
#include "inspector/ui/ObjectClassUI.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/TreeControl.h"

namespace olv::inspector {

ProcessViewer::ProcessViewer()
{
    m_actions = make<app::ObjectActions>();
    m_actions->copyFromGlobal();
    registerProcessObjectUI(m_actions.get());

    m_splitter = ui::createComponent("JSplitter");
    auto* splitter = findInterface<ui::ISplitter>(m_splitter.get());
    if (splitter) {
        splitter->setup(1, 2, nullptr);
        splitter->setColumnWidth(0, kTreeWidth);
    }

    // Created by class name, so ProcessTree has to be registered beforehand;
    // registerInspectorViews does that.
    m_tree = ref_cast<ProcessTree>(globalRuntime().createObject(ProcessTree::s_className));
    if (m_tree) {
        if (auto* selectable = findInterface<ui::ItemSelectable>(static_cast<Object*>(m_tree.get())))
            selectable->addItemListener(this);
        // Given before the root object, so that the handlers are in place when the tree receives
        // something to show.
        m_tree->setObjectActions(m_actions.get());
        m_tree->setObject(make<ObjectString>("Root").get());
        if (splitter)
            if (Ref<ui::Component> component = ui::componentOf(m_tree.get()))
                splitter->setPane(0, 0, component.get());
    }

    m_memoryFiles = make<workspace::RootMemFileSet>("Memory", nullptr);
    m_classTable = globalRuntime().createObject(ClassTableViewer::s_className);
    if (auto* viewer = findInterface<app::IObjectViewer>(m_classTable.get()))
        viewer->setObjectActions(m_actions.get());
}

ProcessViewer::~ProcessViewer()
{
    // The tree's control knows this viewer as a listener, so the viewer is taken off while the
    // tree still exists. m_actions is released last, because the tree and the tables were given a
    // pointer to it.
    if (m_tree)
        if (auto* selectable = findInterface<ui::ItemSelectable>(static_cast<Object*>(m_tree.get())))
            selectable->removeItemListener(this);
    m_splitter = nullptr;
    m_classTable = nullptr;
    m_memoryFiles = nullptr;
    m_detail = nullptr;
    m_tree = nullptr;
    m_actions = nullptr;
}

void ProcessViewer::itemStateChanged(ui::ItemEvent& event)
{
    // An event whose source is no tree control empties the pane, just as an empty selection does.
    auto* control = findInterface<ui::ITreeControl>(event.getSource());
    showSelection(control ? control->getSelectedObject() : nullptr);
}

Ref<Object> ProcessViewer::createTableViewer(const char* className, Object* shown)
{
    Ref<Object> viewer = globalRuntime().createObject(className);
    if (auto* objectViewer = findInterface<app::IObjectViewer>(viewer.get())) {
        objectViewer->setObjectActions(m_actions.get());
        objectViewer->setObject(shown);
    }
    return viewer;
}

void ProcessViewer::showSelection(Object* node)
{
    if (!node) {
        setDetailPane(nullptr);
        return;
    }
    if (auto* classes = dynamic_cast<ObjectClasses*>(node)) {
        if (auto* viewer = findInterface<app::IObjectViewer>(m_classTable.get()))
            viewer->setObject(classes->getClassList());
        // If the class table is already in the pane, setDetailPane changes nothing and only the
        // rows set above differ.
        setDetailPane(m_classTable.get());
        return;
    }
    if (auto* allocated = dynamic_cast<ObjectAllocatedClasses*>(node)) {
        if (auto* viewer = findInterface<app::IObjectViewer>(m_classTable.get())) {
            // A null list is replaced by an empty one, so the shared table does not go on showing
            // the rows of the previous list.
            const Ref<VectorObject> children = allocated->getChildren();
            viewer->setObject(children ? children.get() : make<VectorObject>().get());
        }
        setDetailPane(m_classTable.get());
        return;
    }
    if (dynamic_cast<ObjectClass*>(node)) {
        setDetailPane(createTableViewer("DataObjectTableViewer", node).get());
        return;
    }
    // Asked before the byte view, so a node that has a table of its own is not shown as raw bytes.
    if (Ref<Object> detail = createMemoryDetail(node)) {
        setDetailPane(detail.get());
        return;
    }
    const Ref<workspace::DataFile> file = openMemoryRange(node);
    if (file) {
        setDetailPane(app::ObjectActions::getGlobal()->createViewer(file.get()).get());
        return;
    }
    // A range that went away or cannot be read since it was listed: the pane says so.
    const MemoryRange range = memoryRangeOf(node);
    // A node without any range simply has no detail and empties the pane; the message below is for
    // a range that could not be read.
    if (range.start == 0 || range.length == 0) {
        setDetailPane(nullptr);
        return;
    }
    auto message = make<VectorObject>();
    message->add(make<ObjectString>(
        "Cannot read " + String::valueOf(static_cast<unsigned long long>(range.length)) + " bytes at " +
        pointerText(reinterpret_cast<const void*>(range.start)) + ": the memory is not readable"));
    setDetailPane(createTableViewer(app::ObjectTableViewer::s_className, message.get()).get());
}

Ref<Object> ProcessViewer::createMemoryDetail(Object* node)
{
    if (dynamic_cast<ObjectMemoryBlock*>(node))
        return createTableViewer(DataObjectTableViewer::s_className, node);
    if (dynamic_cast<ObjectShowFixedMemory*>(node)) {
        auto pools = make<VectorObject>();
        collectFixedPools(*pools);
        return createTableViewer(FixedMemoryTableViewer::s_className, pools.get());
    }
    return nullptr;
}

Ref<workspace::DataFile> ProcessViewer::openMemoryRange(Object* node)
{
    const MemoryRange range = memoryRangeOf(node);
    if (range.start == 0 || range.length == 0)
        return nullptr;
    std::vector<std::uint8_t> bytes = readOwnMemory(range);
    // A short read counts as a failure: if 4096 bytes are asked for and 100 come back, no file is
    // made.
    if (bytes.size() < range.length)
        return nullptr;
    // The file is named after the start address, so opening the same address again reuses its file
    // and replaces the data with the bytes just read.
    const String name = pointerText(reinterpret_cast<const void*>(range.start));
    auto file = ref_cast<workspace::MemDataFile>(m_memoryFiles->getOrCreateDataFile(name));
    if (!file)
        return nullptr;
    // The bytes are a copy taken at this moment and moved into the stream, so the view does not
    // follow later changes in memory.
    auto source = make<MemoryInputStream>(std::move(bytes));
    file->setData(Ref<IByteArray>(source.get()));
    return file;
}

void ProcessViewer::setDetailPane(Object* component)
{
    // Selecting a node whose component is already shown leaves the splitter alone.
    if (component == m_detail.get())
        return;
    auto* splitter = findInterface<ui::ISplitter>(m_splitter.get());
    const Ref<ui::Component> shown = component ? ui::componentOf(component) : nullptr;
    if (splitter)
        splitter->setPane(0, 1, shown.get());
    // Callers often pass a component held only by a temporary reference, so this one keeps it
    // alive. It is set after the splitter has switched, which releases the former detail last.
    m_detail = component;
}

void registerInspectorViews()
{
    registerInspectorClasses();
    app::registerObjectTableViewerClass();
    registerClass<ProcessTree>();
    registerClass<ClassTableViewer>();
    registerClass<DlgClassFilter>();
    registerClass<ProcessViewer>();
    registerInspectorTableClasses();
}

} // namespace olv::inspector

template class olv::ClassRecord<olv::inspector::ProcessViewer>;
