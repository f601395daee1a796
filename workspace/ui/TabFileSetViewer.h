// "TabFileSetViewer": the view of a folder, in tabs: "Files" (the file table), "ClassView" (the
// class view of its source files) and "Diagram" (the class view's diagram, added the first time
// the class view is filled). Only the selected tab is filled, so a folder is parsed only when
// its class view is looked at.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/model/Events.h"

namespace olv::ui {
struct ITabSheet;
}

namespace olv::workspace {

class FileSet;

class TabFileSetViewer : public Extends<TabFileSetViewer, CodeObject, app::IObjectViewer> {
public:
    static constexpr const char* s_className = "TabFileSetViewer";
    static constexpr bool s_persistable = false;
    static constexpr int kFilesImage = 3, kClassViewImage = 24, kDiagramImage = 29;
    enum Tab { kFilesTab = 0, kClassViewTab = 1, kDiagramTab = 2 };

    TabFileSetViewer();
    ~TabFileSetViewer() override;

    // The tab sheet answers every interface the viewer does not (Component above all).
    Object* getAggregateObject() const { return m_tabSheet.get(); }

    // IObjectViewer. Anything but a folder counts as none.
    Object* getObject() override;
    void setObject(Object* object) override;
    app::ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(app::ObjectActions* actions) override;
    void setStoredObject(Object*) override {}
    void showLocation(Object*) override {}

    ui::ITabSheet* getTabSheet() const;
    Object* getFilesTable() const { return m_filesTable.get(); }
    Object* getClassView() const { return m_classView.get(); }
    // The diagram tab's viewer, or none while there is no such tab.
    Object* getDiagram() const;

    // What the tab sheet's selection reports.
    void tabSelected();

    static void registerClass();

private:
    class Listener;

    void clearView();
    void show(FileSet* set);

    Ref<Object> m_filesTable;
    Ref<Object> m_classView;
    Ref<Object> m_tabSheet;
    Ref<Object> m_diagram;
    app::ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
    Ref<FileSet> m_fileSet;
    Ref<Listener> m_listener;
};

// Registers the class; with a config, also enters it as the viewer of FileSet.
void registerFileSetViewer(ui::IDocViewerRegistryConfig* config);

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::TabFileSetViewer>;
