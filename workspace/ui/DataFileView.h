// "DataFileView": the view of one workspace file. The viewer the registry has for the file's
// extension; else the file's tokens, coloured by their kind, in a text editor; else the byte
// viewer for a binary file type, or the text or byte viewer as the file's first 320 bytes
// decide. A line number given as the location moves the text to that line.
#pragma once

#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/model/Events.h"

namespace olv::workspace {

class DataFile;

class DataFileView : public Extends<DataFileView, CodeObject, app::IObjectViewer, ui::ActionListenerEx> {
public:
    static constexpr const char* s_className = "DataFileView";
    static constexpr bool s_persistable = false;

    DataFileView();
    ~DataFileView() override;

    // The window that holds the inner viewer answers every interface the view does not.
    Object* getAggregateObject() const { return m_window.get(); }

    // IObjectViewer. A file that does not exist, or that no viewer shows, leaves the view empty
    // and getObject none; anything but a file counts as none.
    Object* getObject() override;
    void setObject(Object* object) override;
    app::ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(app::ObjectActions* actions) override { m_objectActions = actions; }
    void setStoredObject(Object*) override {}
    // An Integer: the line (from 1) selected and brought into view; the text takes the focus.
    void showLocation(Object* location) override;

    // ActionListenerEx: the inner viewer's commands and states.
    void actionPerformed(ui::ActionEvent& event) override;
    int getActionState(const String& command) override;

    // The viewer that shows the file, or none.
    Object* getView() const { return m_view.get(); }

private:
    Ref<Object> makeView(DataFile* file);
    void setView(Ref<Object> view);

    Ref<Object> m_window;
    Ref<Object> m_view;
    Ref<DataFile> m_file;
    app::ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
};

// Registers the class; with a config, also enters it as the viewer of DataFile.
void registerDataFileView(ui::IDocViewerRegistryConfig* config);

} // namespace olv::workspace
