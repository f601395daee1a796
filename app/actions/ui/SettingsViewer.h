// "SettingsViewer": the settings of the whole program in one place. A tree of the settings
// objects that the handlers and viewer factories gather (ObjectActions::getGlobalOptions) on
// the left, and on the right the viewer of the one selected in the tree.
#pragma once

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/model/Events.h"
#include "workspace/MemFileSet.h"

namespace olv::app {

class SettingsViewer : public Extends<SettingsViewer, CodeObject, ui::ItemListener> {
public:
    static constexpr const char* s_className = "SettingsViewer";
    static constexpr int kTreeWidth = 350;

    SettingsViewer();
    ~SettingsViewer() override;

    // The splitter answers every interface the viewer does not (Component above all).
    Object* getAggregateObject() const { return m_splitter.get(); }

    // A selected node's object gets its viewer on the right.
    void itemStateChanged(ui::ItemEvent& event) override;
    // Puts the object's viewer on the right, unless it is the one shown already; with none
    // the right pane is emptied.
    void showDetail(Object* object);

    ObjectTreeViewer* getTreeViewer() const { return m_treeViewer.get(); }
    ui::ISplitter* getSplitter() const { return m_splitterInterface; }
    Object* getDetailView() const { return m_detailView.get(); }
    ObjectActions* getSettingsActions() const { return m_settingsActions.get(); }

private:
    // Members go in reverse order: the splitter first, then the actions, the scratch files,
    // the detail view and the tree.
    Ref<ObjectTreeViewer> m_treeViewer;
    Ref<Object> m_detailView;
    // Scratch storage held for the viewer's lifetime, for settings pages that need files.
    Ref<workspace::RootMemFileSet> m_scratchFiles;
    Ref<ObjectActions> m_settingsActions;
    Ref<Object> m_splitter;
    ui::ISplitter* m_splitterInterface = nullptr;
};

// Registers the class "SettingsViewer" (and the tree viewer it is made of).
void registerSettingsViewer();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::SettingsViewer>;
