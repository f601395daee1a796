// "ProcessViewer": the workspace pane's "Process" tab. A splitter of two cells: the process
// tree on the left, on the right the detail of the selected node (the class table, a class's
// instances, or the bytes of a memory range). It answers the window library's interfaces
// through its splitter, which is what the pane shows.
#pragma once

#include "inspector/ui/ProcessTree.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/model/Events.h"

namespace olv::workspace {
class DataFile;
class RootMemFileSet;
} // namespace olv::workspace

namespace olv::inspector {

class ProcessViewer : public Extends<ProcessViewer, CodeObject, ui::ItemListener> {
public:
    static constexpr const char* s_className = "ProcessViewer";
    static constexpr int kTreeWidth = 300;
    ProcessViewer();
    ~ProcessViewer() override;

    // The splitter answers the window library's interfaces (Component above all).
    Object* getAggregateObject() const { return m_splitter.get(); }

    void itemStateChanged(ui::ItemEvent& event) override;
    // Fills the detail pane for the node (none empties it).
    void showSelection(Object* node);
    // The node's memory range as a file of the "Memory" file set, or none.
    Ref<workspace::DataFile> openMemoryRange(Object* node);
    // Puts the component (or none) into the right cell; the one shown already stays.
    void setDetailPane(Object* component);

    ProcessTree* getTree() const { return m_tree.get(); }
    Object* getDetail() const { return m_detail.get(); }
    Object* getClassTable() const { return m_classTable.get(); }
    app::ObjectActions* getActions() const { return m_actions.get(); }

protected:
    // The detail of a memory node that the tables here do not show (a pool table), or none.
    virtual Ref<Object> createMemoryDetail(Object* node);

private:
    Ref<Object> createTableViewer(const char* className, Object* shown);

    Ref<ProcessTree> m_tree;
    Ref<Object> m_splitter;
    Ref<Object> m_detail;
    Ref<workspace::RootMemFileSet> m_memoryFiles;
    Ref<Object> m_classTable;
    Ref<app::ObjectActions> m_actions;
};

// Registers the inspector's classes and views, so that the workspace pane makes the viewer
// by its class name.
void registerInspectorViews();

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::ProcessViewer>;
